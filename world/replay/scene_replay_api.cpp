/*
 * Binds the scene's replay calls for scripts. Each function takes the scene first
 * (asCALL_CDECL_OBJFIRST), asks it for its Replay and forwards the call. When the scene has none,
 * setters do nothing and getters return zeroed values or empty strings. qo_scene, replay_state and
 * replay_frame must already be registered.
 */
#include "world/replay/scene_replay_api.h"

#include "core/registration_check.h"
#include "core/script_binding.h"
#include "world/replay/replay.h"
#include "world/scene/scene.h"

#include <string>

using namespace AngelScript;

namespace
{
void StartRecording(qo_scene* scene, uint32_t character, const std::string& levelName)
{
    if (Replay* replay = scene->GetReplay())
        replay->StartRecording(character, levelName);
}

void FinishRecording(qo_scene* scene)
{
    if (Replay* replay = scene->GetReplay())
        replay->FinishRecording();
}

void StartPlayback(qo_scene* scene)
{
    if (Replay* replay = scene->GetReplay())
        replay->StartPlayback();
}

// The script's replay_next_frame advances the input channels by one step; frame lists are read
// separately, by index.
void NextFrame(qo_scene* scene)
{
    if (Replay* replay = scene->GetReplay())
        replay->StepInputChannels();
}

replay_state GetState(qo_scene* scene)
{
    const Replay* replay = scene->GetReplay();
    // A value-initialized replay_state has every intent 0, so a scene without a replay reads as no
    // input.
    return replay != nullptr ? replay->GetState() : replay_state{};
}

void SetState(qo_scene* scene, const replay_state& state)
{
    if (Replay* replay = scene->GetReplay())
        replay->SetState(state);
}

uint32_t GetUid(qo_scene* scene, uint32_t uid)
{
    Replay* replay = scene->GetReplay();
    // Without a replay the answer is 0, which no list index takes, since lists are numbered from
    // 1.
    return replay != nullptr ? replay->GetUid(uid) : 0;
}

void AddFrame(qo_scene* scene, uint32_t index, const replay_frame& frame)
{
    if (Replay* replay = scene->GetReplay())
        replay->AddReplayFrame(index, frame);
}

replay_frame GetFrame(qo_scene* scene, uint32_t index)
{
    Replay* replay = scene->GetReplay();
    // The zeroed replay_frame has is_valid 0, the same as a step with no recorded frame.
    return replay != nullptr ? replay->GetReplayFrame(index) : replay_frame{};
}

std::string GetUserName(qo_scene* scene)
{
    const Replay* replay = scene->GetReplay();
    return replay != nullptr ? replay->GetUserName() : std::string();
}

std::string GetLevelName(qo_scene* scene)
{
    const Replay* replay = scene->GetReplay();
    return replay != nullptr ? replay->GetLevelName() : std::string();
}

uint32_t GetCharacter(qo_scene* scene)
{
    const Replay* replay = scene->GetReplay();
    return replay != nullptr ? replay->GetCharacter() : 0;
}

} // namespace

void RegisterSceneReplayApi(asIScriptEngine* engine)
{
    // Each declaration must match its wrapper's signature minus the leading scene pointer, which
    // AngelScript passes as the object.
    const ScriptMethod methods[] = {
        {"void replay_start_recording(uint, const string &in)", asFUNCTION(StartRecording),
         asCALL_CDECL_OBJFIRST},
        {"void replay_finish_recording()", asFUNCTION(FinishRecording), asCALL_CDECL_OBJFIRST},
        {"void replay_start_playback()", asFUNCTION(StartPlayback), asCALL_CDECL_OBJFIRST},
        {"void replay_next_frame()", asFUNCTION(NextFrame), asCALL_CDECL_OBJFIRST},
        {"replay_state replay_get_state()", asFUNCTION(GetState), asCALL_CDECL_OBJFIRST},
        {"void replay_set_state( const replay_state &in)", asFUNCTION(SetState), asCALL_CDECL_OBJFIRST},
        {"uint replay_get_uid( uint )", asFUNCTION(GetUid), asCALL_CDECL_OBJFIRST},
        {"void replay_add_frame( uint, const replay_frame &in)", asFUNCTION(AddFrame), asCALL_CDECL_OBJFIRST},
        {"replay_frame replay_get_frame( uint )", asFUNCTION(GetFrame), asCALL_CDECL_OBJFIRST},
        {"string replay_get_user_name()", asFUNCTION(GetUserName), asCALL_CDECL_OBJFIRST},
        {"string replay_get_level_name()", asFUNCTION(GetLevelName), asCALL_CDECL_OBJFIRST},
        {"uint replay_get_character()", asFUNCTION(GetCharacter), asCALL_CDECL_OBJFIRST},
    };
    RegisterMethods(engine, "qo_scene", methods);
}
