/*
 * Runs ScriptTranslator::TranslateAll over small script trees written to a temporary folder, then
 * checks the translated files, the stderr log and the persisted member names the run fills in. The
 * fixture creates only the output root and writes sources under kSource. Run switches into the
 * temporary folder before translating, so the relative kSource and kOutput paths resolve there.
 * The tests pin the include closure, the byte order in which pending files are taken, and the
 * order of the text passes. They also pin that failed opens, refused includes and failed passes
 * are logged without stopping the run.
 */
#include "translator/script_translator.h"

#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace
{
namespace fs = std::filesystem;

// Both roots are relative paths, so they point into the temporary folder only while Run holds the
// working directory there.
const std::string kSource = "content_src/scripts/source/";
const std::string kOutput = "content_src/scripts/as/";

// A content tree in a temp folder with an empty output folder; Run translates from "main.cpp".
class TranslateAll : public testing::Test
{
protected:
    // Only the output root exists at the start. No subfolder below it is created here, which
    // MissingOutputSubfolderWritesNothingForThatFile relies on.
    void SetUp() override { fs::create_directories(temp_ / kOutput); }

    void Source(const std::string& name, const std::string& text) { temp_.Write(kSource + name, text); }
    bool HasOutput(const std::string& name) const { return fs::exists(temp_ / (kOutput + name)); }
    std::string Output(const std::string& name) const { return TempDir::Read(temp_ / (kOutput + name)); }

    // Returns what the run logged.
    std::string Run()
    {
        // The translator opens kSource and kOutput relative to the working directory, so this
        // switch must come before the call.
        ScopedWorkingDir inside(temp_.path());
        testing::internal::CaptureStderr();
        translator_.TranslateAll("main.cpp", persisted_);
        return testing::internal::GetCapturedStderr();
    }

    TempDir temp_;
    ScriptTranslator translator_;
    // The run fills this with each class's persisted member names, keyed by class name, as the
    // expectations below show.
    PersistedMemberNames persisted_;
};

TEST_F(TranslateAll, TranslatesEachFileOfTheIncludeClosureOnce)
{
    // Each file logs one brace error per translation, so the log counts the translations.
    Source("main.cpp", "#include \"a.cpp\"\n#include \"b.cpp\"\n#include \"dummy.h\"\nx_ptr;\n");
    Source("a.cpp", "#include \"dummy.h\"\nint a;\na_ptr;\n");
    // b.cpp includes a.cpp again, but the queue keeps one entry per name. So a.cpp is translated
    // once and the log holds three errors, not four.
    Source("b.cpp", "#include \"a.cpp\"\nint b;\nb_ptr;\n");
    EXPECT_EQ(Run(), "Error replacing braces\nError replacing braces\nError replacing braces\n");
    // The dummy.h include line is blanked to an empty line, and dummy.h itself is neither
    // translated nor written.
    EXPECT_EQ(Output("main.cpp"), "#include \"a.cpp\"\n#include \"b.cpp\"\n\nx_ptr;\n");
    EXPECT_EQ(Output("a.cpp"), "\nint a;\na_ptr;\n");
    EXPECT_EQ(Output("b.cpp"), "#include \"a.cpp\"\nint b;\nb_ptr;\n");
    EXPECT_FALSE(HasOutput("dummy.h"));
    // By the end every queued name is marked done, and the queue holds exactly main, a and b.
    for (const auto& [name, done] : translator_.fileQueue())
        EXPECT_TRUE(done) << name;
    EXPECT_EQ(translator_.fileQueue().size(), 3u);
}

TEST_F(TranslateAll, TakesThePendingNamesInByteOrder)
{
    // main queues zeta and beta; beta then queues alpha, which sorts before zeta and so comes next.
    Source("main.cpp", "#include \"zeta.cpp\"\n#include \"beta.cpp\"\n");
    Source("beta.cpp", "#include \"alpha_missing.cpp\"\n");
    Source("zeta.cpp", "#include \"zz_missing.cpp\"\n#include \"Upper_missing.cpp\"\n");
    // Worked order: after main, beta goes first and adds alpha_missing, which sorts before zeta.
    // When zeta then adds zz_missing and Upper_missing, 'U' (0x55) sorts before 'z', so the three
    // failed opens log in this order.
    EXPECT_EQ(Run(), "Could not open alpha_missing.cpp\nCould not open Upper_missing.cpp\n"
                     "Could not open zz_missing.cpp\n");
    EXPECT_TRUE(HasOutput("beta.cpp"));
    EXPECT_TRUE(HasOutput("zeta.cpp"));
    EXPECT_FALSE(HasOutput("alpha_missing.cpp"));
}

TEST_F(TranslateAll, MissingSourcesOnlyLog)
{
    // A failed open of the root file leaves the given persisted names as they were instead of
    // clearing them.
    persisted_ = {{"Kept", {"value"}}};
    EXPECT_EQ(Run(), "Could not open main.cpp\n");
    EXPECT_FALSE(HasOutput("main.cpp"));
    const PersistedMemberNames unchanged = {{"Kept", {"value"}}};
    EXPECT_EQ(persisted_, unchanged);
}

TEST_F(TranslateAll, MissingOutputSubfolderWritesNothingForThatFile)
{
    Source("main.cpp", "#include \"enemies/bat.cpp\"\n");
    Source("enemies/bat.cpp", "class Bat { persist int wings; }\n");
    // The source exists here, so the message comes from opening the output path, which lacks an
    // enemies folder. main.cpp is still written.
    EXPECT_EQ(Run(), "Could not open enemies/bat.cpp\n");
    EXPECT_TRUE(HasOutput("main.cpp"));
    EXPECT_FALSE(fs::exists(temp_ / (kOutput + "enemies")));
    // The persisted members were found before the write failed.
    const PersistedMemberNames expected = {{"Bat", {"wings"}}};
    EXPECT_EQ(persisted_, expected);
}

TEST_F(TranslateAll, WritesIntoAnExistingSubfolder)
{
    Source("main.cpp", "#include \"enemies/bat.cpp\"\n");
    Source("enemies/bat.cpp", "Bat_ptr( b ) = NULL;\n");
    fs::create_directories(temp_ / (kOutput + "enemies"));
    EXPECT_EQ(Run(), "");
    // Worked rewrite: "Bat_ptr( b )" becomes "Bat@ b ", with the closing parenthesis dropped
    // beside its space, and NULL becomes null.
    EXPECT_EQ(Output("enemies/bat.cpp"), "Bat@ b  = null;\n");
}

TEST_F(TranslateAll, RefusesIncludesThatLeaveTheSourceFolder)
{
    Source("main.cpp", "#include \"../secret.cpp\"\n#include \"ok.cpp\"\n");
    Source("ok.cpp", "int ok;\n");
    // The refused include resolves to this file beside the source folder. It is logged and skipped
    // while ok.cpp is still translated.
    temp_.Write("content_src/scripts/secret.cpp", "int secret = NULL;\n");
    EXPECT_EQ(Run(), "Refused include \"../secret.cpp\"\n");
    EXPECT_EQ(Output("ok.cpp"), "int ok;\n");
    // Translating it would have written "null" over the file beside the output folder.
    EXPECT_EQ(TempDir::Read(temp_ / "content_src/scripts/secret.cpp"), "int secret = NULL;\n");
}

TEST_F(TranslateAll, ReplacesAnOldOutputAndStopsAtAZeroByte)
{
    // The old output is longer than the new one, so an exact match below shows the file is
    // replaced rather than written over in place, which would leave trailing x bytes.
    temp_.Write(kOutput + "main.cpp", std::string(100, 'x'));
    // These are 26 bytes with a zero at index 13, so only the 13 bytes before it are translated
    // and written.
    Source("main.cpp", std::string("int a = NULL;\0garbage NULL", 26));
    EXPECT_EQ(Run(), "");
    EXPECT_EQ(Output("main.cpp"), "int a = null;");
}

TEST_F(TranslateAll, KeepsGoingAfterAPassFails)
{
    // The second include never closes its quote, so the include pass fails and logs once. a.cpp,
    // found before that point, is still written, and the tab and NULL passes still run.
    Source("main.cpp", "#include \"a.cpp\"\n#include \"b.cpp\n\tNULL;\n");
    Source("a.cpp", "");
    EXPECT_EQ(Run(), "Error finding includes\n");
    EXPECT_EQ(Output("main.cpp"), "#include \"a.cpp\"\n#include \"b.cpp\n    null;\n");
    EXPECT_TRUE(HasOutput("a.cpp"));
}

TEST_F(TranslateAll, RunsThePassesInOrder)
{
    // Each line shows one ordering: persist sees the blanks from the tabs, "public " goes before "public",
    // the funcdef is rewritten before " ref" turns into " @", and the release comment swallows its line.
    Source("main.cpp", "class A\n{\npublic:\n\tpersist int hp;\n\tpublic int publicly;\n"
                       "\tfuncdef void ( *cb )( A ref );\n\tvoid f() { qo_release( x ); x->y = NULL; }\n}\n");
    EXPECT_EQ(Run(), "");
    // Worked line: the tab gives four blanks and "persist " eight more, hence twelve. "public "
    // and then "public" cut "publicly" to "ly", and x->y becomes x.y.
    EXPECT_EQ(Output("main.cpp"),
              "class A\n{\n\n            int hp;\n    int ly;\n"
              "    funcdef void  cb ( A @ );\n    void f() { //_release( x ); x.y = null; }\n}\n");
    const PersistedMemberNames expected = {{"A", {"hp"}}};
    EXPECT_EQ(persisted_, expected);
}

TEST_F(TranslateAll, BuildsTheKnownTypeTablesFirst)
{
    Source("main.cpp", "");
    // An empty root file still builds the tables, so the counts below come from the translator
    // itself and not from the scripts.
    EXPECT_EQ(Run(), "");
    EXPECT_EQ(translator_.typeKinds().size(), 46u);
    EXPECT_EQ(translator_.typeKinds().at("string"), kTranslatorPrimitiveType);
    EXPECT_EQ(translator_.typeKinds().at("camera"), kTranslatorValueType);
    EXPECT_EQ(translator_.typeKinds().at("qo_entity_sprites"), kTranslatorReferenceType);
    // typeNames keeps a fixed order, which the test pins in full.
    EXPECT_EQ(translator_.typeNames(),
              (std::vector<std::string>{"bool", "int", "uint", "float", "string", "vec2", "array"}));
    const TranslatorType& vec2 = translator_.types().at("vec2");
    EXPECT_TRUE(vec2.members.at("length").isMethod);
    EXPECT_FALSE(vec2.members.at("x").isMethod);
}
} // namespace
