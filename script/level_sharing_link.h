#pragma once

#include "core/script_binding.h"

#include <angelscript.h>

#include <cstdint>
#include <span>
#include <string>

// The scripts' level-sharing functions belong to the online code, a library above this one, so the
// application installs them on the engine. Until it does they do nothing and report nothing pending.
class LevelSharing
{
public:
    virtual ~LevelSharing() = default;
    virtual int UploadLevel(const std::string& file, const std::string& displayName, uint32_t type,
                            bool openPage) = 0;
    virtual void OpenServicePage() = 0;
    virtual void OpenLevelPage(const std::string& levelFileName) = 0;
    // Handles the oldest finished download; returns the downloads left.
    virtual uint32_t CheckLevelRequests() = 0;
    virtual uint32_t RequestStatus() const = 0;
    virtual std::string RequestName() const = 0;
    virtual bool RequestIsReplay() const = 0;
    virtual int32_t RequestType() const = 0;
};

// `sharing` (not owned; null removes it) serves the scripts of `engine` from now on.
void SetLevelSharing(AngelScript::asIScriptEngine* engine, LevelSharing* sharing);

// The eight script functions, each calling what is installed on the running script's engine.
std::span<const ScriptFunction> LevelSharingGlobals();
