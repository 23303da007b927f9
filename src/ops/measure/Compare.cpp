/*
 * Compares a file's picture with the exact one by red, green and blue, and finds which known slips
 * would give the file's values. The comparison yields a count, the largest channel difference and
 * the first differing pixel, and the search functions step through the differences in reading
 * order. SlipFinder asks a slip for a pixel, a row or a whole picture, depending on what it
 * offers, and keeps the pictures and prepared data for later calls. Its answers, for one pixel
 * from at and for the whole picture from rank, are then put into words by slipSentences and
 * rankingText.
 */
#include "ops/measure/Compare.h"

#include "core/Rows.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <stdexcept>

namespace pixtarel {

namespace {

void requireSameSize(const PixelRows &exact, const PixelRows &file)
{
    if (exact.width() != file.width() || exact.height() != file.height())
        throw std::invalid_argument("the file is " + intText(file.width()) + " × " + intText(file.height())
                                    + ", the right view " + intText(exact.width()) + " × " + intText(exact.height())
                                    + ": pictures of different sizes cannot be compared pixel by pixel.");
}

bool differsAt(const std::uint8_t *a, const std::uint8_t *b)
{
    return a[kRed] != b[kRed] || a[kGreen] != b[kGreen] || a[kBlue] != b[kBlue];
}

// The first differing pixel of row y, from column x on.
std::optional<int> firstInRow(const PixelRows &exact, const PixelRows &file, int y, int x)
{
    // An x at or past the width is allowed and finds nothing, which nextDifference relies on when
    // it continues after a row's last pixel.
    for (; x < exact.width(); ++x)
        if (differsAt(exact[y] + kBytesPerPixel * x, file[y] + kBytesPerPixel * x))
            return x;
    return std::nullopt;
}

// The largest channel difference, the first of red, green and blue to reach it.
void settleLargest(Comparison &c, const std::array<int, 4> &largest)
{
    c.largest = 0;
    // The strict comparison lets the earlier channel win a tie: red 5, green 9, blue 9 names
    // green. The array is indexed by the channel's byte position, so its fourth entry goes unused
    // here.
    for (int channel : {kRed, kGreen, kBlue})
        if (largest[static_cast<std::size_t>(channel)] > c.largest) {
            c.largest = largest[static_cast<std::size_t>(channel)];
            c.largestChannel = channel;
        }
}

} // namespace

Comparison comparePicturesPlain(const PixelRows &exact, const PixelRows &file)
{
    requireSameSize(exact, file);
    Comparison c;
    std::array<int, 4> largest{};
    for (int y = 0; y < exact.height(); ++y)
        for (int x = 0; x < exact.width(); ++x) {
            const std::uint8_t *a = exact[y] + kBytesPerPixel * x, *b = file[y] + kBytesPerPixel * x;
            if (!differsAt(a, b))
                continue;
            // The count is tested before it rises, so the first position is set once, at the first
            // difference in reading order.
            if (c.differing++ == 0)
                c.first = std::array<int, 2>{x, y};
            for (int channel : {kRed, kGreen, kBlue})
                largest[static_cast<std::size_t>(channel)] =
                    std::max(largest[static_cast<std::size_t>(channel)], std::abs(a[channel] - b[channel]));
        }
    settleLargest(c, largest);
    return c;
}

Comparison comparePictures(const PixelRows &exact, const PixelRows &file)
{
    requireSameSize(exact, file);
    std::mutex gathered;
    detail::CompareCounts all;
    // The height is one past the last row, so it stands for no differing row and gives way to any
    // row found.
    int firstRow = exact.height();
    forRowRanges(exact.height(), nullptr, rowsPerStep(exact.width(), std::int64_t{1} << 16), [&](int begin, int end) {
        const detail::CompareCounts counts = detail::compareRows(exact, file, begin, end);
        // Besides sparing the lock, this return protects the search below, which has no end test:
        // it stops because some row of the range is known to differ.
        if (counts.differing == 0)
            return;
        // The first row of the range that differs, found only where one does.
        int row = begin;
        while (!firstInRow(exact, file, row, 0))
            ++row;
        const std::lock_guard lock(gathered);
        all.differing += counts.differing;
        for (std::size_t c = 0; c < 4; ++c)
            all.largest[c] = std::max(all.largest[c], counts.largest[c]);
        // Ranges may finish in any order, so the least row is kept: 40 and then 12 leaves 12.
        firstRow = std::min(firstRow, row);
    });
    Comparison c;
    c.differing = all.differing;
    settleLargest(c, all.largest);
    // The column is looked up once, after the ranges are joined. The dereference holds because
    // firstRow is a row in which a difference was found.
    if (c.differing > 0)
        c.first = std::array<int, 2>{*firstInRow(exact, file, firstRow, 0), firstRow};
    return c;
}

const char *channelWord(int channel)
{
    switch (channel) {
    case kRed: return "red";
    case kGreen: return "green";
    default: return "blue";
    }
}

std::string comparisonText(const Comparison &c)
{
    // Past this return c.first must be set, as both comparisons do whenever they count a
    // difference.
    if (c.differing == 0)
        return "identical";
    return intText(c.differing) + " pixels differ (largest difference " + intText(c.largest) + ", in "
           + channelWord(c.largestChannel) + "); the first at " + placeText((*c.first)[0], (*c.first)[1]);
}

bool pixelsDiffer(const PixelRows &exact, const PixelRows &file, int x, int y)
{
    // Nothing is checked here: (x, y) must lie inside both pictures.
    return differsAt(exact[y] + kBytesPerPixel * x, file[y] + kBytesPerPixel * x);
}

std::optional<std::array<int, 2>> nextDifference(const PixelRows &exact, const PixelRows &file, int x, int y)
{
    // The search starts just after (x, y), and later rows start at column 0. A negative y starts
    // at the first pixel whatever x is, which is how firstDifferences begins.
    for (int row = std::max(y, 0), from = y < 0 ? 0 : x + 1; row < exact.height(); ++row, from = 0)
        if (const std::optional<int> found = firstInRow(exact, file, row, from))
            return std::array<int, 2>{*found, row};
    return std::nullopt;
}

std::optional<std::array<int, 2>> previousDifference(const PixelRows &exact, const PixelRows &file, int x, int y)
{
    // A y below the picture starts the search after the very last pixel, so the last difference of
    // all can be found.
    if (y >= exact.height()) {
        y = exact.height() - 1;
        x = exact.width();
    }
    // The bound before is exclusive, so (x, y) itself is not tested and x = 0 goes straight to the
    // row above. An x past the right edge is cut to the width, and a negative y finds nothing.
    for (int row = y, before = x; row >= 0; --row, before = exact.width())
        for (int at = std::min(before, exact.width()) - 1; at >= 0; --at)
            if (differsAt(exact[row] + kBytesPerPixel * at, file[row] + kBytesPerPixel * at))
                return std::array<int, 2>{at, row};
    return std::nullopt;
}

std::vector<std::array<int, 2>> firstDifferences(const PixelRows &exact, const PixelRows &file, int limit)
{
    std::vector<std::array<int, 2>> found;
    std::optional<std::array<int, 2>> at = nextDifference(exact, file, -1, -1);
    // Each search continues from the pixel last found, so the list is in reading order without
    // duplicates. A limit of 0 or less gives an empty list.
    for (; at && static_cast<int>(found.size()) < limit; at = nextDifference(exact, file, (*at)[0], (*at)[1]))
        found.push_back(*at);
    return found;
}

SlipFinder::SlipFinder(std::span<const Slip> slips, SlipInput in, const PixelRows &exact, const PixelRows &file)
    : slips_(slips), in_(in), exact_(exact), file_(file), pictures_(slips.size()), prepared_(slips.size())
{
    // These two fields are replaced whatever the caller set: slips read the file's picture from
    // here and share work through memo_. From now on in_ holds an address inside this object.
    in_.file = &file_;
    in_.memo = &memo_;
}

const PixelRows &SlipFinder::pictureOf(std::size_t slip)
{
    // A picture is made at the first request and then kept. There is no lock, so rank calls this
    // before it hands rows to threads.
    if (!pictures_[slip].present())
        pictures_[slip] = slips_[slip].picture(in_);
    return pictures_[slip];
}

SlipInput SlipFinder::preparedInput(std::size_t slip)
{
    SlipInput in = in_;
    // Prepared data is also made on first use and without a lock. The returned input holds a bare
    // pointer to it, so it must not outlive this finder.
    if (!prepared_[slip])
        prepared_[slip] = slips_[slip].prepare(in_);
    in.prepared = prepared_[slip].get();
    return in;
}

bool SlipFinder::readsTheExactSize() const
{
    // Slips that work by row are asked for rows of the exact picture's width, so they are used
    // only when the picture read has that size.
    return in_.read && in_.read->width() == exact_.width() && in_.read->height() == exact_.height();
}

std::vector<int> SlipFinder::at(int x, int y)
{
    std::vector<int> matching;
    // The exact picture is not consulted for its colour, so where the file is right a slip that
    // happens to give the right value matches too.
    const std::array<int, 3> wanted = rgbAt(file_, x, y);
    std::vector<std::uint8_t> row;
    for (std::size_t s = 0; s < slips_.size(); ++s) {
        const Slip &slip = slips_[s];
        std::array<int, 3> value;
        // A slip with both a pixel and a row function is asked by pixel here, which avoids
        // computing a row for one value; rank prefers the row.
        if (slip.pixel) {
            value = slip.pixel(in_, x, y);
        } else if (slip.row) {
            if (!readsTheExactSize())
                continue;
            row.resize(kBytesPerPixel * static_cast<std::size_t>(exact_.width()));
            slip.row(preparedInput(s), y, row.data());
            const std::uint8_t *p = row.data() + kBytesPerPixel * x;
            value = {p[kRed], p[kGreen], p[kBlue]};
        } else {
            const PixelRows &picture = pictureOf(s);
            // Here the slip's picture need only reach (x, y), while rank gives a picture of
            // another size no pixels at all.
            if (x >= picture.width() || y >= picture.height())
                continue;
            value = rgbAt(picture, x, y);
        }
        if (value == wanted)
            matching.push_back(static_cast<int>(s));
    }
    return matching;
}

namespace {

constexpr std::uint32_t kColourBits = 0x00FFFFFF; // red, green and blue of a pixel word

std::uint32_t wordAt(const std::uint8_t *row, int x)
{
    std::uint32_t word;
    std::memcpy(&word, row + kBytesPerPixel * x, sizeof word);
    return word;
}

// Of the pixels where file differs from exact, those where the slip's row gives the file's colour.
std::int64_t givenInRow(const std::uint8_t *exact, const std::uint8_t *file, const std::uint8_t *slip, int width)
{
    std::uint32_t given = 0; // a row holds fewer than 2^32 pixels
    // With exact 10, file 12 and slip 12 both tests are 1 and the pixel counts. Where the file
    // equals the exact picture the first test is 0, so a slip earns nothing for being right there.
    for (int x = 0; x < width; ++x) {
        const std::uint32_t f = wordAt(file, x);
        // Both tests taken, no branch: the loop vectorizes.
        given += static_cast<std::uint32_t>(((wordAt(exact, x) ^ f) & kColourBits) != 0)
                 & static_cast<std::uint32_t>(((wordAt(slip, x) ^ f) & kColourBits) == 0);
    }
    return given;
}

} // namespace

std::vector<SlipShare> SlipFinder::rank(Progress *progress)
{
    const int width = exact_.width(), height = exact_.height();
    // One pass over the rows finds the differences and one more belongs to each slip. Every path
    // below that skips a pass must therefore still advance by height, or the progress would not
    // reach its total.
    beginProgress(progress, static_cast<std::int64_t>(slips_.size() + 1) * height);
    // Where the file differs, a bit a pixel, found once: each slip asked a
    // pixel or a picture at a time is asked about those pixels only.
    const std::size_t words = (static_cast<std::size_t>(width) + 63) / 64;
    std::vector<std::uint64_t> differs;
    const int step = rowsPerStep(width, std::int64_t{1} << 14);
    // A slip with a row function compares whole rows and does not use the bits, so they are left
    // empty when every slip has one.
    if (std::any_of(slips_.begin(), slips_.end(), [](const Slip &slip) { return !slip.row; })) {
        differs.assign(words * static_cast<std::size_t>(height), 0);
        forRowRanges(height, progress, step, [&](int begin, int end) {
            for (int y = begin; y < end; ++y) {
                // Each row starts on a word of its own, so threads working on different rows do
                // not write to the same word. In a row of 100 pixels, which takes two words, pixel
                // 70 is bit 6 of word 1.
                std::uint64_t *bits = differs.data() + words * static_cast<std::size_t>(y);
                for (int x = 0; x < width; ++x)
                    if (differsAt(exact_[y] + kBytesPerPixel * x, file_[y] + kBytesPerPixel * x))
                        bits[x / 64] |= std::uint64_t{1} << (x % 64);
            }
        });
    } else {
        advance(progress, height);
    }
    std::vector<SlipShare> ranking;
    for (std::size_t s = 0; s < slips_.size(); ++s) {
        const Slip &slip = slips_[s];
        // Each range counts in a local variable and adds to this once, which keeps the threads
        // from contending for it at every pixel.
        std::atomic<std::int64_t> given = 0;
        if (slip.row && !readsTheExactSize()) {
            // A slip that cannot be asked still gets an entry, so the ranking holds each slip
            // once.
            ranking.push_back({static_cast<int>(s), 0});
            advance(progress, height);
            continue;
        }
        if (slip.row) {
            // A row at a time, each pixel word against the file's and the exact one's.
            const SlipInput in = preparedInput(s);
            // The input was prepared before this point because preparing changes prepared_ without
            // a lock. The ranges share that input, but each has its own row buffer.
            forRowRanges(height, progress, step, [&](int begin, int end) {
                std::vector<std::uint8_t> row(kBytesPerPixel * static_cast<std::size_t>(width));
                std::int64_t counted = 0;
                for (int y = begin; y < end; ++y) {
                    slip.row(in, y, row.data());
                    counted += givenInRow(exact_[y], file_[y], row.data(), width);
                }
                given += counted;
            });
            ranking.push_back({static_cast<int>(s), given.load()});
            continue;
        }
        // A null picture means that the slip is asked by pixel. Otherwise the picture is made
        // here, before the threads start.
        const PixelRows *picture = slip.pixel ? nullptr : &pictureOf(s);
        if (picture && (picture->width() != width || picture->height() != height)) {
            ranking.push_back({static_cast<int>(s), 0});
            advance(progress, height);
            continue;
        }
        forRowRanges(height, progress, step, [&](int begin, int end) {
            std::int64_t counted = 0;
            for (int y = begin; y < end; ++y) {
                const std::uint64_t *bits = differs.data() + words * static_cast<std::size_t>(y);
                // Clearing the lowest set bit each time visits the differing pixels alone: bits 2
                // and 4 of word 1 give x = 66 and 68. Words without a difference cost one test.
                for (std::size_t w = 0; w < words; ++w)
                    for (std::uint64_t left = bits[w]; left != 0; left &= left - 1) {
                        const int x = static_cast<int>(64 * w) + std::countr_zero(left);
                        const std::uint8_t *f = file_[y] + kBytesPerPixel * x;
                        if (picture) {
                            counted += differsAt(f, (*picture)[y] + kBytesPerPixel * x) ? 0 : 1;
                        } else {
                            // The slip's colour comes in the order red, green, blue, while the
                            // file's bytes are reached through their channel positions.
                            const std::array<int, 3> v = slip.pixel(in_, x, y);
                            counted += v[0] == f[kRed] && v[1] == f[kGreen] && v[2] == f[kBlue] ? 1 : 0;
                        }
                    }
            }
            given += counted;
        });
        ranking.push_back({static_cast<int>(s), given.load()});
    }
    // The memo is emptied in place, so in_.memo still points to a valid one. The finished pictures
    // and prepared data stay for later calls.
    memo_ = SlipMemo(); // every slip is made or prepared: what they shared is done with
    // The stable sort leaves slips with equal counts in the order in which they were given.
    std::stable_sort(ranking.begin(), ranking.end(),
                     [](const SlipShare &a, const SlipShare &b) { return a.pixels > b.pixels; });
    return ranking;
}

namespace {

// How the exact explanation ends for one channel: "98.9999924 truncated, 98".
std::string exactEnding(const Explanation &exact, int channel)
{
    // The result is empty when no part bears the channel's name or that part has no steps;
    // slipSentences then leaves out the colon and the ending.
    for (const ExplainPart &part : exact.parts)
        if (part.title == channelName(channel) && !part.steps.empty()) {
            const ExplainStep &last = part.steps.back();
            return last.value.empty() ? last.words : last.words + ", " + last.value;
        }
    return {};
}

std::string percentText(std::int64_t part, std::int64_t whole)
{
    char text[32];
    // A whole of 0 prints 0.0% instead of dividing by it; 1 of 3 prints 33.3%.
    std::snprintf(text, sizeof text, "%.1f%%", whole > 0 ? 100.0 * static_cast<double>(part) / static_cast<double>(whole) : 0.0);
    return text;
}

} // namespace

std::vector<std::string> slipSentences(std::span<const Slip> slips, const std::vector<int> &matching,
                                       const std::array<int, 3> &fileValue, const Explanation &exact)
{
    std::vector<std::string> sentences;
    // Without an exact value there is nothing to set the file's values against, so not even the
    // sentence about no match is given.
    if (!exact.value)
        return sentences;
    if (matching.empty()) {
        sentences.push_back("None of the known slips gives your values here.");
        return sentences;
    }
    // An explanation of the pixel as a whole (labeling's): one sentence a slip.
    const bool byChannel = std::any_of(exact.parts.begin(), exact.parts.end(),
                                       [](const ExplainPart &part) { return part.title == channelName(kRed); });
    if (!byChannel) {
        const std::string values = "R " + intText(fileValue[0]) + ", G " + intText(fileValue[1]) + ", B "
                                   + intText(fileValue[2]);
        for (int s : matching) {
            const Slip &slip = slips[static_cast<std::size_t>(s)];
            sentences.push_back("Your " + values + " is what " + slip.gives + " gives; " + slip.instead + ".");
        }
        return sentences;
    }
    // Channels with the same values and arithmetic (a grey picture's) share their sentences.
    std::array<bool, 3> said{};
    // Channels on which the file is right are passed over, even though the slip matched the pixel
    // as a whole.
    for (std::size_t i = 0; i < 3; ++i) {
        if (said[i] || fileValue[i] == (*exact.value)[i])
            continue;
        const std::string ending = exactEnding(exact, kExplainedChannels[i]);
        std::vector<std::string> names{channelName(kExplainedChannels[i])};
        // A later channel joins when its file value, exact value and ending all agree. Marking it
        // as said keeps it from starting a group of its own when i reaches it.
        for (std::size_t j = i + 1; j < 3; ++j)
            if (!said[j] && fileValue[j] == fileValue[i] && (*exact.value)[j] == (*exact.value)[i]
                && exactEnding(exact, kExplainedChannels[j]) == ending) {
                said[j] = true;
                std::string name = channelName(kExplainedChannels[j]);
                // The name now stands inside the sentence, so its first letter is lowered. The
                // arithmetic needs an ASCII capital there: R becomes r.
                name[0] = static_cast<char>(name[0] - 'A' + 'a');
                names.push_back(name);
            }
        std::string channels = names[0];
        // Two names are joined by "and" alone; with three, a comma comes before the second and
        // "and" before the last.
        for (std::size_t k = 1; k < names.size(); ++k)
            channels += (k + 1 == names.size() ? " and " : ", ") + names[k];
        const std::string head = channels + ": your " + intText(fileValue[i]);
        for (int s : matching) {
            const Slip &slip = slips[static_cast<std::size_t>(s)];
            sentences.push_back(head + " is what " + slip.gives + " gives; " + slip.instead
                                + (ending.empty() ? std::string() : ": " + ending) + ".");
        }
    }
    return sentences;
}

std::string rankingText(std::span<const Slip> slips, const std::vector<SlipShare> &ranking, std::int64_t differing)
{
    if (differing == 0)
        return {};
    if (slips.empty())
        return "This command has no known slips to compare with.";
    // This needs the ranking sorted as rank leaves it: with 0 pixels at the front, no later slip
    // has any.
    if (ranking.empty() || ranking.front().pixels == 0)
        return "None of the known slips gives the file's values at any differing pixel.";
    const SlipShare &best = ranking.front();
    // The slip is found by its stored index, since sorting has moved the entries. With 750 of 1000
    // differing pixels the text ends in 75.0%.
    return "Most differences are what " + std::string(slips[static_cast<std::size_t>(best.slip)].gives) + " gives: "
           + intText(best.pixels) + " of " + intText(differing) + " differing pixels ("
           + percentText(best.pixels, differing) + ").";
}

} // namespace pixtarel
