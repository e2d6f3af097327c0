#pragma once

#include <filesystem>
#include <string>

namespace platform
{
// A folder that only this user may enter, for files that other processes of the user meet at:
// $XDG_RUNTIME_DIR/<name> when that variable holds an absolute path, else (or when that fails)
// /tmp/<name>-<uid>. Made with mode 0700 when missing. Empty when neither is a directory of ours that
// no one else can enter (a folder planted by someone else in /tmp is refused, never used).
std::filesystem::path PrivateRuntimeFolder(const std::string& name);

// The base folders of the XDG rules: the variable when it holds an absolute path, else ~/<fallback>
// (".local/share" for data, ".config" for config); "." when HOME is unset too.
std::filesystem::path XdgDataHome();
std::filesystem::path XdgConfigHome();
} // namespace platform
