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
    return "null";
}

}  // namespace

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
