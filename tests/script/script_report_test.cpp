/*
 * Tests that the script message callback writes compiler messages to standard error. On a terminal
 * the label and location are wrapped in colour escape sequences. Elsewhere only plain text is
 * written, and an error clears the fullscreen request in the AppFlags passed as the user pointer.
 * Section names lose a leading source folder. OnTerminal points standard error at the slave end of
 * a raw pseudo-terminal, runs the work, restores the real stream, then drains the master end.
 */
#include "script/script_report.h"

#include "core/app_flags.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <string>

using namespace AngelScript;

namespace
{
// Runs `work` with standard error on a pseudo-terminal and returns the bytes that reached it.
std::string OnTerminal(const std::function<void()>& work)
{
    // Both ends come from one call: the code under test writes to the slave end, and the test
    // reads what arrived from the master end.
    int master = -1, slave = -1;
    if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0)
        return "no pty";
    // Raw mode stops the terminal from turning "\n" into "\r\n", so the bytes read back compare
    // exactly with the expected strings.
    termios raw{};
    ::tcgetattr(slave, &raw);
    ::cfmakeraw(&raw);
    ::tcsetattr(slave, TCSANOW, &raw);
    // A duplicate of the real standard error is kept so it can be put back once the work has run.
    const int saved = ::dup(STDERR_FILENO);
    ::dup2(slave, STDERR_FILENO);
    work();
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    ::close(slave);

    std::string out;
    char buffer[4096];
    pollfd ready{master, POLLIN, 0};
    // Reading goes on until 200 ms pass with nothing new. A read of zero or an error ends it too,
    // which can happen once the slave end is closed.
    while (::poll(&ready, 1, 200) > 0)
    {
        const ssize_t got = ::read(master, buffer, sizeof buffer);
        if (got <= 0)
            break;
        out.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(master);
    return out;
}

// The section, row 7, column 12 and text are fixed, so the message type is the only thing that
// differs between cases.
asSMessageInfo Message(asEMsgType type)
{
    asSMessageInfo message{};
    message.section = "content_src/scripts/as/main.cpp";
    message.row = 7;
    message.col = 12;
    message.type = type;
    message.message = "Something is off";
    return message;
}
} // namespace

TEST(ScriptReportTest, OnATerminalThePiecesAreColouredLikeTheConsoleAttributes)
{
    const asSMessageInfo error = Message(asMSGTYPE_ERROR);
    // With a null user pointer there are no flags to change, and only the output is checked.
    EXPECT_EQ(OnTerminal([&] { ScriptMessageCallback(&error, nullptr); }),
              "\x1b[0;91;41mERROR:\x1b[0m Something is off\n"
              "\x1b[0;90m\x1b[0;91;41m     :\x1b[0;90m content_src/scripts/as/main.cpp [ 7, 12]\n\n\x1b[0m");
    const asSMessageInfo warning = Message(asMSGTYPE_WARNING);
    EXPECT_EQ(OnTerminal([&] { ScriptMessageCallback(&warning, nullptr); }),
              "\x1b[0;93;43mWARN :\x1b[0m Something is off\n"
              "\x1b[0;90m\x1b[0;93;43m     :\x1b[0;90m content_src/scripts/as/main.cpp [ 7, 12]\n\n\x1b[0m");
}

TEST(ScriptReportTest, ElsewhereOnlyTheTextsAreWritten)
{
    const struct
    {
        asEMsgType type;
        const char* log;
        bool fullscreenAfter;
    } cases[] = {
        {asMSGTYPE_ERROR, "ERROR: Something is off\n     : content_src/scripts/as/main.cpp [ 7, 12]\n\n",
         false},
        {asMSGTYPE_WARNING, "WARN : Something is off\n     : content_src/scripts/as/main.cpp [ 7, 12]\n\n",
         true},
        {asMSGTYPE_INFORMATION, "", true},
    };
    // Each case gets fresh flags with fullscreenWanted set, so one message type's effect is seen
    // alone. Information writes nothing and keeps the flag.
    for (const auto& [type, log, fullscreenAfter] : cases)
    {
        AppFlags flags;
        flags.fullscreenWanted = true;
        const asSMessageInfo message = Message(type);
        testing::internal::CaptureStderr();
        ScriptMessageCallback(&message, &flags);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), log);
        EXPECT_EQ(flags.fullscreenWanted, fullscreenAfter) << log;
    }
}

TEST(ScriptReportTest, SectionNamesLoseTheSourceFolderOnly)
{
    const struct
    {
        const char* section;
        const char* shown;
    } cases[] = {
        {"content_src/scripts/as/main.cpp", "main.cpp"},
        {"content_src/scripts/as/game/player.cpp", "game/player.cpp"},
        {"main", "main"},
        {"content_src/scripts/as/", "content_src/scripts/as/"},
        {"", ""},
        {nullptr, ""},
    };
    // Only the exact prefix "content_src/scripts/as/" is removed, and only when a name follows it.
    // A null section shows as an empty name.
    for (const auto& [section, shown] : cases)
        EXPECT_EQ(SectionForReport(section), shown) << (section ? section : "null");
}
