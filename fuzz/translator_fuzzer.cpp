// The translator's lexer and rewriting passes over any text a script source might hold.
#include "translator/script_translator.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The whole text is tokenized first, and a NextToken result that does not move past the
    // position ends the loop so it cannot spin.
    const std::string source(reinterpret_cast<const char*>(data), size);
    std::string token;
    for (size_t position = 0; position < source.size();)
    {
        const size_t next = ScriptTranslator::NextToken(source, position, token);
        if (next <= position)
            break;
        position = next;
    }

    ScriptTranslator translator;
    translator.FindIncludes(source);
    PersistedMemberNames persisted;
    // FindIncludes reads the untouched source, and the passes then rewrite a copy in turn, each
    // one seeing the output of the one before.
    std::string text = source;
    ScriptTranslator::ProcessPersist(text, persisted);
    ScriptTranslator::ReplaceFuncdefs(text);
    ScriptTranslator::ReplaceMacroBraces(text, "_ptr", "@");
    ScriptTranslator::ReplaceArrays(text);
    return 0;
}
