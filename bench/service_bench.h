#pragma once

// Benchmark helpers for the local service: the real server on a free port of 127.0.0.1 over a fresh data
// folder, the store filled straight through SQLite, and the requests the game sends, made with a plain
// HTTP client.

#include "core/bit_stream.h"
#include "online/url_encode.h"
#include "service/service_server.h"
#include "service/sqlite_db.h"
#include "wire/scramble_keys.h"
#include "wire/string_scramble.h"

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace service_bench
{
inline constexpr const char* kLevel = "downhill";
inline constexpr const char* kLevelIdentity = "0f3a9c4e12ab77d0";

// A replay file's header as the engine writes it, with stand-in body bytes.
inline std::string ReplayFile(const std::string& level)
{
    std::string file = "VX_RPL1";
    const auto put = [&](uint64_t value, int bytes)
    {
        for (int i = 0; i < bytes; ++i)
            file += static_cast<char>((value >> (8 * i)) & 0xFF);
    };
    put(1, 2);
    put(120, 4);
    put(640, 4);
    put(3, 1);
    put(level.size(), 1);
    file += level;
    file += std::string("\x78\x9c\x03\x00\x00\x00\x00\x01", 8);
    return file;
}

inline std::string LevelFile()
{
    return std::string("VX_LVL\x2c\x00", 8) + std::string(4000, 'L');
}

// The service in a temp folder of its own, serving until it goes.
class RunningService
{
public:
    RunningService()
        : folder_(std::filesystem::temp_directory_path() /
                  ("ravelwick-service-bench-" + std::to_string(::getpid()) + "-" + std::to_string(next_++)))
    {
        std::filesystem::remove_all(folder_);
        Start();
    }
    ~RunningService()
    {
        Stop();
        std::filesystem::remove_all(folder_);
    }
    RunningService(const RunningService&) = delete;
    RunningService& operator=(const RunningService&) = delete;

    // Runs `fill` on the database file while the service is stopped.
    template <typename Filler> void Fill(const Filler& fill)
    {
        Stop();
        {
            SqliteDatabase db;
            db.Open((folder_ / ServiceStore::kFileName).string());
            db.Execute("BEGIN");
            fill(db);
            db.Execute("COMMIT");
        }
        Start();
    }

    int Port() const { return server_->Port(); }

private:
    void Start()
    {
        ServiceConfig config;
        config.dataFolder = folder_.string();
        config.port = 0;
        config.levelIdentity = [](const std::string& level)
        { return level == kLevel ? std::string(kLevelIdentity) : std::string(); };
        server_ = std::make_unique<ServiceServer>(config);
        if (!server_->Start())
        {
            std::fprintf(stderr, "service: %s\n", server_->Error().c_str());
            std::abort();
        }
        serving_ = std::thread([this] { server_->Serve(); });
    }
    void Stop()
    {
        if (!server_)
            return;
        server_->Stop();
        serving_.join();
        server_.reset();
    }

    static inline int next_ = 0;
    std::filesystem::path folder_;
    std::unique_ptr<ServiceServer> server_;
    std::thread serving_;
};

// `players` accounts named p0, p1, ... and `scores` runs of kLevel spread over them, all sharing one replay.
inline void AddScores(SqliteDatabase& db, uint32_t scores, uint32_t players, uint32_t seed = 1)
{
    SqliteStatement account(db, "INSERT INTO accounts (name, password, email) VALUES (?1, x'', '')");
    for (uint32_t i = 0; i < players; ++i)
    {
        account.Reset();
        account.Bind(1, "p" + std::to_string(i));
        account.Run();
    }
    db.Execute("INSERT INTO replays (user_id, data) VALUES (1, x'00')");
    const int64_t replay = db.LastInsertId();
    SqliteStatement score(db,
                          "INSERT INTO scores (level, user_id, character, score1, score2, time, replay_id) "
                          "VALUES (?1, ?2, 1, ?3, ?4, ?5, ?6)");
    std::mt19937 random(seed);
    for (uint32_t i = 0; i < scores; ++i)
    {
        score.Reset();
        score.Bind(1, std::string_view(kLevel));
        score.Bind(2, int64_t{1 + i % players});
        score.Bind(3, int64_t(random() % 6));
        score.Bind(4, int64_t(random() % 6));
        score.Bind(5, int64_t(20000 + random() % 100000));
        score.Bind(6, replay);
        score.Run();
    }
}

using Form = std::vector<std::pair<std::string, std::string>>;

inline httplib::MultipartFormDataItems Items(const Form& form)
{
    httplib::MultipartFormDataItems items;
    for (const auto& [name, value] : form)
        items.push_back({name, value, "", ""});
    return items;
}

// One client connection, kept alive between requests and without Nagle's algorithm, as the game's HTTP
// client (libcurl) has it.
class Client
{
public:
    explicit Client(int port) : client_("127.0.0.1", port)
    {
        client_.set_keep_alive(true);
        client_.set_tcp_nodelay(true);
        client_.set_read_timeout(60, 0);
        client_.set_connection_timeout(10, 0);
    }

    // The reply body; nullopt when the request failed or was not answered with 200.
    std::optional<std::string> Post(const std::string& path, const Form& form)
    {
        const auto result = client_.Post(path.c_str(), Items(form));
        if (!result || result->status != 200)
            return std::nullopt;
        return result->body;
    }

private:
    httplib::Client client_;
};

inline bool IsScoreList(const std::optional<std::string>& reply)
{
    return reply && reply->compare(0, 7, "VX_GSC1") == 0;
}

struct Login
{
    uint32_t userId = 0;
    std::string key;
};

// Reads a backend login reply as the engine does.
inline std::optional<Login> ReadLogin(const std::optional<std::string>& reply)
{
    if (!reply || reply->size() < 31 || reply->compare(0, 7, "VX_LGN1") != 0)
        return std::nullopt;
    qoBitStream stream;
    stream.Attach(reply->data(), static_cast<uint32_t>(reply->size()));
    char head[7];
    stream.ReadBits(head, 56);
    stream.ReadU32();
    Login login;
    login.userId = stream.ReadU32();
    std::string token(16, '\0');
    stream.ReadBits(token.data(), 128);
    login.key = DecryptString(token, kLoginDataKey);
    return login;
}

inline Form BackendLoginForm(const std::string& name)
{
    const std::string text = std::string(kLoginTextPrefix) + "0" + kLoginTextSeparator + name;
    return {{"name", name}, {"v0", UrlEncode(EncryptString(text, kBackendLoginKey))}, {"urlenc", "true"}};
}

// A run of kLevel signed with the login key as the engine signs it.
inline Form SignedScore(const Login& login, uint32_t time, std::mt19937& random)
{
    const std::string user = std::to_string(login.userId);
    const std::string values[] = {user, "2", kLevel, "4", "3", std::to_string(time)};
    std::string text;
    for (const std::string& value : values)
    {
        char field[9];
        std::snprintf(field, sizeof(field), "%08x", static_cast<unsigned>(random()));
        text += std::string(field) + "\n" + value + (&value == &values[5] ? "" : "\n");
    }
    const std::string signature =
        EncryptString(EncryptString(EncryptString(text, kScoreSalt), login.key), kLevelIdentity);
    return {{"user", user},    {"character", "2"}, {"level", kLevel},
            {"score1", "4"},   {"score2", "3"},    {"time", values[5]},
            {"v0", signature}, {"v1", login.key},  {"replay", ReplayFile(kLevel)}};
}

inline double Seconds(std::chrono::steady_clock::duration duration)
{
    return std::chrono::duration<double>(duration).count();
}

// The value below which `fraction` of the sorted samples lie.
inline double Percentile(std::vector<double> samples, double fraction)
{
    if (samples.empty())
        return 0;
    std::sort(samples.begin(), samples.end());
    return samples[std::min(samples.size() - 1, static_cast<size_t>(fraction * samples.size()))];
}
} // namespace service_bench
