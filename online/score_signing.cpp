/*
 * Builds the score signature that a submission carries. Six score fields are each put after a
 * random line and joined by newlines. The text is then scrambled three times in turn: with a fixed
 * salt, the session key and the level's identity text. The result goes as "v0" and the session key
 * as "v1".
 */
#include "core/number_text.h"
#include "core/random.h"
#include "online/accounts.h"
#include "online/http_request.h"
#include "wire/scramble_keys.h"
#include "wire/string_scramble.h"

#include <cstdint>

namespace
{
// A fresh random field: the product of two draws as 8 hex digits.
std::string RandomField()
{
    const auto first = static_cast<uint32_t>(qoRand());
    const auto second = static_cast<uint32_t>(qoRand());
    return IntToHex(first * second);
}
} // namespace

void qo_http_request::AddSignedScore(const std::string& levelIdentity)
{
    std::string text;
    const char* fields[] = {"user", "character", "level", "score1", "score2", "time"};
    for (const char* field : fields)
    {
        if (!text.empty())
            text += "\n";
        // With two fields the text would be R1, the value of user, R2 and the value of character,
        // each on its own line.
        text += RandomField() + "\n" + VarText(field);
    }
    std::string signature = EncryptString(text, kScoreSalt);
    signature = EncryptString(signature, g_session_key);
    signature = EncryptString(signature, levelIdentity);
    add_var("v0", signature);
    add_var("v1", g_session_key);
}
