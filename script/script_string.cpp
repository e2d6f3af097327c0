/*
 * Binds std::string as the script value type `string`. The binding covers its literal factory,
 * comparison and concatenation operators, indexing, slicing and searching, number and bool
 * conversions, and the formatInt, formatFloat, parseInt and parseFloat globals.
 * RegisterScriptString registers the type and the factory first, then either a portable set
 * through generic wrappers or a native set with asCALL_CDECL_OBJLAST, where every method function
 * takes the string last. Every operation that grows a string goes through FitsLimit first. Number
 * text is always written and read in the "C" locale for each call, so a decimal point is always
 * '.'.
 */
#include "script/script_string.h"

#include "core/registration_check.h"
#include "core/script_binding.h"

#include <angelscript/aswrappedcall.h>

#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <sstream>

using namespace AngelScript;

namespace
{

// A script can ask for any width; the text it gets is capped so a stray number cannot eat the heap.
constexpr unsigned kMaxFormatWidth = 4096;
constexpr unsigned kMaxFormatPrecision = 4096;

// True when a string may grow to `length` bytes; past the limit the script gets an exception instead of
// an allocation of up to 4 GiB whose failure would stop the scripts.
bool FitsLimit(size_t length)
{
    // With no active context (a call from native code), an oversized request is refused silently,
    // without setting any exception.
    if (length <= kMaxScriptStringLength)
        return true;
    if (asIScriptContext* context = asGetActiveContext())
        context->SetException("Too large string size");
    return false;
}

std::string& Append(std::string& self, const std::string& text)
{
    // When the limit refuses the append, the string is left unchanged and still returned, so the
    // script's expression completes while the exception is pending.
    if (FitsLimit(self.size() + text.size()))
        self += text;
    return self;
}

std::string Joined(const std::string& first, const std::string& second)
{
    // On refusal the result is an empty string, and the exception is set on the running script.
    if (!FitsLimit(first.size() + second.size()))
        return std::string();
    return first + second;
}

// The "C" numeric conventions, used per call through uselocale / strtod_l so that the process-wide locale
// is never switched while other threads may be formatting.
locale_t ClassicLocale()
{
    // A function-local static is created once, thread-safely, on first use, and is never freed, so
    // the handle stays valid for every later call.
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

class ScopedClassicLocale
{
public:
    // uselocale changes only the calling thread's locale. The previous one is saved here and
    // restored by the destructor, even when formatting ends early.
    ScopedClassicLocale() : previous_(uselocale(ClassicLocale())) {}
    ~ScopedClassicLocale() { uselocale(previous_); }
    ScopedClassicLocale(const ScopedClassicLocale&) = delete;
    ScopedClassicLocale& operator=(const ScopedClassicLocale&) = delete;

private:
    locale_t previous_;
};

// "%" and the printf flags that the option letters ask for, in printf's order.
std::string FormatStart(const std::string& options)
{
    // Flags are appended in a fixed order whatever the order of the letters. For example, options
    // "0l+" give "%-+0".
    std::string flags = "%";
    if (options.find('l') != std::string::npos)
        flags += '-';
    if (options.find('+') != std::string::npos)
        flags += '+';
    if (options.find(' ') != std::string::npos)
        flags += ' ';
    if (options.find('0') != std::string::npos)
        flags += '0';
    return flags;
}

template <typename... Args> std::string PrintToString(const std::string& format, Args... args)
{
    ScopedClassicLocale classic;
    // The first call only measures the output. A negative result (a formatting failure) or zero
    // gives an empty string.
    const int needed = std::snprintf(nullptr, 0, format.c_str(), args...);
    if (needed <= 0)
        return std::string();
    // One extra byte holds the terminator snprintf writes; the resize then drops it. For example,
    // "%*lld" with width 5 and value 42 measures 5, writes "   42" into 6 bytes, and keeps 5.
    std::string text(static_cast<size_t>(needed) + 1, '\0');
    std::snprintf(text.data(), text.size(), format.c_str(), args...);
    text.resize(static_cast<size_t>(needed));
    return text;
}

template <typename T> std::string StreamText(T value)
{
    std::ostringstream stream;
    // The stream uses its default precision of 6 significant digits. For example, 3.14159265
    // becomes "3.14159", and 0.5 becomes "0.5" in any global locale.
    stream.imbue(std::locale::classic());
    stream << value;
    return stream.str();
}

std::string BoolText(bool value)
{
    return value ? "true" : "false";
}

// Literals live as long as the engine holds them; the engine pairs every get with a release.
class StringLiteralFactory : public asIStringFactory
{
public:
    const void* GetStringConstant(const char* data, asUINT length) override
    {
        // Each literal is a separate heap string, which is deleted when the engine releases that
        // constant.
        return new std::string(data, length);
    }
    int ReleaseStringConstant(const void* str) override
    {
        if (str == nullptr)
            return asERROR;
        delete static_cast<const std::string*>(str);
        return asSUCCESS;
    }
    int GetRawStringData(const void* str, char* data, asUINT* length) const override
    {
        // Either output pointer may be null, so the length and the bytes can be fetched in
        // separate calls. No terminator is written.
        if (str == nullptr)
            return asERROR;
        const std::string& text = *static_cast<const std::string*>(str);
        if (length != nullptr)
            *length = static_cast<asUINT>(text.size());
        if (data != nullptr)
            std::memcpy(data, text.data(), text.size());
        return asSUCCESS;
    }
};

StringLiteralFactory& LiteralFactory()
{
    // Never destroyed: an exit while a script still runs must not take it from under the engine.
    static StringLiteralFactory* const factory = new StringLiteralFactory;
    return *factory;
}

void Construct(std::string* memory)
{
    // The engine supplies uninitialised memory of sizeof(std::string). The object is
    // placement-constructed there and torn down by Destruct, while the memory itself stays the
    // engine's.
    new (memory) std::string();
}
void CopyConstruct(const std::string& other, std::string* memory)
{
    new (memory) std::string(other);
}
void Destruct(std::string* memory)
{
    // Only the destructor runs here; the engine frees the storage afterwards.
    memory->~basic_string();
}

std::string& Assign(const std::string& other, std::string& self)
{
    return self = other;
}
std::string& AddAssign(const std::string& other, std::string& self)
{
    return Append(self, other);
}
bool Equals(const std::string& other, const std::string& self)
{
    return self == other;
}

int Compare(const std::string& other, const std::string& self)
{
    // char_traits<char>::compare orders bytes as unsigned, a proper prefix first.
    const int result = self.compare(other);
    // Any sign from compare is reduced to -1, 0 or 1. For example, "ab" against "abc" gives -1,
    // because the shorter prefix orders first.
    return result < 0 ? -1 : (result > 0 ? 1 : 0);
}

std::string Add(const std::string& other, const std::string& self)
{
    return Joined(self, other);
}
asUINT Length(const std::string& self)
{
    return static_cast<asUINT>(self.size());
}
void Resize(asUINT length, std::string& self)
{
    // Growing pads with zero bytes. Shrinking always passes the limit check.
    if (FitsLimit(length))
        self.resize(length, '\0');
}
bool IsEmpty(const std::string& self)
{
    return self.empty();
}

std::uint8_t* CharAt(asUINT index, std::string& self)
{
    // An index equal to the size is already out of range. A null result follows the exception, and
    // the script never reads through it.
    if (index >= self.size())
    {
        if (asIScriptContext* context = asGetActiveContext())
            context->SetException("Out of range");
        return nullptr;
    }
    // The byte is exposed as uint8, so values 128–255 read as unsigned. The reference is valid
    // only until the string next reallocates.
    return reinterpret_cast<std::uint8_t*>(&self[index]);
}

template <typename T> std::string& AssignNumber(T value, std::string& self)
{
    // The text comes from the classic-locale stream, so int 42 gives "42" and double 0.5 gives
    // "0.5".
    return self = StreamText(value);
}
template <typename T> std::string& AddAssignNumber(T value, std::string& self)
{
    return Append(self, StreamText(value));
}
template <typename T> std::string AddNumber(T value, const std::string& self)
{
    return Joined(self, StreamText(value));
}
template <typename T> std::string AddNumberReversed(T value, const std::string& self)
{
    // This serves opAdd_r, where the number stands on the left. For example, 1 + "a" gives "1a".
    return Joined(StreamText(value), self);
}

std::string& AssignBool(bool value, std::string& self)
{
    return self = BoolText(value);
}
std::string& AddAssignBool(bool value, std::string& self)
{
    return Append(self, BoolText(value));
}
std::string AddBool(bool value, const std::string& self)
{
    return Joined(self, BoolText(value));
}
std::string AddBoolReversed(bool value, const std::string& self)
{
    return Joined(BoolText(value), self);
}

std::string Substring(asUINT start, int count, const std::string& self)
{
    // A start at or past the end, or a count of 0, gives an empty string rather than an exception.
    if (start >= self.size() || count == 0)
        return std::string();
    // A negative count means "to the end", and a count past the end is clamped by substr. For
    // example, "hello".substr(1, 3) gives "ell", and substr(1) gives "ello".
    const size_t length = count < 0 ? std::string::npos : static_cast<size_t>(count);
    return self.substr(start, length);
}

int FindFirst(const std::string& sub, asUINT start, const std::string& self)
{
    const size_t at = self.find(sub, start);
    // A start past the end makes find return npos, which the script sees as -1.
    return at == std::string::npos ? -1 : static_cast<int>(at);
}

int FindLast(const std::string& sub, int start, const std::string& self)
{
    // A negative start searches from the end. For example, "abab" with "ab" and start -1 gives 2,
    // while start 1 gives 0.
    const size_t from = start < 0 ? std::string::npos : static_cast<size_t>(start);
    const size_t at = self.rfind(sub, from);
    return at == std::string::npos ? -1 : static_cast<int>(at);
}

std::string ScriptFormatInt(asINT64 value, const std::string& options, asUINT width)
{
    return FormatInt(value, options, width);
}

std::string ScriptFormatFloat(double value, const std::string& options, asUINT width, asUINT precision)
{
    return FormatFloat(value, options, width, precision);
}

asINT64 ScriptParseInt(const std::string& text, asUINT base, asUINT* byteCount)
{
    // byteCount is an optional &out argument. The parser always writes into a local, which is
    // copied out only when the script supplied a target.
    unsigned count = 0;
    const asINT64 value = ParseInt(text, base, &count);
    if (byteCount != nullptr)
        *byteCount = count;
    return value;
}

double ScriptParseFloat(const std::string& text, asUINT* byteCount)
{
    unsigned count = 0;
    const double value = ParseFloat(text, &count);
    if (byteCount != nullptr)
        *byteCount = count;
    return value;
}

// A member whose function takes the string last, called natively or through its generic wrapper.
template <auto function> ScriptMethod ObjectLast(const char* declaration, RegistrationVariant variant)
{
    // The function is a template argument, so each bound function gets its own generic wrapper at
    // compile time.
    if (variant == RegistrationVariant::Portable)
        return {declaration, WRAP_OBJ_LAST(function), asCALL_GENERIC};
    return {declaration, asFUNCTION(function), asCALL_CDECL_OBJLAST};
}

template <typename T>
void RegisterNumberOperators(asIScriptEngine* engine, const char* type, RegistrationVariant variant)
{
    // The declaration strings stay alive until RegisterMethods returns, which keeps the c_str
    // pointers in the list valid. For example, T = int yields "string &opAssign(int)".
    const std::string t(type);
    const std::string assign = "string &opAssign(" + t + ")";
    const std::string addAssign = "string &opAddAssign(" + t + ")";
    const std::string add = "string opAdd(" + t + ") const";
    const std::string addReversed = "string opAdd_r(" + t + ") const";
    RegisterMethods(engine, "string",
                    {
                        ObjectLast<AssignNumber<T>>(assign.c_str(), variant),
                        ObjectLast<AddAssignNumber<T>>(addAssign.c_str(), variant),
                        ObjectLast<AddNumber<T>>(add.c_str(), variant),
                        ObjectLast<AddNumberReversed<T>>(addReversed.c_str(), variant),
                    });
}

} // namespace

std::string FormatInt(long long value, const std::string& options, unsigned width)
{
    // Width is capped at kMaxFormatWidth; for example, 10000 becomes 4096.
    if (width > kMaxFormatWidth)
        width = kMaxFormatWidth;
    std::string format = FormatStart(options);
    // The '*' takes the width from the argument list, and "ll" matches long long. For example,
    // value 255 with options "0h" and width 4 builds "%0*llx" and gives "00ff".
    format += "*ll";
    if (options.find('h') != std::string::npos)
        format += 'x';
    else if (options.find('H') != std::string::npos)
        format += 'X';
    else
        format += 'd';
    return PrintToString(format, static_cast<int>(width), value);
}

std::string FormatFloat(double value, const std::string& options, unsigned width, unsigned precision)
{
    if (width > kMaxFormatWidth)
        width = kMaxFormatWidth;
    if (precision > kMaxFormatPrecision)
        precision = kMaxFormatPrecision;
    std::string format = FormatStart(options);
    // Width and precision are both taken from arguments. With the script default precision of 0,
    // 3.14159 prints as "3"; with precision 2 it prints as "3.14".
    format += "*.*";
    if (options.find('e') != std::string::npos)
        format += 'e';
    else if (options.find('E') != std::string::npos)
        format += 'E';
    else
        format += 'f';
    return PrintToString(format, static_cast<int>(width), static_cast<int>(precision), value);
}

long long ParseInt(const std::string& text, unsigned base, unsigned* byteCount)
{
    if (byteCount != nullptr)
        *byteCount = 0;
    // Bases other than 10 and 16 give 0 with a byteCount of 0.
    if (base != 10 && base != 16)
        return 0;

    size_t at = 0;
    bool negative = false;
    // At most one leading sign is accepted, and no white space is skipped.
    if (at < text.size() && (text[at] == '-' || text[at] == '+'))
    {
        negative = text[at] == '-';
        ++at;
    }

    // Unsigned arithmetic: overflow wraps instead of being undefined.
    std::uint64_t result = 0;
    // Parsing stops at the first byte that is not a digit in the base, and byteCount counts the
    // sign as well. For example, "-1Fz" in base 16 gives -31 with a byteCount of 3.
    for (; at < text.size(); ++at)
    {
        const char c = text[at];
        unsigned digit;
        if (c >= '0' && c <= '9')
            digit = static_cast<unsigned>(c - '0');
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = static_cast<unsigned>(c - 'a' + 10);
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = static_cast<unsigned>(c - 'A' + 10);
        else
            break;
        result = result * base + digit;
    }
    if (negative)
        result = 0 - result;
    if (byteCount != nullptr)
        *byteCount = static_cast<unsigned>(at);
    return static_cast<long long>(result);
}

double ParseFloat(const std::string& text, unsigned* byteCount)
{
    // strtod needs a terminated buffer; std::string guarantees one, and embedded zero bytes end the number.
    const char* begin = text.c_str();
    char* end = nullptr;
    // strtod_l skips leading white space and reads with '.' as the decimal point. For example,
    // "2.5kg" gives 2.5 with a byteCount of 3. Text with no number gives 0 with a byteCount of 0.
    const double value = strtod_l(begin, &end, ClassicLocale());
    if (byteCount != nullptr)
        *byteCount = static_cast<unsigned>(end - begin);
    return value;
}

namespace
{

// The portable set: no aliases but `find`, no findLast and none of the four global functions.
void RegisterPortableStringMembers(asIScriptEngine* engine)
{
    // Every portable registration goes through WRAP_OBJ_LAST, so no native calling convention is
    // needed.
    RegisterBehaviours(
        engine, "string",
        {
            {asBEHAVE_CONSTRUCT, "void f()", WRAP_OBJ_LAST(Construct), asCALL_GENERIC},
            {asBEHAVE_CONSTRUCT, "void f(const string &in)", WRAP_OBJ_LAST(CopyConstruct), asCALL_GENERIC},
            {asBEHAVE_DESTRUCT, "void f()", WRAP_OBJ_LAST(Destruct), asCALL_GENERIC},
        });
    constexpr RegistrationVariant portable = RegistrationVariant::Portable;
    RegisterMethods(engine, "string",
                    {
                        ObjectLast<Assign>("string &opAssign(const string &in)", portable),
                        ObjectLast<AddAssign>("string &opAddAssign(const string &in)", portable),
                        ObjectLast<Equals>("bool opEquals(const string &in) const", portable),
                        ObjectLast<Compare>("int opCmp(const string &in) const", portable),
                        ObjectLast<Add>("string opAdd(const string &in) const", portable),
                        ObjectLast<Length>("uint length() const", portable),
                        ObjectLast<Resize>("void resize(uint)", portable),
                        ObjectLast<CharAt>("uint8 &opIndex(uint)", portable),
                        ObjectLast<CharAt>("const uint8 &opIndex(uint) const", portable),
                    });
    RegisterNumberOperators<double>(engine, "double", portable);
    RegisterNumberOperators<int>(engine, "int", portable);
    RegisterNumberOperators<unsigned>(engine, "uint", portable);
    RegisterMethods(
        engine, "string",
        {
            ObjectLast<AssignBool>("string &opAssign(bool)", portable),
            ObjectLast<AddAssignBool>("string &opAddAssign(bool)", portable),
            ObjectLast<AddBool>("string opAdd(bool) const", portable),
            ObjectLast<AddBoolReversed>("string opAdd_r(bool) const", portable),
            ObjectLast<Substring>("string substr(uint start = 0, int count = -1) const", portable),
            ObjectLast<FindFirst>("int findFirst(const string &in, uint start = 0) const", portable),
            ObjectLast<FindFirst>("int find(const string &in, uint start = 0) const", portable),
        });
}

} // namespace

void RegisterScriptString(asIScriptEngine* engine, RegistrationVariant variant)
{
    // asGetTypeTraits derives the value-type flags from std::string's constructors, destructor and
    // assignment.
    CheckRegistration(engine->RegisterObjectType("string", sizeof(std::string),
                                                 asOBJ_VALUE | asGetTypeTraits<std::string>()),
                      "string");
    // Literals come from the factory object, which the script library calls the same way in both sets.
    CheckRegistration(engine->RegisterStringFactory("string", &LiteralFactory()), "string factory");
    // The portable set is complete on its own, so the native registrations below never run for it.
    if (variant == RegistrationVariant::Portable)
    {
        RegisterPortableStringMembers(engine);
        return;
    }

    RegisterBehaviours(
        engine, "string",
        {
            {asBEHAVE_CONSTRUCT, "void f()", asFUNCTION(Construct), asCALL_CDECL_OBJLAST},
            {asBEHAVE_CONSTRUCT, "void f(const string &in)", asFUNCTION(CopyConstruct), asCALL_CDECL_OBJLAST},
            {asBEHAVE_DESTRUCT, "void f()", asFUNCTION(Destruct), asCALL_CDECL_OBJLAST},
        });

    const ScriptMethod methods[] = {
        {"string &opAssign(const string &in)", asFUNCTION(Assign), asCALL_CDECL_OBJLAST},
        {"string &opAddAssign(const string &in)", asFUNCTION(AddAssign), asCALL_CDECL_OBJLAST},
        {"bool opEquals(const string &in) const", asFUNCTION(Equals), asCALL_CDECL_OBJLAST},
        {"int opCmp(const string &in) const", asFUNCTION(Compare), asCALL_CDECL_OBJLAST},
        {"string opAdd(const string &in) const", asFUNCTION(Add), asCALL_CDECL_OBJLAST},
        {"uint length() const", asFUNCTION(Length), asCALL_CDECL_OBJLAST},
        {"void resize(uint)", asFUNCTION(Resize), asCALL_CDECL_OBJLAST},
        // Plain methods: with the `property` keyword they would hide length() (see the header).
        {"uint get_length() const", asFUNCTION(Length), asCALL_CDECL_OBJLAST},
        {"void set_length(uint)", asFUNCTION(Resize), asCALL_CDECL_OBJLAST},
        {"bool isEmpty() const", asFUNCTION(IsEmpty), asCALL_CDECL_OBJLAST},
        {"uint8 &opIndex(uint)", asFUNCTION(CharAt), asCALL_CDECL_OBJLAST},
        {"const uint8 &opIndex(uint) const", asFUNCTION(CharAt), asCALL_CDECL_OBJLAST},
    };
    RegisterMethods(engine, "string", methods);

    // variant is not Portable at this point, so ObjectLast selects asFUNCTION with
    // asCALL_CDECL_OBJLAST.
    RegisterNumberOperators<double>(engine, "double", variant);
    RegisterNumberOperators<int>(engine, "int", variant);
    RegisterNumberOperators<unsigned>(engine, "uint", variant);

    const ScriptMethod boolMethods[] = {
        {"string &opAssign(bool)", asFUNCTION(AssignBool), asCALL_CDECL_OBJLAST},
        {"string &opAddAssign(bool)", asFUNCTION(AddAssignBool), asCALL_CDECL_OBJLAST},
        {"string opAdd(bool) const", asFUNCTION(AddBool), asCALL_CDECL_OBJLAST},
        {"string opAdd_r(bool) const", asFUNCTION(AddBoolReversed), asCALL_CDECL_OBJLAST},
        {"string substr(uint start = 0, int count = -1) const", asFUNCTION(Substring), asCALL_CDECL_OBJLAST},
        {"int findFirst(const string &in, uint start = 0) const", asFUNCTION(FindFirst),
         asCALL_CDECL_OBJLAST},
        {"int findLast(const string &in, int start = -1) const", asFUNCTION(FindLast), asCALL_CDECL_OBJLAST},
    };
    RegisterMethods(engine, "string", boolMethods);

    // The wrappers adapt the script types asINT64 and asUINT to the exported functions, and pass
    // the optional byteCount through.
    RegisterGlobalFunctions(
        engine,
        {
            {"string formatInt(int64 val, const string &in options, uint width = 0)",
             asFUNCTION(ScriptFormatInt)},
            {"string formatFloat(double val, const string &in options, uint width = 0, uint precision = 0)",
             asFUNCTION(ScriptFormatFloat)},
            {"int64 parseInt(const string &in, uint base = 10, uint &out byteCount = 0)",
             asFUNCTION(ScriptParseInt)},
            {"double parseFloat(const string &in, uint &out byteCount = 0)", asFUNCTION(ScriptParseFloat)},
        });

    // The aliases share the functions above, so size(), empty(), find() and rfind() behave exactly
    // like length(), isEmpty(), findFirst() and findLast().
    const ScriptMethod aliases[] = {
        {"uint size() const", asFUNCTION(Length), asCALL_CDECL_OBJLAST},
        {"bool empty() const", asFUNCTION(IsEmpty), asCALL_CDECL_OBJLAST},
        {"int find(const string &in, uint start = 0) const", asFUNCTION(FindFirst), asCALL_CDECL_OBJLAST},
        {"int rfind(const string &in, int start = -1) const", asFUNCTION(FindLast), asCALL_CDECL_OBJLAST},
    };
    RegisterMethods(engine, "string", aliases);
}
