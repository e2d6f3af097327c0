#pragma once

#include <string>

// The engine's keyed scrambling of byte strings: a keyed permutation of all the text's bits, then a keyed
// XOR with a 16-byte table. The result has the text's length and may hold any byte; an empty text or key
// gives "". DecryptString undoes EncryptString with the same key.
std::string EncryptString(const std::string& text, const std::string& key);
std::string DecryptString(const std::string& text, const std::string& key);
