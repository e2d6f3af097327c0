#pragma once

// The service's web host: its front page, the level pages and the level sharing paths hang below it.
// ".invalid" never resolves, so a build without a configured service reaches nothing.
inline constexpr const char* kServiceHostAddress = "http://services.ravelwick.invalid/";
