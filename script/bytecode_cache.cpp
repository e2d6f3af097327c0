/*
 * Saves and loads a compiled script module together with a map of class names to member names. The
 * file holds a header, a class count, one record per class (member count, class name, member
 * names), and then the library's bytecode. Saving runs the same writer twice, first to measure and
 * then into a buffer of exactly that size, and stores the result atomically. Loading checks the
 * records, tries the bytecode in a child process, and only then merges the names and loads the
 * module.
 */
#include "script/bytecode_cache.h"

#include "core/bit_stream.h"
#include "core/debug_stream.h"
#include "core/file_magic.h"
#include "core/whole_file.h"
#include "script/bytecode_probe.h"
#include "script/bytecode_stream.h"

#include <utility>
#include <vector>

using namespace AngelScript;

namespace
{
constexpr char kMagic[] = "VX_CAS";
constexpr uint32_t kVersion = 1;
constexpr uint32_t kHeaderBytes = 16;
// A record holds at least its member count and its name length.
constexpr uint32_t kSmallestRecordBytes = 5;
// Names are stored behind a one-byte length.
constexpr std::size_t kLongestName = 255;

// Longer names are skipped rather than cut short. The counts written at 944 and 953 skip them too,
// so each count matches the records that follow it.
bool Storable(const std::string& name)
{
    return name.size() <= kLongestName;
}

void WriteName(qoBitStream& stream, const std::string& name)
{
    // Callers must check Storable first, since the length takes only eight bits.
    stream.WriteUInt(name.size(), 8);
    stream.WriteBits(name.data(), static_cast<int>(name.size() * 8));
}

bool ReadName(qoBitStream& stream, std::string& name)
{
    const uint32_t length = stream.ReadU8();
    // The length is checked against the remaining bits before the string is sized.
    if (stream.Failed() || stream.BitsLeft() < uint64_t{length} * 8)
        return false;
    name.assign(length, '\0');
    stream.ReadBits(name.data(), static_cast<int>(length * 8));
    return !stream.Failed();
}

} // namespace

bool WriteByteCodeCache(qoBitStream& stream, uint32_t totalSize, const PersistedMemberNames& names,
                        asIScriptModule* module)
{
    if (module == nullptr)
        return false;
    WriteFileHeader(stream, kMagic, kVersion, totalSize);

    uint32_t classCount = 0;
    for (const auto& [className, members] : names)
        classCount += Storable(className) ? 1 : 0;
    stream.WriteUInt(classCount, 32);

    for (const auto& [className, members] : names)
    {
        if (!Storable(className))
            continue;
        uint32_t memberCount = 0;
        for (const std::string& member : members)
            memberCount += Storable(member) ? 1 : 0;
        stream.WriteUInt(memberCount, 32);
        WriteName(stream, className);
        for (const std::string& member : members)
        {
            if (Storable(member))
                WriteName(stream, member);
        }
    }

    qoScriptByteCodeStream byteCode(stream);
    return module->SaveByteCode(&byteCode) >= 0;
}

bool SaveByteCodeCache(const std::string& path, const PersistedMemberNames& names, asIScriptModule* module)
{
    if (module == nullptr)
        return false;
    qoBitStream stream;
    stream.BeginMeasure();
    // The first pass only measures, with a total size of 0; the second pass repeats it with the
    // measured byte count.
    const bool measured = WriteByteCodeCache(stream, 0, names, module);
    const uint32_t bytes = stream.GetBytesUsed();
    if (!measured || stream.Failed() || !stream.Allocate(bytes))
    {
        debugStream << "Could not save script data: " << path << "\n";
        return false;
    }
    const bool written = WriteByteCodeCache(stream, bytes, names, module);
    // A differing byte count would mean the two passes produced different data, so the file is not
    // saved.
    if (!written || stream.Failed() || stream.GetBytesUsed() != bytes)
    {
        debugStream << "Could not save script data: " << path << "\n";
        return false;
    }

    if (!SaveFileAtomically(path, stream.GetData(), bytes))
    {
        debugStream << "Could not save script data: " << path << "\n";
        return false;
    }
    return true;
}

bool ReadByteCodeCacheRecords(const uint8_t* data, std::size_t size, PersistedMemberNames& names,
                              std::size_t& byteCodeStart)
{
    if (size > qoBitStream::kMaxBytes)
        return false;
    qoBitStream stream;
    stream.Attach(data, static_cast<uint32_t>(size));

    const bool magicMatches = ReadMagic(stream, kMagic);
    stream.ReadU16(); // the version: every version so far has the same layout
    const uint32_t totalSize = stream.ReadU32();
    const uint32_t classCount = stream.ReadU32();
    // The writer stores the file's own length, so any other value means a short or damaged file.
    bool valid = !stream.Failed() && magicMatches && totalSize == size &&
                 classCount <= (size - kHeaderBytes) / kSmallestRecordBytes;

    PersistedMemberNames found;
    for (uint32_t c = 0; valid && c < classCount; ++c)
    {
        const uint32_t memberCount = stream.ReadU32();
        std::string className;
        // Each member needs at least its length byte, which bounds memberCount by the bytes left.
        valid = ReadName(stream, className) && memberCount <= stream.BitsLeft() / 8;
        std::set<std::string>& members = found[className];
        for (uint32_t m = 0; valid && m < memberCount; ++m)
        {
            std::string member;
            valid = ReadName(stream, member);
            // Duplicate member names merge into one entry in the set.
            members.insert(member);
        }
    }

    // Every record is whole bytes, so the bytecode starts on a byte.
    const std::size_t start = stream.GetPosition() / 8;
    // Records that fill the whole file leave no bytecode, which also counts as invalid.
    if (!valid || start >= size)
        return false;
    // The caller's map and start offset change only on success.
    names = std::move(found);
    byteCodeStart = start;
    return true;
}

CacheLoadResult LoadByteCodeCache(const std::string& path, PersistedMemberNames& names,
                                  asIScriptModule* module)
{
    // A null module is reported as Missing, the same as an absent file.
    if (module == nullptr)
        return CacheLoadResult::Missing;
    std::vector<uint8_t> file;
    const WholeFileRead result = ReadWholeFile(path, file, qoBitStream::kMaxBytes);
    if (result == WholeFileRead::Missing)
        return CacheLoadResult::Missing;

    PersistedMemberNames found;
    std::size_t byteCodeStart = 0;
    // Any read result other than Read, such as an oversized or unreadable file, is reported as
    // Invalid.
    if (result != WholeFileRead::Read ||
        !ReadByteCodeCacheRecords(file.data(), file.size(), found, byteCodeStart))
    {
        debugStream << "Script data invalid!\n";
        return CacheLoadResult::Invalid;
    }
    const unsigned char* byteCodeBytes = file.data() + byteCodeStart;
    const std::size_t byteCodeSize = file.size() - byteCodeStart;
    // The library's reader trusts its input and stops the process on a stream it cannot make sense of,
    // so a throw-away copy of the process tries it first.
    if (!ByteCodeLoadsInChild(module, byteCodeBytes, byteCodeSize))
    {
        debugStream << "Script data invalid!\n";
        return CacheLoadResult::Invalid;
    }

    // Names are merged into the caller's map rather than replacing it, and only after the probe
    // has passed.
    for (auto& [className, members] : found)
        names[className].insert(members.begin(), members.end());
    qoBitStream stream;
    stream.Attach(byteCodeBytes, static_cast<uint32_t>(byteCodeSize));
    qoScriptByteCodeStream byteCode(stream);
    // The probe can pass while the real load still fails, which gives Rejected rather than
    // Invalid.
    return module->LoadByteCode(&byteCode) >= 0 ? CacheLoadResult::Loaded : CacheLoadResult::Rejected;
}
