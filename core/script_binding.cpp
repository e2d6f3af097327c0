/*
 * Walks each registration table in order and hands every entry to the matching engine call,
 * checking each result under a label. Method, property and behaviour labels start with the type
 * name, so a failure in the log can be traced to the type it belongs to.
 */
#include "core/script_binding.h"

#include <string>

using namespace AngelScript;

void RegisterGlobalFunctions(asIScriptEngine* engine, std::span<const ScriptFunction> functions)
{
    // Outside checked builds a failed entry does not stop the loop, and the later entries are
    // still registered.
    for (const ScriptFunction& function : functions)
        CheckRegistration(engine->RegisterGlobalFunction(function.declaration, function.function,
                                                         function.convention, function.object),
                          function.declaration);
}

void RegisterMethods(asIScriptEngine* engine, const char* type, std::span<const ScriptMethod> methods)
{
    for (const ScriptMethod& method : methods)
        CheckRegistration(
            engine->RegisterObjectMethod(type, method.declaration, method.function, method.convention),
            std::string(type) + " " + method.declaration);
}

void RegisterProperties(asIScriptEngine* engine, const char* type, std::span<const ScriptProperty> properties)
{
    for (const ScriptProperty& property : properties)
        CheckRegistration(engine->RegisterObjectProperty(type, property.declaration, property.byteOffset),
                          std::string(type) + " " + property.declaration);
}

void RegisterBehaviours(asIScriptEngine* engine, const char* type,
                        std::span<const ScriptBehaviour> behaviours)
{
    for (const ScriptBehaviour& behaviour : behaviours)
        CheckRegistration(engine->RegisterObjectBehaviour(type, behaviour.behaviour, behaviour.declaration,
                                                          behaviour.function, behaviour.convention),
                          std::string(type) + " " + behaviour.declaration);
}
