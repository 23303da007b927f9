/*
 * Labels 4-connected regions of equal colour in two passes. The first scans the picture, hands out
 * provisional labels and records each pair of labels found to belong to one region. The second
 * follows those pairs from the lowest label up and rewrites the table, so each region ends with
 * its smallest label. An overflow returns early with labels still empty, so callers must look at
 * the overflow field before reading them.
 */
#include "LabelingReferences.h"

#include <algorithm>
#include <cstddef>
#include <memory>

namespace pixtarel::testing {

namespace {

// Compares the three colours and ignores the fourth byte. Coordinates are not checked, so callers
// must keep both pixels inside the image.
bool sameColour(const PixelRows &org, int x1, int y1, int x2, int y2)
{
    const std::uint8_t *a = org[y1] + 4 * x1;
    const std::uint8_t *b = org[y2] + 4 * x2;
    return a[kRed] == b[kRed] && a[kGreen] == b[kGreen] && a[kBlue] == b[kBlue];
}

constexpr int kTableSize = 5000;
// Columns of a PairsEqu entry: the two labels, then a flag that is -1 while the pair is waiting
// and 1 once the second pass has used it.
constexpr int kFirst = 0, kSecond = 1, kFlag = 2;

} // namespace

PairTableOutcome labelWithPairTable(const PixelRows &org)
{
    const int width = org.width();
    const int height = org.height();
    PairTableOutcome outcome;

    auto PairsEqu = std::make_unique<std::int32_t[][3]>(kTableSize);
    for (int k = 0; k < kTableSize; ++k)
        PairsEqu[k][kFlag] = -1;
    std::int32_t LabelCount = 0;
    std::int32_t PairCount = 0;
    std::vector<std::vector<std::int32_t>> LabelTable(static_cast<std::size_t>(height),
                                                      std::vector<std::int32_t>(static_cast<std::size_t>(width)));

    // First pass.
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::int32_t &cell = LabelTable[y][x];
            if (x == 0 && y == 0) {
                cell = LabelCount++;
            } else if (y == 0) {
                if (sameColour(org, x, y, x - 1, y))
                    cell = LabelTable[y][x - 1];
                else
                    cell = LabelCount++;
            } else if (x == 0) {
                if (sameColour(org, x, y, x, y - 1))
                    cell = LabelTable[y - 1][x];
                else
                    cell = LabelCount++;
            } else {
                const bool equalsLeft = sameColour(org, x, y, x - 1, y);
                const bool equalsUpper = sameColour(org, x, y, x, y - 1);
                const std::int32_t l = LabelTable[y][x - 1];
                const std::int32_t u = LabelTable[y - 1][x];
                if (equalsLeft && equalsUpper && l == u) {
                    cell = l;
                } else if (equalsLeft && equalsUpper) {
                    // Both neighbours match but carry different labels, so two parts of one region
                    // meet here. With row 0 coloured A B A (labels 0, 1, 2) and row 1 all A, the
                    // last pixel takes 0 from the left and records the pair (0, 2).
                    cell = l;
                    bool held = false;
                    if (PairCount > 0) {
                        // A pair counts as held in either order, so a long shared border adds one
                        // entry and not one for each pixel.
                        for (int k = 0; k < PairCount; ++k) {
                            if ((PairsEqu[k][kFirst] == l && PairsEqu[k][kSecond] == u)
                                || (PairsEqu[k][kFirst] == u && PairsEqu[k][kSecond] == l)) {
                                held = true;
                                break;
                            }
                        }
                    }
                    if (!held) {
                        // Tested before the write, so the entry is never stored out of range. The
                        // counts returned are those reached so far, and mergedCount stays 0.
                        if (PairCount == kTableSize - 1) {
                            outcome.overflow = TableOverflow::Pairs;
                            outcome.labelCount = LabelCount;
                            outcome.pairCount = PairCount;
                            return outcome;
                        }
                        PairsEqu[PairCount][kFirst] = l;
                        PairsEqu[PairCount][kSecond] = u;
                        ++PairCount;
                    }
                } else if (equalsLeft) {
                    cell = l;
                } else if (equalsUpper) {
                    cell = u;
                } else {
                    cell = LabelCount++;
                }
            }
        }
    }
    // Counts provisional labels, including those merged away later, so final labels can have gaps.
    // The number of regions is labelCount minus mergedCount.
    outcome.labelCount = LabelCount;
    outcome.pairCount = PairCount;

    // Resolution pass.
    auto queue = std::make_unique<std::int32_t[]>(kTableSize);
    std::int32_t MergedCount = 0;
    for (std::int32_t i = 0; i < LabelCount; ++i) {
        int length = 0;
        int readPosition = 0;
        // The label whose partners are being looked for: first i itself, then each queued label in
        // turn.
        std::int32_t c = i;
        for (int k = 0; k < PairCount; ++k) {
            if (PairsEqu[k][kFlag] != 1) {
                int other = -1;
                bool linked = false;
                if (PairsEqu[k][kFirst] == c) {
                    other = PairsEqu[k][kSecond];
                    linked = true;
                } else if (PairsEqu[k][kSecond] == c) {
                    other = PairsEqu[k][kFirst];
                    linked = true;
                }
                if (linked) {
                    // Pairs can form a loop, so a partner that is i or already queued is not added
                    // again; otherwise it would be counted twice in MergedCount.
                    bool present = other == i;
                    for (int q = 0; q < length; ++q)
                        present = present || queue[q] == other;
                    if (!present) {
                        if (length == kTableSize - 1) {
                            outcome.overflow = TableOverflow::Queue;
                            return outcome;
                        }
                        queue[length++] = other;
                    }
                    // Marked even when the partner was already present. Once i has gathered its
                    // whole group, all pairs of that group are used, so later labels in it gather
                    // nothing.
                    PairsEqu[k][kFlag] = 1;
                }
            }
            // An earlier entry may link the new label, so the scan must start over. With pairs (1,
            // 2) and (0, 2), label 0 first finds 2 in the second entry; only the restart with c =
            // 2 finds 1 in the first. Both then become 0.
            if (k == PairCount - 1 && readPosition < length) {
                c = queue[readPosition++];
                k = -1; // start the scan again at entry 0
            }
        }
        // The queue never holds i, so cells already rewritten to i are not touched again by a
        // later entry.
        for (int q = 0; q < length; ++q) {
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    if (LabelTable[y][x] == queue[q])
                        LabelTable[y][x] = i;
        }
        MergedCount += length;
    }
    outcome.mergedCount = MergedCount;
    for (const auto &row : LabelTable)
        outcome.labels.insert(outcome.labels.end(), row.begin(), row.end());
    return outcome;
}

} // namespace pixtarel::testing
