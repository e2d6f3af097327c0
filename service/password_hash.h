#pragma once

#include <string>

// Passwords are kept only as salted PBKDF2-HMAC-SHA256 hashes, "pbkdf2-sha256$iterations$salt$hash" with
// salt and hash in hex, so a copied database gives no password away.
std::string HashPassword(const std::string& password);
// False for anything that is not such a hash (the guest's empty one included).
bool PasswordMatches(const std::string& stored, const std::string& password);
