/*
 * Writes a desktop entry that starts an executable for URLs of one scheme, and records that entry
 * as the scheme's default handler in mimeapps.list. RegisterUrlSchemeHandler drives it.
 * DesktopEntryText renders the entry, using QuotedExecArgument for the path.
 * WithDefaultApplication edits the list's text line by line. WriteFileIfDifferent stores each
 * result through a temporary file and a rename, and skips the write when the content already
 * matches.
 */
#include "platform/url_scheme_handler.h"

#include "platform/durable_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

namespace platform
{
namespace
{
std::string Trimmed(const std::string& text)
{
    // Only spaces, tabs and carriage returns count as blank, so a line left over from CRLF text
    // still matches a group header.
    size_t begin = text.find_first_not_of(" \t\r");
    if (begin == std::string::npos)
        return {};
    size_t end = text.find_last_not_of(" \t\r");
    return text.substr(begin, end - begin + 1);
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

bool ReadFile(const std::filesystem::path& path, std::string& text)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream contents;
    contents << in.rdbuf();
    text = contents.str();
    return true;
}
} // namespace

std::string QuotedExecArgument(const std::string& path)
{
    // Worked example: the path /a"b becomes "/a\\"b", and /a%b becomes "/a%%b".
    std::string quoted = "\"";
    for (char c : path)
    {
        // Inside quotes these four take a backslash; the string-value rules then double every
        // backslash, since they are undone first when the entry is read.
        if (c == '"' || c == '`' || c == '$')
            quoted += "\\\\";
        // A backslash ends up as four: it is doubled once for the quoting and again for the string
        // value, so /a\b becomes "/a\\\\b".
        if (c == '\\')
            quoted += "\\\\\\";
        // A lone % would start a field code.
        if (c == '%')
            quoted += '%';
        quoted += c;
    }
    return quoted + "\"";
}

std::string DesktopEntryText(const UrlSchemeHandler& handler)
{
    const std::string& path = handler.executable.native();
    for (char c : path)
    {
        // Bytes below 0x20 and DEL are refused. The empty result makes RegisterUrlSchemeHandler
        // return false before anything is written.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return {};
    }
    // The trailing %u is the field code that the launcher replaces with the URL being opened.
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=" +
           handler.name + "\nComment=" + handler.comment + "\nExec=" + QuotedExecArgument(path) +
           " %u\n"
           "Terminal=false\n"
           "NoDisplay=true\n"
           "MimeType=x-scheme-handler/" +
           handler.scheme + ";\n";
}

std::string WithDefaultApplication(const std::string& mimeapps, const std::string& mimeType,
                                   const std::string& desktopFile)
{
    const std::string wanted = mimeType + "=" + desktopFile;
    std::vector<std::string> lines = Lines(mimeapps);
    size_t group = 0;
    while (group < lines.size() && Trimmed(lines[group]) != "[Default Applications]")
        ++group;
    // When the group is missing, a blank separator is added unless the text is empty or already
    // ends blank. For example, "a=b" becomes "a=b", "", "[Default Applications]", then the wanted
    // line.
    if (group == lines.size())
    {
        if (!lines.empty() && !Trimmed(lines.back()).empty())
            lines.push_back("");
        lines.push_back("[Default Applications]");
        lines.push_back(wanted);
    }
    else
    {
        size_t lastFilled = group;
        size_t at = group + 1;
        bool replaced = false;
        // The group ends at the next line whose trimmed text starts with '[', or at the end of the
        // text.
        for (; at < lines.size() && Trimmed(lines[at]).rfind('[', 0) != 0; ++at)
        {
            const std::string& line = lines[at];
            size_t equals = line.find('=');
            // Keys are compared after trimming, so "x-scheme-handler/s = old.desktop" is replaced
            // whole. Only the first matching line is replaced, because of the break.
            if (equals != std::string::npos && Trimmed(line.substr(0, equals)) == mimeType)
            {
                lines[at] = wanted;
                replaced = true;
                break;
            }
            if (!Trimmed(line).empty())
                lastFilled = at;
        }
        if (!replaced)
            lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(lastFilled + 1), wanted);
    }
    // Every line gets a newline, so input without a final newline gains one.
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

FileUpdate WriteFileIfDifferent(const std::filesystem::path& path, const std::string& text)
{
    std::error_code error;
    std::filesystem::path target = path;
    // A link is resolved so that the rename replaces the file it points to, not the link itself.
    if (std::filesystem::is_symlink(path, error))
    {
        target = std::filesystem::canonical(path, error);
        if (error)
            return FileUpdate::Failed;
    }
    std::string old;
    // An unreadable or missing file counts as different.
    if (ReadFile(target, old) && old == text)
        return FileUpdate::Unchanged;
    // Errors here are not checked; a missing directory then makes mkstemp fail, which returns
    // Failed.
    std::filesystem::create_directories(target.parent_path(), error);
    // The temporary file sits in the target's own directory, so the rename stays on one
    // filesystem.
    std::string temporary = target.native() + ".XXXXXX";
    int fd = ::mkstemp(temporary.data());
    if (fd < 0)
        return FileUpdate::Failed;
    size_t written = 0;
    // The loop continues after short writes. A zero or negative result stops it and leaves written
    // short, which makes ok false.
    while (written < text.size())
    {
        ssize_t wrote = ::write(fd, text.data() + written, text.size() - written);
        if (wrote <= 0)
            break;
        written += static_cast<size_t>(wrote);
    }
    // mkstemp creates the file with mode 0600; fchmod widens it to 0644 so the entry is readable
    // like an ordinary file.
    bool ok = written == text.size() && ::fchmod(fd, 0644) == 0 && FlushDescriptorToDisk(fd);
    // The descriptor is closed even after an earlier failure, and a failed close also counts as a
    // failure.
    ok = ::close(fd) == 0 && ok;
    if (!ok || !RenameDurably(temporary, target))
    {
        std::filesystem::remove(temporary, error);
        return FileUpdate::Failed;
    }
    return FileUpdate::Written;
}

bool RegisterUrlSchemeHandler(const UrlSchemeHandler& handler, const std::filesystem::path& dataHome,
                              const std::filesystem::path& configHome)
{
    std::string entry = DesktopEntryText(handler);
    if (entry.empty())
        return false;
    bool ok = WriteFileIfDifferent(dataHome / "applications" / handler.desktopFileName, entry) !=
              FileUpdate::Failed;
    const std::filesystem::path list = configHome / "mimeapps.list";
    std::string mimeapps;
    // A missing list leaves the text empty, so a new list holding only the group is written.
    ReadFile(list, mimeapps);
    std::string updated =
        WithDefaultApplication(mimeapps, "x-scheme-handler/" + handler.scheme, handler.desktopFileName);
    // The list is updated even when the entry write failed; either failure makes the result false.
    return WriteFileIfDifferent(list, updated) != FileUpdate::Failed && ok;
}
} // namespace platform
