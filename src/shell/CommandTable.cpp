/*
 * Holds the constant table that ties a menu item to its batch word, prompt, operation and form
 * handler, and looks rows up in it. A row's op is a small lambda that picks what its worker needs
 * from OpInput: the source picture, one form of the typed number, the seed or the progress. Its
 * reads and goes columns tell the caller which picture to hand in and what to do with the result,
 * and consistent() checks them against the op while compiling. Callers get pointers or a span into
 * the one static table, so nothing is copied or freed.
 */
#include "shell/CommandTable.h"

#include "ops/enlarge/FirstOrder.h"
#include "ops/enlarge/ZeroOrder.h"
#include "ops/filters/MeanFilter.h"
#include "ops/filters/MedianFilter.h"
#include "ops/filters/MidpointFilter.h"
#include "ops/filters/Prewitt.h"
#include "ops/point/Complement.h"
#include "ops/point/HistogramEqualization.h"
#include "ops/point/ImpulseNoise.h"
#include "ops/point/Quantize.h"
#include "ops/point/Threshold.h"
#include "ops/segment/LabelRegions.h"
#include "shell/Unit1.h"

#include <algorithm>
#include <iterator>

namespace pixtarel {

// Being constinit, the menus are filled in before any code runs, so the static initializers of
// other files can already read them. The rows hold their addresses, so two rows belong to the same
// menu exactly when their menu pointers are equal.
constinit const Menu kFileMenu{"Nfile", "File", nullptr, &TForm1::Nfile};
constinit const Menu kPreprocessMenu{"N4", "Preprocess", nullptr, &TForm1::N4};
// The sub-menu names its parent by address. The table has rows of Preprocess before the first row
// of Enlargement, so a walk in table order meets the parent first; keep that order when moving
// rows.
constinit const Menu kEnlargementMenu{"Enlargement1", "Enlargement", &kPreprocessMenu, &TForm1::Enlargement1};
constinit const Menu kEdgeMenu{"Edgedetection1", "Edge detection", nullptr, &TForm1::Edgedetection1};
constinit const Menu kSegmentationMenu{"Segmentation1", "Segmentation", nullptr, &TForm1::Segmentation1};

namespace {

// The prompts: enter the magnification factor, the threshold value, the
// number of noise points.
constexpr Prompt kFactorPrompt{"輸入倍數大小:", true,
                               "Factor: a whole number, 2 or more, to enlarge by (1 leaves the picture as it is)"};
// oneDoesNothing is false here because 1 is a threshold like others: it still splits the picture,
// while a factor of 1 would give the same picture back.
constexpr Prompt kThresholdPrompt{"輸入分界值:", false,
                                  "Threshold: a whole number; pixels whose mean of red, green and blue is above it "
                                  "turn white, the others black"};
// One noise point is a real request too, so a typed 1 must run the command.
constexpr Prompt kNoisePrompt{"輸入雜訊點數:", false,
                              "Noise: how many points to set to black or white, at random places "
                              "(a place drawn twice keeps its last colour)"};

// The designated initializers must follow the order of Command's fields. A row that leaves out
// standardKey and keys gets UnknownKey and null, and so no shortcut. Naming the shape, as in
// Rewrite{...}, turns the lambda into a plain function pointer and picks the variant's
// alternative; the lambdas must therefore capture nothing and get all they need through their
// parameters. The two quantizations read the loaded picture yet write the working image, so their
// op uses both in.source and working, while complement, threshold and noise change working in
// place and leave in.source alone.
constexpr Command kCommands[] = {
    {.item = "Nopen", .caption = "Open", .title = "", .menu = &kFileMenu, .batchWord = "open",
     .reads = Reads::Nothing, .goes = Goes::Nowhere, .opensFirst = false, .prompt = nullptr, .op = {},
     .summary = "opens FILE as File, Open does", .handler = &TForm1::OpenClick, .field = &TForm1::Nopen,
     .standardKey = QKeySequence::Open, .keys = "Ctrl+O"},
    {.item = "Save1", .caption = "Save", .title = "", .menu = &kFileMenu, .batchWord = "save",
     .reads = Reads::Nothing, .goes = Goes::Nowhere, .opensFirst = false, .prompt = nullptr, .op = {},
     .summary = "saves what the result view shows; FILE's extension picks the format\n"
                "(.bmp, .png, ...), and none is added",
     .handler = &TForm1::Save1Click, .field = &TForm1::Save1, .standardKey = QKeySequence::Save, .keys = "Ctrl+S"},
    {.item = "N3", .caption = "Close", .title = "", .menu = &kFileMenu, .batchWord = nullptr,
     .reads = Reads::Nothing, .goes = Goes::Nowhere, .opensFirst = false, .prompt = nullptr, .op = {},
     .summary = "", .handler = &TForm1::CloseClick, .field = &TForm1::N3,
     .standardKey = QKeySequence::Quit, .keys = "Ctrl+Q"},

    {.item = "Addnoise1", .caption = "Add gausian noise", .title = "Impulse noise, %1 points", .menu = &kPreprocessMenu, .batchWord = "noise",
     .reads = Reads::WorkingImage, .goes = Goes::WorkingImage, .opensFirst = false, .prompt = &kNoisePrompt,
     .op = Rewrite{[](const OpInput &in, PixelRows &working) {
         // The count is taken as typed, since single precision would round large ones: 16777217
         // would become 16777216. The seed is a function called here, when the command runs, so
         // the table itself holds no random state; no other row asks for it.
         addImpulseNoise(working, in.typed.whole, in.seed(), in.progress);
     }},
     .summary = "N impulse-noise points", .handler = &TForm1::Addnoise1Click, .field = &TForm1::Addnoise1},
    {.item = "IGSquantization1", .caption = "IGS quantization", .title = "IGS quantization", .menu = &kPreprocessMenu, .batchWord = "igs",
     .reads = Reads::LoadedImage, .goes = Goes::WorkingImage, .opensFirst = true, .prompt = nullptr,
     .op = Rewrite{[](const OpInput &in, PixelRows &working) { igsQuantize(in.source, working, in.progress); }},
     .summary = "IGS quantization", .handler = &TForm1::IGSquantizationClick, .field = &TForm1::IGSquantization1},
    {.item = "Generalquantization", .caption = "Uniform quantization", .title = "Uniform quantization", .menu = &kPreprocessMenu,
     .batchWord = "uniform", .reads = Reads::LoadedImage, .goes = Goes::WorkingImage, .opensFirst = true,
     .prompt = nullptr,
     .op = Rewrite{[](const OpInput &in, PixelRows &working) { uniformQuantize(in.source, working, in.progress); }},
     .summary = "uniform quantization", .handler = &TForm1::UniformquantizationClick,
     .field = &TForm1::Generalquantization},
    {.item = "Complement1", .caption = "Complement", .title = "Complement", .menu = &kPreprocessMenu, .batchWord = "complement",
     .reads = Reads::WorkingImage, .goes = Goes::WorkingImage, .opensFirst = false, .prompt = nullptr,
     .op = Rewrite{[](const OpInput &in, PixelRows &working) { complement(working, in.progress); }},
     .summary = "complement", .handler = &TForm1::Complement1Click, .field = &TForm1::Complement1},
    {.item = "Meanfilter1", .caption = "Mean filter", .title = "Mean filter", .menu = &kPreprocessMenu, .batchWord = "mean",
     .reads = Reads::WorkingImage, .goes = Goes::View, .opensFirst = false, .prompt = nullptr,
     .op = Compute{[](const OpInput &in) { return meanFilter(in.source, in.progress); }},
     .summary = "3 x 3 mean filter", .handler = &TForm1::Meanfilter1Click, .field = &TForm1::Meanfilter1},
    {.item = "Midpointfiliter1", .caption = "Midpoint filiter", .title = "Midpoint filter", .menu = &kPreprocessMenu, .batchWord = "midpoint",
     .reads = Reads::WorkingImage, .goes = Goes::View, .opensFirst = false, .prompt = nullptr,
     .op = Compute{[](const OpInput &in) { return midpointFilter(in.source, in.progress); }},
     .summary = "3 x 3 midpoint filter", .handler = &TForm1::Midpointfiliter1Click,
     .field = &TForm1::Midpointfiliter1},
    {.item = "Mediamfilter1", .caption = "Mediam filter", .title = "Median filter", .menu = &kPreprocessMenu, .batchWord = "median",
     .reads = Reads::LoadedImage, .goes = Goes::View, .opensFirst = false, .prompt = nullptr,
     .op = Compute{[](const OpInput &in) { return medianFilter(in.source, in.progress); }},
     .summary = "3 x 3 median filter", .handler = &TForm1::Mediamfilter1Click, .field = &TForm1::Mediamfilter1},
    {.item = "ZeroOrder1", .caption = "Zero Order", .title = "Zero order ×%1", .menu = &kEnlargementMenu, .batchWord = "zero-order",
     .reads = Reads::WorkingImage, .goes = Goes::SizedView, .opensFirst = false, .prompt = &kFactorPrompt,
     .op = Compute{[](const OpInput &in) { return enlargeZeroOrder(in.source, in.typed.integer, in.progress); }},
     .summary = "zero-order enlargement by N", .handler = &TForm1::ZeroOrder1Click, .field = &TForm1::ZeroOrder1},
    {.item = "FirstOrder1", .caption = "First Order", .title = "First order ×%1", .menu = &kEnlargementMenu, .batchWord = "first-order",
     .reads = Reads::WorkingImage, .goes = Goes::SizedView, .opensFirst = false, .prompt = &kFactorPrompt,
     .op = Compute{[](const OpInput &in) {
         // This worker takes the factor in two forms, rounded to single precision and as typed,
         // while zero order takes the integer part of the rounded one. The forms agree for whole
         // numbers up to 16777216; typing 16777217 gives a single of 16777216 and a whole of
         // 16777217. Keep the argument order: swapped, the two would convert silently.
         return enlargeFirstOrder(in.source, in.typed.single, in.typed.whole, in.progress);
     }},
     .summary = "first-order enlargement by N", .handler = &TForm1::FirstOrder1Click,
     .field = &TForm1::FirstOrder1},
    {.item = "Thresholding1", .caption = "Thresholding", .title = "Thresholding at %1", .menu = &kPreprocessMenu, .batchWord = "threshold",
     .reads = Reads::WorkingImage, .goes = Goes::WorkingImage, .opensFirst = false, .prompt = &kThresholdPrompt,
     .op = Rewrite{[](const OpInput &in, PixelRows &working) { threshold(working, in.typed.integer, in.progress); }},
     .summary = "thresholding at N", .handler = &TForm1::Thresholding1Click, .field = &TForm1::Thresholding1},
    {.item = "Histogramequalization1", .caption = "Histogram equalization", .title = "Histogram equalization", .menu = &kPreprocessMenu,
     .batchWord = "equalize", .reads = Reads::WorkingImage, .goes = Goes::View, .opensFirst = false,
     .prompt = nullptr, .op = Compute{[](const OpInput &in) { return equalizeHistogram(in.source, in.progress); }},
     .summary = "histogram equalization", .handler = &TForm1::Histogramequalization1Click,
     .field = &TForm1::Histogramequalization1},

    {.item = "Prewitt1", .caption = "Prewitt", .title = "Prewitt edges", .menu = &kEdgeMenu, .batchWord = "prewitt",
     .reads = Reads::WorkingImage, .goes = Goes::View, .opensFirst = false, .prompt = nullptr,
     .op = Compute{[](const OpInput &in) { return prewitt(in.source, in.progress); }},
     .summary = "Prewitt edges", .handler = &TForm1::Prewitt1Click, .field = &TForm1::Prewitt1},

    {.item = "Labelingbinary1", .caption = "Binary Image Labeling", .title = "Labeling", .menu = &kSegmentationMenu,
     .batchWord = "label", .reads = Reads::LoadedImage, .goes = Goes::View, .opensFirst = false,
     .prompt = nullptr, .op = Label{[](const PixelRows &source, Progress *progress) { return labelRegions(source, progress); }},
     .summary = "binary image labeling", .handler = &TForm1::LabelingbinaryClick,
     .field = &TForm1::Labelingbinary1},
};

// A row's columns must agree with the shape of its op.
constexpr bool consistent(const Command &c)
{
    // An empty op is allowed only where both columns say that no picture is involved, as in the
    // File rows.
    if (std::holds_alternative<std::monostate>(c.op))
        return c.reads == Reads::Nothing && c.goes == Goes::Nowhere; // its handler does the work
    // From here on the op is a real one and needs a picture as its source.
    if (c.reads == Reads::Nothing)
        return false;
    if (std::holds_alternative<Rewrite>(c.op))
        return c.goes == Goes::WorkingImage;
    // A Compute returns a new picture and leaves the working image alone, so it may only be shown,
    // with or without resizing the view.
    if (std::holds_alternative<Compute>(c.op))
        return c.goes == Goes::View || c.goes == Goes::SizedView;
    // Only Label is left at this point. A new shape added to Op would also land here and be
    // checked as a Label, so give it its own test above.
    return c.goes == Goes::View; // labels are painted over the view
}
// A mismatched row stops the build: a Compute with Goes::WorkingImage, for example, does not
// compile. Only op, reads and goes are checked; repeated item names or batch words would pass.
static_assert(std::all_of(std::begin(kCommands), std::end(kCommands), consistent));

} // namespace

// The span looks into the static table, so it and pointers to its rows stay valid for the whole
// run, and a row's address can serve as its identity.
std::span<const Command> commands()
{
    return kCommands;
}

// The platform's own bindings win, and there may be several; keys is used only when there are
// none. Close, for example, gets Ctrl+Q on a platform that binds nothing to Quit. A command with
// UnknownKey and null keys ends with an empty list.
QList<QKeySequence> shortcuts(const Command &command)
{
    QList<QKeySequence> keys = QKeySequence::keyBindings(command.standardKey);
    // PortableText reads key names such as "Ctrl" the same way in every interface language, which
    // the table's fixed strings rely on.
    if (keys.isEmpty() && command.keys)
        keys << QKeySequence(QString::fromLatin1(command.keys), QKeySequence::PortableText);
    return keys;
}

// The match is exact and case-sensitive, and the first row wins, so item names must be unique. The
// table is a plain array, so the iterator found is already the pointer to return; the end becomes
// null, which callers must check.
const Command *commandByItem(const QString &item)
{
    const auto found = std::find_if(std::begin(kCommands), std::end(kCommands),
                                    [&item](const Command &c) { return item == QLatin1String(c.item); });
    return found == std::end(kCommands) ? nullptr : found;
}

// Words match exactly, so "zero-order" finds its row and "Zero-Order" gives null.
const Command *commandByWord(const QString &word)
{
    const auto found = std::find_if(std::begin(kCommands), std::end(kCommands), [&word](const Command &c) {
        // Close has no batch word. Without the null test, an empty word would find it, because
        // QLatin1String makes an empty string of a null pointer.
        return c.batchWord && word == QLatin1String(c.batchWord);
    });
    return found == std::end(kCommands) ? nullptr : found;
}

} // namespace pixtarel
