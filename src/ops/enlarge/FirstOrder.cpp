#include "ops/enlarge/FirstOrder.h"

#include "core/Rows.h"
#include "ops/enlarge/FirstOrderDetail.h"
#include "ops/enlarge/Replicate.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace pixtarel {

// ---- The definition ----

PixelRows enlargeFirstOrderPlain(const PixelRows &cur, float factor)
{
    const std::int64_t whole = wholeFactor(factor);
    const EnlargedSize size = enlargedSize(cur.width(), cur.height(), whole);
    const int b = static_cast<int>(whole); // within the size limit

    // The spread picture: black, source pixel (x, y) at (b x + b - 1, b y + b - 1).
    PixelRows spread(size.width, size.height);
    PixelRows out(size.width, size.height);
    for (int y = 0; y < size.height; ++y) {
        std::memset(spread[y], 0, spread.rowBytes());
        std::memset(out[y], 0, out.rowBytes());
    }
    for (int y = 0; y < cur.height(); ++y)
        for (int x = 0; x < cur.width(); ++x)
            std::memcpy(spread[b * y + b - 1] + 4 * (b * x + b - 1), cur[y] + 4 * x, 3);

    // The triangular kernel: entry (dy, dx), -b < dy, dx < b, is
    // (b - |dy|) / b times (b - |dx|) / b, worked out in double, kept as float.
    const int side = 2 * b - 1;
    std::vector<float> kernel(static_cast<std::size_t>(side) * side);
    for (int dy = 1 - b; dy < b; ++dy)
        for (int dx = 1 - b; dx < b; ++dx)
            kernel[static_cast<std::size_t>(dy + b - 1) * side + dx + b - 1] = static_cast<float>(
                static_cast<double>(b - std::abs(dy)) / b * (static_cast<double>(b - std::abs(dx)) / b));

    // Every place from the first source place to the last, each contribution
    // truncated on its own and added modulo 256.
    for (int i = b - 1; i <= b * cur.height() - 1; ++i)
        for (int m = b - 1; m <= b * cur.width() - 1; ++m) {
            std::uint8_t *result = out[i] + 4 * m;
            for (int dy = 1 - b; dy < b; ++dy)
                for (int dx = 1 - b; dx < b; ++dx) {
                    const double k = kernel[static_cast<std::size_t>(dy + b - 1) * side + dx + b - 1];
                    const std::uint8_t *pixel = spread[i + dy] + 4 * (m + dx);
                    for (int c : {kRed, kGreen, kBlue})
                        result[c] = static_cast<std::uint8_t>(result[c] + static_cast<int>(pixel[c] * k));
                }
        }
    return out;
}

// ---- The fast way ----
//
// Every result pixel of the computed area lies d rows below the place of source
// row y0 and e columns right of the place of source column x0 (0 <= d, e < b).
// The only non-black spread pixels in its window are those four places, so
//   result = up-left  * K(d, e)         + up-right   * K(d, b - e)
//          + down-left * K(b - d, e)    + down-right * K(b - d, b - e)
// where a term whose distance reaches b lies outside the window and is left out.

namespace detail {

namespace {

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

bool givesTruncations(std::uint32_t m, ExactWeight k)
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

// The four terms of a result pixel, in the order of the sum above.
enum Term { kUpLeft, kUpRight, kDownLeft, kDownRight, kTerms };

// Kernel entries of one result row by column offset e and term; 0 for a term
// outside the window.
class RowEntries {
public:
    explicit RowEntries(int b) : b_(b) {}

    float entry(int d, int e, Term term) const
    {
        const int dy = term == kUpLeft || term == kUpRight ? d : b_ - d;
        const int dx = term == kUpLeft || term == kDownLeft ? e : b_ - e;
        return dy == b_ || dx == b_ ? 0.0f : kernelEntry(b_, dy, dx);
    }

    int factor() const { return b_; }

private:
    int b_;
};

// ---- 16-bit multipliers: (v * m) >> 16, several bytes per instruction ----

// Multipliers m(dy, dx), one row of dx per dy, filled the first time a row is
// asked for.
class Multipliers {
public:
    explicit Multipliers(const RowEntries &entries)
        : entries_(entries), rows_(static_cast<std::size_t>(entries.factor()))
    {
    }

    // Fills rows 0 to rows - 1 now, so that threads may then read them at once.
    void fill(int rows)
    {
        for (int dy = 0; dy < rows; ++dy)
            row(dy);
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

// The multiplier tables of one result row, laid out as BlendRow reads them;
// the fourth byte's lanes are 0, so fourth bytes come out 0.
struct RowMultipliers {
    std::vector<std::uint16_t> term[kTerms];
    std::vector<std::uint16_t> keep;

    void build(int b, int d, Multipliers &multipliers)
    {
        const std::size_t size = static_cast<std::size_t>(b + kBlendPadPixels) * kLanes;
        for (auto &lanes : term)
            lanes.assign(size, 0);
        keep.assign(size, 0);
        const std::uint16_t *near = multipliers.row(d);
        const std::uint16_t *far = d > 0 ? multipliers.row(b - d) : nullptr;
        for (int e = 0; e < b + kBlendPadPixels; ++e) {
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

// ---- the row loop shared by both ways ----

// The source row repeated b times per pixel, then zero pixels for the
// up-right reads of the last place and for vector steps beyond it.
void expandRow(const std::uint8_t *src, int width, int b, std::vector<std::uint8_t> &row)
{
    const std::size_t filled = static_cast<std::size_t>(width) * b * kLanes;
    row.resize(filled + static_cast<std::size_t>(kBlendPadPixels) * kLanes);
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

// What one run of consecutive rows keeps from row to row.
struct RowsState {
    RowMultipliers rowMultipliers;
    std::vector<ExactWeight> near, far;
    std::vector<std::uint8_t> up, down; // expanded source rows
    int upSource = -1;
    int downSource = -1;
};

// Result rows b - 1 + i for i in [begin, end), from their source rows.
void computeRows(const PixelRows &cur, int b, PixelRows &out, FirstOrderWay way, Multipliers &multipliers,
                 int begin, int end, RowsState &state)
{
    const int width = cur.width();
    const int count = b * (width - 1) + 1;
    const RowEntries entries(b);
    RowMultipliers &rowMultipliers = state.rowMultipliers;
    std::vector<ExactWeight> &near = state.near, &far = state.far;
    std::vector<std::uint8_t> &up = state.up, &down = state.down;
    int &upSource = state.upSource;
    int &downSource = state.downSource;
    for (int i = begin; i < end; ++i) {
        const int y0 = i / b;
        const int d = i % b;
        std::uint8_t *row = out[b - 1 + i];
        clearMargins(row, b, count, out.rowBytes());
        std::uint8_t *dst = row + static_cast<std::size_t>(b - 1) * kLanes;
        if (way == FirstOrderWay::ExactWeights) {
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
        rowMultipliers.build(b, d, multipliers);
        const auto &w = rowMultipliers;
        blendRow({up.data(),
                  d > 0 ? down.data() : nullptr,
                  {w.term[kUpLeft].data(), w.term[kUpRight].data(), w.term[kDownLeft].data(), w.term[kDownRight].data()},
                  w.keep.data(),
                  b,
                  count,
                  dst});
    }
}

} // namespace

PixelRows enlargeFirstOrderBy(const PixelRows &cur, int b, FirstOrderWay way, Progress *progress)
{
    const EnlargedSize size = enlargedSize(cur.width(), cur.height(), b);
    beginProgress(progress, size.height);
    PixelRows out(size.width, size.height);
    const int computedRows = cur.empty() ? 0 : b * (cur.height() - 1) + 1;
    for (int y = 0; y < out.height(); ++y)
        if (y < b - 1 || y >= b - 1 + computedRows)
            std::memset(out[y], 0, out.rowBytes());
    advance(progress, size.height - computedRows);
    if (cur.empty())
        return out;
    // The multipliers are found before the threads start, which then only
    // read them; each range keeps its own expanded rows.
    const RowEntries entries(b);
    Multipliers multipliers(entries);
    if (way == FirstOrderWay::Multipliers)
        multipliers.fill(cur.height() > 1 ? b : 1);
    const int step = rowsPerStep(size.width, kBlendStepPixels);
    forEachRowRange(computedRows, step, [&](int begin, int end) {
        RowsState state;
        stepRows(progress, begin, end, step, [&](int first, int stop) {
            computeRows(cur, b, out, way, multipliers, first, stop, state);
        });
    });
    return out;
}

} // namespace detail

namespace {

// Finding a multiplier costs a few hundred operations and saves several per
// result pixel that uses it, so the tables pay once the computed area holds a
// few dozen result pixels per kernel entry; below that (tiny pictures, huge
// factors) the exact weights are cheaper.
detail::FirstOrderWay chooseWay(const PixelRows &cur, int b)
{
    const std::int64_t rows = std::int64_t{b} * (cur.height() - 1) + 1;
    const std::int64_t columns = std::int64_t{b} * (cur.width() - 1) + 1;
    const std::int64_t entries = std::int64_t{cur.height() > 1 ? b : 1} * b;
    return rows * columns >= 32 * entries ? detail::FirstOrderWay::Multipliers : detail::FirstOrderWay::ExactWeights;
}

} // namespace

PixelRows enlargeFirstOrder(const PixelRows &cur, float b, Progress *progress)
{
    return enlargeFirstOrder(cur, b, wholeFactor(b), progress);
}

PixelRows enlargeFirstOrder(const PixelRows &cur, float b, std::int64_t typed, Progress *progress)
{
    const std::int64_t factor = wholeFactor(b);
    if (typed != factor)
        enlargedSize(cur.width(), cur.height(), typed); // refuses in the user's own number
    enlargedSize(cur.width(), cur.height(), factor); // refuses before the factor is narrowed
    // Within the size limit the factor is at most kMaxImageSide + 1.
    const int whole = static_cast<int>(factor);
    return detail::enlargeFirstOrderBy(cur, whole, chooseWay(cur, whole), progress);
}

Explanation explainFirstOrder(const PixelRows &cur, std::int32_t b, int x, int y)
{
    const EnlargedSize size = enlargedSize(cur.width(), cur.height(), b);
    if (auto outside = outsideOf(size.width, size.height, x, y))
        return *outside;
    if (auto margin = explainMargin(b, x, y))
        return *margin;
    if (x > b * cur.width() - 1 || y > b * cur.height() - 1) {
        Explanation beyond;
        beyond.notes.push_back("The pixel " + placeText(x, y) + " lies past the place of the last source "
                               + (x > b * cur.width() - 1 ? "column (" + intText(b * cur.width() - 1) + ")"
                                                          : "row (" + intText(b * cur.height() - 1) + ")")
                               + ", where no pair of source pixels surrounds it: it stays black.");
        beyond.value = std::array<int, 3>{0, 0, 0};
        return beyond;
    }
    // Places: source pixel (sx, sy) sits at (b sx + b - 1, b sy + b - 1).
    const int sx = (x - (b - 1)) / b, sy = (y - (b - 1)) / b;
    const int dx = (x - (b - 1)) % b, dy = (y - (b - 1)) % b;
    Explanation e;
    e.notes.push_back("Source pixels lie " + intText(b) + " apart, the first at (" + intText(b - 1) + ", "
                      + intText(b - 1) + "). This pixel is " + intText(dy) + (dy == 1 ? " row" : " rows") + " below and "
                      + intText(dx) + (dx == 1 ? " column" : " columns") + " right of the place of source pixel "
                      + placeText(sx, sy) + ".");
    e.notes.push_back(
        "Each source pixel within reach weighs (" + intText(b) + " − row distance) / " + intText(b) + " × ("
        + intText(b) + " − column distance) / " + intText(b)
        + ", kept in single precision; each product is truncated on its own and the sum kept modulo 256.");
    struct Source {
        int x, y, rowDistance, columnDistance;
    };
    std::vector<Source> sources{{sx, sy, dy, dx}};
    if (dx > 0)
        sources.push_back({sx + 1, sy, dy, b - dx});
    if (dy > 0)
        sources.push_back({sx, sy + 1, b - dy, dx});
    if (dx > 0 && dy > 0)
        sources.push_back({sx + 1, sy + 1, b - dy, b - dx});
    e.area = ReadArea{sx, sy, dx > 0 ? 2 : 1, dy > 0 ? 2 : 1};
    std::array<int, 3> value{};
    for (int i = 0; i < 3; ++i) {
        const int c = kExplainedChannels[i];
        ExplainPart part{channelName(c), {}};
        ExplainGrid grid{channelName(c), e.area->width, e.area->height, {}, {}}; // sources are in row order
        NumberedText running;
        int sum = 0;
        for (const Source &s : sources) {
            const double k = detail::kernelEntry(b, s.rowDistance, s.columnDistance);
            const int v = cur[s.y][4 * s.x + c];
            const int term = static_cast<int>(v * k); // as the definition truncates it
            sum = (sum + term) % 256;
            part.steps.push_back({intText(v) + " at " + placeText(s.x, s.y) + " × " + singleText(static_cast<float>(k))
                                      + " = " + doubleText(v * k) + ", truncated " + intText(term) + "; sum",
                                  intText(sum)});
            grid.cells.push_back({s.x, s.y, v, singleText(static_cast<float>(k)), intText(term), {}});
            running += (running.empty() ? "" : ", ") + intText(sum);
        }
        value[i] = sum;
        grid.results = {{"each product truncated; running sum, modulo 256", running}};
        e.parts.push_back(std::move(part));
        e.grids.push_back(std::move(grid));
    }
    e.value = value;
    return e;
}

namespace {

struct FirstOrderWay {
    bool margin = true;         // source pixel (x, y) at (b x + b - 1, b y + b - 1), or at (b x, b y)
    bool doubleWeights = false; // the kernel's entries kept in double, not rounded to single precision
    bool rounded = false;       // each contribution rounded to nearest, not truncated
};

// Result pixel (m, i) from the one, two or four source pixels whose places
// surround it, as the definition's convolution adds them.
std::array<int, 3> firstOrderPixel(const SlipInput &in, int m, int i, FirstOrderWay way)
{
    const PixelRows &cur = *in.read;
    const int b = in.typed;
    const int offset = way.margin ? b - 1 : 0;
    if (b < 1 || i < offset || m < offset || i > b * (cur.height() - 1) + offset || m > b * (cur.width() - 1) + offset)
        return {0, 0, 0};
    const int y0 = (i - offset) / b, d = (i - offset) % b, x0 = (m - offset) / b, e = (m - offset) % b;
    std::array<int, 3> out{};
    const auto add = [&](int x, int y, int dy, int dx) {
        const double entry = static_cast<double>(b - dy) / b * (static_cast<double>(b - dx) / b);
        const double k = way.doubleWeights ? entry : static_cast<double>(static_cast<float>(entry));
        for (std::size_t c = 0; c < 3; ++c) {
            const double product = cur[y][4 * x + kExplainedChannels[c]] * k;
            const int term = way.rounded ? static_cast<int>(std::lround(product)) : static_cast<int>(product);
            out[c] = (out[c] + term) & 0xFF; // added modulo 256
        }
    };
    add(x0, y0, d, e);
    if (e > 0)
        add(x0 + 1, y0, d, b - e);
    if (d > 0)
        add(x0, y0 + 1, b - d, e);
    if (d > 0 && e > 0)
        add(x0 + 1, y0 + 1, b - d, b - e);
    return out;
}

std::array<int, 3> noMargin(const SlipInput &in, int x, int y)
{
    return firstOrderPixel(in, x, y, {.margin = false});
}

std::array<int, 3> doubleWeights(const SlipInput &in, int x, int y)
{
    return firstOrderPixel(in, x, y, {.doubleWeights = true});
}

std::array<int, 3> roundedTerms(const SlipInput &in, int x, int y)
{
    return firstOrderPixel(in, x, y, {.rounded = true});
}

template <std::array<int, 3> (*Pixel)(const SlipInput &, int, int)>
PixelRows enlargedPicture(const SlipInput &in)
{
    const EnlargedSize size = enlargedSize(in.read->width(), in.read->height(), in.typed);
    PixelRows out(size.width, size.height);
    for (int y = 0; y < size.height; ++y)
        for (int x = 0; x < size.width; ++x) {
            const std::array<int, 3> v = Pixel(in, x, y);
            std::uint8_t *p = out[y] + 4 * x;
            p[kRed] = static_cast<std::uint8_t>(v[0]);
            p[kGreen] = static_cast<std::uint8_t>(v[1]);
            p[kBlue] = static_cast<std::uint8_t>(v[2]);
            p[kFourth] = 0;
        }
    return out;
}

constexpr Slip kFirstOrderSlips[] = {
    {"no margin", "placing the source pixels from the top-left corner, with no margin",
     "the classic definition places source pixel (x, y) at (b x + b − 1, b y + b − 1)", enlargedPicture<noMargin>,
     noMargin},
    {"double weights", "keeping the kernel's weights in double precision",
     "the classic definition rounds each weight to single precision", enlargedPicture<doubleWeights>, doubleWeights},
    {"rounded terms", "rounding each contribution instead of truncating it",
     "the classic definition truncates each contribution", enlargedPicture<roundedTerms>, roundedTerms},
};

} // namespace

std::span<const Slip> firstOrderSlips()
{
    return kFirstOrderSlips;
}

} // namespace pixtarel
