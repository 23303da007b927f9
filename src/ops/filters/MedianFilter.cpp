/*
 * Gives interior pixels the middle of their nine sorted window values, channel by channel, in
 * forms meant to agree: a plain loop, a row kernel run by the shared window drivers, and an
 * account of one pixel in text and grids. The plain loop writes to a clone while it reads the
 * source, so no window sees a filtered byte. The slip functions hand a reducer and a border rule
 * to detail::windowPixel, and the slip table pairs them with whole-picture versions built from the
 * same functions.
 */
#include "ops/filters/MedianFilter.h"

#include "ops/filters/WindowKernels.h"
#include "ops/filters/WindowSlips.h"

#include <algorithm>
#include <array>

namespace pixtarel {

PixelRows medianFilterPlain(const PixelRows &org)
{
    // The clone already holds the border pixels and the fourth bytes, which the loops below never
    // write.
    PixelRows out = org.clone();
    for (int y = 1; y + 1 < org.height(); ++y)
        for (int x = 1; x + 1 < org.width(); ++x)
            for (int c : {kRed, kGreen, kBlue}) {
                std::array<std::uint8_t, 9> window;
                int n = 0;
                for (int wy = y - 1; wy <= y + 1; ++wy)
                    for (int wx = x - 1; wx <= x + 1; ++wx)
                        window[n++] = org[wy][wx * kBytesPerPixel + c];
                std::sort(window.begin(), window.end());
                // Index 4 has four values on either side, so a lone outlier cannot win: eight 10s
                // and one 255 sort the 255 to index 8 and give 10.
                out[y][x * kBytesPerPixel + c] = window[4];
            }
    return out;
}

PixelRows medianFilter(const PixelRows &org, Progress *progress)
{
    return detail::byteWindowFilter(org, progress, detail::medianRow);
}

void medianFilterInPlace(PixelRows &table, Progress *progress)
{
    detail::byteWindowFilterInPlace(table, progress, detail::medianRow);
}

Explanation explainMedian(const PixelRows &org, int x, int y)
{
    if (auto outside = outsideOf(org.width(), org.height(), x, y))
        return *outside;
    if (auto border = detail::explainBorder(org, x, y, "is copied unchanged from the image as loaded", std::nullopt))
        return *border;
    Explanation e;
    e.notes.push_back("The median filter reads the image as loaded: what earlier commands did to the working image "
                      "does not enter it.");
    std::array<int, 3> value{};
    for (int i = 0; i < 3; ++i) {
        const int c = kExplainedChannels[i];
        std::array<int, 9> window = detail::windowValues(org, x, y, c);
        // Text and grid are taken before the sort, which destroys the window order they show.
        const NumberedText read = detail::windowText(window);
        ExplainGrid grid = detail::windowGrid(window, x, y, channelName(c));
        std::sort(window.begin(), window.end());
        NumberedText sorted;
        for (int k = 0; k < 9; ++k)
            sorted += (k ? " " : "") + (k == 4 ? "[" + intText(window[k]) + "]" : intText(window[k]));
        value[i] = window[4];
        // The cell the fifth came from: the first in window order of its value.
        for (GridCell &cell : grid.cells)
            if (cell.value == value[i]) {
                cell.mark = "5th";
                break;
            }
        grid.results = {{"sorted", sorted}, {"the fifth", intText(value[i])}};
        e.parts.push_back(
            {channelName(c), {{"window " + read, ""}, {"sorted " + sorted + ", the fifth", intText(value[i])}}});
        e.grids.push_back(std::move(grid));
    }
    e.area = detail::windowArea(x, y);
    e.value = value;
    return e;
}

namespace {

// Takes the window by value, because sorting reorders it and the caller's array is to stay as it
// is.
int fifth(std::array<int, 9> window)
{
    std::sort(window.begin(), window.end());
    return window[4];
}

std::array<int, 3> medianZeroed(const SlipInput &in, int x, int y)
{
    return detail::windowPixel(*in.read, x, y, detail::Borders::Zeroed, fifth);
}

std::array<int, 3> medianFiltered(const SlipInput &in, int x, int y)
{
    return detail::windowPixel(*in.read, x, y, detail::Borders::Filtered, fifth);
}

// The mean of the two middle values, as for an even count, rounded down.
std::array<int, 3> middlePair(const SlipInput &in, int x, int y)
{
    // Indices 3 and 4 hold the 4th and 5th values: 10 and 13 give 23 / 2 = 11, where the
    // definition gives 13.
    return detail::windowPixel(*in.read, x, y, detail::Borders::Copied, [](std::array<int, 9> window) {
        std::sort(window.begin(), window.end());
        return (window[3] + window[4]) / 2;
    });
}

constexpr Slip kMedianSlips[] = {
    {"borders zeroed", "blackening the borders", "the classic definition copies the border pixels",
     detail::pictureByPixel<medianZeroed>, medianZeroed},
    {"borders filtered", "filtering the borders too, the edge pixels repeated",
     "the classic definition copies the border pixels", detail::pictureByPixel<medianFiltered>, medianFiltered},
    {"middle pair", "taking the mean of the 4th and 5th sorted values, rounded down",
     "the classic definition takes the 5th of the nine sorted values", detail::pictureByPixel<middlePair>,
     middlePair},
};

} // namespace

std::span<const Slip> medianSlips()
{
    // The span points at an array of static storage, so it stays valid after the return.
    return kMedianSlips;
}

} // namespace pixtarel
