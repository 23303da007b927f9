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
#define PIXTAREL_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define PIXTAREL_CLONES
#endif

// Every result pixel of the computed area lies d rows below the place of source
// row y0 and e columns right of the place of source column x0 (0 <= d, e < b).
// The only non-black spread pixels in its window are those four places, so
//   result = up-left  * K(d, e)         + up-right   * K(d, b - e)
//          + down-left * K(b - d, e)    + down-right * K(b - d, b - e)
// where a term whose distance reaches b lies outside the window and is left out.
// The multiplier ways read "expanded" source rows, each source pixel repeated
// b times, so that up-left of result column m is expanded pixel m and up-right
// is expanded pixel m + b; the exact way reads the source rows themselves.

namespace pixtarel {

namespace enlarge_detail {

namespace {

// The weight of a distance along one axis, (b - distance) / b in double.
std::vector<double> axisWeights(int b)
{
    std::vector<double> weights(static_cast<std::size_t>(b) + 1);
    for (int distance = 0; distance <= b; ++distance)
        weights[static_cast<std::size_t>(distance)] = static_cast<double>(b - distance) / b;
    return weights;
}

// A kernel entry K in [0, 1] as K = mantissa / 2^shift, mantissa below 2^24,
// so that a byte's truncated product is (v * mantissa) >> shift in 32 bits.
// Entries below 2^-8 truncate to 0 for every byte and become 0 / 2^0.
struct ExactWeight {
    std::uint32_t mantissa = 0;
    std::uint32_t shift = 0;
};

ExactWeight exactWeight(float k)
{
    std::uint32_t bits = 0;
    std::memcpy(&bits, &k, sizeof bits);
    const std::uint32_t biased = bits >> 23; // k is never negative
    // k = (1.fraction) * 2^(biased - 127) = mantissa / 2^(150 - biased)
    if (biased == 0 || biased > 150 || 150 - biased >= 32)
        return {};
    return {(bits & 0x7FFFFFu) | 0x800000u, 150 - biased};
}

PIXTAREL_CLONES bool givesTruncations(std::uint32_t m, ExactWeight k)
{
    std::uint32_t differ = 0;
    for (std::uint32_t v = 1; v < 256; ++v)
        differ |= ((v * m) >> 16) ^ ((v * k.mantissa) >> k.shift);
    return differ == 0;
}

} // namespace

float kernelEntry(int b, int dy, int dx)
{
    const double rowWeight = static_cast<double>(b - dy) / b;
    const double columnWeight = static_cast<double>(b - dx) / b;
    return static_cast<float>(rowWeight * columnWeight);
}

// The multipliers that give the 255 truncations of v * K fill the gap between
// the two fractions of denominator at most 255 around K; neighbouring fractions
// p/q < r/s have r/s - p/q = 1/(qs) >= 1/(255 * 254) > 2^-16, so one of the
// multiples of 2^-16 next to K always lies in that gap.
std::uint16_t truncatingMultiplier(float k)
{
    if (!(k >= 0.0f && k < 1.0f))
        return 0;
    const ExactWeight exact = exactWeight(k);
    const double scaled = static_cast<double>(k) * 65536.0; // exact
    const auto above = static_cast<std::uint32_t>(std::ceil(scaled));
    if (above < 65536 && givesTruncations(above, exact))
        return static_cast<std::uint16_t>(above);
    const auto below = static_cast<std::uint32_t>(std::floor(scaled));
    if (givesTruncations(below, exact))
        return static_cast<std::uint16_t>(below);
    throw std::logic_error("No 16-bit multiplier reproduces an enlargement weight.");
}

namespace {

constexpr int kLanes = kBytesPerPixel; // one lane per byte of a pixel
constexpr int kChunk = 8;              // pixels per vector step

// The four terms of a result pixel, in the order of the sum above.
enum Term { kUpLeft, kUpRight, kDownLeft, kDownRight, kTerms };

// Kernel entries of one result row by column offset e and term; 0 for a term
// outside the window.
class RowEntries {
public:
    explicit RowEntries(int b) : b_(b), axis_(axisWeights(b)) {}

    float entry(int d, int e, Term term) const
    {
        const int dy = term == kUpLeft || term == kUpRight ? d : b_ - d;
        const int dx = term == kUpLeft || term == kDownLeft ? e : b_ - e;
        if (dy == b_ || dx == b_)
            return 0.0f;
        return static_cast<float>(axis_[static_cast<std::size_t>(dy)] * axis_[static_cast<std::size_t>(dx)]);
    }

    int factor() const { return b_; }

private:
    int b_;
    std::vector<double> axis_;
};

// ---- 16-bit multipliers: (v * m) >> 16, several pixels per instruction ----

// Multipliers m(dy, dx), one row of dx per dy, filled the first time a row is
// asked for.
class Multipliers {
public:
    explicit Multipliers(const RowEntries &entries)
        : entries_(entries), rows_(static_cast<std::size_t>(entries.factor()))
    {
    }

    // Row dy as seen from the up-left term (d = dy); dy = 0, dx = 0 is never read.
    const std::uint16_t *row(int dy)
    {
        std::vector<std::uint16_t> &row = rows_[static_cast<std::size_t>(dy)];
        if (row.empty()) {
            row.resize(rows_.size());
            for (std::size_t dx = 0; dx < row.size(); ++dx)
                row[dx] = dy == 0 && dx == 0 ? 0
                                             : truncatingMultiplier(entries_.entry(dy, static_cast<int>(dx), kUpLeft));
        }
        return row.data();
    }

private:
    const RowEntries &entries_;
    std::vector<std::vector<std::uint16_t>> rows_;
};

// The multipliers of one result row by column offset e, 4 lanes per entry (the
// fourth byte's lane is 0, so fourth bytes come out 0). Entries run to
// b + kChunk - 1, repeating from e = b on, so that a vector step starting at
// any offset reads them in one piece.
struct RowMultipliers {
    std::vector<std::uint16_t> term[kTerms];
    // 0xFFFF where the result is the up-left byte itself: at a source place
    // the weight is exactly 1, which no 16-bit multiplier can express.
    std::vector<std::uint16_t> keep;

    void build(int b, int d, Multipliers &multipliers)
    {
        const std::size_t size = static_cast<std::size_t>(b + kChunk) * kLanes;
        for (auto &lanes : term)
            lanes.assign(size, 0);
        keep.assign(size, 0);
        const std::uint16_t *near = multipliers.row(d);
        const std::uint16_t *far = d > 0 ? multipliers.row(b - d) : nullptr;
        for (int e = 0; e < b + kChunk; ++e) {
            const int f = e % b;
            const std::uint16_t values[kTerms] = {
                near[f],
                f > 0 ? near[b - f] : std::uint16_t{0},
                far ? far[f] : std::uint16_t{0},
                far && f > 0 ? far[b - f] : std::uint16_t{0},
            };
            for (int c = 0; c < 3; ++c) {
                const std::size_t lane = static_cast<std::size_t>(e * kLanes + c);
                for (int t = 0; t < kTerms; ++t)
                    term[t][lane] = values[t];
                keep[lane] = d == 0 && f == 0 ? 0xFFFF : 0;
            }
        }
    }
};

struct RowJob {
    const std::uint8_t *up;   // expanded row of source row y0
    const std::uint8_t *down; // expanded row of source row y0 + 1; null when d = 0
    int b;
    int count;                // result pixels to compute, from the first place on
    std::uint8_t *dst;        // result pixel at the first place
};

inline unsigned scaled(unsigned v, std::uint16_t m) { return (v * m) >> 16; }

// Pixels from..count-1, e being the column offset of pixel `from`.
void blendScalar(const RowJob &job, const RowMultipliers &w, int from, int e)
{
    const std::size_t right = static_cast<std::size_t>(job.b) * kLanes;
    for (int m = from; m < job.count; ++m) {
        const std::size_t at = static_cast<std::size_t>(m) * kLanes;
        for (int c = 0; c < kLanes; ++c) {
            const std::size_t lane = static_cast<std::size_t>(e * kLanes + c);
            const unsigned upLeft = job.up[at + c];
            unsigned sum = scaled(upLeft, w.term[kUpLeft][lane]) + scaled(job.up[at + right + c], w.term[kUpRight][lane])
                + (upLeft & w.keep[lane]);
            if (job.down)
                sum += scaled(job.down[at + c], w.term[kDownLeft][lane])
                    + scaled(job.down[at + right + c], w.term[kDownRight][lane]);
            job.dst[at + c] = static_cast<std::uint8_t>(sum); // modulo 256
        }
        if (++e == job.b)
            e = 0;
    }
}

#ifdef PIXTAREL_X86

// Four pixels' bytes as 16-bit lanes times their multipliers, high halves.
__attribute__((target("avx2"))) inline __m256i product(const std::uint8_t *pixels, const std::uint16_t *m)
{
    const __m256i v = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i *>(pixels)));
    return _mm256_mulhi_epu16(v, _mm256_loadu_si256(reinterpret_cast<const __m256i *>(m)));
}

template <bool Between>
__attribute__((target("avx2"))) inline __m256i fourPixels(const RowJob &job, const RowMultipliers &w,
                                                          std::size_t at, std::size_t lane)
{
    const std::size_t right = static_cast<std::size_t>(job.b) * kLanes;
    __m256i sum = _mm256_add_epi16(product(job.up + at, w.term[kUpLeft].data() + lane),
                                   product(job.up + at + right, w.term[kUpRight].data() + lane));
    if constexpr (Between) {
        sum = _mm256_add_epi16(sum, product(job.down + at, w.term[kDownLeft].data() + lane));
        sum = _mm256_add_epi16(sum, product(job.down + at + right, w.term[kDownRight].data() + lane));
    } else {
        const __m256i v = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i *>(job.up + at)));
        const __m256i keep = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(w.keep.data() + lane));
        sum = _mm256_add_epi16(sum, _mm256_and_si256(v, keep));
    }
    return _mm256_and_si256(sum, _mm256_set1_epi16(0xFF)); // modulo 256, ready to pack
}

template <bool Between>
__attribute__((target("avx2"))) void blendAvx2(const RowJob &job, const RowMultipliers &w)
{
    const int step = kChunk % job.b;
    int e = 0;
    int m = 0;
    for (; m + kChunk <= job.count; m += kChunk) {
        const std::size_t at = static_cast<std::size_t>(m) * kLanes;
        const std::size_t lane = static_cast<std::size_t>(e) * kLanes;
        const __m256i low = fourPixels<Between>(job, w, at, lane);
        const __m256i high = fourPixels<Between>(job, w, at + 4 * kLanes, lane + 4 * kLanes);
        // packus works within 128-bit halves; put the four 8-byte groups back in order.
        const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi16(low, high), 0xD8);
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(job.dst + at), packed);
        e += step;
        if (e >= job.b)
            e -= job.b;
    }
    blendScalar(job, w, m, e);
}

bool cpuHasAvx2()
{
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}

#endif

void blendVector(const RowJob &job, const RowMultipliers &w)
{
#ifdef PIXTAREL_X86
    if (cpuHasAvx2()) {
        if (job.down)
            blendAvx2<true>(job, w);
        else
            blendAvx2<false>(job, w);
        return;
    }
#endif
    blendScalar(job, w, 0, 0);
}

// ---- exact weights: (v * mantissa) >> shift, nothing to tabulate ----

// Result row i' = b * y0 + d from the source rows themselves, the entries of
// the row's two distances d and b - d worked out for it.
void exactRow(const PixelRows &cur, const RowEntries &entries, int y0, int d,
              std::vector<ExactWeight> &near, std::vector<ExactWeight> &far, std::uint8_t *dst)
{
    const int b = entries.factor();
    const int offsets = cur.width() > 1 ? b : 1;
    near.resize(static_cast<std::size_t>(b) + 1);
    far.resize(static_cast<std::size_t>(b) + 1);
    for (int e = 0; e < offsets; ++e) {
        near[static_cast<std::size_t>(e)] = exactWeight(entries.entry(d, e, kUpLeft));
        far[static_cast<std::size_t>(e)] = exactWeight(entries.entry(d, e, kDownLeft));
    }
    const auto part = [](const std::uint8_t *pixel, int c, ExactWeight w) {
        return (pixel[c] * w.mantissa) >> w.shift;
    };
    const std::uint8_t *up = cur[y0];
    const std::uint8_t *down = d > 0 ? cur[y0 + 1] : up; // far weights are 0 when d = 0
    for (int x0 = 0; x0 < cur.width(); ++x0) {
        const std::uint8_t *upLeft = up + static_cast<std::size_t>(x0) * kLanes;
        const std::uint8_t *downLeft = down + static_cast<std::size_t>(x0) * kLanes;
        std::uint8_t *block = dst + static_cast<std::size_t>(x0) * b * kLanes;
        for (int c = 0; c < 3; ++c)
            block[c] = static_cast<std::uint8_t>(part(upLeft, c, near[0]) + part(downLeft, c, far[0]));
        block[kFourth] = 0;
        if (x0 + 1 == cur.width())
            break; // the last place ends the computed area
        for (int e = 1; e < b; ++e) {
            const ExactWeight w[kTerms] = {near[static_cast<std::size_t>(e)], near[static_cast<std::size_t>(b - e)],
                                           far[static_cast<std::size_t>(e)], far[static_cast<std::size_t>(b - e)]};
            std::uint8_t *result = block + static_cast<std::size_t>(e) * kLanes;
            for (int c = 0; c < 3; ++c)
                result[c] = static_cast<std::uint8_t>(part(upLeft, c, w[kUpLeft]) + part(upLeft + kLanes, c, w[kUpRight])
                                                      + part(downLeft, c, w[kDownLeft])
                                                      + part(downLeft + kLanes, c, w[kDownRight]));
            result[kFourth] = 0;
        }
    }
}

// ---- the row loop shared by every way ----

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

void computeRows(const PixelRows &cur, int b, PixelRows &out, FirstOrderPath path)
{
    const int width = cur.width();
    const int count = b * (width - 1) + 1;
    const RowEntries entries(b);
    Multipliers multipliers(entries);
    RowMultipliers rowMultipliers;
    std::vector<ExactWeight> near, far;
    std::vector<std::uint8_t> up, down;
    int upSource = -1;
    int downSource = -1;
    for (int i = 0; i <= b * (cur.height() - 1); ++i) {
        const int y0 = i / b;
        const int d = i % b;
        std::uint8_t *row = out[b - 1 + i];
        clearMargins(row, b, count, out.rowBytes());
        std::uint8_t *dst = row + static_cast<std::size_t>(b - 1) * kLanes;
        if (path == FirstOrderPath::Exact) {
            exactRow(cur, entries, y0, d, near, far, dst);
            continue;
        }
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
        const RowJob job{up.data(), d > 0 ? down.data() : nullptr, b, count, dst};
        rowMultipliers.build(b, d, multipliers);
        if (path == FirstOrderPath::MultiplierVector)
            blendVector(job, rowMultipliers);
        else
            blendScalar(job, rowMultipliers, 0, 0);
    }
}

} // namespace

void enlargeFirstOrderVia(const PixelRows &cur, int b, PixelRows &out, FirstOrderPath path)
{
    const int computedRows = cur.empty() ? 0 : b * (cur.height() - 1) + 1;
    for (int y = 0; y < out.height(); ++y)
        if (y < b - 1 || y >= b - 1 + computedRows)
            std::memset(out[y], 0, out.rowBytes());
    if (!cur.empty())
        computeRows(cur, b, out, path);
}

} // namespace enlarge_detail

namespace {

// Finding a multiplier costs a few hundred operations and saves several per
// result pixel that uses it, so the tables pay once the computed area holds a
// few dozen result pixels per kernel entry; below that (tiny pictures, huge
// factors) the exact weights are cheaper.
enlarge_detail::FirstOrderPath choosePath(const PixelRows &cur, int b)
{
    const std::int64_t rows = std::int64_t{b} * (cur.height() - 1) + 1;
    const std::int64_t columns = std::int64_t{b} * (cur.width() - 1) + 1;
    const std::int64_t entries = std::int64_t{cur.height() > 1 ? b : 1} * b;
    return rows * columns >= 32 * entries ? enlarge_detail::FirstOrderPath::MultiplierVector
                                           : enlarge_detail::FirstOrderPath::Exact;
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
