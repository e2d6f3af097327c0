#pragma once

#include "world/segments/segment_data.h"
#include "world/segments/segment_events.h"
#include "world/segments/segment_store.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace AngelScript
{
class asIScriptEngine;
}

// The level statistics the scripts read: counts of the play state against the level's totals.
struct level_stats
{
    int32_t filth_count = 0;
    int32_t filth_count_total = 0;
    int32_t filth_blocks = 0;
    int32_t filth_blocks_total = 0;
    int32_t enemy_count = 0;
    int32_t enemy_count_total = 0;
    int32_t tile_edge_count = 0;
};

// Keeps the 32 x 32 segments around the camera resident in a ring, streams segments in from the store as
// they enter that window and writes them back as they leave it.
class SegmentManager
{
public:
    static constexpr int32_t kDefaultRingSize = 32;
    // The segments the scripts step and draw: the middle 8 x 8 of the window.
    static constexpr int32_t kNearbySegments = 8;
    // The border ring, this many segments inside the window: non-persistent entities there leave the
    // scene, and only segments inside it re-home what moved.
    static constexpr int32_t kBorderInset = 3;

    // `events` hears of every segment built from the store as it comes in and as it goes (null: nobody).
    SegmentManager(uint32_t layerCount, int32_t ringSize = kDefaultRingSize, SegmentEvents* events = nullptr);
    ~SegmentManager();
    SegmentManager(const SegmentManager&) = delete;
    SegmentManager& operator=(const SegmentManager&) = delete;

    // Per frame, with the camera's segment: streams in what entered the window, queues what it displaced,
    // and re-homes what moved out of its segment inside the border ring.
    void Update(int32_t cameraX, int32_t cameraY);
    // Writes back and destroys the queued segments.
    void ProcessPending();
    // A resident segment built from the level's blob and the play changes on top.
    std::unique_ptr<SegmentData> StreamIn(int32_t x, int32_t y);
    // Writes the segment into the change map, as its difference from the level's blob.
    void StreamOut(SegmentData& segment);
    // Destroys every resident and queued segment without writing it.
    void Reset();
    // Every resident segment, then every one queued for write-back.
    void ForEachSegment(const std::function<void(SegmentData&)>& visit);
    // Writes every resident segment into the change map; they stay resident.
    void SaveAll();
    // Makes the play state the level: block contents into their own blobs, the change map merged into
    // the level map, resident segments written whole into it.
    void SaveBackup();

    // The resident segment holding tile (x, y), or null; layers past the count have none.
    SegmentData* FindLayerData(int32_t tileX, int32_t tileY, uint32_t layer);
    // The resident segment (x, y), or null.
    SegmentData* FindSegment(int32_t x, int32_t y);
    // The contents of the level map's block holding the world position, or null.
    SegmentData* FindBlockData(float worldX, float worldY);

    uint32_t GetSegmentLevelUid(int32_t x, int32_t y);
    void SetSegmentLevelUid(int32_t x, int32_t y, uint32_t uid);
    level_stats GetLevelStats();

    // Reports to the collector the entities of every resident and queued segment and of every block's
    // contents in both maps.
    void EnumEntities(AngelScript::asIScriptEngine* engine);

    SegmentStore& Store() { return store_; }
    uint32_t LayerCount() const { return layerCount_; }
    int32_t RingSize() const { return ringSize_; }
    // From the window's edge to the nearby segments: 12 for a ring of 32.
    int32_t NearbyInset() const { return (ringSize_ - kNearbySegments) / 2; }
    // The window set by the last update: x0..x1, y0..y1 inclusive.
    int32_t X0() const { return x0_; }
    int32_t X1() const { return x1_; }
    int32_t Y0() const { return y0_; }
    int32_t Y1() const { return y1_; }
    SegmentData* RingSlot(int32_t index) const { return ring_[size_t(index)].get(); }
    const std::vector<std::unique_ptr<SegmentData>>& Pending() const { return pending_; }

private:
    size_t SlotOf(int32_t x, int32_t y) const;
    // The queued copy of segment (x, y), taken back out of the queue, or null.
    std::unique_ptr<SegmentData> TakePending(int32_t x, int32_t y);
    SegmentData* FindPending(int32_t x, int32_t y);
    void RehomeProps(SegmentData& segment);
    // State-1 entities that left the segment's grown square move to the resident segment holding them.
    void RehomeEntities(SegmentData& segment);
    // Reports the segment's end and destroys it.
    void Discard(std::unique_ptr<SegmentData> segment);
    void RehomeBackdropProps(int32_t cameraX, int32_t cameraY);
    void MergeChangesIntoLevel();

    SegmentEvents* events_;
    uint32_t layerCount_;
    int32_t ringSize_;
    int32_t cameraX_ = 0;
    int32_t cameraY_ = 0;
    int32_t x0_ = 0;
    int32_t x1_ = -1;
    int32_t y0_ = 0;
    int32_t y1_ = -1;
    std::vector<std::unique_ptr<SegmentData>> ring_;
    std::vector<std::unique_ptr<SegmentData>> pending_;
    SegmentStore store_;
};
