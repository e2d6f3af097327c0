#pragma once

#include <angelscript.h>

// The pieces RegisterParticleApi runs once every type is declared.
void RegisterParticleTypeProperties(AngelScript::asIScriptEngine* engine);
void RegisterParticleDataMethods(AngelScript::asIScriptEngine* engine);
void RegisterFluidMethods(AngelScript::asIScriptEngine* engine);
