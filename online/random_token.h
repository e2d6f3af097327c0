#pragma once

#include <string>

// 16 characters from "0-9A-Za-z", each equally likely, from the kernel's random source: the token that
// ties an upload to the page the browser opens for it. Empty when no random bytes could be had.
std::string MakeRandomToken();
