#include "script/module_builder.h"

#include <angelscript/scriptbuilder.h>

#include <filesystem>
#include <fstream>
#include <sstream>

using namespace AngelScript;

namespace
{
bool ReadText(const std::string& path, std::string& text)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream contents;
    contents << in.rdbuf();
    text = contents.str();
    return true;
}

int AddFileSection(CScriptBuilder& builder, const std::string& path)
{
    std::string text;
    if (!ReadText(path, text))
    {
        const std::string message = "Failed to open script file '" + path + "'";
        builder.GetEngine()->WriteMessage(path.c_str(), 0, 0, asMSGTYPE_ERROR, message.c_str());
        return -1;
    }
    // A section already added under the same name counts as done (0), so each file comes in once.
    return builder.AddSectionFromMemory(path.c_str(), text.c_str(), static_cast<unsigned>(text.size()));
}

// Includes are relative to the including file's folder; the name stays relative to the working directory
// instead of the absolute path the builder would make of it.
int IncludeRelative(const char* include, const char* from, CScriptBuilder* builder, void*)
{
    std::filesystem::path target(include);
    if (target.is_relative())
        target = std::filesystem::path(from).parent_path() / target;
    return AddFileSection(*builder, target.lexically_normal().generic_string()) < 0 ? -1 : 0;
}
} // namespace

ModuleBuildResult BuildModuleFromFile(asIScriptEngine* engine, const char* moduleName,
                                      const std::string& mainFile)
{
    if (engine == nullptr)
        return ModuleBuildResult::NoModule;
    CScriptBuilder builder;
    builder.DefineWord("EDITOR");
    builder.SetIncludeCallback(IncludeRelative, nullptr);
    if (builder.StartNewModule(engine, moduleName) < 0)
        return ModuleBuildResult::NoModule;

    std::string text;
    if (!ReadText(mainFile, text))
        return ModuleBuildResult::NoSource;
    const std::string section = std::filesystem::path(mainFile).lexically_normal().generic_string();
    if (builder.AddSectionFromMemory(section.c_str(), text.c_str(), static_cast<unsigned>(text.size())) < 0)
        return ModuleBuildResult::Failed;
    return builder.BuildModule() < 0 ? ModuleBuildResult::Failed : ModuleBuildResult::Built;
}
