#pragma once

#include "core/registration_check.h"

#include <angelscript.h>

// Registers T as a plain-data script value type. `abiFlags` says how the native calling convention passes
// it by value (all integers, all floats), where scripts pass it to or get it from engine functions.
template <typename T>
void RegisterPodType(AngelScript::asIScriptEngine* engine, const char* name,
                     AngelScript::asDWORD abiFlags = 0)
{
    using namespace AngelScript;
    CheckRegistration(engine->RegisterObjectType(name, sizeof(T),
                                                 asOBJ_VALUE | asOBJ_POD | asGetTypeTraits<T>() | abiFlags),
                      name);
}
