/*
 * Builds and runs a scene. A named scene gets segment streaming, a level folder, wind fluid and a
 * replay, and it loads its level file. An unnamed one gets only a render scene, drawing and, given
 * an audio service, an audio scene, so the world methods check segments_ first. Each update clears
 * the step's filth change record, moves the segment window to the camera's segment and refreshes
 * the fluid's obstacles around the camera. The scene is reference counted for scripts and reports
 * the script objects it holds to the garbage collector; releasing drops them and then its
 * segments.
 */
#include "world/scene/scene.h"

#include "audio/audio_scene.h"
#include "graphics/render_scene.h"
#include "world/drawing/scene_drawing.h"
#include "world/level_files/level_file_io.h"
#include "world/particles/fluid.h"
#include "world/particles/particle_engine.h"
#include "world/replay/replay.h"
#include "world/scene/scene_registry.h"
#include "world/scene/scene_tiles.h"
#include "world/segments/grid_maths.h"
#include "world/tiles/tile_access.h"

#include <algorithm>
#include <utility>

qo_scene::qo_scene(const Services& services, uint32_t layers, uint32_t subLayers, const std::string& name)
    : levelName(name), services_(services)
{
    // The layer count is kept in 1..kMaxLayers, so 0 layers gives 1, and every layer starts with
    // the default tile and segment size.
    layerCount_ = std::clamp<uint32_t>(layers, 1, qo_render_scene::kMaxLayers);
    layerTileSize_.assign(layerCount_, uint32_t(kTileSize));
    layerSegmentSize_.assign(layerCount_, uint32_t(kSegmentTiles));

    // Only a named scene becomes current and gets world state. The segments are reset and their
    // change map cleared before the level file loads into them, and a full garbage collection runs
    // once loading is done.
    if (!name.empty())
    {
        SetCurrentScene(this);
        segments_ = std::make_unique<SegmentManager>(layerCount_, ringSize_, &streaming_);
        // Where the game's own levels are saved.
        CreateLevelFolder(LevelLocation::Game);
        fluid_ = ScriptRef<qo_fluid>::Adopt(new qo_fluid());
        replay_ = std::make_unique<Replay>();
        segments_->Reset();
        segments_->Store().ClearChangeMap();
        LoadLevelFile(*this);
        RunFullCollection();
    }

    renderScene_ = ScriptRef<qo_render_scene>::Adopt(
        new qo_render_scene(services_.renderer, services_.spriteManager, layers, subLayers));
    if (services_.audio != nullptr)
    {
        audioScene_ = ScriptRef<qo_audio_scene>::Adopt(new qo_audio_scene(services_.audio));
    }
    drawing_ = std::make_unique<SceneDrawing>(*this);
    prepared_.reserve(kPreparedCapacity);
    filthChangeIndexes_.reserve(kFilthChangeCapacity);
    filthChangePositions_.reserve(kFilthChangeCapacity);
    // This comes after the render scene is created, so the camera reaches it as well as being
    // stored.
    set_camera(camera{0.0f, 0.0f, 1.0f, 0.0f});
}

qo_scene::~qo_scene()
{
    ForgetScene(this);
    ReleaseAllReferences(services_.engine);
}

void qo_scene::RunFullCollection()
{
    if (services_.engine != nullptr)
    {
        services_.engine->GarbageCollect(AngelScript::asGC_FULL_CYCLE);
    }
}

void qo_scene::RunCollectionSteps(int steps)
{
    // Each step is one incremental collection step, so steps of 0 or less do nothing.
    if (services_.engine != nullptr)
    {
        for (int i = 0; i < steps; ++i)
        {
            services_.engine->GarbageCollect(AngelScript::asGC_ONE_STEP);
        }
    }
}

void qo_scene::AddRef()
{
    refs_.AddRef();
}

void qo_scene::Release()
{
    // Release returns true when the last reference is gone; the scene then deletes itself, so the
    // caller must not touch it afterwards.
    if (refs_.Release())
    {
        delete this;
    }
}

void qo_scene::EnumReferences(AngelScript::asIScriptEngine* engine)
{
    // A null engine or unset member is skipped; entities are enumerated after the held objects.
    if (engine == nullptr)
    {
        return;
    }
    for (void* held : {static_cast<void*>(particleEngine_.get()), static_cast<void*>(renderScene_.get()),
                       static_cast<void*>(fluid_.get()), static_cast<void*>(audioScene_.get())})
    {
        if (held != nullptr)
        {
            engine->GCEnumCallback(held);
        }
    }
    EnumEntities(engine);
}

void qo_scene::ReleaseAllReferences(AngelScript::asIScriptEngine*)
{
    particleEngine_.reset();
    // The filth emitters are bound to the particle engine in set_particle_engine, so they are
    // unbound along with it.
    filthEmitters_.Bind(nullptr);
    renderScene_.reset();
    fluid_.reset();
    audioScene_.reset();
    ReleaseEntities();
    // Its segments free their entities, which this scene no longer lists.
    segments_.reset();
}

int32_t qo_scene::SegmentWorldSize(uint32_t layer) const
{
    // A layer out of range gets the default segment world size instead of indexing the per-layer
    // arrays.
    if (layer >= layerCount_)
    {
        return kSegmentWorldSize;
    }
    // Tile size times tiles per segment: 16-unit tiles and 32-tile segments give 512.
    return int32_t(layerTileSize_[layer] * layerSegmentSize_[layer]);
}

void qo_scene::update()
{
    // An unnamed scene has no segments, and so no world to update.
    if (!segments_)
    {
        return;
    }
    // The scripts read a step's filth changes after its update; a record kept for the scene's whole life
    // would be full after its first 128 changes.
    ClearFilthChanges();
    const int32_t size = SegmentWorldSize(kMainLayer);
    // Floor division makes negative positions round down: with size 512, x = -1 gives segment -1,
    // not 0.
    segments_->Update(FloorDiv(TruncateWorld(camera_.x), size), FloorDiv(TruncateWorld(camera_.y), size));
    streaming_.StepWindow();
    if (fluid_)
    {
        UpdateWindObstacles();
    }
}

void qo_scene::UpdateWindObstacles()
{
    const int32_t tile = layerCount_ > kMainLayer ? int32_t(layerTileSize_[kMainLayer]) : kTileSize;
    const int32_t tx = FloorDiv(TruncateWorld(camera_.x), tile);
    const int32_t ty = FloorDiv(TruncateWorld(camera_.y), tile);
    const int32_t halfWidth = qo_fluid::kWidth / 2;
    const int32_t halfHeight = qo_fluid::kHeight / 2;
    // The window spans kWidth by kHeight tiles centred on the camera's tile, given as row start,
    // column start, row end, column end.
    fluid_->window = {ty - halfHeight, tx - halfWidth, ty + halfHeight, tx + halfWidth};
    for (int32_t row = ty - halfHeight; row < ty + halfHeight; ++row)
    {
        for (int32_t column = tx - halfWidth; column < tx + halfWidth; ++column)
        {
            const TileCell cell = GetTile(*segments_, column, row, kMainLayer);
            // Only a solid tile whose shape angle is 0 blocks wind; sloped and empty tiles leave
            // the cell open.
            fluid_->SetObstacle(column, row, cell.Solid() && TileShapeOf(cell.Shape()).angle == 0);
        }
    }
}

void qo_scene::process_pending()
{
    if (segments_)
    {
        segments_->ProcessPending();
    }
    ApplyPendingEntities();
}

void qo_scene::set_camera(camera view)
{
    camera_ = view;
    // The camera is always kept, but the render scene receives it only when it has a renderer.
    if (renderScene_ && renderScene_->Renderer() != nullptr)
    {
        renderScene_->SetCamera(view.x, view.y, view.zoom, view.rotation);
    }
}

qo_render_scene* qo_scene::get_render_scene()
{
    return renderScene_.Share();
}

void qo_scene::set_particle_engine(qo_particle_engine* engine)
{
    if (segments_)
    {
        // The resting emitters belong to the engine being replaced, so all are killed before the
        // swap and placed again on the new engine.
        segments_->ForEachSegment([this](SegmentData& segment) { KillRestingEmitters(*this, segment); });
    }
    particleEngine_ = ScriptRef<qo_particle_engine>::Adopt(engine);
    filthEmitters_.Bind(engine);
    if (segments_)
    {
        segments_->ForEachSegment([this](SegmentData& segment) { PlaceRestingEmitters(*this, segment); });
    }
}

qo_fluid* qo_scene::get_fluid_wind()
{
    return fluid_.Share();
}

qo_audio_scene* qo_scene::get_audio_scene()
{
    return audioScene_.Share();
}

float qo_scene::get_star_scale_top() const
{
    // Without a render scene, the star getters answer 0 and the setters do nothing.
    return renderScene_ ? renderScene_->starScaleTop : 0.0f;
}
float qo_scene::get_star_scale_middle() const
{
    return renderScene_ ? renderScene_->starScaleMiddle : 0.0f;
}
float qo_scene::get_star_scale_bottom() const
{
    return renderScene_ ? renderScene_->starScaleBottom : 0.0f;
}
float qo_scene::get_star_gradient_middle() const
{
    return renderScene_ ? renderScene_->starGradientMiddle : 0.0f;
}
void qo_scene::set_star_scale_top(float value)
{
    if (renderScene_)
        renderScene_->starScaleTop = value;
}
void qo_scene::set_star_scale_middle(float value)
{
    if (renderScene_)
        renderScene_->starScaleMiddle = value;
}
void qo_scene::set_star_scale_bottom(float value)
{
    if (renderScene_)
        renderScene_->starScaleBottom = value;
}
void qo_scene::set_star_gradient_middle(float value)
{
    if (renderScene_)
        renderScene_->starGradientMiddle = value;
}

void qo_scene::set_layer_visible(uint32_t layer, bool visible)
{
    // Layers beyond the render scene's count are ignored.
    if (renderScene_ && layer < renderScene_->LayerCount())
    {
        renderScene_->Layer(layer).visible = visible ? 1 : 0;
    }
}

void qo_scene::set_layer_fog(uint32_t layer, uint32_t fog)
{
    if (renderScene_ && layer < renderScene_->LayerCount())
    {
        renderScene_->Layer(layer).fog = fog;
    }
}

void qo_scene::set_layer_scale(uint32_t layer, float scale)
{
    if (!renderScene_ || layer >= renderScene_->LayerCount())
    {
        return;
    }
    RenderLayer& record = renderScene_->Layer(layer);
    record.scale = scale;
    // Backdrop layers get parallax 2 / scale, so scale 4 gives 0.5 and scale 1 gives 2; layers
    // above kHighestBackdropLayer move with the camera at 1.
    record.parallax = layer > kHighestBackdropLayer ? 1.0f : 2.0f / scale;
}

float qo_scene::get_layer_scale(uint32_t layer) const
{
    if (!renderScene_ || layer >= renderScene_->LayerCount())
    {
        return 0.0f;
    }
    return renderScene_->Layer(layer).scale;
}

int32_t qo_scene::get_filth_change_index(int32_t i) const
{
    // Indices outside 0..count-1 give 0 rather than reading past the record.
    return i >= 0 && i < get_filth_change_count() ? filthChangeIndexes_[size_t(i)] : 0;
}

vec2 qo_scene::get_filth_change_position(int32_t i) const
{
    return i >= 0 && i < get_filth_change_count() ? filthChangePositions_[size_t(i)] : vec2{0.0f, 0.0f};
}

void qo_scene::RecordFilthChange(int32_t tileIndex, vec2 position)
{
    // At most kFilthChangeCapacity changes per step are kept. The two vectors grow together, so
    // entry i of each describes one change.
    if (filthChangeIndexes_.size() < kFilthChangeCapacity)
    {
        filthChangeIndexes_.push_back(tileIndex);
        filthChangePositions_.push_back(position);
    }
}

void qo_scene::ClearFilthChanges()
{
    filthChangeIndexes_.clear();
    filthChangePositions_.clear();
}

tile_info qo_scene::get_tile(int32_t x, int32_t y, uint32_t layer)
{
    tile_info tile;
    if (segments_)
    {
        tile.cell = GetTile(*segments_, x, y, layer);
    }
    return tile;
}

void qo_scene::set_tile(int32_t x, int32_t y, uint32_t layer, tile_info tile)
{
    if (segments_)
    {
        SetTile(*this, x, y, layer, tile.cell);
    }
}

void qo_scene::set_tile(int32_t x, int32_t y, uint32_t layer, bool solid, int16_t shape, uint8_t spriteSet,
                        uint8_t spriteTile, uint8_t palette)
{
    tile_info tile;
    tile.cell = TileCell::Make(solid, shape, spriteSet, spriteTile, palette);
    // Builds the cell and goes through the tile_info overload, so the same segment check applies.
    set_tile(x, y, layer, tile);
}

uint32_t qo_scene::get_segment_level_uid(int32_t x, int32_t y)
{
    return segments_ ? segments_->GetSegmentLevelUid(x, y) : 0;
}

void qo_scene::set_segment_level_uid(int32_t x, int32_t y, uint32_t uid)
{
    if (segments_)
    {
        segments_->SetSegmentLevelUid(x, y, uid);
    }
}

level_stats qo_scene::get_level_stats(uint32_t)
{
    // The uint argument is ignored; the stats come from the segment manager, or are zero without
    // one.
    return segments_ ? segments_->GetLevelStats() : level_stats{};
}
