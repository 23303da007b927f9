/*
 * Replaces each interior colour value by the sum of its 3 × 3 window, every value weighted by
 * 0.11, and leaves border pixels as they are. The plain version spells out the arithmetic; the two
 * fast ones pass a pair of callbacks to a window helper, one turning a source row into products
 * and one turning products into a result row. The explanation replays the same sums step by step.
 * The slips each change one thing, either the arithmetic or the treatment of the borders, and run
 * through a shared per-pixel helper.
 */
#include "ops/filters/MeanFilter.h"

#include "core/Rows.h"
#include "ops/filters/WindowKernels.h"
#include "ops/filters/WindowSlips.h"

#include <cmath>

namespace pixtarel {

PixelRows meanFilterPlain(const PixelRows &cur)
{
    // Starting from a copy gives the border pixels and fourth bytes their final values, since the
    // loops write neither. A picture under 3 pixels wide or high comes back unchanged.
    PixelRows out = cur.clone();
    for (int y = 1; y + 1 < cur.height(); ++y)
        for (int x = 1; x + 1 < cur.width(); ++x)
            for (int c : {kRed, kGreen, kBlue}) {
                // Each product is formed in double precision, rounded to float and then added.
                // Float addition depends on order, so visiting the window differently could change
                // the truncated result. Nine values of 100 give 9 × 11 = 99, and nine of 255 give
                // about 252.45, so the sum fits a byte.
                float sum = 0;
                for (int wy = y - 1; wy <= y + 1; ++wy)
                    for (int wx = x - 1; wx <= x + 1; ++wx)
                        sum += static_cast<float>(cur[wy][wx * kBytesPerPixel + c] * 0.11);
                out[y][x * kBytesPerPixel + c] = static_cast<std::uint8_t>(sum);
            }
    return out;
}

PixelRows meanFilter(const PixelRows &cur, Progress *progress)
{
    beginProgress(progress, cur.height());
    if (!detail::hasInterior(cur))
        return detail::unchangedCopy(cur, progress);
    const int width = cur.width();
    PixelRows out = detail::withBorderRows(cur, progress);
    detail::planeWindowRows(
        cur, progress, [&](int y, detail::ChannelPlanes &products) { detail::productRow(cur[y], products, y, width); },
        [&](detail::ChannelPlanes &products, int y) {
            detail::meanRow(products, y, cur[y], out[y], width);
            // The result is a separate picture, so the row's first and last pixels have to be
            // brought over from the source.
            detail::copyEnds(cur, out, y);
        });
    return out;
}

void meanFilterInPlace(PixelRows &table, Progress *progress)
{
    beginProgress(progress, table.height());
    // Nothing changes without an interior, but the full height is still counted so that progress
    // reaches its announced total.
    if (!detail::hasInterior(table)) {
        advance(progress, table.height());
        return;
    }
    advance(progress, 2); // the first and last rows stay as they are
    const int width = table.width();
    // Writing row y destroys values that the window of row y + 1 still needs, so the means must
    // come from products taken before the overwrite, not from the table itself.
    detail::planeWindowRowsInPlace(
        table, progress,
        [&](const std::uint8_t *row, int y, detail::ChannelPlanes &products) {
            detail::productRow(row, products, y, width);
        },
        [&](detail::ChannelPlanes &products, int y) {
            std::uint8_t *row = table[y]; // its fourth bytes and end pixels stay
            detail::meanRow(products, y, row, row, width);
        });
}

namespace detail {

// Returns nothing for an interior pixel, which tells the caller to go on and explain the window.
// The text in what completes the sentence "it ...", and without a given value the pixel's own
// source colour is reported. The coordinates must lie inside the picture.
std::optional<Explanation> explainBorder(const PixelRows &source, int x, int y, const char *what,
                                         std::optional<std::array<int, 3>> value)
{
    if (x > 0 && y > 0 && x + 1 < source.width() && y + 1 < source.height())
        return std::nullopt;
    Explanation e;
    e.notes.push_back("The pixel " + placeText(x, y) + " lies on the border (the outermost rows and columns of the "
                      + intText(source.width()) + " × " + intText(source.height())
                      + " picture), where the 3 × 3 window would reach outside the picture: it " + what + ".");
    e.value = value ? *value : rgbAt(source, x, y);
    return e;
}

// Only for interior pixels, as there is no bounds check here. Values run row by row, so index 4 is
// the pixel itself.
std::array<int, 9> windowValues(const PixelRows &source, int x, int y, int channel)
{
    std::array<int, 9> values{};
    int n = 0;
    for (int wy = y - 1; wy <= y + 1; ++wy)
        for (int wx = x - 1; wx <= x + 1; ++wx)
            values[n++] = source[wy][wx * kBytesPerPixel + channel];
    return values;
}

// Cell i must match index i of windowValues, because callers fill in weights and products by that
// index. Cell 5, for example, is at (x + 1, y).
ExplainGrid windowGrid(const std::array<int, 9> &values, int x, int y, std::string title)
{
    ExplainGrid grid{std::move(title), 3, 3, {}, {}};
    for (int i = 0; i < 9; ++i)
        grid.cells.push_back({x - 1 + i % 3, y - 1 + i / 3, values[i], {}, {}, {}});
    return grid;
}

ReadArea windowArea(int x, int y)
{
    return {x - 1, y - 1, 3, 3};
}

// Separates values by spaces and rows by bars, as in "1 2 3 | 4 5 6 | 7 8 9".
NumberedText windowText(const std::array<int, 9> &values)
{
    NumberedText text;
    for (int i = 0; i < 9; ++i)
        text += (i == 0 ? "" : i % 3 == 0 ? " | " : " ") + intText(values[i]);
    return text;
}

} // namespace detail

Explanation explainMean(const PixelRows &cur, int x, int y)
{
    if (auto outside = outsideOf(cur.width(), cur.height(), x, y))
        return *outside;
    // Has to come before the window is read, which would reach outside the picture for a border
    // pixel.
    if (auto border = detail::explainBorder(cur, x, y, "is copied unchanged", std::nullopt))
        return *border;
    Explanation e;
    e.notes.push_back("Each of the nine window values times 0.11, rounded to single precision, added in window order "
                      "(row above, own row, row below, each left to right), every sum rounded to single precision; "
                      "the last sum truncated.");
    e.area = detail::windowArea(x, y);
    std::array<int, 3> value{};
    for (int i = 0; i < 3; ++i) {
        const int c = kExplainedChannels[i];
        const std::array<int, 9> window = detail::windowValues(cur, x, y, c);
        ExplainPart part{channelName(c), {{"window " + detail::windowText(window), ""}}};
        ExplainGrid grid = detail::windowGrid(window, x, y, channelName(c));
        NumberedText running;
        float sum = 0;
        for (int k = 0; k < 9; ++k) {
            const float product = static_cast<float>(window[k] * 0.11); // as the definition rounds it
            sum += product;
            grid.cells[static_cast<std::size_t>(k)].weight = shownAs("0.11", 0.11);
            grid.cells[static_cast<std::size_t>(k)].product = singleText(product);
            running += (k ? ", " : "") + singleText(sum);
            part.steps.push_back({intText(window[k]) + " × 0.11 = " + singleText(product) + ", sum", singleText(sum)});
        }
        // Truncates the float sum just as the filter does, so the explained value matches the
        // filtered one.
        value[i] = static_cast<std::uint8_t>(sum);
        part.steps.push_back({singleText(sum) + " truncated", intText(value[i])});
        grid.results = {{"running sum", running}, {"truncated", intText(value[i])}};
        e.parts.push_back(std::move(part));
        e.grids.push_back(std::move(grid));
    }
    e.value = value;
    return e;
}

namespace {

// The definition's arithmetic for one window: products rounded to single
// precision, added in window order, every sum rounded, the last truncated.
float classicSum(const std::array<int, 9> &window)
{
    // Left untruncated so that roundedSum can round the very sum that classicMean truncates.
    float sum = 0;
    for (int v : window)
        sum += static_cast<float>(v * 0.11);
    return sum;
}

int classicMean(const std::array<int, 9> &window)
{
    return static_cast<std::uint8_t>(classicSum(window));
}

std::array<int, 3> doubleSums(const SlipInput &in, int x, int y)
{
    return detail::windowPixel(*in.read, x, y, detail::Borders::Copied, [](const std::array<int, 9> &window) {
        double sum = 0;
        for (int v : window)
            sum += v * 0.11;
        return static_cast<int>(sum);
    });
}

// Nine values of 50 add up to 49.5, which gives 50 here and 49 in the definition.
std::array<int, 3> roundedSum(const SlipInput &in, int x, int y)
{
    return detail::windowPixel(*in.read, x, y, detail::Borders::Copied, [](const std::array<int, 9> &window) {
        return static_cast<int>(std::lround(classicSum(window)));
    });
}

// The weights total about 1 instead of 0.99, so an all-255 window stays near 255 where the
// definition gives 252.
std::array<int, 3> ninths(const SlipInput &in, int x, int y)
{
    return detail::windowPixel(*in.read, x, y, detail::Borders::Copied, [](const std::array<int, 9> &window) {
        float sum = 0;
        for (int v : window)
            sum += static_cast<float>(v * (1.0 / 9.0));
        return std::min(static_cast<int>(sum), 255);
    });
}

// Nine values of 100 give 900 / 9 = 100, against 99 in the definition.
std::array<int, 3> integerMean(const SlipInput &in, int x, int y)
{
    return detail::windowPixel(*in.read, x, y, detail::Borders::Copied, [](const std::array<int, 9> &window) {
        int sum = 0;
        for (int v : window)
            sum += v;
        return sum / 9;
    });
}

// Keeps the definition's arithmetic, so only border pixels can differ from the correct picture.
std::array<int, 3> bordersFiltered(const SlipInput &in, int x, int y)
{
    return detail::windowPixel(*in.read, x, y, detail::Borders::Filtered, classicMean);
}

std::array<int, 3> bordersZeroed(const SlipInput &in, int x, int y)
{
    return detail::windowPixel(*in.read, x, y, detail::Borders::Zeroed, classicMean);
}

// Each entry names one function twice, once to build the whole picture and once for single pixels,
// so both must be changed together to stay in agreement.
constexpr Slip kMeanSlips[] = {
    {"double sums", "summing in double precision", "the classic definition sums in single precision",
     detail::pictureByPixel<doubleSums>, doubleSums},
    {"rounded sum", "rounding the sum instead of truncating it", "the classic definition truncates the sum",
     detail::pictureByPixel<roundedSum>, roundedSum},
    {"weights 1/9", "weighting by 1/9 instead of 0.11", "the classic definition weights every value by 0.11",
     detail::pictureByPixel<ninths>, ninths},
    {"integer mean", "dividing the integer sum by 9", "the classic definition adds the values times 0.11",
     detail::pictureByPixel<integerMean>, integerMean},
    {"borders filtered", "filtering the borders too, the edge pixels repeated",
     "the classic definition copies the border pixels", detail::pictureByPixel<bordersFiltered>, bordersFiltered},
    {"borders zeroed", "blackening the borders", "the classic definition copies the border pixels",
     detail::pictureByPixel<bordersZeroed>, bordersZeroed},
};

} // namespace

// The view stays valid after the call because the table has static storage.
std::span<const Slip> meanSlips()
{
    return kMeanSlips;
}

} // namespace pixtarel
