/*
 * Builds step-by-step replays of three point operations, so that the state after a given number of
 * steps can be shown. The quantization and equalization traces pass scanTrace a callback that
 * fills in the operation's own values: the first walks the pixel's row again from its start, the
 * second resumes from counts kept at regular rows. The noise trace is a class of its own, because
 * its steps follow random draws and may hit one pixel several times. Its constructor replays the
 * draws into three tables, and stepping, searching and painting then read those tables.
 */
#include "ops/point/PointTraces.h"

#include "core/Rows.h"
#include "ops/point/HistogramEqualization.h"
#include "ops/point/ImpulseNoise.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

namespace pixtarel {

// Walks the row from its start because a carry depends on the values to its left. With values 100
// and 50 the first sum is 100, its low bits carry 4, the second sum is 54 and the output 48. The
// point must lie inside org, as nothing here checks it.
IgsTraceState igsStateAt(const PixelRows &org, int x, int y)
{
    IgsTraceState s;
    for (std::size_t i = 0; i < kExplainedChannels.size(); ++i) {
        const int c = kExplainedChannels[i];
        unsigned sum = 0;
        for (int k = 0; k <= x; ++k) {
            const unsigned v = org[y][4 * k + c];
            // Taken before sum is overwritten, and 0 at the row's start. It is recorded even where
            // a value of 240 or more makes the sum ignore it.
            const unsigned carry = sum & 0x0F;
            sum = v >= 240 ? v : v + carry;
            if (k == x) {
                s.carryIn[i] = static_cast<int>(carry);
                s.value[i] = static_cast<int>(v);
                s.sum[i] = static_cast<int>(sum);
                s.output[i] = static_cast<int>(sum & 0xF0);
                s.reset[i] = v >= 240;
            }
        }
    }
    return s;
}

std::unique_ptr<Trace> igsTrace(TraceTables tables, const PixelRows &org, ExplainAt explain)
{
    // Read before the call below, since its arguments are evaluated in no fixed order and tables
    // may be moved from first.
    const int width = tables.resultWidth, height = tables.resultHeight;
    // The callback owns the handle from org.share(), so it does not refer to the caller's org
    // after this function returns.
    return scanTrace(std::move(tables), pixelsOnly(width, height), std::move(explain),
                     [org = std::make_shared<const PixelRows>(org.share())](TraceState &s) {
                         if (s.pixel)
                             s.igs = igsStateAt(*org, s.pixel->x, s.pixel->y);
                     });
}

namespace {

using Counts3 = std::array<std::array<std::uint32_t, 256>, 3>;

// Equalization's counts every few rows, and its tables, made once.
struct EqualizeKept {
    PixelRows cur;
    std::vector<Counts3> checkpoints; // counts of rows [0, k * kEqualizeCheckpointRows)
    std::array<std::array<float, 256>, 3> cumulative{};
    std::array<std::array<std::uint8_t, 256>, 3> map{};

    // Adds columns [from, to) of row y to counts. The building pass and countsOf both count
    // through here, so they agree on the channel order.
    void count(Counts3 &counts, int y, int from, int to) const
    {
        for (int x = from; x < to; ++x)
            for (std::size_t i = 0; i < 3; ++i)
                ++counts[i][cur[y][4 * x + kExplainedChannels[i]]];
    }

    // The counts of the first n pixels in reading order.
    Counts3 countsOf(std::int64_t n) const
    {
        // Starts from the nearest checkpoint at or before the row and counts the rest. At width
        // 10, n = 215 gives row 21 and checkpoint 2: rows 16 to 20 are added whole, then 5 pixels
        // of row 21.
        const int width = cur.width();
        const int row = static_cast<int>(n / width);
        const std::size_t checkpoint = static_cast<std::size_t>(row / kEqualizeCheckpointRows);
        Counts3 counts = checkpoints[checkpoint];
        int y = static_cast<int>(checkpoint) * kEqualizeCheckpointRows;
        for (; y < row; ++y)
            count(counts, y, 0, width);
        // When n covers the whole picture, row equals the height and there is no partial row to
        // read.
        if (y < cur.height())
            count(counts, y, 0, static_cast<int>(n % width));
        return counts;
    }
};

} // namespace

std::unique_ptr<Trace> equalizationTrace(TraceTables tables, const PixelRows &cur, ExplainAt explain,
                                         Progress *progress)
{
    // Held by shared_ptr because the callback goes on using it after this function has returned.
    auto kept = std::make_shared<EqualizeKept>();
    kept->cur = cur.share();
    const int width = cur.width(), height = cur.height();
    const std::int64_t pixels = std::int64_t{width} * height;
    Counts3 counts{};
    beginProgress(progress, height);
    for (int y = 0; y < height; ++y) {
        // Stored before row y is counted, so entry k holds just the rows above k *
        // kEqualizeCheckpointRows.
        if (y % kEqualizeCheckpointRows == 0)
            kept->checkpoints.push_back(counts);
        kept->count(counts, y, 0, width);
        advance(progress);
    }
    // Needed when the height is a multiple of the checkpoint distance: at height 16 the full count
    // looks up entry 2, which the loop did not store.
    kept->checkpoints.push_back(counts);
    // An empty picture skips the tables, and their two phases below get no steps.
    if (pixels > 0)
        for (std::size_t i = 0; i < 3; ++i) {
            // As equalizationMap forms them.
            float sum = 0.0f;
            for (int v = 0; v < 256; ++v) {
                sum += singlePrecisionCount(counts[i][v]);
                kept->cumulative[i][v] = sum;
            }
            kept->map[i] = equalizationMap(counts[i]);
        }
    std::vector<TracePhase> phases{{"Counting", pixels, true, false},
                                   {"Cumulative counts", pixels > 0 ? 256 : 0, false, false},
                                   {"Mapping table", pixels > 0 ? 256 : 0, false, false},
                                   {"Pixels", pixels, true, true}};
    return scanTrace(std::move(tables), std::move(phases), std::move(explain), [kept, pixels](TraceState &s) {
        EqualizeTraceState e;
        // Splits the steps done over the phases. With 100 pixels and 400 steps done, counted is
        // 100, 300 steps remain for the tables, so cumulativeDone is 256 and mapDone 44.
        e.counted = std::min(s.done, pixels);
        e.counts = kept->countsOf(e.counted);
        const std::int64_t tables = std::max<std::int64_t>(0, s.done - pixels);
        e.cumulativeDone = static_cast<int>(std::min<std::int64_t>(tables, 256));
        e.mapDone = static_cast<int>(std::clamp<std::int64_t>(tables - 256, 0, 256));
        for (std::size_t i = 0; i < 3; ++i) {
            std::copy_n(kept->cumulative[i].begin(), e.cumulativeDone, e.cumulative[i].begin());
            std::copy_n(kept->map[i].begin(), e.mapDone, e.map[i].begin());
        }
        if (s.pixel)
            for (std::size_t i = 0; i < 3; ++i)
                e.value[i] = kept->cur[s.pixel->y][4 * s.pixel->x + kExplainedChannels[i]];
        else if (s.phase == 1 || s.phase == 2)
            e.entry = static_cast<int>(s.inPhase);
        s.equalize = e;
    });
}

namespace {

// The three tables have one entry per draw. Draw numbers and places are packed into 32-bit halves,
// and a place must also leave one bit free for the colour.
class NoiseTrace final : public Trace {
public:
    NoiseTrace(TraceTables tables, std::vector<TracePhase> phases, std::uint32_t seed, ExplainAt explain,
               Progress *progress)
        : Trace(std::move(tables), std::move(phases), std::move(explain))
    {
        const std::int64_t draws = steps();
        beginProgress(progress, draws);
        places_.reserve(static_cast<std::size_t>(draws));
        byPlace_.reserve(static_cast<std::size_t>(draws));
        Generator generator(seed);
        const int width = resultWidth(), height = resultHeight();
        // As addImpulseNoisePlain draws them: row, column, colour.
        for (std::int32_t i = 0; i < draws; ++i) {
            // Three separate statements, because each call takes the generator's next value:
            // swapping two would replay other points.
            const int y = generator() % height;
            const int x = generator() % width;
            const bool white = generator() % 2 == 0;
            // At width 10, row 2 and column 3 give place 23; a white draw there is stored as 47.
            const auto place = static_cast<std::uint32_t>(y * width + x);
            places_.push_back(place << 1 | (white ? 1u : 0u));
            byPlace_.push_back(std::uint64_t{place} << 32 | static_cast<std::uint32_t>(i));
            // A full step reports kNoiseStepPoints and a last partial one its remainder, so the
            // amounts add up to draws.
            if ((i + 1) % kNoiseStepPoints == 0 || i + 1 == draws)
                advance(progress, (i + 1) % kNoiseStepPoints == 0 ? kNoiseStepPoints : (i + 1) % kNoiseStepPoints);
        }
        // The draws by place, in the order drawn at each: a draw's previous
        // one at its place is its neighbour there.
        std::sort(byPlace_.begin(), byPlace_.end());
        // If draws 2, 5 and 9 hit one place, previous_ holds 5 for draw 9, 2 for draw 5 and -1 for
        // draw 2.
        previous_.assign(static_cast<std::size_t>(draws), -1);
        for (std::size_t j = 1; j < byPlace_.size(); ++j)
            if (byPlace_[j] >> 32 == byPlace_[j - 1] >> 32)
                previous_[byPlace_[j] & 0xFFFFFFFFu] = static_cast<std::int32_t>(byPlace_[j - 1] & 0xFFFFFFFFu);
    }

    std::optional<TracePoint> pixelAt(std::int64_t k) const override
    {
        if (k < 0 || k >= steps())
            return std::nullopt;
        const std::uint32_t place = places_[static_cast<std::size_t>(k)] >> 1;
        return TracePoint{static_cast<int>(place % resultWidth()), static_cast<int>(place / resultWidth())};
    }

    std::optional<std::int64_t> stepOf(int x, int y) const override
    {
        if (x < 0 || y < 0 || x >= resultWidth() || y >= resultHeight())
            return std::nullopt;
        const std::uint64_t place = static_cast<std::uint64_t>(y * resultWidth() + x);
        // The key lies above every draw at this place and below the next place, so the entry
        // before the result is the last draw here, if its place matches. For draws 2, 5 and 9 the
        // answer is 9.
        const auto after = std::upper_bound(byPlace_.begin(), byPlace_.end(), place << 32 | 0xFFFFFFFFu);
        if (after == byPlace_.begin() || *(after - 1) >> 32 != place)
            return std::nullopt;
        return static_cast<std::int64_t>(*(after - 1) & 0xFFFFFFFFu);
    }

    // The row's places are one stretch of the draws by place.
    void writtenInRow(int y, std::int64_t done, std::span<bool> written) const override
    {
        std::fill(written.begin(), written.end(), false);
        const std::uint64_t start = static_cast<std::uint64_t>(y) * static_cast<std::uint64_t>(resultWidth());
        // Ends at the first key of the next row, so places of other rows are not visited.
        const auto end = std::lower_bound(byPlace_.begin(), byPlace_.end(), (start + resultWidth()) << 32);
        for (auto at = std::lower_bound(byPlace_.begin(), end, start << 32); at != end; ++at) {
            const std::uint64_t x = (*at >> 32) - start;
            // A pixel counts as written once one of its draws is among the first done; further
            // draws there set the same flag again.
            if (static_cast<std::int64_t>(*at & 0xFFFFFFFFu) < done && x < written.size())
                written[x] = true;
        }
    }

    void move(PixelRows &frame, std::int64_t from, std::int64_t to) const override
    {
        // Outside the shortcut below, frame must already show the state after from draws, since
        // just the difference is applied.
        from = std::clamp<std::int64_t>(from, 0, steps());
        to = std::clamp<std::int64_t>(to, 0, steps());
        const std::int64_t pixels = std::int64_t{resultWidth()} * resultHeight();
        if ((to == steps() || to == 0) && std::abs(to - from) > pixels / 8) {
            // The ends are known whole, the result or the picture before:
            // copying them costs less than walking that many draws.
            const PixelRows &source = to == 0 ? tables_.before : tables_.after;
            for (int y = 0; y < resultHeight(); ++y)
                std::memcpy(frame[y], source[y], 4 * static_cast<std::size_t>(resultWidth()));
            return;
        }
        // Forwards in drawing order, so that the later of two draws at one place wins.
        for (std::int64_t k = from; k < to; ++k)
            paint(frame, k, draw(k));
        // Backwards from the newest draw, each undone by showing what lay under it. Undoing draw 9
        // paints the colour of draw 5 if that was the previous one there; a first draw gives way
        // to the picture before.
        for (std::int64_t k = from - 1; k >= to; --k) {
            const std::int32_t before = previous_[static_cast<std::size_t>(k)];
            if (before >= 0)
                paint(frame, k, draw(before));
            else {
                const TracePoint p = *pixelAt(k);
                std::memcpy(frame[p.y] + 4 * p.x, tables_.before[p.y] + 4 * p.x, 3);
            }
        }
    }

    TraceState state(std::int64_t done) const override
    {
        TraceState s = baseState(done);
        // With s.done draws finished, the latest is number s.done - 1; before the first there is
        // no draw to describe.
        if (s.done > 0) {
            const bool white = draw(s.done - 1);
            const int v = white ? 255 : 0;
            s.value = std::array<int, 3>{v, v, v};
            s.draw = NoiseDraw{s.done - 1, *s.pixel, white};
        }
        return s;
    }

private:
    bool draw(std::int64_t k) const { return (places_[static_cast<std::size_t>(k)] & 1u) != 0; }

    void paint(PixelRows &frame, std::int64_t k, bool white) const
    {
        // The colour comes apart from k, because undoing a draw paints an earlier draw's colour at
        // the same place. k must be a valid step, as the result of pixelAt is not tested.
        const TracePoint p = *pixelAt(k);
        std::memset(frame[p.y] + 4 * p.x, white ? 255 : 0, 3); // the fourth byte kept, as the noise keeps it
    }

    std::vector<std::uint32_t> places_;  // place * 2 + white, by draw
    std::vector<std::int32_t> previous_; // the draw before at the same place, or -1
    std::vector<std::uint64_t> byPlace_; // place << 32 | draw, sorted
};

} // namespace

std::unique_ptr<Trace> noiseTrace(TraceTables tables, std::int32_t count, std::uint32_t seed, ExplainAt explain,
                                  Progress *progress)
{
    // Zero steps for an empty picture also keep the constructor from taking a remainder by a width
    // or height of 0.
    const bool draws = count > 0 && tables.resultWidth > 0 && tables.resultHeight > 0;
    std::vector<TracePhase> phases{{"Draws", draws ? count : 0, true, true}};
    return std::make_unique<NoiseTrace>(std::move(tables), std::move(phases), seed, std::move(explain), progress);
}

} // namespace pixtarel
