#include "ops/segment/LabelColours.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>
#include <cmath>
#include <cstdint>
#include <set>
#include <string>

using pixtarel::kLabelPalette;
using pixtarel::labelColour;
using pixtarel::paintLabels;

namespace {

struct Rgb {
    int red, green, blue;
};

Rgb channels(std::uint32_t colour)
{
    return {static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
            static_cast<int>((colour >> 16) & 0xFF)};
}

// Hue in turns (0 to 1) of a colour, by the textbook hexcone formula.
double hueOf(Rgb c)
{
    const double hi = std::max({c.red, c.green, c.blue});
    const double lo = std::min({c.red, c.green, c.blue});
    double h;
    if (hi == c.red)
        h = (c.green - c.blue) / (hi - lo);
    else if (hi == c.green)
        h = 2 + (c.blue - c.red) / (hi - lo);
    else
        h = 4 + (c.red - c.green) / (hi - lo);
    h /= 6;
    return h < 0 ? h + 1 : h;
}

double turnDistance(double a, double b)
{
    const double d = std::fabs(a - b);
    return std::min(d, 1 - d);
}

} // namespace

TEST(LabelColours, PaletteHoldsTheSeventeenColoursWithTheirRepeats)
{
    struct Entry {
        int red, green, blue;
    };
    const Entry kExpected[17] = {
        {0, 255, 255}, {0, 0, 0},     {0, 0, 255},     {128, 128, 128}, {255, 0, 255}, {0, 0, 0},
        {0, 128, 0},   {192, 192, 192}, {128, 0, 0},   {0, 0, 128},     {128, 128, 0}, {128, 0, 128},
        {255, 0, 0},   {192, 192, 192}, {0, 128, 128}, {255, 255, 255}, {255, 255, 0},
    };
    ASSERT_EQ(kLabelPalette.size(), 17u);
    for (int i = 0; i < 17; ++i) {
        SCOPED_TRACE("entry " + std::to_string(i));
        const Entry &e = kExpected[i];
        const std::uint32_t asView = static_cast<std::uint32_t>(e.red + e.green * 256 + e.blue * 65536);
        EXPECT_EQ(kLabelPalette[i], asView);
        EXPECT_EQ(labelColour(i), asView);
    }
}

TEST(LabelColours, LaterLabelsStepTheHueByTheGoldenRatioAroundAqua)
{
    // The golden-ratio fraction of the label, laid over the five sixths of the
    // wheel that lie more than 30 degrees from aqua (half a turn).
    const double inverseGolden = (std::sqrt(5.0) - 1) / 2;
    for (std::int32_t label : {17, 18, 19, 100, 4999, 5000, 65535, 1000003, 16777215, 536870911}) {
        SCOPED_TRACE("label " + std::to_string(label));
        const Rgb c = channels(labelColour(label));
        EXPECT_EQ(std::max({c.red, c.green, c.blue}), 240);
        EXPECT_EQ(std::min({c.red, c.green, c.blue}), 64);
        const double spread = std::fmod(label * inverseGolden, 1.0) * 5 / 6;
        const double wanted = spread < 5.0 / 12 ? spread : spread + 1.0 / 6;
        EXPECT_LT(turnDistance(hueOf(c), wanted), 0.002);
    }
}

TEST(LabelColours, NearbyLabelsLookDifferent)
{
    // Labels a few apart must differ clearly in hue, not by a rounding step,
    // and none may pass for the background's aqua (entry 0).
    std::set<std::uint32_t> seen;
    for (std::int32_t label = 17; label < 200000; ++label) {
        const double hue = hueOf(channels(labelColour(label)));
        ASSERT_GE(turnDistance(hue, 0.5), 1.0 / 12 - 0.002) << "label " << label;
        for (int gap : {1, 2, 3}) {
            const double other = hueOf(channels(labelColour(label + gap)));
            ASSERT_GT(turnDistance(hue, other), 0.1) << "labels " << label << " and " << label + gap;
        }
        if (label < 2000)
            seen.insert(labelColour(label));
    }
    // Spread over the wheel, not a handful of colours: five sixths of it hold
    // about 880 colours of 176 ramp steps per sixth.
    EXPECT_GT(seen.size(), 850u);
}

TEST(LabelColours, PaintsEachLabelAsBlueGreenRedOpaque)
{
    // A palette of distinct colours shows that the given one is used, entry by entry.
    std::array<std::uint32_t, 17> palette;
    for (std::uint32_t i = 0; i < 17; ++i)
        palette[i] = 0x010203u * (i + 1);
    const std::int32_t labels[] = {0, 0, 1, 17, 17, 5, 16, 123456, 0, 3};
    const int count = static_cast<int>(std::size(labels));
    std::vector<std::uint8_t> out(4 * count, 0);
    paintLabels(labels, count, palette, out.data());
    for (int x = 0; x < count; ++x) {
        SCOPED_TRACE("pixel " + std::to_string(x));
        const std::int32_t label = labels[x];
        const std::uint32_t colour = label < 17 ? palette[label] : labelColour(label);
        EXPECT_EQ(out[4 * x + 0], (colour >> 16) & 0xFF); // blue
        EXPECT_EQ(out[4 * x + 1], (colour >> 8) & 0xFF);  // green
        EXPECT_EQ(out[4 * x + 2], colour & 0xFF);         // red
        EXPECT_EQ(out[4 * x + 3], 0xFF);
    }
}
