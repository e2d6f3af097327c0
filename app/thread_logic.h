#pragma once

#include "core/frame_handshake.h"
#include "core/thread.h"

class RavelwickImpl;

// The logic thread: each frame it runs the update (HTTP and the scripts' main) and then the draw,
// in lock step with the main thread's frame.
class qoThreadLogic : public qoThread
{
public:
    explicit qoThreadLogic(RavelwickImpl* app) : app_(app) {}
    ~qoThreadLogic() override;

    FrameHandshake& handshake() { return handshake_; }
    // Main thread: ends the thread. A frame in progress finishes its update and skips its draw.
    void Stop();

protected:
    void Run() override;

private:
    RavelwickImpl* app_;
    FrameHandshake handshake_;
};
