// The regions table against a count of its own: every region flooded from
// its first pixel, its pixels counted and summed one by one.
#include "ops/segment/LabelColours.h"
#include "ops/segment/RegionTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

using pixtarel::LabelResult;
using pixtarel::PixelRows;
using pixtarel::Region;
using pixtarel::labelRegions;
using pixtarel::regionTable;

namespace {

using Grid = std::vector<std::string>;

// Each letter a colour, the fourth byte varying: it must not split a region.
PixelRows picture(const Grid &grid)
{
    const int height = static_cast<int>(grid.size());
    const int width = height ? static_cast<int>(grid[0].size()) : 0;
    PixelRows rows(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t *p = rows[y] + 4 * x;
            const auto letter = static_cast<std::uint8_t>(grid[y][x]);
            p[pixtarel::kBlue] = letter;
            p[pixtarel::kGreen] = letter;
            p[pixtarel::kRed] = static_cast<std::uint8_t>(letter / 2);
            p[pixtarel::kFourth] = static_cast<std::uint8_t>(x * 7 + y);
        }
    return rows;
}

PixelRows painted(int width, int height, const std::function<std::uint8_t(int x, int y)> &level)
{
    PixelRows rows(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t *p = rows[y] + 4 * x;
            p[0] = p[1] = p[2] = level(x, y);
            p[3] = 0;
        }
    return rows;
}

// Regions in the order of their first pixels, each flooded through its
// 4-neighbours of equal red, green and blue.
std::vector<Region> floodedRegions(const PixelRows &rows)
{
    const int w = rows.width(), h = rows.height();
    std::vector<char> seen(static_cast<std::size_t>(w) * h, 0);
    const auto same = [&](int x1, int y1, int x2, int y2) {
        const std::uint8_t *a = rows[y1] + 4 * x1, *b = rows[y2] + 4 * x2;
        return a[0] == b[0] && a[1] == b[1] && a[2] == b[2];
    };
    std::vector<Region> found;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (seen[static_cast<std::size_t>(y) * w + x])
                continue;
            Region r;
            r.left = r.right = r.firstX = x;
            r.top = r.bottom = r.firstY = y;
            std::vector<std::pair<int, int>> pending{{x, y}};
            seen[static_cast<std::size_t>(y) * w + x] = 1;
            while (!pending.empty()) {
                const auto [px, py] = pending.back();
                pending.pop_back();
                ++r.area;
                r.sumX += static_cast<std::uint64_t>(px);
                r.sumY += static_cast<std::uint64_t>(py);
                r.left = std::min(r.left, px);
                r.right = std::max(r.right, px);
                r.top = std::min(r.top, py);
                r.bottom = std::max(r.bottom, py);
                const int nx[4] = {px - 1, px + 1, px, px}, ny[4] = {py, py, py - 1, py + 1};
                for (int n = 0; n < 4; ++n) {
                    if (nx[n] < 0 || ny[n] < 0 || nx[n] >= w || ny[n] >= h)
                        continue;
                    char &s = seen[static_cast<std::size_t>(ny[n]) * w + nx[n]];
                    if (!s && same(px, py, nx[n], ny[n])) {
                        s = 1;
                        pending.push_back({nx[n], ny[n]});
                    }
                }
            }
            found.push_back(r);
        }
    return found;
}

// Everything but the label and the colour, which the flood does not know;
// the label must be the one its first pixel holds, the colour the one painted
// there.
void expectSameRegions(const PixelRows &rows)
{
    const LabelResult labels = labelRegions(rows);
    const std::vector<Region> table = regionTable(labels);
    const std::vector<Region> expected = floodedRegions(rows);
    const PixelRows shown = pixtarel::paintLabelTable(labels, pixtarel::kLabelPalette);
    ASSERT_EQ(table.size(), expected.size());
    EXPECT_EQ(static_cast<std::int32_t>(table.size()), labels.regionCount());
    for (std::size_t i = 0; i < table.size(); ++i) {
        SCOPED_TRACE(i);
        Region got = table[i];
        EXPECT_EQ(got.label, labels.at(got.firstX, got.firstY));
        if (i > 0) {
            EXPECT_LT(table[i - 1].label, got.label);
        }
        const std::uint8_t *p = shown[got.firstY] + 4 * got.firstX;
        EXPECT_EQ(got.colour, std::uint32_t{p[pixtarel::kRed]} | std::uint32_t{p[pixtarel::kGreen]} << 8
                                  | std::uint32_t{p[pixtarel::kBlue]} << 16);
        got.label = 0;
        got.colour = 0;
        EXPECT_EQ(got, expected[i]);
    }
}

} // namespace

TEST(RegionTable, HandCountedShapesWithAGapInTheLabels)
{
    const Grid in = {"AAB",
                     "ABB",
                     "CCB"}; // B is handed labels 1 and 2, which merge: C gets 3
    const LabelResult labels = labelRegions(picture(in));
    const std::vector<Region> table = regionTable(labels);
    ASSERT_EQ(table.size(), 3u);
    //                  label area left top right bottom sumX sumY firstX firstY colour
    EXPECT_EQ(table[0], (Region{0, 3, 0, 0, 1, 1, 1, 1, 0, 0, 0xFFFF00}));  // aqua
    EXPECT_EQ(table[1], (Region{1, 4, 1, 0, 2, 2, 7, 4, 2, 0, 0x000000}));  // black
    EXPECT_EQ(table[2], (Region{3, 2, 0, 2, 1, 2, 1, 4, 0, 2, 0x808080}));  // gray
    EXPECT_DOUBLE_EQ(table[1].centroidX(), 1.75);
    EXPECT_DOUBLE_EQ(table[2].centroidY(), 2.0);
    EXPECT_EQ(pixtarel::findRegion(table, 3), &table[2]);
    EXPECT_EQ(pixtarel::findRegion(table, 2), nullptr); // merged away
    EXPECT_EQ(pixtarel::findRegion(table, 4), nullptr);
}

TEST(RegionTable, BinaryShapesAgainstAFlood)
{
    struct Case {
        const char *why;
        Grid grid;
    };
    const Case cases[] = {
        {"one pixel", {"A"}},
        {"one row of runs", {"AABBBAB"}},
        {"one column", {"A", "A", "B", "A"}},
        {"a U whose arms meet at the bottom", {"ABA", "ABA", "AAA"}},
        {"a ring around a hole", {"AAAAA", "ABBBA", "ABABA", "ABBBA", "AAAAA"}},
        {"diagonals do not connect", {"AB", "BA"}},
        {"a spiral", {"AAAAAA", "BBBBBA", "ABAAAA", "ABABBB", "ABAAAA"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        expectSameRegions(picture(c.grid));
    }
}

TEST(RegionTable, RandomShapesAndAPhotoAgainstAFlood)
{
    std::mt19937 random(2024);
    {
        SCOPED_TRACE("random binary 73 x 41");
        std::vector<std::uint8_t> bits(73 * 41);
        for (auto &b : bits)
            b = random() % 3 == 0 ? 255 : 0;
        expectSameRegions(painted(73, 41, [&](int x, int y) { return bits[static_cast<std::size_t>(y) * 73 + x]; }));
    }
    {
        // Shading with grain, in a few grey levels: many ragged regions of
        // every size, labels well past the palette.
        SCOPED_TRACE("photo-like 160 x 120");
        std::normal_distribution<double> grain(0.0, 9.0);
        std::vector<double> noise(160 * 120);
        for (double &n : noise)
            n = grain(random);
        expectSameRegions(painted(160, 120, [&](int x, int y) {
            const double shade = 128 + 90 * std::sin(x / 23.0) * std::cos(y / 17.0) + noise[y * 160 + x];
            return static_cast<std::uint8_t>(std::clamp(static_cast<int>(shade) / 32 * 32, 0, 255));
        }));
    }
}

// Runs are walked a 64-pixel word of marks at a time: rows that end just
// before, at and after a word's end, with runs across the boundaries.
TEST(RegionTable, RowsAroundTheWordsOfRunMarks)
{
    std::mt19937 random(7);
    for (int width : {63, 64, 65, 127, 128, 129}) {
        SCOPED_TRACE(width);
        std::vector<std::uint8_t> bits(static_cast<std::size_t>(width) * 5);
        std::uint8_t level = 0;
        for (auto &b : bits) {
            if (random() % 4 == 0)
                level ^= 255;
            b = level;
        }
        expectSameRegions(
            painted(width, 5, [&](int x, int y) { return bits[static_cast<std::size_t>(y) * width + x]; }));
    }
}

// A result painted for the window keeps the colours painted, and the table
// takes them; labeling another picture into the result drops them.
TEST(RegionTable, TakesTheColoursPaintedWithTheResult)
{
    std::mt19937 random(5);
    const auto tosses = [&] {
        return painted(50, 40, [&](int, int) { return static_cast<std::uint8_t>(random() % 2 * 255); });
    };
    const PixelRows first = tosses(), second = tosses();
    LabelResult labels = labelRegions(first);
    (void)pixtarel::paintLabelTable(labels, pixtarel::kLabelPalette);
    EXPECT_EQ(labels.colours, pixtarel::labelColours(labels, pixtarel::kLabelPalette));
    EXPECT_EQ(regionTable(labels), regionTable(labelRegions(first)));

    pixtarel::LabelScratch scratch;
    pixtarel::labelRegions(second, labels, scratch);
    EXPECT_TRUE(labels.colours.empty());
    EXPECT_EQ(regionTable(labels), regionTable(labelRegions(second)));
}

TEST(RegionTable, EmptyPictureHasNoRows)
{
    EXPECT_TRUE(regionTable(labelRegions(PixelRows(0, 0))).empty());
}

// Every field read back as written; centroids to the four decimals kept.
TEST(RegionTable, CsvRoundTrip)
{
    std::mt19937 random(99);
    const PixelRows rows = painted(40, 30, [&](int, int) { return static_cast<std::uint8_t>(random() % 2 * 255); });
    const std::vector<Region> table = regionTable(labelRegions(rows));
    ASSERT_GT(table.size(), 17u); // generated colours as well as the palette's

    std::istringstream csv(pixtarel::regionsCsv(table));
    std::string line;
    std::getline(csv, line);
    EXPECT_EQ(line, "region,label,colour,area,left,top,right,bottom,centroid_x,centroid_y,first_x,first_y");
    std::size_t rowsRead = 0;
    while (std::getline(csv, line)) {
        ASSERT_LT(rowsRead, table.size());
        const Region &r = table[rowsRead];
        SCOPED_TRACE(line);
        std::vector<std::string> field;
        std::istringstream cells(line);
        for (std::string cell; std::getline(cells, cell, ',');)
            field.push_back(cell);
        ASSERT_EQ(field.size(), 12u);
        EXPECT_EQ(std::stoul(field[0]), rowsRead + 1);
        EXPECT_EQ(std::stoi(field[1]), r.label);
        const std::uint32_t colour = r.colour; // red in the low byte
        ASSERT_EQ(field[2].size(), 7u);
        const unsigned long rgb = std::stoul(field[2].substr(1), nullptr, 16);
        EXPECT_EQ(rgb, (colour & 0xFF) << 16 | (colour & 0xFF00) | (colour >> 16 & 0xFF));
        EXPECT_EQ(std::stoll(field[3]), r.area);
        EXPECT_EQ(std::stoi(field[4]), r.left);
        EXPECT_EQ(std::stoi(field[5]), r.top);
        EXPECT_EQ(std::stoi(field[6]), r.right);
        EXPECT_EQ(std::stoi(field[7]), r.bottom);
        EXPECT_NEAR(std::stod(field[8]), r.centroidX(), 0.00005);
        EXPECT_NEAR(std::stod(field[9]), r.centroidY(), 0.00005);
        EXPECT_EQ(std::stoi(field[10]), r.firstX);
        EXPECT_EQ(std::stoi(field[11]), r.firstY);
        ++rowsRead;
    }
    EXPECT_EQ(rowsRead, table.size());
}
