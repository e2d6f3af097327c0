#pragma once

#include "graphics/image.h"

#include <cstdint>
#include <vector>

// Places rectangles, in the order given, into one page by splitting free space as a tree of halves,
// searching a 33 x 33 grid of page sizes up to pageSize for the smallest area that holds them all.
class qoRectPacker
{
public:
    // Returns the winning page's area, or 0 when no candidate held every rectangle (output untouched).
    // Only the sizes of the inputs count; outputs are page positions. With a non-zero cell step,
    // rectangles avoid straddling more step x step cells than needed, and with align set, those wider
    // (or taller) than one cell start on a cell boundary.
    uint32_t PackRects(uint32_t count, const ImageRect* input, ImageRect* output, uint32_t pageSize,
                       uint32_t cellStep, bool align);
    void Clear();

private:
    struct Node
    {
        uint32_t top = 0, left = 0, bottom = 0, right = 0;
        int32_t first = -1, second = -1;
        bool used = false;
    };

    int32_t NewNode(uint32_t top, uint32_t left, uint32_t bottom, uint32_t right);
    int32_t Insert(uint32_t w, uint32_t h);
    int32_t PlainInsertAt(int32_t leaf, uint32_t w, uint32_t h);
    int32_t AlignedInsertAt(int32_t leaf, uint32_t w, uint32_t h);

    std::vector<Node> nodes_;
    uint32_t usedNodes_ = 0;
    uint32_t cellStep_ = 0;
    bool align_ = false;
    std::vector<int32_t> stack_;
};
