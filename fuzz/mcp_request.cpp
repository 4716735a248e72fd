// Any body posted to the MCP endpoint: the JSON-RPC reader sorts it or
// refuses it with its code and a message; the arguments of a request go
// through every tool request type's reading, lenient numbers included, which
// either fills the record or names the fault. The raw text also goes through
// the number-text parsers, whose accepted values must round-trip.
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "mcp/jsonrpc_message.hpp"
#include "mcp/lenient_number.hpp"
#include "mcp/request_types.hpp"
#include "util/number_text.hpp"

namespace {

using namespace glowmere::mcp;

template <class... Rec>
void read_every_type(const glowmere::json::Value* arguments) {
    const auto check = [](const auto& read) {
        if (!read.ok() && read.error().empty()) std::abort();
    };
    (check(read_request<Rec>(arguments)), ...);
}

void check_unsigned_text(std::string_view text) {
    auto read = glowmere::util::parse_unsigned_text(text, 65535);
    if (!read.ok()) {
        if (read.error().empty()) std::abort();
        return;
    }
    if (*read > 65535) std::abort();
    // Accepted: an optional '+' and digits whose value is the result.
    std::string_view digits = text.substr(text.starts_with('+') ? 1 : 0);
    while (digits.size() > 1 && digits.front() == '0') digits.remove_prefix(1);
    if (digits != std::to_string(*read)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    auto message = read_rpc_message(text);
    if (!message.ok()) {
        const auto code = message.error().code;
        if (message.error().message.empty() || (code != kParseError && code != kInvalidRequest)) std::abort();
    } else if (const auto* request = std::get_if<RpcRequest>(&*message)) {
        if (!request->id.is_string() && !request->id.is_integer()) std::abort();
        const glowmere::json::Value* arguments = request->params ? request->params->find("arguments") : nullptr;
        read_every_type<StartEffectRequest, StopEffectRequest, SetParameterRequest, GetEffectParametersRequest,
                        StartScriptEffectRequest, ValidateScriptRequest, SetSequencePositionRequest,
                        SetSequenceLoopRequest, CreateSequenceRequest, UpdateSequenceMetaRequest, AddTrackRequest,
                        RemoveTrackRequest, UpdateTrackRequest, AddSegmentRequest, RemoveSegmentRequest,
                        MoveSegmentRequest, UpdateSegmentRequest, SetSegmentStaticParameterRequest,
                        SetSegmentTransitionRequest, AddKeyframeRequest, RemoveKeyframeRequest, ClearAutomationRequest,
                        AddMarkerRequest, RemoveMarkerRequest, AddDeviceRequest, RemoveDeviceRequest,
                        AddFixtureRequest>(arguments);
    }

    check_unsigned_text(text);
    if (auto read = glowmere::util::parse_double_text(text); !read.ok() && read.error().empty()) std::abort();
    return 0;
}
