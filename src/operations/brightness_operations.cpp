#include "operations/brightness_operations.hpp"

#include <algorithm>

namespace glowmere::operations {

boost::asio::awaitable<OpResult<float>> set_master_brightness(ServicesHandle services, float value) {
    if (!(value >= 0.0f)) value = 0.0f;
    {
        auto locked = services->brightness->lock();
        if (!locked) co_return op_err(ErrorKind::StatePoisoned);
        value = std::min(value, 1.0f);
        **locked = value;
    }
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

}  // namespace glowmere::operations
