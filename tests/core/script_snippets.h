#pragma once

// Test helper: a real script engine with whatever the test registers, a module built from snippets, and
// one context to run functions in. Header-only so that tests of every folder can use it.

#include <angelscript.h>

#include <functional>
#include <string>

class ScriptSnippets
{
public:
    using Registrar = std::function<void(AngelScript::asIScriptEngine*)>;

    explicit ScriptSnippets(const Registrar& registrar)
    {
        engine_ = AngelScript::asCreateScriptEngine();
        engine_->SetMessageCallback(AngelScript::asFUNCTION(OnMessage), &messages_,
                                    AngelScript::asCALL_CDECL);
        // As the script host sets it: registered get_/set_ pairs need `property` to act as properties.
        engine_->SetEngineProperty(AngelScript::asEP_PROPERTY_ACCESSOR_MODE, 3);
        registrar(engine_);
        // Creating the context prepares the engine, which checks the registered interface as a whole.
        context_ = engine_->CreateContext();
        registrationMessages_ = messages_;
    }
    ~ScriptSnippets()
    {
        if (context_ != nullptr)
            context_->Release();
        engine_->ShutDownAndRelease();
    }
    ScriptSnippets(const ScriptSnippets&) = delete;
    ScriptSnippets& operator=(const ScriptSnippets&) = delete;

    AngelScript::asIScriptEngine* engine() const { return engine_; }
    AngelScript::asIScriptContext* context() const { return context_; }
    // Compiler messages of the last Build, one per line.
    const std::string& messages() const { return messages_; }
    // What the engine said while the registrar ran (empty when every registration was accepted).
    const std::string& registrationMessages() const { return registrationMessages_; }

    // Builds `source` as a fresh module; false when it does not compile.
    bool Build(const std::string& source)
    {
        messages_.clear();
        module_ = engine_->GetModule("snippet", AngelScript::asGM_ALWAYS_CREATE);
        module_->AddScriptSection("snippet", source.c_str(), source.size());
        return module_->Build() >= 0;
    }

    // Runs a function of the built module. Returns "" when it finished, "exception: <text>" when the script
    // raised one, or a short description of any other outcome. Return values are read from context().
    std::string Run(const std::string& declaration,
                    const std::function<void(AngelScript::asIScriptContext*)>& setArguments = {})
    {
        if (module_ == nullptr)
            return "no module";
        AngelScript::asIScriptFunction* function = module_->GetFunctionByDecl(declaration.c_str());
        if (function == nullptr)
            return "no function " + declaration;
        if (context_->Prepare(function) < 0)
            return "prepare failed";
        if (setArguments)
            setArguments(context_);
        const int state = context_->Execute();
        if (state == AngelScript::asEXECUTION_FINISHED)
            return "";
        if (state == AngelScript::asEXECUTION_EXCEPTION)
            return std::string("exception: ") + context_->GetExceptionString();
        return "execution state " + std::to_string(state);
    }

    // Builds `source` and runs "string test()", giving the returned text, "exception: <text>", or
    // "compile error:" followed by the messages. Needs the script string type.
    std::string Text(const std::string& source)
    {
        if (!Build(source))
            return "compile error:\n" + registrationMessages_ + messages_;
        const std::string outcome = Run("string test()");
        if (!outcome.empty())
            return outcome;
        return *static_cast<std::string*>(context_->GetReturnObject());
    }

private:
    static void OnMessage(const AngelScript::asSMessageInfo* message, void* param)
    {
        std::string& out = *static_cast<std::string*>(param);
        const char* kind = message->type == AngelScript::asMSGTYPE_ERROR     ? "ERROR"
                           : message->type == AngelScript::asMSGTYPE_WARNING ? "WARN "
                                                                             : "INFO ";
        out += std::string(kind) + " " + message->section + " (" + std::to_string(message->row) + ", " +
               std::to_string(message->col) + ") " + message->message + "\n";
    }

    AngelScript::asIScriptEngine* engine_ = nullptr;
    AngelScript::asIScriptContext* context_ = nullptr;
    AngelScript::asIScriptModule* module_ = nullptr;
    std::string messages_;
    std::string registrationMessages_;
};
