/*
 * Registers a garbage-collected type's factory and collector behaviours from one table, so each
 * entry pairs an AngelScript behaviour kind with the declaration and calling convention it needs.
 * The factory is a free function called with asCALL_CDECL, while the other seven are methods of T
 * called with asCALL_THISCALL. Every registration result is checked on its own.
 */
#pragma once

#include "core/registration_check.h"

#include <angelscript.h>

#include <string>

// The factory and the seven collector behaviours of a garbage-collected engine type T (AddRef, Release,
// GetRefCount, SetGCFlag, GetGCFlag, EnumReferences, ReleaseAllReferences), registered on `type`.
template <typename T>
void RegisterCollectedBehaviours(AngelScript::asIScriptEngine* engine, const char* type,
                                 const char* factoryDeclaration, const AngelScript::asSFuncPtr& factory)
{
    using namespace AngelScript;
    struct Behaviour
    {
        asEBehaviours behaviour;
        const char* declaration;
        asSFuncPtr function;
        asECallConvTypes convention;
    };
    const Behaviour behaviours[] = {
        {asBEHAVE_FACTORY, factoryDeclaration, factory, asCALL_CDECL},
        {asBEHAVE_ADDREF, "void f()", asMETHOD(T, AddRef), asCALL_THISCALL},
        {asBEHAVE_RELEASE, "void f()", asMETHOD(T, Release), asCALL_THISCALL},
        {asBEHAVE_SETGCFLAG, "void f()", asMETHOD(T, SetGCFlag), asCALL_THISCALL},
        {asBEHAVE_GETGCFLAG, "bool f()", asMETHOD(T, GetGCFlag), asCALL_THISCALL},
        {asBEHAVE_GETREFCOUNT, "int f()", asMETHOD(T, GetRefCount), asCALL_THISCALL},
        {asBEHAVE_ENUMREFS, "void f(int&in)", asMETHOD(T, EnumReferences), asCALL_THISCALL},
        {asBEHAVE_RELEASEREFS, "void f(int&in)", asMETHOD(T, ReleaseAllReferences), asCALL_THISCALL},
    };
    for (const Behaviour& behaviour : behaviours)
    {
        // The label names the failing entry, for example "qo_entity void f()".
        CheckRegistration(engine->RegisterObjectBehaviour(type, behaviour.behaviour, behaviour.declaration,
                                                          behaviour.function, behaviour.convention),
                          std::string(type) + " " + behaviour.declaration);
    }
}
