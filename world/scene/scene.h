#pragma once

#include "core/bit_stream.h"
#include "core/collected_ref_count.h"
#include "core/level_location.h"
#include "core/value_types.h"
#include "world/collision/collision_grid.h"
#include "world/collision/collision_results.h"
#include "world/filth/filth_emitters.h"
#include "world/particles/script_ref.h"
#include "world/scene/scene_streaming.h"
#include "world/segments/segment_manager.h"
#include "world/tiles/tile_info.h"

#include <angelscript.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class qoAudio;
class qoRenderer;
class qoSpriteManager;
class qo_audio_scene;
class qo_entity;
class qo_fluid;
class Replay;
class qo_particle_engine;
class qo_prop;
class qo_render_scene;
class SceneDrawing;
class ScriptHost;

// The level world the scripts create and drive: name, camera, the streamed segment grid, the render and
// audio scenes, the entity lists and the words the level file keeps. A scene made with a level name is a
// full level and the current scene; one made with an empty name has no segment grid and answers every
// world call with an empty result.
//
// Garbage collected: the low 31 bits of the count word are the count, bit 31 the collector's flag.
class qo_scene
{
public:
    struct Services
    {
        qoRenderer* renderer = nullptr;
        qoSpriteManager* spriteManager = nullptr;
        ScriptHost* scriptHost = nullptr;
        qoAudio* audio = nullptr;
        // Runs the full collections of a level load; null where no script engine is involved.
        AngelScript::asIScriptEngine* engine = nullptr;
    };

    static constexpr uint32_t kHighestBackdropLayer = 5;
    static constexpr uint32_t kPreparedCapacity = 4096;
    static constexpr uint32_t kFilthChangeCapacity = 128;
    static constexpr float kSideCollisionFactor = 0.6f;

    qo_scene(const Services& services, uint32_t layers, uint32_t subLayers, const std::string& name);
    qo_scene(const qo_scene&) = delete;
    qo_scene& operator=(const qo_scene&) = delete;

    // Garbage-collector behaviours.
    void AddRef();
    void Release();
    int GetRefCount() const { return refs_.Count(); }
    void SetGCFlag() { refs_.SetGCFlag(); }
    bool GetGCFlag() const { return refs_.GCFlag(); }
    void EnumReferences(AngelScript::asIScriptEngine* engine);
    void ReleaseAllReferences(AngelScript::asIScriptEngine* engine);

    // Per frame.
    void update();
    void process_pending();
    void set_camera(camera view);
    camera get_camera() const { return camera_; }

    // Owned sub-objects, each returned with a reference for the caller; null once released.
    qo_render_scene* get_render_scene();
    qo_audio_scene* get_audio_scene();
    // Null for a scene without a level.
    qo_fluid* get_fluid_wind();
    // Takes over the caller's reference (null unbinds); level loads and restores clear its emitters. Binds
    // the filth emitter kinds by name and moves the resting filth emitters over to the new engine.
    void set_particle_engine(qo_particle_engine* engine);
    qo_particle_engine* ParticleEngine() const { return particleEngine_.get(); }
    const FilthEmitterTables& FilthEmitters() const { return filthEmitters_; }
    // What the scene keeps about a resident segment's filthy sides.
    FilthSideMaps& FilthSidesOf(const SegmentData& segment) { return streaming_.FilthSidesOf(segment); }

    // Star settings of the render scene.
    float get_star_scale_top() const;
    float get_star_scale_middle() const;
    float get_star_scale_bottom() const;
    float get_star_gradient_middle() const;
    void set_star_scale_top(float value);
    void set_star_scale_middle(float value);
    void set_star_scale_bottom(float value);
    void set_star_gradient_middle(float value);

    // Render layer settings; a layer past the render scene's count is ignored (and reads scale 0).
    void set_layer_visible(uint32_t layer, bool visible);
    void set_layer_fog(uint32_t layer, uint32_t fog);
    void set_layer_scale(uint32_t layer, float scale);
    float get_layer_scale(uint32_t layer) const;

    // The filth changes recorded since the step began (update() empties the record); indexes outside the
    // list read 0 and (0, 0).
    int32_t get_filth_change_count() const { return int32_t(filthChangeIndexes_.size()); }
    int32_t get_filth_change_index(int32_t i) const;
    vec2 get_filth_change_position(int32_t i) const;
    // Keeps the first 128 changes; later ones are dropped.
    void RecordFilthChange(int32_t tileIndex, vec2 position);
    void ClearFilthChanges();

    // Tiles, through the resident segments.
    tile_info get_tile(int32_t x, int32_t y, uint32_t layer);
    void set_tile(int32_t x, int32_t y, uint32_t layer, tile_info tile);
    void set_tile(int32_t x, int32_t y, uint32_t layer, bool solid, int16_t shape, uint8_t spriteSet,
                  uint8_t spriteTile, uint8_t palette);

    // Entities and props. Each borrows the handle it is given (the script bindings release it).
    // add_entity lists the entity for prepare_step and prepare_draw when `unlisted` is 0; a full list (4096)
    // takes no more.
    void add_entity(qo_entity* entity, int32_t unlisted);
    // Queues an entity of this scene for removal from its segment.
    void remove_entity(qo_entity* entity);
    // Queues the entity for its segment; a persistent one gets a uid (when it has none) and a uid map entry.
    void add_entity_streaming(qo_entity* entity, bool persist);
    // Takes out the entities still waiting to be put into a segment: when the world they came from is
    // replaced, the next pending step would put them into the new one.
    void DropPendingAdds();
    // The script object of the entity with that uid, with a reference for the caller, or null.
    AngelScript::asIScriptObject* get_entity_by_uid(uint32_t uid);
    // Stores the prop in the resident segment (or, for backdrop layer groups, the block) holding its
    // position, once; a prop without an id gets the next one.
    void add_prop(qo_prop* prop);
    void remove_prop(qo_prop* prop);

    // Prepared lists: each refills the list (4096 at most) and returns its length.
    int32_t prepare_all();
    int32_t prepare_step();
    int32_t prepare_draw();
    int32_t prepare_step_initialise();
    int32_t prepare_step_stream_out();
    // The i-th listed script object with a reference for the caller, or null outside the list.
    AngelScript::asIScriptObject* get_prepared_element(int32_t i);

    const std::vector<qo_entity*>& Entities() const { return entities_; }
    const std::vector<qo_entity*>& PendingEntities() const { return pendingEntities_; }
    const std::map<uint32_t, qo_entity*>& EntitiesByUid() const { return entitiesByUid_; }
    // Tile, prop and star drawing, and its lookup tables.
    SceneDrawing& Drawing() { return *drawing_; }
    void DrawProp(const qo_prop& prop);
    // The prop's sprite around its position, before rotation and scale: top, left, bottom, right.
    qo_rectangle GetPropSpriteRect(const qo_prop& prop);

    uint32_t get_segment_level_uid(int32_t x, int32_t y);
    void set_segment_level_uid(int32_t x, int32_t y, uint32_t uid);
    level_stats get_level_stats(uint32_t);

    // Null for a scene without a level.
    SegmentManager* Segments() const { return segments_.get(); }
    qo_render_scene* RenderScene() const { return renderScene_.get(); }
    qo_fluid* Fluid() const { return fluid_.get(); }
    // The level's replay; null for a scene without a level.
    Replay* GetReplay() const { return replay_.get(); }
    uint32_t LayerCount() const { return layerCount_; }
    AngelScript::asIScriptEngine* Engine() const { return services_.engine; }
    const Services& GetServices() const { return services_; }

    // The collections of a level load, and the single steps of an in-memory checkpoint.
    void RunFullCollection();
    void RunCollectionSteps(int steps);
    // The entities' collision shapes, and the answers of the last collision query.
    CollisionGrid& Collisions() { return collisionGrid_; }
    CollisionResultList& CollisionResults() { return collisionResults_; }

    std::string levelName;
    LevelLocation levelLocation = LevelLocation::Game;
    // The level words the level file keeps.
    uint32_t levelValueA = 1;
    uint32_t nextEntityUid = 11;
    uint32_t nextPropId = 111;

    // The level's preview picture (PNG bytes) from its file; empty when it has none.
    std::vector<uint8_t> levelPicture;

    // The level's persisted script object between a checkpoint or backup and its load.
    qoBitStream checkpointStream;
    qoBitStream backupStream;

private:
    ~qo_scene();
    // Marks the wind's cells over full-square main-layer tiles as obstacles, around the camera.
    void UpdateWindObstacles();
    // World units per tile and tiles per segment of a layer (48 and 16 unless the layer is missing).
    int32_t SegmentWorldSize(uint32_t layer) const;
    // The pending entity step of process_pending.
    void ApplyPendingEntities();
    // Releases every entity reference of the scene's own lists, and the prepared objects.
    void ReleaseEntities();
    void EnumEntities(AngelScript::asIScriptEngine* engine);
    // The list that holds the prop now (the segment or block at its home), or null.
    SegmentData* PropHome(const qo_prop& prop);
    // The prepared list: emptied, and appended to up to its capacity.
    void ClearPrepared();
    void Prepare(const qo_entity& entity);
    // The listed entities of the scene's list, then the state-1 entities of the segments around the
    // camera (with `testPosition`, only those inside their segment's grown square).
    void PrepareListedAndNearby(bool testPosition);

    CollectedRefCount refs_;
    Services services_;
    camera camera_{0.0f, 0.0f, 1.0f, 0.0f};
    uint32_t layerCount_ = 1;
    std::vector<uint32_t> layerTileSize_;
    std::vector<uint32_t> layerSegmentSize_;
    int32_t ringSize_ = SegmentManager::kDefaultRingSize;

    // Declared before the segments, which report to it until they are gone.
    SceneStreaming streaming_{*this};
    std::unique_ptr<SegmentManager> segments_;
    std::unique_ptr<Replay> replay_;
    ScriptRef<qo_render_scene> renderScene_;
    ScriptRef<qo_audio_scene> audioScene_;
    ScriptRef<qo_fluid> fluid_;
    ScriptRef<qo_particle_engine> particleEngine_;
    FilthEmitterTables filthEmitters_;
    std::unique_ptr<SceneDrawing> drawing_;

    // Entities and their lists: the scene's own list, the adds and removes waiting for a segment, and
    // the persistent streamed entities by uid, one reference in each.
    std::vector<qo_entity*> entities_;
    std::vector<qo_entity*> pendingEntities_;
    std::map<uint32_t, qo_entity*> entitiesByUid_;
    // The script objects the prepare operations list for the step and draw loops (one reference each, so
    // an entity dropped while the scripts walk the list stays readable).
    std::vector<AngelScript::asIScriptObject*> prepared_;
    std::vector<AngelScript::asIScriptObject*> preparedSpare_;
    CollisionResultList collisionResults_;
    CollisionGrid collisionGrid_;

    std::vector<int32_t> filthChangeIndexes_;
    std::vector<vec2> filthChangePositions_;
};
