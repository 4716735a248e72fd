// seeds: fuzz/osc_dispatch
// libFuzzer target: decoded OSC datagrams through the address table the OSC
// server dispatches from, against a control that accepts everything. Any address,
// `{id}` segment or argument must end in an action or be passed over, never
// in a crash.
#include <cstddef>
#include <cstdint>
#include <span>

#include "control/osc_dispatch.hpp"
#include "control/remote_control.hpp"
#include "protocol/osc_packet.hpp"

namespace {

using namespace glowmere;

struct AcceptingControl final : control::RemoteControl {
    util::Result<float> apply_master_brightness(float value) override { return value; }
    float read_master_brightness() override { return 0.0F; }
    util::Status send_play() override { return util::Ok(); }
    util::Status send_pause() override { return util::Ok(); }
    util::Status send_stop() override { return util::Ok(); }
    util::Status send_set_position(std::uint64_t) override { return util::Ok(); }
    util::Result<std::string> trigger_cue(std::string_view id) override {
        if (id.empty()) return util::Err(std::string("Cue '' not found"));
        return std::string(id);
    }
    std::vector<control::CueSummary> list_cues() override { return {}; }
    std::optional<control::CueSummary> active_cue() override { return std::nullopt; }
    boost::asio::awaitable<util::Result<control::PlaybackStatus>> playback_status() override {
        co_return control::PlaybackStatus{};
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto packet = protocol::decode_osc_packet(std::span<const std::uint8_t>(data, size));
    if (!packet.ok()) return 0;
    AcceptingControl control;
    control::dispatch_osc_packet(control, *packet);
    return 0;
}
