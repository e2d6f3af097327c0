#pragma once

#include <angelscript.h>

// Registers qo_particle_engine, qo_particle_emitter, qo_global_emitter, qo_particle_type and qo_fluid, in
// that order, then the particle type's properties, then their methods and behaviours. Needs the render
// scene and audio registrations first: the engine's factory takes their types.
void RegisterParticleApi(AngelScript::asIScriptEngine* engine);
