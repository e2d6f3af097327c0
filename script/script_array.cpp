/*
 * Implements the script-side array<T> template type on top of one malloc'd block that holds a
 * small header and the element slots. Primitive and enum elements live inline in their slots,
 * while handles and object elements occupy pointer-sized slots. After construction, every
 * insertion, removal and length change goes through Resize, which moves raw slot bytes and uses
 * ConstructSlots and DestructSlots to create or release exactly the slots that appear or vanish.
 * Sorting, searching and equality call the element type's opCmp or opEquals, which are found once
 * per array type and cached in the type's user data. These calls run through a context that
 * ComparisonContext borrows or creates. RegisterScriptArray exposes the type to the engine with
 * either native or generic calling conventions, together with garbage-collector behaviours.
 */
#include "script/script_array.h"

#include "core/registration_check.h"
#include "core/script_binding.h"

#include <angelscript/aswrappedcall.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

using namespace AngelScript;

namespace
{

// User-data slot on the array's type info where the comparison cache is stored and later freed by
// ReleaseArrayCompareCache.
constexpr asPWORD kCompareCacheId = 1000;
// Size limits applied by CheckMaxSize: a byte budget divided by the element size for inline
// elements, and a fixed element count for pointer slots.
constexpr asUINT kMaxBytes = 0xFFFFFFF4u;
constexpr asUINT kMaxPointerElements = 0x3FFFFFFDu;

// Sets a script exception on the calling context. With no active context, as in plain C++ use, the
// error is dropped and only the caller's return value signals it.
void Raise(const char* text)
{
    if (asIScriptContext* context = asGetActiveContext())
        context->SetException(text);
}

// Comparisons call script methods; they reuse the running context when it can nest a call.
class ComparisonContext
{
public:
    // Reuse requires the active context to belong to the same engine and to accept a pushed state.
    // Otherwise a fresh context is created, which may be null, so callers check get().
    explicit ComparisonContext(asIScriptEngine* engine)
    {
        asIScriptContext* active = asGetActiveContext();
        if (active != nullptr && active->GetEngine() == engine && active->PushState() >= 0)
        {
            context_ = active;
            pushed_ = true;
        }
        else
            context_ = engine->CreateContext();
    }
    // Undoes exactly what the constructor did: pops the nested state off a borrowed context, or
    // releases an owned one.
    ~ComparisonContext()
    {
        if (context_ == nullptr)
            return;
        if (pushed_)
            context_->PopState();
        else
            context_->Release();
    }
    ComparisonContext(const ComparisonContext&) = delete;
    ComparisonContext& operator=(const ComparisonContext&) = delete;
    asIScriptContext* get() const { return context_; }

private:
    asIScriptContext* context_ = nullptr;
    // True when context_ is the borrowed active context with a pushed state; such a context must
    // be popped, not released.
    bool pushed_ = false;
};

} // namespace

// Header of the single allocation behind an array. capacity counts the slots allocated and count
// the slots in use and initialised; slots from count up to capacity hold no valid element.
struct CScriptArray::Buffer
{
    asUINT capacity;
    asUINT count;
    // Elements follow, 8-byte aligned (the allocator's alignment plus this 8-byte header).
    unsigned char* data() { return reinterpret_cast<unsigned char*>(this + 1); }
};
// With an 8-byte header, data() starts 8 bytes into the block, which keeps doubles and 64-bit
// integers aligned.
static_assert(sizeof(asUINT) * 2 == 8, "element data must start 8-byte aligned");

namespace
{

// Engine cleanup callback for kCompareCacheId. Clearing the user data after the delete keeps a
// second call from freeing the record twice.
void ReleaseArrayCompareCache(asITypeInfo* type)
{
    void* cache = type->GetUserData(kCompareCacheId);
    if (cache != nullptr)
    {
        delete static_cast<CScriptArray::CompareCache*>(cache);
        type->SetUserData(nullptr, kCompareCacheId);
    }
}

// True for primitives and enums, whose ids carry none of the object flag bits.
bool IsPrimitiveTypeId(int typeId)
{
    return (typeId & asTYPEID_MASK_OBJECT) == 0;
}

// Clears the handle and const-handle flags, so a parameter of type T, T@ or const T@ all match the
// sub-type.
int StripHandle(int typeId)
{
    return typeId & ~(asTYPEID_OBJHANDLE | asTYPEID_HANDLETOCONST);
}

// Looks up the sub-type's opCmp and opEquals once per array type. The first, unlocked check skips
// the lock on the common path. The second check, made under the engine's exclusive lock, keeps two
// threads from each storing a record.
void BuildCompareCache(asITypeInfo* type)
{
    const int subTypeId = type->GetSubTypeId();
    // Sub-type ids with all six high flag bits clear are primitives or enums, which compare by
    // value and need no cache.
    if ((subTypeId & static_cast<int>(0xFC000000u)) == 0)
        return;
    if (type->GetUserData(kCompareCacheId) != nullptr)
        return;
    asAcquireExclusiveLock();
    if (type->GetUserData(kCompareCacheId) == nullptr)
    {
        auto* record = new CScriptArray::CompareCache;
        asITypeInfo* subType = type->GetSubType();
        // A null sub-type still gets a record, so later lookups find a cache whose two functions
        // are both null.
        const asUINT methods = subType != nullptr ? subType->GetMethodCount() : 0;
        // Stops as soon as both functions are found. A one-parameter method qualifies when it
        // takes T by input reference, or a T handle with no reference flags.
        for (asUINT i = 0; i < methods && (record->compare == nullptr || record->equals == nullptr); ++i)
        {
            asIScriptFunction* function = subType->GetMethodByIndex(i);
            if (function->GetParamCount() != 1)
                continue;
            int paramTypeId = 0;
            asDWORD flags = 0;
            function->GetParam(0, &paramTypeId, &flags);
            const bool byInRef =
                (flags & asTM_INREF) != 0 && StripHandle(paramTypeId) == StripHandle(subTypeId);
            const bool byHandle = flags == 0 && (paramTypeId & asTYPEID_OBJHANDLE) != 0 &&
                                  StripHandle(paramTypeId) == StripHandle(subTypeId);
            if (!byInRef && !byHandle)
                continue;
            const int returnTypeId = function->GetReturnTypeId();
            // Only an int32-returning opCmp and a bool-returning opEquals are taken; overloads
            // with other return types are skipped.
            if (returnTypeId == asTYPEID_INT32 && std::strcmp(function->GetName(), "opCmp") == 0)
                record->compare = function;
            else if (returnTypeId == asTYPEID_BOOL && std::strcmp(function->GetName(), "opEquals") == 0)
                record->equals = function;
        }
        // Stored even when neither function was found, so the search runs only once per type.
        type->SetUserData(record, kCompareCacheId);
    }
    asReleaseExclusiveLock();
}

} // namespace

// Null for arrays of primitives or enums, which BuildCompareCache never gives a record.
const CScriptArray::CompareCache* CScriptArray::Cache() const
{
    return static_cast<const CompareCache*>(objectType_->GetUserData(kCompareCacheId));
}

// Shared first step of every constructor. It holds a reference on the type for the array's
// lifetime and fixes the slot size: pointer-sized for objects and handles, the primitive's own
// size otherwise.
void CScriptArray::Init(asITypeInfo* type)
{
    objectType_ = type;
    objectType_->AddRef();
    BuildCompareCache(type);
    subTypeId_ = type->GetSubTypeId();
    if (IsObjectOrHandle())
        elementSize_ = sizeof(void*);
    else
        elementSize_ = type->GetEngine()->GetSizeOfPrimitiveType(subTypeId_);
}

CScriptArray::CScriptArray(asUINT length, asITypeInfo* type)
{
    Init(type);
    // An over-limit length has already raised an exception when called from script. The array is
    // still built, empty, so the factory's Finish can release it.
    if (!CheckMaxSize(length))
        length = 0;
    // A failed allocation leaves buffer_ null, and GetSize, Resize and the destructor all treat
    // null as an empty array.
    if (Allocate(length, length))
        ConstructSlots(0, length);
    if (objectType_->GetFlags() & asOBJ_GC)
        objectType_->GetEngine()->NotifyGarbageCollectorOfNewObject(this, objectType_);
}

// Fills each default-built slot through SetElement, which copies bytes, assigns objects or takes a
// new handle reference as the sub-type needs.
CScriptArray::CScriptArray(asUINT length, asITypeInfo* type, const void* value) : CScriptArray(length, type)
{
    for (asUINT i = 0; i < GetSize(); ++i)
        SetElement(i, value);
}

// The engine's list buffer holds an asUINT element count followed by the elements. Inline value
// objects are laid out at the sub-type's own size, everything else at the slot size.
CScriptArray::CScriptArray(asITypeInfo* type, void* listBuffer)
{
    Init(type);
    asUINT length = 0;
    std::memcpy(&length, listBuffer, sizeof(length));
    unsigned char* source = static_cast<unsigned char*>(listBuffer) + sizeof(asUINT);
    if (!CheckMaxSize(length))
        length = 0;
    if (Allocate(length, length) && length > 0)
    {
        asITypeInfo* subType = type->GetSubType();
        if (IsPrimitiveTypeId(subTypeId_) || IsHandle() || (subType->GetFlags() & asOBJ_REF))
        {
            // Values copy as bytes; handles and reference objects arrive as pointers whose references the
            // array takes over, so the engine's copies are cleared instead of released.
            std::memcpy(buffer_->data(), source, static_cast<size_t>(length) * elementSize_);
            if (!IsPrimitiveTypeId(subTypeId_))
                std::memset(source, 0, static_cast<size_t>(length) * elementSize_);
        }
        else
        {
            // Value objects in the list are inline copies owned by the engine, so each slot gets
            // its own default instance, which is then assigned from the list entry.
            ConstructSlots(0, length);
            const int size = subType->GetSize();
            for (asUINT i = 0; i < length; ++i)
            {
                void* element = ElementAt(i);
                if (element != nullptr)
                    type->GetEngine()->AssignScriptObject(element, source + static_cast<size_t>(i) * size,
                                                          subType);
            }
        }
    }
    if (objectType_->GetFlags() & asOBJ_GC)
        objectType_->GetEngine()->NotifyGarbageCollectorOfNewObject(this, objectType_);
}

// Releases every element still held before freeing the block, then drops the type reference taken
// in Init.
CScriptArray::~CScriptArray()
{
    if (buffer_ != nullptr)
    {
        DestructSlots(0, buffer_->count);
        std::free(buffer_);
    }
    objectType_->Release();
}

// Clearing the collector flag on every reference change tells the garbage collector that the array
// is still in live use.
void CScriptArray::AddRef() const
{
    gcFlag_ = false;
    ++refCount_;
}

void CScriptArray::Release() const
{
    gcFlag_ = false;
    if (--refCount_ == 0)
        delete this;
}

// Zero both for an empty array and for one whose allocation failed.
asUINT CScriptArray::GetSize() const
{
    return buffer_ != nullptr ? buffer_->count : 0;
}

bool CScriptArray::IsObjectOrHandle() const
{
    return (subTypeId_ & asTYPEID_MASK_OBJECT) != 0;
}

bool CScriptArray::IsHandle() const
{
    return (subTypeId_ & asTYPEID_OBJHANDLE) != 0;
}

// Example: an array of double has 8-byte slots, so it may hold at most kMaxBytes / 8 elements. A
// longer length raises "Too large array size" and returns false.
bool CScriptArray::CheckMaxSize(asUINT length) const
{
    const asUINT limit =
        IsObjectOrHandle() ? kMaxPointerElements : kMaxBytes / static_cast<asUINT>(elementSize_);
    if (length > limit)
    {
        Raise("Too large array size");
        return false;
    }
    return true;
}

// Only allocates and fills the header. It sets buffer_ on success but neither frees the old block
// nor initialises any slot, so callers keep the previous pointer and move or construct slots
// themselves.
bool CScriptArray::Allocate(asUINT capacity, asUINT count)
{
    const size_t bytes = sizeof(Buffer) + static_cast<size_t>(capacity) * static_cast<size_t>(elementSize_);
    auto* fresh = static_cast<Buffer*>(std::malloc(bytes));
    if (fresh == nullptr)
    {
        Raise("Out of memory");
        return false;
    }
    fresh->capacity = capacity;
    fresh->count = count;
    buffer_ = fresh;
    return true;
}

// No bounds check here; callers keep the index within the allocated capacity.
unsigned char* CScriptArray::SlotAt(asUINT index) const
{
    return buffer_->data() + static_cast<size_t>(index) * elementSize_;
}

// Works on the half-open range [from, to); from >= to does nothing. A null result from
// CreateScriptObject stays in its slot as null.
void CScriptArray::ConstructSlots(asUINT from, asUINT to)
{
    if (from >= to)
        return;
    // Primitives start zeroed and handles null; objects get a fresh default-constructed instance.
    std::memset(SlotAt(from), 0, static_cast<size_t>(to - from) * elementSize_);
    if (IsObjectOrHandle() && !IsHandle())
    {
        asIScriptEngine* engine = objectType_->GetEngine();
        asITypeInfo* subType = objectType_->GetSubType();
        for (asUINT i = from; i < to; ++i)
        {
            void* object = engine->CreateScriptObject(subType);
            std::memcpy(SlotAt(i), &object, sizeof(object));
        }
    }
}

// Releases object and handle slots in [from, to) and zeroes them, so a released pointer is never
// released a second time. Primitive slots need no work.
void CScriptArray::DestructSlots(asUINT from, asUINT to)
{
    if (!IsObjectOrHandle())
        return;
    asIScriptEngine* engine = objectType_->GetEngine();
    asITypeInfo* subType = objectType_->GetSubType();
    for (asUINT i = from; i < to; ++i)
    {
        void* object = nullptr;
        std::memcpy(&object, SlotAt(i), sizeof(object));
        if (object != nullptr)
            engine->ReleaseScriptObject(object, subType);
        std::memset(SlotAt(i), 0, sizeof(object));
    }
}

// Delegates to the const overload, sharing its bounds check and exception.
void* CScriptArray::ElementAt(asUINT index)
{
    return const_cast<void*>(static_cast<const CScriptArray*>(this)->ElementAt(index));
}

// For inline values and handles the result is the slot's address. For object elements the slot
// holds the object pointer, and that pointer is returned instead. Both forms give the address of
// the T.
const void* CScriptArray::ElementAt(asUINT index) const
{
    if (buffer_ == nullptr || index >= buffer_->count)
    {
        Raise("Index out of bounds");
        return nullptr;
    }
    if (IsObjectOrHandle() && !IsHandle())
    {
        void* object = nullptr;
        std::memcpy(&object, SlotAt(index), sizeof(object));
        return object;
    }
    return SlotAt(index);
}

// Relies on ElementAt for the bounds check. value points to a T for values and objects, and to the
// handle itself for handle arrays.
void CScriptArray::SetElement(asUINT index, const void* value)
{
    void* element = ElementAt(index);
    if (element == nullptr)
        return;
    if (!IsObjectOrHandle())
    {
        std::memcpy(element, value, static_cast<size_t>(elementSize_));
    }
    else if (!IsHandle())
    {
        objectType_->GetEngine()->AssignScriptObject(element, const_cast<void*>(value),
                                                     objectType_->GetSubType());
    }
    else
    {
        // The new handle is referenced before the old one is released, so assigning a handle to
        // its own slot never drops the object to zero references in between.
        void* previous = nullptr;
        void* next = nullptr;
        std::memcpy(&previous, element, sizeof(void*));
        std::memcpy(&next, value, sizeof(void*));
        std::memcpy(element, &next, sizeof(void*));
        asIScriptEngine* engine = objectType_->GetEngine();
        if (next != nullptr)
            engine->AddRefScriptObject(next, objectType_->GetSubType());
        if (previous != nullptr)
            engine->ReleaseScriptObject(previous, objectType_->GetSubType());
    }
}

// Grows or shrinks by delta elements at position at. A negative delta is clamped to the current
// count, and at to the last valid start. For example, count 5 with delta -7 and at 3 becomes delta
// -5 and at 0, which empties the array.
void CScriptArray::Resize(int delta, asUINT at)
{
    if (buffer_ == nullptr)
        return;
    const asUINT count = buffer_->count;
    if (delta < 0)
    {
        if (static_cast<asINT64>(-static_cast<asINT64>(delta)) >= count)
            delta = -static_cast<int>(count);
        if (at > count + delta)
            at = count + delta;
    }
    else if (delta > 0)
    {
        // The sum is computed in 64 bits and capped at 32 bits, so an overflowing growth fails the
        // size check instead of wrapping to a small length.
        if (!CheckMaxSize(static_cast<asUINT>(std::min<asQWORD>(asQWORD(count) + delta, 0xFFFFFFFFu))))
            return;
        if (at > count)
            at = count;
    }
    if (delta == 0)
        return;

    const asUINT newCount = count + delta;
    // Growth past capacity takes a new block of exactly the new count, copies the slots before at
    // to the front, and places the rest after the gap. For count 4, delta 2 and at 1: old slot 0
    // stays at 0, old slots 1 to 3 move to 3 to 5, and new slots 1 and 2 are constructed.
    if (newCount > buffer_->capacity)
    {
        Buffer* old = buffer_;
        if (!Allocate(newCount, newCount))
        {
            buffer_ = old;
            return;
        }
        std::memcpy(SlotAt(0), old->data(), static_cast<size_t>(at) * elementSize_);
        std::memcpy(SlotAt(at + delta), old->data() + static_cast<size_t>(at) * elementSize_,
                    static_cast<size_t>(count - at) * elementSize_);
        ConstructSlots(at, at + delta);
        std::free(old);
        return;
    }
    // Within capacity, removed slots are released before the tail shifts down over them. For
    // growth, the tail shifts up and the new gap is constructed after count is updated.
    if (delta < 0)
    {
        const asUINT removed = static_cast<asUINT>(-delta);
        DestructSlots(at, at + removed);
        std::memmove(SlotAt(at), SlotAt(at + removed),
                     static_cast<size_t>(count - at - removed) * elementSize_);
    }
    else
    {
        std::memmove(SlotAt(at + delta), SlotAt(at), static_cast<size_t>(count - at) * elementSize_);
    }
    buffer_->count = newCount;
    if (delta > 0)
        ConstructSlots(at, at + delta);
}

// Sets the length absolutely. at is always the current size, so growth appends at the end and
// shrinking cuts from the end.
void CScriptArray::Resize(asUINT length)
{
    if (length >= 0x80000000u)
    {
        // Beyond what one step of Resize can express: leave the array as it is.
        CheckMaxSize(length);
        return;
    }
    // A shrink by more than one int can express (only byte arrays get that long) goes in steps.
    asINT64 delta = static_cast<asINT64>(length) - GetSize();
    // Example: shrinking 0xF0000000 bytes to 0 first removes 2^31 elements from the end, then
    // removes the remaining 0x70000000 in the final step.
    for (; delta < INT32_MIN; delta = static_cast<asINT64>(length) - GetSize())
        Resize(INT32_MIN, GetSize());
    Resize(static_cast<int>(delta), GetSize());
}

// Only grows capacity. Count and elements are untouched, and the new slots beyond count stay
// uninitialised until a later grow constructs them.
void CScriptArray::Reserve(asUINT capacity)
{
    if (buffer_ == nullptr || capacity <= buffer_->capacity || !CheckMaxSize(capacity))
        return;
    Buffer* old = buffer_;
    if (!Allocate(capacity, old->count))
    {
        buffer_ = old;
        return;
    }
    std::memcpy(SlotAt(0), old->data(), static_cast<size_t>(old->count) * elementSize_);
    std::free(old);
}

namespace
{
// A value to insert may live inside this array's own buffer, which the grow frees: hold a copy of its
// bytes (primitives and handles) while the buffer moves. Objects are stored by pointer and do not move.
struct HeldValue
{
    // Sixteen 8-aligned bytes hold any slot, which is at most an 8-byte primitive or one pointer.
    alignas(8) unsigned char bytes[16];
};
} // namespace

// An index equal to the size appends; a larger one raises "Index out of bounds".
void CScriptArray::InsertAt(asUINT index, const void* value)
{
    if (index > GetSize())
    {
        Raise("Index out of bounds");
        return;
    }
    HeldValue held;
    const void* source = value;
    if (!IsObjectOrHandle() || IsHandle())
    {
        std::memcpy(held.bytes, value, static_cast<size_t>(elementSize_));
        source = held.bytes;
    }
    const asUINT before = GetSize();
    Resize(1, index);
    // A failed grow has raised its exception; storing anyway would overwrite the element at index.
    if (GetSize() == before + 1)
        SetElement(index, source);
}

void CScriptArray::InsertLast(const void* value)
{
    InsertAt(GetSize(), value);
}

// Valid indices run from 0 to size-1. Resize(-1, index) releases that element and shifts the later
// ones down.
void CScriptArray::RemoveAt(asUINT index)
{
    if (index >= GetSize())
    {
        Raise("Index out of bounds");
        return;
    }
    Resize(-1, index);
}

// On an empty array this raises an exception instead of shrinking.
void CScriptArray::RemoveLast()
{
    if (GetSize() == 0)
    {
        Raise("Index out of bounds");
        return;
    }
    Resize(-1, GetSize() - 1);
}

// Self-assignment and arrays of another type leave this array as it is. If the resize fails, only
// as many elements as both arrays now have are copied.
CScriptArray& CScriptArray::Assign(const CScriptArray& other)
{
    if (&other == this || other.objectType_ != objectType_)
        return *this;
    Resize(other.GetSize());
    const asUINT count = std::min(GetSize(), other.GetSize());
    if (!IsObjectOrHandle())
    {
        std::memcpy(SlotAt(0), other.SlotAt(0), static_cast<size_t>(count) * elementSize_);
        return *this;
    }
    // Handle arrays pass the slot holding the source handle, and object arrays pass the source
    // object, matching what SetElement expects in each case.
    for (asUINT i = 0; i < count; ++i)
        SetElement(i, IsHandle() ? other.SlotAt(i) : other.ElementAt(i));
    return *this;
}

// Swaps raw slot bytes, so objects and handles move by pointer and no reference counts change.
void CScriptArray::Reverse()
{
    const asUINT count = GetSize();
    for (asUINT i = 0; i < count / 2; ++i)
    {
        HeldValue temp;
        unsigned char* a = SlotAt(i);
        unsigned char* b = SlotAt(count - 1 - i);
        std::memcpy(temp.bytes, a, elementSize_);
        std::memcpy(a, b, elementSize_);
        std::memcpy(b, temp.bytes, elementSize_);
    }
}

namespace
{
template <typename T> T Load(const void* at)
{
    T value;
    std::memcpy(&value, at, sizeof(T));
    return value;
}

template <typename T> bool LessBy(const void* a, const void* b)
{
    return Load<T>(a) < Load<T>(b);
}
template <typename T> bool EqualBy(const void* a, const void* b)
{
    return Load<T>(a) == Load<T>(b);
}
} // namespace

// Descending order swaps the operands, so Less(a, b, false) answers whether b < a.
bool CScriptArray::Less(const void* a, const void* b, bool ascending, asIScriptContext* context) const
{
    if (!ascending)
        std::swap(a, b);
    switch (subTypeId_)
    {
    // bool and uint8 share one unsigned byte comparison.
    case asTYPEID_BOOL:
    case asTYPEID_UINT8:
        return LessBy<std::uint8_t>(a, b);
    case asTYPEID_INT8:
        return LessBy<std::int8_t>(a, b);
    case asTYPEID_INT16:
        return LessBy<std::int16_t>(a, b);
    case asTYPEID_UINT16:
        return LessBy<std::uint16_t>(a, b);
    case asTYPEID_INT32:
        return LessBy<std::int32_t>(a, b);
    case asTYPEID_UINT32:
        return LessBy<std::uint32_t>(a, b);
    case asTYPEID_INT64:
        return LessBy<std::int64_t>(a, b);
    case asTYPEID_UINT64:
        return LessBy<std::uint64_t>(a, b);
    case asTYPEID_FLOAT:
        return LessBy<float>(a, b);
    case asTYPEID_DOUBLE:
        return LessBy<double>(a, b);
    default:
        break;
    }
    // Any remaining id without object flags is an enum, compared as a signed 32-bit value.
    if (!IsObjectOrHandle())
        return LessBy<std::int32_t>(a, b); // enums
    // Handles sort by address, which gives a fixed but arbitrary order.
    if (IsHandle())
        return reinterpret_cast<std::uintptr_t>(Load<void*>(a)) <
               reinterpret_cast<std::uintptr_t>(Load<void*>(b));

    const CompareCache* cache = Cache();
    // Without opCmp or a context, or with a null object, elements count as not less. A failing
    // prepare or a script exception inside opCmp gives the same result.
    if (cache == nullptr || cache->compare == nullptr || context == nullptr || a == nullptr || b == nullptr)
        return false;
    if (context->Prepare(cache->compare) < 0)
        return false;
    context->SetObject(const_cast<void*>(a));
    context->SetArgObject(0, const_cast<void*>(b));
    if (context->Execute() != asEXECUTION_FINISHED)
        return false;
    // A negative opCmp result means a comes before b.
    return static_cast<int>(context->GetReturnDWord()) < 0;
}

// Signed and unsigned ids of the same width compare by bit pattern. int32 and uint32 fall through
// the switch and reach the 32-bit comparison below it, together with enums.
bool CScriptArray::Equals(const void* a, const void* b, asIScriptContext* context) const
{
    switch (subTypeId_)
    {
    case asTYPEID_BOOL:
    case asTYPEID_INT8:
    case asTYPEID_UINT8:
        return EqualBy<std::uint8_t>(a, b);
    case asTYPEID_INT16:
    case asTYPEID_UINT16:
        return EqualBy<std::uint16_t>(a, b);
    case asTYPEID_INT64:
    case asTYPEID_UINT64:
        return EqualBy<std::uint64_t>(a, b);
    // Floating-point equality uses ==, so NaN never matches and +0 matches -0.
    case asTYPEID_FLOAT:
        return EqualBy<float>(a, b);
    case asTYPEID_DOUBLE:
        return EqualBy<double>(a, b);
    default:
        break;
    }
    if (!IsObjectOrHandle())
        return EqualBy<std::uint32_t>(a, b);
    if (IsHandle())
        return Load<void*>(a) == Load<void*>(b);

    const CompareCache* cache = Cache();
    if (cache == nullptr || context == nullptr || a == nullptr || b == nullptr)
        return false;
    // opEquals is tried first. If it is absent or fails to run, opCmp returning 0 counts as equal;
    // with neither, the elements count as different.
    if (cache->equals != nullptr && context->Prepare(cache->equals) >= 0)
    {
        context->SetObject(const_cast<void*>(a));
        context->SetArgObject(0, const_cast<void*>(b));
        if (context->Execute() == asEXECUTION_FINISHED)
            return context->GetReturnByte() != 0;
    }
    if (cache->compare != nullptr && context->Prepare(cache->compare) >= 0)
    {
        context->SetObject(const_cast<void*>(a));
        context->SetArgObject(0, const_cast<void*>(b));
        if (context->Execute() == asEXECUTION_FINISHED)
            return static_cast<int>(context->GetReturnDWord()) == 0;
    }
    return false;
}

// Object arrays without opCmp raise an error even for ranges too short to sort. start plus count
// is summed in 64 bits, so a huge count cannot wrap past the end check.
void CScriptArray::Sort(asUINT start, asUINT count, bool ascending)
{
    const bool objects = IsObjectOrHandle() && !IsHandle();
    if (objects)
    {
        const CompareCache* cache = Cache();
        if (cache == nullptr || cache->compare == nullptr)
        {
            char message[512];
            std::snprintf(message, sizeof(message), "Type '%s' does not have opCmp",
                          objectType_->GetSubType()->GetName());
            Raise(message);
            return;
        }
    }
    if (count < 2)
        return;
    if (start >= GetSize() || asQWORD(start) + count > GetSize())
    {
        Raise("Index out of bounds");
        return;
    }

    ComparisonContext context(objectType_->GetEngine());
    // Object comparison needs a context to run opCmp; primitives and handles compare without one.
    if (objects && context.get() == nullptr)
        return;
    // Stable insertion sort, moving raw slot bytes (objects and handles by pointer).
    HeldValue temp;
    // Each pass lifts slot i and moves greater predecessors up one slot. It stops at the first
    // element that is not greater, which keeps equal elements in their original order. For 3 1 2
    // ascending, i=1 gives 1 3 2 and i=2 gives 1 2 3.
    for (asUINT i = start + 1; i < start + count; ++i)
    {
        std::memcpy(temp.bytes, SlotAt(i), elementSize_);
        // For object arrays the comparison needs the object pointer held in the slot; for others
        // it needs the slot bytes themselves.
        const void* probe = objects ? Load<void*>(temp.bytes) : static_cast<const void*>(temp.bytes);
        asUINT j = i;
        while (j > start)
        {
            const void* other =
                objects ? Load<void*>(SlotAt(j - 1)) : static_cast<const void*>(SlotAt(j - 1));
            if (!Less(probe, other, ascending, context.get()))
                break;
            std::memcpy(SlotAt(j), SlotAt(j - 1), elementSize_);
            --j;
        }
        std::memcpy(SlotAt(j), temp.bytes, elementSize_);
    }
}

// Returns the first index at or after start whose element equals value, or -1. A start at or past
// the end gives -1 without searching, and object arrays need opEquals or opCmp.
int CScriptArray::Find(asUINT start, const void* value) const
{
    const bool objects = IsObjectOrHandle() && !IsHandle();
    if (objects)
    {
        const CompareCache* cache = Cache();
        if (cache == nullptr || (cache->compare == nullptr && cache->equals == nullptr))
        {
            char message[512];
            std::snprintf(message, sizeof(message), "Type '%s' does not have opEquals / opCmp",
                          objectType_->GetSubType()->GetName());
            Raise(message);
            return -1;
        }
    }
    const asUINT count = GetSize();
    if (start >= count)
        return -1;
    // If no context can be obtained, object elements never compare equal and the search returns
    // -1.
    ComparisonContext context(objectType_->GetEngine());
    for (asUINT i = start; i < count; ++i)
    {
        const void* element = objects ? Load<void*>(SlotAt(i)) : static_cast<const void*>(SlotAt(i));
        if (Equals(element, value, context.get()))
            return static_cast<int>(i);
    }
    return -1;
}

// Arrays of different types or lengths are unequal. Otherwise elements are compared pairwise in
// order, and the first mismatch ends the loop.
bool CScriptArray::operator==(const CScriptArray& other) const
{
    if (objectType_ != other.objectType_ || GetSize() != other.GetSize())
        return false;
    const bool objects = IsObjectOrHandle() && !IsHandle();
    ComparisonContext context(objectType_->GetEngine());
    for (asUINT i = 0; i < GetSize(); ++i)
    {
        const void* a = objects ? Load<void*>(SlotAt(i)) : static_cast<const void*>(SlotAt(i));
        const void* b = objects ? Load<void*>(other.SlotAt(i)) : static_cast<const void*>(other.SlotAt(i));
        if (!Equals(a, b, context.get()))
            return false;
    }
    return true;
}

// Garbage-collector callback that reports each non-null element pointer. Primitive arrays hold no
// references and report nothing.
void CScriptArray::EnumReferences(asIScriptEngine* engine)
{
    if (!IsObjectOrHandle())
        return;
    asITypeInfo* subType = objectType_->GetSubType();
    // Checked once for the whole loop, since every element shares the sub-type.
    const bool valueObjects = !IsHandle() && (subType->GetFlags() & asOBJ_VALUE);
    for (asUINT i = 0; i < GetSize(); ++i)
    {
        void* object = Load<void*>(SlotAt(i));
        if (object == nullptr)
            continue;
        // Value elements are not collector objects themselves; only their own references are.
        if (valueObjects)
        {
            if (subType->GetFlags() & asOBJ_GC)
                engine->ForwardGCEnumReferences(object, subType);
        }
        else
            engine->GCEnumCallback(object);
    }
}

// Called by the collector to break cycles. Removing every element releases each held reference
// through DestructSlots.
void CScriptArray::ReleaseAllHandles(asIScriptEngine*)
{
    Resize(-static_cast<int>(GetSize()), 0);
}

CScriptArray* CreateScriptArray(asITypeInfo* type, asUINT length)
{
    return new CScriptArray(length, type);
}

namespace
{

// Engine check run for each array<T> instantiation; returning false rejects the sub-type. void is
// refused. Value types that are not POD need a default constructor, and reference types need a
// factory without parameters unless T is itself a template sub-type.
bool TemplateCallback(asITypeInfo* type, bool& dontGarbageCollect)
{
    const int subTypeId = type->GetSubTypeId();
    if (subTypeId == asTYPEID_VOID)
        return false;
    asITypeInfo* subType = type->GetSubType();
    if ((subTypeId & asTYPEID_MASK_OBJECT) != 0 && (subTypeId & asTYPEID_OBJHANDLE) == 0)
    {
        const asDWORD flags = subType->GetFlags();
        if ((flags & asOBJ_VALUE) && !(flags & asOBJ_POD))
        {
            bool found = false;
            for (asUINT i = 0; i < subType->GetBehaviourCount() && !found; ++i)
            {
                asEBehaviours behaviour;
                asIScriptFunction* function = subType->GetBehaviourByIndex(i, &behaviour);
                found = behaviour == asBEHAVE_CONSTRUCT && function->GetParamCount() == 0;
            }
            if (!found)
                return false;
        }
        else if ((flags & asOBJ_REF) && !(flags & asOBJ_TEMPLATE_SUBTYPE))
        {
            bool found = false;
            for (asUINT i = 0; i < subType->GetFactoryCount() && !found; ++i)
                found = subType->GetFactoryByIndex(i)->GetParamCount() == 0;
            if (!found)
                return false;
        }
    }
    // Arrays that can hold no references can be part of no cycle.
    if ((subTypeId & asTYPEID_MASK_OBJECT) == 0)
        dontGarbageCollect = true;
    else if (!(subTypeId & asTYPEID_OBJHANDLE) && (subType->GetFlags() & asOBJ_VALUE) &&
             !(subType->GetFlags() & asOBJ_GC))
        dontGarbageCollect = true;
    return true;
}

// Factories leave no half-built array behind when construction raised an exception.
CScriptArray* Finish(CScriptArray* array)
{
    // Checks the context state rather than the object, since CheckMaxSize and Allocate report
    // failure only through Raise.
    asIScriptContext* context = asGetActiveContext();
    if (context != nullptr && context->GetState() == asEXECUTION_EXCEPTION)
    {
        array->Release();
        return nullptr;
    }
    return array;
}

// Each factory receives the instantiated array type through the engine's leading int&in parameter.
CScriptArray* Factory(asITypeInfo* type)
{
    return Finish(new CScriptArray(0, type));
}
CScriptArray* LengthFactory(asITypeInfo* type, asUINT length)
{
    return Finish(new CScriptArray(length, type));
}
CScriptArray* ValueFactory(asITypeInfo* type, asUINT length, void* value)
{
    return Finish(new CScriptArray(length, type, value));
}
// The list constructor takes over handles and reference objects from the list buffer instead of
// adding references.
CScriptArray* ListFactory(asITypeInfo* type, void* list)
{
    return Finish(new CScriptArray(type, list));
}

// Free-function wrappers, registered with the object passed as the last argument.
asUINT Length(const CScriptArray& self)
{
    return self.GetSize();
}
bool Empty(const CScriptArray& self)
{
    return self.IsEmpty();
}

// The portable set: the core of the type behind generic-convention wrappers.
void RegisterPortableArrayMembers(asIScriptEngine* engine)
{
    // The generic wrappers cover construction, reference counting, collector support, indexing,
    // assignment, insertion, removal at an index, length and resize.
    RegisterBehaviours(
        engine, "array<T>",
        {
            {asBEHAVE_TEMPLATE_CALLBACK, "bool f(int&in, bool&out)", WRAP_FN(TemplateCallback),
             asCALL_GENERIC},
            {asBEHAVE_FACTORY, "array<T>@ f(int&in)", WRAP_FN(Factory), asCALL_GENERIC},
            {asBEHAVE_FACTORY, "array<T>@ f(int&in, uint)", WRAP_FN(LengthFactory), asCALL_GENERIC},
            {asBEHAVE_FACTORY, "array<T>@ f(int&in, uint, const T &in)", WRAP_FN(ValueFactory),
             asCALL_GENERIC},
            {asBEHAVE_LIST_FACTORY, "array<T>@ f(int&in, int&in) {repeat T}", WRAP_FN(ListFactory),
             asCALL_GENERIC},
            {asBEHAVE_ADDREF, "void f()", WRAP_MFN(CScriptArray, AddRef), asCALL_GENERIC},
            {asBEHAVE_RELEASE, "void f()", WRAP_MFN(CScriptArray, Release), asCALL_GENERIC},
            {asBEHAVE_GETREFCOUNT, "int f()", WRAP_MFN(CScriptArray, GetRefCount), asCALL_GENERIC},
            {asBEHAVE_SETGCFLAG, "void f()", WRAP_MFN(CScriptArray, SetFlag), asCALL_GENERIC},
            {asBEHAVE_GETGCFLAG, "bool f()", WRAP_MFN(CScriptArray, GetFlag), asCALL_GENERIC},
            {asBEHAVE_ENUMREFS, "void f(int&in)", WRAP_MFN(CScriptArray, EnumReferences), asCALL_GENERIC},
            {asBEHAVE_RELEASEREFS, "void f(int&in)", WRAP_MFN(CScriptArray, ReleaseAllHandles),
             asCALL_GENERIC},
        });
    RegisterMethods(
        engine, "array<T>",
        {
            {"T &opIndex(uint)", WRAP_MFN_PR(CScriptArray, ElementAt, (asUINT), void*), asCALL_GENERIC},
            {"const T &opIndex(uint) const",
             WRAP_MFN_PR(CScriptArray, ElementAt, (asUINT) const, const void*), asCALL_GENERIC},
            {"array<T> &opAssign(const array<T>&in)", WRAP_MFN(CScriptArray, Assign), asCALL_GENERIC},
            {"void insertAt(uint, const T&in)", WRAP_MFN(CScriptArray, InsertAt), asCALL_GENERIC},
            {"void removeAt(uint)", WRAP_MFN(CScriptArray, RemoveAt), asCALL_GENERIC},
            {"void insertLast(const T&in)", WRAP_MFN(CScriptArray, InsertLast), asCALL_GENERIC},
            {"uint length() const", WRAP_OBJ_LAST(Length), asCALL_GENERIC},
            {"void resize(uint)", WRAP_MFN_PR(CScriptArray, Resize, (asUINT), void), asCALL_GENERIC},
            {"uint get_length() const", WRAP_OBJ_LAST(Length), asCALL_GENERIC},
            {"void set_length(uint)", WRAP_MFN_PR(CScriptArray, Resize, (asUINT), void), asCALL_GENERIC},
        });
}

} // namespace

// Registers array<T> as a collected reference template, then one of two member sets. Both branches
// finish by making it the engine's default array type.
void RegisterScriptArray(asIScriptEngine* engine, RegistrationVariant variant)
{
    // Arrays of objects build their comparison cache whichever set is registered, so both free it.
    engine->SetTypeInfoUserDataCleanupCallback(ReleaseArrayCompareCache, kCompareCacheId);
    CheckRegistration(engine->RegisterObjectType("array<class T>", 0, asOBJ_REF | asOBJ_GC | asOBJ_TEMPLATE),
                      "array<T>");
    // The portable branch returns after its own default-array registration, so the methods and
    // aliases below exist only with native calls.
    if (variant == RegistrationVariant::Portable)
    {
        RegisterPortableArrayMembers(engine);
        CheckRegistration(engine->RegisterDefaultArrayType("array<T>"), "default array");
        return;
    }

    // Same core behaviours as the portable set; the collector behaviours follow the methods in a
    // table of their own.
    const ScriptBehaviour behaviours[] = {
        {asBEHAVE_TEMPLATE_CALLBACK, "bool f(int&in, bool&out)", asFUNCTION(TemplateCallback), asCALL_CDECL},
        {asBEHAVE_FACTORY, "array<T>@ f(int&in)", asFUNCTION(Factory), asCALL_CDECL},
        {asBEHAVE_FACTORY, "array<T>@ f(int&in, uint)", asFUNCTION(LengthFactory), asCALL_CDECL},
        {asBEHAVE_FACTORY, "array<T>@ f(int&in, uint, const T &in)", asFUNCTION(ValueFactory), asCALL_CDECL},
        {asBEHAVE_LIST_FACTORY, "array<T>@ f(int&in, int&in) {repeat T}", asFUNCTION(ListFactory),
         asCALL_CDECL},
        {asBEHAVE_ADDREF, "void f()", asMETHOD(CScriptArray, AddRef), asCALL_THISCALL},
        {asBEHAVE_RELEASE, "void f()", asMETHOD(CScriptArray, Release), asCALL_THISCALL},
    };
    RegisterBehaviours(engine, "array<T>", behaviours);

    // Beyond the portable set, native calls add removeLast, reserve, sorting, reverse, find,
    // equality and isEmpty.
    const ScriptMethod methods[] = {
        {"T &opIndex(uint)", asMETHODPR(CScriptArray, ElementAt, (asUINT), void*), asCALL_THISCALL},
        {"const T &opIndex(uint) const", asMETHODPR(CScriptArray, ElementAt, (asUINT) const, const void*),
         asCALL_THISCALL},
        {"array<T> &opAssign(const array<T>&in)", asMETHOD(CScriptArray, Assign), asCALL_THISCALL},
        {"void insertAt(uint, const T&in)", asMETHOD(CScriptArray, InsertAt), asCALL_THISCALL},
        {"void removeAt(uint)", asMETHOD(CScriptArray, RemoveAt), asCALL_THISCALL},
        {"void insertLast(const T&in)", asMETHOD(CScriptArray, InsertLast), asCALL_THISCALL},
        {"void removeLast()", asMETHOD(CScriptArray, RemoveLast), asCALL_THISCALL},
        {"uint length() const", asFUNCTION(Length), asCALL_CDECL_OBJLAST},
        {"void reserve(uint)", asMETHOD(CScriptArray, Reserve), asCALL_THISCALL},
        {"void resize(uint)", asMETHODPR(CScriptArray, Resize, (asUINT), void), asCALL_THISCALL},
        {"void sortAsc()", asMETHODPR(CScriptArray, SortAsc, (), void), asCALL_THISCALL},
        {"void sortAsc(uint, uint)", asMETHODPR(CScriptArray, SortAsc, (asUINT, asUINT), void),
         asCALL_THISCALL},
        {"void sortDesc()", asMETHODPR(CScriptArray, SortDesc, (), void), asCALL_THISCALL},
        {"void sortDesc(uint, uint)", asMETHODPR(CScriptArray, SortDesc, (asUINT, asUINT), void),
         asCALL_THISCALL},
        {"void reverse()", asMETHOD(CScriptArray, Reverse), asCALL_THISCALL},
        {"int find(const T&in) const", asMETHODPR(CScriptArray, Find, (const void*) const, int),
         asCALL_THISCALL},
        {"int find(uint, const T&in) const", asMETHODPR(CScriptArray, Find, (asUINT, const void*) const, int),
         asCALL_THISCALL},
        {"bool opEquals(const array<T>&in) const", asMETHOD(CScriptArray, operator==), asCALL_THISCALL},
        {"bool isEmpty() const", asFUNCTION(Empty), asCALL_CDECL_OBJLAST},
        // Plain methods, not `property` accessors: a property `length` would hide length().
        {"uint get_length() const", asFUNCTION(Length), asCALL_CDECL_OBJLAST},
        {"void set_length(uint)", asMETHODPR(CScriptArray, Resize, (asUINT), void), asCALL_THISCALL},
    };
    RegisterMethods(engine, "array<T>", methods);

    const ScriptBehaviour collector[] = {
        {asBEHAVE_GETREFCOUNT, "int f()", asMETHOD(CScriptArray, GetRefCount), asCALL_THISCALL},
        {asBEHAVE_SETGCFLAG, "void f()", asMETHOD(CScriptArray, SetFlag), asCALL_THISCALL},
        {asBEHAVE_GETGCFLAG, "bool f()", asMETHOD(CScriptArray, GetFlag), asCALL_THISCALL},
        {asBEHAVE_ENUMREFS, "void f(int&in)", asMETHOD(CScriptArray, EnumReferences), asCALL_THISCALL},
        {asBEHAVE_RELEASEREFS, "void f(int&in)", asMETHOD(CScriptArray, ReleaseAllHandles), asCALL_THISCALL},
    };
    RegisterBehaviours(engine, "array<T>", collector);

    // Second names for existing members: size, empty, push_back, pop_back, insert and erase map to
    // Length, Empty, InsertLast, RemoveLast, InsertAt and RemoveAt.
    const ScriptMethod aliases[] = {
        {"uint size() const", asFUNCTION(Length), asCALL_CDECL_OBJLAST},
        {"bool empty() const", asFUNCTION(Empty), asCALL_CDECL_OBJLAST},
        {"void push_back(const T&in)", asMETHOD(CScriptArray, InsertLast), asCALL_THISCALL},
        {"void pop_back()", asMETHOD(CScriptArray, RemoveLast), asCALL_THISCALL},
        {"void insert(uint, const T&in)", asMETHOD(CScriptArray, InsertAt), asCALL_THISCALL},
        {"void erase(uint)", asMETHOD(CScriptArray, RemoveAt), asCALL_THISCALL},
    };
    RegisterMethods(engine, "array<T>", aliases);

    CheckRegistration(engine->RegisterDefaultArrayType("array<T>"), "default array");
}
