#pragma once

#include "world/filth/filth_side_maps.h"
#include "world/segments/segment_events.h"

#include <unordered_map>

class qo_scene;

// The scene's side of streaming: entities of a segment that came in join the scene as streamed entities
// and leave it with their segment; each resident segment's filthy sides keep their resting emitters and
// their changes of the step here.
class SceneStreaming final : public SegmentEvents
{
public:
    explicit SceneStreaming(qo_scene& scene) : scene_(scene) {}
    SceneStreaming(const SceneStreaming&) = delete;
    SceneStreaming& operator=(const SceneStreaming&) = delete;

    // Hands the entities over, clears solid tiles without a sprite, then shows the segment's filth and
    // joins it with its resident neighbours'.
    void SegmentCameIn(SegmentData& segment) override;
    // Its entities are freed and leave the scene.
    void SegmentLeaving(SegmentData& segment) override;
    // Its resting emitters die.
    void SegmentDestroyed(const SegmentData& segment) override;

    // After the window update: the filth changes of the segments inside the border ring burst and are
    // forgotten, and non-persistent entities on the border ring leave the scene.
    void StepWindow();

    FilthSideMaps& FilthSidesOf(const SegmentData& segment) { return filthSides_[&segment]; }

private:
    void RemoveBorderEntities();

    qo_scene& scene_;
    std::unordered_map<const SegmentData*, FilthSideMaps> filthSides_;
};
