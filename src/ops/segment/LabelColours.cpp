#include "ops/segment/LabelColours.h"

#include "core/Rows.h"
#include "ops/segment/RowMarks.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <memory>
#include <mutex>
#include <set>
#include <utility>

namespace pixtarel {

namespace {

constexpr int kSeparationSquared = kColourSeparation * kColourSeparation;

// 2^64 divided by the golden ratio: multiplying by it and keeping the low 64
// bits gives the fraction of n / phi as a 0.64 fixed-point number.
constexpr std::uint64_t kGoldenStep = 0x9E3779B97F4A7C15u;

struct Shade {
    const char *name;
    std::uint32_t bright; // the strongest channel
    std::uint32_t dim;    // the weakest one
};
// Far enough apart that the same hue in two shades never counts as close.
constexpr Shade kShadeLevels[kShades] = {{"vivid", 240, 64}, {"dark", 150, 16}, {"pale", 255, 160}, {"muted", 196, 112}};

std::uint32_t hueColour(int hue, const Shade &shade)
{
    // The hue as a fraction of the turn, spread over the wheel less the 60
    // degrees around aqua, so that no region passes for label 0's (the
    // background of a picture whose corner is background). Units of a
    // twelfth of a turn above bit 32; the cyan twelfths 5 and 6 are skipped.
    const std::uint64_t fraction = (static_cast<std::uint64_t>(hue) * kGoldenStep) >> 32;
    std::uint64_t twelfths = fraction * 10;
    if (twelfths >> 32 >= 5)
        twelfths += std::uint64_t{2} << 32;
    const auto sector = static_cast<std::uint32_t>(twelfths >> 33); // sixths of the turn
    const std::uint64_t within = twelfths & ((std::uint64_t{1} << 33) - 1);
    const auto ramp = static_cast<std::uint32_t>(((shade.bright - shade.dim) * within) >> 33);
    const std::uint32_t rising = shade.dim + ramp;
    const std::uint32_t falling = shade.bright - ramp;

    // Which of bright, dim, rising and falling each channel takes, sector by sector.
    static constexpr std::uint8_t kShape[6][3] = {{0, 2, 1}, {3, 0, 1}, {1, 0, 2}, {1, 3, 0}, {2, 1, 0}, {0, 1, 3}};
    const std::uint32_t levels[4] = {shade.bright, shade.dim, rising, falling};
    return levels[kShape[sector][0]] | levels[kShape[sector][1]] << 8 | levels[kShape[sector][2]] << 16;
}

const std::array<std::uint32_t, kGeneratedColours> &generatedColours()
{
    static const std::array<std::uint32_t, kGeneratedColours> colours = [] {
        std::array<std::uint32_t, kGeneratedColours> made{};
        for (int i = 0; i < kGeneratedColours; ++i)
            made[static_cast<std::size_t>(i)] = hueColour(i % kHues, kShadeLevels[i / kHues]);
        return made;
    }();
    return colours;
}

} // namespace

std::uint32_t generatedColour(int index) { return generatedColours()[static_cast<std::size_t>(index)]; }

const char *shadeName(int shade) { return kShadeLevels[shade].name; }

int generatedChoice(std::int32_t label, int t)
{
    const int own = static_cast<int>(static_cast<std::uint32_t>(label) % kHues);
    return t / kHues * kHues + (own + t) % kHues;
}

int colourDistanceSquared(std::uint32_t a, std::uint32_t b)
{
    int sum = 0;
    for (const int shift : {0, 8, 16}) {
        const int d = static_cast<int>(a >> shift & 0xFF) - static_cast<int>(b >> shift & 0xFF);
        sum += d * d;
    }
    return sum;
}

ColourChoice chooseColour(std::int32_t label, std::span<const std::uint32_t> touchingColours)
{
    ColourChoice best{0, generatedChoice(label, 0), true, -1};
    for (int t = 0; t < kGeneratedColours; ++t) {
        const int index = generatedChoice(label, t);
        int nearest = INT_MAX;
        for (const std::uint32_t colour : touchingColours)
            nearest = std::min(nearest, colourDistanceSquared(generatedColour(index), colour));
        if (nearest >= kSeparationSquared)
            return {t, index, false, touchingColours.empty() ? 0 : nearest};
        if (nearest > best.nearestSquared)
            best = {t, index, true, nearest};
    }
    best.tried = kGeneratedColours;
    return best;
}

std::vector<std::uint32_t> labelColoursPlain(const LabelResult &result, std::span<const std::uint32_t, 17> palette)
{
    const auto labels = static_cast<std::size_t>(std::max(result.LabelCount, 0));
    std::vector<std::set<std::int32_t>> earlier(labels);
    for (int y = 0; y < result.height; ++y)
        for (int x = 0; x < result.width; ++x) {
            const std::int32_t here = result.at(x, y);
            for (const std::int32_t there : {x > 0 ? result.at(x - 1, y) : here, y > 0 ? result.at(x, y - 1) : here})
                if (there != here)
                    earlier[static_cast<std::size_t>(std::max(here, there))].insert(std::min(here, there));
        }
    std::vector<std::uint32_t> colours(labels);
    for (std::size_t label = 0; label < labels; ++label) {
        if (label < palette.size()) {
            colours[label] = palette[label];
            continue;
        }
        std::vector<std::uint32_t> touching;
        for (const std::int32_t other : earlier[label])
            touching.push_back(colours[static_cast<std::size_t>(other)]);
        colours[label] = generatedColour(chooseColour(static_cast<std::int32_t>(label), touching).generated);
    }
    return colours;
}

namespace {

// Colours by index: the palette's 17 entries, then the generated colours.
constexpr int kPaletteSize = 17;
constexpr int kIndices = kPaletteSize + kGeneratedColours;
using Mask = std::array<std::uint64_t, kShades>; // a bit per generated colour, a word per shade

// For each colour index, the generated colours closer to it than the separation.
std::vector<Mask> closeColours(std::span<const std::uint32_t, 17> palette)
{
    std::vector<Mask> close(kIndices, Mask{});
    for (int i = 0; i < kIndices; ++i) {
        const std::uint32_t colour = i < kPaletteSize ? palette[static_cast<std::size_t>(i)] : generatedColour(i - kPaletteSize);
        for (int g = 0; g < kGeneratedColours; ++g)
            if (colourDistanceSquared(colour, generatedColour(g)) < kSeparationSquared)
                close[static_cast<std::size_t>(i)][static_cast<std::size_t>(g / kHues)] |= std::uint64_t{1} << (g % kHues);
    }
    return close;
}

// Working tables from the ordinary heap, their new cells unset: the pixel
// tables' blocks are kept for the label table and the painted picture.
template <class T>
struct UnsetAllocator : std::allocator<T>, LeavesNewCellsUnset {
    template <class U>
    struct rebind {
        using other = UnsetAllocator<U>;
    };
    UnsetAllocator() = default;
    template <class U>
    UnsetAllocator(const UnsetAllocator<U> &) noexcept
    {
    }
};
template <class T>
using Unset = std::vector<T, UnsetAllocator<T>>;

// A touching pair as (larger label << 32 | smaller label).
using Pair = std::uint64_t;

// Collects the pairs of different labels that touch in rows [begin, end),
// each with the row above, where the larger label is past the palette.
// A row's pairs are found many cells at a time (rowPairs); a pair met again
// shortly after is then mostly left out, which only saves work: pairs may
// repeat. On busy pictures whether a pair is new is a coin toss, so every
// pair is written and kept or not without a branch.
class PairCollector {
public:
    PairCollector(const LabelResult &result, std::vector<Unset<Pair>> &blocks)
        : result_(result), blocks_(blocks), larger_(static_cast<std::size_t>(detail::rowPairRoom(result.width))),
          smaller_(larger_.size())
    {
    }

    void rows(int begin, int end)
    {
        for (int y = begin; y < end; ++y) {
            const int found = detail::rowPairs(row(y), y > 0 ? row(y - 1) : nullptr, result_.width, kPaletteSize,
                                               larger_.data(), smaller_.data());
            const auto count = static_cast<std::size_t>(found);
            Unset<Pair> &pairs = room(count);
            std::size_t kept = pairs.size();
            pairs.resize(kept + count);
            Pair *out = pairs.data();
            for (std::size_t i = 0; i < count; ++i) {
                const Pair pair = static_cast<Pair>(larger_[i]) << 32 | static_cast<std::uint32_t>(smaller_[i]);
                Pair &seen = recent_[(pair * kGoldenStep) >> (64 - kRecentBits)];
                const bool keep = seen != pair;
                seen = pair;
                out[kept] = pair;
                kept += keep;
            }
            pairs.resize(kept);
        }
    }

private:
    // The last block, a new one when it has no room for `count` more pairs:
    // blocks never move, where one growing table would copy every pair met
    // so far each time it grew, and hold old and new copies at once.
    Unset<Pair> &room(std::size_t count)
    {
        if (blocks_.empty() || blocks_.back().capacity() - blocks_.back().size() < count) {
            blocks_.emplace_back();
            blocks_.back().reserve(std::max(kBlockPairs, count));
        }
        return blocks_.back();
    }

    static constexpr std::size_t kBlockPairs = std::size_t{1} << 16;

    const std::int32_t *row(int y) const
    {
        return result_.labels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(result_.width);
    }

    const LabelResult &result_;
    std::vector<Unset<Pair>> &blocks_;
    Unset<std::int32_t> larger_, smaller_; // one row's pairs
    // Recent pairs by hash; 0 is no pair, its larger label would be 0.
    // Large enough to catch most repeats on a busy picture (a third fewer
    // pairs kept than with 256), small enough to stay in the nearest cache.
    static constexpr int kRecentBits = 12;
    std::vector<Pair> recent_ = std::vector<Pair>(std::size_t{1} << kRecentBits);
};

// Rows a step when collecting pairs: each pixel is read once, fast.
constexpr std::int64_t kPairStepPixels = std::int64_t{1} << 16;

// This many entries of each label's list are read whether it has them or
// not: how many it has is a coin toss on busy pictures, a loop over them a
// mispredicted exit for nearly every label.
constexpr std::size_t kListRead = 4;

// The labels with smaller labels touching them, as offsets into a list of
// those smaller labels (counting sort by the larger label).
struct Touching {
    std::vector<std::uint32_t> offsets; // label L's smaller neighbours are [offsets[L], offsets[L + 1])
    Unset<std::int32_t> smaller;
};

Touching touchingRegions(const LabelResult &result, Progress *progress)
{
    std::mutex merge;
    std::vector<Unset<Pair>> found;
    const int step = rowsPerStep(result.width, kPairStepPixels);
    forEachRowRange(result.height, step, [&](int begin, int end) {
        std::vector<Unset<Pair>> blocks;
        PairCollector collector(result, blocks);
        stepRows(progress, begin, end, step, [&](int first, int stop) { collector.rows(first, stop); });
        const std::lock_guard lock(merge);
        std::move(blocks.begin(), blocks.end(), std::back_inserter(found));
    });

    // Which range ran first varies, but not what each label's list holds.
    // Counted by label, summed up to each label's end, then filled from the
    // ends down, which leaves each label's start behind.
    Touching touching;
    touching.offsets.assign(static_cast<std::size_t>(result.LabelCount) + 1, 0);
    std::size_t total = 0;
    for (const Unset<Pair> &pairs : found) {
        total += pairs.size();
        for (const Pair pair : pairs)
            ++touching.offsets[pair >> 32];
    }
    for (std::size_t l = 1; l < touching.offsets.size(); ++l)
        touching.offsets[l] += touching.offsets[l - 1];
    // Padded, so that the first few entries of any label's list can be read.
    touching.smaller.resize(total + kListRead);
    std::fill(touching.smaller.begin() + static_cast<std::ptrdiff_t>(total), touching.smaller.end(), 0);
    for (Unset<Pair> &pairs : found) {
        for (const Pair pair : pairs)
            touching.smaller[--touching.offsets[pair >> 32]] = static_cast<std::int32_t>(pair & 0xFFFFFFFFu);
        Unset<Pair>().swap(pairs); // given back as soon as sorted
    }
    return touching;
}

static_assert(2 * std::uint64_t{kMaxImagePixels} < std::uint64_t{1} << 32, "pair offsets fit 32 bits");

// The choice of a label whose neighbours leave no vivid colour free (colours
// holds the indices chosen so far): the other shades in turn, else the
// fallback over the distinct colours around.
int laterShade(std::int32_t label, const std::int32_t *first, const std::int32_t *last,
               const std::vector<std::uint32_t> &colours, const std::vector<Mask> &close,
               std::span<const std::uint32_t, 17> palette)
{
    Mask taken{};
    for (const std::int32_t *n = first; n != last; ++n) {
        const Mask &near = close[colours[static_cast<std::size_t>(*n)]];
        for (int s = 0; s < kShades; ++s)
            taken[static_cast<std::size_t>(s)] |= near[static_cast<std::size_t>(s)];
    }
    const int own = static_cast<int>(static_cast<std::uint32_t>(label) % kHues);
    for (int s = 1; s < kShades; ++s) {
        const std::uint64_t free = ~std::rotr(taken[static_cast<std::size_t>(s)], own);
        if (free != 0)
            return s * kHues + (own + std::countr_zero(free)) % kHues;
    }
    // Every choice is close to some neighbour: weigh the distinct colours around.
    std::vector<std::uint32_t> around;
    std::array<bool, kIndices> seen{};
    for (const std::int32_t *n = first; n != last; ++n) {
        const std::uint32_t at = colours[static_cast<std::size_t>(*n)];
        if (!seen[at]) {
            seen[at] = true;
            around.push_back(at < kPaletteSize ? palette[at] : generatedColour(static_cast<int>(at) - kPaletteSize));
        }
    }
    return chooseColour(label, around).generated;
}

std::vector<std::uint32_t> colourLabels(const LabelResult &result, std::span<const std::uint32_t, 17> palette,
                                        Progress *progress)
{
    const auto labels = static_cast<std::size_t>(std::max(result.LabelCount, 0));
    const Touching touching = touchingRegions(result, progress);
    const std::vector<Mask> close = closeColours(palette);

    // Colour indices first, made colours at the end.
    std::vector<std::uint32_t> colours(labels);
    const std::size_t fixed = std::min<std::size_t>(labels, kPaletteSize);
    for (std::size_t label = 0; label < fixed; ++label)
        colours[label] = static_cast<std::uint32_t>(label);
    // Most labels take a vivid colour: the vivid word of each colour's close
    // ones, side by side, is all that most labels look at.
    std::array<std::uint64_t, kIndices> closeVivid;
    for (std::size_t i = 0; i < closeVivid.size(); ++i)
        closeVivid[i] = close[i][0];
    for (std::size_t label = fixed; label < labels; ++label) {
        const std::int32_t *first = touching.smaller.data() + touching.offsets[label];
        const std::int32_t *last = touching.smaller.data() + touching.offsets[label + 1];
        const auto listed = static_cast<std::size_t>(last - first);
        std::uint64_t takenVivid = 0;
        for (std::size_t k = 0; k < kListRead; ++k)
            takenVivid |= closeVivid[colours[static_cast<std::size_t>(first[k])]] & (std::uint64_t{0} - (k < listed));
        for (const std::int32_t *n = first + kListRead; n < last; ++n)
            takenVivid |= closeVivid[colours[static_cast<std::size_t>(*n)]];
        // The label's own hue first: rotated, bit t is hue own + t.
        const int own = static_cast<int>(label % kHues);
        const std::uint64_t freeVivid = ~std::rotr(takenVivid, own);
        int index = (own + std::countr_zero(freeVivid)) % kHues;
        if (freeVivid == 0) [[unlikely]]
            index = laterShade(static_cast<std::int32_t>(label), first, last, colours, close, palette);
        colours[label] = static_cast<std::uint32_t>(kPaletteSize + index);
    }
    std::array<std::uint32_t, kIndices> byIndex;
    for (int i = 0; i < kIndices; ++i)
        byIndex[static_cast<std::size_t>(i)] =
            i < kPaletteSize ? palette[static_cast<std::size_t>(i)] : generatedColour(i - kPaletteSize);
    for (std::uint32_t &colour : colours)
        colour = byIndex[colour];
    return colours;
}

} // namespace

std::vector<std::uint32_t> labelColours(const LabelResult &result, std::span<const std::uint32_t, 17> palette,
                                        Progress *progress)
{
    beginProgress(progress, result.height);
    return colourLabels(result, palette, progress);
}

namespace {

// Blue, green, red and 0xFF in memory order, whatever the machine's byte order.
inline void paintPixel(std::uint32_t colour, std::uint8_t *out)
{
    out[0] = static_cast<std::uint8_t>(colour >> 16);
    out[1] = static_cast<std::uint8_t>(colour >> 8);
    out[2] = static_cast<std::uint8_t>(colour);
    out[3] = 0xFF;
}

} // namespace

void paintLabels(const std::int32_t *labels, int count, std::span<const std::uint32_t> colours, std::uint8_t *out)
{
    // Sixteen pixels of one label, the inside of a calm picture's regions,
    // are filled with one colour; elsewhere each pixel looks its colour up,
    // without a test that a busy picture would fail half of the time.
    constexpr int kBlock = 16;
    int x = 0;
    for (; x + kBlock <= count; x += kBlock) {
        const std::int32_t first = labels[x];
        std::int32_t differ = 0;
        for (int i = 1; i < kBlock; ++i)
            differ |= labels[x + i] ^ first;
        if (differ == 0) {
            std::uint8_t pixel[4];
            paintPixel(colours[static_cast<std::size_t>(first)], pixel);
            for (int i = 0; i < kBlock; ++i)
                std::memcpy(out + 4 * (x + i), pixel, sizeof pixel);
        } else {
            for (int i = 0; i < kBlock; ++i)
                paintPixel(colours[static_cast<std::size_t>(labels[x + i])], out + 4 * (x + i));
        }
    }
    for (; x < count; ++x)
        paintPixel(colours[static_cast<std::size_t>(labels[x])], out + 4 * x);
}

namespace {

PixelRows paintInColours(const LabelResult &result, std::span<const std::uint32_t> colours, Progress *progress)
{
    PixelRows painted(result.width, result.height);
    const auto width = static_cast<std::size_t>(result.width);
    forRowRanges(result.height, progress, rowsPerStep(result.width, std::int64_t{1} << 15), [&](int begin, int end) {
        for (int y = begin; y < end; ++y)
            paintLabels(result.labels.data() + static_cast<std::size_t>(y) * width, result.width, colours, painted[y]);
    });
    return painted;
}

} // namespace

PixelRows paintLabelTable(const LabelResult &result, std::span<const std::uint32_t, 17> palette, Progress *progress)
{
    beginProgress(progress, 2 * std::int64_t{result.height});
    return paintInColours(result, colourLabels(result, palette, progress), progress);
}

PixelRows paintLabelTable(LabelResult &result, std::span<const std::uint32_t, 17> palette, Progress *progress)
{
    beginProgress(progress, 2 * std::int64_t{result.height});
    std::vector<std::uint32_t> colours = colourLabels(result, palette, progress);
    PixelRows painted = paintInColours(result, colours, progress);
    result.colours = std::move(colours); // once painted: a cancelled run keeps none
    return painted;
}

} // namespace pixtarel
