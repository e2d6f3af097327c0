#pragma once

#include "tests/support/subprocess.h"

#include <chrono>
#include <memory>
#include <string>
#include <vector>

// A private X server for one test. Xvfb picks a free display number itself (-displayfd), so tests
// running in parallel never collide. The server is stopped when the object goes.
class Xvfb
{
public:
    explicit Xvfb(const std::string& screen = "1920x1080x24",
                  std::chrono::milliseconds deadline = std::chrono::seconds(15));
    ~Xvfb();
    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;

    // True once the server accepts connections.
    bool ready() const { return !display_.empty(); }
    // ":N", for DISPLAY.
    const std::string& display() const { return display_; }
    // "DISPLAY=:N", to hand to a child's environment.
    std::string DisplayVariable() const { return "DISPLAY=" + display_; }
    // What went wrong when the server did not come up.
    const std::string& error() const { return error_; }

    // Ends the server now, as a crashed or killed one ends, under every client still connected.
    void Kill();

    // Runs an X client (xprop, xwininfo, xdotool, import ...) on this display to its end.
    ProcessResult Run(const std::vector<std::string>& argv,
                      std::chrono::milliseconds deadline = std::chrono::seconds(10)) const;

private:
    std::unique_ptr<Subprocess> server_;
    std::string display_;
    std::string error_;
};
