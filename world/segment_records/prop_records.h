#pragma once

#include "world/segments/segment_data.h"

#include <cstdint>

class qoBitStream;

// Prop records: a u16 count, then per record a whole prop (its first 32 bits the id, top bit clear) or,
// for a prop the stored blob has and the segment no longer has, the mark id | 0x80000000.
//
// Against `stored` (or null) only the marks and the props that are new or changed are written. False,
// with nothing written, when there is nothing to write.
bool WritePropRecords(qoBitStream& writer, const SegmentData& segment, const SegmentData* stored);

// A mark removes the segment's prop of that id; a whole prop replaces any prop of its id. Read props are
// homed in the segment.
bool ReadPropRecords(qoBitStream& reader, SegmentData& segment);

inline constexpr uint32_t kRemovedMark = 0x80000000u;
