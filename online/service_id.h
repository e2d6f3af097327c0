#pragma once

#include <string>

// Whether `id` is one of the service's level or replay ids: a decimal number that fits 32 bits, digits only
// ("12", "4294967295"; not "", "-1", "+3", "0x1f" or "4294967296").
bool IsServiceId(const std::string& id);
