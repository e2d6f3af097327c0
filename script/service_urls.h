#pragma once

#include <string>

// Where the online service lives. RAVELWICK_SERVICE_URL names the service host (an http or https URL
// ending in "/"); without it the engine talks to the sample game's local service.
inline constexpr const char* kDefaultServiceUrl = "http://127.0.0.1:8910/";
inline constexpr const char* kServiceUrlVariable = "RAVELWICK_SERVICE_URL";

// True for "http://" or "https://", a host, and a path ending in "/", with no white space, control bytes,
// query or fragment.
bool IsServiceUrl(const std::string& url);

// The service host: RAVELWICK_SERVICE_URL when it is a service URL, else the default (a malformed value is
// logged and refused). Read anew on each call.
std::string ServiceHostUrl();
// The backend address that set_backend_index completes with the index and "/".
std::string ServiceBackendAddress();
// Where script error reports go.
std::string TrackingBaseUrl();
