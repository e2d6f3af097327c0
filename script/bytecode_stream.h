#pragma once

#include "core/bit_stream.h"

#include <angelscript.h>

// Lets the script library save and load module bytecode through a bit stream, byte by byte at the
// stream's bit position. Lives on the stack for one save or load; does not own the stream.
class qoScriptByteCodeStream : public AngelScript::asIBinaryStream
{
public:
    explicit qoScriptByteCodeStream(qoBitStream& stream) : stream_(stream) {}

    // Negative once the stream has run past its end; the bytes past the end read as zero.
    int Read(void* destination, AngelScript::asUINT size) override;
    // Nothing is written while the stream measures; the position still moves.
    int Write(const void* source, AngelScript::asUINT size) override;

private:
    qoBitStream& stream_;
};
