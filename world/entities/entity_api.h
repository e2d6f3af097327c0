#pragma once

#include <angelscript.h>

// entity_base (the interface the scripts' entity classes implement) and qo_entity with its factory,
// collector behaviours, uid, index and stream flags. Part of the entity registration; the qo_entity
// type is kept in the script host for the factory.
void RegisterEntityTypes(AngelScript::asIScriptEngine* engine);

// The qo_entity type of `engine`: the one the script host keeps, or looked up by name.
AngelScript::asITypeInfo* EntityTypeOf(AngelScript::asIScriptEngine* engine);
