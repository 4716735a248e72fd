/*
 * Turns parts of a command's declaration into the words the command reference prints. The
 * ArgTypeText bodies name single argument types, and describe_arg, member_text and the list
 * specialisation in the header build longer texts from them. answer_text starts from kind_text and
 * adds what the answer holds. No function here keeps state, so call order does not matter.
 */
#include "commands/command_description.hpp"

namespace glowmere::commands {

namespace {

std::string_view kind_text(AnswerKind kind) {
    switch (kind) {
        case AnswerKind::Null: return "null";
        case AnswerKind::Text: return "text";
        case AnswerKind::JsonText: return "JSON text";
        case AnswerKind::Number: return "number";
        case AnswerKind::Object: return "object";
        case AnswerKind::List: return "list";
        case AnswerKind::Bytes: return "bytes";
    }
    // Reached when the value matches no enumerator. With no default label, a compiler that checks
    // switches can point out a newly added kind.
    return "null";
}

}  // namespace

std::string ArgTypeText<std::string>::text() { return "string"; }
std::string ArgTypeText<bool>::text() { return "bool"; }
std::string ArgTypeText<std::uint8_t>::text() { return "u8"; }
std::string ArgTypeText<std::uint16_t>::text() { return "u16"; }
std::string ArgTypeText<std::uint32_t>::text() { return "u32"; }
std::string ArgTypeText<std::uint64_t>::text() { return "u64"; }
std::string ArgTypeText<std::int32_t>::text() { return "i32"; }
std::string ArgTypeText<std::int64_t>::text() { return "i64"; }
std::string ArgTypeText<float>::text() { return "f32"; }
std::string ArgTypeText<double>::text() { return "f64"; }
std::string ArgTypeText<json::Value>::text() { return "any JSON value"; }
std::string ArgTypeText<Usize>::text() { return "usize"; }
std::string ArgTypeText<ChannelArg>::text() { return "channel number (from the shell request open_channel)"; }

std::string object_text(std::initializer_list<std::string> members) {
    std::string out = "object {";
    // The opening brace at the end of the text marks the first member, which gets no comma. An
    // empty list gives "object {}".
    for (const auto& m : members) out.append(out.ends_with('{') ? "" : ", ").append(m);
    return out.append("}");
}

// Answer::null() has an empty holds, so no colon follows the kind and the result is plain "null".
std::string answer_text(const Answer& answer) {
    std::string out(kind_text(answer.kind));
    if (!answer.holds.empty()) out.append(": ").append(answer.holds);
    if (answer.nullable) out.append(", or null");
    return out;
}

std::string_view mode_text(CommandMode mode) {
    switch (mode) {
        case CommandMode::Sync: return "sync";
        case CommandMode::SyncFile: return "sync (file worker)";
        case CommandMode::Async: return "async";
    }
    return "sync";
}

}  // namespace glowmere::commands
