#pragma once

#include <map>
#include <set>
#include <string>

// Class name -> names of the members whose values the engine saves. The translator fills it from the
// sources; the script host merges it into its own table before the build.
using PersistedMemberNames = std::map<std::string, std::set<std::string>>;
