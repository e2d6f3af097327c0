#pragma once

#include "script/registration_variant.h"

#include <angelscript.h>

// The script engine's one container type, array<T>. Elements live in one buffer after a capacity and
// count header: primitives inline, object and handle elements as pointers. Every failure is raised as a
// script exception on the active context (none without one); nothing is thrown into engine code.
class CScriptArray
{
public:
    // An array of `length` elements of the template instance `type` (primitives zeroed, handles null,
    // objects default-constructed). The new array holds one reference, for the caller.
    CScriptArray(AngelScript::asUINT length, AngelScript::asITypeInfo* type);
    CScriptArray(AngelScript::asUINT length, AngelScript::asITypeInfo* type, const void* value);
    // From a list-initialisation buffer: a 32-bit count followed by the elements.
    CScriptArray(AngelScript::asITypeInfo* type, void* listBuffer);
    CScriptArray(const CScriptArray&) = delete;
    CScriptArray& operator=(const CScriptArray&) = delete;

    void AddRef() const;
    void Release() const;

    AngelScript::asITypeInfo* GetArrayObjectType() const { return objectType_; }
    int GetElementTypeId() const { return subTypeId_; }
    AngelScript::asUINT GetSize() const;
    bool IsEmpty() const { return GetSize() == 0; }

    // Address of element i (for an object subtype, the object itself); raises "Index out of bounds"
    // and gives null past the end.
    void* ElementAt(AngelScript::asUINT index);
    const void* ElementAt(AngelScript::asUINT index) const;
    // Copies a value (address of a T, or of a T@ for handle subtypes) into element i.
    void SetElement(AngelScript::asUINT index, const void* value);

    // Insertion (delta > 0) or removal (delta < 0) of elements at a position.
    void Resize(int delta, AngelScript::asUINT at);
    // Sets the length, growing or shrinking at the end.
    void Resize(AngelScript::asUINT length);
    void Reserve(AngelScript::asUINT capacity);
    // False, with "Too large array size" raised, when `length` elements cannot be held.
    bool CheckMaxSize(AngelScript::asUINT length) const;

    void InsertAt(AngelScript::asUINT index, const void* value);
    void InsertLast(const void* value);
    void RemoveAt(AngelScript::asUINT index);
    void RemoveLast();
    CScriptArray& Assign(const CScriptArray& other);
    bool operator==(const CScriptArray& other) const;

    void SortAsc() { Sort(0, GetSize(), true); }
    void SortAsc(AngelScript::asUINT start, AngelScript::asUINT count) { Sort(start, count, true); }
    void SortDesc() { Sort(0, GetSize(), false); }
    void SortDesc(AngelScript::asUINT start, AngelScript::asUINT count) { Sort(start, count, false); }
    void Sort(AngelScript::asUINT start, AngelScript::asUINT count, bool ascending);
    void Reverse();
    int Find(const void* value) const { return Find(0, value); }
    int Find(AngelScript::asUINT start, const void* value) const;

    // Garbage-collector behaviours.
    int GetRefCount() const { return refCount_; }
    void SetFlag() { gcFlag_ = true; }
    bool GetFlag() const { return gcFlag_; }
    void EnumReferences(AngelScript::asIScriptEngine* engine);
    void ReleaseAllHandles(AngelScript::asIScriptEngine* engine);

    // The subtype's opCmp and opEquals, kept once per template instance as its user data 1000.
    struct CompareCache
    {
        AngelScript::asIScriptFunction* compare = nullptr;
        AngelScript::asIScriptFunction* equals = nullptr;
    };

protected:
    virtual ~CScriptArray();

private:
    struct Buffer;

    void Init(AngelScript::asITypeInfo* type);
    bool Allocate(AngelScript::asUINT capacity, AngelScript::asUINT count);
    unsigned char* SlotAt(AngelScript::asUINT index) const;
    void ConstructSlots(AngelScript::asUINT from, AngelScript::asUINT to);
    void DestructSlots(AngelScript::asUINT from, AngelScript::asUINT to);
    bool IsObjectOrHandle() const;
    bool IsHandle() const;
    const CompareCache* Cache() const;
    bool Less(const void* a, const void* b, bool ascending, AngelScript::asIScriptContext* context) const;
    bool Equals(const void* a, const void* b, AngelScript::asIScriptContext* context) const;

    mutable int refCount_ = 1;
    mutable bool gcFlag_ = false;
    AngelScript::asITypeInfo* objectType_ = nullptr;
    Buffer* buffer_ = nullptr;
    int elementSize_ = 0;
    int subTypeId_ = 0;
};

// Registers array<T> and makes it the default array type (T[] in scripts). The portable variant holds the
// type's core alone: construction, element access, assignment, insertion and removal, length and the
// collector's behaviours.
void RegisterScriptArray(AngelScript::asIScriptEngine* engine,
                         RegistrationVariant variant = LibraryRegistrationVariant());

// Creates an empty array of a registered instance, e.g. engine->GetTypeInfoByDecl("array<string>").
CScriptArray* CreateScriptArray(AngelScript::asITypeInfo* type, AngelScript::asUINT length = 0);
