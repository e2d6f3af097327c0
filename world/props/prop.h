#pragma once

#include <cstdint>

// A static level decoration: position, rotation, scale and sprite selection, stored in the segment (or,
// for the backdrop layer groups, the block) that holds its position. Reference counted.
class qo_prop
{
public:
    qo_prop() = default;
    qo_prop(const qo_prop&) = delete;
    qo_prop& operator=(const qo_prop&) = delete;

    void AddRef() { ++refCount_; }
    void Release()
    {
        if (--refCount_ == 0)
            delete this;
    }
    uint32_t RefCount() const { return refCount_; }

    uint32_t id = 0;
    float x = 0.0f;
    float y = 0.0f;
    float rotation = 0.0f;
    float scale_x = 1.0f;
    float scale_y = 1.0f;
    uint32_t prop_set = 0;
    uint32_t prop_group = 0;
    uint32_t prop_index = 0;
    uint32_t palette = 0;
    uint32_t layer_group = 0;
    uint32_t layer_sub = 0;
    // The segment, or block for backdrop layer groups, that holds the prop.
    int32_t home_x = 0;
    int32_t home_y = 0;

private:
    ~qo_prop() = default;
    uint32_t refCount_ = 1;
};
