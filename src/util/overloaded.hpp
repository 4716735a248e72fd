#pragma once

// One visitor out of several lambdas, for std::visit over a closed variant.

namespace glowmere::util {

template <class... Fs>
struct Overloaded : Fs... {
    using Fs::operator()...;
};
template <class... Fs>
Overloaded(Fs...) -> Overloaded<Fs...>;

}  // namespace glowmere::util
