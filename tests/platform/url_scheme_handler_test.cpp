/*
 * Checks URL-scheme registration, which writes a desktop entry under the data folder's
 * `applications` and sets a default-application line in the config folder's mimeapps.list.
 * QuotedExecArgument quotes the executable for the Exec key. WithDefaultApplication edits the list
 * text in place, and applying it twice gives the same result. WriteFileIfDifferent leaves a file
 * untouched when its content already matches, so an unchanged file keeps its inode. Registration
 * writes through a linked list file and creates nothing when the executable path cannot be used.
 */
#include "platform/url_scheme_handler.h"
#include "tests/support/temp_dir.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <string>

using platform::FileUpdate;

namespace
{
platform::UrlSchemeHandler Handler(const std::string& executable)
{
    // The third field becomes the entry's Name= line and the fourth its Comment= line, as the
    // expected entry below shows.
    return {"ravelwick", "ravelwick.desktop", "Ravelwick", "URL:ravelwick Protocol", executable};
}

// stat follows links. An unchanged inode shows the file was left in place rather than written
// again.
ino_t InodeOf(const std::filesystem::path& path)
{
    struct stat info = {};
    ::stat(path.c_str(), &info);
    return info.st_ino;
}
} // namespace

TEST(UrlSchemeHandler, ExecArgumentsAreQuotedAndEscaped)
{
    const struct
    {
        const char* path;
        const char* quoted;
    } cases[] = {
        {"/opt/game/ravelwick", R"("/opt/game/ravelwick")"},
        {"/home/a b/ravelwick", R"("/home/a b/ravelwick")"},
        {"/g/\"q\"", R"("/g/\\"q\\"")"},
        {"/g/$HOME`x`", R"("/g/\\$HOME\\`x\\`")"},
        {"/g/back\\slash", R"("/g/back\\\\slash")"},
        {"/g/100%u", R"("/g/100%%u")"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::QuotedExecArgument(c.path), c.quoted) << c.path;
}

TEST(UrlSchemeHandler, DefaultApplicationLineIsSetAndEverythingElseKept)
{
    const char* line = "x-scheme-handler/ravelwick=ravelwick.desktop";
    const struct
    {
        const char* before;
        std::string after;
    } cases[] = {
        {"", std::string("[Default Applications]\n") + line + "\n"},
        {"[Added Associations]\ntext/plain=editor.desktop;\n",
         std::string("[Added Associations]\ntext/plain=editor.desktop;\n\n[Default Applications]\n") + line +
             "\n"},
        {"[Default Applications]\ntext/html=web.desktop\n\n[Added Associations]\nx=y;\n",
         std::string("[Default Applications]\ntext/html=web.desktop\n") + line +
             "\n\n[Added Associations]\nx=y;\n"},
        {"# mine\n[Default Applications]\nx-scheme-handler/ravelwick = "
         "other.desktop\ntext/html=web.desktop\n",
         std::string("# mine\n[Default Applications]\n") + line + "\ntext/html=web.desktop\n"},
        {"[Default Applications]\r\ntext/html=web.desktop\r\n",
         std::string("[Default Applications]\r\ntext/html=web.desktop\r\n") + line + "\n"},
        // The same type in another group is not the default line.
        {"[Removed Associations]\nx-scheme-handler/ravelwick=ravelwick.desktop;\n",
         std::string("[Removed Associations]\nx-scheme-handler/ravelwick=ravelwick.desktop;\n\n"
                     "[Default Applications]\n") +
             line + "\n"},
    };
    for (const auto& c : cases)
    {
        const std::string after =
            platform::WithDefaultApplication(c.before, "x-scheme-handler/ravelwick", "ravelwick.desktop");
        EXPECT_EQ(after, c.after) << c.before;
        // Applying it again changes nothing.
        EXPECT_EQ(platform::WithDefaultApplication(after, "x-scheme-handler/ravelwick", "ravelwick.desktop"),
                  after)
            << c.before;
    }
}

TEST(UrlSchemeHandler, FilesAreWrittenOnlyWhenDifferent)
{
    TempDir dir;
    const auto data = dir / "data";
    const auto config = dir / "config";
    const auto entry = data / "applications/ravelwick.desktop";
    const auto list = config / "mimeapps.list";
    // The list already exists with another default, which has to survive the registration.
    dir.Write("config/mimeapps.list", "[Default Applications]\ntext/html=web.desktop\n");

    // The data folder does not exist yet, so registration has to create `applications` itself.
    ASSERT_TRUE(platform::RegisterUrlSchemeHandler(Handler("/opt/my game/ravelwick"), data, config));
    EXPECT_EQ(TempDir::Read(entry), "[Desktop Entry]\n"
                                    "Type=Application\n"
                                    "Name=Ravelwick\n"
                                    "Comment=URL:ravelwick Protocol\n"
                                    "Exec=\"/opt/my game/ravelwick\" %u\n"
                                    "Terminal=false\n"
                                    "NoDisplay=true\n"
                                    "MimeType=x-scheme-handler/ravelwick;\n");
    EXPECT_EQ(
        TempDir::Read(list),
        "[Default Applications]\ntext/html=web.desktop\nx-scheme-handler/ravelwick=ravelwick.desktop\n");

    // A second start finds both as they should be and leaves the files alone.
    const ino_t entryInode = InodeOf(entry);
    const ino_t listInode = InodeOf(list);
    ASSERT_TRUE(platform::RegisterUrlSchemeHandler(Handler("/opt/my game/ravelwick"), data, config));
    // A second registration with the same executable must not write either file again.
    EXPECT_EQ(InodeOf(entry), entryInode);
    EXPECT_EQ(InodeOf(list), listInode);
    EXPECT_EQ(platform::WriteFileIfDifferent(entry, TempDir::Read(entry)), FileUpdate::Unchanged);

    // A moved game rewrites its entry; no temporary file stays behind.
    ASSERT_TRUE(platform::RegisterUrlSchemeHandler(Handler("/srv/ravelwick"), data, config));
    EXPECT_NE(TempDir::Read(entry).find("Exec=\"/srv/ravelwick\" %u\n"), std::string::npos);
    EXPECT_EQ(InodeOf(list), listInode);
    int files = 0;
    for ([[maybe_unused]] const auto& file : std::filesystem::directory_iterator(data / "applications"))
        ++files;
    // The only file left in `applications` is the entry itself.
    EXPECT_EQ(files, 1);
}

TEST(UrlSchemeHandler, ALinkedListIsFollowedAndAnUnusablePathWritesNothing)
{
    TempDir dir;
    // Kept elsewhere, as dotfile managers do: the link stays and its target changes.
    dir.Write("dotfiles/mimeapps.list", "[Default Applications]\n");
    std::filesystem::create_directories(dir / "config");
    std::filesystem::create_symlink(dir / "dotfiles/mimeapps.list", dir / "config/mimeapps.list");
    // The list is a link into another folder. Writing must update the target and keep the link.
    ASSERT_TRUE(platform::RegisterUrlSchemeHandler(Handler("/opt/ravelwick"), dir / "data", dir / "config"));
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "config/mimeapps.list"));
    EXPECT_EQ(TempDir::Read(dir / "dotfiles/mimeapps.list"),
              "[Default Applications]\nx-scheme-handler/ravelwick=ravelwick.desktop\n");

    TempDir other;
    // A newline in the executable path would add an extra line to the entry. Registration refuses
    // it before making any folder.
    EXPECT_FALSE(
        platform::RegisterUrlSchemeHandler(Handler("/opt/bad\nExec=evil"), other / "data", other / "config"));
    EXPECT_FALSE(std::filesystem::exists(other / "data"));
    EXPECT_FALSE(std::filesystem::exists(other / "config"));

    // A folder where the file should be cannot be replaced.
    std::filesystem::create_directories(other / "config/mimeapps.list");
    // A folder standing where the file should be is reported as Failed rather than removed.
    EXPECT_EQ(platform::WriteFileIfDifferent(other / "config/mimeapps.list", "x"), FileUpdate::Failed);
}
