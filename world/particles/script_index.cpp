/*
 * Bounds check for indices that scripts pass; with no script running it only answers false and
 * raises nothing.
 */
#include "world/particles/script_index.h"

#include <angelscript.h>

bool ScriptIndexInRange(uint32_t index, uint32_t count)
{
    if (index < count)
        return true;
    if (AngelScript::asIScriptContext* context = AngelScript::asGetActiveContext())
        context->SetException("Index out of bounds");
    return false;
}
