#pragma once

// What a command says about itself, for the command reference: its
// arguments as the dispatcher reads them (the type text comes from the
// argument's C++ type, so a changed argument changes the reference), whether
// it runs synchronously, what it answers and one line of what it does. The
// answer and the line are written right above the registration:
//
//   d.about("Add an Art-Net device to the device list", Answer::object("the new device"));
//   d.add_sync("add_device", args(arg<std::string>("name"), ...), Uses::State, add_device);
//
// A new argument type names itself with an ArgTypeText specialisation,
// beside its ArgReader.

#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "commands/command_args.hpp"

namespace glowmere::commands {

// The argument's type as the reference prints it.
template <class T>
struct ArgTypeText {
    static_assert(!std::is_same_v<T, T>,
                  "the command reference needs this argument type's text: specialise ArgTypeText");
};

template <>
struct ArgTypeText<std::string> {
    static std::string text();
};
template <>
struct ArgTypeText<bool> {
    static std::string text();
};
template <>
struct ArgTypeText<std::uint8_t> {
    static std::string text();
};
template <>
struct ArgTypeText<std::uint16_t> {
    static std::string text();
};
template <>
struct ArgTypeText<std::uint32_t> {
    static std::string text();
};
template <>
struct ArgTypeText<std::uint64_t> {
    static std::string text();
};
template <>
struct ArgTypeText<std::int32_t> {
    static std::string text();
};
template <>
struct ArgTypeText<std::int64_t> {
    static std::string text();
};
template <>
struct ArgTypeText<float> {
    static std::string text();
};
template <>
struct ArgTypeText<double> {
    static std::string text();
};
template <>
struct ArgTypeText<json::Value> {
    static std::string text();
};
template <>
struct ArgTypeText<Usize> {
    static std::string text();
};
template <>
struct ArgTypeText<ChannelArg> {
    static std::string text();
};
template <class T>
struct ArgTypeText<std::vector<T>> {
    static std::string text() { return std::string("list of ").append(ArgTypeText<T>::text()); }
};

// "string: one of `A`, `B`" for an enumeration read by its names.
template <std::size_t N>
std::string one_of_text(const std::array<std::string_view, N>& names) {
    std::string out = "string: one of ";
    for (std::size_t i = 0; i < N; ++i) out.append(i == 0 ? "`" : ", `").append(names[i]).append("`");
    return out;
}

// "key: type" of one member of an object argument; "key?: type" when it may be left out.
template <class T>
std::string member_text(std::string_view key) {
    if constexpr (detail::IsOptional<T>::value) {
        return std::string(key).append("?: ").append(ArgTypeText<typename T::value_type>::text());
    } else {
        return std::string(key).append(": ").append(ArgTypeText<T>::text());
    }
}

// "object {a: u16, b?: string}".
std::string object_text(std::initializer_list<std::string> members);

// A string argument whose key ends in "Json" carries a JSON document as text.
constexpr bool is_json_text_key(std::string_view key) { return key.size() > 4 && key.ends_with("Json"); }
inline constexpr std::string_view kJsonTextType = "JSON text (string)";

struct ArgDescription {
    ArgDescription() = default;
    ArgDescription(std::string name_, std::string type_, bool optional_ = false, bool json_text_ = false,
                   std::string holds_ = {})
        : name(std::move(name_)),
          type(std::move(type_)),
          optional(optional_),
          json_text(json_text_),
          holds(std::move(holds_)) {}

    std::string name;
    std::string type;
    bool optional = false;   // absent or null is none
    bool json_text = false;  // a string that holds JSON
    std::string holds;       // for JSON text: the document's type, linking its record entry
    friend bool operator==(const ArgDescription&, const ArgDescription&) = default;
};

template <class T>
ArgDescription describe_arg(const Arg<T>& a) {
    constexpr bool optional = detail::IsOptional<T>::value;
    using Inner = typename std::conditional_t<optional, T, std::optional<T>>::value_type;
    const bool json_text = std::is_same_v<Inner, std::string> && is_json_text_key(a.key);
    return {std::string(a.key), json_text ? std::string(kJsonTextType) : ArgTypeText<Inner>::text(), optional,
            json_text, a.holds != nullptr ? a.holds() : std::string()};
}

template <class... T>
std::vector<ArgDescription> describe_args(const ArgList<T...>& list) {
    return std::apply([](const auto&... a) { return std::vector<ArgDescription>{describe_arg(a)...}; }, list.items);
}

// What a successful call answers.
enum class AnswerKind : std::uint8_t { Null, Text, JsonText, Number, Object, List, Bytes };

struct Answer {
    AnswerKind kind = AnswerKind::Null;
    std::string_view holds;  // what the value is ("the new device"); empty for null
    bool nullable = false;   // or null, when there is nothing to answer

    static constexpr Answer null() { return {}; }
    static constexpr Answer text(std::string_view holds) { return {AnswerKind::Text, holds}; }
    // A string holding JSON.
    static constexpr Answer json_text(std::string_view holds) { return {AnswerKind::JsonText, holds}; }
    static constexpr Answer number(std::string_view holds) { return {AnswerKind::Number, holds}; }
    static constexpr Answer object(std::string_view holds) { return {AnswerKind::Object, holds}; }
    static constexpr Answer list(std::string_view holds) { return {AnswerKind::List, holds}; }
    static constexpr Answer bytes(std::string_view holds) { return {AnswerKind::Bytes, holds}; }
    constexpr Answer or_null() const {
        Answer out = *this;
        out.nullable = true;
        return out;
    }
};

// "null", "text: the slot id", "object: the canvas, or null", ...
std::string answer_text(const Answer& answer);

// Dispatcher::about's: one line of what the command does, and its answer.
struct CommandDoc {
    std::string_view summary;
    Answer answer;
};

enum class CommandMode : std::uint8_t {
    Sync,      // on the calling thread
    SyncFile,  // synchronous, on the file worker
    Async,     // a task on the async task pool
};

std::string_view mode_text(CommandMode mode);

struct CommandDescription {
    std::string name;
    std::string group;  // the command group it was registered in
    std::vector<ArgDescription> args;
    CommandMode mode = CommandMode::Sync;
    Answer answer;
    std::string summary;
};

}  // namespace glowmere::commands
