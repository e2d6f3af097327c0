/*
 * Writes and reads the backend login reply. A success reply carries the version, the user id and a
 * 16-byte token made by scrambling the login key with the login-data key, while a refusal carries
 * only the head. The reader hands back the token as it came, together with the key unscrambled
 * from it. The login text for a name is built from the prefix and separator constants of the key
 * header.
 */
#include "wire/backend_login.h"

#include "wire/scramble_keys.h"
#include "wire/string_scramble.h"

namespace
{
constexpr uint32_t kTokenBytes = 16;
}

std::string BackendLoginTextFor(const std::string& name)
{
    return std::string(kLoginTextPrefix) + "0" + kLoginTextSeparator + name;
}

std::string WriteLoginReply(uint32_t userId, const std::string& loginKey)
{
    return WriteMeasuredReply(
        [&](qoBitStream& writer)
        {
            WriteReplyHead(writer, "VX_LGN", '1');
            writer.WriteUInt(kLoginReplyVersion, 32);
            writer.WriteUInt(userId, 32);
            // Exactly 128 bits whatever the key's length.
            std::string token = EncryptString(loginKey, kLoginDataKey).substr(0, kTokenBytes);
            // A 10-byte scramble result gets 6 zero bytes, and a 20-byte one loses its last 4.
            token.resize(kTokenBytes, '\0');
            WriteReplyText(writer, token);
        });
}

std::string WriteLoginRefusal()
{
    return WriteMeasuredReply([](qoBitStream& writer) { WriteReplyHead(writer, "VX_LGN", '0'); });
}

BackendLoginReply ReadLoginReply(const uint8_t* data, size_t size)
{
    BackendLoginReply reply;
    qoBitStream reader;
    reply.outcome = OpenVersionedReply(reader, data, size, "VX_LGN", kLoginReplyVersion, reply.version);
    if (reply.outcome != ReplyRead::Read)
        return reply;
    const uint32_t userId = reader.ReadU32();
    std::string token;
    if (!ReadReplyText(reader, kTokenBytes, token))
    {
        // A cut-off reply gives nothing: no user id, no key.
        reply.outcome = ReplyRead::Malformed;
        return reply;
    }
    reply.outcome = ReplyRead::Read;
    reply.userId = userId;
    reply.token = std::move(token);
    // The key is unscrambled from the 16 bytes exactly as read, padding included.
    reply.loginKey = DecryptString(reply.token, kLoginDataKey);
    return reply;
}
