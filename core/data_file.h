#pragma once

#include "core/bit_stream.h"
#include "core/file_magic.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// What a data file's reader and writer say when something goes wrong.
struct DataFileMessages
{
    const char* openFailed;
    const char* invalid;
    const char* outOfDate;
    const char* writeFailed;
};

// Reads the whole file at `path` and checks its header: its magic, its version (`versionAccepted`) and its
// size field, which must cover at least `minSize` bytes and no more than the file holds. On success `stream`
// reads `bytes` up to that size, positioned just after the size field; otherwise the fault is logged and
// nothing is left to read.
bool OpenDataFile(const std::string& path, const char* magic, const DataFileMessages& messages,
                  const std::function<bool(uint16_t version)>& versionAccepted, uint32_t minSize,
                  std::vector<uint8_t>& bytes, qoBitStream& stream, uint16_t& version);

// Runs `write` (given the file's size in bytes) once measuring and once into a buffer of the measured
// size, then saves that buffer through a temporary file. False, with the write message logged, when any
// step fails.
bool SaveDataFile(const std::string& path, const DataFileMessages& messages,
                  const std::function<void(qoBitStream& stream, uint32_t size)>& write);
