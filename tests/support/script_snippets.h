#pragma once

// Test helper: a real script engine with whatever the test registers, a module built from snippets, and
// one context to run functions in, with the outcome captured. Needs only the script library itself, so
// tests of every folder can use it.

#include <angelscript.h>

#include <functional>
#include <string>

class ScriptSnippets
{
public:
    using Registrar = std::function<void(AngelScript::asIScriptEngine*)>;

    // `moduleName` names the module and its one script section.
    explicit ScriptSnippets(const Registrar& registrar, std::string moduleName = "snippet");
    ~ScriptSnippets();
    ScriptSnippets(const ScriptSnippets&) = delete;
    ScriptSnippets& operator=(const ScriptSnippets&) = delete;

    AngelScript::asIScriptEngine* engine() const { return engine_; }
    AngelScript::asIScriptContext* context() const { return context_; }
    AngelScript::asIScriptModule* module() const { return module_; }
    // Compiler messages since the last Build, one per line: "ERROR <section> (<row>, <col>) <text>".
    const std::string& messages() const { return messages_; }
    // What the engine said while the registrar ran (empty when every registration was accepted).
    const std::string& registrationMessages() const { return registrationMessages_; }

    // Builds `source` as a fresh module; false when it does not compile.
    bool Build(const std::string& source);

    // Runs a function of the built module by declaration. Returns "" when it finished, "exception: <text>"
    // when the script raised one, or a short description of any other outcome. Return values are read
    // from context() (or with the helpers below) until the next run.
    std::string Run(const std::string& declaration,
                    const std::function<void(AngelScript::asIScriptContext*)>& setArguments = {});

    // Builds `source` and runs "string test()", giving the returned text, "exception: <text>", or
    // "compile error:" followed by the messages. Needs the script string type.
    std::string Text(const std::string& source);

    // The last run's return value.
    std::string ReturnedString() const;
    int ReturnedInt() const;
    float ReturnedFloat() const;
    bool ReturnedBool() const;

private:
    static void OnMessage(const AngelScript::asSMessageInfo* message, void* param);

    std::string moduleName_;
    AngelScript::asIScriptEngine* engine_ = nullptr;
    AngelScript::asIScriptContext* context_ = nullptr;
    AngelScript::asIScriptModule* module_ = nullptr;
    std::string messages_;
    std::string registrationMessages_;
};
