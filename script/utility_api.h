#pragma once

#include "core/script_binding.h"

#include <angelscript.h>

#include <span>

#include <cstdint>
#include <string>

// The scripts' number and text conversions, the level-file lists and the console functions, for the core
// registration to place. The file list is the engine host's (SetEngineHost).
std::span<const ScriptFunction> UtilityGlobals();

// The C++ sides of the level lists, with the host of the active script context.
unsigned GetLevelListUser();
unsigned GetLevelListDownload();
unsigned GetLevelListDlc();
std::string GetFileAtIndex(unsigned index);
void ClearFileList();
void ShowConsole();
// Clears the terminal with ANSI codes when the log goes to one; runs no shell.
void ClearConsole();
