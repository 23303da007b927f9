#include "LabelingReferences.h"

#include <algorithm>
#include <cstddef>
#include <memory>

namespace pixtarel::testing {

namespace {

bool sameColour(const PixelRows &org, int x1, int y1, int x2, int y2)
{
    const std::uint8_t *a = org[y1] + 4 * x1;
    const std::uint8_t *b = org[y2] + 4 * x2;
    return a[kRed] == b[kRed] && a[kGreen] == b[kGreen] && a[kBlue] == b[kBlue];
}

std::vector<std::vector<std::int32_t>> provisionalLabels(const PixelRows &org, std::int32_t &labelCount)
{
    const int width = org.width();
    const int height = org.height();
    std::vector<std::vector<std::int32_t>> table(static_cast<std::size_t>(height),
                                                 std::vector<std::int32_t>(static_cast<std::size_t>(width)));
    labelCount = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const bool left = x > 0 && sameColour(org, x, y, x - 1, y);
            const bool upper = y > 0 && sameColour(org, x, y, x, y - 1);
            if (left)
                table[y][x] = table[y][x - 1];
            else if (upper)
                table[y][x] = table[y - 1][x];
            else
                table[y][x] = labelCount++;
        }
    }
    return table;
}

constexpr int kTableSize = 5000;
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
                    cell = l;
                    bool held = false;
                    if (PairCount > 0) {
                        for (int k = 0; k < PairCount; ++k) {
                            if ((PairsEqu[k][kFirst] == l && PairsEqu[k][kSecond] == u)
                                || (PairsEqu[k][kFirst] == u && PairsEqu[k][kSecond] == l)) {
                                held = true;
                                break;
                            }
                        }
                    }
                    if (!held) {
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
    outcome.labelCount = LabelCount;
    outcome.pairCount = PairCount;

    // Resolution pass.
    auto queue = std::make_unique<std::int32_t[]>(kTableSize);
    std::int32_t MergedCount = 0;
    for (std::int32_t i = 0; i < LabelCount; ++i) {
        int length = 0;
        int readPosition = 0;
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
                    PairsEqu[k][kFlag] = 1;
                }
            }
            if (k == PairCount - 1 && readPosition < length) {
                c = queue[readPosition++];
                k = -1; // start the scan again at entry 0
            }
        }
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

FloodOutcome labelByFloodFill(const PixelRows &org)
{
    const int width = org.width();
    const int height = org.height();
    FloodOutcome outcome;
    const auto provisional = provisionalLabels(org, outcome.labelCount);

    const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    outcome.labels.assign(pixels, -1);
    std::vector<std::size_t> region;
    std::vector<std::size_t> pending;
    for (std::size_t seed = 0; seed < pixels; ++seed) {
        if (outcome.labels[seed] != -1)
            continue;
        ++outcome.regionCount;
        region.clear();
        pending.assign(1, seed);
        outcome.labels[seed] = 0; // marks it as reached
        std::int32_t smallest = provisional[seed / width][seed % width];
        while (!pending.empty()) {
            const std::size_t at = pending.back();
            pending.pop_back();
            region.push_back(at);
            const int x = static_cast<int>(at % width);
            const int y = static_cast<int>(at / width);
            smallest = std::min(smallest, provisional[y][x]);
            const int nx[4] = {x - 1, x + 1, x, x};
            const int ny[4] = {y, y, y - 1, y + 1};
            for (int n = 0; n < 4; ++n) {
                if (nx[n] < 0 || nx[n] >= width || ny[n] < 0 || ny[n] >= height)
                    continue;
                const std::size_t next = static_cast<std::size_t>(ny[n]) * width + nx[n];
                if (outcome.labels[next] == -1 && sameColour(org, x, y, nx[n], ny[n])) {
                    outcome.labels[next] = 0;
                    pending.push_back(next);
                }
            }
        }
        for (std::size_t at : region)
            outcome.labels[at] = smallest;
    }
    return outcome;
}

} // namespace pixtarel::testing
