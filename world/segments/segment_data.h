#pragma once

#include "world/segments/filth_entry.h"
#include "world/tiles/tile_cell.h"

#include <cstdint>
#include <memory>
#include <vector>

class qo_entity;
class qo_prop;

// The four per-segment counts that segment blobs carry in their header and the level statistics add up.
// A blob written against a stored one holds the changes' counts, which may be negative.
struct SegmentCounters
{
    int32_t filth = 0;
    int32_t enemies = 0;
    int32_t tileEdges = 0;
    int32_t filthBlocks = 0;
};

// A resident segment: its tile layers, filth table, props and entities. Cells outside the segment are clamped
// to its last row or column; layers past the count read as empty and are never written.
class SegmentData
{
public:
    SegmentData(int32_t x, int32_t y, uint32_t size, uint32_t layerCount);
    // Lets go of the props and entities it holds; the entities no longer name it.
    ~SegmentData();
    SegmentData(const SegmentData&) = delete;
    SegmentData& operator=(const SegmentData&) = delete;

    int32_t X() const { return x_; }
    int32_t Y() const { return y_; }
    void SetCoordinates(int32_t x, int32_t y)
    {
        x_ = x;
        y_ = y;
    }
    uint32_t Size() const { return size_; }
    uint32_t LayerCount() const { return uint32_t(layers_.size()); }

    TileCell Cell(uint32_t layer, int32_t x, int32_t y) const;
    // Allocates the layer on its first write and marks the segment changed.
    void SetCell(uint32_t layer, int32_t x, int32_t y, const TileCell& cell);
    bool HasLayer(uint32_t layer) const { return layer < layers_.size() && layers_[layer] != nullptr; }

    FilthEntry Filth(int32_t x, int32_t y) const;
    void SetFilth(int32_t x, int32_t y, const FilthEntry& entry);
    bool HasFilth() const { return filth_ != nullptr; }

    // The props the segment holds, one reference each.
    const std::vector<qo_prop*>& Props() const { return props_; }
    // Takes a reference of its own.
    void AddProp(qo_prop* prop);
    // Drops the segment's reference; false when the prop is not here.
    bool RemoveProp(qo_prop* prop);
    qo_prop* FindProp(uint32_t id) const;
    // Hands the segment's reference over to the caller.
    qo_prop* TakeProp(size_t index);

    // The entities the segment holds, one reference each: those in state 1, and those read from a blob
    // that wait to be handed to the scene. An entity's `segment` names the segment while it is listed.
    const std::vector<qo_entity*>& Entities() const { return entities_; }
    // Takes a reference of its own.
    void AddEntity(qo_entity* entity);
    // Drops the segment's reference; false when the entity is not here.
    bool RemoveEntity(qo_entity* entity);
    qo_entity* FindEntity(uint32_t uid) const;
    // Hands the segment's reference over to the caller.
    qo_entity* TakeEntity(size_t index);

    bool Changed() const { return changed_[0] != 0 || changed_[1] != 0; }
    void ClearChanged() { changed_[0] = changed_[1] = 0; }

    uint32_t levelUid = 0;
    SegmentCounters counters;
    // The header version of the blob last read into it.
    uint16_t version = 0;

private:
    uint32_t Index(int32_t x, int32_t y) const;

    int32_t x_;
    int32_t y_;
    uint32_t size_;
    uint8_t changed_[2] = {0, 0};
    std::vector<std::unique_ptr<TileCell[]>> layers_;
    std::unique_ptr<FilthEntry[]> filth_;
    std::vector<qo_prop*> props_;
    std::vector<qo_entity*> entities_;
};
