#pragma once

#include <angelscript.h>

#include <cstdint>
#include <string>

// Registers the scripts' number and text conversions, the level-file lists and the console functions.
// The file list is the engine host's (SetEngineHost).
void RegisterUtilityApi(AngelScript::asIScriptEngine* engine);

// The C++ sides of the level lists, with the host of the active script context.
unsigned GetLevelListUser();
unsigned GetLevelListDownload();
unsigned GetLevelListDlc();
std::string GetFileAtIndex(unsigned index);
void ClearFileList();
void ShowConsole();
// Clears the terminal with ANSI codes when the log goes to one; runs no shell.
void ClearConsole();
