#pragma once

#include <vorbis/vorbisfile.h>

#include <cstddef>

// vorbisfile callbacks over an Ogg file held in memory; the data source is a SoundRecord, whose position
// never leaves 0 .. size.
size_t ogg_mem_read(void* destination, size_t size, size_t count, void* source);
int ogg_mem_seek(void* source, ogg_int64_t offset, int whence);
int ogg_mem_close(void* source);
long ogg_mem_tell(void* source);

ov_callbacks MakeOggMemoryCallbacks();
