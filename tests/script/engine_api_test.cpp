/*
 * Checks the script API that the engine registers with AngelScript. The tests confirm that every
 * global function exists under its exact declaration and in its registration order, and that the
 * file type has its methods. They also check how selected functions behave when compiled scripts
 * call them. Each test builds a fresh ScriptTestEngine, then either queries the engine's registry
 * or compiles a snippet and reads its result through Text or Run. Log wraps a callback in gtest's
 * stderr capture, so tests can compare what print and the host-less application functions write.
 */
#include "script/engine_api.h"

#include "script/engine_globals.h"
#include "script/service_urls.h"
#include "tests/support/script_test_engine.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

using namespace AngelScript;
using testing::HasSubstr;

namespace
{
// The engine's own global functions, in their registration order.
const char* const kEngineGlobals[] = {
    "void print(const string &in)",
    "void show_console()",
    "void clear_console()",
    "float get_time_delta()",
    "uint get_user_uid()",
    "int string_to_int(const string &in)",
    "float string_to_float(const string &in)",
    "int upload_level(const string &in, const string &in, uint, bool)",
    "void open_browser_vorne()",
    "void open_browser_map_page(const string &in)",
    "uint check_level_requests()",
    "uint get_level_request_status()",
    "string get_level_request_name()",
    "bool get_level_request_is_replay()",
    "int get_level_request_type()",
    "uint get_level_list_download()",
    "uint get_level_list_user()",
    "uint get_level_list_dlc()",
    "string get_file_at_index(uint)",
    "void clear_file_list()",
    "void save_config_persist()",
    "void load_config_persist()",
    "void save_stats_persist(uint)",
    "void load_stats_persist_engine(uint)",
    "bool load_level_stats(const string &in)",
    "bool load_level_stats_download(const string &in)",
    "bool load_level_stats_user(const string &in)",
    "bool load_level_stats_dlc(const string &in)",
    "void save_fog_presets()",
    "void load_fog_presets()",
    "bool delete_level_user(const string &in)",
    "bool delete_level_download(const string &in)",
    "void set_backend_index(uint)",
    "void set_tracking_version(uint)",
    "void set_fullscreen(bool)",
    "bool get_fullscreen()",
    "void exit_game()",
    "string get_memory_stats_string()",
    "string get_memory_stats_size()",
    "string get_memory_stats_total()",
    "string get_memory_stats_total_size()",
    "string get_memory_stats_blocks_free()",
    "string get_memory_stats_blocks_used()",
    "string get_memory_stats_new_used()",
    "string get_memory_stats_new_returned()",
    "float round(float)",
    "float min(float, float)",
    "float max(float, float)",
    "int rand()",
    "uint blend_colours(uint, uint, float)",
    "float lerp(float, float, float)",
    "vec2 lerp(const vec2 &in, const vec2 &in, float)",
    "vec3 lerp(const vec3 &in, const vec3 &in, float)",
    "camera lerp(const camera &in, const camera &in, float)",
    "qo_rectangle lerp(const qo_rectangle &in, const qo_rectangle &in, float)",
    "uint hex_to_int(const string &in)",
    "string int_to_hex(uint)",
    "float point_distance(float,float,float,float)",
    "float point_angle(float,float,float,float)",
    "float lengthdir_x(float,float)",
    "float lengthdir_y(float,float)",
};

// Runs work with stderr captured and returns everything written to it meanwhile. Capture must
// start before work runs, and the text is only available once GetCapturedStderr ends the capture.
std::string Log(const std::function<void()>& work)
{
    testing::internal::CaptureStderr();
    work();
    return testing::internal::GetCapturedStderr();
}
} // namespace

// Looks each declaration up by its full signature, so a wrong parameter type or return type fails
// here as well as a missing name.
TEST(EngineApiTest, EveryGlobalFunctionIsRegisteredWithItsDeclaration)
{
    // The add-on globals are checked only for presence; their order is not tested, unlike
    // kEngineGlobals.
    const char* declarations[] = {
        // The maths add-on.
        "float cos(float)",
        "float sin(float)",
        "float tan(float)",
        "float acos(float)",
        "float asin(float)",
        "float atan(float)",
        "float atan2(float, float)",
        "float cosh(float)",
        "float sinh(float)",
        "float tanh(float)",
        "float log(float)",
        "float log10(float)",
        "float pow(float, float)",
        "float sqrt(float)",
        "float ceil(float)",
        "float abs(float)",
        "float floor(float)",
        "float fraction(float)",
        "string join(const array<string>&in, const string&in)",
    };
    ScriptTestEngine scripts;
    for (const char* declaration : declarations)
        EXPECT_NE(scripts.engine()->GetGlobalFunctionByDecl(declaration), nullptr) << declaration;
    for (const char* declaration : kEngineGlobals)
        EXPECT_NE(scripts.engine()->GetGlobalFunctionByDecl(declaration), nullptr) << declaration;
}

TEST(EngineApiTest, GlobalFunctionsComeBackInTheirRegistrationOrder)
{
    ScriptTestEngine scripts;
    asIScriptEngine* engine = scripts.engine();
    // They are the last that the core registration makes, after the add-ons' globals.
    const asUINT count = engine->GetGlobalFunctionCount();
    // kEngineGlobals must list the engine's block exactly, because the slice is taken from the end
    // of the global list by its size.
    const asUINT first = count - static_cast<asUINT>(std::size(kEngineGlobals));
    // Pins the boundary: the function just before the slice must be fraction. If the table gains
    // or loses an entry without the registration changing, this fails before the ordered
    // comparison.
    ASSERT_EQ(std::string(engine->GetGlobalFunctionByIndex(first - 1)->GetName()), "fraction");
    std::vector<std::string> registered, expected;
    for (asUINT i = first; i < count; ++i)
        registered.push_back(engine->GetGlobalFunctionByIndex(i)->GetDeclaration());
    // The engine's own spelling of each declaration, so that spaces and `property` do not matter.
    for (const char* declaration : kEngineGlobals)
    {
        // Lookup by declaration yields the engine's canonical spelling, so the comparison
        // tolerates differences in whitespace in the table.
        asIScriptFunction* function = engine->GetGlobalFunctionByDecl(declaration);
        // A declaration that is not registered becomes a marked placeholder instead of a null
        // dereference, so the vector mismatch names it.
        expected.push_back(function ? function->GetDeclaration() : std::string("missing: ") + declaration);
    }
    EXPECT_EQ(registered, expected);
}

TEST(EngineApiTest, TheFileTypeIsRegistered)
{
    ScriptTestEngine scripts;
    // Only the listed methods are required; the type may register others.
    asITypeInfo* file = scripts.engine()->GetTypeInfoByName("file");
    ASSERT_NE(file, nullptr);
    for (const char* method :
         {"int open(const string &in, const string &in)", "int close()", "string readLine()",
          "int writeString(const string &in)", "bool isEndOfFile() const"})
        EXPECT_NE(file->GetMethodByDecl(method), nullptr) << method;
}

// user_uid reads through the get_user_uid accessor as a property, and the accessor still works as
// a plain call. With no host, uid is 0 and fullscreen is false.
TEST(EngineApiTest, AccessorsActAsPropertiesAndStayCallable)
{
    ScriptTestEngine scripts;
    EXPECT_EQ(scripts.Text(
                  "string test() { return '' + get_user_uid() + ' ' + user_uid + ' ' + get_fullscreen(); }"),
              "0 0 false");
}

// The string and array types keep length() as a method call even though get_ functions elsewhere
// turn into properties.
TEST(EngineApiTest, LengthStaysAMethodBesideTheAccessorsOfOtherNames)
{
    ScriptTestEngine scripts;
    EXPECT_EQ(scripts.Text("string test() { string s = 'abcd'; array<int> a = {1, 2, 3};\n"
                           "return '' + s.length() + ' ' + a.length(); }"),
              "4 3");
}

#ifdef RAVELWICK_CHECK_REGISTRATION
// Re-registering a declaration that already exists must make the engine refuse it.
// CheckRegistration then has to end the process with a message carrying the engine's error code
// and the declaration. asFUNCTION(abort) only gives the call a valid native pointer and is never
// run.
TEST(EngineApiDeathTest, ARejectedRegistrationStopsATestBuild)
{
    ScriptTestEngine scripts;
    EXPECT_DEATH(CheckRegistration(scripts.engine()->RegisterGlobalFunction("void print(const string &in)",
                                                                            asFUNCTION(abort), asCALL_CDECL),
                                   "void print(const string &in)"),
                 "Script registration failed \\(-13\\): void print\\(const string &in\\)");
}
#endif

// Two calls produce "one two\n" only if print adds nothing of its own between or after them. The
// escaped backslash puts a real newline into the script string.
TEST(EngineApiTest, PrintWritesTheTextWithNoLineEndAdded)
{
    ScriptTestEngine scripts;
    // Compile errors are printed from messages() so a failing snippet shows why.
    ASSERT_TRUE(scripts.Compile("void test() { print('one'); print(' two\\n'); }")) << scripts.messages();
    EXPECT_EQ(Log([&] { EXPECT_EQ(scripts.Run("void test()"), ""); }), "one two\n");
}

TEST(EngineApiTest, BackendIndexMakesTheBackendBaseUrl)
{
    ScriptTestEngine scripts;
    // Clearing the global first makes sure the value checked below was written by this script
    // call.
    g_backend_url.clear();
    ASSERT_TRUE(scripts.Compile("void test(uint i) { set_backend_index(i); }")) << scripts.messages();
    // The callback passes 3 as the uint argument before execution; an empty result means the run
    // finished without error.
    EXPECT_EQ(scripts.Run("void test(uint)", [](asIScriptContext* context) { context->SetArgDWord(0, 3); }),
              "");
    // Index 3 gives the service host URL followed by "backend3/".
    EXPECT_EQ(g_backend_url, ServiceHostUrl() + "backend3/");
    ASSERT_GE(g_backend_url.size(), 10u);
    // The last ten characters must be "/backend3/", so the host URL has to end in a slash for the
    // join to form one path segment.
    EXPECT_EQ(g_backend_url.substr(g_backend_url.size() - 10), "/backend3/");
}

TEST(EngineApiTest, GarbageCollectorStatisticsAreFiveLabelledLines)
{
    ScriptTestEngine scripts;
    // The two Nodes reference each other, so the script's class is a garbage-collected type and
    // creating them raises the collector's "new" count.
    const std::string stats = scripts.Text("class Node { Node@ next; }\n"
                                           "string test() { Node a; Node b; @a.next = b; @b.next = a; "
                                           "return get_memory_stats_string(); }");
    // Five lines with fixed labels, right-aligned to the colon. Only the "new" count must be at
    // least 1, because of the two Nodes; the others may be zero.
    EXPECT_THAT(stats, testing::MatchesRegex("Script objects: [0-9]+\n"
                                             "     destroyed: [0-9]+\n"
                                             "      detected: [0-9]+\n"
                                             "           new: [1-9][0-9]*\n"
                                             " new destroyed: [0-9]+\n"));
}

TEST(EngineApiTest, PoolStatisticsHaveOneLinePerSizeClass)
{
    ScriptTestEngine scripts;
    const std::string sizes = scripts.Text("string test() { return get_memory_stats_size(); }");
    // One line per pool size, from 4 to 1024 bytes, in ascending order.
    EXPECT_EQ(sizes, "4\n8\n12\n16\n24\n32\n40\n64\n96\n144\n192\n256\n288\n384\n512\n784\n1024\n");
    // memory_stats_total_size is the get_memory_stats_total_size accessor used as a property; only
    // the start of its output is checked.
    const std::string total = scripts.Text("string test() { return memory_stats_total_size; }");
    EXPECT_THAT(total, testing::StartsWith("2 KB\n"));
}

TEST(EngineApiTest, UntilLevelSharingIsInstalledItsFunctionsDoNothing)
{
    ScriptTestEngine scripts;
    // Without a sharing service, upload_level returns -1. The request queries report 0, false and
    // an empty name, and the browser calls return without effect.
    EXPECT_EQ(
        scripts.Text("string test() { open_browser_vorne(); open_browser_map_page('x-1');\n"
                     "return '' + upload_level('a', 'b', 1, true) + ' ' + check_level_requests() + ' ' +\n"
                     "level_request_status + ' ' + level_request_type + ' ' + level_request_is_replay +\n"
                     "' [' + level_request_name + ']'; }"),
        "-1 0 0 0 false []");
}

TEST(EngineApiTest, WithoutAHostTheApplicationFunctionsAreHarmless)
{
    ScriptTestEngine scripts;
    // exit_game only logs that SetQuit was called. Assigning fullscreen does not change what
    // get_fullscreen reports, and the time delta stays 0.
    EXPECT_EQ(Log(
                  [&]
                  {
                      EXPECT_EQ(scripts.Text("string test() { exit_game(); fullscreen = true; "
                                             "return '' + get_time_delta() + get_fullscreen(); }"),
                                "0false");
                  }),
              "you called SetQuit()\n");
}
