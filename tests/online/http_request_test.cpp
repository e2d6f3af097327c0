// Requests against a real HTTP server on 127.0.0.1, pumped as the logic thread pumps them.

#include "online/http_manager.h"
#include "online/http_request.h"
#include "online/url_encode.h"
#include "tests/support/loopback_server.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

using namespace std::chrono_literals;
using testing::ElementsAre;

namespace
{
// Holds the script's own reference, as a script variable would.
struct RequestRef
{
    // Takes over one reference the caller already holds and releases it when the object goes out
    // of scope.
    explicit RequestRef(qo_http_request* r) : request(r) {}
    ~RequestRef() { request->Release(); }
    qo_http_request* operator->() const { return request; }
    qo_http_request* request;
};

// Pumps until the request ends; the deadline only keeps a broken build from hanging.
bool PumpUntilDone(qoHttpManager& manager, qo_http_request* request)
{
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    // State 0 means the request is still running, and any other value ends the loop. Each pass
    // drives the manager once, then sleeps 1 ms so the loop does not spin.
    while (request->get_state() == 0 && std::chrono::steady_clock::now() < deadline)
    {
        manager.Update();
        std::this_thread::sleep_for(1ms);
    }
    // Reports whether the request ended. A run that hit the 20 s deadline returns false, which
    // fails the caller's ASSERT.
    return request->get_state() != 0;
}

// Pumps until the server has read `count` requests: nothing goes out between pumps.
bool PumpUntilReceived(qoHttpManager& manager, const LoopbackServer& server, size_t count)
{
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    // Received is read again on each pass, because each Update can send more.
    while (server.Received().size() < count && std::chrono::steady_clock::now() < deadline)
    {
        manager.Update();
        std::this_thread::sleep_for(1ms);
    }
    return server.Received().size() >= count;
}

class HttpRequestTest : public testing::Test
{
protected:
    // Creates a request on the fixture's manager, aimed at a path below the server's base address.
    // The caller adds fields and submits.
    RequestRef Post(const std::string& path)
    {
        RequestRef request(new qo_http_request(&manager_));
        request->SetUrl(server_.Url() + path);
        return request;
    }

    // Members are destroyed in reverse order, so the manager goes before the server and no
    // transfer outlives the server it talks to.
    LoopbackServer server_;
    qoHttpManager manager_;
};

TEST_F(HttpRequestTest, FieldsGoInAscendingNameOrderOneFieldPerNameWithBinaryValues)
{
    ASSERT_TRUE(server_.ready());
    server_.Answer("/form.php", "ok");
    RequestRef request = Post("form.php");
    // These seven bytes hold a NUL, a high byte, CR LF and a dash pair. They are built with an
    // explicit length so the NUL does not end the string, and the field must come back byte for
    // byte.
    const std::string binary("\x00\xff\r\n--\x80z", 7);
    request->add_var("zeta", "last");
    request->add_var("alpha", "first value");
    request->AddVarData("mid", binary.data(), static_cast<uint32_t>(binary.size()));
    request->add_var("Beta", "upper case sorts before lower");
    // Adding a name again replaces its value, so alpha is sent once, as "replaced".
    request->add_var("alpha", "replaced");
    request->add_var("empty", "");
    EXPECT_EQ(request->submit(), 1);
    ASSERT_TRUE(PumpUntilDone(manager_, request.request));

    const auto received = server_.Received();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].method, "POST");
    EXPECT_EQ(received[0].path, "/form.php");
    EXPECT_TRUE(received[0].multipart) << received[0].contentType;
    // The order is bytewise and does not follow the order of adding: "Beta" comes before "alpha"
    // because upper-case letters sort below lower-case ones.
    EXPECT_THAT(received[0].FieldNames(), ElementsAre("Beta", "alpha", "empty", "mid", "zeta"));
    EXPECT_EQ(received[0].Field("alpha"), "replaced");
    EXPECT_EQ(received[0].Field("mid"), binary);
    EXPECT_EQ(received[0].Field("empty"), "");
    EXPECT_EQ(request->get_result_string(), "ok");
    EXPECT_EQ(request->HttpStatus(), 200);
    // 0 is CURLE_OK, libcurl's code for a transfer that completed; it is kept separately from the
    // HTTP status.
    EXPECT_EQ(request->TransferResult(), 0);
}

TEST_F(HttpRequestTest, AFormWithoutFieldsIsStillAMultipartPost)
{
    ASSERT_TRUE(server_.ready());
    server_.Answer("/empty.php", "fine");
    RequestRef request = Post("empty.php");
    request->submit();
    ASSERT_TRUE(PumpUntilDone(manager_, request.request));
    const auto received = server_.Received();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].method, "POST");
    EXPECT_TRUE(received[0].multipart) << received[0].contentType;
    // With no fields added, the request is still a multipart POST, just with an empty field list.
    EXPECT_TRUE(received[0].fields.empty());
    EXPECT_EQ(request->get_result_string(), "fine");
}

TEST_F(HttpRequestTest, EveryOutcomeEndsWithStateOneAndIsRecorded)
{
    ASSERT_TRUE(server_.ready());
    server_.Answer("/nothing.php", "");
    // A 500 and the unrouted path's 404 still end with transfer result 0. The HTTP status is
    // recorded apart from the transfer outcome, and each body is kept as the server sent it.
    server_.Answer("/broken.php", "database down", 500);
    struct Case
    {
        const char* path;
        long status;
        const char* body;
    } cases[] = {
        {"nothing.php", 200, ""},
        {"broken.php", 500, "database down"},
        {"missing.php", 404, "not found"},
    };
    for (const Case& c : cases)
    {
        RequestRef request = Post(c.path);
        request->submit();
        // Right after submit the request is still running; its state changes only while the
        // manager is pumped.
        EXPECT_EQ(request->get_state(), 0);
        ASSERT_TRUE(PumpUntilDone(manager_, request.request)) << c.path;
        EXPECT_EQ(request->HttpStatus(), c.status) << c.path;
        EXPECT_EQ(request->TransferResult(), 0) << c.path;
        EXPECT_EQ(request->get_result_string(), c.body) << c.path;
        // An empty body leaves ResponseData null instead of pointing at zero bytes.
        EXPECT_EQ(request->ResponseData() == nullptr, std::string(c.body).empty()) << c.path;
    }
}

TEST_F(HttpRequestTest, ARefusedConnectionEndsTheRequestWithTheErrorRecorded)
{
    // ClosedPort gives a port with nothing listening on it, so the connection is refused. A port
    // of 0 or less means no such port was found.
    ClosedPort closed;
    ASSERT_GT(closed.port(), 0);
    RequestRef request(new qo_http_request(&manager_));
    request->SetUrl(closed.Url() + "login.php");
    request->add_var("name", "x");
    request->submit();
    // Stderr is captured before pumping, because the failure is logged while the manager handles
    // the finished transfer.
    testing::internal::CaptureStderr();
    ASSERT_TRUE(PumpUntilDone(manager_, request.request));
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(request->TransferResult(), CURLE_COULDNT_CONNECT);
    // No reply was read, so the HTTP status stays 0 and the body stays empty.
    EXPECT_EQ(request->HttpStatus(), 0);
    EXPECT_EQ(request->get_result_string(), "");
    EXPECT_THAT(log, testing::HasSubstr("HTTP request to " + closed.Url() + "login.php failed: "));
}

TEST_F(HttpRequestTest, ADelayedReplyDoesNotHoldUpThePump)
{
    ASSERT_TRUE(server_.ready());
    // The server holds this reply back for 3 s after reading the request.
    server_.Answer("/slow.php", "late", 200, 3s);
    RequestRef request = Post("slow.php");
    request->submit();
    // Waiting until the server has read the request ensures the pumps below run while the reply is
    // pending, not before the request went out.
    ASSERT_TRUE(PumpUntilReceived(manager_, server_, 1));
    // The server now holds the reply back; each pump comes back while it waits.
    for (int i = 0; i < 20; ++i)
    {
        manager_.Update();
        EXPECT_EQ(request->get_state(), 0);
    }
    // No reply went out during those 20 pumps, so each one returned without waiting for it.
    EXPECT_EQ(server_.RepliesSent(), 0u);
    ASSERT_TRUE(PumpUntilDone(manager_, request.request));
    EXPECT_EQ(request->get_result_string(), "late");
}

// The window is shortened so the test runs in seconds; the rate is the manager's own.
TEST(HttpLowSpeed, AReplyTrickledBelowTheRateFailsWhileOneAboveItArrives)
{
    LoopbackServer server;
    ASSERT_TRUE(server.ready());
    HttpLowSpeedLimit limit;
    // The defaults are 100 bytes a second over 30 seconds.
    EXPECT_EQ(limit.bytesPerSecond, 100);
    EXPECT_EQ(limit.seconds, 30);
    limit.seconds = 2;
    // The manager receives the shortened limit at construction.
    qoHttpManager manager(limit);
    // 20 bytes a second would keep going for ten seconds; 500 a second is done in under two.
    server.Route("/trickle.php",
                 [](const ReceivedRequest&) {
                     // The last field is the pause the server makes while sending the body. At 50
                     // ms the trickled body stays under the rate for the whole window, while 2 ms
                     // lets the steady body through.
                     return Reply{std::string(200, 't'), 200, 0ms, 50ms};
                 });
    server.Route("/steady.php",
                 [](const ReceivedRequest&) {
                     return Reply{std::string(600, 's'), 200, 0ms, 2ms};
                 });
    RequestRef trickled(new qo_http_request(&manager));
    trickled->SetUrl(server.Url() + "trickle.php");
    RequestRef steady(new qo_http_request(&manager));
    steady->SetUrl(server.Url() + "steady.php");
    trickled->submit();
    steady->submit();
    testing::internal::CaptureStderr();
    ASSERT_TRUE(PumpUntilDone(manager, trickled.request));
    ASSERT_TRUE(PumpUntilDone(manager, steady.request));
    EXPECT_THAT(testing::internal::GetCapturedStderr(), testing::HasSubstr("trickle.php failed: "));
    // Staying below the rate for the whole window ends the transfer with libcurl's timeout code,
    // and Succeeded reports that as a failure.
    EXPECT_EQ(trickled->TransferResult(), CURLE_OPERATION_TIMEDOUT);
    EXPECT_FALSE(trickled->Succeeded());
    EXPECT_EQ(steady->TransferResult(), CURLE_OK);
    EXPECT_EQ(steady->get_result_string(), std::string(600, 's'));
}

TEST_F(HttpRequestTest, SubmittingAgainRestartsWithOneHandleAndDropsTheFirstReply)
{
    ASSERT_TRUE(server_.ready());
    std::atomic<int> calls{0};
    server_.Route("/count.php",
                  [&](const ReceivedRequest&)
                  {
                      const int call = ++calls;
                      // The first reply comes too late to matter.
                      return Reply{"reply " + std::to_string(call), 200, call == 1 ? 1000ms : 0ms};
                  });
    RequestRef request = Post("count.php");
    request->submit();
    // The second submit comes once the first request has been read, so the server sees two
    // requests while the first reply is still held back for 1 s.
    ASSERT_TRUE(PumpUntilReceived(manager_, server_, 1));
    request->submit();
    // Resubmitting reuses the running entry instead of adding another, so only one transfer is
    // active.
    EXPECT_EQ(manager_.ActiveCount(), 1u);
    ASSERT_TRUE(PumpUntilDone(manager_, request.request));
    // Only the second call's reply reaches the request; the late first reply is discarded.
    EXPECT_EQ(request->get_result_string(), "reply 2");
    EXPECT_EQ(manager_.ActiveCount(), 0u);
}

TEST_F(HttpRequestTest, FinishedTransfersGiveTheirHandlesBackForReuse)
{
    ASSERT_TRUE(server_.ready());
    server_.Answer("/a.php", "a");
    for (int round = 0; round < 3; ++round)
    {
        RequestRef first = Post("a.php");
        RequestRef second = Post("a.php");
        first->submit();
        second->submit();
        // Both transfers count as active right after submit, before any pump.
        EXPECT_EQ(manager_.ActiveCount(), 2u);
        ASSERT_TRUE(PumpUntilDone(manager_, first.request));
        ASSERT_TRUE(PumpUntilDone(manager_, second.request));
        EXPECT_EQ(first->get_result_string(), "a");
        EXPECT_EQ(second->get_result_string(), "a");
        // Two handles serve every round: none is made after the first.
        EXPECT_EQ(manager_.ActiveCount(), 0u);
        // Handles of finished transfers go to the idle pool. IdleCount staying at 2 across rounds
        // shows later rounds take their handles from there.
        EXPECT_EQ(manager_.IdleCount(), 2u);
    }
}

TEST_F(HttpRequestTest, AReplyBeyondTheCapIsDroppedAndFailsTheTransfer)
{
    ASSERT_TRUE(server_.ready());
    // One byte over kMaxResponseBytes fails, while exactly kMaxResponseBytes is accepted, so the
    // cap is inclusive.
    server_.Answer("/huge.php", std::string(qo_http_request::kMaxResponseBytes + 1, 'x'));
    server_.Answer("/full.php", std::string(qo_http_request::kMaxResponseBytes, 'y'));
    RequestRef huge = Post("huge.php");
    RequestRef full = Post("full.php");
    huge->submit();
    full->submit();
    testing::internal::CaptureStderr();
    ASSERT_TRUE(PumpUntilDone(manager_, huge.request));
    ASSERT_TRUE(PumpUntilDone(manager_, full.request));
    EXPECT_THAT(testing::internal::GetCapturedStderr(), testing::HasSubstr("reply too large"));
    // Going past the cap aborts the transfer with libcurl's write error and keeps no partial body.
    EXPECT_EQ(huge->TransferResult(), CURLE_WRITE_ERROR);
    EXPECT_EQ(huge->ResponseSize(), 0u);
    EXPECT_EQ(full->TransferResult(), 0);
    EXPECT_EQ(full->ResponseSize(), qo_http_request::kMaxResponseBytes);
}

// Requests and the manager may go in either order while transfers run; nothing is left behind or touched
// after it went (the sanitizers check).
TEST_F(HttpRequestTest, TeardownWhileTransfersRun)
{
    ASSERT_TRUE(server_.ready());
    server_.Answer("/slow.php", "late", 200, 500ms);
    {
        // The script lets go at once: the manager's reference keeps the request until it ends.
        qo_http_request* dropped = new qo_http_request(&manager_);
        dropped->SetUrl(server_.Url() + "slow.php");
        dropped->submit();
        // After this release only the manager's reference is left. The request must stay alive
        // until its transfer ends on a later pump of manager_.
        dropped->Release();
        EXPECT_EQ(manager_.ActiveCount(), 1u);
    }
    {
        auto manager = std::make_unique<qoHttpManager>();
        RequestRef kept(new qo_http_request(manager.get()));
        kept->SetUrl(server_.Url() + "slow.php");
        kept->submit();
        // Once released, orphan is held only by the second manager; kept is also held by its
        // RequestRef.
        qo_http_request* orphan = new qo_http_request(manager.get());
        orphan->SetUrl(server_.Url() + "slow.php");
        orphan->submit();
        orphan->Release();
        manager->Update();
        // Destroying the manager with both transfers under way must not end kept. Its state stays
        // 0, and RequestRef releases it after the manager is gone.
        manager.reset();
        EXPECT_EQ(kept->get_state(), 0);
    }
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    // Pumps the fixture's manager until the dropped request's transfer ends and the manager lets
    // go of it.
    while (manager_.ActiveCount() != 0 && std::chrono::steady_clock::now() < deadline)
    {
        manager_.Update();
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_EQ(manager_.ActiveCount(), 0u);
}

// Only letters, digits, '-', '.' and '_' stay as they are, and '~' is encoded too. Every other
// byte, including NUL and each byte of a multibyte character, becomes '%' plus two upper-case hex
// digits; for example, the two UTF-8 bytes of "é" give %C3%A9.
TEST(UrlEncode, KeepsTheUnreservedBytesAndEncodesEveryOtherInUpperCaseHex)
{
    struct Case
    {
        std::string text;
        std::string encoded;
    } cases[] = {
        {"", ""},
        {"AZaz09-._", "AZaz09-._"},
        {"a b", "a%20b"},
        {"caf\xc3\xa9", "caf%C3%A9"},
        {std::string("\x00\x0a~+/%", 6), "%00%0A%7E%2B%2F%25"},
        {"\xff", "%FF"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UrlEncode(c.text), c.encoded) << c.encoded;
}
} // namespace
