#pragma once

class SegmentData;

// What streaming reports about the segments it builds from the store, to the world that holds them. The
// scene implements it: it takes over the entities of a segment that came in and shows its filth, and lets
// go of both when the segment goes.
class SegmentEvents
{
public:
    // A segment built from the store has entered the window (in the order the window update built them).
    virtual void SegmentCameIn(SegmentData& segment) = 0;
    // A segment is leaving the world, with whatever it still holds; it is destroyed right after.
    virtual void SegmentLeaving(SegmentData& segment) = 0;
    // The segment is gone: nothing may be kept for it.
    virtual void SegmentDestroyed(const SegmentData& segment) = 0;

protected:
    ~SegmentEvents() = default;
};
