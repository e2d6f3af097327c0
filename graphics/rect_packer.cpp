/*
 * Packs rectangles into the smallest page found on a grid of candidate sizes. For each candidate,
 * PackRects restarts the split tree and inserts the rectangles in order. Insert searches the tree
 * depth first for a free leaf and hands it to PlainInsertAt, or to AlignedInsertAt when a cell
 * step is set. Nodes refer to each other by index in nodes_, whose storage is reused across
 * candidates through usedNodes_; Clear frees it before and after each packing.
 */
#include "graphics/rect_packer.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace
{
// Counts the step-wide cells touched by [at, at + size): at 10, size 20, step 16 gives 29 / 16 -
// 10 / 16 + 1 = 2, while at 0, size 16 gives 1.
int64_t CellsCovered(int64_t at, int64_t size, int64_t step)
{
    return (at + size - 1) / step - at / step + 1;
}
} // namespace

void qoRectPacker::Clear()
{
    nodes_.clear();
    nodes_.shrink_to_fit();
    stack_.clear();
    stack_.shrink_to_fit();
    usedNodes_ = 0;
}

int32_t qoRectPacker::NewNode(uint32_t top, uint32_t left, uint32_t bottom, uint32_t right)
{
    // Nodes of earlier candidates are recycled; the vector only grows past its block when needed.
    if (usedNodes_ == nodes_.size())
        nodes_.emplace_back();
    Node& n = nodes_[usedNodes_];
    n = Node{top, left, bottom, right, -1, -1, false};
    return static_cast<int32_t>(usedNodes_++);
}

int32_t qoRectPacker::PlainInsertAt(int32_t leaf, uint32_t w, uint32_t h)
{
    for (;;)
    {
        // A copy, not a reference: NewNode may grow nodes_ and move every node.
        const Node n = nodes_[leaf];
        const uint32_t W = n.right - n.left;
        const uint32_t H = n.bottom - n.top;
        // Only the first pass can fail, since each split's first child still holds w x h, so a
        // failure leaves the tree unchanged.
        if (w > W || h > H)
            return -1;
        if (w == W && h == H)
        {
            nodes_[leaf].used = true;
            return leaf;
        }
        int32_t first, second;
        // Cuts across the side with less spare room. Example: leaf 100 x 50, rectangle 30 x 20: 70
        // > 30 gives a 30-wide column, and in it 0 <= 30 gives a 20-tall piece, an exact fit.
        if (W - w <= H - h)
        {
            first = NewNode(n.top, n.left, n.top + h, n.right);
            second = NewNode(n.top + h, n.left, n.bottom, n.right);
        }
        else
        {
            first = NewNode(n.top, n.left, n.bottom, n.left + w);
            second = NewNode(n.top, n.left + w, n.bottom, n.right);
        }
        nodes_[leaf].first = first;
        nodes_[leaf].second = second;
        leaf = first;
    }
}

int32_t qoRectPacker::AlignedInsertAt(int32_t leaf, uint32_t w, uint32_t h)
{
    const int64_t s = cellStep_;
    for (;;)
    {
        const Node n = nodes_[leaf];
        const int64_t L = n.left;
        const int64_t T = n.top;
        // Distance to the next cell boundary: with step 16, left 10 gives 6 and left 32 gives 0.
        int64_t padX = (s - L % s) % s;
        int64_t padY = (s - T % s) % s;
        const bool needX = w > s && padX > 0 && align_;
        const bool needY = h > s && padY > 0 && align_;
        // Padding is kept on an axis only when alignment demands it or when it lowers the cells
        // touched; starting on a boundary touches the fewest cells, so padding never adds any.
        const bool sameX = CellsCovered(L, w, s) == CellsCovered(L + padX, w, s);
        const bool sameY = CellsCovered(T, h, s) == CellsCovered(T + padY, h, s);
        if (!needX && !needY && sameX && sameY)
            return PlainInsertAt(leaf, w, h);
        if (!needX && sameX)
            padX = 0;
        if (!needY && sameY)
            padY = 0;
        // Measured on the unsplit leaf, so a padded rectangle that cannot fit changes nothing.
        if (w + padX > n.right - n.left || h + padY > n.bottom - n.top)
            return -1;
        int32_t first, second;
        // The padding is cut off as an empty strip left free for later rectangles, and the loop
        // goes on in the rest, whose pad on that axis is now 0. Example: step 16, top 10, align
        // set, 20 tall: a 6-tall strip is cut and the rest starts at 16.
        if (padX <= padY)
        {
            first = NewNode(n.top, n.left, n.top + static_cast<uint32_t>(padY), n.right);
            second = NewNode(n.top + static_cast<uint32_t>(padY), n.left, n.bottom, n.right);
        }
        else
        {
            first = NewNode(n.top, n.left, n.bottom, n.left + static_cast<uint32_t>(padX));
            second = NewNode(n.top, n.left + static_cast<uint32_t>(padX), n.bottom, n.right);
        }
        nodes_[leaf].first = first;
        nodes_[leaf].second = second;
        leaf = second;
    }
}

int32_t qoRectPacker::Insert(uint32_t w, uint32_t h)
{
    // Depth-first, first child before second, without recursion so deep trees cannot exhaust the stack.
    stack_.clear();
    stack_.push_back(0);
    while (!stack_.empty())
    {
        // Second is pushed before first so first comes off next, which means the top or left part
        // of each split is tried first.
        const int32_t at = stack_.back();
        stack_.pop_back();
        const Node& n = nodes_[at];
        if (n.first >= 0)
        {
            stack_.push_back(n.second);
            stack_.push_back(n.first);
            continue;
        }
        if (n.used)
            continue;
        const int32_t placed = cellStep_ != 0 ? AlignedInsertAt(at, w, h) : PlainInsertAt(at, w, h);
        if (placed >= 0)
            return placed;
    }
    return -1;
}

uint32_t qoRectPacker::PackRects(uint32_t count, const ImageRect* input, ImageRect* output, uint32_t pageSize,
                                 uint32_t cellStep, bool align)
{
    Clear();
    // A plain placement adds at most four nodes, so this covers plain packing plus the root;
    // padding cuts can still make NewNode grow the vector.
    nodes_.reserve(static_cast<size_t>(count) * 4 + 1);
    cellStep_ = cellStep;
    align_ = align;
    std::vector<ImageRect> work(count);
    uint64_t best = 0;
    bool haveBest = false;
    // Candidates that cannot hold the rectangles, or cannot beat the best area found, are skipped
    // without building a tree; the winner is the same as trying them all.
    uint64_t totalArea = 0;
    int64_t widest = 0, tallest = 0;
    for (uint32_t k = 0; k < count; ++k)
    {
        const int64_t w = static_cast<int64_t>(input[k].right) - input[k].left;
        const int64_t h = static_cast<int64_t>(input[k].bottom) - input[k].top;
        if (w <= 0 || h <= 0)
            continue;
        totalArea += static_cast<uint64_t>(w) * static_cast<uint64_t>(h);
        widest = std::max(widest, w);
        tallest = std::max(tallest, h);
    }
    const float P = static_cast<float>(pageSize);
    for (int i = 0; i <= 32; ++i)
    {
        const float fi = static_cast<float>(i) / 32.0f;
        // Sides run from 1 at i = 0 to pageSize at i = 32; with pageSize 1024, i = 16 gives 512.5,
        // truncated to 512.
        const uint32_t width = static_cast<uint32_t>((1.0f - fi) + P * fi);
        for (int j = 0; j <= 32; ++j)
        {
            const float fj = static_cast<float>(j) / 32.0f;
            const uint32_t height = static_cast<uint32_t>((1.0f - fj) + P * fj);
            const uint64_t candidateArea = static_cast<uint64_t>(width) * height;
            // A candidate is skipped when it has too little area, a side shorter than the largest
            // rectangle, or an area no smaller than the best, since it cannot win.
            if (candidateArea < totalArea || width < widest || height < tallest ||
                (haveBest && candidateArea >= best))
                continue;
            // Drops the previous candidate's tree but keeps its storage; the root must be node 0,
            // where Insert starts.
            usedNodes_ = 0;
            NewNode(0, 0, height, width);
            bool ok = true;
            for (uint32_t k = 0; k < count && ok; ++k)
            {
                const int64_t w = static_cast<int64_t>(input[k].right) - input[k].left;
                const int64_t h = static_cast<int64_t>(input[k].bottom) - input[k].top;
                if (w <= 0 || h <= 0)
                {
                    // Empty or inverted rectangles use no page space and are reported as 1 x 1 at
                    // the origin.
                    work[k] = ImageRect{0, 0, 1, 1};
                    continue;
                }
                if (w > width || h > height)
                {
                    ok = false;
                    break;
                }
                const int32_t leaf = Insert(static_cast<uint32_t>(w), static_cast<uint32_t>(h));
                if (leaf < 0)
                {
                    ok = false;
                    break;
                }
                const Node& n = nodes_[leaf];
                work[k] = ImageRect{static_cast<int32_t>(n.top), static_cast<int32_t>(n.left),
                                    static_cast<int32_t>(n.top + h), static_cast<int32_t>(n.left + w)};
            }
            const uint64_t area = static_cast<uint64_t>(width) * height;
            // Only a strictly smaller area replaces the best, so among equal areas the first
            // tried, the narrowest, stays.
            if (ok && (!haveBest || area < best))
            {
                best = area;
                haveBest = true;
                for (uint32_t k = 0; k < count; ++k)
                    output[k] = work[k];
            }
        }
    }
    Clear();
    return best > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(best);
}
