#pragma once

#include "script/engine_api.h"

#include <angelscript.h>

#include <cstdint>
#include <initializer_list>
#include <string>

// One script method of a type, with the calling convention of the function behind it.
struct ScriptMethod
{
    const char* declaration;
    AngelScript::asSFuncPtr function;
    AngelScript::asDWORD convention = AngelScript::asCALL_THISCALL;
};

inline void RegisterMethods(AngelScript::asIScriptEngine* engine, const char* type,
                            std::initializer_list<ScriptMethod> methods)
{
    for (const ScriptMethod& method : methods)
        CheckRegistration(
            engine->RegisterObjectMethod(type, method.declaration, method.function, method.convention),
            method.declaration);
}

// The addref and release behaviours of a reference-counted type T (AddRef / Release).
template <typename T> void RegisterRefCounting(AngelScript::asIScriptEngine* engine, const char* type)
{
    using namespace AngelScript;
    CheckRegistration(engine->RegisterObjectBehaviour(type, asBEHAVE_ADDREF, "void f()", asMETHOD(T, AddRef),
                                                      asCALL_THISCALL),
                      std::string(type) + " addref");
    CheckRegistration(engine->RegisterObjectBehaviour(type, asBEHAVE_RELEASE, "void f()",
                                                      asMETHOD(T, Release), asCALL_THISCALL),
                      std::string(type) + " release");
}

// Refuses an index a script passed that lies past the end: raises "Index out of bounds" on the running
// script and answers false.
bool ScriptIndexInRange(uint32_t index, uint32_t count);
