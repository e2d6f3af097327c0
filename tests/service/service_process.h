#pragma once

// Test helper: the service program as the README starts it, on a port of 127.0.0.1 that the system picks.

#include "tests/support/subprocess.h"
#include "tests/support/temp_dir.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

// The port of the program's "listening on 127.0.0.1:PORT" line; 0 before it.
inline int ListeningPort(const std::string& output)
{
    const std::string prefix = "listening on 127.0.0.1:";
    const size_t at = output.find(prefix);
    return at == std::string::npos ? 0 : std::atoi(output.c_str() + at + prefix.size());
}

// `arguments` come before the data folder, a fresh one. Stopped with SIGTERM when it goes.
class ServiceProcess
{
public:
    explicit ServiceProcess(const std::vector<std::string>& arguments)
    {
        std::vector<std::string> argv{RAVELWICK_SERVICE_EXE, "--port", "0"};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        argv.push_back((data_ / "service").string());
        process_ = std::make_unique<Subprocess>(argv);
        if (process_->WaitForOutput("listening on", std::chrono::seconds(20)))
            port_ = ListeningPort(process_->Output());
    }
    ~ServiceProcess()
    {
        process_->Signal(SIGTERM);
        process_->Wait(std::chrono::seconds(20));
    }
    ServiceProcess(const ServiceProcess&) = delete;
    ServiceProcess& operator=(const ServiceProcess&) = delete;

    bool ready() const { return port_ > 0; }
    std::string Output() const { return process_->Output(); }
    // "http://127.0.0.1:PORT" + path.
    std::string Url(const std::string& path) const
    {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }

private:
    TempDir data_;
    std::unique_ptr<Subprocess> process_;
    int port_ = 0;
};
