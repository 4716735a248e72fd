#pragma once

// The services over a render link, everything else as make_services makes
// it: for tests that stand in for the render loop or hand it one of theirs.

#include <memory>
#include <utility>

#include "operations/services.hpp"

namespace glowmere::testing {

inline std::shared_ptr<operations::Services> services_with_render(operations::RenderLink link) {
    operations::ServicesInit init;
    init.render = std::move(link);
    return operations::make_services(std::move(init));
}

}  // namespace glowmere::testing
