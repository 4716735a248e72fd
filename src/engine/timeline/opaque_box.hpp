#pragma once

#include <memory>
#include <utility>

namespace glowmere::engine {

// An owning pointer that can be held, moved and destroyed where T is only
// declared: the deleter is fixed where the box is made (where T is complete).
// Lets the render commands carry timeline values whose types live elsewhere.
template <class T>
using OpaqueBox = std::unique_ptr<T, void (*)(T*)>;

template <class T, class... Args>
OpaqueBox<T> make_opaque_box(Args&&... args) {
    return OpaqueBox<T>(new T(std::forward<Args>(args)...), [](T* p) { delete p; });
}

template <class T>
OpaqueBox<T> empty_opaque_box() {
    // Never called on a null pointer; needs no complete type.
    return OpaqueBox<T>(nullptr, [](T*) {});
}

}  // namespace glowmere::engine
