#pragma once

// Test helper: service replies written field by field, as the service would send them.

#include "wire/scramble_keys.h"
#include "wire/string_scramble.h"

#include <cstdint>
#include <string>

// Every field here is whole bytes, which the bit stream lays out least significant byte first.
class ServiceReply
{
public:
    ServiceReply& Text(const std::string& text)
    {
        bytes_ += text;
        return *this;
    }
    ServiceReply& U8(uint32_t value) { return Field(value, 1); }
    ServiceReply& U16(uint32_t value) { return Field(value, 2); }
    ServiceReply& U32(uint32_t value) { return Field(value, 4); }
    const std::string& bytes() const { return bytes_; }

private:
    ServiceReply& Field(uint32_t value, int bytes)
    {
        for (int i = 0; i < bytes; ++i)
            bytes_ += static_cast<char>((value >> (8 * i)) & 0xFF);
        return *this;
    }
    std::string bytes_;
};

struct ScoreEntry
{
    uint32_t scoreUid;
    std::string name;
    uint32_t rank, userUid, replayUid, character, score2, score1, time;
};

inline ServiceReply& AddScoreEntry(ServiceReply& reply, const ScoreEntry& e)
{
    reply.U32(e.scoreUid).U16(static_cast<uint32_t>(e.name.size())).Text(e.name);
    return reply.U32(e.rank)
        .U32(e.userUid)
        .U32(e.replayUid)
        .U16(e.character)
        .U8(e.score2)
        .U8(e.score1)
        .U32(e.time);
}

// A score list with entries "player0", "player1", ... (entry i: score uid 100 + i, rank i + 1, user 200 + i,
// replay 300 + i, character 40000 + i, scores 4 and 3, time 5000 + i); ranks 7 and 9, total 1234.
inline ServiceReply ScoreList(uint32_t ss, uint32_t ssUser, uint32_t speed, uint32_t speedUser,
                              uint32_t version = 2)
{
    ServiceReply reply;
    reply.Text("VX_GSC").Text("1").U32(version).U16(ss).U16(ssUser).U16(speed).U16(speedUser);
    reply.U32(7).U32(9).U32(1234);
    for (uint32_t i = 0; i < ss + ssUser + speed + speedUser; ++i)
        AddScoreEntry(reply, {100 + i, "player" + std::to_string(i), i + 1, 200 + i, 300 + i, 40000 + i, 3, 4,
                              5000 + i});
    return reply;
}

// A backend login reply carrying `sessionKey` scrambled as the service does.
inline ServiceReply LoginReply(const std::string& status, uint32_t version, uint32_t userId,
                               const std::string& sessionKey)
{
    ServiceReply reply;
    reply.Text("VX_LGN").Text(status).U32(version).U32(userId).Text(EncryptString(sessionKey, kLoginDataKey));
    return reply;
}

// The text the service reads from a backend login's "v0" field: URL-decoded, then unscrambled.
inline std::string BackendLoginText(const std::string& v0)
{
    std::string decoded;
    for (std::string::size_type i = 0; i < v0.size(); ++i)
    {
        if (v0[i] == '%' && i + 2 < v0.size())
        {
            decoded += static_cast<char>(std::stoi(v0.substr(i + 1, 2), nullptr, 16));
            i += 2;
        }
        else
        {
            decoded += v0[i];
        }
    }
    return DecryptString(decoded, kBackendLoginKey);
}

// The text a backend login for `name` scrambles.
inline std::string ExpectedBackendLoginText(const std::string& name)
{
    return std::string(kLoginTextPrefix) + "0" + kLoginTextSeparator + name;
}
