#pragma once

#include "core/registration_check.h"

#include <angelscript.h>

#include <initializer_list>
#include <span>

// Script registrations written as tables, one entry per declaration; every result is checked
// (CheckRegistration) under the entry's declaration, in the table's order.

// A global function; a method called as a global names its object.
struct ScriptFunction
{
    const char* declaration;
    AngelScript::asSFuncPtr function;
    AngelScript::asDWORD convention = AngelScript::asCALL_CDECL;
    void* object = nullptr;
};

// A method of a type, with the calling convention of the function behind it.
struct ScriptMethod
{
    const char* declaration;
    AngelScript::asSFuncPtr function;
    AngelScript::asDWORD convention = AngelScript::asCALL_THISCALL;
};

struct ScriptProperty
{
    const char* declaration;
    int byteOffset;
};

struct ScriptBehaviour
{
    AngelScript::asEBehaviours behaviour;
    const char* declaration;
    AngelScript::asSFuncPtr function;
    AngelScript::asDWORD convention = AngelScript::asCALL_THISCALL;
};

void RegisterGlobalFunctions(AngelScript::asIScriptEngine* engine, std::span<const ScriptFunction> functions);
void RegisterMethods(AngelScript::asIScriptEngine* engine, const char* type,
                     std::span<const ScriptMethod> methods);
void RegisterProperties(AngelScript::asIScriptEngine* engine, const char* type,
                        std::span<const ScriptProperty> properties);
void RegisterBehaviours(AngelScript::asIScriptEngine* engine, const char* type,
                        std::span<const ScriptBehaviour> behaviours);

inline void RegisterGlobalFunctions(AngelScript::asIScriptEngine* engine,
                                    std::initializer_list<ScriptFunction> functions)
{
    RegisterGlobalFunctions(engine, std::span(functions.begin(), functions.size()));
}
inline void RegisterMethods(AngelScript::asIScriptEngine* engine, const char* type,
                            std::initializer_list<ScriptMethod> methods)
{
    RegisterMethods(engine, type, std::span(methods.begin(), methods.size()));
}
inline void RegisterProperties(AngelScript::asIScriptEngine* engine, const char* type,
                               std::initializer_list<ScriptProperty> properties)
{
    RegisterProperties(engine, type, std::span(properties.begin(), properties.size()));
}
inline void RegisterBehaviours(AngelScript::asIScriptEngine* engine, const char* type,
                               std::initializer_list<ScriptBehaviour> behaviours)
{
    RegisterBehaviours(engine, type, std::span(behaviours.begin(), behaviours.size()));
}

// The addref and release behaviours of a reference-counted type T (AddRef / Release).
template <typename T> void RegisterRefCounting(AngelScript::asIScriptEngine* engine, const char* type)
{
    using namespace AngelScript;
    RegisterBehaviours(engine, type,
                       {
                           {asBEHAVE_ADDREF, "void f()", asMETHOD(T, AddRef)},
                           {asBEHAVE_RELEASE, "void f()", asMETHOD(T, Release)},
                       });
}

// The factory and the seven collector behaviours of a garbage-collected type T (AddRef, Release,
// GetRefCount, SetGCFlag, GetGCFlag, EnumReferences, ReleaseAllReferences).
template <typename T>
void RegisterCollectedBehaviours(AngelScript::asIScriptEngine* engine, const char* type,
                                 const char* factoryDeclaration, const AngelScript::asSFuncPtr& factory)
{
    using namespace AngelScript;
    RegisterBehaviours(engine, type,
                       {
                           {asBEHAVE_FACTORY, factoryDeclaration, factory, asCALL_CDECL},
                           {asBEHAVE_ADDREF, "void f()", asMETHOD(T, AddRef)},
                           {asBEHAVE_RELEASE, "void f()", asMETHOD(T, Release)},
                           {asBEHAVE_SETGCFLAG, "void f()", asMETHOD(T, SetGCFlag)},
                           {asBEHAVE_GETGCFLAG, "bool f()", asMETHOD(T, GetGCFlag)},
                           {asBEHAVE_GETREFCOUNT, "int f()", asMETHOD(T, GetRefCount)},
                           {asBEHAVE_ENUMREFS, "void f(int&in)", asMETHOD(T, EnumReferences)},
                           {asBEHAVE_RELEASEREFS, "void f(int&in)", asMETHOD(T, ReleaseAllReferences)},
                       });
}
