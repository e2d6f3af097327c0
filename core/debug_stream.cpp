/*
 * Sends each streamed piece straight to the platform's debugger output. Text goes as it is;
 * numbers and single characters are first turned into a terminated string. Nothing is buffered, so
 * a message split over several << calls arrives in several pieces.
 */
#include "core/debug_stream.h"

#include "platform/debug_output.h"

#include <sstream>

DebugStream debugStream;

namespace
{
// Uses std::ostringstream's default formatting, so floats show six significant digits.
template <typename T> void WriteFormatted(const T& value)
{
    std::ostringstream text;
    text << value;
    platform::DebuggerOutput(text.str().c_str());
}
} // namespace

DebugStream& DebugStream::operator<<(const char* text)
{
    // A null pointer is written as empty text.
    platform::DebuggerOutput(text ? text : "");
    return *this;
}

DebugStream& DebugStream::WriteText(const char* text)
{
    return *this << text;
}

DebugStream& DebugStream::operator<<(const std::string& text)
{
    platform::DebuggerOutput(text.c_str());
    return *this;
}

DebugStream& DebugStream::operator<<(int value)
{
    WriteFormatted(value);
    return *this;
}

DebugStream& DebugStream::operator<<(unsigned int value)
{
    WriteFormatted(value);
    return *this;
}

DebugStream& DebugStream::operator<<(float value)
{
    WriteFormatted(value);
    return *this;
}

DebugStream& DebugStream::operator<<(char value)
{
    const char text[2] = {value, 0};
    platform::DebuggerOutput(text);
    return *this;
}
