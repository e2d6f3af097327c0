/*
 * Drives ScriptHost end to end against a throwaway game folder. Each test writes scripts under
 * content_src, builds a host over the folder, and checks what it prints to stderr, the AppFlags it
 * changes and what it sends to a ScriptErrorReporter. Load compiles the scripts or, failing that,
 * reads the bytecode cache. RunFunction, Step and Draw then call initialise, main and draw. Any
 * exception, abort or missing function makes Failed true, and no script runs after it. Further
 * tests cover shutdown, stopping a run from another thread, the index of persisted members and a
 * retried login.
 */
#include "script/script_host.h"

#include "core/app_flags.h"
#include "script/bytecode_cache.h"
#include "tests/support/temp_dir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using testing::HasSubstr;
using testing::Not;

namespace
{
// A game folder of the test's own, made the working directory, with a host over it.
class ScriptHostTest : public testing::Test
{
protected:
    // Members initialise in declaration order, so dir_ exists before cwd_ makes it the working
    // directory, and relative paths such as content_src and content/scripts resolve inside it.
    // XDG_DATA_HOME points at its data subfolder, where the host makes its user folders.
    ScriptHostTest() : cwd_(dir_.path()) { ::setenv("XDG_DATA_HOME", (dir_ / "data").c_str(), 1); }

    // Paths are relative to content_src/scripts/as. Compiler messages name files from the working
    // directory, and call stacks name them from the as folder.
    void WriteScript(const std::string& relative, const std::string& text)
    {
        dir_.Write("content_src/scripts/as/" + relative, text);
    }
    void WriteSource(const std::string& relative, const std::string& text)
    {
        dir_.Write("content_src/scripts/source/" + relative, text);
    }

    // Only the flags are given; the other six collaborators are null. SetupEngine runs here so
    // that a test can register extra functions on GetEngine() before Load.
    std::unique_ptr<ScriptHost> MakeHost()
    {
        auto host =
            std::make_unique<ScriptHost>(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &flags_);
        host->SetupEngine();
        return host;
    }

    // Runs `work` and returns what it wrote to the log.
    static std::string Log(const std::function<void()>& work)
    {
        // Only one stderr capture may be active at a time, so work must not call Log itself.
        testing::internal::CaptureStderr();
        work();
        return testing::internal::GetCapturedStderr();
    }

    // dir_ is declared before cwd_ and flags_, and so outlives both.
    TempDir dir_;
    ScopedWorkingDir cwd_;
    AppFlags flags_;
};

// Appends each Send to a vector owned by the test; that vector must outlive the host that owns the
// reporter.
class RecordingReporter : public ScriptErrorReporter
{
public:
    struct Report
    {
        std::string description, callStack;
        uint32_t version;
    };
    explicit RecordingReporter(std::vector<Report>& reports) : reports_(reports) {}
    void Send(const std::string& description, const std::string& callStack, uint32_t version) override
    {
        reports_.push_back({description, callStack, version});
    }

private:
    std::vector<Report>& reports_;
};

// frames counts the main calls, so each draw line shows the frame main has just finished.
// initialise runs only when RunFunction asks for it.
constexpr const char* kFrameScript = R"(
int frames = 0;
void initialise() { print("init\n"); }
void main() { frames++; print("main " + frames + "\n"); }
void draw() { print("draw " + frames + "\n"); }
)";
} // namespace

TEST_F(ScriptHostTest, InitialiseOnceThenMainAndDrawEveryFrame)
{
    WriteScript("main.cpp", kFrameScript);
    auto host = MakeHost();
    const std::string log = Log(
        [&]
        {
            // The order the tests follow: Load, a full collection, initialise once, then a Step
            // and a Draw for each frame.
            host->Load();
            host->CollectGarbageFull();
            host->RunFunction("void initialise()");
            host->CollectGarbageFull();
            for (int frame = 0; frame < 3; ++frame)
            {
                host->Step();
                host->Draw();
            }
        });
    EXPECT_THAT(log, HasSubstr("init\nmain 1\ndraw 1\nmain 2\ndraw 2\nmain 3\ndraw 3\n"));
    EXPECT_FALSE(host->Failed());
}

TEST_F(ScriptHostTest, GarbageLeftByARunIsCollectedByTheStepsAfterIt)
{
    // Each Node holds the other by handle, so the pair stays alive after main returns.
    WriteScript("main.cpp", "class Node { Node@ next; }\n"
                            "void main() { Node a; Node b; @a.next = b; @b.next = a; }\n"
                            "void draw() {}\n");
    auto host = MakeHost();
    Log([&] { host->Load(); });
    AngelScript::asIScriptEngine* engine = host->GetEngine();
    auto alive = [engine]
    {
        AngelScript::asUINT current = 0;
        engine->GetGCStatistics(&current);
        return current;
    };

    // The engine never collects by itself: the cycle stays until the host steps the collector.
    ASSERT_GE(host->GetContext()->Prepare(host->GetModule()->GetFunctionByDecl("void main()")), 0);
    ASSERT_EQ(host->GetContext()->Execute(), AngelScript::asEXECUTION_FINISHED);
    // Two objects remain: the cycle a and b made.
    EXPECT_EQ(alive(), 2u);
    // The script's draw is empty, so the collection that frees the pair is the host's own work
    // around the run.
    host->Draw();
    EXPECT_EQ(alive(), 0u);

    // Step runs main, which makes a new pair, yet the count is again 0, so Step also collects
    // after its run.
    host->Step();
    EXPECT_EQ(alive(), 0u);
}

TEST_F(ScriptHostTest, ShuttingTheEngineDownRunsScriptDestructorsThenNoScriptRunsAgain)
{
    WriteScript("main.cpp", "class Farewell { ~Farewell() { print(\"farewell\\n\"); } }\n"
                            "Farewell farewell;\n"
                            "void main() { print(\"main\\n\"); }\n");
    auto host = MakeHost();
    Log([&] { host->Load(); });
    ASSERT_NE(host->GetEngine(), nullptr);

    // The application shuts the engine down before the parts the destructors may reach go.
    EXPECT_EQ(Log([&] { host->ShutDownEngine(); }), "farewell\n");
    // Shutting down counts as failure, and the engine, module and context are all gone.
    EXPECT_TRUE(host->Failed());
    EXPECT_EQ(host->GetEngine(), nullptr);
    EXPECT_EQ(host->GetModule(), nullptr);
    EXPECT_EQ(host->GetContext(), nullptr);
    // Afterwards Step, a second shutdown and destroying the host all print nothing, so the
    // destructor of farewell runs only once.
    EXPECT_EQ(Log([&] { host->Step(); }), "");
    EXPECT_EQ(Log([&] { host->ShutDownEngine(); }), "");
    EXPECT_EQ(Log([&] { host.reset(); }), "");
}

TEST_F(ScriptHostTest, ConstructionLogsTheWorkingDirectoryAndMakesTheScriptsFolder)
{
    std::unique_ptr<ScriptHost> host;
    const std::string log = Log([&] { host = MakeHost(); });
    // The host logs the working directory, creates content/scripts within it, and creates the user
    // folders under XDG_DATA_HOME.
    EXPECT_THAT(log, HasSubstr("\ncwd: " + std::filesystem::current_path().string() + "\n"));
    EXPECT_TRUE(std::filesystem::is_directory("content/scripts"));
    for (const char* folder : {"user/save", "user/levels", "user/level_src"})
        EXPECT_TRUE(std::filesystem::is_directory(dir_ / "data/Ravelwick" / folder)) << folder;
    // Constructing the host also sets the g_script_host global to it.
    EXPECT_EQ(g_script_host, host.get());
}

TEST_F(ScriptHostTest, CompilerErrorIsReportedAndClearsTheFullScreenWish)
{
    WriteScript("main.cpp", "void main()\n{\n    int x = ;\n}\n");
    auto host = MakeHost();
    flags_.fullscreenWanted = true;
    const std::string log = Log([&] { host->Load(); });
    // Column 13 is the ';' of `    int x = ;`: four spaces and 'int x = ' fill the first 12
    // columns. An error also clears fullscreenWanted.
    EXPECT_THAT(log, HasSubstr("ERROR: Expected expression value\n"
                               "     : content_src/scripts/as/main.cpp [ 3, 13]\n\n"));
    EXPECT_FALSE(flags_.fullscreenWanted);
}

TEST_F(ScriptHostTest, WarningIsReportedAndKeepsTheFullScreenWish)
{
    WriteScript("main.cpp", "void main()\n{\n    int x = 1.5f;\n}\n");
    auto host = MakeHost();
    const std::string log = Log([&] { host->Load(); });
    // A warning uses the same two-line layout but leaves fullscreenWanted as it was.
    EXPECT_THAT(log, HasSubstr("WARN : Implicit conversion of value is not exact\n"
                               "     : content_src/scripts/as/main.cpp [ 3, 13]\n\n"));
    EXPECT_TRUE(flags_.fullscreenWanted);
}

TEST_F(ScriptHostTest, IncludedFilesKeepSectionNamesRelativeToTheWorkingDirectory)
{
    WriteScript("main.cpp", "#include \"lib/helpers.cpp\"\nvoid main() { helper(); }\n");
    // Each include is resolved from the including file, so '../common.cpp' in lib/helpers.cpp
    // means as/common.cpp. Column 25 is the ';' after 'void helper() { int z = '.
    WriteScript("lib/helpers.cpp", "#include \"../common.cpp\"\nvoid helper() { int z = ; }\n");
    WriteScript("common.cpp", "int common = 1;\n");
    auto host = MakeHost();
    const std::string log = Log([&] { host->Load(); });
    EXPECT_THAT(log, HasSubstr("     : content_src/scripts/as/lib/helpers.cpp [ 2, 25]\n\n"));
}

TEST_F(ScriptHostTest, ExceptionPrintsTheReportSendsOneErrorReportAndStopsTheScripts)
{
    WriteScript("main.cpp", "#include \"game/rules.cpp\"\n"
                            "void initialise() {}\n"
                            "void main()\n"
                            "{\n"
                            "    print(\"main ran\\n\");\n"
                            "    divide(0);\n"
                            "}\n"
                            "void draw() { print(\"draw ran\\n\"); }\n");
    WriteScript("game/rules.cpp", "int divide(int by)\n{\n    return 10 / by;\n}\n");
    std::vector<RecordingReporter::Report> reports;
    auto host = MakeHost();
    host->SetErrorReporter(std::make_unique<RecordingReporter>(reports));
    Log([&] { host->Load(); });
    // This version is the one the error report carries.
    host->SetTrackingVersion(17);
    flags_.fullscreenWanted = true;

    const std::string log = Log(
        [&]
        {
            // main prints, then throws in divide. The following Draw and Step print nothing
            // because the scripts have stopped.
            host->Step();
            host->Draw();
            host->Step();
        });
    // Header, section and line, message, then the call stack innermost first with row and column,
    // and a closing blank line.
    EXPECT_EQ(log, "main ran\n"
                   "ERROR: The script ended with an exception.\n"
                   "     : game/rules.cpp [ line 3 ]\n"
                   "     : Divide by zero\n"
                   "int divide(int) game/rules.cpp : 3, 5\n"
                   "void main() main.cpp : 6, 5\n"
                   "\n");
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].description, "Divide by zero");
    // The report's call stack is the same text as the printed one, without the header.
    EXPECT_EQ(reports[0].callStack, "int divide(int) game/rules.cpp : 3, 5\nvoid main() main.cpp : 6, 5\n");
    EXPECT_EQ(reports[0].version, 17u);
    EXPECT_TRUE(host->Failed());
    // After an exception the host lets go of its engine and clears fullscreenWanted.
    EXPECT_EQ(host->GetEngine(), nullptr);
    EXPECT_FALSE(flags_.fullscreenWanted);
}

TEST_F(ScriptHostTest, MethodDeclarationsInTheCallStackCarryTheirClass)
{
    WriteScript("main.cpp",
                "class Player\n{\n    array<int> slots;\n    int take(int i) { return slots[i]; }\n}\n"
                "void main()\n{\n    Player p;\n    p.take(4);\n}\n");
    auto host = MakeHost();
    Log([&] { host->Load(); });
    const std::string log = Log([&] { host->Step(); });
    // slots is empty, so slots[4] throws. Column 23 is where 'return' starts in `    int take(int
    // i) { return slots[i]; }`.
    EXPECT_THAT(log, HasSubstr("     : Index out of bounds\n"
                               "int Player::take(int) main.cpp : 4, 23\n"
                               "void main() main.cpp : 9, 5\n"));
}

namespace
{
// Called from the script through the functions registered below, and acts on the context running
// that script.
void AbortScript()
{
    AngelScript::asGetActiveContext()->Abort();
}
void SuspendScript()
{
    AngelScript::asGetActiveContext()->Suspend();
}
} // namespace

TEST_F(ScriptHostTest, RunsEndedOtherwiseAreReportedWithoutAnErrorReport)
{
    const struct
    {
        const char* call;
        const char* report;
    } cases[] = {
        {"abort_script", "ERROR: The script was aborted before it could finish. Probably ittimed out.\n"},
        {"suspend_script", "ERROR: The script ended for some unforeseen reason (1).\n"},
    };
    // Both endings stop the scripts and clear fullscreenWanted without sending a report. 'after'
    // is never printed, and draw never runs.
    for (const auto& [call, report] : cases)
    {
        // From sources, so each pass builds its own script rather than the cache of the one before.
        WriteSource("main.cpp", std::string("void main() { ") + call +
                                    "(); print(\"after\\n\"); }\n"
                                    "void draw() { print(\"draw\\n\"); }\n");
        std::vector<RecordingReporter::Report> reports;
        auto host = MakeHost();
        host->SetErrorReporter(std::make_unique<RecordingReporter>(reports));
        // Registered before Load so that the script being built can call them.
        host->GetEngine()->RegisterGlobalFunction("void abort_script()", AngelScript::asFUNCTION(AbortScript),
                                                  AngelScript::asCALL_CDECL);
        host->GetEngine()->RegisterGlobalFunction(
            "void suspend_script()", AngelScript::asFUNCTION(SuspendScript), AngelScript::asCALL_CDECL);
        Log([&] { host->Load(); });
        flags_.fullscreenWanted = true;
        const std::string log = Log(
            [&]
            {
                host->Step();
                host->Draw();
            });
        EXPECT_EQ(log, report) << call;
        EXPECT_TRUE(reports.empty()) << call;
        EXPECT_TRUE(host->Failed()) << call;
        EXPECT_FALSE(flags_.fullscreenWanted) << call;
    }
}

TEST_F(ScriptHostTest, RecursionPastTheStackLimitIsAScriptException)
{
    WriteScript("main.cpp", "int deeper(int n) { return deeper(n + 1) + 1; }\n"
                            "void main() { deeper(0); }\n");
    std::vector<RecordingReporter::Report> reports;
    auto host = MakeHost();
    host->SetErrorReporter(std::make_unique<RecordingReporter>(reports));
    Log([&] { host->Load(); });
    const std::string log = Log([&] { host->Step(); });
    EXPECT_THAT(log, HasSubstr("ERROR: The script ended with an exception.\n"));
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].description, "Stack overflow");
    // Only the innermost levels are listed, and how many more there were.
    EXPECT_THAT(reports[0].callStack, testing::MatchesRegex("(int deeper\\(int\\) main.cpp : 1, 21\n){64}"
                                                            "\\.\\.\\. [0-9]+ more levels\n"));
    EXPECT_TRUE(host->Failed());
}

// A quit must not wait for a script that never returns: another thread stops the run in progress, and
// no run starts after that.
TEST_F(ScriptHostTest, AStopFromAnotherThreadAbortsTheRunningScript)
{
    WriteScript("main.cpp", "void initialise() { print(\"spinning\\n\"); while (true) {} }\n"
                            "void main() { print(\"main ran\\n\"); }\n");
    auto host = MakeHost();
    Log([&] { host->Load(); });

    // Captured by hand because the output comes from the runner thread and spans the join.
    testing::internal::CaptureStderr();
    std::thread runner(
        [&]
        {
            host->RunFunction("void initialise()");
            ScriptHost::ThreadCleanup();
        });
    // A stop asked before the run begins keeps it from starting, so wait until it is under way.
    for (int attempt = 0; attempt < 3000 && host->RunInProgress() == 0; ++attempt)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // ... and give it time to print before it is stopped.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // True here because a run was under way when the stop was asked.
    const bool stopped = host->StopRunningScript();
    runner.join();
    host->Step();
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(stopped);
    // The spinning run prints its abort report, and the Step after it adds nothing.
    EXPECT_EQ(log, "spinning\nERROR: The script was aborted before it could finish. Probably ittimed out.\n");
    EXPECT_TRUE(host->Failed());

    // Asked before any run, the stop keeps the next one from starting.
    auto idle = MakeHost();
    Log([&] { idle->Load(); });
    // False because nothing was running; the stop still sticks, as the next lines show.
    EXPECT_FALSE(idle->StopRunningScript());
    EXPECT_EQ(Log([&] { idle->Step(); }), "");
    EXPECT_TRUE(idle->Failed());
}

TEST_F(ScriptHostTest, MissingEntryFunctionIsReportedOnceAndStopsTheScripts)
{
    WriteScript("main.cpp", "void main() { print(\"main ran\\n\"); }\n");
    auto host = MakeHost();
    Log([&] { host->Load(); });
    const std::string log = Log(
        [&]
        {
            // Draw reports the missing draw, and the Step after it no longer runs main, so 'main
            // ran' never appears.
            host->Draw();
            host->Step();
        });
    EXPECT_EQ(log, "The function 'void draw()' was not found.\n");
    EXPECT_TRUE(host->Failed());
}

TEST_F(ScriptHostTest, RunWithoutAModuleReportsTheMissingModule)
{
    auto host = MakeHost();
    // With no Load there is no module, and the report names it main.
    const std::string log = Log([&] { host->RunFunction("void initialise()"); });
    EXPECT_EQ(log, "Module does not exist: main\n");
    EXPECT_TRUE(host->Failed());
}

TEST_F(ScriptHostTest, CompileErrorFallsBackToTheCachedScripts)
{
    WriteSource("main.cpp", "void main() { print(\"from the good build\\n\"); }\n");
    {
        // This build succeeds and leaves the bytecode cache behind.
        auto host = MakeHost();
        Log([&] { host->Load(); });
    }
    ASSERT_TRUE(std::filesystem::exists(kByteCodeCachePath));

    WriteSource("main.cpp", "void main() { print(\"broken\" }\n");
    auto host = MakeHost();
    const std::string log = Log(
        [&]
        {
            // The broken source logs its compiler error, yet the cached build still runs and the
            // host does not fail.
            host->Load();
            host->Step();
        });
    EXPECT_THAT(log, HasSubstr("ERROR: "));
    EXPECT_THAT(log, HasSubstr("from the good build\n"));
    EXPECT_FALSE(host->Failed());
}

TEST_F(ScriptHostTest, WithoutSourcesTheCacheIsLoaded)
{
    WriteScript("main.cpp", kFrameScript);
    {
        auto host = MakeHost();
        Log([&] { host->Load(); });
    }
    // With every source gone, Load logs that main.cpp can't be opened and runs the cached build in
    // full.
    std::filesystem::remove_all("content_src");
    auto host = MakeHost();
    const std::string log = Log(
        [&]
        {
            host->Load();
            host->RunFunction("void initialise()");
            host->Step();
            host->Draw();
        });
    EXPECT_THAT(log, HasSubstr("Could not open main.cpp\n"));
    EXPECT_THAT(log, HasSubstr("init\nmain 1\ndraw 1\n"));
}

// A translation left in the output folder by an earlier start knows nothing of the persisted members;
// building it would lose every saved setting, so without sources the cache is what runs.
TEST_F(ScriptHostTest, WithoutSourcesALeftoverTranslationGivesWayToTheCache)
{
    WriteSource("main.cpp", "class Settings\n{\n    persist int volume;\n}\n"
                            "void main() { print(\"from the cache\\n\"); }\n");
    {
        auto host = MakeHost();
        Log([&] { host->Load(); });
    }
    // Saved so the end of the test can show that Load leaves the cache untouched.
    const std::string cache = TempDir::Read(kByteCodeCachePath);
    ASSERT_FALSE(cache.empty());
    std::filesystem::remove_all("content_src/scripts/source");
    // A leftover in the as folder that lacks the persist keyword.
    WriteScript("main.cpp", "class Settings\n{\n    int volume;\n}\n"
                            "void main() { print(\"from the leftover\\n\"); }\n");

    auto host = MakeHost();
    const std::string log = Log(
        [&]
        {
            host->Load();
            host->Step();
        });
    EXPECT_THAT(log, HasSubstr("Could not open main.cpp\n"));
    EXPECT_THAT(log, HasSubstr("from the cache\n"));
    EXPECT_THAT(log, Not(HasSubstr("from the leftover")));
    // The persisted member comes from the cache, not from the leftover.
    const PersistMembers* settings = host->FindPersistMembers("Settings");
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->count("volume"), 1u);
    EXPECT_EQ(TempDir::Read(kByteCodeCachePath), cache);

    // With no cache to fall back on, the leftover is all there is, and it is built.
    std::filesystem::remove(kByteCodeCachePath);
    auto fresh = MakeHost();
    EXPECT_THAT(Log(
                    [&]
                    {
                        fresh->Load();
                        fresh->Step();
                    }),
                HasSubstr("from the leftover\n"));
}

TEST_F(ScriptHostTest, PersistedMembersOfTheSourcesAreIndexedWithTheirBaseClasses)
{
    WriteSource("main.cpp", "class Base\n{\n    persist int health;\n    int other;\n}\n"
                            "class Player : Base\n{\n    persist float speed;\n    persist string name;\n}\n"
                            "void main() {}\n");
    auto host = MakeHost();
    Log([&] { host->Load(); });
    AngelScript::asIScriptEngine* engine = host->GetEngine();
    ASSERT_NE(engine, nullptr);

    const PersistMembers* player = host->FindPersistMembers("Player");
    ASSERT_NE(player, nullptr);
    ASSERT_EQ(player->size(), 3u);
    // propertyIndex counts every property, base class first and non-persisted ones included:
    // health 0, other 1, speed 2, name 3. Base lists only health, and an unknown class gives null.
    EXPECT_EQ(player->at("health").propertyIndex, 0);
    EXPECT_EQ(player->at("health").typeId, engine->GetTypeIdByDecl("int"));
    EXPECT_EQ(player->at("speed").propertyIndex, 2);
    EXPECT_EQ(player->at("speed").typeId, engine->GetTypeIdByDecl("float"));
    EXPECT_EQ(player->at("name").propertyIndex, 3);
    EXPECT_EQ(player->at("name").typeId, host->TypeIds().stringId);
    const PersistMembers* base = host->FindPersistMembers("Base");
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(base->size(), 1u);
    EXPECT_EQ(host->FindPersistMembers("Nobody"), nullptr);

    // A game without sources gets the names back from the cache.
    std::filesystem::remove_all("content_src");
    auto shipped = MakeHost();
    Log([&] { shipped->Load(); });
    ASSERT_NE(shipped->FindPersistMembers("Player"), nullptr);
    EXPECT_EQ(shipped->FindPersistMembers("Player")->size(), 3u);
}

TEST_F(ScriptHostTest, TypeIdsOfThePersistedKindsAreLookedUp)
{
    WriteScript("main.cpp", "void main() {}\n");
    auto host = MakeHost();
    Log([&] { host->Load(); });
    AngelScript::asIScriptEngine* engine = host->GetEngine();
    const PersistTypeIds& ids = host->TypeIds();
    EXPECT_EQ(ids.boolId, engine->GetTypeIdByDecl("bool"));
    EXPECT_EQ(ids.uintId, engine->GetTypeIdByDecl("uint"));
    // String and the two array types are looked up, each id is positive, and the two array ids
    // differ.
    EXPECT_GT(ids.stringId, 0);
    EXPECT_GT(ids.arrayIntId, 0);
    EXPECT_GT(ids.arrayStringId, 0);
    EXPECT_NE(ids.arrayIntId, ids.arrayStringId);
}

namespace
{
// IsDone always returns true, so every poll reaches ParseReply. The reply gives user id 4711 and
// succeeds only while the test's flag is set. Each Submit adds one to the test's counter.
class ScriptedLogin : public PendingLogin
{
public:
    ScriptedLogin(bool& succeed, int& submits) : succeed_(succeed), submits_(submits) {}
    bool IsDone() override { return true; }
    bool ParseReply(uint32_t& userId) override
    {
        userId = 4711;
        return succeed_;
    }
    void Submit() override { ++submits_; }

private:
    bool& succeed_;
    int& submits_;
};
} // namespace

TEST_F(ScriptHostTest, FailedLoginIsSentAgainOnThe301stFrameAndThenEvery301)
{
    WriteScript("main.cpp", "void main() {}\n");
    auto host = MakeHost();
    Log([&] { host->Load(); });
    bool succeed = false;
    int submits = 0;
    host->SetPendingLogin(std::make_unique<ScriptedLogin>(succeed, submits));
    // These globals live for the whole test process, so they are reset first.
    g_user_uid = 0;
    g_logged_in = false;

    Log(
        [&]
        {
            for (int frame = 0; frame < 300; ++frame)
                host->Step();
        });
    // The failure from the first poll brings no resubmit during the first 300 steps.
    EXPECT_EQ(submits, 0);
    Log([&] { host->Step(); });
    EXPECT_EQ(submits, 1);
    Log(
        [&]
        {
            for (int frame = 0; frame < 301; ++frame)
                host->Step();
        });
    // The next resubmit comes after another 301 steps.
    EXPECT_EQ(submits, 2);

    succeed = true;
    const std::string log = Log([&] { host->Step(); });
    // Once the reply succeeds the host logs the user id, sets both globals and drops the pending
    // login, so the next Step is silent.
    EXPECT_EQ(log, ".LOGGED IN WITH USER ID 4711\n");
    EXPECT_EQ(g_user_uid, 4711u);
    EXPECT_TRUE(g_logged_in);
    EXPECT_FALSE(host->HasPendingLogin());
    EXPECT_EQ(Log([&] { host->Step(); }), "");
}

TEST_F(ScriptHostTest, ScriptsReachTheApplicationFlags)
{
    WriteScript("main.cpp", "void main()\n{\n"
                            "    print(\"dt \" + get_time_delta() + \" \" + time_delta + \"\\n\");\n"
                            "    print(\"fs \" + get_fullscreen() + \"\\n\");\n"
                            "    fullscreen = false;\n"
                            "    set_tracking_version(9);\n"
                            "    exit_game();\n"
                            "}\n");
    auto host = MakeHost();
    Log([&] { host->Load(); });
    flags_.timeStep = 0.25f;
    flags_.fullscreenWanted = true;
    const std::string log = Log([&] { host->Step(); });
    // get_time_delta and time_delta both read timeStep, and get_fullscreen reads fullscreenWanted.
    // Assigning fullscreen clears it, set_tracking_version stores 9, and exit_game sets quit and
    // prints its line.
    EXPECT_EQ(log, "dt 0.25 0.25\nfs true\nyou called SetQuit()\n");
    EXPECT_FALSE(flags_.fullscreenWanted);
    EXPECT_TRUE(flags_.quit);
    EXPECT_EQ(host->TrackingVersion(), 9u);
}
