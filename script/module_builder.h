#pragma once

#include <angelscript.h>

#include <string>

enum class ModuleBuildResult
{
    NoModule, // the module could not be started
    NoSource, // the main file does not open
    Failed,   // adding the sections or the build failed (the compiler said why)
    Built,
};

// Builds `mainFile` and the files it includes into a fresh module `moduleName`, with the word "EDITOR"
// defined. Sections are named by their paths relative to the working directory (as written, with "." and
// ".." steps folded), which is what the compiler messages and the run-time reports show.
ModuleBuildResult BuildModuleFromFile(AngelScript::asIScriptEngine* engine, const char* moduleName,
                                      const std::string& mainFile);
