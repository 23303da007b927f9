/*
 * Reduces colour channels to their high four bits, either directly or with the low bits carried to
 * the next pixel, and explains one pixel of either result. The plain functions go pixel by pixel,
 * while uniformQuantize and igsQuantize hand ranges of rows to kernels. The explanations work the
 * value out again from the source and do not look at a result. The last part holds deliberately
 * wrong variants of the carry rule, offered through igsSlips.
 */
#include "ops/point/Quantize.h"

#include "core/Rows.h"
#include "ops/point/IgsHwy.h"
#include "ops/point/PixelWord.h"
#include "ops/point/UniformHwy.h"

#include <stdexcept>

namespace pixtarel {
namespace {

// Called before anything is written, so a mismatch throws with cur unchanged. The loops take their
// bounds from org and index cur with them.
void requireSameSize(const PixelRows &org, const PixelRows &cur)
{
    if (org.width() != cur.width() || org.height() != cur.height())
        throw std::invalid_argument("quantization needs the source and the result of the same size");
}

} // namespace

// Clearing the low four bits rounds down to a multiple of 16: 183 becomes 176.
void uniformQuantizePlain(const PixelRows &org, PixelRows &cur)
{
    requireSameSize(org, cur);
    for (int y = 0; y < org.height(); ++y)
        for (int x = 0; x < org.width(); ++x)
            for (int channel : {kRed, kGreen, kBlue})
                cur[y][4 * x + channel] = static_cast<std::uint8_t>(org[y][4 * x + channel] & 0xF0);
}

// The carry hands the bits cut off at one pixel to the next. Four values of 8 give sums 8, 16, 8,
// 16 and outputs 0, 16, 0, 16, which keep the average of 8, where plain cutting would give four
// zeros.
void igsQuantizePlain(const PixelRows &org, PixelRows &cur)
{
    requireSameSize(org, cur);
    for (int y = 0; y < org.height(); ++y) {
        unsigned sum[3] = {}; // per channel, afresh in each row
        for (int x = 0; x < org.width(); ++x)
            for (int channel : {kRed, kGreen, kBlue}) {
                const unsigned v = org[y][4 * x + channel];
                sum[channel] = v >= 240 ? v : v + (sum[channel] & 0x0F); // at most 239 + 15: fits a byte
                cur[y][4 * x + channel] = static_cast<std::uint8_t>(sum[channel] & 0xF0);
            }
    }
}

void uniformQuantize(const PixelRows &org, PixelRows &cur, Progress *progress)
{
    requireSameSize(org, cur);
    beginProgress(progress, org.height());
    // Done once before the rows are split up, because the ranges write into cur and may run at the
    // same time.
    cur.makeUnique();
    forRowRanges(org.height(), progress, rowsPerStep(org.width(), detail::kPointStepPixels),
                 [&](int begin, int end) { detail::uniformRows(org, cur, begin, end); });
}

void igsQuantize(const PixelRows &org, PixelRows &cur, Progress *progress)
{
    requireSameSize(org, cur);
    beginProgress(progress, org.height());
    cur.makeUnique();
    // Splitting by whole rows keeps the carry right, as it does not pass from one row to another;
    // a split inside a row would lose it.
    forRowRanges(org.height(), progress, rowsPerStep(org.width(), detail::kPointStepPixels),
                 [&](int begin, int end) { detail::igsRows(org, cur, begin, end); });
}

Explanation explainUniform(const PixelRows &org, int x, int y)
{
    if (auto outside = outsideOf(org.width(), org.height(), x, y))
        return *outside;
    Explanation e;
    e.notes.push_back("Uniform quantization keeps the high 4 bits of each channel of the image as loaded.");
    std::array<int, 3> value{};
    for (int i = 0; i < 3; ++i) {
        const int v = org[y][4 * x + kExplainedChannels[i]];
        value[i] = v & 0xF0;
        e.parts.push_back(
            {channelName(kExplainedChannels[i]),
             {{"value read", intText(v) + " (" + binaryText(v) + ")"},
              {binaryText(v) + " AND 1111 0000", intText(value[i]) + " (" + binaryText(value[i]) + ")"}}});
    }
    e.value = value;
    return e;
}

namespace {

// Chains longer than this show their first and last pixels only.
constexpr int kIgsShownHead = 3;
constexpr int kIgsShownTail = 4;

} // namespace

Explanation explainIgs(const PixelRows &org, int x, int y)
{
    if (auto outside = outsideOf(org.width(), org.height(), x, y))
        return *outside;
    Explanation e;
    e.notes.push_back("IGS quantization of the image as loaded: along the row a sum s starts at 0; for each value v, "
                      "s = v when v >= 240, else v + (the previous s AND 0x0F); the output is s AND 0xF0.");
    std::array<int, 3> value{};
    for (int i = 0; i < 3; ++i) {
        const int c = kExplainedChannels[i];
        // Walks left to the nearest value of 240 or more, where the sum no longer depends on what
        // came before, or else to the row's start.
        int start = x;
        while (start > 0 && org[y][4 * start + c] < 240)
            --start;
        // Tested by value and not by position, since the pixel at x 0 may itself be 240 or more.
        const bool reset = org[y][4 * start + c] >= 240;
        ExplainPart part{channelName(c), {}};
        part.steps.push_back({reset ? "the chain starts at x " + intText(start) + ", whose value is 240 or more"
                                    : "the chain starts at the row's start, s = " + intText(0),
                              ""});
        // Starting from 0 suits both cases: it is the rule at the row's start, and a value of 240
        // or more ignores it.
        unsigned sum = 0;
        const int length = x - start + 1;
        for (int k = start; k <= x; ++k) {
            const unsigned v = org[y][4 * k + c];
            const unsigned carry = sum & 0x0F;
            sum = v >= 240 ? v : v + carry; // the definition's own step
            const int n = k - start;
            // With 12 pixels in the chain, steps 0 to 2 are shown, step 3 adds the note about 5
            // more, steps 3 to 7 are skipped and 8 to 11 shown. The sum is formed before the skip,
            // so the carry stays right.
            if (n == kIgsShownHead && length > kIgsShownHead + kIgsShownTail)
                part.steps.push_back(
                    {"… " + intText(length - kIgsShownHead - kIgsShownTail) + " pixels more, each the same way …", ""});
            if (n >= kIgsShownHead && n < length - kIgsShownTail)
                continue;
            const NumberedText how = v >= 240 ? "v >= 240, so s = v" : "s = " + intText(v) + " + " + intText(carry);
            part.steps.push_back({"x " + intText(k) + ": v " + intText(v) + ", " + how + " = " + intText(sum)
                                      + ", output " + intText(sum) + " AND 0xF0",
                                  intText(sum & 0xF0)});
        }
        value[i] = static_cast<int>(sum & 0xF0);
        e.parts.push_back(std::move(part));
    }
    e.value = value;
    return e;
}

namespace {

// The sum never restarts at 240: it wraps as a byte.
std::array<int, 3> carryKept(const SlipInput &in, int x, int y)
{
    std::array<int, 3> out{};
    for (std::size_t i = 0; i < 3; ++i) {
        unsigned sum = 0;
        // A value of 250 after a carry of 15 makes 265, which wraps to 9 and gives output 0, where
        // the definition gives 240.
        for (int k = 0; k <= x; ++k)
            sum = ((*in.read)[y][4 * k + kExplainedChannels[i]] + (sum & 0x0F)) & 0xFF;
        out[i] = static_cast<int>(sum & 0xF0);
    }
    return out;
}

// The sum carried on from the end of one row to the start of the next.
PixelRows carriedOver(const SlipInput &in)
{
    const PixelRows &org = *in.read;
    PixelRows out(org.width(), org.height());
    // Declared outside the row loop, which is the whole slip: the last carry of a row enters the
    // next.
    unsigned sum[3] = {};
    for (int y = 0; y < org.height(); ++y)
        for (int x = 0; x < org.width(); ++x) {
            for (int channel : {kRed, kGreen, kBlue}) {
                const unsigned v = org[y][4 * x + channel];
                sum[channel] = v >= 240 ? v : v + (sum[channel] & 0x0F);
                out[y][4 * x + channel] = static_cast<std::uint8_t>(sum[channel] & 0xF0);
            }
            // out is a new picture, so its fourth byte is set here and not kept from a source.
            out[y][4 * x + kFourth] = 0xFF;
        }
    return out;
}

// The first slip can be worked out for one pixel from its row, so it has a per-pixel function too.
// The second depends on the rows above and gives a whole picture only.
constexpr Slip kIgsSlips[] = {
    {"carry at 240", "carrying on at values of 240 or more",
     "the classic definition restarts the sum at every value of 240 or more, which it keeps as it is",
     detail::pictureByPixel<carryKept>, carryKept},
    {"carry from the row above", "carrying the sum over from the end of the row above",
     "the classic definition starts every row with a sum of 0", carriedOver},
};

} // namespace

std::span<const Slip> igsSlips()
{
    return kIgsSlips;
}

} // namespace pixtarel
