#pragma once

#include "script/script_host_links.h"

class qoHttpManager;

// Sends each script exception to the tracking path of the service; the reply is not looked at.
class HttpScriptErrorReporter : public ScriptErrorReporter
{
public:
    explicit HttpScriptErrorReporter(qoHttpManager* manager) : manager_(manager) {}
    void Send(const std::string& description, const std::string& callStack, uint32_t version) override;

private:
    qoHttpManager* manager_;
};
