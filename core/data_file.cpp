/*
 * Loads and saves the engine's binary data files, which start with a header. OpenDataFile reads
 * the whole file into a byte vector the caller owns. It then checks the magic, the version and the
 * size field, in that order, and leaves the bit stream over the checked span, positioned after the
 * header. SaveDataFile runs the caller's writer twice: once to measure and once to fill a buffer
 * of exactly that size, then saves it atomically. Either function logs the matching text from the
 * caller's DataFileMessages when it fails.
 */
#include "core/data_file.h"

#include "core/debug_stream.h"
#include "core/whole_file.h"

#include <algorithm>

namespace
{
// Far beyond any real particle, emitter or wind file; a larger one is not read at all.
constexpr size_t kMaxDataFileBytes = 16u << 20;
} // namespace

bool OpenDataFile(const std::string& path, const char* magic, const DataFileMessages& messages,
                  const std::function<bool(uint16_t version)>& versionAccepted, uint32_t minSize,
                  std::vector<uint8_t>& bytes, qoBitStream& stream, uint16_t& version)
{
    // Detaching first means every failing return below leaves the stream with nothing to read.
    stream.Attach(static_cast<const void*>(nullptr), 0);
    if (ReadWholeFile(path, bytes, kMaxDataFileBytes) != WholeFileRead::Read)
    {
        debugStream << messages.openFailed;
        return false;
    }
    stream.Attach(static_cast<const void*>(bytes.data()), static_cast<uint32_t>(bytes.size()));
    if (!ReadMagic(stream, magic))
    {
        debugStream << messages.invalid;
        return false;
    }
    version = stream.ReadU16();
    if (stream.Failed() || !versionAccepted(version))
    {
        // A version read that ran past the end of the data makes the file malformed; only a
        // version that was read and then refused counts as out of date.
        debugStream << (stream.Failed() ? messages.invalid : messages.outOfDate);
        return false;
    }
    const uint32_t size = stream.ReadU32();
    // The size must cover at least the 12-byte header and the caller's minimum, so minSize 8 still
    // requires 12. A size beyond the loaded bytes is refused, so the stream never reads past the
    // vector.
    if (stream.Failed() || size < std::max(minSize, kFileHeaderBytes) || size > bytes.size())
    {
        debugStream << messages.invalid;
        return false;
    }
    // Whatever lies past the size field is not the file's.
    stream.Attach(static_cast<const void*>(bytes.data()), size);
    // The position is in bits: the 12 header bytes put the cursor at bit 96, just after the size
    // field.
    stream.SetPosition(kFileHeaderBytes * 8);
    return true;
}

bool SaveDataFile(const std::string& path, const DataFileMessages& messages,
                  const std::function<void(qoBitStream& stream, uint32_t size)>& write)
{
    qoBitStream stream;
    // This first pass, before any Allocate, is the measuring one; the writer is given 0 because
    // the size is not known yet.
    write(stream, 0);
    const uint32_t size = stream.GetBytesUsed();
    if (stream.Failed() || !stream.Allocate(size))
    {
        debugStream << messages.writeFailed;
        return false;
    }
    write(stream, size);
    // The second pass must use exactly the measured byte count, or the size the writer was given
    // would not match the data saved.
    if (stream.Failed() || stream.GetBytesUsed() != size || !SaveFileAtomically(path, stream.GetData(), size))
    {
        debugStream << messages.writeFailed;
        return false;
    }
    return true;
}
