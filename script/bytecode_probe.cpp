/*
 * Tries loading bytecode into the module inside a throw-away copy of the process through
 * platform::RunTrial, bounded by the probe timeout; only a Failed trial refuses the bytes.
 */
#include "script/bytecode_probe.h"

#include "core/bit_stream.h"
#include "platform/trial_run.h"
#include "script/bytecode_stream.h"

using namespace AngelScript;

bool ByteCodeLoadsInChild(asIScriptModule* module, const unsigned char* bytes, std::size_t size)
{
    const platform::TrialOutcome outcome = platform::RunTrial(
        [&]
        {
            // The parent reports the outcome; the copy stays quiet.
            module->GetEngine()->ClearMessageCallback();
            qoBitStream stream;
            stream.Attach(bytes, static_cast<uint32_t>(size));
            qoScriptByteCodeStream byteCode(stream);
            // Both the library's result and the stream are checked, because reads past the end
            // give zeros rather than an error.
            return module->LoadByteCode(&byteCode) >= 0 && !stream.Failed();
        },
        kByteCodeProbeTimeoutMilliseconds);
    return outcome != platform::TrialOutcome::Failed;
}
