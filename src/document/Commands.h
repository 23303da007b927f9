// The table of commands: every menu command of the window and every step of
// the batch tool, with the picture it reads, where its result goes, its
// prompt and its operation. The window builds its menu from it, the batch
// tool its parser and usage text, and the document runs its rows.
#pragma once

#include "core/Explanation.h"
#include "core/PixelRows.h"
#include "core/Progress.h"
#include "ops/histogram/ChannelHistogram.h"
#include "ops/segment/LabelRegions.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <variant>

namespace pixtarel {

// What a row is, for whoever runs it: the File commands are the window's
// and the batch tool's own work; Use Result makes what the right view shows
// the picture; the others run an operation.
enum class Kind { Open, Save, ExportRegions, Close, Operation, UseResult };

// Which picture a command reads.
enum class Reads {
    Nothing,      // the File commands
    LoadedImage,  // the picture as loaded, which no command changes
    WorkingImage, // the working image, which some commands rewrite
};

// Where a command's result goes.
enum class Goes {
    Nowhere,      // the File commands
    WorkingImage, // rewrites the working image, which the right view then shows
    View,         // only shown, over the right view's top-left corner; the view keeps its size
    SizedView,    // only shown, the right view first taking the result's size
};

// The rows in menu order; each row's id is its place in the table.
enum class CommandId {
    Open, Save, ExportRegions, Close,
    AddNoise, Igs, Uniform, Complement, Mean, Midpoint, Median, ZeroOrder, FirstOrder, Threshold, Equalize,
    Prewitt,
    Label,
    UseResult,
};
inline constexpr std::size_t kCommandCount = static_cast<std::size_t>(CommandId::UseResult) + 1;

// The top-level menus and the one sub-menu.
struct Menu {
    const char *name;
    const char *caption;
    const Menu *parent; // null for a menu of the menu bar
};

extern const Menu kFileMenu, kPreprocessMenu, kEnlargementMenu, kEdgeMenu, kSegmentationMenu, kEditMenu;

// A whole number typed at the prompt, in the forms the workers take it.
struct Typed {
    std::int32_t whole = 0;   // as typed
    float single = 0;         // held in single precision
    std::int32_t integer = 0; // the integer part of single

    // The largest typed integers round to 2^31 in single precision, which
    // no signed 32-bit value holds: their integer part saturates instead of
    // wrapping to the most negative value.
    static Typed of(std::int32_t value) { return of(value, static_cast<float>(value)); }
    // A value already held in single precision, and the integer it was typed as.
    static Typed of(std::int32_t value, float single)
    {
        return {value, single, single >= 2147483648.0f ? INT32_MAX : static_cast<std::int32_t>(single)};
    }
};

// What an operation is handed: the picture its row reads, the typed value
// (zero for commands without a prompt) and where noise takes its seed.
struct OpInput {
    const PixelRows &source;
    Typed typed;
    const std::function<std::uint32_t()> &seed;
    Progress *progress = nullptr; // rows done, and where a cancel is heard
};

// The shapes an operation comes in.
using Rewrite = void (*)(const OpInput &in, PixelRows &working); // Goes::WorkingImage
using Compute = PixelRows (*)(const OpInput &in);               // Goes::View, Goes::SizedView
using Label = LabelResult (*)(const PixelRows &source, Progress *progress); // painted by region, count reported
using Op = std::variant<std::monostate, Rewrite, Compute, Label>;
// A Compute's result written over the picture it read (of the same size),
// for a run in which nothing reads that picture afterwards.
using InPlace = void (*)(PixelRows &table, Progress *progress);

// Labeling's result, shared with the step that made it, and what explaining
// it needs beyond that.
struct LabelsKept {
    std::shared_ptr<const LabelResult> result;
    LabelTrace trace;
};

// What an explanation of a command's pixel is handed: the picture the
// command read, its typed value and seed, and what some commands keep from
// their run (made when first asked for).
struct ExplainInput {
    const PixelRows &read;
    Typed typed;
    std::optional<std::uint32_t> seed;
    std::function<const ChannelHistograms &()> counts; // of read
    std::function<const LabelsKept &()> labels;        // labeling's, on read
    Progress *progress = nullptr;                       // where a long replay is counted and cancelled
};
// Why pixel (x, y) of the command's result holds its value.
using Explain = Explanation (*)(const ExplainInput &in, int x, int y);

// The bytes of new tables a command makes on a width x height picture;
// none when the operation itself refuses the value, in its own words.
using NewBytes = std::optional<std::uint64_t> (*)(int width, int height, Typed typed);

// The parameter prompt a command arms instead of acting at once.
struct Prompt {
    const char *text;        // shown in status panel 2
    bool oneDoesNothing;     // a typed 1 only hides the edit box and Start
    bool isThreshold;        // the value typed so far is marked in the histograms
    const char *tooltip;     // what to type, on the edit box and Start
};

// The desktop's standard keys that a command's item takes where the
// platform defines them.
enum class StandardKey { None, Open, Save, Quit };

struct Command {
    CommandId id;
    Kind kind;
    const char *item;          // the menu item's object name
    const char *caption;       // as the menu shows it
    const char *name;          // what everything else calls it: "Impulse noise" for "Add gausian noise"
    const char *title;         // what the right view then shows, %1 the typed value
    const Menu *menu;
    const char *batchWord;     // the pixtarel-batch step; null when there is none
    Reads reads;
    Goes goes;
    bool opensFirst;           // runs File, Open first while no picture is loaded
    const Prompt *prompt;      // null: the command acts at once
    Op op;                     // empty for the File commands
    NewBytes newBytes;         // null: one table of the picture's size
    const char *summary;       // what it does, for the batch tool's usage text
    // The item's shortcut: the platform's standard key, or keys when the
    // platform has none for it.
    StandardKey standardKey = StandardKey::None;
    const char *keys = nullptr;
    Explain explain = nullptr; // null for the File commands
    InPlace inPlace = nullptr; // null: the Compute always makes a table of its own

    bool touchesPictures() const { return kind == Kind::Open || kind == Kind::Operation || kind == Kind::UseResult; }
};

std::span<const Command> commands();
const Command &command(CommandId id);

// The row of a menu item or a batch step; null when there is none.
const Command *commandByItem(const QString &item);
const Command *commandByWord(const QString &word);

// "Median filter of the image as loaded", "Zero order ×3 of the working image".
QString storyOf(const Command &command, Typed typed);
// The command's name with its value: "Zero order ×3", "Thresholding at 100".
QString titleOf(const Command &command, Typed typed);
// Where its item is: "Preprocess › Enlargement › Zero Order".
QString menuPath(const Command &command);
// The picture a command reads, as the Steps list and the explanations name
// it: "as loaded", "working"; empty for the File commands.
const char *readsName(Reads reads);
// The value the command works with: noise's count as typed, the others' as
// held in single precision; none for a command without a prompt.
std::optional<std::int64_t> parameterOf(const Command &command, Typed typed);

} // namespace pixtarel
