#pragma once

// The services over a render link, everything else as make_services makes
// it: for tests that stand in for the render loop or hand it one of theirs.

#include <cstddef>
#include <memory>
#include <optional>
#include <utility>

#include "engine/render_queue.hpp"
#include "operations/services.hpp"

namespace glowmere::testing {

inline std::shared_ptr<operations::Services> services_with_render(operations::RenderLink link) {
    operations::ServicesInit init;
    init.render = std::move(link);
    return operations::make_services(std::move(init));
}

// A render queue of `capacity` wired into `init`: the services will send to
// it and the test holds its receiving end, in place of the render loop.
// Without a render loop (`render_loop` false) nothing is wired.
inline std::optional<engine::RenderReceiver> attach_render_queue(operations::ServicesInit& init, bool render_loop,
                                                                 std::size_t capacity) {
    if (!render_loop) return std::nullopt;
    auto [sender, receiver] = engine::make_render_queue(capacity);
    init.render = operations::RenderLink(std::move(sender));
    return std::move(receiver);
}

}  // namespace glowmere::testing
