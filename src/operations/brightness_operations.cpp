#include "operations/brightness_operations.hpp"

#include <algorithm>

#include "engine/event_names.hpp"
#include "engine/event_payloads.hpp"

namespace glowmere::operations {

namespace {

// Limits to 0..1 (NaN counts as 0) and stores; StatePoisoned.
OpResult<float> store_master_brightness(const Services& services, float value) {
    if (!(value >= 0.0f)) value = 0.0f;
    value = std::min(value, 1.0f);
    auto locked = services.brightness->lock();
    if (!locked) return op_err(ErrorKind::StatePoisoned);
    **locked = value;
    return value;
}

}  // namespace

boost::asio::awaitable<OpResult<float>> set_master_brightness(ServicesHandle services, float value) {
    auto stored = store_master_brightness(*services, value);
    if (!stored) co_return util::Err(std::move(stored).error());
    value = *stored;
    if (!services->render.started()) co_return value;
    engine::RenderCommand message{engine::SetMasterBrightness{value}};
    auto sent = co_await services->render.send_waiting(std::move(message));
    if (!sent) co_return util::Err(std::move(sent).error());
    co_return value;
}

OpResult<float> master_brightness(const Services& services) {
    auto locked = services.brightness->lock();
    if (!locked) return op_err(ErrorKind::StatePoisoned);
    return **locked;
}

OpResult<float> apply_master_brightness(const Services& services, platform::Shell& events, float value) {
    auto stored = store_master_brightness(services, value);
    if (!stored) return stored;
    if (services.render.started()) {
        if (auto sent = services.render.send_now(engine::SetMasterBrightness{*stored}); !sent)
            return util::Err(std::move(sent).error());
    }
    platform::emit_quietly(events, engine::events::kMasterBrightness, engine::master_brightness_payload(*stored));
    return stored;
}

}  // namespace glowmere::operations
