#pragma once

#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace glowmere::util {

// Marks the error side when constructing a Result: `return Err("text");`
template <class E>
struct ErrValue {
    E error;
};
template <class E>
ErrValue<std::decay_t<E>> Err(E&& e) {
    return {std::forward<E>(e)};
}
inline ErrValue<std::string> Err(const char* e) { return {std::string(e)}; }

struct Unit {
    friend bool operator==(Unit, Unit) = default;
};

// A value or an error (by default an error text). Operations report failure
// this way instead of throwing.
template <class T, class E = std::string>
class Result {
public:
    Result(T value) : data_(std::in_place_index<0>, std::move(value)) {}
    template <class E2>
    Result(ErrValue<E2> err) : data_(std::in_place_index<1>, E(std::move(err.error))) {}

    bool ok() const { return data_.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& value() & { return std::get<0>(data_); }
    const T& value() const& { return std::get<0>(data_); }
    T&& value() && { return std::get<0>(std::move(data_)); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }

    E& error() & { return std::get<1>(data_); }
    const E& error() const& { return std::get<1>(data_); }
    E&& error() && { return std::get<1>(std::move(data_)); }

private:
    std::variant<T, E> data_;
};

// For operations that give nothing on success.
using Status = Result<Unit>;
inline Status Ok() { return Status(Unit{}); }

}  // namespace glowmere::util
