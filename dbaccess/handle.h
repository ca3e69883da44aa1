#pragma once

#include <firebird/Interface.h>
#include <type_traits>
#include <utility>

namespace db {

// Owns one Firebird interface: releases it (reference-counted ones) or disposes it (builders, status
// objects) exactly once, when the handle goes. Calls that end the object themselves on success (commit,
// rollback, detach, close, free, cancel) go through end(): the handle lets go of the object only when
// the call succeeded, so a failed one still leaves the object to be released here.
template <typename T> class Handle
{
public:
    Handle() = default;
    explicit Handle(T* object) noexcept : m_object(object) {}
    ~Handle() { reset(); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    Handle(Handle&& other) noexcept : m_object(std::exchange(other.m_object, nullptr)) {}
    Handle& operator=(Handle&& other) noexcept
    {
        if (this != &other)
            reset(std::exchange(other.m_object, nullptr));
        return *this;
    }

    T* get() const noexcept { return m_object; }
    T* operator->() const noexcept { return m_object; }
    explicit operator bool() const noexcept { return m_object != nullptr; }

    void reset(T* object = nullptr) noexcept
    {
        T* old = std::exchange(m_object, object);
        if (!old)
            return;
        if constexpr (std::is_base_of_v<Firebird::IReferenceCounted, T>)
            old->release();
        else
            old->dispose();
    }

    [[nodiscard]] T* release() noexcept { return std::exchange(m_object, nullptr); } // the caller owns it

    template <typename Call> void end(Call&& call)
    {
        if (!m_object)
            return;
        std::forward<Call>(call)(m_object);
        m_object = nullptr;
    }

private:
    T* m_object = nullptr;
};

} // namespace db
