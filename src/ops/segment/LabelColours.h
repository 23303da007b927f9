// Colours for labelled regions, as view colours (red + green * 256 + blue * 65536).
#pragma once

#include "core/PixelRows.h"
#include "core/Progress.h"
#include "ops/segment/LabelRegions.h"

#include <array>
#include <cstdint>
#include <span>

namespace pixtarel {

// The first 17 labels' colours. Black (1 and 5) and silver (7 and 13) appear twice.
inline constexpr std::array<std::uint32_t, 17> kLabelPalette = {
    0xFFFF00, // aqua
    0x000000, // black
    0xFF0000, // blue
    0x808080, // gray
    0xFF00FF, // fuchsia
    0x000000, // black
    0x008000, // green
    0xC0C0C0, // silver
    0x000080, // maroon
    0x800000, // navy
    0x008080, // olive
    0x800080, // purple
    0x0000FF, // red
    0xC0C0C0, // silver
    0x808000, // teal
    0xFFFFFF, // white
    0x00FFFF, // yellow
};

// The palette entry for labels 0 to 16. Any other label gets a hue of its own,
// stepped by the golden ratio so that nearby labels look clearly different,
// never within 30 degrees of entry 0's aqua, at fixed saturation and
// brightness; integer arithmetic only, so every platform paints the same colour.
std::uint32_t labelColour(std::int32_t label);

// Writes `count` pixels of blue, green, red and 0xFF, each in the colour of
// its label: `palette` for labels 0 to 16, labelColour() beyond.
void paintLabels(const std::int32_t *labels, int count, std::span<const std::uint32_t, 17> palette,
                 std::uint8_t *out);

// A new table of the labels' size, every row painted as paintLabels does,
// rows spread over the cores and counted on progress; a cancelled run throws
// Cancelled.
PixelRows paintLabelTable(const LabelResult &result, std::span<const std::uint32_t, 17> palette,
                          Progress *progress = nullptr);

} // namespace pixtarel
