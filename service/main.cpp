// ravelwick-service: the local online service for the sample game and the tests.
//   ravelwick-service [--port N] [--levels FOLDER]... DATA_FOLDER
// Port 0 picks a free port. The chosen port is printed as "listening on 127.0.0.1:PORT". Signed scores
// are checked against the level files of the same name in the --levels folders, first match first.

#include "service/service_server.h"
#include "wire/level_hash.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <pthread.h>
#include <string>
#include <thread>
#include <vector>

namespace
{
int Usage()
{
    std::fprintf(stderr, "usage: ravelwick-service [--port N] [--levels FOLDER]... DATA_FOLDER\n");
    return 2;
}
} // namespace

int main(int argc, char** argv)
{
    ServiceConfig config;
    std::vector<std::string> levelFolders;
    for (int i = 1; i < argc; ++i)
    {
        const std::string argument = argv[i];
        if (argument == "--port" && i + 1 < argc)
        {
            char* end = nullptr;
            const long port = std::strtol(argv[++i], &end, 10);
            if (*argv[i] == '\0' || *end != '\0' || port < 0 || port > 65535)
                return Usage();
            config.port = static_cast<int>(port);
        }
        else if (argument == "--levels" && i + 1 < argc)
            levelFolders.push_back(argv[++i]);
        else if (!argument.empty() && argument[0] != '-' && config.dataFolder.empty())
            config.dataFolder = argument;
        else
            return Usage();
    }
    if (config.dataFolder.empty())
        return Usage();
    config.levelIdentity = [levelFolders](const std::string& level)
    { return LevelIdentityInFolders(levelFolders, level); };

    // The signals end the service through one waiting thread; the server's threads never see them.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    ServiceServer server(config);
    if (!server.Start())
    {
        std::fprintf(stderr, "ravelwick-service: %s\n", server.Error().c_str());
        return 1;
    }
    std::printf("listening on %s:%d, data in %s\n", config.host.c_str(), server.Port(),
                config.dataFolder.c_str());
    std::fflush(stdout);

    std::thread watcher(
        [&]
        {
            int signal = 0;
            sigwait(&signals, &signal);
            server.Stop();
        });
    const bool served = server.Serve();
    // Serving can also end on its own (a failure); the watcher then still waits for its signal.
    if (!served)
        pthread_kill(watcher.native_handle(), SIGTERM);
    watcher.join();
    return served ? 0 : 1;
}
