#pragma once

#include "world/segments/segment_data.h"

#include <cstdint>

class qoBitStream;
class qo_entity;
struct PersistContext;

// Entity records: a u16 count, then per entity its stored record (the uid first, then its script object)
// or, for an entity the stored blob has and the segment no longer has, the mark uid | 0x80000000.
//
// Against `stored` (a reader at the stored blob's entity records, or null) the marks and the persistent
// entities whose record differs are written; without it every persistent entity. Written entities add
// their enemy weight to the enemy count, marks take the stored one's off. False, with nothing written,
// when there is nothing to write.
bool WriteEntityRecords(qoBitStream& writer, const SegmentData& segment, qoBitStream* stored,
                        SegmentCounters& counters);

// A mark removes the segment's entity of that uid; a record replaces any entity of its uid with a new one
// of the stored class. Records of classes that are no entity classes are skipped.
bool ReadEntityRecords(qoBitStream& reader, SegmentData& segment);

// One stored record as a live entity with one reference for the caller: the script object of the stored
// class, made only when that class is an entity class and its constructor gave it its entity. Null (the
// record skipped) otherwise, or when the uid marks no entity.
qo_entity* ReadEntity(const PersistContext& context, qoBitStream& reader);

// The codec's view of the script host's module; empty without a host.
PersistContext EntityRecordContext();
