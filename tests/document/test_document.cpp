// The document on its own: what each command reads and writes, what the
// right view holds, the steps recorded, and that a refused or cancelled
// command changes nothing.
#include "document/Document.h"

#include "document/BatchLine.h"
#include "core/PixelBlock.h"

#include "SameTables.h"

#include "ops/enlarge/ZeroOrder.h"
#include "ops/filters/MeanFilter.h"
#include "ops/filters/MedianFilter.h"
#include "ops/point/Complement.h"
#include "ops/point/ImpulseNoise.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <stdexcept>
#include <array>
#include <thread>

namespace pixtarel {
namespace {

using kit::sameBytes;
using kit::sameColours;

PixelRows picture(int width, int height, std::uint8_t fourth = 0xFF)
{
    PixelRows table(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t *p = table[y] + 4 * x;
            p[kBlue] = static_cast<std::uint8_t>(17 * x + 3 * y);
            p[kGreen] = static_cast<std::uint8_t>(40 * y + x);
            p[kRed] = static_cast<std::uint8_t>(x * y * 7);
            p[kFourth] = fourth;
        }
    return table;
}

// Runs work here, to its end.
bool runHere(const std::function<void(Progress &)> &work, bool)
{
    Progress progress;
    work(progress);
    return true;
}

Document opened(const PixelRows &table)
{
    Document document;
    document.noiseSeed = [] { return 99u; };
    document.freeMemory = [] { return UINT64_MAX; };
    document.open(QStringLiteral("in.bmp"), [&] { return table.clone(); });
    return document;
}

const Command &row(CommandId id)
{
    return command(id);
}

TEST(Document, OpenSharesOnePictureAndStartsTheStepsAnew)
{
    const PixelRows table = picture(5, 4);
    Document document = opened(table);
    EXPECT_TRUE(document.imageLoaded());
    EXPECT_EQ(document.width(), 5);
    EXPECT_EQ(document.height(), 4);
    EXPECT_TRUE(document.working().sharesWith(document.loaded()));
    EXPECT_TRUE(document.rightView().sharesWith(document.loaded()));
    EXPECT_EQ(document.rightStory(), QStringLiteral("the image as loaded"));

    ASSERT_TRUE(document.run(row(CommandId::Complement), {}, runHere));
    EXPECT_EQ(document.steps().size(), 1u);
    document.open(QStringLiteral("again.bmp"), [&] { return table.clone(); });
    EXPECT_TRUE(document.steps().empty());
    EXPECT_EQ(document.path(), QStringLiteral("again.bmp"));
}

TEST(Document, AFileThatCannotBeReadKeepsThePictureButCountsAsLoaded)
{
    Document unopened;
    EXPECT_THROW(unopened.open(QStringLiteral("bad.bmp"), []() -> PixelRows { throw std::runtime_error("bad"); }),
                 std::runtime_error);
    EXPECT_TRUE(unopened.imageLoaded()); // as File, Open marks it before reading
    EXPECT_EQ(unopened.width(), 0);

    const PixelRows table = picture(3, 2);
    Document document = opened(table);
    EXPECT_THROW(document.open(QStringLiteral("bad.bmp"), []() -> PixelRows { throw std::runtime_error("bad"); }),
                 std::runtime_error);
    EXPECT_TRUE(sameBytes(document.loaded(), table));
    EXPECT_EQ(document.path(), QStringLiteral("in.bmp"));
}

// Which picture each kind of command reads and where its result goes.
TEST(Document, EachCommandReadsAndWritesWhereItsRowSays)
{
    const PixelRows table = picture(6, 5);
    Document document = opened(table);

    ASSERT_TRUE(document.run(row(CommandId::Complement), {}, runHere));
    PixelRows complemented = table.clone();
    complement(complemented);
    EXPECT_TRUE(sameBytes(document.working(), complemented));
    EXPECT_TRUE(sameBytes(document.loaded(), table));
    EXPECT_TRUE(sameColours(document.rightView(), complemented));

    // The mean filter reads the working image and is only shown.
    ASSERT_TRUE(document.run(row(CommandId::Mean), {}, runHere));
    EXPECT_TRUE(sameColours(document.rightView(), meanFilter(complemented)));
    EXPECT_TRUE(sameBytes(document.working(), complemented));

    // The median reads the picture as loaded.
    ASSERT_TRUE(document.run(row(CommandId::Median), {}, runHere));
    Document fresh = opened(table);
    ASSERT_TRUE(fresh.run(row(CommandId::Median), {}, runHere));
    EXPECT_TRUE(sameColours(document.rightView(), fresh.rightView()));

    ASSERT_EQ(document.steps().size(), 3u);
    EXPECT_EQ(document.steps()[2].story(), QStringLiteral("Median filter of the image as loaded"));
    EXPECT_EQ(document.rightStory(), QStringLiteral("Median filter of the image as loaded"));
}

// After an enlargement the right view is larger than the picture: a later
// result covers its top-left corner only, and the rest stays.
TEST(Document, ALaterResultCoversOnlyTheTopLeftOfAnEnlargement)
{
    const PixelRows table = picture(4, 3);
    Document document = opened(table);
    ASSERT_TRUE(document.run(row(CommandId::ZeroOrder), Typed::of(2), runHere));
    const PixelRows enlarged = enlargeZeroOrder(table, 2);
    EXPECT_TRUE(sameColours(document.rightView(), enlarged));
    EXPECT_EQ(document.steps().back().width, enlarged.width());
    EXPECT_TRUE(sameBytes(document.working(), table));

    ASSERT_TRUE(document.run(row(CommandId::Complement), {}, runHere));
    PixelRows complemented = table.clone();
    complement(complemented);
    const PixelRows &right = document.rightView();
    ASSERT_EQ(right.width(), enlarged.width());
    for (int y = 0; y < right.height(); ++y)
        for (int x = 0; x < right.width(); ++x) {
            const PixelRows &from = x < 4 && y < 3 ? complemented : enlarged;
            ASSERT_EQ(std::memcmp(right[y] + 4 * x, from[y] + 4 * x, 3), 0) << x << ", " << y;
            ASSERT_EQ(right[y][4 * x + kFourth], 0xFF) << "shown pixels are opaque";
        }
    EXPECT_TRUE(sameColours(enlarged, enlargeZeroOrder(table, 2))); // the enlargement itself untouched
}

TEST(Document, NoiseRecordsTheSeedItDrew)
{
    const PixelRows table = picture(8, 8);
    Document document = opened(table);
    ASSERT_TRUE(document.run(row(CommandId::AddNoise), Typed::of(20), runHere));
    ASSERT_TRUE(document.run(row(CommandId::Complement), {}, runHere));
    ASSERT_EQ(document.steps().size(), 2u);
    EXPECT_EQ(document.steps()[0].seed, std::optional<std::uint32_t>(99));
    EXPECT_EQ(document.steps()[0].typed.whole, 20);
    EXPECT_FALSE(document.steps()[1].seed);

    PixelRows noisy = table.clone();
    addImpulseNoise(noisy, 20, 99);
    complement(noisy);
    EXPECT_TRUE(sameBytes(document.working(), noisy));
}

TEST(Document, LabelingCountsItsRegions)
{
    PixelRows table = picture(3, 1);
    for (int x = 0; x < 3; ++x)
        std::memset(table[0] + 4 * x, x == 1 ? 200 : 10, 3); // A B A: three regions
    Document document = opened(table);
    ASSERT_TRUE(document.run(row(CommandId::Label), {}, runHere));
    const Step &step = document.steps().back();
    ASSERT_TRUE(step.labels);
    EXPECT_EQ(step.labels->regionCount(), 3);
    EXPECT_EQ(labelNumberText(*step.labels), QStringLiteral("Label number: 2"));
    EXPECT_EQ(step.story(), QStringLiteral("Labeling of the image as loaded: 3 regions"));
}

// Refused or cancelled, a command leaves no trace: tables, right view, steps.
TEST(Document, ARefusedOrCancelledCommandChangesNothing)
{
    const PixelRows table = picture(10, 10);
    Document document = opened(table);
    ASSERT_TRUE(document.run(row(CommandId::Complement), {}, runHere));
    const PixelRows working = document.working().clone();
    const PixelRows right = document.rightView().clone();
    const auto unchanged = [&] {
        EXPECT_TRUE(sameBytes(document.working(), working));
        EXPECT_TRUE(sameBytes(document.rightView(), right));
        EXPECT_EQ(document.steps().size(), 1u);
    };

    document.freeMemory = [] { return std::uint64_t{1000}; };
    { PixelRows large(1024, 1024); } // its block kept for the next table of its size
    ASSERT_GT(keptPixelBlockBytes(), 0u);
    try {
        document.run(row(CommandId::ZeroOrder), Typed::of(3), runHere);
        ADD_FAILURE() << "no refusal";
    } catch (const NotEnoughMemory &refusal) {
        // 32 x 32 pixels of 4 bytes.
        EXPECT_STREQ(refusal.what(), "Not enough memory for Zero order ×3 of the working image: it needs 1 MB, "
                                     "and 0 MB are free.");
    }
    unchanged();
    EXPECT_EQ(keptPixelBlockBytes(), 0u); // given back to the system first
    document.freeMemory = [] { return UINT64_MAX; };

    EXPECT_THROW(document.run(row(CommandId::ZeroOrder), Typed::of(0), runHere), std::invalid_argument);
    unchanged();

    for (CommandId id : {CommandId::Complement, CommandId::Mean, CommandId::ZeroOrder, CommandId::Label}) {
        const auto cancelled = [](const std::function<void(Progress &)> &work, bool) {
            Progress progress;
            progress.cancel();
            try {
                work(progress);
            } catch (const Cancelled &) {
            }
            return false;
        };
        EXPECT_FALSE(document.run(row(id), Typed::of(2), cancelled));
        unchanged();
    }
    EXPECT_THROW(document.run(row(CommandId::Save), {}, runHere), std::invalid_argument);
}

// The last command's explanation ends in what the right view shows, computed
// from the picture the command read, kept as a share of it: an in-place
// command is explained from the values it overwrote.
TEST(Document, ExplainsTheRightViewFromWhatTheLastCommandRead)
{
    const PixelRows table = picture(9, 7);
    for (const Command &command : commands()) {
        if (command.kind != Kind::Operation)
            continue;
        SCOPED_TRACE(command.caption);
        Document document = opened(table);
        ASSERT_TRUE(document.run(row(CommandId::Complement), {}, runHere)); // the working image differs from the loaded
        const PixelRows before = document.working().share();
        ASSERT_TRUE(document.run(command, Typed::of(command.prompt ? 3 : 0), runHere));
        const PixelRows &read = command.reads == Reads::LoadedImage ? document.loaded() : before;
        EXPECT_TRUE(document.lastRead().sharesWith(read));
        const PixelRows &right = document.rightView();
        for (const auto [x, y] : {std::array<int, 2>{0, 0}, {4, 3}, {right.width() - 1, right.height() - 1}, {1, 5}}) {
            const Explanation e = document.explain(x, y);
            ASSERT_TRUE(e.value) << explanationText(e);
            EXPECT_EQ(*e.value, rgbAt(right, x, y)) << x << ", " << y << "\n" << explanationText(e);
            EXPECT_EQ(e.notes.front().rfind(document.rightStory().toStdString(), 0), 0u) << explanationText(e);
        }
    }
}

// Says which pixel it was asked about, from the picture it is handed.
class NamingSource : public PictureSource {
public:
    Explanation explain(const PixelRows &loaded, int x, int y) const override
    {
        Explanation e;
        e.notes.push_back("read from the file at " + placeText(x, y));
        e.value = rgbAt(loaded, x, y);
        return e;
    }
};

// The picture's source explains it while no command has run, in the state
// of its own Open, undone and redone.
TEST(Document, TheSourceOfAnOpenedPictureExplainsItUntilACommandRuns)
{
    const PixelRows table = picture(6, 5);
    Document document;
    document.open(QStringLiteral("in.bmp"), [&] { return OpenedPicture(table.clone(), std::make_shared<NamingSource>()); });
    const auto fromTheFile = [&] {
        const Explanation e = document.explain(4, 3);
        return e.notes.size() == 2 && e.notes[1] == "read from the file at (4, 3)" && e.value == rgbAt(table, 4, 3);
    };
    EXPECT_TRUE(fromTheFile());
    ASSERT_TRUE(document.run(row(CommandId::Complement), {}, runHere));
    EXPECT_FALSE(fromTheFile());
    document.undo();
    EXPECT_TRUE(fromTheFile());
    document.open(QStringLiteral("other.bmp"), [&] { return table.clone(); }); // no source
    EXPECT_FALSE(fromTheFile());
    EXPECT_EQ(*document.explain(4, 3).value, rgbAt(table, 4, 3));
    document.undo();
    EXPECT_TRUE(fromTheFile());
}

TEST(Document, ExplainsPlainlyWhereThereIsNoValueToExplain)
{
    EXPECT_EQ(Document().explain(0, 0).notes,
              std::vector<std::string>{"No picture is open: there is nothing to explain."});

    const PixelRows table = picture(6, 5);
    Document document = opened(table);
    const Explanation loaded = document.explain(2, 1);
    EXPECT_NE(loaded.notes.front().find("No command has run"), std::string::npos);
    EXPECT_EQ(*loaded.value, rgbAt(table, 2, 1));
    EXPECT_FALSE(document.explain(6, 0).value);

    // A mean over a zero-order enlargement paints only the top-left 6 x 5.
    ASSERT_TRUE(document.run(row(CommandId::ZeroOrder), Typed::of(2), runHere));
    ASSERT_TRUE(document.run(row(CommandId::Mean), {}, runHere));
    const Explanation beyond = document.explain(9, 2);
    EXPECT_EQ(beyond.notes, std::vector<std::string>{"Left over from Zero order ×2 of the working image; Mean filter "
                                                     "painted only the top-left 6 × 5; Save writes the whole right "
                                                     "view (13 × 11)."});
    EXPECT_EQ(*beyond.value, rgbAt(document.rightView(), 9, 2));

    // A cancelled command changes nothing and says so before the last one's steps.
    const auto cancelled = [](const std::function<void(Progress &)> &, bool) { return false; };
    EXPECT_FALSE(document.run(row(CommandId::Complement), {}, cancelled));
    const Explanation afterCancel = document.explain(2, 2);
    EXPECT_NE(afterCancel.notes.front().find("cancelled"), std::string::npos);
    EXPECT_EQ(*afterCancel.value, rgbAt(document.rightView(), 2, 2));

    // Undone, the enlargement is explained again, from what it read.
    document.undo();
    EXPECT_NE(document.explain(3, 3).notes.front().find("Zero order ×2"), std::string::npos);
    EXPECT_EQ(*document.explain(3, 3).value, rgbAt(document.rightView(), 3, 3));

    // A picture opened after the command: nothing of it is left to explain.
    document.open(QStringLiteral("other.bmp"), [] { return picture(3, 3); });
    EXPECT_NE(document.explain(1, 1).notes.front().find("No command has run"), std::string::npos);
}

// Keeping what a command read costs nothing until the command writes: the
// complement's read picture is the loaded one, held once.
TEST(History, KeepingWhatWasReadCostsNoTable)
{
    const PixelRows table = picture(16, 16);
    Document document = opened(table);
    ASSERT_TRUE(document.run(row(CommandId::Complement), {}, runHere));
    EXPECT_TRUE(document.lastRead().sharesWith(document.loaded()));
    EXPECT_EQ(document.historyBytes(), 2 * table.bytes());
}

// Everything a state holds, to compare one state with another.
struct Seen {
    PixelRows loaded, working, right;
    QString path;
    std::size_t steps;
    std::optional<std::int32_t> regions;
};

Seen seen(const Document &document)
{
    return {document.loaded().clone(), document.working().clone(), document.rightView().clone(), document.path(),
            document.steps().size(),
            document.count() ? std::optional(document.count()->regionCount()) : std::nullopt};
}

void expectSame(const Seen &a, const Seen &b)
{
    EXPECT_TRUE(sameBytes(a.loaded, b.loaded));
    EXPECT_TRUE(sameBytes(a.working, b.working));
    EXPECT_TRUE(sameBytes(a.right, b.right));
    EXPECT_EQ(a.path, b.path);
    EXPECT_EQ(a.steps, b.steps);
    EXPECT_EQ(a.regions, b.regions);
}

// Undo gives back exactly the state before each command, redo the state
// after, for every command and after an enlargement left a larger view.
TEST(History, UndoAndRedoEveryCommand)
{
    const PixelRows table = picture(9, 7);
    for (const Command &c : commands()) {
        if (c.kind != Kind::Operation)
            continue;
        SCOPED_TRACE(c.item);
        Document document = opened(table);
        ASSERT_TRUE(document.run(row(CommandId::ZeroOrder), Typed::of(2), runHere));
        ASSERT_TRUE(document.run(row(CommandId::Label), {}, runHere));
        ASSERT_TRUE(document.run(row(CommandId::Complement), {}, runHere));
        const Seen before = seen(document);
        ASSERT_TRUE(document.run(c, Typed::of(c.prompt && c.prompt->isThreshold ? 300 : 3), runHere));
        const Seen after = seen(document);

        ASSERT_TRUE(document.canUndo());
        EXPECT_FALSE(document.canRedo());
        document.undo();
        expectSame(seen(document), before);
        EXPECT_TRUE(document.canRedo());
        document.redo();
        expectSame(seen(document), after);
    }
}

TEST(History, UndoingAnOpenBringsThePreviousPictureBack)
{
    const PixelRows first = picture(4, 4);
    Document document = opened(first);
    ASSERT_TRUE(document.run(row(CommandId::Complement), {}, runHere));
    const Seen before = seen(document);
    document.open(QStringLiteral("second.bmp"), [] { return picture(6, 2, 0x10); });
    document.undo();
    expectSame(seen(document), before);

    // Back to before the first Open: nothing loaded.
    document.undo();
    document.undo();
    EXPECT_FALSE(document.canUndo());
    EXPECT_FALSE(document.imageLoaded());
    EXPECT_FALSE(document.loaded().present());

    // A new command drops what was undone.
    document.redo();
    ASSERT_TRUE(document.run(row(CommandId::Mean), {}, runHere));
    EXPECT_FALSE(document.canRedo());
    EXPECT_EQ(document.history().size(), 3u);
}

// Undo and redo swap shared tables: no picture is copied.
TEST(History, StatesShareTheirTables)
{
    const PixelRows table = picture(16, 16);
    Document document = opened(table);
    ASSERT_TRUE(document.run(row(CommandId::Mean), {}, runHere));
    const std::uint8_t *shown = document.rightView()[0];
    document.undo();
    EXPECT_TRUE(document.rightView().sharesWith(document.loaded()));
    document.redo();
    EXPECT_EQ(document.rightView()[0], shown);
    // The mean left the loaded picture and the working image alone: held once.
    EXPECT_EQ(document.historyBytes(), 2 * table.bytes());
}

TEST(History, OldStatesGoPastTheLimitAndTheCurrentOneStays)
{
    const PixelRows table = picture(10, 10); // 400 bytes a table
    Document document = opened(table);
    // The current state alone holds three: the loaded picture, the working
    // image and the one the last complement read.
    document.setHistoryLimit(1300);
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(document.run(row(CommandId::Complement), {}, runHere));
    EXPECT_LE(document.historyBytes(), 1300u);
    EXPECT_GT(document.dropped(), 0);
    EXPECT_EQ(document.steps().size(), 4u); // the steps since Open are the current state's
    PixelRows twice = table.clone();
    complement(twice);
    complement(twice);
    EXPECT_TRUE(sameBytes(document.working(), twice));
    while (document.canUndo())
        document.undo();
    EXPECT_TRUE(document.imageLoaded()); // the empty start was dropped
}

// Labeling keeps a label for every pixel and a row per region: counted
// once, though every later state's steps hold them too.
TEST(History, CountsTheLabelsThatLabelingKeeps)
{
    const PixelRows table = picture(10, 10);
    Document document = opened(table);
    ASSERT_TRUE(document.run(row(CommandId::Label), {}, runHere));
    const std::uint64_t regionRows = document.regions()->table().size() * sizeof(Region);
    // A label a pixel, and a colour a label as painted.
    const std::uint64_t labels =
        100 * sizeof(std::int32_t) + document.regions()->labels.colours.size() * sizeof(std::uint32_t);
    EXPECT_FALSE(document.regions()->labels.colours.empty());
    // The loaded picture (also what labeling read) and the painted regions.
    EXPECT_EQ(document.historyBytes(), 2 * table.bytes() + labels + regionRows);
    ASSERT_TRUE(document.run(row(CommandId::Complement), {}, runHere));
    EXPECT_EQ(document.historyBytes(), 3 * table.bytes() + labels + regionRows);
}

// A noisy photo has about a region per pixel: the rows are made only when
// something asks for them, or with the run while they are wanted.
TEST(History, RegionRowsAreMadeWhenAskedFor)
{
    const PixelRows table = picture(10, 10);
    for (const bool wanted : {false, true}) {
        SCOPED_TRACE(wanted);
        Document document = opened(table);
        document.setRegionTablesWanted(wanted);
        ASSERT_TRUE(document.run(row(CommandId::Label), {}, runHere));
        const std::uint64_t before = 2 * table.bytes() + 100 * sizeof(std::int32_t)
            + document.regions()->labels.colours.size() * sizeof(std::uint32_t);
        const std::uint64_t made = document.historyBytes();
        const std::uint64_t rows = document.regions()->table().size() * sizeof(Region);
        ASSERT_GT(rows, 0u);
        EXPECT_EQ(made, wanted ? before + rows : before);
        EXPECT_EQ(document.historyBytes(), before + rows);
    }
}

// What the current command read is held for its explanation after every
// older state has gone: the bound counts it, and still never drops the
// current state.
TEST(History, TheCurrentStateStaysThoughItAloneIsOverTheLimit)
{
    const PixelRows table = picture(10, 10);
    Document document = opened(table);
    document.setHistoryLimit(1000);
    ASSERT_TRUE(document.run(row(CommandId::Complement), {}, runHere));
    ASSERT_TRUE(document.run(row(CommandId::Complement), {}, runHere));
    EXPECT_EQ(document.history().size(), 1u);
    EXPECT_FALSE(document.canUndo());
    EXPECT_EQ(document.historyBytes(), 3 * table.bytes()); // loaded, working, read
    EXPECT_FALSE(document.lastRead().sharesWith(document.working()));
    PixelRows once = table.clone();
    complement(once);
    EXPECT_TRUE(sameBytes(document.lastRead(), once));
}

// A run that knows nothing later reads the old working image (the batch
// tool's) rewrites it where it lies: the same pixels as with every table
// kept, one table held, none copied. Anything that may still read the old
// one (a later command on the picture as loaded, an explanation, Undo) keeps
// it as before.
TEST(History, ARewriteNothingLaterReadsIsWrittenInPlace)
{
    const PixelRows table = picture(13, 7);
    const std::array<std::pair<CommandId, Typed>, 4> commands = {
        {{CommandId::Complement, {}}, {CommandId::Threshold, Typed::of(300)}, {CommandId::AddNoise, Typed::of(20)},
         {CommandId::Complement, {}}}};
    struct Case {
        const char *why;
        std::uint64_t limit;
        Document::LaterReads later;
        bool inPlace;
    };
    const Case cases[] = {
        {"nothing reads it later", 0, {.loaded = false, .explained = false}, true},
        {"a later command reads the picture as loaded", 0, {.loaded = true, .explained = false}, false},
        {"the command is explained", 0, {.loaded = false, .explained = true}, false},
        {"Undo may bring it back", UINT64_MAX, {.loaded = false, .explained = false}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        Document kept = opened(table);
        kept.setHistoryLimit(c.limit);
        Document planned = opened(table);
        planned.setHistoryLimit(c.limit);
        planned.setLaterReads(c.later);
        for (const auto &[id, typed] : commands) {
            const void *before = planned.working().owner().get();
            ASSERT_TRUE(kept.run(row(id), typed, runHere));
            ASSERT_TRUE(planned.run(row(id), typed, runHere));
            EXPECT_TRUE(sameBytes(planned.working(), kept.working()));
            EXPECT_TRUE(sameBytes(planned.rightView(), kept.rightView()));
            EXPECT_EQ(planned.working().owner().get() == before, c.inPlace);
        }
        if (c.inPlace) {
            EXPECT_EQ(planned.historyBytes(), table.bytes());
        } else {
            EXPECT_EQ(planned.historyBytes(), kept.historyBytes());
            EXPECT_TRUE(sameBytes(planned.loaded(), table));
            EXPECT_TRUE(sameBytes(planned.lastRead(), kept.lastRead()));
        }
    }
}

// A command that shows a result of the picture's size (the 3 x 3 filters,
// equalization) is written over the table it read when nothing later reads
// a picture that names that table: the same pixels shown, no table made.
// Anything that may still read it (a later command on either picture while
// both name it, an explanation, Undo) keeps it as it was.
TEST(History, AFilterNothingLaterReadsIsWrittenOverItsPicture)
{
    const PixelRows table = picture(13, 7, 0x40); // fourth bytes the view must make opaque
    struct Case {
        const char *why;
        std::uint64_t limit;
        Document::LaterReads later;
        bool inPlace;
    };
    const Case cases[] = {
        {"nothing reads it later", 0, {.loaded = false, .explained = false, .working = false}, true},
        {"a later command reads the picture as loaded", 0, {.loaded = true, .explained = false, .working = false},
         false},
        {"a later command reads the working image", 0, {.loaded = false, .explained = false, .working = true}, false},
        {"the command is explained", 0, {.loaded = false, .explained = true, .working = false}, false},
        {"Undo may bring it back", UINT64_MAX, {.loaded = false, .explained = false, .working = false}, false},
    };
    for (const CommandId id :
         {CommandId::Mean, CommandId::Midpoint, CommandId::Median, CommandId::Equalize, CommandId::Prewitt})
        for (const Case &c : cases) {
            SCOPED_TRACE(testing::Message() << row(id).name << ", " << c.why);
            Document kept = opened(table);
            kept.setHistoryLimit(c.limit);
            Document planned = opened(table);
            planned.setHistoryLimit(c.limit);
            planned.setLaterReads(c.later);
            const void *read = planned.loaded().owner().get();
            ASSERT_TRUE(kept.run(row(id), {}, runHere));
            ASSERT_TRUE(planned.run(row(id), {}, runHere));
            EXPECT_TRUE(sameBytes(planned.rightView(), kept.rightView()));
            EXPECT_EQ(planned.rightView().owner().get() == read, c.inPlace);
            EXPECT_EQ(planned.steps().size(), 1u);
            if (c.inPlace) {
                EXPECT_EQ(planned.historyBytes(), table.bytes());
            } else {
                EXPECT_TRUE(sameBytes(planned.loaded(), table));
                EXPECT_TRUE(sameBytes(planned.working(), table));
                EXPECT_TRUE(sameBytes(planned.lastRead(), kept.lastRead()));
            }
        }
}

// When the working image is a table of its own (after IGS), a filter of one
// picture is written in place though the other is read later, and the
// other stays as it was; over an enlargement the result still covers only
// the right view's top-left corner.
TEST(History, AFilterInPlaceLeavesThePictureItDidNotRead)
{
    const PixelRows table = picture(9, 8);
    struct Case {
        CommandId before;
        CommandId id;
        Document::LaterReads later;
    };
    const Case cases[] = {
        {CommandId::Igs, CommandId::Mean, {.loaded = true, .explained = false, .working = false}},
        {CommandId::Igs, CommandId::Median, {.loaded = false, .explained = false, .working = true}},
        {CommandId::ZeroOrder, CommandId::Prewitt, {.loaded = false, .explained = false, .working = false}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << row(c.before).name << ", then " << row(c.id).name);
        Document kept = opened(table);
        kept.setHistoryLimit(0);
        Document planned = opened(table);
        planned.setHistoryLimit(0);
        for (Document *document : {&kept, &planned}) {
            ASSERT_TRUE(document->run(row(c.before), Typed::of(2), runHere));
            if (document == &planned)
                planned.setLaterReads(c.later);
            ASSERT_TRUE(document->run(row(c.id), {}, runHere));
        }
        EXPECT_TRUE(sameBytes(planned.rightView(), kept.rightView()));
        if (c.later.loaded)
            EXPECT_TRUE(sameBytes(planned.loaded(), kept.loaded()));
        if (c.later.working)
            EXPECT_TRUE(sameBytes(planned.working(), kept.working()));
        EXPECT_FALSE(sameBytes(planned.loaded(), kept.loaded()) && sameBytes(planned.working(), kept.working()))
            << "nothing was written in place";
    }
}

// Over an enlargement the rewrite in place still shows only in the right
// view's top-left corner, and the enlargement's table is left as it was.
TEST(History, ARewriteInPlaceOverAnEnlargementCoversItsCorner)
{
    const PixelRows table = picture(6, 5);
    Document kept = opened(table);
    kept.setHistoryLimit(0);
    Document planned = opened(table);
    planned.setHistoryLimit(0);
    for (Document *document : {&kept, &planned}) {
        ASSERT_TRUE(document->run(row(CommandId::ZeroOrder), Typed::of(2), runHere));
        if (document == &planned)
            planned.setLaterReads({.loaded = false, .explained = false});
        ASSERT_TRUE(document->run(row(CommandId::Complement), {}, runHere));
    }
    EXPECT_TRUE(sameBytes(planned.rightView(), kept.rightView()));
    EXPECT_TRUE(sameBytes(planned.working(), kept.working()));
    EXPECT_GT(planned.rightView().width(), planned.working().width()); // the enlargement still shown beyond it
}

TEST(BatchLine, QuotesForAPosixShell)
{
    EXPECT_EQ(shellLine({QStringLiteral("pixtarel-batch"), QStringLiteral("--"), QStringLiteral("/tmp/a b/it's.bmp"),
                         QStringLiteral("noise=5"), QStringLiteral("save=x-result.bmp"), QStringLiteral("$HOME")}),
              QStringLiteral("pixtarel-batch -- '/tmp/a b/it'\\''s.bmp' noise=5 save=x-result.bmp '$HOME'"));
}

TEST(BatchLine, SeedsEachNoiseStepWithTheSeedItDrew)
{
    Document document = opened(picture(4, 4));
    ASSERT_TRUE(document.run(row(CommandId::AddNoise), Typed::of(7), runHere));
    ASSERT_TRUE(document.run(row(CommandId::Threshold), Typed::of(100), runHere));
    ASSERT_TRUE(document.run(row(CommandId::Median), {}, runHere));
    EXPECT_EQ(batchArguments(document, QStringLiteral("out.png")),
              (QStringList{"--", "in.bmp", "seed=99", "noise=7", "threshold=100", "median", "save=out.png"}));
}

TEST(RunBeside, WatchesWhileItWorksAndHearsACancel)
{
    std::atomic<int> watched{0};
    EXPECT_TRUE(runBeside(
        [](Progress &) { std::this_thread::sleep_for(std::chrono::milliseconds(30)); },
        [&](Progress &) { ++watched; }, std::chrono::milliseconds(1)));
    EXPECT_GT(watched.load(), 0);

    // A cancel from the watcher stops the work at its next row.
    EXPECT_FALSE(runBeside(
        [](Progress &progress) {
            for (;;) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                progress.advance();
            }
        },
        [](Progress &progress) { progress.cancel(); }, std::chrono::milliseconds(1)));

    EXPECT_THROW(runBeside([](Progress &) { throw std::length_error("too large"); }, nullptr,
                           std::chrono::milliseconds(1)),
                 std::length_error);
}

// Use Result as Picture: the right view becomes the picture as loaded and the
// working image; the commands after it read it; Undo brings the old picture back.
TEST(Document, UsingTheResultMakesItThePicture)
{
    const PixelRows table = picture(6, 5);
    Document document = opened(table);
    EXPECT_FALSE(document.canUseResult()); // nothing but the picture is shown
    ASSERT_TRUE(document.run(row(CommandId::Threshold), Typed::of(100), runHere));
    const PixelRows thresholded = document.rightView().clone();
    ASSERT_TRUE(document.canUseResult());
    document.useResult();
    EXPECT_FALSE(document.canUseResult());
    EXPECT_TRUE(sameBytes(document.loaded(), thresholded));
    EXPECT_TRUE(sameBytes(document.working(), thresholded));
    EXPECT_EQ(document.pictureName(), QStringLiteral("in.bmp (result)"));
    EXPECT_EQ(document.rightStory(), QStringLiteral("the image as loaded"));
    EXPECT_EQ(document.steps().back().line(), QStringLiteral("Use Result as Picture: shown → as loaded, working"));

    ASSERT_TRUE(document.run(row(CommandId::Median), {}, runHere));
    EXPECT_TRUE(sameBytes(document.rightView(), medianFilter(thresholded)));
    EXPECT_TRUE(document.steps().back().notShownNote.isEmpty());

    document.undo();
    document.undo();
    EXPECT_TRUE(sameBytes(document.loaded(), table));
    EXPECT_EQ(document.pictureName(), QStringLiteral("in.bmp"));
    document.redo();
    EXPECT_TRUE(sameBytes(document.loaded(), thresholded));
}

// A pixel of a result used as the picture is explained as the result was:
// the command that made it, from what that command read.
TEST(Document, AResultUsedIsExplainedAsItWasMade)
{
    Document document = opened(picture(6, 5));
    ASSERT_TRUE(document.run(row(CommandId::Mean), {}, runHere));
    const Explanation before = document.explain(3, 2);
    document.useResult();
    const Explanation after = document.explain(3, 2);
    ASSERT_GE(after.notes.size(), 2u);
    EXPECT_NE(after.notes[0].find("Use Result as Picture"), std::string::npos);
    EXPECT_EQ(std::vector<std::string>(after.notes.begin() + 1, after.notes.end()), before.notes);
    Explanation afterSteps = after, beforeSteps = before; // the steps alone, without the notes
    afterSteps.notes.clear();
    beforeSteps.notes.clear();
    EXPECT_EQ(explanationText(afterSteps), explanationText(beforeSteps));

    // The next result used is explained by the command that made it.
    ASSERT_TRUE(document.run(row(CommandId::Complement), {}, runHere));
    document.useResult();
    EXPECT_NE(explanationText(document.explain(3, 2)).find("Complement of the working image"), std::string::npos);
    EXPECT_LE(document.historyBytes(), 16 * 6 * 5 * kBytesPerPixel); // the kept states' tables, counted
}

// Each command run while the right view shows a result it does not read is
// noted once, with the way to work on that result.
TEST(Document, ACommandThatDoesNotReadTheResultShownIsNoted)
{
    struct Case {
        std::vector<CommandId> before;
        CommandId command;
        const char *note; // what the note starts with; null: no note
    } const cases[] = {
        {{}, CommandId::Label, nullptr},
        {{CommandId::Threshold}, CommandId::Label,
         "Labeling read in.bmp as loaded, not the Thresholding result shown. To run Labeling on that result: "
         "Edit › Use Result as Picture, then Segmentation › Binary Image Labeling again."},
        {{CommandId::AddNoise}, CommandId::Median, "Median filter read in.bmp as loaded, not the Impulse noise"},
        {{CommandId::Threshold}, CommandId::Mean, nullptr}, // the working image is what is shown
        {{CommandId::Threshold, CommandId::Mean}, CommandId::Prewitt,
         "Prewitt edges read the working image, the Thresholding result, not the Mean filter result shown."},
        {{CommandId::Mean}, CommandId::Complement, "Complement read the working image, in.bmp as loaded, not"},
        {{CommandId::Threshold, CommandId::UseResult}, CommandId::Label, nullptr},
        {{CommandId::Threshold, CommandId::UseResult}, CommandId::Mean, nullptr},
        {{CommandId::Mean, CommandId::UseResult, CommandId::Threshold}, CommandId::Igs,
         "IGS quantization read in.bmp (result) as loaded"},
    };
    for (const Case &c : cases) {
        Document document = opened(picture(6, 5));
        for (CommandId id : c.before)
            if (id == CommandId::UseResult)
                document.useResult();
            else
                ASSERT_TRUE(document.run(row(id), Typed::of(100), runHere));
        ASSERT_TRUE(document.run(row(c.command), Typed::of(100), runHere));
        const Step &step = document.steps().back();
        SCOPED_TRACE(step.line().toStdString());
        if (!c.note) {
            EXPECT_TRUE(step.notShownNote.isEmpty()) << step.notShownNote.toStdString();
            EXPECT_EQ(step.notShown, nullptr);
        } else {
            EXPECT_TRUE(step.notShownNote.startsWith(QString::fromUtf8(c.note))) << step.notShownNote.toStdString();
            EXPECT_TRUE(step.line().contains(QStringLiteral(", not the %1 result shown")
                                                 .arg(QString::fromUtf8(step.notShown->name))));
        }
    }
}

} // namespace
} // namespace pixtarel
