#pragma once

#include <string>

// The engine's one log. Each piece is formatted on its own and handed straight to the platform's
// debugger output; messages carry their own line ends.
class DebugStream
{
public:
    DebugStream& operator<<(const char* text);
    DebugStream& operator<<(const std::string& text);
    DebugStream& operator<<(int value);
    DebugStream& operator<<(unsigned int value);
    DebugStream& operator<<(float value);
    DebugStream& operator<<(char value);
    DebugStream& WriteText(const char* text);
};

// Stateless: it only gives the operators something to chain on.
extern DebugStream debugStream;
