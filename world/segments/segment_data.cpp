/*
 * Backs a resident segment. Its tile layers and filth table are allocated on first write and
 * addressed through one clamped index. Props and entities are kept as reference-counted pointers,
 * with the segment holding one reference to each. Add takes a reference, Remove drops it, and Take
 * hands it to the caller without releasing it; an entity's `segment` pointer is set or cleared
 * along with the list.
 */
#include "world/segments/segment_data.h"

#include "world/entities/entity.h"
#include "world/props/prop.h"

#include <algorithm>
#include <utility>

// Size is raised to at least 1, so that size_ - 1 in Index cannot wrap.
SegmentData::SegmentData(int32_t x, int32_t y, uint32_t size, uint32_t layerCount)
    : x_(x), y_(y), size_(std::max<uint32_t>(size, 1)), layers_(layerCount)
{
}

SegmentData::~SegmentData()
{
    for (qo_prop* prop : props_)
    {
        prop->Release();
    }
    // Taken out first: a script destructor that runs on the last release must not find them here.
    const std::vector<qo_entity*> entities = std::move(entities_);
    // A moved-from vector is left in an unspecified state, so it is emptied explicitly.
    entities_.clear();
    for (qo_entity* entity : entities)
    {
        entity->segment = nullptr;
        entity->Release();
    }
}

uint32_t SegmentData::Index(int32_t x, int32_t y) const
{
    // Compared as unsigned, so a negative coordinate clamps to the far side as well.
    const uint32_t cx = std::min<uint32_t>(uint32_t(x), size_ - 1);
    const uint32_t cy = std::min<uint32_t>(uint32_t(y), size_ - 1);
    return cy * size_ + cx;
}

TileCell SegmentData::Cell(uint32_t layer, int32_t x, int32_t y) const
{
    // An absent layer reads as an empty cell instead of being allocated.
    if (!HasLayer(layer))
    {
        return TileCell{};
    }
    return layers_[layer][Index(x, y)];
}

void SegmentData::SetCell(uint32_t layer, int32_t x, int32_t y, const TileCell& cell)
{
    // Layers past the count are ignored, never grown.
    if (layer >= layers_.size())
    {
        return;
    }
    if (!layers_[layer])
    {
        layers_[layer] = std::make_unique<TileCell[]>(size_t(size_) * size_);
    }
    layers_[layer][Index(x, y)] = cell;
    // Both change flags are raised, and ClearChanged lowers them together.
    changed_[0] = changed_[1] = 1;
}

FilthEntry SegmentData::Filth(int32_t x, int32_t y) const
{
    return filth_ ? filth_[Index(x, y)] : FilthEntry{};
}

void SegmentData::SetFilth(int32_t x, int32_t y, const FilthEntry& entry)
{
    if (!filth_)
    {
        filth_ = std::make_unique<FilthEntry[]>(size_t(size_) * size_);
    }
    filth_[Index(x, y)] = entry;
    changed_[0] = changed_[1] = 1;
}

void SegmentData::AddProp(qo_prop* prop)
{
    prop->AddRef();
    props_.push_back(prop);
}

bool SegmentData::RemoveProp(qo_prop* prop)
{
    const auto it = std::find(props_.begin(), props_.end(), prop);
    if (it == props_.end())
    {
        return false;
    }
    props_.erase(it);
    prop->Release();
    return true;
}

qo_prop* SegmentData::FindProp(uint32_t id) const
{
    const auto it =
        std::find_if(props_.begin(), props_.end(), [id](const qo_prop* p) { return p->id == id; });
    return it == props_.end() ? nullptr : *it;
}

qo_prop* SegmentData::TakeProp(size_t index)
{
    qo_prop* prop = props_[index];
    // The index must be below the prop count. The prop is not released, so the caller now owns its
    // reference.
    props_.erase(props_.begin() + std::ptrdiff_t(index));
    return prop;
}

void SegmentData::AddEntity(qo_entity* entity)
{
    entity->AddRef();
    entity->segment = this;
    entities_.push_back(entity);
}

bool SegmentData::RemoveEntity(qo_entity* entity)
{
    const auto it = std::find(entities_.begin(), entities_.end(), entity);
    if (it == entities_.end())
    {
        return false;
    }
    entities_.erase(it);
    entity->segment = nullptr;
    entity->Release();
    return true;
}

qo_entity* SegmentData::FindEntity(uint32_t uid) const
{
    const auto it =
        std::find_if(entities_.begin(), entities_.end(), [uid](const qo_entity* e) { return e->uid == uid; });
    return it == entities_.end() ? nullptr : *it;
}

qo_entity* SegmentData::TakeEntity(size_t index)
{
    qo_entity* entity = entities_[index];
    entities_.erase(entities_.begin() + std::ptrdiff_t(index));
    entity->segment = nullptr;
    return entity;
}
