#include "tests/support/script_test_engine.h"

#include "script/engine_api.h"

using namespace AngelScript;

ScriptTestEngine::ScriptTestEngine(const std::function<void(asIScriptEngine*)>& extraRegistration)
{
    engine_ = asCreateScriptEngine();
    engine_->SetMessageCallback(asFUNCTION(OnMessage), &messages_, asCALL_CDECL);
    // As the script host sets it up.
    engine_->SetEngineProperty(asEP_AUTO_GARBAGE_COLLECT, false);
    engine_->SetEngineProperty(asEP_PROPERTY_ACCESSOR_MODE, 3);
    RegisterEngineApi(engine_);
    if (extraRegistration)
        extraRegistration(engine_);
    context_ = engine_->CreateContext();
}

ScriptTestEngine::~ScriptTestEngine()
{
    context_->Release();
    engine_->ShutDownAndRelease();
}

bool ScriptTestEngine::Compile(const std::string& source)
{
    messages_.clear();
    module_ = engine_->GetModule("main", asGM_ALWAYS_CREATE);
    module_->AddScriptSection("main", source.c_str(), source.size());
    return module_->Build() >= 0;
}

std::string ScriptTestEngine::Run(const std::string& declaration,
                                  const std::function<void(asIScriptContext*)>& setArguments)
{
    if (module_ == nullptr)
        return "no module";
    asIScriptFunction* function = module_->GetFunctionByDecl(declaration.c_str());
    if (function == nullptr)
        return "no function " + declaration;
    if (context_->Prepare(function) < 0)
        return "prepare failed";
    if (setArguments)
        setArguments(context_);
    const int state = context_->Execute();
    if (state == asEXECUTION_FINISHED)
        return "";
    if (state == asEXECUTION_EXCEPTION)
        return std::string("exception: ") + context_->GetExceptionString();
    return "execution state " + std::to_string(state);
}

std::string ScriptTestEngine::Text(const std::string& source)
{
    if (!Compile(source))
        return "compile error:\n" + messages_;
    const std::string outcome = Run("string test()");
    return outcome.empty() ? ReturnedString() : outcome;
}

std::string ScriptTestEngine::ReturnedString() const
{
    const auto* text = static_cast<const std::string*>(context_->GetReturnObject());
    return text ? *text : std::string();
}

int ScriptTestEngine::ReturnedInt() const
{
    return static_cast<int>(context_->GetReturnDWord());
}

float ScriptTestEngine::ReturnedFloat() const
{
    return context_->GetReturnFloat();
}

bool ScriptTestEngine::ReturnedBool() const
{
    return context_->GetReturnByte() != 0;
}

void ScriptTestEngine::OnMessage(const asSMessageInfo* message, void* param)
{
    std::string& out = *static_cast<std::string*>(param);
    const char* kind = message->type == asMSGTYPE_ERROR     ? "ERROR"
                       : message->type == asMSGTYPE_WARNING ? "WARN "
                                                            : "INFO ";
    out += std::string(kind) + " " + message->section + " (" + std::to_string(message->row) + ", " +
           std::to_string(message->col) + ") " + message->message + "\n";
}
