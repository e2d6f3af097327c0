// The service against clients that try to play as someone else, resend what they captured, hold its
// workers, or fill its disk; each case leaves a transcript of what the service answered.

#include "service/sqlite_db.h"
#include "tests/service/service_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <functional>

namespace
{
// Passed to AddSignedScore, so every submitted run is signed for this level.
constexpr const char* kIdentity = "0f3a9c4e12ab77d0"; // the test service's "downhill"

// One backend login's result: what ParseLoginData returned, the user id, and the login key later
// used for signing.
struct Player
{
    uint32_t parsed = 0;
    uint32_t id = 0;
    std::string key;
};

// "0_" for a stored run whatever its id; any other reply as it is.
std::string Outcome(const std::string& reply)
{
    return reply.compare(0, 2, "0_") == 0 ? "0_" : reply;
}

// Returns 0 when the call fails or the socket is not IPv4. Descriptors that are files or pipes
// therefore never match in ServerNoDelay.
uint16_t PortOf(int socket, bool peer)
{
    sockaddr_in address{};
    socklen_t size = sizeof(address);
    const int result = peer ? getpeername(socket, reinterpret_cast<sockaddr*>(&address), &size)
                            : getsockname(socket, reinterpret_cast<sockaddr*>(&address), &size);
    return result == 0 && address.sin_family == AF_INET ? ntohs(address.sin_port) : 0;
}

// TCP_NODELAY of this process's socket that serves `serverPort` to the client at `clientPort`; -1 when
// there is no such socket.
int ServerNoDelay(int serverPort, long clientPort)
{
    // The service's accepted sockets are among this process's descriptors, and the right one is
    // found by its local port together with its peer's port.
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
    {
        const int fd = std::atoi(entry.path().filename().c_str());
        if (PortOf(fd, false) != serverPort || PortOf(fd, true) != clientPort)
            continue;
        int on = 0;
        socklen_t size = sizeof(on);
        // Yields 1 or 0 for the option's state, or -1 if it cannot be read.
        return getsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, &size) == 0 ? (on != 0) : -1;
    }
    return -1;
}

int ConnectTo(int port)
{
    // A plain TCP connection to the loopback port. A failed connect is recorded as a test failure,
    // but the descriptor is returned either way.
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    return fd;
}

// Whether the peer hangs up (or resets) within `seconds`, reading and dropping what it sends.
bool HangsUp(int fd, int seconds)
{
    char buffer[512];
    // Makes seconds * 10 polls of 100 ms each, so 30 seconds is 300 polls. Data that arrives is
    // read and dropped. A recv of 0 (closed) or below 0 (reset) counts as a hang-up.
    for (int waited = 0; waited < seconds * 10; ++waited)
    {
        pollfd ready{fd, POLLIN, 0};
        if (poll(&ready, 1, 100) == 1 && recv(fd, buffer, sizeof(buffer), 0) <= 0)
            return true;
    }
    return false;
}

class ServiceHostileClientsTest : public ServiceFixture
{
protected:
    // Small enough that a few uploads fill it.
    static constexpr uint64_t kStoredLevels = 64u << 10;

    void SetUp() override
    {
        // The cap is set before StartService, so the service starts with it. The one EngineClient
        // made here is shared by every request in the test.
        maxStoredLevelBytes_ = kStoredLevels;
        StartService();
        engine_ = std::make_unique<EngineClient>(Url(""));
    }

    std::string Register(const std::string& name)
    {
        return engine_->SendText("/gi/register.php",
                                 {{"username", name}, {"password", "pw"}, {"email", name + "@example.org"}});
    }
    std::string PasswordLogin(const std::string& name)
    {
        return engine_->SendText("/gi/login.php", {{"username", name}, {"password", "pw"}});
    }
    Player BackendLogin(const std::string& name)
    {
        // Cleared first so that a refused login gives an empty key instead of the previous login's
        // key.
        g_session_key.clear();
        RequestRef request = engine_->Send("/backend1/login_vorne_debug.php", BackendLoginForm(name));
        Player player;
        player.parsed = request->ParseLoginData();
        player.id = request->UserId();
        player.key = g_session_key;
        return player;
    }
    // A run of "downhill" signed as the game signs it with the player's key; the request stays for resending.
    RequestRef Submit(const Player& player, uint32_t time)
    {
        // The same run fields are sent every time; only the time differs between calls.
        const FormFields fields = {{"user", std::to_string(player.id)},
                                   {"character", "2"},
                                   {"level", "downhill"},
                                   {"score1", "5"},
                                   {"score2", "4"},
                                   {"time", std::to_string(time)},
                                   {"replay", ReplayFile("downhill")}};
        return engine_->Send("/backend1/submit_score.php", fields,
                             [&](qo_http_request& request)
                             {
                                 // Signing reads the global key, and a later login may have
                                 // replaced it. The callback therefore sets it to this player's
                                 // key just before AddSignedScore.
                                 g_session_key = player.key;
                                 request.AddSignedScore(kIdentity);
                             });
    }
    std::string SubmitText(const Player& player, uint32_t time)
    {
        return Outcome(Submit(player, time)->get_result_string());
    }
    // Moves a column of the database back in time, as if that much had passed.
    void Age(const char* table, const char* column, int64_t seconds)
    {
        SqliteDatabase db;
        ASSERT_TRUE(db.Open((data_ / "service" / ServiceStore::kFileName).string()));
        // Table and column are pasted into the SQL text, because a bound parameter can only stand
        // for a value; only the amount is bound. There is no WHERE clause, so every row of the
        // table is aged.
        SqliteStatement age(
            db, (std::string("UPDATE ") + table + " SET " + column + " = " + column + " - ?1").c_str());
        age.Bind(1, seconds);
        ASSERT_TRUE(age.Run());
    }
    HttpReply Upload(const std::string& name, const std::string& data)
    {
        // Goes through Post rather than the engine client, so the HTTP status is seen as well as
        // the body, for example 413 for an oversized request.
        return Post("/gi/uploaderBackend.php",
                    {{"name", name}, {"token", "AbCdEf0123456789"}, {"type", "1"}, {"data", data}});
    }

    // One client for the whole test, so that a request it sent can be sent again.
    std::unique_ptr<EngineClient> engine_;
};

// The cases run in order against one service and one client. Each returns a transcript of what it
// saw, compared with the expected one. State such as stored levels and reports carries over from
// case to case.
TEST_F(ServiceHostileClientsTest, NobodyPlaysAsAnotherStallsTheServiceOrFillsItsDisk)
{
    struct Case
    {
        const char* what;
        std::function<std::string()> run;
        std::string transcript;
    };
    const Case cases[] = {
        {"a backend login riding another's password login",
         [&]
         {
             Register("ann");
             PasswordLogin("ann");
             const Player own = BackendLogin("ann");
             // A second backend login on the same password login gets 0. The first login's key
             // still submits.
             const Player rider = BackendLogin("ann");
             return std::to_string(own.parsed) + " " + std::to_string(rider.parsed) + " " +
                    SubmitText(own, 900);
         },
         "1 0 0_"},
        {"a backend login once the password login's grant has run out",
         [&]
         {
             Register("bea");
             PasswordLogin("bea");
             // Ages every account's grant past its window. The next password login renews it, so
             // the following backend login gets 1.
             Age("accounts", "login_granted", ServiceServer::kLoginGrantSeconds + 1);
             const uint32_t late = BackendLogin("bea").parsed;
             PasswordLogin("bea");
             return std::to_string(late) + " " + std::to_string(BackendLogin("bea").parsed);
         },
         "0 1"},
        {"two guests submitting in turn",
         [&]
         {
             const Player first = BackendLogin("guest");
             const Player second = BackendLogin("guest");
             // Both guests share one account but hold separate keys. Submitting alternately is
             // accepted, so a newer guest key does not end an older one.
             return SubmitText(first, 800) + " " + SubmitText(second, 810) + " " + SubmitText(first, 820);
         },
         "0_ 0_ 0_"},
        {"a captured submission sent again",
         [&]
         {
             Register("cid");
             const Player cid = BackendLogin("cid");
             RequestRef captured = Submit(cid, 700);
             const std::string first = Outcome(captured->get_result_string());
             // The exact captured request is refused for its signature. A fresh submission with
             // the same time is then stored, which shows the refusal comes from the reuse and not
             // from the run.
             const std::string again = engine_->Resend(*captured);
             return first + " " + again + " " + SubmitText(cid, 700);
         },
         "0_ 6_The score's signature does not match. 0_"},
        {"a login key idle for longer than a session lives",
         [&]
         {
             const Player guest = BackendLogin("guest");
             // Every session's last_used is moved past the idle limit. The old key gets "7_",
             // while a fresh guest login submits again.
             Age("sessions", "last_used", ServiceServer::kSessionIdleSeconds + 1);
             const std::string idle = SubmitText(guest, 600);
             return idle + " " + SubmitText(BackendLogin("guest"), 600);
         },
         "7_Not logged in. 0_"},
        {"a request beside sixteen clients trickling their headers",
         [&]
         {
             // Sixteen connections each send a request line, then one header line a second,
             // staying under the read time-out. The password login must still get its answer
             // beside them.
             std::vector<int> slow;
             for (int i = 0; i < 16; ++i)
             {
                 slow.push_back(ConnectTo(server_->Port()));
                 // 29 is the byte length of the request line including its CRLF.
                 send(slow.back(), "POST /gi/login.php HTTP/1.1\r\n", 29, MSG_NOSIGNAL);
             }
             // A header line a second each, within the read time-out, for as long as the request takes.
             std::atomic<bool> done = false;
             std::thread trickle(
                 [&]
                 {
                     // At most 60 lines, about a minute. Each one-second wait is split into 100 ms
                     // steps, so done stops the thread soon after the reply arrives.
                     for (int line = 0; !done && line < 60; ++line)
                     {
                         for (int fd : slow)
                             send(fd, "X-Slow: 1\r\n", 11, MSG_NOSIGNAL);
                         for (int wait = 0; !done && wait < 10; ++wait)
                             std::this_thread::sleep_for(std::chrono::milliseconds(100));
                     }
                 });
             const std::string reply = PasswordLogin("nobody");
             done = true;
             trickle.join();
             // Once they stop sending, the read time-out ends them.
             int hungUp = 0;
             for (int fd : slow)
             {
                 // Each connection gets up to 30 seconds to be closed by the service, and all 16
                 // must be.
                 hungUp += HangsUp(fd, 30);
                 close(fd);
             }
             return reply + " " + std::to_string(hungUp);
         },
         "4_Wrong user name or password. 16"},
        {"requests on one kept-alive connection",
         [&]
         {
             // One curl handle keeps its connection. CURLINFO_NUM_CONNECTS is 1 for the first
             // request and 0 for the next two. Each entry also records the first seven bytes of
             // the reply and whether the server's socket for that client port has TCP_NODELAY set.
             CURL* curl = curl_easy_init();
             std::string transcript;
             for (int i = 0; i < 3; ++i)
             {
                 std::string body;
                 // The form is built again each round because it is freed after every request.
                 curl_easy_setopt(curl, CURLOPT_URL, Url("/backend1/get_scores.php").c_str());
                 curl_mime* form = curl_mime_init(curl);
                 curl_mimepart* part = curl_mime_addpart(form);
                 curl_mime_name(part, "level");
                 curl_mime_data(part, "downhill", CURL_ZERO_TERMINATED);
                 curl_easy_setopt(curl, CURLOPT_MIMEPOST, form);
                 curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &http_detail::Collect);
                 curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
                 curl_easy_setopt(curl, CURLOPT_TIMEOUT, 20L);
                 curl_easy_perform(curl);
                 curl_mime_free(form);
                 long connects = -1;
                 long localPort = 0;
                 curl_easy_getinfo(curl, CURLINFO_NUM_CONNECTS, &connects);
                 curl_easy_getinfo(curl, CURLINFO_LOCAL_PORT, &localPort);
                 transcript += body.substr(0, 7) + " " + std::to_string(connects) + " " +
                               std::to_string(ServerNoDelay(server_->Port(), localPort)) + ", ";
             }
             curl_easy_cleanup(curl);
             return transcript;
         },
         "VX_GSC1 1 1, VX_GSC1 0 1, VX_GSC1 0 1, "},
        {"levels too large, past the request limit, and past the stored total",
         [&]
         {
             // A level around kMaxLevelBytes of data reaches the service's own size check. A 16
             // MiB one (16u << 20) is stopped earlier, with status 413.
             std::string transcript =
                 Upload("huge", LevelFile(std::string(ServiceServer::kMaxLevelBytes, 'L'))).body + " ";
             const HttpReply tooLarge = Upload("vast", LevelFile(std::string(16u << 20, 'L')));
             transcript += std::to_string(tooLarge.status) + " " + tooLarge.body + " ";
             // Each level holds 65536 / 3 = 21845 bytes of data plus the level file's framing. Two
             // fit under the 65536-byte cap; a third would pass it, so l2 and l3 are refused.
             const std::string level = LevelFile(std::string(kStoredLevels / 3, 'L'));
             for (int i = 0; i < 4; ++i)
                 transcript += Upload("l" + std::to_string(i), level).body + " ";
             // What was stored stays.
             return transcript + std::to_string(Post("/gi/downloader.php", {{"id", "1"}}).body == level);
         },
         "2_That level file is too large. 413 2_The request is too large. 0_l0-1 0_l1-2 "
         "8_The service holds all the levels it can. 8_The service holds all the levels it can. 1"},
        {"error reports beyond the limit a minute",
         [&]
         {
             uint32_t kept = 0;
             // Sends exactly kReportsPerMinute reports, each expected to get 200. One more must
             // get 429, and the store's count stays at the limit.
             for (uint32_t i = 0; i < ServiceServer::kReportsPerMinute; ++i)
                 kept += Post("/tracking/add_error_script.php",
                              {{"description", "d"}, {"callstack", "c"}, {"version", "1"}})
                             .status == 200;
             const HttpReply refused = Post("/tracking/add_error_script.php",
                                            {{"description", "d"}, {"callstack", "c"}, {"version", "1"}});
             return std::to_string(kept == ServiceServer::kReportsPerMinute) + " " +
                    std::to_string(refused.status) + " " + refused.body + " " +
                    std::to_string(server_->Store().ScriptErrorCount());
         },
         "1 429 8_Too many error reports; try again in a minute. " +
             std::to_string(ServiceServer::kReportsPerMinute)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.run(), c.transcript) << c.what;
}
} // namespace
