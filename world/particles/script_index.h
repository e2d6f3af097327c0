#pragma once

#include <cstdint>

// Refuses an index a script passed that lies past the end: raises "Index out of bounds" on the running
// script and answers false.
bool ScriptIndexInRange(uint32_t index, uint32_t count);
