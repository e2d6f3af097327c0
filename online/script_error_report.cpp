/*
 * Reports a script exception to the service's tracking page as a posted form of its description,
 * call stack and version, without waiting for or reading the reply.
 */
#include "online/script_error_report.h"

#include "online/http_request.h"
#include "script/service_urls.h"

void HttpScriptErrorReporter::Send(const std::string& description, const std::string& callStack,
                                   uint32_t version)
{
    auto* request = new qo_http_request(manager_);
    request->SetUrl(TrackingBaseUrl() + "add_error_script.php");
    request->add_var("description", description);
    request->add_var("callstack", callStack);
    request->add_var("version", std::to_string(version));
    request->submit();
    // The manager keeps the request until its transfer is done.
    request->Release();
}
