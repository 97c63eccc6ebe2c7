#pragma once
// OptionalBox<T>: an optional value kept on the heap, with std::optional's reading and
// assigning calls. For a rarely set member of a record held by the ten thousand: the record
// carries one pointer where an optional would carry the whole value, set or not. Copies are
// deep; the value's address stays put while the box holds it.

#include "Models/Data/common/json_util.h"

#include <memory>
#include <optional>
#include <utility>

namespace kl {

template <class T> class OptionalBox {
public:
    OptionalBox() = default;
    OptionalBox(std::nullopt_t) {}
    OptionalBox(T value) : _p(std::make_unique<T>(std::move(value))) {}
    OptionalBox(std::optional<T> value) {
        if (value) _p = std::make_unique<T>(std::move(*value));
    }
    OptionalBox(const OptionalBox& o) : _p(o._p ? std::make_unique<T>(*o._p) : nullptr) {}
    OptionalBox(OptionalBox&&) noexcept = default;
    OptionalBox& operator=(const OptionalBox& o) {
        if (this != &o) _p = o._p ? std::make_unique<T>(*o._p) : nullptr;
        return *this;
    }
    OptionalBox& operator=(OptionalBox&&) noexcept = default;
    OptionalBox& operator=(std::nullopt_t) {
        _p.reset();
        return *this;
    }
    OptionalBox& operator=(T value) {
        _p = std::make_unique<T>(std::move(value));
        return *this;
    }

    bool has_value() const { return bool(_p); }
    explicit operator bool() const { return bool(_p); }
    T& operator*() { return *_p; }
    const T& operator*() const { return *_p; }
    T* operator->() { return _p.get(); }
    const T* operator->() const { return _p.get(); }
    T& value() {
        if (!_p) throw std::bad_optional_access();
        return *_p;
    }
    const T& value() const {
        if (!_p) throw std::bad_optional_access();
        return *_p;
    }
    void reset() { _p.reset(); }
    template <class... A> T& emplace(A&&... a) {
        _p = std::make_unique<T>(std::forward<A>(a)...);
        return *_p;
    }
    template <class U> T value_or(U&& fallback) const {
        return _p ? *_p : T(std::forward<U>(fallback));
    }
    std::optional<T> toOptional() const { return _p ? std::optional<T>(*_p) : std::nullopt; }

    // By value, as two optionals compare.
    friend bool operator==(const OptionalBox& a, const OptionalBox& b) {
        return a._p ? b._p && *a._p == *b._p : !b._p;
    }
    friend bool operator==(const OptionalBox& a, const T& v) { return a._p && *a._p == v; }
    friend bool operator==(const OptionalBox& a, std::nullopt_t) { return !a._p; }

    // The same hash as the optional of the same value.
    std::size_t hashCode() const { return _p ? hashOf(*_p) * 31u + 1u : 0x51ed270b27ULL; }

private:
    std::unique_ptr<T> _p;
};

} // namespace kl
