/*
 * Describes the program's commands as one constant table, a row each, and answers questions about
 * them from it. A row ties a menu entry and a batch word to the picture the command reads, the
 * place its result goes, the function that computes it and the one that explains a pixel of it.
 * The compiler checks the rows for agreement and order, so the lookups further down can index or
 * search the table without checks of their own. The text functions build titles, menu paths and
 * descriptions from a row and the number typed. Nothing here changes at run time, so no call
 * depends on an earlier one.
 */
#include "document/Commands.h"

#include "ops/enlarge/EnlargedSize.h"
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

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <iterator>

namespace pixtarel {

// The last field is the parent menu, null at the top level. Only Enlargement has one, which is how
// menuPath comes to put Preprocess before it. Rows of kCommands hold the addresses of these
// objects, so they must be objects with static storage and not temporaries.
constinit const Menu kFileMenu{"Nfile", "File", nullptr};
constinit const Menu kPreprocessMenu{"N4", "Preprocess", nullptr};
constinit const Menu kEnlargementMenu{"Enlargement1", "Enlargement", &kPreprocessMenu};
constinit const Menu kEdgeMenu{"Edgedetection1", "Edge detection", nullptr};
constinit const Menu kSegmentationMenu{"Segmentation1", "Segmentation", nullptr};
constinit const Menu kEditMenu{"EditMenu1", "Edit", nullptr};

namespace {

// The prompts: enter the magnification factor, the threshold value, the
// number of noise points.
constexpr const char *kFactorTip =
    "Factor: a whole number, 2 or more, to enlarge by (1 leaves the picture as it is)";
// Rows point at these prompts. A null prompt in a row means the command takes no number:
// parameterOf then returns nothing, and the words that redo a step carry no "=N".
constexpr Prompt kZeroOrderPrompt{"輸入倍數大小:", true, false, kFactorTip};
constexpr Prompt kFirstOrderPrompt{"輸入倍數大小:", true, false, kFactorTip};
constexpr Prompt kThresholdPrompt{"輸入分界值:", false, true,
                                  "Threshold: a whole number; pixels whose mean of red, green and blue is above it "
                                  "turn white, the others black"};
constexpr Prompt kNoisePrompt{"輸入雜訊點數:", false, false,
                              "Impulse noise: how many points to set to black or white, at random places "
                              "(a place drawn twice keeps its last colour)"};

// Both factors are widened to unsigned 64 bits before multiplying, so the product isn't formed in
// int. Width and height must not be negative: the cast would turn a negative one into a huge
// count. A 640 x 480 table gives 307200 times kBytesPerPixel.
std::uint64_t tableBytes(std::int64_t width, std::int64_t height)
{
    return static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) * kBytesPerPixel;
}

// An enlargement makes one table of the enlarged size.
std::optional<std::uint64_t> enlargedBytes(int width, int height, Typed typed)
{
    // Whatever std::exception arises while the factor or the size is worked out ends as an empty
    // result, so the caller learns that there is no size to give and has no exception to handle.
    try {
        // The integer form wins when it isn't 0; otherwise the factor is derived from the single
        // precision form. With 3 in typed.integer, a picture of 100 x 50 is sized by enlargedSize
        // for factor 3 and typed.single isn't looked at. titleOf chooses between the two forms in
        // a similar way.
        const std::int64_t factor = typed.integer != 0 ? typed.integer : wholeFactor(typed.single);
        const EnlargedSize size = enlargedSize(width, height, factor);
        return tableBytes(size.width, size.height);
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

// Labeling takes no number, yet the Typed parameter has to stay: the function is stored in the
// same newBytes column as enlargedBytes and must share its signature. Unlike that one, it has an
// answer for every size.
std::optional<std::uint64_t> labelBytes(int width, int height, Typed)
{
    // Both tables are counted at kBytesPerPixel a pixel, so a 100 x 100 picture needs 20000 times
    // that.
    return 2 * tableBytes(width, height); // the labels and their colours
}

// The rows stand in the order of CommandId, because command() uses the id as an index. The
// alternative held by op says how a command runs: Rewrite changes the working table it is handed,
// Compute returns a new table, Label returns a labeling. Rewrite rows that read the loaded image
// take it from in.source and write into working; those that read the working image use working
// alone. A row with inPlace offers a second way to the result, written over the table it reads. A
// new row has to satisfy consistent() and inPlace() or the build stops.
constexpr Command kCommands[] = {
    {.id = CommandId::Open, .kind = Kind::Open, .item = "Nopen", .caption = "Open", .name = "Open", .title = "", .menu = &kFileMenu,
     .batchWord = "open", .reads = Reads::Nothing, .goes = Goes::Nowhere, .opensFirst = false, .prompt = nullptr,
     .op = {}, .newBytes = nullptr, .summary = "opens FILE as File, Open does", .standardKey = StandardKey::Open,
     .keys = "Ctrl+O"},
    {.id = CommandId::Save, .kind = Kind::Save, .item = "Save1", .caption = "Save", .name = "Save", .title = "", .menu = &kFileMenu,
     .batchWord = "save", .reads = Reads::Nothing, .goes = Goes::Nowhere, .opensFirst = false, .prompt = nullptr,
     .op = {}, .newBytes = nullptr,
     .summary = "saves what the result view shows; FILE's extension picks the format\n"
                "(.bmp, .png, ...), and none is added",
     .standardKey = StandardKey::Save, .keys = "Ctrl+S"},
    {.id = CommandId::ExportRegions, .kind = Kind::ExportRegions, .item = "ExportRegions1",
     .caption = "Export Regions…", .name = "Export Regions", .title = "", .menu = &kFileMenu, .batchWord = "regions", .reads = Reads::Nothing,
     .goes = Goes::Nowhere, .opensFirst = false, .prompt = nullptr, .op = {}, .newBytes = nullptr,
     .summary = "writes the regions of the labeling the result view shows to FILE as\n"
                "comma-separated values: number, label, colour, area, box, centroid"},
    {.id = CommandId::Close, .kind = Kind::Close, .item = "N3", .caption = "Close", .name = "Close", .title = "", .menu = &kFileMenu,
     .batchWord = nullptr, .reads = Reads::Nothing, .goes = Goes::Nowhere, .opensFirst = false, .prompt = nullptr,
     .op = {}, .newBytes = nullptr, .summary = "", .standardKey = StandardKey::Quit, .keys = "Ctrl+Q"},

    {.id = CommandId::AddNoise, .kind = Kind::Operation, .item = "Addnoise1", .caption = "Add gausian noise", .name = "Impulse noise",
     .title = "Impulse noise, %1 points", .menu = &kPreprocessMenu, .batchWord = "noise",
     .reads = Reads::WorkingImage, .goes = Goes::WorkingImage, .opensFirst = false, .prompt = &kNoisePrompt,
     .op = Rewrite{[](const OpInput &in, PixelRows &working) {
         // Noise takes its count from typed.whole, where thresholding and zero order work with
         // typed.integer. titleOf and parameterOf single this command out for the same reason, so
         // the three have to change together.
         addImpulseNoise(working, in.typed.whole, in.seed(), in.progress);
     }},
     .newBytes = nullptr, .summary = "impulse noise: N points set to black or white",
     .explain = [](const ExplainInput &in, int x, int y) {
         // The explanation needs the count and the seed of the run itself, since another seed
         // would give other places and colours. Seed 0 stands in when the input carries none.
         return explainNoise(in.read, in.typed.whole, in.seed.value_or(0), x, y, in.progress);
     }},
    {.id = CommandId::Igs, .kind = Kind::Operation, .item = "IGSquantization1", .caption = "IGS quantization", .name = "IGS quantization",
     .title = "IGS quantization", .menu = &kPreprocessMenu, .batchWord = "igs", .reads = Reads::LoadedImage,
     .goes = Goes::WorkingImage, .opensFirst = true, .prompt = nullptr,
     .op = Rewrite{[](const OpInput &in, PixelRows &working) { igsQuantize(in.source, working, in.progress); }},
     .newBytes = nullptr, .summary = "IGS quantization",
     .explain = [](const ExplainInput &in, int x, int y) { return explainIgs(in.read, x, y); }},
    {.id = CommandId::Uniform, .kind = Kind::Operation, .item = "Generalquantization",
     .caption = "Uniform quantization", .name = "Uniform quantization", .title = "Uniform quantization", .menu = &kPreprocessMenu,
     .batchWord = "uniform", .reads = Reads::LoadedImage, .goes = Goes::WorkingImage, .opensFirst = true,
     .prompt = nullptr,
     .op = Rewrite{[](const OpInput &in, PixelRows &working) { uniformQuantize(in.source, working, in.progress); }},
     .newBytes = nullptr, .summary = "uniform quantization",
     .explain = [](const ExplainInput &in, int x, int y) { return explainUniform(in.read, x, y); }},
    {.id = CommandId::Complement, .kind = Kind::Operation, .item = "Complement1", .caption = "Complement", .name = "Complement",
     .title = "Complement", .menu = &kPreprocessMenu, .batchWord = "complement", .reads = Reads::WorkingImage,
     .goes = Goes::WorkingImage, .opensFirst = false, .prompt = nullptr,
     .op = Rewrite{[](const OpInput &in, PixelRows &working) { complement(working, in.progress); }},
     .newBytes = nullptr, .summary = "complement",
     .explain = [](const ExplainInput &in, int x, int y) { return explainComplement(in.read, x, y); }},
    {.id = CommandId::Mean, .kind = Kind::Operation, .item = "Meanfilter1", .caption = "Mean filter", .name = "Mean filter",
     .title = "Mean filter", .menu = &kPreprocessMenu, .batchWord = "mean", .reads = Reads::WorkingImage,
     .goes = Goes::View, .opensFirst = false, .prompt = nullptr,
     .op = Compute{[](const OpInput &in) { return meanFilter(in.source, in.progress); }}, .newBytes = nullptr,
     .summary = "3 x 3 mean filter",
     .explain = [](const ExplainInput &in, int x, int y) { return explainMean(in.read, x, y); },
     .inPlace = [](PixelRows &table, Progress *progress) { meanFilterInPlace(table, progress); }},
    {.id = CommandId::Midpoint, .kind = Kind::Operation, .item = "Midpointfiliter1", .caption = "Midpoint filiter", .name = "Midpoint filter",
     .title = "Midpoint filter", .menu = &kPreprocessMenu, .batchWord = "midpoint", .reads = Reads::WorkingImage,
     .goes = Goes::View, .opensFirst = false, .prompt = nullptr,
     .op = Compute{[](const OpInput &in) { return midpointFilter(in.source, in.progress); }}, .newBytes = nullptr,
     .summary = "3 x 3 midpoint filter",
     .explain = [](const ExplainInput &in, int x, int y) { return explainMidpoint(in.read, x, y); },
     .inPlace = [](PixelRows &table, Progress *progress) { midpointFilterInPlace(table, progress); }},
    {.id = CommandId::Median, .kind = Kind::Operation, .item = "Mediamfilter1", .caption = "Mediam filter", .name = "Median filter",
     .title = "Median filter", .menu = &kPreprocessMenu, .batchWord = "median", .reads = Reads::LoadedImage,
     .goes = Goes::View, .opensFirst = false, .prompt = nullptr,
     .op = Compute{[](const OpInput &in) { return medianFilter(in.source, in.progress); }}, .newBytes = nullptr,
     .summary = "3 x 3 median filter",
     .explain = [](const ExplainInput &in, int x, int y) { return explainMedian(in.read, x, y); },
     .inPlace = [](PixelRows &table, Progress *progress) { medianFilterInPlace(table, progress); }},
    {.id = CommandId::ZeroOrder, .kind = Kind::Operation, .item = "ZeroOrder1", .caption = "Zero Order", .name = "Zero order",
     .title = "Zero order ×%1", .menu = &kEnlargementMenu, .batchWord = "zero-order", .reads = Reads::WorkingImage,
     .goes = Goes::SizedView, .opensFirst = false, .prompt = &kZeroOrderPrompt,
     .op = Compute{[](const OpInput &in) { return enlargeZeroOrder(in.source, in.typed.integer, in.progress); }},
     .newBytes = enlargedBytes, .summary = "zero-order enlargement by N",
     .explain = [](const ExplainInput &in, int x, int y) { return explainZeroOrder(in.read, in.typed.integer, x, y); }},
    {.id = CommandId::FirstOrder, .kind = Kind::Operation, .item = "FirstOrder1", .caption = "First Order", .name = "First order",
     .title = "First order ×%1", .menu = &kEnlargementMenu, .batchWord = "first-order", .reads = Reads::WorkingImage,
     .goes = Goes::SizedView, .opensFirst = false, .prompt = &kFirstOrderPrompt,
     .op = Compute{[](const OpInput &in) {
         // First order is given the number in two forms, single precision and whole, while zero
         // order gets typed.integer alone.
         return enlargeFirstOrder(in.source, in.typed.single, in.typed.whole, in.progress);
     }},
     .newBytes = enlargedBytes, .summary = "first-order enlargement by N",
     .explain = [](const ExplainInput &in, int x, int y) {
         // The explanation works from the integer form of the factor, not from the two forms the
         // run was given.
         return explainFirstOrder(in.read, in.typed.integer, x, y);
     }},
    {.id = CommandId::Threshold, .kind = Kind::Operation, .item = "Thresholding1", .caption = "Thresholding", .name = "Thresholding",
     .title = "Thresholding at %1", .menu = &kPreprocessMenu, .batchWord = "threshold", .reads = Reads::WorkingImage,
     .goes = Goes::WorkingImage, .opensFirst = false, .prompt = &kThresholdPrompt,
     .op = Rewrite{[](const OpInput &in, PixelRows &working) { threshold(working, in.typed.integer, in.progress); }},
     .newBytes = nullptr, .summary = "thresholding at N",
     .explain = [](const ExplainInput &in, int x, int y) {
         // The run compares with typed.integer, so the explanation gets that same value as its
         // threshold. The number as typed goes along separately, as the last argument.
         return explainThreshold(in.read, in.typed.integer, x, y, in.typed.whole);
     }},
    {.id = CommandId::Equalize, .kind = Kind::Operation, .item = "Histogramequalization1",
     .caption = "Histogram equalization", .name = "Histogram equalization", .title = "Histogram equalization", .menu = &kPreprocessMenu,
     .batchWord = "equalize", .reads = Reads::WorkingImage, .goes = Goes::View, .opensFirst = false,
     .prompt = nullptr, .op = Compute{[](const OpInput &in) { return equalizeHistogram(in.source, in.progress); }},
     .newBytes = nullptr, .summary = "histogram equalization",
     .explain = [](const ExplainInput &in, int x, int y) { return explainEqualization(in.read, in.counts(), x, y); },
     .inPlace = [](PixelRows &table, Progress *progress) { equalizeHistogramInPlace(table, progress); }},

    {.id = CommandId::Prewitt, .kind = Kind::Operation, .item = "Prewitt1", .caption = "Prewitt", .name = "Prewitt edges",
     .title = "Prewitt edges", .menu = &kEdgeMenu, .batchWord = "prewitt", .reads = Reads::WorkingImage,
     .goes = Goes::View, .opensFirst = false, .prompt = nullptr,
     .op = Compute{[](const OpInput &in) { return prewitt(in.source, in.progress); }}, .newBytes = nullptr,
     .summary = "Prewitt edges",
     .explain = [](const ExplainInput &in, int x, int y) { return explainPrewitt(in.read, x, y); },
     .inPlace = [](PixelRows &table, Progress *progress) { prewittInPlace(table, progress); }},

    {.id = CommandId::Label, .kind = Kind::Operation, .item = "Labelingbinary1", .caption = "Binary Image Labeling", .name = "Labeling",
     .title = "Labeling", .menu = &kSegmentationMenu, .batchWord = "label", .reads = Reads::LoadedImage,
     .goes = Goes::View, .opensFirst = false, .prompt = nullptr,
     .op = Label{[](const PixelRows &source, Progress *progress) { return labelRegions(source, progress); }},
     .newBytes = labelBytes, .summary = "binary image labeling",
     .explain = [](const ExplainInput &in, int x, int y) {
         // This is the one explanation that doesn't look at in.read: it works from the finished
         // labeling and its trace. The result is dereferenced here, so labels() has to deliver
         // one.
         return explainLabel(*in.labels().result, in.labels().trace, x, y);
     }},

    {.id = CommandId::UseResult, .kind = Kind::UseResult, .item = "UseResult1", .caption = "Use Result as Picture", .name = "Use Result as Picture",
     .title = "", .menu = &kEditMenu, .batchWord = "use-result", .reads = Reads::Nothing, .goes = Goes::Nowhere,
     .opensFirst = false, .prompt = nullptr, .op = {}, .newBytes = nullptr,
     .summary = "makes what the result view shows the picture as loaded and the working\n"
                "image, as if it had been opened: the steps after it read it",
     .keys = "Ctrl+U"},
};

// A row's columns must agree with its kind and the shape of its op, and
// each row must sit at the place its id names.
constexpr bool consistent(const Command &c)
{
    // Commands that aren't operations leave through here. They must have an empty op, read nothing
    // and go nowhere, and they need no explanation, so the checks below are for operations only.
    if (c.kind != Kind::Operation)
        return std::holds_alternative<std::monostate>(c.op) && c.reads == Reads::Nothing && c.goes == Goes::Nowhere;
    // Each operation must name the picture it reads and have an explanation, so code that has an
    // operation's row can call explain without testing for it.
    if (c.reads == Reads::Nothing || !c.explain)
        return false;
    // Written over what it read, a result must be the picture's size.
    if (c.inPlace && !(std::holds_alternative<Compute>(c.op) && c.goes == Goes::View))
        return false;
    // A Rewrite changes the working table directly, so the working image is the only place its
    // result can go.
    if (std::holds_alternative<Rewrite>(c.op))
        return c.goes == Goes::WorkingImage;
    // A Compute leaves its source alone and returns a table, which goes to the view. SizedView is
    // what the two enlargements use, whose result can differ in size from the picture.
    if (std::holds_alternative<Compute>(c.op))
        return c.goes == Goes::View || c.goes == Goes::SizedView;
    // An operation whose op was left empty also ends here and is refused, as it holds none of the
    // three alternatives.
    return std::holds_alternative<Label>(c.op) && c.goes == Goes::View; // labels are painted over the view
}

// Tells whether row i has the id with value i, for all rows. AddNoise stands fifth, for example,
// so its id must be 4. If two rows were swapped, command() would hand out the wrong one for both
// ids. It is unrelated to the inPlace column of a row.
constexpr bool inPlace()
{
    for (std::size_t i = 0; i < std::size(kCommands); ++i)
        if (static_cast<std::size_t>(kCommands[i].id) != i)
            return false;
    return true;
}

static_assert(std::all_of(std::begin(kCommands), std::end(kCommands), consistent));
// The count is checked as well because inPlace() looks only at rows that exist: an id added at the
// end without a row would pass it, and command() would then read past the table.
static_assert(inPlace() && std::size(kCommands) == kCommandCount);

} // namespace

// The span views the static table itself, in CommandId order, and stays valid for the whole run of
// the program.
std::span<const Command> commands()
{
    return kCommands;
}

// There is no range check, so id must be one of the enumerators; the assertions above guarantee
// that each of those has its row. The reference is to the static table and can be kept.
const Command &command(CommandId id)
{
    return kCommands[static_cast<std::size_t>(id)];
}

// Finds a row by its item name, compared exactly and with case, or returns null when none has it.
// The pointer leads into the static table, so the caller doesn't own it.
const Command *commandByItem(const QString &item)
{
    const auto found = std::find_if(std::begin(kCommands), std::end(kCommands),
                                    [&item](const Command &c) { return item == QLatin1String(c.item); });
    return found == std::end(kCommands) ? nullptr : found;
}

const Command *commandByWord(const QString &word)
{
    const auto found = std::find_if(std::begin(kCommands), std::end(kCommands), [&word](const Command &c) {
        // Close has no batch word. The null test passes over it, so that no word, not even an
        // empty one, can select it.
        return c.batchWord && word == QLatin1String(c.batchWord);
    });
    return found == std::end(kCommands) ? nullptr : found;
}

// Builds the heading of a result by putting the number into the row's title: noise with 500 points
// gives "Impulse noise, 500 points", zero order by 3 gives "Zero order ×3". If typed.integer is 0
// but typed.single isn't, the single precision value is shown, so 0.25 appears as 0.25 and not as
// 0.
QString titleOf(const Command &command, Typed typed)
{
    QString title = QString::fromUtf8(command.title);
    // The rows with an empty title are those that aren't operations; they are called by their
    // name, whatever was typed.
    if (title.isEmpty())
        return QString::fromUtf8(command.name);
    // The value the command works with: noise counts the points as typed;
    // the others take it through single precision.
    if (title.contains(QLatin1String("%1")))
        title = title.arg(command.id == CommandId::AddNoise                  ? QString::number(typed.whole)
                          : typed.integer != 0 || typed.single == 0 ? QString::number(typed.integer)
                                                                    : QString::number(typed.single));
    return title;
}

// Starts from the command's own caption and puts each menu in front while climbing to the top.
// Zero Order becomes "Enlargement › Zero Order" and then "Preprocess › Enlargement › Zero Order".
// The climb ends at a null parent, so the menus must not form a ring.
QString menuPath(const Command &command)
{
    QString path = QString::fromUtf8(command.caption);
    for (const Menu *menu = command.menu; menu; menu = menu->parent)
        path = QString::fromUtf8(menu->caption) + QStringLiteral(" › ") + path;
    return path;
}

const char *readsName(Reads reads)
{
    // Without a default case, a compiler that warns about unhandled enumerators can point here
    // when Reads grows. Nothing leaves the switch and gets the empty string, never null.
    switch (reads) {
    case Reads::LoadedImage: return "as loaded";
    case Reads::WorkingImage: return "working";
    case Reads::Nothing: break;
    }
    return "";
}

// An empty result means that the command takes no number, which differs from a typed 0:
// thresholding at 0 returns 0. Noise returns the count as typed, the others the integer form they
// work with.
std::optional<std::int64_t> parameterOf(const Command &command, Typed typed)
{
    if (!command.prompt)
        return std::nullopt;
    return command.id == CommandId::AddNoise ? typed.whole : typed.integer;
}

// Describes a step in words, such as "Median filter of the image as loaded" or "Thresholding at
// 128 of the working image". It suits operations and Use Result: any other row would be described
// as working on the working image, since only LoadedImage is told apart.
QString storyOf(const Command &command, Typed typed)
{
    // This has to come before the general case, because the row reads Nothing and would otherwise
    // be said to be of the working image.
    if (command.kind == Kind::UseResult)
        return QStringLiteral("The result used as the picture");
    const QString title = titleOf(command, typed);
    return title + (command.reads == Reads::LoadedImage ? QStringLiteral(" of the image as loaded")
                                                        : QStringLiteral(" of the working image"));
}

} // namespace pixtarel
