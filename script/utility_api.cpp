/*
 * Collects script globals for converting between numbers and text, listing level files, and
 * controlling the console, returned by UtilityGlobals for registration. The level list lives in
 * the ScriptHost of the engine running the current script. A get_level_list_* call passes that
 * list to ListFiles for one folder and returns ListFiles' count. get_file_at_index reads the list
 * and clear_file_list empties it.
 */
#include "script/utility_api.h"

#include "core/file_list.h"
#include "core/level_location.h"
#include "core/number_text.h"
#include "core/script_binding.h"
#include "platform/debug_output.h"
#include "script/engine_api.h"
#include "script/script_host.h"

using namespace AngelScript;

namespace
{
std::vector<std::string>* ActiveFileList()
{
    asIScriptContext* context = asGetActiveContext();
    // With no active context or no host, the listing calls return 0, get_file_at_index returns an
    // empty string, and clear_file_list does nothing.
    ScriptHost* host = context ? GetEngineHost(context->GetEngine()) : nullptr;
    return host ? &host->FileList() : nullptr;
}

unsigned List(const std::string& folder)
{
    std::vector<std::string>* list = ActiveFileList();
    return list ? static_cast<unsigned>(ListFiles(folder, *list)) : 0;
}

int ScriptStringToInt(const std::string& text)
{
    return StringToInt(text);
}
float ScriptStringToFloat(const std::string& text)
{
    return StringToFloat(text);
}
unsigned ScriptHexToInt(const std::string& text)
{
    return HexToInt(text);
}
std::string ScriptIntToHex(unsigned value)
{
    return IntToHex(value);
}

} // namespace

unsigned GetLevelListUser()
{
    return List(LevelFolder(LevelLocation::User));
}

unsigned GetLevelListDownload()
{
    return List(LevelFolder(LevelLocation::Downloaded));
}

unsigned GetLevelListDlc()
{
    return List(LevelFolder(LevelLocation::Extra));
}

std::string GetFileAtIndex(unsigned index)
{
    const std::vector<std::string>* list = ActiveFileList();
    // An index past the end gives an empty string rather than an exception.
    return list && index < list->size() ? (*list)[index] : std::string();
}

void ClearFileList()
{
    if (std::vector<std::string>* list = ActiveFileList())
    {
        list->clear();
    }
}

void ShowConsole() {}

void ClearConsole()
{
    // The sequence is written only when debugger output is a terminal; otherwise the call has no
    // effect.
    if (platform::DebuggerOutputIsTerminal())
    {
        platform::DebuggerOutput("\x1b[2J\x1b[H");
    }
}

std::span<const ScriptFunction> UtilityGlobals()
{
    // The array is static, so the returned span stays valid after the call. The number formats
    // follow StringToInt, StringToFloat, HexToInt and IntToHex rather than the string type's own
    // operators.
    static const ScriptFunction functions[] = {
        {"int string_to_int(const string &in)", asFUNCTION(ScriptStringToInt)},
        {"float string_to_float(const string &in)", asFUNCTION(ScriptStringToFloat)},
        {"uint hex_to_int(const string &in)", asFUNCTION(ScriptHexToInt)},
        {"string int_to_hex(uint)", asFUNCTION(ScriptIntToHex)},
        {"uint get_level_list_user() property", asFUNCTION(GetLevelListUser)},
        {"uint get_level_list_download() property", asFUNCTION(GetLevelListDownload)},
        {"uint get_level_list_dlc() property", asFUNCTION(GetLevelListDlc)},
        {"string get_file_at_index(uint) property", asFUNCTION(GetFileAtIndex)},
        {"void clear_file_list()", asFUNCTION(ClearFileList)},
        {"void show_console()", asFUNCTION(ShowConsole)},
        {"void clear_console()", asFUNCTION(ClearConsole)},
    };
    return functions;
}
