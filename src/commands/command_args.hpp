#pragma once

// Command arguments: declared per command as a typed list of camelCase keys,
// taken out of the call's payload in that order before the body runs.
//
//   args(arg<std::string>("deviceId"), arg<std::uint16_t>("port"),
//        arg<std::optional<std::vector<std::string>>>("targetFixtureIds"))
//
// Rules: a required key that is absent is the missing-argument rejection; a
// present value that does not convert (a string for a number, 70000 for a
// u16, -1 for an unsigned, 1.5 for an integer) is the invalid-argument
// rejection with the JSON reader's complaint; an optional argument
// (std::optional<T>) that is absent or null is none; a payload that is not an
// object has no keys; a raw byte payload is refused for every argument. The
// first failing argument decides, and the body does not run.
//
// Argument types read with json::read_value (text, bool, u8/u16/u32/u64,
// i32/i64, f32/f64, lists, json::Value, records with a read_value overload),
// plus the wrappers below. A type can bring its own ArgReader specialisation.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "json/record_doc.hpp"
#include "json/read.hpp"
#include "json/value.hpp"
#include "platform/command_call.hpp"
#include "platform/shell.hpp"
#include "util/result.hpp"

namespace glowmere::commands {

// "size": an unsigned 64-bit count ("expected usize" in complaints).
struct Usize {
    std::uint64_t value = 0;
};

// A channel the front end opened and passes by its number.
struct ChannelArg {
    platform::ChannelId id = 0;
};

template <class T>
struct ArgReader {
    static json::Status read(const json::Value& v, T& out) { return json::read_value(v, out); }
};
template <>
struct ArgReader<Usize> {
    static json::Status read(const json::Value& v, Usize& out) { return json::read_usize(v, out.value); }
};
template <>
struct ArgReader<ChannelArg> {
    static json::Status read(const json::Value& v, ChannelArg& out) { return json::read_value(v, out.id); }
};

template <class T>
struct Arg {
    std::string_view key;
    // For a string holding a JSON document: the document's type text in the
    // record reference (json::type_text of what the command reads it as).
    std::string (*holds)() = nullptr;
};
template <class T>
constexpr Arg<T> arg(std::string_view key) {
    return Arg<T>{key};
}
// A string argument (`T` std::string or its optional) holding a JSON
// document of type `Doc`; the reference links the argument to Doc's entry.
template <class Doc, class T = std::string>
constexpr Arg<T> json_arg(std::string_view key) {
    return Arg<T>{key, &json::type_text<Doc>};
}

template <class... T>
struct ArgList {
    std::tuple<Arg<T>...> items;
};
template <class... T>
constexpr ArgList<T...> args(Arg<T>... items) {
    return ArgList<T...>{{items...}};
}
constexpr ArgList<> no_args() { return {}; }

// The shell's own rejection texts; each names the command and the key.
std::string missing_argument_text(std::string_view command, std::string_view key);
std::string invalid_argument_text(std::string_view command, std::string_view key, std::string_view complaint);
std::string bytes_payload_text(std::string_view command, std::string_view key);

namespace detail {

template <class T>
using IsOptional = json::detail::IsOptionalType<T>;

template <class T>
util::Result<T> take_argument(std::string_view command, const platform::CommandPayload& payload, std::string_view key) {
    if (std::holds_alternative<std::vector<std::uint8_t>>(payload)) return util::Err(bytes_payload_text(command, key));
    const json::Value& object = std::get<json::Value>(payload);
    // A payload that is not an object has no keys.
    const json::Value* v = object.is_object() ? object.find(key) : nullptr;
    if constexpr (IsOptional<T>::value) {
        using Inner = typename T::value_type;
        if (v == nullptr || v->is_null()) return T{};
        Inner inner{};
        if (auto st = ArgReader<Inner>::read(*v, inner); !st)
            return util::Err(invalid_argument_text(command, key, st.error().message));
        return T(std::move(inner));
    } else {
        if (v == nullptr) return util::Err(missing_argument_text(command, key));
        T out{};
        if (auto st = ArgReader<T>::read(*v, out); !st)
            return util::Err(invalid_argument_text(command, key, st.error().message));
        return out;
    }
}

}  // namespace detail

// All arguments in declared order, or the first rejection.
template <class... T>
util::Result<std::tuple<T...>> take_arguments(std::string_view command, const platform::CommandPayload& payload,
                                              const ArgList<T...>& list) {
    std::tuple<std::optional<T>...> slots;
    std::string error;
    bool failed = false;
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        (
            [&] {
                if (failed) return;
                auto taken = detail::take_argument<T>(command, payload, std::get<I>(list.items).key);
                if (!taken) {
                    failed = true;
                    error = std::move(taken).error();
                } else {
                    std::get<I>(slots).emplace(std::move(taken).value());
                }
            }(),
            ...);
    }
    (std::index_sequence_for<T...>{});
    if (failed) return util::Err(std::move(error));
    return std::apply([](auto&... slot) { return std::tuple<T...>(std::move(*slot)...); }, slots);
}

}  // namespace glowmere::commands
