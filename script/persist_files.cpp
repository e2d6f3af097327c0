/*
 * Saves and loads three kinds of persisted script state as binary files in the user folder. Info
 * maps each kind to its fixed path part, magic, script global name and log messages. Encoding
 * writes a header and then one global's members into a bit stream, measuring first and then
 * writing again at the exact size. Decoding checks the magic and walks all records once before
 * reading them into the global, so a damaged file changes nothing. Saving and loading wrap these
 * steps with atomic file writes, a size-capped whole-file read and log lines.
 */
#include "script/persist_files.h"

#include "core/bit_stream.h"
#include "core/debug_stream.h"
#include "core/file_magic.h"
#include "core/user_folder.h"
#include "core/whole_file.h"

#include <vector>

namespace
{
struct FileInfo
{
    const char* name;
    const char* magic;
    const char* global;
    const char* saveError;
    const char* openError;
    const char* loadError;
};

// Config is also the fallback after the switch, so any kind value outside the three named ones
// gets the config entry.
const FileInfo& Info(PersistFileKind kind)
{
    static const FileInfo config{"user/config",
                                 "VX_CFG",
                                 "config_persist",
                                 "Error saving config!\n",
                                 "Error opening config to write!\n",
                                 "Error loading config!\n"};
    static const FileInfo stats{"user/stats",
                                "VX_STA",
                                "stats_persist",
                                "Error saving stats!\n",
                                "Error opening stats file to write!\n",
                                "Error loading stats!\n"};
    static const FileInfo fog{"user/fog_presets",
                              "VX_FOG",
                              "fog_presets",
                              "Error saving fog presets!\n",
                              "Error opening fog presets to write!\n",
                              "Error loading fog presets!\n"};
    switch (kind)
    {
    case PersistFileKind::Stats:
        return stats;
    case PersistFileKind::FogPresets:
        return fog;
    case PersistFileKind::Config:
        break;
    }
    return config;
}

// Written into every header; decoding reads past it without checking it.
constexpr uint16_t kVersion = 1;
// Far above any real settings file; a bigger file is not read at all.
constexpr size_t kMaxFileBytes = 64u << 20;

// Writes the header and then the records. The size argument goes into the header as given, so the
// measuring pass writes 0 there and the final pass writes the measured byte count.
int WriteFile(const PersistContext& context, const FileInfo& info, qoBitStream& stream, uint32_t size)
{
    WriteFileHeader(stream, info.magic, kVersion, size);
    return WritePersistObject(context, stream, info.global);
}
} // namespace

// Only stats files carry the slot, as a decimal suffix: slot 2 gives the user folder path plus
// "user/stats2". Config and fog presets ignore the slot.
std::string PersistFilePath(PersistFileKind kind, unsigned slot)
{
    std::string path = GetUserFolderPath() + Info(kind).name;
    if (kind == PersistFileKind::Stats)
    {
        path += std::to_string(slot);
    }
    return path;
}

std::string EncodePersistFile(const PersistContext& context, PersistFileKind kind)
{
    const FileInfo& info = Info(kind);
    qoBitStream stream;
    // The first pass only measures: it writes with a zero size field to learn how many bytes the
    // header and records take.
    if (WriteFile(context, info, stream, 0) < 0 || stream.Failed())
    {
        debugStream << info.saveError;
        return {};
    }
    const uint32_t bytes = stream.GetBytesUsed();
    // The second pass writes the same content into a buffer of exactly that many bytes, now with
    // the real size in the header. A failure here also yields an empty string.
    if (!stream.Allocate(bytes) || WriteFile(context, info, stream, bytes) < 0 || stream.Failed())
    {
        debugStream << info.saveError;
        return {};
    }
    return std::string(reinterpret_cast<const char*>(stream.GetData()), bytes);
}

bool DecodePersistFile(const PersistContext& context, PersistFileKind kind, const void* data, size_t size)
{
    const FileInfo& info = Info(kind);
    qoBitStream stream;
    // Sizes above the stream's limit are cut down to it, so only the first kMaxBytes bytes are
    // ever looked at.
    stream.Attach(data, static_cast<uint32_t>(std::min<size_t>(size, qoBitStream::kMaxBytes)));
    if (!ReadMagic(stream, info.magic))
    {
        debugStream << info.loadError;
        return false;
    }
    stream.ReadUInt(16); // version, never tested
    stream.ReadUInt(32); // size, never tested
    // Start of the records, kept so the real read can begin again here after the trial walk.
    const uint32_t records = stream.GetPosition();

    // A damaged file must not half-load: walk its records once without storing anything.
    ReadPersistMembers(context, nullptr, nullptr, stream);
    if (stream.Failed())
    {
        debugStream << info.loadError;
        return false;
    }
    // Rewound to the first record; the second pass reads into the global named for this kind.
    stream.SetPosition(records);
    ReadPersistObject(context, stream, info.global);
    return true;
}

void SavePersistFile(const PersistContext& context, PersistFileKind kind, unsigned slot)
{
    // An empty result means encoding failed and already logged its error, so nothing is written
    // and any existing file stays.
    const std::string bytes = EncodePersistFile(context, kind);
    if (bytes.empty())
    {
        return;
    }
    if (!SaveFileAtomically(PersistFilePath(kind, slot), bytes.data(), bytes.size()))
    {
        debugStream << Info(kind).openError;
    }
}

void LoadPersistFile(const PersistContext& context, PersistFileKind kind, unsigned slot)
{
    const std::string path = PersistFilePath(kind, slot);
    std::vector<uint8_t> bytes;
    const WholeFileRead read = ReadWholeFile(path, bytes, kMaxFileBytes);
    // A file that is not there is normal when nothing has been saved yet; only a missing stats
    // file is logged.
    if (read == WholeFileRead::Missing)
    {
        if (kind == PersistFileKind::Stats)
        {
            debugStream << "Failed to open stats: " << path << "\n";
        }
        return;
    }
    // A file that is there but refused (too big, unreadable, damaged) is overwritten by the next save:
    // the log says which one it was.
    if (read != WholeFileRead::Read)
    {
        debugStream << Info(kind).loadError;
    }
    // The path is appended after whichever error message was logged: here for a refused read, or
    // inside DecodePersistFile for a bad magic or damaged records.
    if (read != WholeFileRead::Read || !DecodePersistFile(context, kind, bytes.data(), bytes.size()))
    {
        debugStream << " " << path << "\n";
    }
}
