// Colours for labelled regions, as view colours (red + green * 256 + blue * 65536).
#pragma once

#include "core/PixelRows.h"
#include "core/Progress.h"
#include "ops/segment/LabelRegions.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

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

// Regions that touch are painted at least this far apart (Euclidean distance
// of red, green and blue), as is every generated colour from entry 0's aqua.
inline constexpr int kColourSeparation = 60;

// The generated colours: kHues hues in each of kShades shades, vivid first.
// Hue h is the golden-ratio fraction of h laid over the wheel less the 60
// degrees around aqua; a shade fixes the strongest and weakest channel.
// Integer arithmetic only, so every platform paints the same colours.
inline constexpr int kHues = 64;
inline constexpr int kShades = 4;
inline constexpr int kGeneratedColours = kHues * kShades;
std::uint32_t generatedColour(int index); // shade * kHues + hue
const char *shadeName(int shade);          // "vivid", "dark", "pale", "muted"

// The place of a label's t-th choice among the generated colours: the shades
// in turn, each from the label's own hue (label modulo kHues) on.
int generatedChoice(std::int32_t label, int t);

// The squared distance of two view colours.
int colourDistanceSquared(std::uint32_t a, std::uint32_t b);

// The colour of every label, indexed by label (labels no pixel holds get
// their own generated colour). Labels 0 to 16 take `palette`'s entries as
// they are. Every other label, in increasing order, takes the first of its
// generated colours (generatedChoice) at least kColourSeparation from the
// colour of each region with a smaller label that touches it (left, right,
// above or below); when none is that far, the one whose nearest such colour
// is farthest, the earlier on a tie. Regions with larger labels choose after
// it, so every touching pair but two palette entries ends up that far apart.
//
// The touching regions are found with the rows spread over the cores; a
// cancelled run throws Cancelled.
std::vector<std::uint32_t> labelColours(const LabelResult &result, std::span<const std::uint32_t, 17> palette,
                                        Progress *progress = nullptr);

// The same colours straight from the definition: the regions touching each
// region gathered pixel by pixel, then each label's choices tried in order.
std::vector<std::uint32_t> labelColoursPlain(const LabelResult &result, std::span<const std::uint32_t, 17> palette);

// How a label >= 17 came by its colour, given the colours of the regions with
// smaller labels that touch it: the first choice far enough from all of them,
// or, when there is none, the fallback.
struct ColourChoice {
    int tried = 0;         // choices passed over before the one taken
    int generated = 0;     // the colour's index among the generated colours
    bool fallback = false; // no choice was far enough
    int nearestSquared = 0; // the squared distance to the nearest of those colours; 0 with none
};
ColourChoice chooseColour(std::int32_t label, std::span<const std::uint32_t> touchingColours);

// Writes `count` pixels of blue, green, red and 0xFF, each in the colour
// `colours` holds for its label.
void paintLabels(const std::int32_t *labels, int count, std::span<const std::uint32_t> colours, std::uint8_t *out);

// A new table of the labels' size, every pixel painted in the colour
// labelColours() gives its label, rows spread over the cores and counted on
// progress (once for finding the touching regions, once painted); a
// cancelled run throws Cancelled.
PixelRows paintLabelTable(const LabelResult &result, std::span<const std::uint32_t, 17> palette,
                          Progress *progress = nullptr);
// The same for a result kept for later, which also keeps the colours
// painted (LabelResult::colours).
PixelRows paintLabelTable(LabelResult &result, std::span<const std::uint32_t, 17> palette,
                          Progress *progress = nullptr);

} // namespace pixtarel
