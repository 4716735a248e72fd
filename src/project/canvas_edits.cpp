/*
 * Changes the optional canvas of a layout in place. Only setting a size creates the canvas;
 * placing on a missing one is an error, and removing from it does nothing.
 */
#include "project/canvas_edits.hpp"

namespace glowmere::project {

void set_canvas_size(LedLayout& layout, std::optional<std::uint32_t> breite, std::optional<std::uint32_t> hoehe,
                     std::optional<std::uint32_t> polsterung) {
    if (!layout.canvas) layout.canvas.emplace();  // 100 x 100, no padding, no placements
    CanvasConfig& canvas = *layout.canvas;
    // A size not given keeps its present value, so one side can be changed alone.
    if (breite) canvas.breite = *breite;
    if (hoehe) canvas.hoehe = *hoehe;
    if (polsterung) canvas.polsterung = *polsterung;
}

util::Result<util::Unit, CanvasEditError> place_canvas_fixture(LedLayout& layout, std::string fixture_id,
                                                               std::int32_t x, std::int32_t y,
                                                               std::optional<std::uint16_t> rotation) {
    if (!layout.canvas) return util::Err(CanvasEditError::NoCanvas);
    // The whole placement is replaced, not merged: moving a fixture stored with rotation 90
    // without giving a rotation sets it back to 0.
    layout.canvas->platzierungen.insert_or_assign(std::move(fixture_id), CanvasPlatzierung{x, y, rotation.value_or(0)});
    return util::Unit{};
}

void remove_canvas_fixture(LedLayout& layout, std::string_view fixture_id) {
    if (!layout.canvas) return;
    auto& placed = layout.canvas->platzierungen;
    // The lookup takes an owned string built from the view.
    if (auto it = placed.find(std::string(fixture_id)); it != placed.end()) placed.erase(it);
}

void clear_canvas(LedLayout& layout) { layout.canvas.reset(); }

}  // namespace glowmere::project
