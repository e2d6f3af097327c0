/*
 * Gives scripts `split` on strings and a global `join` over array<string>. The script-facing
 * wrappers forward to SplitString and JoinStrings, which native code can call directly; split
 * needs the active context only to reach its engine.
 */
#include "script/string_utils.h"

#include "core/registration_check.h"
#include "core/script_binding.h"
#include "script/script_array.h"

using namespace AngelScript;

namespace
{

CScriptArray* ScriptSplit(const std::string& delimiter, const std::string& self)
{
    asIScriptContext* context = asGetActiveContext();
    // Called with no script running, split returns a null handle.
    if (context == nullptr)
        return nullptr;
    return SplitString(context->GetEngine(), self, delimiter);
}

std::string ScriptJoin(const CScriptArray& parts, const std::string& delimiter)
{
    return JoinStrings(parts, delimiter);
}

} // namespace

CScriptArray* SplitString(asIScriptEngine* engine, const std::string& text, const std::string& delimiter)
{
    asITypeInfo* type = engine->GetTypeInfoByDecl("array<string>");
    // This is null when array<string> is not registered.
    if (type == nullptr)
        return nullptr;
    CScriptArray* parts = CreateScriptArray(type, 0);
    size_t from = 0;
    if (!delimiter.empty())
    {
        // Each delimiter closes one part. For example, "a,,b" split on "," gives "a", "", "b", and
        // "a," gives "a", "".
        for (size_t at = text.find(delimiter); at != std::string::npos; at = text.find(delimiter, from))
        {
            const std::string part = text.substr(from, at - from);
            parts->InsertLast(&part);
            from = at + delimiter.size();
        }
    }
    // The text after the last delimiter is always added, so the result has one more part than
    // there are delimiters, and an empty text gives one empty part.
    const std::string rest = text.substr(from);
    parts->InsertLast(&rest);
    return parts;
}

std::string JoinStrings(const CScriptArray& parts, const std::string& delimiter)
{
    std::string text;
    for (asUINT i = 0; i < parts.GetSize(); ++i)
    {
        if (i > 0)
            text += delimiter;
        // The elements are std::string because the array type is array<string>. For example, ["a",
        // "b"] joined with "-" gives "a-b", and an empty array gives "".
        text += *static_cast<const std::string*>(parts.ElementAt(i));
    }
    return text;
}

void RegisterStringUtils(asIScriptEngine* engine)
{
    RegisterMethods(
        engine, "string",
        {{"array<string>@ split(const string &in) const", asFUNCTION(ScriptSplit), asCALL_CDECL_OBJLAST}});
    RegisterGlobalFunctions(
        engine, {{"string join(const array<string> &in, const string &in)", asFUNCTION(ScriptJoin)}});
}
