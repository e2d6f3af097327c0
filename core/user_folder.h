#pragma once

#include <string>

// The user's own tree: $XDG_DATA_HOME (else ~/.local/share) + "/Ravelwick/", with every backslash turned
// into "/". Always ends in "/"; callers append names such as "user/config". Not created here.
std::string GetUserFolderPath();

// Creates the user folder + `relativePath` (the user folder itself for ""), with any missing parents.
// An existing folder or a failure is ignored.
void CreateDirectoryInUserFolder(const std::string& relativePath);
