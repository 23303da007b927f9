// Every command of the window, one row each, in menu order. The menu, the
// Start button, pixtarel-batch's parser and usage text, and the tests all
// read this table: adding a command means its op, one row, and its tests.
#pragma once

#include "core/PixelRows.h"
#include "core/Progress.h"
#include "ops/segment/LabelRegions.h"
#include "platform/TMenu.h"

#include <QKeySequence>
#include <QList>
#include <QString>

#include <cstdint>
#include <functional>
#include <span>
#include <variant>

class TForm1;

namespace pixtarel {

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

// The top-level menus and the one sub-menu, each with the form's field for it.
struct Menu {
    const char *name;
    const char *caption;
    const Menu *parent; // null for a menu of the menu bar
    QMenu *TForm1::*field;
};

extern const Menu kFileMenu, kPreprocessMenu, kEnlargementMenu, kEdgeMenu, kSegmentationMenu;

// A whole number typed at the prompt, in the forms the workers take it.
struct Typed {
    std::int32_t whole = 0;   // as typed
    float single = 0;         // held in single precision
    std::int32_t integer = 0; // the integer part of single

    // The largest typed integers round to 2^31 in single precision, which
    // no signed 32-bit value holds: their integer part saturates instead of
    // wrapping to the most negative value.
    static Typed of(std::int32_t value)
    {
        const float single = static_cast<float>(value);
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

// The parameter prompt a command arms instead of acting at once.
struct Prompt {
    const char *text;        // shown in status panel 2
    bool oneDoesNothing;     // a typed 1 only hides the edit box and Start
    const char *tooltip;     // what to type, on the edit box and Start
};

struct Command {
    const char *item;          // the menu item's object name
    const char *caption;       // as the menu shows it
    const char *title;         // what the right view then shows, %1 the typed value
    const Menu *menu;
    const char *batchWord;     // the pixtarel-batch step; null when there is none
    Reads reads;
    Goes goes;
    bool opensFirst;           // runs File, Open first while no picture is loaded
    const Prompt *prompt;      // null: the command acts at once
    Op op;                     // empty for the File commands, whose handlers do the work
    const char *summary;       // what it does, for the batch tool's usage text
    void (TForm1::*handler)(TObject *);  // the form's handler; null runs the row itself
    TMenuItem *TForm1::*field;           // the form's field for the item, if it has one
    // The item's shortcut: the platform's standard key, or keys when the
    // platform has none for it.
    QKeySequence::StandardKey standardKey = QKeySequence::UnknownKey;
    const char *keys = nullptr;
};

std::span<const Command> commands();

// The keys that trigger a command's menu item; empty when none do.
QList<QKeySequence> shortcuts(const Command &command);

// The row of a menu item or a batch step; null when there is none.
const Command *commandByItem(const QString &item);
const Command *commandByWord(const QString &word);

} // namespace pixtarel
