/*
 * Spreads each colour channel's values by its cumulative share of the pixels, keeping
 * single-precision rounding as part of the result. equalizeHistogramPlain spells the arithmetic
 * out. The faster path counts the whole picture, turns each channel's counts into a map with
 * equalizationMap, shifts the maps into pixel words and then looks every pixel up; counting must
 * finish before mapping starts, as the output may be the input. explainEqualization repeats the
 * sums for one pixel, and the slips at the end rebuild the picture with one deliberate deviation
 * each.
 */
#include "ops/point/HistogramEqualization.h"

#include "core/Rows.h"
#include "ops/histogram/ChannelHistogram.h"
#include "ops/point/PixelWord.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <stdexcept>

namespace pixtarel {

PixelRows equalizeHistogramPlain(const PixelRows &cur)
{
    PixelRows out(cur.width(), cur.height());
    if (cur.empty())
        return out;
    // Counting in float is part of the definition: at 16777216 (2^24) adding 1 rounds back to the
    // same number, so a bin stops growing there.
    float histogram[3][256] = {};
    for (int y = 0; y < cur.height(); ++y)
        for (int x = 0; x < cur.width(); ++x)
            for (int c : {kRed, kGreen, kBlue})
                histogram[c][cur[y][4 * x + c]] += 1.0f;
    std::uint8_t map[3][256];
    for (int c : {kRed, kGreen, kBlue}) {
        float cumulative[256];
        cumulative[0] = histogram[c][0];
        for (int k = 1; k < 256; ++k)
            cumulative[k] = cumulative[k - 1] + histogram[c][k];
        for (int k = 0; k < 256; ++k) {
            const float share = cumulative[k] / cumulative[255];
            // Truncated, not rounded. For four pixels of values 10, 10, 20 and 30, the shares 0.5,
            // 0.75 and 1 give 127.5, 191.25 and 255, stored as 127, 191 and 255.
            map[c][k] = static_cast<std::uint8_t>(static_cast<int>(static_cast<double>(share) * 255.0));
        }
    }
    for (int y = 0; y < cur.height(); ++y)
        for (int x = 0; x < cur.width(); ++x) {
            for (int c : {kRed, kGreen, kBlue})
                out[y][4 * x + c] = map[c][cur[y][4 * x + c]];
            out[y][4 * x + kFourth] = cur[y][4 * x + kFourth];
        }
    return out;
}

namespace {

// From this count on, a float no longer changes when 1 is added.
constexpr std::uint32_t kFloatCountLimit = std::uint32_t{1} << 24;

// A channel's map placed at the channel's bit position in a pixel word.
std::array<std::uint32_t, 256> wordMap(const BinCounts &counts, int channel)
{
    ChannelCounts narrow;
    for (int v = 0; v < 256; ++v)
        narrow[v] = static_cast<std::uint32_t>(counts[v]); // a table holds at most 2^29 pixels
    const ChannelMap map = equalizationMap(narrow);
    std::array<std::uint32_t, 256> shifted;
    // Shifted in advance so that mapRow can join three lookups with OR: a green result of 0x80 is
    // kept as 0x00008000.
    for (int v = 0; v < 256; ++v)
        shifted[v] = std::uint32_t{map[v]} << (8 * channel);
    return shifted;
}

void mapRow(const std::uint8_t *src, std::uint8_t *dst, std::size_t pixels, const std::uint32_t *blue,
            const std::uint32_t *green, const std::uint32_t *red)
{
    for (std::size_t i = 0; i < pixels; ++i) {
        // The whole pixel is loaded before the store, so src and dst may be the same row. The
        // fourth byte is passed through from the loaded word.
        const std::uint32_t word = detail::loadPixel(src + 4 * i);
        detail::storePixel(dst + 4 * i, blue[word & 0xFF] | green[word >> 8 & 0xFF] | red[word >> 16 & 0xFF]
                                            | (word & detail::kFourthBits));
    }
}

} // namespace

// Gives what adding 1.0f n times would give, without the loop: 20000000 becomes 16777216. Below
// the limit the conversion is exact.
float singlePrecisionCount(std::uint32_t n)
{
    return static_cast<float>(n < kFloatCountLimit ? n : kFloatCountLimit);
}

// The bins are added in order from 0 to 255, as in equalizeHistogramPlain; since each sum is
// rounded, another order could change the map.
ChannelMap equalizationMap(const ChannelCounts &counts)
{
    std::array<float, 256> cumulative;
    float sum = 0.0f;
    for (int v = 0; v < 256; ++v) {
        sum += singlePrecisionCount(counts[v]); // rounded to float at every step
        cumulative[v] = sum;
    }
    const float total = cumulative[255];
    // Without this check, empty counts would divide 0 by 0, and converting the resulting NaN to an
    // integer is undefined.
    if (total == 0.0f)
        throw std::invalid_argument("histogram equalization needs at least one pixel");
    ChannelMap map;
    for (int v = 0; v < 256; ++v) {
        // The division is rounded to float before scaling; dividing in double could land on the
        // other side of a whole number and truncate differently.
        const float share = cumulative[v] / total;
        // Exact in double: a float times 255 needs at most 24 + 8 bits.
        map[v] = static_cast<std::uint8_t>(static_cast<std::int32_t>(static_cast<double>(share) * 255.0));
    }
    return map;
}

namespace {

// Counts cur, then maps it into out, which may be cur itself: each pixel is
// read before its own place is written, and by nothing else.
void equalizeInto(const PixelRows &cur, PixelRows &out, Progress *progress)
{
    const int step = rowsPerStep(cur.width(), detail::kPointStepPixels);
    // The counts must be complete before the first row is written: when out is cur, later counts
    // would otherwise include mapped values.
    const ChannelHistograms counts = channelHistograms(cur, progress);
    const auto blue = wordMap(counts.blue, kBlue);
    const auto green = wordMap(counts.green, kGreen);
    const auto red = wordMap(counts.red, kRed);
    const auto pixels = static_cast<std::size_t>(cur.width());
    forRowRanges(cur.height(), progress, step, [&](int begin, int end) {
        for (int y = begin; y < end; ++y)
            mapRow(cur[y], out[y], pixels, blue.data(), green.data(), red.data());
    });
}

} // namespace

PixelRows equalizeHistogram(const PixelRows &cur, Progress *progress)
{
    // Two units a row, one for counting and one for mapping. An empty picture has no work and
    // skips equalizeInto, whose maps would throw on zero counts.
    beginProgress(progress, cur.empty() ? 0 : 2 * std::int64_t{cur.height()});
    PixelRows out(cur.width(), cur.height());
    if (!cur.empty())
        equalizeInto(cur, out, progress);
    return out;
}

void equalizeHistogramInPlace(PixelRows &table, Progress *progress)
{
    beginProgress(progress, table.empty() ? 0 : 2 * std::int64_t{table.height()});
    if (table.empty())
        return;
    // Comes before equalizeInto, which takes the table as both source and target.
    table.makeUnique();
    equalizeInto(table, table, progress);
}

// The counts must be those of read itself; then the pixel at (x, y) is among them and the total
// divided by is not zero.
Explanation explainEqualization(const PixelRows &read, const ChannelHistograms &counts, int x, int y)
{
    if (auto outside = outsideOf(read.width(), read.height(), x, y))
        return *outside;
    Explanation e;
    std::array<int, 3> value{};
    for (int i = 0; i < 3; ++i) {
        const int c = kExplainedChannels[i];
        const BinCounts &bins = c == kRed ? counts.red : c == kGreen ? counts.green : counts.blue;
        const int v = read[y][4 * x + c];
        // The same single-precision sums as equalizationMap.
        float sum = 0.0f, below = 0.0f;
        // The loop runs on past v because two sums are needed: below stops at v, while sum goes on
        // to the total.
        for (int k = 0; k < 256; ++k) {
            // Clamped before narrowing, as a count of 2^32 would otherwise wrap to 0.
            // singlePrecisionCount then caps it at 2^24 anyway.
            sum += singlePrecisionCount(static_cast<std::uint32_t>(std::min<std::uint64_t>(bins[k], UINT32_MAX)));
            if (k == v)
                below = sum;
        }
        const float share = below / sum;
        const double scaled = static_cast<double>(share) * 255.0;
        value[i] = static_cast<std::int32_t>(scaled);
        e.parts.push_back({channelName(c),
                           {{"value read", intText(v)},
                            {"pixels with value " + intText(v), intText(static_cast<std::int64_t>(bins[v]))},
                            {"pixels with value " + intText(v) + " or less (single precision)", singleText(below)},
                            {"pixels in all (single precision)", singleText(sum)},
                            {singleText(below) + " / " + singleText(sum) + ", rounded to single precision",
                             singleText(share)},
                            {singleText(share) + " × 255, exact", doubleText(scaled)},
                            {"truncated", intText(value[i])}}});
    }
    e.value = value;
    return e;
}

namespace {

// How many pixels hold each value, by channel's byte offset (counted as the
// command counts them: whole numbers, whatever the order).
std::array<ChannelCounts, 3> countsOf(const PixelRows &read)
{
    const ChannelHistograms counted = channelHistograms(read);
    std::array<ChannelCounts, 3> counts{};
    for (int v = 0; v < 256; ++v) {
        counts[kBlue][v] = static_cast<std::uint32_t>(counted.blue[v]); // a table holds at most 2^29 pixels
        counts[kGreen][v] = static_cast<std::uint32_t>(counted.green[v]);
        counts[kRed][v] = static_cast<std::uint32_t>(counted.red[v]);
    }
    return counts;
}

// Each channel through the map of the counts `from` names for it.
PixelRows mapped(const PixelRows &read, const std::array<ChannelMap, 3> &maps, std::array<int, 3> from)
{
    PixelRows out(read.width(), read.height());
    const ChannelMap &blue = maps[static_cast<std::size_t>(from[kBlue])];
    const ChannelMap &green = maps[static_cast<std::size_t>(from[kGreen])];
    const ChannelMap &red = maps[static_cast<std::size_t>(from[kRed])];
    for (int y = 0; y < read.height(); ++y) {
        const std::uint8_t *in = read[y];
        std::uint8_t *o = out[y];
        for (int x = 0; x < read.width(); ++x) {
            o[4 * x + kBlue] = blue[in[4 * x + kBlue]];
            o[4 * x + kGreen] = green[in[4 * x + kGreen]];
            o[4 * x + kRed] = red[in[4 * x + kRed]];
            // Set to 255 instead of copied from read; the comparison of pictures ignores this
            // byte.
            o[4 * x + kFourth] = 0xFF;
        }
    }
    return out;
}

// The definition's single-precision shares, scaled and rounded to nearest.
ChannelMap roundedMap(const ChannelCounts &counts)
{
    float cumulative[256];
    float sum = 0.0f;
    for (int v = 0; v < 256; ++v)
        cumulative[v] = sum += singlePrecisionCount(counts[v]);
    ChannelMap map;
    // A share of 0.5 gives 127.5, which becomes 128 here and 127 when truncated.
    for (int v = 0; v < 256; ++v)
        map[v] = static_cast<std::uint8_t>(std::lround(static_cast<double>(cumulative[v] / sum) * 255.0));
    return map;
}

// Differs from equalizationMap in two ways: counts above 2^24 keep their full value, and the share
// is not rounded to float before scaling. The final truncation is the same.
ChannelMap doubleMap(const ChannelCounts &counts)
{
    double cumulative[256];
    double sum = 0.0;
    for (int v = 0; v < 256; ++v)
        cumulative[v] = sum += counts[v];
    ChannelMap map;
    for (int v = 0; v < 256; ++v)
        map[v] = static_cast<std::uint8_t>(cumulative[v] / sum * 255.0);
    return map;
}

// The map function and the channel choices are template arguments, so each instantiation is a
// plain function of one SlipInput that fits the table below.
template <ChannelMap (*Map)(const ChannelCounts &), int Red, int Green, int Blue>
PixelRows equalizedWith(const SlipInput &in)
{
    const PixelRows &read = *in.read;
    // Returns before the maps are made, since with no pixels they would throw or divide by zero.
    if (read.empty())
        return PixelRows(read.width(), read.height());
    const std::array<ChannelCounts, 3> counts = countsOf(read);
    // Maps are stored by the byte offset of the channel counted, and from picks one per output
    // channel: with Red = kBlue, red values go through the map of blue's counts.
    const std::array<ChannelMap, 3> maps = {Map(counts[0]), Map(counts[1]), Map(counts[2])};
    std::array<int, 3> from{};
    from[kRed] = Red;
    from[kGreen] = Green;
    from[kBlue] = Blue;
    return mapped(read, maps, from);
}

// Slips are referred to by their place here, and a tie in the ranking follows this order, so
// moving an entry changes both.
constexpr Slip kEqualizationSlips[] = {
    {"rounded", "rounding share × 255 instead of truncating it", "the classic definition truncates share × 255",
     equalizedWith<roundedMap, kRed, kGreen, kBlue>},
    {"double counts", "counting in double precision",
     "the classic definition keeps the counts and their share in single precision",
     equalizedWith<doubleMap, kRed, kGreen, kBlue>},
    {"red's counts", "equalizing every channel by red's counts",
     "the classic definition equalizes each channel by its own counts",
     equalizedWith<equalizationMap, kRed, kRed, kRed>},
    {"red and blue swapped", "equalizing red by blue's counts and blue by red's",
     "the classic definition equalizes each channel by its own counts",
     equalizedWith<equalizationMap, kBlue, kGreen, kRed>},
};

} // namespace

// The span views a static table that lasts as long as the program, so it meets SlipFinder's demand
// that the table outlive the finder.
std::span<const Slip> equalizationSlips()
{
    return kEqualizationSlips;
}

} // namespace pixtarel
