/*
 * Tests the utility functions a ScriptHost gives scripts: conversions between numbers and hex
 * text, the level lists that fill the host's file list, and the console calls. Evaluate and
 * RunStatements compile a throwaway function in the host's module, run it in a new context and
 * release both. A compile or run failure comes back as marker text or false. The fixture builds a
 * new host over a PersistTestFolder for each test.
 */
#include "script/utility_api.h"

#include "core/user_folder.h"
#include "tests/script/persist_test_host.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using namespace AngelScript;

namespace
{
// The text of one script expression, compiled into the host's module.
std::string Evaluate(ScriptHost& host, const std::string& expression)
{
    // Prefixing "" turns the value into text. The parentheses keep operators such as == inside the
    // expression instead of applying them to the text.
    const std::string source = "string f() { return \"\" + (" + expression + "); }";
    asIScriptFunction* function = nullptr;
    // The compiled function is returned with a reference the caller releases, and it is not added
    // to the module.
    if (host.GetModule()->CompileFunction("expression", source.c_str(), 0, 0, &function) < 0)
    {
        return "<does not compile>";
    }
    asIScriptContext* context = host.GetEngine()->CreateContext();
    // Stays "<failed>" when preparing fails or the run does not finish, for example after a script
    // exception.
    std::string text = "<failed>";
    if (context->Prepare(function) >= 0 && context->Execute() == asEXECUTION_FINISHED)
    {
        // The string is copied out before the context holding the return value is released.
        text = *static_cast<const std::string*>(context->GetReturnObject());
    }
    context->Release();
    function->Release();
    return text;
}

// Runs script statements in the host's module; false when they do not compile or do not finish.
bool RunStatements(ScriptHost& host, const std::string& statements)
{
    const std::string source = "void f() { " + statements + " }";
    asIScriptFunction* function = nullptr;
    if (host.GetModule()->CompileFunction("statements", source.c_str(), 0, 0, &function) < 0)
    {
        return false;
    }
    asIScriptContext* context = host.GetEngine()->CreateContext();
    const bool finished = context->Prepare(function) >= 0 && context->Execute() == asEXECUTION_FINISHED;
    context->Release();
    function->Release();
    return finished;
}

class UtilityApi : public testing::Test
{
protected:
    void SetUp() override { host_ = folder_.Host("void main() {}\n"); }

    PersistTestFolder folder_;
    std::unique_ptr<ScriptHost> host_;
};

TEST_F(UtilityApi, NumberAndHexConversions)
{
    struct Case
    {
        const char* expression;
        const char* text;
    };
    // string_to_int stops at the first non-digit. hex_to_int keeps 32 bits, so with nine digits
    // the leading 1 is lost. int_to_hex pads to eight lowercase digits.
    const Case cases[] = {
        {"string_to_int(\" \")", "0"},
        {"string_to_int(\"-42abc\")", "-42"},
        {"string_to_float(\"abc\")", "0"},
        {"string_to_float(\"2.5e1\")", "25"},
        {"hex_to_int(\"ff\")", "255"},
        {"hex_to_int(\"0x1F\")", "31"},
        {"hex_to_int(\"123456789\") == 0x23456789", "true"},
        {"hex_to_int(\"zz\")", "0"},
        {"int_to_hex(0)", "00000000"},
        {"int_to_hex(255)", "000000ff"},
        {"int_to_hex(4294967295)", "ffffffff"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Evaluate(*host_, c.expression), c.text) << c.expression;
    }
}

TEST_F(UtilityApi, LevelListsFillTheHostsFileList)
{
    const std::string user = GetUserFolderPath();
    // zig is written before abc but listed after it, and the subfolder is not counted.
    folder_.dir().Write("data/Ravelwick/user/level_src/zig", "");
    folder_.dir().Write("data/Ravelwick/user/level_src/abc", "");
    std::filesystem::create_directories(user + "user/level_src/folder");
    folder_.dir().Write("content/levels3/extra", "");

    // A list call returns the number of names and fills the host's list. An index past its end
    // gives an empty name.
    EXPECT_EQ(Evaluate(*host_, "get_level_list_user()"), "2");
    EXPECT_EQ(Evaluate(*host_, "get_file_at_index(0) + \",\" + get_file_at_index(1)"), "abc,zig");
    EXPECT_EQ(Evaluate(*host_, "get_file_at_index(2)"), "");
    EXPECT_EQ(host_->FileList().size(), 2u);

    // The DLC list replaces the user list rather than adding to it.
    EXPECT_EQ(Evaluate(*host_, "get_level_list_dlc()"), "1");
    EXPECT_EQ(Evaluate(*host_, "get_file_at_index(0)"), "extra");

    // The list is filled first so clear_file_list has something to empty.
    Evaluate(*host_, "get_level_list_user()");
    EXPECT_TRUE(RunStatements(*host_, "clear_file_list();"));
    EXPECT_TRUE(host_->FileList().empty());

    // The downloads folder is empty; a folder that cannot be listed logs its pattern and empties the list.
    EXPECT_EQ(Evaluate(*host_, "get_level_list_download()"), "0");
    // Refilling before removing the folder shows that a listing that fails empties a list that was
    // full.
    Evaluate(*host_, "get_level_list_user()");
    std::filesystem::remove_all(user + "user/levels");
    std::string shown;
    const std::string log = CaptureLog([&] { shown = Evaluate(*host_, "get_level_list_download()"); });
    EXPECT_EQ(shown, "0");
    // The logged pattern is the folder path followed by "*".
    EXPECT_EQ(log, "ERROR RETRIEVING FILE LIST AT " + user + "user/levels/*\n");
    EXPECT_TRUE(host_->FileList().empty());
}

TEST_F(UtilityApi, ConsoleFunctionsWriteNothingWithoutATerminal)
{
    // The tests' log is a pipe, not a terminal.
    const std::string log =
        CaptureLog([&] { EXPECT_TRUE(RunStatements(*host_, "show_console(); clear_console();")); });
    // Checks only that no escape byte is written.
    EXPECT_EQ(log.find('\x1b'), std::string::npos);
}
} // namespace
