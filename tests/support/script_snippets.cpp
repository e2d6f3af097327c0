/*
 * Wraps one script engine, one context and a module that is rebuilt on demand. The constructor
 * registers the test's interface and keeps the messages the engine gave meanwhile. Build replaces
 * the module and collects compiler messages, Run prepares and executes one function in the shared
 * context, and the Returned* readers read that context's return value. Text chains Build and Run
 * for a function that returns a string.
 */
#include "tests/support/script_snippets.h"

#include <utility>

using namespace AngelScript;

ScriptSnippets::ScriptSnippets(const Registrar& registrar, std::string moduleName)
    : moduleName_(std::move(moduleName))
{
    engine_ = asCreateScriptEngine();
    // Set before the registrar runs, so registration errors land in messages_ as well.
    engine_->SetMessageCallback(asFUNCTION(OnMessage), &messages_, asCALL_CDECL);
    // As the script host sets it: registered get_/set_ pairs need `property` to act as properties.
    engine_->SetEngineProperty(asEP_PROPERTY_ACCESSOR_MODE, 3);
    if (registrar)
        registrar(engine_);
    // Creating the context prepares the engine, which checks the registered interface as a whole.
    context_ = engine_->CreateContext();
    // Copied before any Build clears messages_, so Text can still report registration errors with
    // a compile error.
    registrationMessages_ = messages_;
}

ScriptSnippets::~ScriptSnippets()
{
    // The context is released before the engine shuts down; it may be null if CreateContext
    // failed.
    if (context_ != nullptr)
        context_->Release();
    engine_->ShutDownAndRelease();
}

bool ScriptSnippets::Build(const std::string& source)
{
    messages_.clear();
    // asGM_ALWAYS_CREATE discards any module of this name, so functions from an earlier build are
    // gone.
    module_ = engine_->GetModule(moduleName_.c_str(), asGM_ALWAYS_CREATE);
    module_->AddScriptSection(moduleName_.c_str(), source.c_str(), source.size());
    return module_->Build() >= 0;
}

std::string ScriptSnippets::Run(const std::string& declaration,
                                const std::function<void(asIScriptContext*)>& setArguments)
{
    if (module_ == nullptr)
        return "no module";
    asIScriptFunction* function = module_->GetFunctionByDecl(declaration.c_str());
    if (function == nullptr)
        return "no function " + declaration;
    if (context_->Prepare(function) < 0)
        return "prepare failed";
    // Runs after Prepare, since arguments can only be set on a prepared context.
    if (setArguments)
        setArguments(context_);
    const int state = context_->Execute();
    if (state == asEXECUTION_FINISHED)
        return "";
    if (state == asEXECUTION_EXCEPTION)
        return std::string("exception: ") + context_->GetExceptionString();
    // Any other state, such as suspended or aborted, comes back as its number.
    return "execution state " + std::to_string(state);
}

std::string ScriptSnippets::Text(const std::string& source)
{
    // Registration messages go first, so a build that fails because of a rejected registration
    // shows that cause.
    if (!Build(source))
        return "compile error:\n" + registrationMessages_ + messages_;
    const std::string outcome = Run("string test()");
    // An empty outcome means the function finished, and only then is the returned object read.
    return outcome.empty() ? ReturnedString() : outcome;
}

std::string ScriptSnippets::ReturnedString() const
{
    // A null return object yields an empty string.
    const auto* text = static_cast<const std::string*>(context_->GetReturnObject());
    return text ? *text : std::string();
}

int ScriptSnippets::ReturnedInt() const
{
    return static_cast<int>(context_->GetReturnDWord());
}

float ScriptSnippets::ReturnedFloat() const
{
    return context_->GetReturnFloat();
}

bool ScriptSnippets::ReturnedBool() const
{
    // Reads one byte; any nonzero value is true.
    return context_->GetReturnByte() != 0;
}

void ScriptSnippets::OnMessage(const asSMessageInfo* message, void* param)
{
    std::string& out = *static_cast<std::string*>(param);
    // Each kind is padded to five characters, so the messages line up.
    const char* kind = message->type == asMSGTYPE_ERROR     ? "ERROR"
                       : message->type == asMSGTYPE_WARNING ? "WARN "
                                                            : "INFO ";
    out += std::string(kind) + " " + message->section + " (" + std::to_string(message->row) + ", " +
           std::to_string(message->col) + ") " + message->message + "\n";
}
