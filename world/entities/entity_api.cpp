/*
 * Registers qo_entity with the script engine as a garbage-collected reference type and supplies
 * its factory. Scripts construct it through EntityFactory, which takes the engine from the active
 * context or else from the object, resolves the qo_entity type with EntityTypeOf and passes both
 * to qo_entity::Create. RegisterEntityTypes caches the registered type in the script host, so
 * later EntityTypeOf calls for that engine skip the name lookup.
 */
#include "world/entities/entity_api.h"

#include "core/registration_check.h"
#include "core/script_binding.h"
#include "script/engine_globals.h"
#include "script/script_host.h"
#include "world/entities/entity.h"

#include <string>

using namespace AngelScript;

namespace
{
// Scripts call it as qo_entity(this) in an entity class's constructor. A class of the wrong shape raises
// a script exception instead of giving the engine addresses it would misread.
qo_entity* EntityFactory(asIScriptObject* object)
{
    asIScriptContext* context = asGetActiveContext();
    asIScriptEngine* engine = context != nullptr  ? context->GetEngine()
                              : object != nullptr ? object->GetEngine()
                                                  : nullptr;
    const char* error = nullptr;
    qo_entity* entity =
        engine != nullptr ? qo_entity::Create(object, engine, EntityTypeOf(engine), error) : nullptr;
    if (object != nullptr)
    {
        // The handle parameter arrives with a reference that the callee must drop; on success
        // Create has already taken its own.
        object->Release();
    }
    // Raises only for a failure that has a message while a context is running; with no context the
    // null is simply returned.
    if (entity == nullptr && context != nullptr && error != nullptr)
    {
        context->SetException(error);
    }
    return entity;
}
} // namespace

asITypeInfo* EntityTypeOf(asIScriptEngine* engine)
{
    if (g_script_host != nullptr && g_script_host->EntityType() != nullptr &&
        g_script_host->EntityType()->GetEngine() == engine)
    {
        return g_script_host->EntityType();
    }
    return engine != nullptr ? engine->GetTypeInfoByName("qo_entity") : nullptr;
}

void RegisterEntityTypes(asIScriptEngine* engine)
{
    const char* type = "qo_entity";
    // Size 0 because scripts never allocate it themselves; instances come only from the factory.
    CheckRegistration(engine->RegisterObjectType(type, 0, asOBJ_REF | asOBJ_GC), type);
    RegisterCollectedBehaviours<qo_entity>(engine, type, "qo_entity@ f(entity_base@)",
                                           asFUNCTION(EntityFactory));
    const ScriptMethod methods[] = {
        {"int get_index() property", asMETHOD(qo_entity, get_index)},
        {"uint get_uid() property", asMETHOD(qo_entity, get_uid)},
        {"void set_stream_step(bool) property", asMETHOD(qo_entity, set_stream_step)},
        {"void set_stream_out(bool) property", asMETHOD(qo_entity, set_stream_out)},
        {"void set_stream_persist(bool) property", asMETHOD(qo_entity, set_stream_persist)},
    };
    RegisterMethods(engine, type, methods);
    if (g_script_host != nullptr && g_script_host->GetEngine() == engine)
    {
        asITypeInfo* info = engine->GetTypeInfoByName(type);
        // Stored only when the host runs this same engine; a failed lookup stores id 0 and a null
        // type.
        g_script_host->SetEntityType(info != nullptr ? info->GetTypeId() : 0, info);
    }
}
