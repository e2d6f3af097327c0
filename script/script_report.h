#pragma once

#include <angelscript.h>

#include <string>

struct AppFlags;

// Compiler messages: "ERROR" or "WARN " with section, row and column; information is dropped. An error
// clears the full-screen wish in `appFlags` (an AppFlags*, may be null).
void ScriptMessageCallback(const AngelScript::asSMessageInfo* message, void* appFlags);

// What a run that did not finish left behind.
struct ScriptFailure
{
    bool exception = false;
    std::string description; // the exception string
    std::string callStack;   // one line per level, innermost first
};

// Writes the report of a run whose Execute returned `result` (anything but finished) to the log.
ScriptFailure ReportScriptFailure(AngelScript::asIScriptContext* context, int result);

// A section name as the run-time reports print it: without the folder the sources are built from.
std::string SectionForReport(const char* sectionName);
