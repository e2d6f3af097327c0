#pragma once

// Test helper: what the engine sends and reads, for driving the service: the backend login's scrambled
// text, signed score fields, minimal replay and level files, and readers of the binary replies.

#include "core/bit_stream.h"
#include "service/form_checks.h"
#include "service/scrambling.h"
#include "service/signed_score.h"
#include "tests/service/service_fixture.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

inline std::string PercentEncode(const std::string& bytes)
{
    std::string encoded;
    for (const char c : bytes)
    {
        const auto byte = static_cast<unsigned char>(c);
        if (std::isalnum(byte) || c == '-' || c == '.' || c == '_')
        {
            encoded += c;
            continue;
        }
        char escape[4];
        std::snprintf(escape, sizeof(escape), "%%%02X", byte);
        encoded += escape;
    }
    return encoded;
}

// The backend login form as the engine fills it for `name`.
inline FormFields BackendLoginForm(const std::string& name)
{
    const std::string text = std::string(kLoginTextPrefix) + "0" + kLoginTextSeparator + name;
    return {{"name", name}, {"v0", PercentEncode(EncryptString(text, kBackendLoginKey))}, {"urlenc", "true"}};
}

struct LoginData
{
    char status = 0;
    uint32_t version = 0;
    uint32_t userId = 0;
    // The login key, unscrambled.
    std::string key;
};

inline LoginData ReadLoginData(const std::string& reply)
{
    LoginData data;
    qoBitStream stream;
    stream.Attach(reply.data(), static_cast<uint32_t>(reply.size()));
    std::string magic(6, '\0');
    stream.ReadBits(magic.data(), 48);
    EXPECT_EQ(magic, "VX_LGN");
    data.status = static_cast<char>(stream.ReadU8());
    if (data.status != '1')
        return data;
    data.version = stream.ReadU32();
    data.userId = stream.ReadU32();
    std::string token(16, '\0');
    stream.ReadBits(token.data(), 128);
    EXPECT_FALSE(stream.Failed());
    EXPECT_EQ(stream.GetBytesUsed(), reply.size());
    data.key = DecryptString(token, kLoginDataKey);
    return data;
}

struct ScoreRow
{
    uint32_t scoreId = 0;
    std::string name;
    uint32_t rank = 0, userId = 0, replayId = 0, character = 0, score2 = 0, score1 = 0, time = 0;
};

struct ScoreListReply
{
    char status = 0;
    uint32_t version = 0;
    std::vector<ScoreRow> lists[4]; // ss, ss_user, speed, speed_user
    uint32_t rankSs = 0, rankSpeed = 0, total = 0;
};

inline ScoreListReply ReadScoreList(const std::string& reply)
{
    ScoreListReply list;
    qoBitStream stream;
    stream.Attach(reply.data(), static_cast<uint32_t>(reply.size()));
    std::string magic(6, '\0');
    stream.ReadBits(magic.data(), 48);
    EXPECT_EQ(magic, "VX_GSC");
    list.status = static_cast<char>(stream.ReadU8());
    if (list.status != '1')
        return list;
    list.version = stream.ReadU32();
    uint32_t counts[4];
    for (uint32_t& count : counts)
        count = stream.ReadU16();
    list.rankSs = stream.ReadU32();
    list.rankSpeed = stream.ReadU32();
    list.total = stream.ReadU32();
    for (int i = 0; i < 4; ++i)
    {
        for (uint32_t n = 0; n < counts[i] && !stream.Failed(); ++n)
        {
            ScoreRow row;
            row.scoreId = stream.ReadU32();
            row.name.resize(stream.ReadU16());
            if (!row.name.empty())
                stream.ReadBits(row.name.data(), static_cast<int>(row.name.size() * 8));
            row.rank = stream.ReadU32();
            row.userId = stream.ReadU32();
            row.replayId = stream.ReadU32();
            row.character = stream.ReadU16();
            row.score2 = stream.ReadU8();
            row.score1 = stream.ReadU8();
            row.time = stream.ReadU32();
            list.lists[i].push_back(row);
        }
    }
    EXPECT_FALSE(stream.Failed());
    EXPECT_EQ(stream.GetBytesUsed(), reply.size());
    return list;
}

// A replay file's header as the engine writes it, followed by stand-in body bytes (the service keeps the
// body as it came).
inline std::string ReplayFile(const std::string& level, uint8_t character = 3)
{
    std::string file = "VX_RPL1";
    const auto put = [&](uint64_t value, int bytes)
    {
        for (int i = 0; i < bytes; ++i)
            file += static_cast<char>((value >> (8 * i)) & 0xFF);
    };
    put(1, 2);   // version
    put(120, 4); // raw size
    put(640, 4); // frame count
    put(character, 1);
    put(level.size(), 1);
    file += level;
    file += std::string("\x78\x9c\x03\x00\x00\x00\x00\x01", 8);
    return file;
}

inline std::string LevelFile(const std::string& marker)
{
    return std::string("VX_LVL\x2c\x00", 8) + marker + std::string(1, '\0');
}

// A score submission signed as the engine signs one: each value behind a random field, scrambled with the
// score salt, the login key and the level identity in turn.
inline FormFields SignedScoreForm(const SignedScoreFields& fields, const std::string& replay,
                                  const std::string& loginKey, const std::string& identity)
{
    const std::string* values[] = {&fields.user,   &fields.character, &fields.level,
                                   &fields.score1, &fields.score2,    &fields.time};
    std::string text;
    uint32_t random = 0x1f2e3d4c;
    for (const std::string* value : values)
    {
        char field[9];
        std::snprintf(field, sizeof(field), "%08x", random);
        random = random * 2654435761u + 12345u;
        text += (text.empty() ? "" : "\n") + std::string(field) + "\n" + *value;
    }
    const std::string signature =
        EncryptString(EncryptString(EncryptString(text, kScoreSalt), loginKey), identity);
    return {{"user", fields.user},     {"character", fields.character},
            {"level", fields.level},   {"score1", fields.score1},
            {"score2", fields.score2}, {"time", fields.time},
            {"replay", replay},        {"v0", signature},
            {"v1", loginKey}};
}
