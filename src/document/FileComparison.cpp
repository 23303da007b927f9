/*
 * Sets a picture file against the right view's and explains the differences through the known
 * slips of the last command. The constructor takes shares of the view and of what the command
 * read, compares, and prepares the slip finder; later calls work from these. The whole-picture
 * ranking is made on first request and kept, and the order of slips at a single pixel comes from
 * it too. Only the explanation of the exact value goes back to the document, which must still be
 * in the state that was compared. Results leave as sentences, as an Explanation or as JSON.
 */
#include "document/FileComparison.h"

#include "core/CompareJson.h"
#include "ops/enlarge/FirstOrder.h"
#include "ops/enlarge/ZeroOrder.h"
#include "ops/filters/MeanFilter.h"
#include "ops/filters/MedianFilter.h"
#include "ops/filters/MidpointFilter.h"
#include "ops/filters/Prewitt.h"
#include "ops/point/HistogramEqualization.h"
#include "ops/point/Quantize.h"
#include "ops/point/Threshold.h"
#include "ops/segment/LabelRegions.h"

#include <algorithm>

namespace pixtarel {

std::span<const Slip> slipsOf(CommandId id)
{
    // An operation with a slip table needs its case here; without one it gets the empty span, and
    // its differences are reported with no slip to match.
    switch (id) {
    case CommandId::Mean: return meanSlips();
    case CommandId::Median: return medianSlips();
    case CommandId::Midpoint: return midpointSlips();
    case CommandId::Prewitt: return prewittSlips();
    case CommandId::Equalize: return equalizationSlips();
    case CommandId::Igs: return igsSlips();
    case CommandId::Threshold: return thresholdSlips();
    case CommandId::ZeroOrder: return zeroOrderSlips();
    case CommandId::FirstOrder: return firstOrderSlips();
    case CommandId::Label: return labelSlips();
    default: return {};
    }
}

FileComparison::FileComparison(const Document &document, PixelRows &&file, const QString &fileName)
    : fileName_(fileName), file_(std::move(file)), exact_(document.rightView().share()),
      read_(document.lastRead().share())
{
    // A file of another size is refused here by an exception, so later code can test a coordinate
    // against exact_ alone and read file_ with it.
    comparison_ = comparePictures(exact_, file_);
    const std::span<const Step> steps = document.steps();
    // The slips read what the command read; a document that kept no copy of it has none to ask.
    if (!steps.empty() && steps.back().command->kind == Kind::Operation && read_.present()) {
        command_ = steps.back().command;
        typed_ = steps.back().typed.integer;
    }
    // Made last: slips() depends on command_, and the finder is given the address of read_. That
    // address holds because the unique_ptr member rules out copying this object and the declared
    // destructor leaves it no implicit move.
    finder_ = std::make_unique<SlipFinder>(slips(), SlipInput{.read = &read_, .typed = typed_}, exact_, file_);
}

FileComparison::~FileComparison() = default;

std::span<const Slip> FileComparison::slips() const
{
    return command_ ? slipsOf(command_->id) : std::span<const Slip>();
}

QString FileComparison::summary() const
{
    return QString::fromStdString(comparisonText(comparison_));
}

const std::vector<SlipShare> &FileComparison::ranking(Progress *progress)
{
    // The optional tells "not made yet" from "made and empty", as for identical pictures, which
    // skip the search. When rank throws, ranking_ stays unset and the next call starts again.
    if (!ranking_)
        ranking_ = comparison_.differing > 0 ? finder_->rank(progress) : std::vector<SlipShare>();
    return *ranking_;
}

QString FileComparison::rankingText(Progress *progress)
{
    if (!command_ && comparison_.differing > 0)
        return QStringLiteral("The right view shows the picture as opened: no command's slips to compare with.");
    return QString::fromStdString(pixtarel::rankingText(slips(), ranking(progress), comparison_.differing));
}

std::vector<int> FileComparison::slipsAt(int x, int y)
{
    // The slip that explains most of the picture first.
    std::vector<int> matching = finder_->at(x, y);
    const std::vector<SlipShare> &ranked = ranking();
    const auto place = [&](int slip) {
        // A slip missing from the ranking gets the place past its end and so sorts last; the
        // stable sort keeps the finder's order among such slips. With slips 2, 0 ranked and 0, 1,
        // 2 matching, the places are 1, 2, 0 and the result is 2, 0, 1.
        return std::find_if(ranked.begin(), ranked.end(), [slip](const SlipShare &r) { return r.slip == slip; })
               - ranked.begin();
    };
    std::stable_sort(matching.begin(), matching.end(), [&](int a, int b) { return place(a) < place(b); });
    return matching;
}

namespace {

std::string valuesText(const std::array<int, 3> &v)
{
    return "R " + intText(v[0]) + ", G " + intText(v[1]) + ", B " + intText(v[2]);
}

} // namespace

Explanation FileComparison::explain(const Document &document, int x, int y, Progress *progress, WholePicture whole)
{
    Explanation computed = document.explain(x, y, progress);
    // Outside the picture there are no two values to compare, so the document's own answer goes
    // back unchanged, before rgbAt is called.
    if (x < 0 || y < 0 || x >= exact_.width() || y >= exact_.height())
        return computed;
    const std::array<int, 3> exact = rgbAt(exact_, x, y), file = rgbAt(file_, x, y);
    const std::string name = fileName_.toStdString();
    Explanation shown;
    if (exact == file) {
        shown.notes.push_back("At " + placeText(x, y) + " " + name + " holds the exact value: " + valuesText(exact) + ".");
    } else {
        shown.notes.push_back("At " + placeText(x, y) + " the exact value is " + valuesText(exact) + ", " + name
                              + " holds " + valuesText(file) + ".");
        // A copy, because computed keeps its own value for the result below while the slip
        // sentences need the compared one.
        Explanation exactOnly = computed;
        exactOnly.value = exact; // what the right view shows, whatever the command wrote there
        const std::vector<int> matching = command_ ? slipsAt(x, y) : std::vector<int>();
        for (std::string &sentence : slipSentences(slips(), matching, file, exactOnly))
            shown.notes.push_back(std::move(sentence));
    }
    if (comparison_.differing > 0 && whole == WholePicture::Said)
        shown.notes.push_back("Over the whole picture: " + rankingText(progress).toStdString());
    // The notes of the result already hold the comparison, so the document's notes become steps
    // under this heading, ahead of its own parts.
    shown.parts.push_back({"How the exact value was computed", {}});
    for (const std::string &note : computed.notes)
        shown.parts.back().steps.push_back({note, {}});
    for (ExplainPart &part : computed.parts)
        shown.parts.push_back(std::move(part));
    shown.value = computed.value;
    shown.area = computed.area;
    shown.grids = std::move(computed.grids);
    return shown;
}

// The pixel (x, y) must lie inside the picture: both values are read before anything else, with no
// test of the range as in explain.
std::string FileComparison::differenceJson(const Document &document, int x, int y, Progress *progress)
{
    const std::array<int, 3> exact = rgbAt(exact_, x, y), file = rgbAt(file_, x, y);
    const Explanation computed = document.explain(x, y, progress);
    Explanation exactOnly = computed;
    exactOnly.value = exact;
    const std::vector<int> matching = command_ ? slipsAt(x, y) : std::vector<int>();
    std::vector<std::string> names;
    // slipsAt gives places in slips(), turned into names here in the ranking's order; without a
    // command the list is empty.
    for (const int slip : matching)
        names.emplace_back(slips()[static_cast<std::size_t>(slip)].name);
    const ComparedPixel pixel{.x = x,
                              .y = y,
                              .exact = exact,
                              .file = file,
                              .slips = std::move(names),
                              .says = slipSentences(slips(), matching, file, exactOnly)};
    return comparedPixelJson(pixel, computed);
}

std::string FileComparison::summaryJson(Progress *progress)
{
    const Comparison &c = comparison_;
    std::vector<std::pair<std::string, std::int64_t>> shares;
    // This first call makes the ranking under progress if there is none yet; rankingText below
    // then reuses it.
    for (const SlipShare &share : ranking(progress))
        shares.emplace_back(slips()[static_cast<std::size_t>(share.slip)].name, share.pixels);
    const ComparisonSummary summary{
        .file = fileName_.toStdString(),
        .differing = c.differing,
        .largest = c.largest,
        .channel = c.differing ? std::optional<std::string>(channelWord(c.largestChannel)) : std::nullopt,
        .first = c.first,
        .summary = comparisonText(c),
        .command = command_ ? std::optional<std::string>(command_->batchWord) : std::nullopt,
        .slips = std::move(shares),
        .ranking = rankingText(progress).toStdString()};
    return comparisonSummaryJson(summary);
}

} // namespace pixtarel
