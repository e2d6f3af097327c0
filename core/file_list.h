#pragma once

#include <string>
#include <vector>

// Fills `list` with the names (without the folder) of every entry of `folder` that is not a folder,
// sorted by name; returns their number. `folder` ends in "/". A folder that cannot be listed leaves the
// list empty, logs "ERROR RETRIEVING FILE LIST AT " with the search pattern, and gives 0.
int ListFiles(const std::string& folder, std::vector<std::string>& list);
