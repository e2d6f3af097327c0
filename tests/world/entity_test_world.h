#pragma once

// Header-only: every .cpp in this folder is a test program of its own.
//
// A real script engine with the world registered, a script entity class "thing" made at a position, and a
// full-level scene driven from C++.

#include "audio/audio_scene_api.h"
#include "graphics/render_scene_api.h"
#include "world/entities/entity.h"
#include "world/particles/particle_api.h"
#include "world/scene/scene.h"
#include "world/scene/scene_api.h"

#include "tests/support/script_test_engine.h"
#include "tests/world/entity_class.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

inline void RegisterWorld(AngelScript::asIScriptEngine* engine)
{
    RegisterRenderSceneApi(engine);
    RegisterAudioSceneApi(engine);
    RegisterParticleApi(engine);
    RegisterEntityApi(engine);
    RegisterSceneApi(engine);
}

inline const std::string kThingSource =
    EntityClass("thing", "", "float px, float py", "x = px; y = py;") + R"(
qo_entity@ make(float x, float y) { thing t(x, y); return t.self; }
void fill(qo_scene@ s, int count, bool streamed)
{
    for (int i = 0; i < count; ++i)
    {
        thing t(100, 100);
        if (streamed) s.add_entity_streaming(t.self, false); else s.add_entity(t.self, 0);
    }
}
)";

class EntityWorld : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(script_.Compile(kThingSource)) << script_.messages();
        qo_scene::Services services;
        services.engine = script_.engine();
        scene_ = new qo_scene(services, 21, 25, "level");
        // As the script factory does: the collector must see the scene to break cycles through it.
        script_.engine()->NotifyGarbageCollectorOfNewObject(scene_,
                                                            script_.engine()->GetTypeInfoByName("qo_scene"));
        scene_->update();
    }

    void TearDown() override
    {
        for (qo_entity* entity : made_)
        {
            entity->Release();
        }
        if (scene_ != nullptr)
        {
            scene_->Release();
        }
        // The context keeps the last return value.
        script_.context()->Unprepare();
        // Everything the test made is garbage now; whatever a list or segment failed to let go of stays.
        script_.engine()->GarbageCollect(AngelScript::asGC_FULL_CYCLE);
        AngelScript::asUINT alive = 0;
        script_.engine()->GetGCStatistics(&alive);
        EXPECT_EQ(alive, 0u) << "objects left alive";
    }

    // A new entity at (x, y), held by the test.
    qo_entity* Make(float x, float y)
    {
        const std::string outcome = script_.Run("qo_entity@ make(float, float)",
                                                [&](AngelScript::asIScriptContext* context)
                                                {
                                                    context->SetArgFloat(0, x);
                                                    context->SetArgFloat(1, y);
                                                });
        EXPECT_EQ(outcome, "");
        auto* entity = static_cast<qo_entity*>(script_.context()->GetReturnObject());
        EXPECT_NE(entity, nullptr);
        if (entity != nullptr)
        {
            entity->AddRef();
            made_.push_back(entity);
        }
        return entity;
    }

    static float& X(qo_entity* entity)
    {
        return *static_cast<float*>(entity->Object()->GetAddressOfProperty(2));
    }

    SegmentData* Segment(int32_t x, int32_t y) { return scene_->Segments()->FindSegment(x, y); }

    ScriptTestEngine script_{RegisterWorld};
    qo_scene* scene_ = nullptr;
    std::vector<qo_entity*> made_;
};
