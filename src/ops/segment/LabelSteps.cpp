/*
 * Replays the reading-order labeling of a picture and serves any moment of it by lookup. One scan
 * records each pixel's provisional label, where each label was handed out and which labels met.
 * The final labels are then read from a finished labeling and their merges summed up. The trace
 * built on these tables stores no state per step: it turns a step count into a state by binary
 * search and prefix sums, which works because both searched lists grow in scan order.
 */
#include "ops/segment/LabelSteps.h"

#include "core/Rows.h"

#include <algorithm>
#include <unordered_set>
#include <utility>

namespace pixtarel {

// `result` serves only the final labels, read after the scan; the provisional ones are worked out
// again from the colours. Progress covers the scan alone, one count per finished row.
LabelSteps labelSteps(const PixelRows &org, const LabelResult &result, Progress *progress)
{
    LabelSteps s;
    s.width = org.width();
    s.height = org.height();
    const int width = s.width;
    s.provisional.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(s.height));
    std::unordered_set<std::uint64_t> met;
    auto &p = s.provisional;
    beginProgress(progress, s.height);
    for (int y = 0; y < s.height; ++y, advance(progress))
        for (int x = 0; x < width; ++x) {
            const std::size_t at = static_cast<std::size_t>(y) * width + x;
            const bool likeLeft = x > 0 && sameColour(org, x, y, x - 1, y);
            const bool likeUpper = y > 0 && sameColour(org, x, y, x, y - 1);
            if (likeLeft)
                p[at] = p[at - 1];
            else if (likeUpper)
                p[at] = p[at - width];
            else {
                // The new label is the table's size before the push, so handedAt is indexed by
                // label and its pixel indices strictly increase, as the binary search in
                // labelTrace needs.
                p[at] = static_cast<std::int32_t>(s.handedAt.size());
                s.handedAt.push_back(static_cast<std::int64_t>(at));
            }
            // The pixel has taken its left neighbour's label, so a different one above names the
            // same region. In the header's example this happens at pixel 8: left 0, upper 2,
            // giving the pair {0, 2, 8}.
            if (likeLeft && likeUpper && p[at - 1] != p[at - width]) {
                const auto low = static_cast<std::uint32_t>(std::min(p[at - 1], p[at - width]));
                const auto high = static_cast<std::uint32_t>(std::max(p[at - 1], p[at - width]));
                // Smaller label in the high half, so that 0 meeting 2 and 2 meeting 0 share one
                // key and only the first meeting is listed.
                if (met.insert(std::uint64_t{low} << 32 | high).second)
                    s.pairs.push_back({p[at - 1], p[at - width], static_cast<std::int64_t>(at)});
            }
        }
    // Each label's region is named by the smallest provisional label in it.
    s.finals.resize(s.handedAt.size());
    s.mergedBefore.resize(s.handedAt.size() + 1);
    // mergedBefore is a running sum with one cell more than there are labels, so it can also be
    // read at the full count. Finals 0, 1, 0 give 0, 0, 0, 1: only label 2 was replaced.
    for (std::size_t label = 0; label < s.handedAt.size(); ++label) {
        s.finals[label] = result.labels[static_cast<std::size_t>(s.handedAt[label])];
        s.mergedBefore[label + 1] = s.mergedBefore[label] + (s.finals[label] != static_cast<std::int32_t>(label));
    }
    return s;
}

std::uint64_t labelStepsBytes(int width, int height, const LabelResult *labels)
{
    // Widened before multiplying, since the product of two ints could overflow.
    const std::uint64_t pixels = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
    std::uint64_t bytes = pixels * sizeof(std::int32_t); // the provisional labels
    // Without counts the tables by label and the pairs are left out: a 3 x 3 picture gives 36 + 36
    // = 72 bytes.
    if (!labels)
        return bytes + pixels * sizeof(std::int32_t); // and the labeling's own
    const auto handed = static_cast<std::uint64_t>(std::max(0, labels->LabelCount));
    const auto merged = static_cast<std::uint64_t>(std::max(0, labels->MergedCount));
    // Where each was handed out, its final label and the merges below it;
    // a pair in the list and in the set of pairs met for each merge.
    constexpr std::uint64_t kSetNode = 4 * sizeof(void *);
    return bytes + handed * (sizeof(std::int64_t) + 2 * sizeof(std::int32_t))
        + merged * (sizeof(LabelPair) + sizeof(std::uint64_t) + kSetNode);
}

std::unique_ptr<Trace> labelTrace(TraceTables tables, std::shared_ptr<const LabelSteps> steps,
                                  std::shared_ptr<const LabelResult> result, ExplainAt explain)
{
    const std::int64_t pixels = std::int64_t{steps->width} * steps->height;
    const auto labels = static_cast<std::int64_t>(steps->handedAt.size());
    std::vector<TracePhase> phases{{"First pass", pixels, true, false},
                                   {"Resolution", labels, false, false},
                                   {"Colouring", pixels, true, true}};
    // The closure holds shared pointers to both tables, which keeps the storage behind the spans
    // it hands out alive as long as the closure itself.
    return scanTrace(std::move(tables), std::move(phases), std::move(explain),
                     [steps, result, pixels, labels](TraceState &s) {
                         const LabelSteps &l = *steps;
                         LabelTraceState t;
                         t.scanned = std::min(s.done, pixels);
                         // Counts the labels handed out at pixels before `scanned`: with handedAt
                         // 0, 1, 2 and two pixels scanned, that is 2.
                         t.handedOut = static_cast<std::int32_t>(
                             std::lower_bound(l.handedAt.begin(), l.handedAt.end(), t.scanned) - l.handedAt.begin());
                         t.provisionalTable = l.provisional;
                         const auto found = std::lower_bound(
                             l.pairs.begin(), l.pairs.end(), t.scanned,
                             [](const LabelPair &pair, std::int64_t at) { return pair.at < at; });
                         t.pairs = std::span<const LabelPair>(l.pairs.data(),
                                                              static_cast<std::size_t>(found - l.pairs.begin()));
                         // True only on the very step that found a pair, when the last pair listed
                         // lies at the pixel just scanned.
                         t.newPair = s.phase == 0 && !t.pairs.empty() && t.pairs.back().at == s.done - 1;
                         // Stays 0 through the first pass, where the difference is not positive,
                         // and stays at `labels` through the colouring. With 9 pixels and 3
                         // labels, step 11 has 2 resolved and step 12 all 3.
                         t.resolved = static_cast<std::int32_t>(std::clamp<std::int64_t>(s.done - pixels, 0, labels));
                         t.resolution = std::span<const std::int32_t>(l.finals.data(),
                                                                      static_cast<std::size_t>(t.resolved));
                         t.merged = l.mergedBefore[static_cast<std::size_t>(t.resolved)];
                         // Starts as the number of labels handed out and drops by one at each
                         // merged label resolved: 3 - 1 = 2 at the end of the example.
                         t.regions = t.handedOut - t.merged;
                         if (s.phase == 0 && s.pixel)
                             t.provisional = l.provisional[static_cast<std::size_t>(s.done - 1)];
                         else if (s.phase == 1)
                             t.finalLabel = l.finals[static_cast<std::size_t>(s.inPhase)];
                         else if (s.phase == 2 && s.pixel)
                             t.finalLabel = result->at(s.pixel->x, s.pixel->y);
                         s.label = t;
                     },
                     false);
}

} // namespace pixtarel
