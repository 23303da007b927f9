#include "ops/segment/RegionTable.h"

#include "ops/segment/LabelColours.h"
#include "ops/segment/RowMarks.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <charconv>

namespace pixtarel {

namespace {

// A label's row: the table grows in first-pixel order, so a label met for the
// first time appends one.
constexpr std::int32_t kNoRow = -1;

void addRun(Region &region, int x0, int x1, int y)
{
    const auto n = static_cast<std::uint64_t>(x1 - x0);
    region.area += static_cast<std::int64_t>(n);
    // x0 + (x0 + 1) + ... + (x1 - 1), without the division losing a half.
    region.sumX += n * static_cast<std::uint64_t>(x0) + n * (n - 1) / 2;
    region.sumY += n * static_cast<std::uint64_t>(y);
    region.left = std::min(region.left, x0);
    region.right = std::max(region.right, x1 - 1);
    region.bottom = y; // rows come in order
}

} // namespace

std::vector<Region> regionTable(const LabelResult &labels)
{
    std::vector<Region> table;
    if (labels.width <= 0 || labels.height <= 0)
        return table;
    // The colours as painted when the result kept them, else chosen as
    // painting would; given to each row as it is made, which spares a pass
    // over a table that on a busy picture outgrows the caches.
    const std::vector<std::uint32_t> chosen =
        labels.colours.empty() ? labelColours(labels, kLabelPalette) : std::vector<std::uint32_t>();
    const std::vector<std::uint32_t> &colours = labels.colours.empty() ? chosen : labels.colours;
    table.reserve(static_cast<std::size_t>(std::max(labels.regionCount(), 0)));
    std::vector<std::int32_t> rowOf(static_cast<std::size_t>(std::max(labels.LabelCount, 0)), kNoRow);
    const auto width = static_cast<std::size_t>(labels.width);
    // Where each run of equal labels starts, a row at a time: walking set
    // bits instead of comparing cell by cell keeps the loop free of a branch
    // that short runs would mispredict half of the time.
    std::vector<std::uint64_t> starts(static_cast<std::size_t>(detail::rowMarkWords(labels.width)));
    for (int y = 0; y < labels.height; ++y) {
        const std::int32_t *row = labels.labels.data() + static_cast<std::size_t>(y) * width;
        const auto run = [&](int x0, int x1) {
            const std::int32_t label = row[x0];
            std::int32_t &at = rowOf[static_cast<std::size_t>(label)];
            if (at == kNoRow) {
                at = static_cast<std::int32_t>(table.size());
                table.push_back({label, 0, x0, y, x0, y, 0, 0, x0, y, colours[static_cast<std::size_t>(label)]});
            }
            addRun(table[static_cast<std::size_t>(at)], x0, x1, y);
        };
        detail::markLabelRuns(row, labels.width, starts.data());
        starts[0] &= ~std::uint64_t{1}; // pixel 0 opens the first run
        int x0 = 0;
        for (std::size_t w = 0; w < starts.size(); ++w)
            for (std::uint64_t bits = starts[w]; bits != 0; bits &= bits - 1) {
                const int x1 = static_cast<int>(64 * w) + std::countr_zero(bits);
                run(x0, x1);
                x0 = x1;
            }
        run(x0, labels.width);
    }
    return table;
}

const Region *findRegion(const std::vector<Region> &table, std::int32_t label)
{
    const auto found = std::lower_bound(table.begin(), table.end(), label,
                                        [](const Region &r, std::int32_t l) { return r.label < l; });
    return found != table.end() && found->label == label ? &*found : nullptr;
}

namespace {

template <class Number>
void append(std::string &csv, Number value)
{
    char text[32];
    const std::to_chars_result end = std::to_chars(text, text + sizeof text, value);
    csv.append(text, end.ptr);
    csv += ',';
}

// Four decimals whatever the process's locale: a comma would split the field.
void appendFixed(std::string &csv, double value)
{
    char text[64];
    const std::to_chars_result end = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 4);
    csv.append(text, end.ptr);
    csv += ',';
}

} // namespace

std::string regionsCsv(const std::vector<Region> &table)
{
    std::string csv = "region,label,colour,area,left,top,right,bottom,centroid_x,centroid_y,first_x,first_y\n";
    static constexpr char kHex[] = "0123456789abcdef";
    for (std::size_t i = 0; i < table.size(); ++i) {
        const Region &r = table[i];
        append(csv, i + 1);
        append(csv, r.label);
        const std::uint32_t colour = r.colour; // red in the low byte
        csv += '#';
        for (const int shift : {0, 8, 16})
            csv += {kHex[colour >> (shift + 4) & 0xF], kHex[colour >> shift & 0xF]};
        csv += ',';
        append(csv, r.area);
        for (const int edge : {r.left, r.top, r.right, r.bottom})
            append(csv, edge);
        appendFixed(csv, r.centroidX());
        appendFixed(csv, r.centroidY());
        append(csv, r.firstX);
        append(csv, r.firstY);
        csv.back() = '\n';
    }
    return csv;
}

} // namespace pixtarel
