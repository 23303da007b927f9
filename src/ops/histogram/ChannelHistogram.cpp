/*
 * Counts channel values in two ways: a plain loop that serves as the reference, and a faster count
 * over bands of rows. In the fast one each band has its own ChannelCounter, whose 16-bit tables
 * are emptied into 64-bit totals before a counter can wrap. The bands share nothing but the final
 * sum, which a mutex guards, so the order in which they finish does not change the result.
 */
#include "ops/histogram/ChannelHistogram.h"

#include "core/Rows.h"

#include <bit>
#include <cstddef>
#include <cstring>
#include <limits>
#include <mutex>

namespace pixtarel {

ChannelHistograms channelHistogramsPlain(const PixelRows &picture)
{
    ChannelHistograms h;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const std::uint8_t *pixel = picture[y] + 4 * x;
            ++h.red[pixel[kRed]];
            ++h.green[pixel[kGreen]];
            ++h.blue[pixel[kBlue]];
        }
    return h;
}

namespace {

static_assert(std::endian::native == std::endian::little, "a pixel word holds blue in its low byte");

using Part = std::array<std::array<std::uint16_t, 256>, 3>;

// Two pixels from one load, which measured faster than a load per pixel.
inline void countPair(Part &part, const std::uint8_t *bytes)
{
    std::uint64_t pair;
    // memcpy allows a load at any alignment, but eight bytes must be readable. The second pixel
    // starts at bit 32, so its green is at 32 + 8 = 40; the fourth bytes, at bits 24 and 56, are
    // skipped.
    std::memcpy(&pair, bytes, sizeof pair);
    ++part[kBlue][pair & 0xFF];
    ++part[kGreen][pair >> 8 & 0xFF];
    ++part[kRed][pair >> 16 & 0xFF];
    ++part[kBlue][pair >> 32 & 0xFF];
    ++part[kGreen][pair >> 40 & 0xFF];
    ++part[kRed][pair >> 48 & 0xFF];
}

inline void countOne(Part &part, const std::uint8_t *pixel)
{
    ++part[kBlue][pixel[kBlue]];
    ++part[kGreen][pixel[kGreen]];
    ++part[kRed][pixel[kRed]];
}

} // namespace

void ChannelCounter::addRow(const std::uint8_t *bgrx, int width)
{
    // A part's counter gains at most one per pixel, so 16 bits are enough
    // until this many pixels have gone by: a wider row is counted in pieces.
    constexpr int kPending = std::numeric_limits<std::uint16_t>::max();
    for (; width > kPending; width -= kPending, bgrx += 4 * static_cast<std::size_t>(kPending))
        addRow(bgrx, kPending);
    if (width <= 0)
        return;
    // The tables must be emptied before the row is counted: with 65000 pending, a row of 600 could
    // take a counter to 65600, past 65535. Reaching 65535 exactly still fits.
    if (pending_ + static_cast<std::uint64_t>(width) > kPending)
        flush();
    pending_ += static_cast<std::uint64_t>(width);

    static_assert(kParts == 2);
    Part &first = parts_[0];
    Part &second = parts_[1];
    const auto pixels = static_cast<std::size_t>(width);
    std::size_t i = 0;
    for (; i + 4 <= pixels; i += 4) {
        countPair(first, bgrx + 4 * i);
        countPair(second, bgrx + 4 * i + 8);
    }
    // The last one to three pixels go singly, since a pair load could read past the row's end.
    for (; i < pixels; ++i)
        countOne(first, bgrx + 4 * i);
}

void ChannelCounter::flush()
{
    BinCounts *channel[3] = {&totals_.blue, &totals_.green, &totals_.red};
    for (Part &part : parts_)
        for (int c = 0; c < 3; ++c) {
            for (std::size_t v = 0; v < 256; ++v)
                (*channel[c])[v] += part[static_cast<std::size_t>(c)][v];
            part[static_cast<std::size_t>(c)].fill(0);
        }
    pending_ = 0;
}

ChannelHistograms ChannelCounter::totals()
{
    // Flushing zeroes the tables, so counting may go on after this call and a second call adds
    // nothing twice.
    flush();
    return totals_;
}

ChannelHistograms channelHistograms(const PixelRows &picture, Progress *progress)
{
    return channelHistograms(picture.width(), picture.height(), [&](int y) { return picture[y]; }, progress);
}

ChannelHistograms channelHistograms(int width, int height, const std::function<const std::uint8_t *(int y)> &row,
                                    Progress *progress)
{
    ChannelHistograms counts;
    if (width <= 0 || height <= 0)
        return counts;
    // Bands of about 2^16 pixels: enough to spread over the cores, few
    // enough that adding their tables costs nothing beside counting them.
    const int step = rowsPerStep(width, std::int64_t{1} << 16);
    std::mutex countsMutex;
    forEachRowRange(height, step, [&](int begin, int end) {
        ChannelCounter counter;
        stepRows(progress, begin, end, step, [&](int first, int stop) {
            for (int y = first; y < stop; ++y)
                counter.addRow(row(y), width);
        });
        const ChannelHistograms part = counter.totals();
        const std::lock_guard lock(countsMutex);
        counts += part;
    });
    return counts;
}

} // namespace pixtarel
