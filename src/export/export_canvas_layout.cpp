/*
 * Passes one device's fixtures to the project's canvas layout code, or returns an empty optional
 * without a canvas.
 */
#include "export/export_canvas_layout.hpp"

#include <vector>

#include "project/output_plan/canvas_layout.hpp"

namespace glowmere::exports {

util::Result<std::optional<engine::CanvasLayout>> build_canvas_layout(
    const std::optional<project::CanvasConfig>& canvas, std::span<const project::LedFixture> fixtures) {
    if (!canvas) return std::optional<engine::CanvasLayout>{};
    // Points into `fixtures`, whose elements must outlive this list.
    std::vector<const project::LedFixture*> listed;
    listed.reserve(fixtures.size());
    for (const auto& f : fixtures) listed.push_back(&f);
    return project::build_canvas_layout(*canvas, listed, project::MatrixRows::Started);
}

}  // namespace glowmere::exports
