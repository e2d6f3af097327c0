#pragma once

#include <filesystem>
#include <string>

namespace platform
{
// What the desktop needs to start a program for URLs of one scheme: a .desktop entry under
// <data home>/applications that takes "x-scheme-handler/<scheme>", and that entry named as the
// scheme's default handler in <config home>/mimeapps.list.
struct UrlSchemeHandler
{
    std::string scheme;          // "myscheme" for myscheme://...
    std::string desktopFileName; // "myprogram.desktop"
    std::string name;            // the entry's Name
    std::string comment;         // the entry's Comment
    std::filesystem::path executable;
};

// The .desktop entry's text. Empty when the executable's path holds a byte that an Exec line cannot
// carry (a control character).
std::string DesktopEntryText(const UrlSchemeHandler& handler);

// The executable's path as one quoted argument of an Exec line, with the escapes that the desktop-entry
// rules ask for inside quotes and in string values.
std::string QuotedExecArgument(const std::string& path);

// `mimeapps` (a mimeapps.list text) with "<mimeType>=<desktopFile>" as the line for `mimeType` in its
// [Default Applications] group: an existing line for that type is replaced, else the line is added to
// the group, or the group made. Every other line stays as it was.
std::string WithDefaultApplication(const std::string& mimeapps, const std::string& mimeType,
                                   const std::string& desktopFile);

enum class FileUpdate
{
    Unchanged, // the file already held exactly this text
    Written,
    Failed,
};

// Writes `text` to `path` only when the file does not already hold it: through a temporary file beside
// it and a rename, so a reader (or a second instance writing at the same time) never sees half a file.
// A link at `path` is followed, so the file it points to is what changes.
FileUpdate WriteFileIfDifferent(const std::filesystem::path& path, const std::string& text);

// Writes the entry and the default-handler line, each only when different. True when both hold what
// they should afterwards.
bool RegisterUrlSchemeHandler(const UrlSchemeHandler& handler, const std::filesystem::path& dataHome,
                              const std::filesystem::path& configHome);
} // namespace platform
