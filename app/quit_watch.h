#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

class ScriptHost;

// Keeps a script from holding the program when the user wants out: while a quit is wanted, one script
// run that goes on for longer than any frame should take is stopped (an endless loop in
// "void initialise()" blocks the main thread itself, so this watches from a thread of its own). A game
// whose runs keep finishing, however slowly, is left to quit by itself.
class QuitWatch
{
public:
    // `quitWanted` is called on the watch's thread.
    QuitWatch(std::function<bool()> quitWanted, ScriptHost& host,
              std::chrono::milliseconds grace = std::chrono::milliseconds(1000));
    ~QuitWatch();
    QuitWatch(const QuitWatch&) = delete;
    QuitWatch& operator=(const QuitWatch&) = delete;

private:
    void Run();

    std::function<bool()> quitWanted_;
    ScriptHost& host_;
    std::chrono::milliseconds grace_;
    std::mutex lock_;
    std::condition_variable wake_;
    bool ending_ = false;
    std::thread thread_;
};
