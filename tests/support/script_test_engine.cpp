/*
 * Sets up a ScriptSnippets engine as the host does, in module "main": automatic garbage collection
 * is turned off, RegisterEngineApi registers the core interface with the chosen variant, and then
 * extraRegistration adds anything more.
 */
#include "tests/support/script_test_engine.h"

#include "script/engine_api.h"

using namespace AngelScript;

// extraRegistration is captured by reference, which holds because the registrar runs only inside
// the base constructor, while the argument still exists.
ScriptTestEngine::ScriptTestEngine(const std::function<void(asIScriptEngine*)>& extraRegistration,
                                   RegistrationVariant (*chooseVariant)())
    : ScriptSnippets(
          [&extraRegistration, chooseVariant](asIScriptEngine* engine)
          {
              // As the script host sets it up: the host collects explicitly.
              engine->SetEngineProperty(asEP_AUTO_GARBAGE_COLLECT, false);
              RegisterEngineApi(engine, chooseVariant);
              if (extraRegistration)
                  extraRegistration(engine);
          },
          "main")
{
}
