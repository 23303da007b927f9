/*
 * Replaces the colour bytes of interior pixels by half the sum of the window's smallest and
 * largest values, any remainder dropped. The plain loop spells out the result, the two fast forms
 * pass the same row kernel to a copying and an in-place driver, and the explanation recomputes one
 * pixel while recording its steps. Slips go through detail::windowPixel, which takes a border rule
 * and a function from nine values to one; changing just one of the two keeps a slip to a single
 * mistake.
 */
#include "ops/filters/MidpointFilter.h"

#include "ops/filters/WindowKernels.h"
#include "ops/filters/WindowSlips.h"

#include <algorithm>

namespace pixtarel {

PixelRows midpointFilterPlain(const PixelRows &cur)
{
    PixelRows out = cur.clone();
    for (int y = 1; y + 1 < cur.height(); ++y)
        for (int x = 1; x + 1 < cur.width(); ++x)
            for (int c : {kRed, kGreen, kBlue}) {
                // Starting at the opposite ends of the byte range lets the first byte settle both:
                // a first value of 40 makes min and max 40.
                int min = 255, max = 0;
                for (int wy = y - 1; wy <= y + 1; ++wy)
                    for (int wx = x - 1; wx <= x + 1; ++wx) {
                        min = std::min<int>(min, cur[wy][wx * kBytesPerPixel + c]);
                        max = std::max<int>(max, cur[wy][wx * kBytesPerPixel + c]);
                    }
                // The sum is an int of at most 510, so it cannot overflow and its half fits a
                // byte; 10 and 15 give 25 / 2 = 12.
                out[y][x * kBytesPerPixel + c] = static_cast<std::uint8_t>((min + max) / 2);
            }
    return out;
}

PixelRows midpointFilter(const PixelRows &cur, Progress *progress)
{
    return detail::byteWindowFilter(cur, progress, detail::midpointRow);
}

void midpointFilterInPlace(PixelRows &table, Progress *progress)
{
    detail::byteWindowFilterInPlace(table, progress, detail::midpointRow);
}

Explanation explainMidpoint(const PixelRows &cur, int x, int y)
{
    if (auto outside = outsideOf(cur.width(), cur.height(), x, y))
        return *outside;
    if (auto border = detail::explainBorder(cur, x, y, "is copied unchanged", std::nullopt))
        return *border;
    Explanation e;
    std::array<int, 3> value{};
    for (int i = 0; i < 3; ++i) {
        const int c = kExplainedChannels[i];
        const std::array<int, 9> window = detail::windowValues(cur, x, y, c);
        const int min = *std::min_element(window.begin(), window.end());
        const int max = *std::max_element(window.begin(), window.end());
        value[i] = (min + max) / 2;
        const bool odd = (min + max) % 2 != 0;
        ExplainGrid grid = detail::windowGrid(window, x, y, channelName(c));
        // Marks the first cell in window order that holds the wanted value, and appends rather
        // than overwrites: in a flat window both calls reach the same cell, which then reads "min,
        // max".
        const auto mark = [&grid](int wanted, const char *name) {
            for (GridCell &cell : grid.cells)
                if (cell.value == wanted) {
                    cell.mark += cell.mark.empty() ? name : std::string(", ") + name;
                    break;
                }
        };
        mark(min, "min");
        mark(max, "max");
        grid.results = {{"(min + max) / 2", intText(min + max) + " / 2" + (odd ? ", rounded down" : "")},
                        {"midpoint", intText(value[i])}};
        // The grid is moved away here, so its marks and results must be in place before this line.
        e.grids.push_back(std::move(grid));
        e.parts.push_back({channelName(c),
                           {{"window " + detail::windowText(window), ""},
                            {"min", intText(min)},
                            {"max", intText(max)},
                            {"(" + intText(min) + " + " + intText(max) + ") / 2 = " + intText(min + max) + " / 2"
                                 + (odd ? ", rounded down" : ""),
                             intText(value[i])}}});
    }
    e.area = detail::windowArea(x, y);
    e.value = value;
    return e;
}

namespace {

int classicMidpoint(const std::array<int, 9> &window)
{
    return (*std::min_element(window.begin(), window.end()) + *std::max_element(window.begin(), window.end())) / 2;
}

std::array<int, 3> midpointZeroed(const SlipInput &in, int x, int y)
{
    return detail::windowPixel(*in.read, x, y, detail::Borders::Zeroed, classicMidpoint);
}

std::array<int, 3> midpointFiltered(const SlipInput &in, int x, int y)
{
    return detail::windowPixel(*in.read, x, y, detail::Borders::Filtered, classicMidpoint);
}

std::array<int, 3> halfUp(const SlipInput &in, int x, int y)
{
    return detail::windowPixel(*in.read, x, y, detail::Borders::Copied, [](const std::array<int, 9> &window) {
        // Adding 1 before halving changes odd sums alone: 10 and 15 give 26 / 2 = 13 instead of
        // 12, while 10 and 14 stay at 12. The largest case, 511 / 2, is still 255.
        return (*std::min_element(window.begin(), window.end()) + *std::max_element(window.begin(), window.end()) + 1)
               / 2;
    });
}

constexpr Slip kMidpointSlips[] = {
    {"borders zeroed", "blackening the borders", "the classic definition copies the border pixels",
     detail::pictureByPixel<midpointZeroed>, midpointZeroed},
    {"borders filtered", "filtering the borders too, the edge pixels repeated",
     "the classic definition copies the border pixels", detail::pictureByPixel<midpointFiltered>, midpointFiltered},
    {"half rounded up", "rounding the half up", "the classic definition rounds (min + max) / 2 down",
     detail::pictureByPixel<halfUp>, halfUp},
};

} // namespace

std::span<const Slip> midpointSlips()
{
    return kMidpointSlips;
}

} // namespace pixtarel
