#include "ops/enlarge/FirstOrder.h"

#include "ops/enlarge/FirstOrderPaths.h"
#include "ops/enlarge/Replicate.h"

#include <cmath>
#include <cstring>
#include <stdexcept>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define PIXTAREL_X86 1
#endif

// Every result pixel of the computed area lies d rows below the place of source
// row y0 and e columns right of the place of source column x0 (0 <= d, e < b).
// The only non-black spread pixels in its window are those four places, so
//   result = up-left  * K(d, e)         + up-right   * K(d, b - e)
//          + down-left * K(b - d, e)    + down-right * K(b - d, b - e)
// where a term whose distance reaches b lies outside the window and is left out.
// Rows are built from "expanded" source rows, each source pixel repeated b
// times, so that up-left of result column m is expanded pixel m and up-right
// is expanded pixel m + b.

namespace pixtarel {

namespace enlarge_detail {

float kernelEntry(int b, int dy, int dx)
{
    const double rowWeight = static_cast<double>(b - dy) / b;
    const double columnWeight = static_cast<double>(b - dx) / b;
    return static_cast<float>(rowWeight * columnWeight);
}

namespace {

bool givesTruncations(std::uint32_t m, float k)
{
    for (std::uint32_t v = 1; v < 256; ++v) {
        // A byte times a float is exact in double, so this is the true truncation.
        const auto exact = static_cast<std::uint32_t>(v * static_cast<double>(k));
        if ((v * m) >> 16 != exact)
            return false;
    }
    return true;
}

} // namespace

// The multipliers that give the 255 truncations of v * K fill the gap between
// the two fractions of denominator at most 255 around K; neighbouring fractions
// p/q < r/s have r/s - p/q = 1/(qs) >= 1/(255 * 254) > 2^-16, so one of the
// multiples of 2^-16 next to K always lies in that gap.
std::uint16_t truncatingMultiplier(float k)
{
    if (!(k >= 0.0f && k < 1.0f))
        return 0;
    const double scaled = static_cast<double>(k) * 65536.0;
    const auto above = static_cast<std::uint32_t>(std::ceil(scaled));
    if (above < 65536 && givesTruncations(above, k))
        return static_cast<std::uint16_t>(above);
    const auto below = static_cast<std::uint32_t>(std::floor(scaled));
    if (givesTruncations(below, k))
        return static_cast<std::uint16_t>(below);
    throw std::logic_error("No 16-bit multiplier reproduces an enlargement weight.");
}

namespace {

constexpr int kLanes = kBytesPerPixel; // one 16-bit lane per byte of a pixel
constexpr int kChunk = 8;              // pixels per vector step

// Multipliers m(dy, dx) of the kernel entries, one row of dx per dy, filled
// the first time a row is asked for.
class Multipliers {
public:
    explicit Multipliers(int b) : b_(b), rows_(static_cast<std::size_t>(b)) {}

    const std::uint16_t *row(int dy)
    {
        std::vector<std::uint16_t> &row = rows_[static_cast<std::size_t>(dy)];
        if (row.empty()) {
            row.resize(static_cast<std::size_t>(b_));
            for (int dx = 0; dx < b_; ++dx)
                row[static_cast<std::size_t>(dx)] = truncatingMultiplier(kernelEntry(b_, dy, dx));
        }
        return row.data();
    }

private:
    int b_;
    std::vector<std::vector<std::uint16_t>> rows_;
};

// The multipliers of one result row by column offset e, 4 lanes per entry
// (the fourth byte's lane is 0, so fourth bytes come out 0). Entries run to
// b + kChunk - 1, repeating from e = b on, so that a vector step starting at
// any offset reads them in one piece.
struct RowWeights {
    std::vector<std::uint16_t> upLeft, upRight, downLeft, downRight;
    // 0xFFFF where the result is the up-left byte itself: at a source place
    // the weight is exactly 1, which no 16-bit multiplier can express.
    std::vector<std::uint16_t> keep;

    void build(int b, int d, Multipliers &multipliers)
    {
        const std::size_t size = static_cast<std::size_t>(b + kChunk) * kLanes;
        for (auto *lanes : {&upLeft, &upRight, &downLeft, &downRight, &keep})
            lanes->assign(size, 0);
        const std::uint16_t *up = multipliers.row(d);
        const std::uint16_t *down = d > 0 ? multipliers.row(b - d) : nullptr;
        for (int e = 0; e < b + kChunk; ++e) {
            const int f = e % b;
            const bool place = d == 0 && f == 0;
            const std::uint16_t values[5] = {
                place ? std::uint16_t{0} : up[f],
                f > 0 ? up[b - f] : std::uint16_t{0},
                down ? down[f] : std::uint16_t{0},
                down && f > 0 ? down[b - f] : std::uint16_t{0},
                place ? std::uint16_t{0xFFFF} : std::uint16_t{0},
            };
            std::vector<std::uint16_t> *targets[5] = {&upLeft, &upRight, &downLeft, &downRight, &keep};
            for (int t = 0; t < 5; ++t)
                for (int c = 0; c < 3; ++c)
                    (*targets[t])[static_cast<std::size_t>(e * kLanes + c)] = values[t];
        }
    }
};

struct RowJob {
    const std::uint8_t *up;   // expanded row of source row y0
    const std::uint8_t *down; // expanded row of source row y0 + 1; null when d = 0
    int b;
    int count;                // result pixels to compute, from the first place on
    const RowWeights *weights;
    std::uint8_t *dst;        // result pixel at the first place
};

inline unsigned scaled(unsigned v, std::uint16_t m) { return (v * m) >> 16; }

// Pixels from..count-1, e being the column offset of pixel `from`.
void blendScalar(const RowJob &job, int from, int e)
{
    const RowWeights &w = *job.weights;
    const std::size_t right = static_cast<std::size_t>(job.b) * kLanes;
    for (int m = from; m < job.count; ++m) {
        const std::size_t at = static_cast<std::size_t>(m) * kLanes;
        for (int c = 0; c < kLanes; ++c) {
            const std::size_t lane = static_cast<std::size_t>(e * kLanes + c);
            const unsigned ul = job.up[at + c];
            unsigned sum = scaled(ul, w.upLeft[lane]) + scaled(job.up[at + right + c], w.upRight[lane])
                + (ul & w.keep[lane]);
            if (job.down)
                sum += scaled(job.down[at + c], w.downLeft[lane])
                    + scaled(job.down[at + right + c], w.downRight[lane]);
            job.dst[at + c] = static_cast<std::uint8_t>(sum); // modulo 256
        }
        if (++e == job.b)
            e = 0;
    }
}

#ifdef PIXTAREL_X86

// Four pixels' bytes as 16-bit lanes times their multipliers, high halves.
__attribute__((target("avx2"))) inline __m256i term(const std::uint8_t *pixels, const std::uint16_t *m)
{
    const __m256i v = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i *>(pixels)));
    return _mm256_mulhi_epu16(v, _mm256_loadu_si256(reinterpret_cast<const __m256i *>(m)));
}

template <bool Between>
__attribute__((target("avx2"))) inline __m256i fourPixels(const RowJob &job, std::size_t at, std::size_t lane)
{
    const RowWeights &w = *job.weights;
    const std::size_t right = static_cast<std::size_t>(job.b) * kLanes;
    __m256i sum = _mm256_add_epi16(term(job.up + at, w.upLeft.data() + lane),
                                   term(job.up + at + right, w.upRight.data() + lane));
    if constexpr (Between) {
        sum = _mm256_add_epi16(sum, term(job.down + at, w.downLeft.data() + lane));
        sum = _mm256_add_epi16(sum, term(job.down + at + right, w.downRight.data() + lane));
    } else {
        const __m256i v = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i *>(job.up + at)));
        const __m256i keep = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(w.keep.data() + lane));
        sum = _mm256_add_epi16(sum, _mm256_and_si256(v, keep));
    }
    return _mm256_and_si256(sum, _mm256_set1_epi16(0xFF)); // modulo 256, ready to pack
}

template <bool Between>
__attribute__((target("avx2"))) void blendAvx2(const RowJob &job)
{
    const int step = kChunk % job.b;
    int e = 0;
    int m = 0;
    for (; m + kChunk <= job.count; m += kChunk) {
        const std::size_t at = static_cast<std::size_t>(m) * kLanes;
        const std::size_t lane = static_cast<std::size_t>(e) * kLanes;
        const __m256i low = fourPixels<Between>(job, at, lane);
        const __m256i high = fourPixels<Between>(job, at + 4 * kLanes, lane + 4 * kLanes);
        // packus works within 128-bit halves; put the four 8-byte groups back in order.
        const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi16(low, high), 0xD8);
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(job.dst + at), packed);
        e += step;
        if (e >= job.b)
            e -= job.b;
    }
    blendScalar(job, m, e);
}

bool cpuHasAvx2()
{
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}

#endif

void blendVector(const RowJob &job)
{
#ifdef PIXTAREL_X86
    if (cpuHasAvx2()) {
        if (job.down)
            blendAvx2<true>(job);
        else
            blendAvx2<false>(job);
        return;
    }
#endif
    blendScalar(job, 0, 0);
}

// The source row repeated b times per pixel, then zero pixels enough for the
// up-right reads of the last place and for a vector step beyond it.
void expandRow(const std::uint8_t *src, int width, int b, std::vector<std::uint8_t> &row)
{
    const std::size_t filled = static_cast<std::size_t>(width) * b * kLanes;
    row.resize(filled + static_cast<std::size_t>(2 * kChunk) * kLanes);
    replicate(src, width, b, row.data());
    std::memset(row.data() + filled, 0, row.size() - filled);
}

// Zeroes the parts of a result row outside the computed columns.
void clearMargins(std::uint8_t *row, int b, int count, std::size_t rowBytes)
{
    const std::size_t left = static_cast<std::size_t>(b - 1) * kLanes;
    const std::size_t done = left + static_cast<std::size_t>(count) * kLanes;
    std::memset(row, 0, left);
    std::memset(row + done, 0, rowBytes - done);
}

void tabulated(const PixelRows &cur, int b, PixelRows &out, bool vector)
{
    const int width = cur.width();
    const int count = b * (width - 1) + 1;
    Multipliers multipliers(b);
    RowWeights weights;
    std::vector<std::uint8_t> up, down;
    int upSource = -1;
    int downSource = -1;
    for (int i = 0; i <= b * (cur.height() - 1); ++i) {
        const int y0 = i / b;
        const int d = i % b;
        if (upSource != y0) {
            if (downSource == y0) {
                std::swap(up, down);
                downSource = -1;
            } else {
                expandRow(cur[y0], width, b, up);
            }
            upSource = y0;
        }
        if (d > 0 && downSource != y0 + 1) {
            expandRow(cur[y0 + 1], width, b, down);
            downSource = y0 + 1;
        }
        weights.build(b, d, multipliers);
        std::uint8_t *row = out[b - 1 + i];
        clearMargins(row, b, count, out.rowBytes());
        const RowJob job{up.data(), d > 0 ? down.data() : nullptr, b, count, &weights,
                         row + static_cast<std::size_t>(b - 1) * kLanes};
        if (vector)
            blendVector(job);
        else
            blendScalar(job, 0, 0);
    }
}

// Every contribution multiplied exactly in double and truncated: no tables,
// for pictures too small to repay building them.
void direct(const PixelRows &cur, int b, PixelRows &out)
{
    const int count = b * (cur.width() - 1) + 1;
    const int offsets = cur.width() > 1 ? b : 1;
    std::vector<float> nearRow(static_cast<std::size_t>(offsets));
    std::vector<float> farRow(static_cast<std::size_t>(offsets));
    const auto part = [](const std::uint8_t *pixel, int c, float k) {
        return static_cast<unsigned>(pixel[c] * static_cast<double>(k));
    };
    for (int i = 0; i <= b * (cur.height() - 1); ++i) {
        const int y0 = i / b;
        const int d = i % b;
        for (int e = 0; e < offsets; ++e) {
            nearRow[static_cast<std::size_t>(e)] = kernelEntry(b, d, e);
            farRow[static_cast<std::size_t>(e)] = d > 0 ? kernelEntry(b, b - d, e) : 0.0f;
        }
        const std::uint8_t *up = cur[y0];
        const std::uint8_t *down = d > 0 ? cur[y0 + 1] : nullptr;
        std::uint8_t *row = out[b - 1 + i];
        clearMargins(row, b, count, out.rowBytes());
        for (int m = 0; m < count; ++m) {
            const int x0 = m / b;
            const int e = m % b;
            std::uint8_t *result = row + static_cast<std::size_t>(b - 1 + m) * kLanes;
            for (int c = 0; c < 3; ++c) {
                const std::size_t at = static_cast<std::size_t>(x0) * kLanes;
                unsigned sum = part(up + at, c, nearRow[static_cast<std::size_t>(e)]);
                if (e > 0)
                    sum += part(up + at + kLanes, c, nearRow[static_cast<std::size_t>(b - e)]);
                if (down) {
                    sum += part(down + at, c, farRow[static_cast<std::size_t>(e)]);
                    if (e > 0)
                        sum += part(down + at + kLanes, c, farRow[static_cast<std::size_t>(b - e)]);
                }
                result[c] = static_cast<std::uint8_t>(sum);
            }
            result[kFourth] = 0;
        }
    }
}

} // namespace

void enlargeFirstOrderVia(const PixelRows &cur, int b, PixelRows &out, FirstOrderPath path)
{
    const int computedRows = cur.empty() ? 0 : b * (cur.height() - 1) + 1;
    for (int y = 0; y < out.height(); ++y)
        if (y < b - 1 || y >= b - 1 + computedRows)
            std::memset(out[y], 0, out.rowBytes());
    if (cur.empty())
        return;
    if (path == FirstOrderPath::Direct)
        direct(cur, b, out);
    else
        tabulated(cur, b, out, path == FirstOrderPath::Vector);
}

} // namespace enlarge_detail

namespace {

// The tables cost some 500 operations per kernel entry they hold and save
// about 15 per contribution, so they pay once the computed area holds a few
// dozen result pixels per entry.
enlarge_detail::FirstOrderPath choosePath(const PixelRows &cur, int b)
{
    const std::int64_t rows = std::int64_t{b} * (cur.height() - 1) + 1;
    const std::int64_t columns = std::int64_t{b} * (cur.width() - 1) + 1;
    const std::int64_t entries = std::int64_t{cur.height() > 1 ? b : 1} * b;
    return rows * columns >= 48 * entries ? enlarge_detail::FirstOrderPath::Vector
                                          : enlarge_detail::FirstOrderPath::Direct;
}

} // namespace

PixelRows enlargeFirstOrder(const PixelRows &cur, float b)
{
    const EnlargedSize size = enlargedSize(cur.width(), cur.height(), wholeFactor(b));
    PixelRows out(size.width, size.height);
    enlargeFirstOrderInto(cur, b, out);
    return out;
}

void enlargeFirstOrderInto(const PixelRows &cur, float b, PixelRows &out)
{
    const std::int64_t factor = wholeFactor(b);
    const EnlargedSize size = enlargedSize(cur.width(), cur.height(), factor);
    if (out.width() != size.width || out.height() != size.height)
        throw std::invalid_argument("The enlarged picture has the wrong size.");
    // Within the size limit the factor is at most kMaxImageSide + 1.
    const int whole = static_cast<int>(factor);
    enlarge_detail::enlargeFirstOrderVia(cur, whole, out, choosePath(cur, whole));
}

} // namespace pixtarel
