#pragma once

#include <utility>

// One counted reference to a script-visible engine object (AddRef / Release), released when it goes.
template <typename T> class ScriptRef
{
public:
    ScriptRef() = default;
    // Shares the object: takes a reference of its own.
    explicit ScriptRef(T* object) : object_(object)
    {
        if (object_ != nullptr)
            object_->AddRef();
    }
    // Takes over a reference the caller already holds.
    static ScriptRef Adopt(T* object)
    {
        ScriptRef ref;
        ref.object_ = object;
        return ref;
    }
    ScriptRef(const ScriptRef& other) : ScriptRef(other.object_) {}
    ScriptRef(ScriptRef&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
    ScriptRef& operator=(ScriptRef other) noexcept
    {
        std::swap(object_, other.object_);
        return *this;
    }
    ~ScriptRef() { reset(); }

    void reset()
    {
        if (T* object = std::exchange(object_, nullptr))
            object->Release();
    }
    T* get() const { return object_; }
    T* operator->() const { return object_; }
    T& operator*() const { return *object_; }
    explicit operator bool() const { return object_ != nullptr; }
    // A new reference for a caller that will release it (a handle returned to a script).
    T* Share() const
    {
        if (object_ != nullptr)
            object_->AddRef();
        return object_;
    }

private:
    T* object_ = nullptr;
};
