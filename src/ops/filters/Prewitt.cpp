/*
 * Turns each colour channel into an edge strength: two signed differences between opposite sides
 * of the window, their magnitudes clamped, then the truncated and clamped root of their squares.
 * The fast forms load rows into channel planes with detail::valueRow, compute with
 * detail::prewittRow and blacken the borders themselves; in place, the first and last rows must
 * wait until the window rows are done. The explanation records its steps in a fixed order, because
 * the grids pick their results out of that list by index. The slips reuse the same two sums and
 * change one later stage or the border rule.
 */
#include "ops/filters/Prewitt.h"

#include "core/Rows.h"
#include "ops/filters/WindowKernels.h"
#include "ops/filters/WindowSlips.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace pixtarel {

PixelRows prewittPlain(const PixelRows &cur)
{
    // The first kernel takes the row below minus the row above, the second the right column minus
    // the left, so a flat window gives 0 for both.
    const int rowKernel[3][3] = {{-1, -1, -1}, {0, 0, 0}, {1, 1, 1}};
    const int columnKernel[3][3] = {{-1, 0, 1}, {-1, 0, 1}, {-1, 0, 1}};
    PixelRows out = cur.clone();
    for (int y = 0; y < cur.height(); ++y)
        for (int x = 0; x < cur.width(); ++x)
            for (int c : {kRed, kGreen, kBlue}) {
                int length = 0;
                // Border pixels are visited too but skip this block, so their length stays 0 and
                // they are written black; the clone serves to keep the fourth bytes.
                if (y > 0 && x > 0 && y + 1 < cur.height() && x + 1 < cur.width()) {
                    int rowSum = 0, columnSum = 0;
                    for (int dy = 0; dy < 3; ++dy)
                        for (int dx = 0; dx < 3; ++dx) {
                            const int byte = cur[y - 1 + dy][(x - 1 + dx) * kBytesPerPixel + c];
                            rowSum += byte * rowKernel[dy][dx];
                            columnSum += byte * columnKernel[dy][dx];
                        }
                    const int a = std::min(std::abs(rowSum), 255), b = std::min(std::abs(columnSum), 255);
                    // With both magnitudes at 255 the squares add up to 130050 and the root is
                    // about 360.6, hence the second clamp. Sums of 30 and -40 give exactly 50.
                    length = std::min(static_cast<int>(std::sqrt(static_cast<double>(a * a + b * b))), 255);
                }
                out[y][x * kBytesPerPixel + c] = static_cast<std::uint8_t>(length);
            }
    return out;
}

namespace {

// Colour bytes 0, fourth bytes from source.
void blackPixels(const std::uint8_t *source, std::uint8_t *out, int count)
{
    // Source and out may be the same row, as in prewittInPlace; the fourth byte is then written
    // back onto itself.
    for (int x = 0; x < count; ++x) {
        const int at = x * kBytesPerPixel;
        out[at + kBlue] = out[at + kGreen] = out[at + kRed] = 0;
        out[at + kFourth] = source[at + kFourth];
    }
}

} // namespace

PixelRows prewitt(const PixelRows &cur, Progress *progress)
{
    beginProgress(progress, cur.height());
    const int width = cur.width(), last = cur.height() - 1;
    PixelRows out(width, cur.height());
    if (!detail::hasInterior(cur)) {
        for (int y = 0; y <= last; ++y)
            blackPixels(cur[y], out[y], width);
        advance(progress, cur.height());
        return out;
    }
    blackPixels(cur[0], out[0], width);
    blackPixels(cur[last], out[last], width);
    // Counts the first and last rows, finished just above; progress for the window rows is left to
    // the driver, which receives the same pointer.
    advance(progress, 2);
    // Byte offset of a row's last pixel, widened before the multiplication so that the product is
    // not computed in int.
    const std::size_t lastPixel = static_cast<std::size_t>(width - 1) * kBytesPerPixel;
    // The first callback fills the planes from source row y; the second turns planes into output
    // row y. Splitting them lets the driver load rows separately from computing the windows that
    // span them.
    detail::planeWindowRows(
        cur, progress, [&](int y, detail::ChannelPlanes &planes) { detail::valueRow(cur[y], planes, y, width); },
        [&](detail::ChannelPlanes &planes, int y) {
            detail::prewittRow(planes, y, cur[y], out[y], width);
            // The end pixels are set after the kernel has run, so whatever it leaves in those two
            // places does not reach the result.
            blackPixels(cur[y], out[y], 1);
            blackPixels(cur[y] + lastPixel, out[y] + lastPixel, 1);
        });
    return out;
}

void prewittInPlace(PixelRows &table, Progress *progress)
{
    beginProgress(progress, table.height());
    const int width = table.width(), last = table.height() - 1;
    // Stands ahead of the first write, so that anything it throws comes before the phase in which
    // only Cancelled may be thrown.
    table.makeUnique();
    if (!detail::hasInterior(table)) {
        for (int y = 0; y <= last; ++y)
            blackPixels(table[y], table[y], width);
        advance(progress, table.height());
        return;
    }
    const std::size_t lastPixel = static_cast<std::size_t>(width - 1) * kBytesPerPixel;
    // Here the loading callback is handed the row's bytes instead of looking them up in table by
    // y: the table is being overwritten, so the driver has to decide which bytes are still the
    // original ones.
    detail::planeWindowRowsInPlace(
        table, progress,
        [&](const std::uint8_t *row, int y, detail::ChannelPlanes &planes) { detail::valueRow(row, planes, y, width); },
        [&](detail::ChannelPlanes &planes, int y) {
            std::uint8_t *row = table[y];
            // The same row is both source and output, unlike in prewitt, where the two belong to
            // different tables.
            detail::prewittRow(planes, y, row, row, width);
            blackPixels(row, row, 1);
            blackPixels(row + lastPixel, row + lastPixel, 1);
        });
    // Blackened last: the bands read the first and last rows as they were.
    blackPixels(table[0], table[0], width);
    blackPixels(table[last], table[last], width);
    advance(progress, 2);
}

namespace {

// "|r0 + r1 + r2 − (a0 + a1 + a2)|": one Prewitt sum and its clamp, as steps.
int prewittSum(const std::array<int, 3> &plus, const std::array<int, 3> &minus, const char *name, ExplainPart &part)
{
    // Appends exactly two steps, the signed sum and then its clamped magnitude; maskGrid relies on
    // that order. Three 200s against three 20s give 600 - 60 = 540, which is noted as saturated
    // and returned as 255.
    const int sum = plus[0] + plus[1] + plus[2] - (minus[0] + minus[1] + minus[2]);
    part.steps.push_back({std::string(name) + " = (" + intText(plus[0]) + " + " + intText(plus[1]) + " + "
                              + intText(plus[2]) + ") − (" + intText(minus[0]) + " + " + intText(minus[1]) + " + "
                              + intText(minus[2]) + ")",
                          signedText(sum)});
    const int clamped = std::min(std::abs(sum), 255);
    part.steps.push_back(
        {"|" + signedText(sum) + "|" + (std::abs(sum) > 255 ? ", saturated at 255" : ""), intText(clamped)});
    return clamped;
}

// One mask over the window: each cell's weight (+1, −1 or 0) and product,
// then the mask's sum and its clamp, as the steps give them.
ExplainGrid maskGrid(const std::array<int, 9> &window, int x, int y, const std::string &title,
                     const std::array<int, 9> &weights, const ExplainPart &part, std::size_t sumStep)
{
    ExplainGrid grid = detail::windowGrid(window, x, y, title);
    for (std::size_t k = 0; k < 9; ++k) {
        grid.cells[k].weight = weights[k] > 0 ? "+" + intText(weights[k]) : signedText(weights[k]);
        grid.cells[k].product = signedText(weights[k] * window[k]);
    }
    // sumStep is the index of the signed sum in part.steps, and the clamped magnitude must follow
    // it directly.
    grid.results = {{"sum", part.steps[sumStep].value}, {"|sum|, at most 255", part.steps[sumStep + 1].value}};
    return grid;
}

} // namespace

Explanation explainPrewitt(const PixelRows &cur, int x, int y)
{
    if (auto outside = outsideOf(cur.width(), cur.height(), x, y))
        return *outside;
    if (auto border = detail::explainBorder(cur, x, y, "is black", std::array<int, 3>{0, 0, 0}))
        return *border;
    Explanation e;
    e.notes.push_back("Weights: the row below +1, the row above −1 (a); the right column +1, the left column −1 (b).");
    std::array<int, 3> value{};
    for (int i = 0; i < 3; ++i) {
        const int c = kExplainedChannels[i];
        const std::array<int, 9> w = detail::windowValues(cur, x, y, c);
        ExplainPart part{channelName(c), {{"window " + detail::windowText(w), ""}}};
        // Window values run row by row from the top left, so 6 to 8 are the row below and 0 to 2
        // the row above; 2, 5, 8 and 0, 3, 6 are the right and left columns.
        const int a = prewittSum({w[6], w[7], w[8]}, {w[0], w[1], w[2]}, "a, below − above", part);
        const int b = prewittSum({w[2], w[5], w[8]}, {w[0], w[3], w[6]}, "b, right − left", part);
        const double root = std::sqrt(static_cast<double>(a * a + b * b));
        part.steps.push_back({intText(a) + "² + " + intText(b) + "²", intText(a * a + b * b)});
        part.steps.push_back({"square root", doubleText(root)});
        // Truncated first, then clamped: a = 255 and b = 100 give 75025, a root of about 273.9,
        // then 273, and finally 255.
        value[i] = std::min(static_cast<int>(root), 255);
        part.steps.push_back({"truncated" + std::string(static_cast<int>(root) > 255 ? ", saturated at 255" : ""),
                              intText(value[i])});
        const std::string name = channelName(c);
        // Step 0 is the window text, steps 1 and 2 belong to a, 3 and 4 to b, which is where the
        // last arguments 1 and 3 come from. A step added earlier shifts them. The weights are for
        // display and must match the prewittSum calls, as the grid's sum is not computed from its
        // products.
        e.grids.push_back(maskGrid(w, x, y, name + ", a: below − above", {-1, -1, -1, 0, 0, 0, 1, 1, 1}, part, 1));
        e.grids.push_back(maskGrid(w, x, y, name + ", b: right − left", {-1, 0, 1, -1, 0, 1, -1, 0, 1}, part, 3));
        // Takes the last three steps, the sum of squares, the root and the truncated value, into
        // the grid for b. This has to happen before part is moved from below.
        e.grids.back().results.insert(e.grids.back().results.end(),
                                      part.steps.end() - 3, part.steps.end()); // the two gradients combined
        e.parts.push_back(std::move(part));
    }
    e.area = detail::windowArea(x, y);
    e.value = value;
    return e;
}

namespace {

// The two sums of one window: a, below − above; b, right − left.
std::array<int, 2> prewittSums(const std::array<int, 9> &w)
{
    // Both sums keep their sign and are not clamped, since the wrapping slip needs them unclamped.
    return {w[6] + w[7] + w[8] - (w[0] + w[1] + w[2]), w[2] + w[5] + w[8] - (w[0] + w[3] + w[6])};
}

int classicLength(const std::array<int, 9> &window)
{
    // Same arithmetic as prewittPlain, so that the copied-borders slip differs from the definition
    // at the borders alone.
    const std::array<int, 2> s = prewittSums(window);
    const int a = std::min(std::abs(s[0]), 255), b = std::min(std::abs(s[1]), 255);
    return std::min(static_cast<int>(std::sqrt(static_cast<double>(a * a + b * b))), 255);
}

std::array<int, 3> wrapped(const SlipInput &in, int x, int y)
{
    return detail::windowPixel(*in.read, x, y, detail::Borders::Zeroed, [](const std::array<int, 9> &window) {
        const std::array<int, 2> s = prewittSums(window);
        const int a = std::abs(s[0]), b = std::abs(s[1]);
        // A sum of 300 with the other at 0 gives 300 & 0xFF = 44, where the definition gives 255:
        // strong edges can turn dark. The borders are zeroed as in the definition, so the slip
        // shows in the interior.
        return static_cast<int>(std::sqrt(static_cast<double>(a * a + b * b))) & 0xFF; // stored in a byte
    });
}

std::array<int, 3> absoluteSum(const SlipInput &in, int x, int y)
{
    return detail::windowPixel(*in.read, x, y, detail::Borders::Zeroed, [](const std::array<int, 9> &window) {
        const std::array<int, 2> s = prewittSums(window);
        // Sums of 30 and 40 give 70 here and 50 under the root; when either sum is 0 the two
        // agree.
        return std::min(std::min(std::abs(s[0]), 255) + std::min(std::abs(s[1]), 255), 255);
    });
}

std::array<int, 3> roundedRoot(const SlipInput &in, int x, int y)
{
    return detail::windowPixel(*in.read, x, y, detail::Borders::Zeroed, [](const std::array<int, 9> &window) {
        const std::array<int, 2> s = prewittSums(window);
        const int a = std::min(std::abs(s[0]), 255), b = std::min(std::abs(s[1]), 255);
        // Sums of 10 and 12 give the root of 244, about 15.6, so 16 here and 15 when truncated.
        return std::min(static_cast<int>(std::lround(std::sqrt(static_cast<double>(a * a + b * b)))), 255);
    });
}

std::array<int, 3> bordersCopied(const SlipInput &in, int x, int y)
{
    return detail::windowPixel(*in.read, x, y, detail::Borders::Copied, classicLength);
}

// Each entry names its pixel function twice, once as the template argument of the whole-picture
// version and once on its own; both must stay the same function, or picture and single pixel would
// disagree.
constexpr Slip kPrewittSlips[] = {
    {"wrapping", "wrapping instead of saturating (no clamp, the byte keeping the low 8 bits)",
     "the classic definition saturates |a|, |b| and the length at 255", detail::pictureByPixel<wrapped>, wrapped},
    {"|a| + |b|", "|a| + |b| instead of the root", "the classic definition takes the square root of a² + b²",
     detail::pictureByPixel<absoluteSum>, absoluteSum},
    {"rounded root", "rounding the root instead of truncating it", "the classic definition truncates the root",
     detail::pictureByPixel<roundedRoot>, roundedRoot},
    {"borders copied", "copying the border pixels", "the classic definition makes the borders black",
     detail::pictureByPixel<bordersCopied>, bordersCopied},
};

} // namespace

std::span<const Slip> prewittSlips()
{
    return kPrewittSlips;
}

} // namespace pixtarel
