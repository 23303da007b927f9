// Why a pixel of a command's result has its value: the arithmetic the command
// did there, as short steps of words and numbers, from the values it read to
// the byte it wrote. Each operation builds its own from the expressions of its
// definition; the window and the batch tool print them alike.
#pragma once

#include "core/PixelRows.h"

#include <array>
#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace pixtarel {

// A number an explanation prints, as the command held it: a whole number,
// or a value in single or double precision.
using ExplainNumber = std::variant<std::int64_t, float, double>;

// A text and the numbers printed in it, in the order printed. The printers
// below (intText, singleText, ...) make both from one value, and joining
// texts with + joins their numbers, so the JSON form gives every step's
// numbers as numbers without anyone parsing the words. Numbers written into
// a string literal are words only.
struct NumberedText : std::string {
    std::vector<ExplainNumber> numbers;

    NumberedText() = default;
    NumberedText(const char *text) : std::string(text) {}
    NumberedText(std::string text) : std::string(std::move(text)) {}
    NumberedText(std::string text, ExplainNumber number) : std::string(std::move(text)), numbers{number} {}

    using std::string::operator+=;
    NumberedText &operator+=(const NumberedText &more)
    {
        append(more);
        numbers.insert(numbers.end(), more.numbers.begin(), more.numbers.end());
        return *this;
    }
};

namespace detail {

template <class T>
concept TextPiece = std::convertible_to<const T &, std::string_view> || std::same_as<std::remove_cvref_t<T>, char>;

template <class T>
constexpr bool isNumbered = std::same_as<std::remove_cvref_t<T>, NumberedText>;

template <class T>
void appendTo(NumberedText &text, const T &piece)
{
    if constexpr (isNumbered<T>)
        text += piece;
    else if constexpr (std::same_as<T, char>)
        text.push_back(piece);
    else
        text.append(std::string_view(piece));
}

} // namespace detail

// Any text joined to a NumberedText keeps the numbers of both (chosen over
// std::string's own + for a NumberedText on either side).
template <detail::TextPiece A, detail::TextPiece B>
    requires detail::isNumbered<A> || detail::isNumbered<B>
NumberedText operator+(A &&a, B &&b)
{
    if constexpr (detail::isNumbered<A> && !std::is_lvalue_reference_v<A>) {
        NumberedText joined = std::move(a); // a chain of + grows one text
        detail::appendTo(joined, b);
        return joined;
    } else if constexpr (detail::isNumbered<B> && !std::is_lvalue_reference_v<B> && !detail::isNumbered<A>) {
        NumberedText joined = std::move(b);
        if constexpr (std::same_as<std::remove_cvref_t<A>, char>)
            joined.insert(joined.begin(), a);
        else
            joined.insert(0, std::string_view(a));
        return joined;
    } else {
        NumberedText joined;
        detail::appendTo(joined, a);
        detail::appendTo(joined, b);
        return joined;
    }
}

// One step: what was done, and the number it gave (empty when the words
// carry it all); each with the numbers it prints.
struct ExplainStep {
    NumberedText words;
    NumberedText value;
};

// The steps of one channel, or of the pixel as a whole ("Red", "Red, green
// and blue").
struct ExplainPart {
    std::string title;
    std::vector<ExplainStep> steps;
};

// One value a command read, and what it did with it.
struct GridCell {
    int x = 0; // where it lies in the picture read
    int y = 0;
    int value = 0;
    NumberedText weight;  // what it was multiplied by: "0.11", "−1"; empty for none
    NumberedText product; // weight × value as the command computed it; empty for none
    std::string mark;    // why the command picked it: "5th", "min", "max"; empty for none
};

// The values one channel of a pixel was computed from, laid out as they lie
// in the picture read (a 3 × 3 window, an enlargement's source pixels), and
// what became of them: the grid the inspector draws beside the steps, made
// from the same numbers.
struct ExplainGrid {
    std::string title; // "Red", "Red, b: right − left"
    int columns = 0;
    int rows = 0;
    std::vector<GridCell> cells; // row by row
    std::vector<ExplainStep> results; // what was made of them, in order: "running sum", "truncated"
};

// A rectangle of the picture a command read.
struct ReadArea {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// What made a pixel, as the document knows it.
struct ExplainOrigin {
    std::string command;                   // the batch tool's step word: "mean", "threshold", "open"
    std::optional<std::int64_t> parameter; // the value the command worked with; none without a prompt
    std::optional<std::int64_t> typed;     // the value as typed (thresholds round to single precision)
    std::string reads;                     // the picture read: "as loaded", "working", "file"
};

struct Explanation {
    std::vector<std::string> notes; // about the pixel as a whole, first
    std::vector<ExplainPart> parts;
    // Red, green and blue as the command wrote them; none where it wrote no
    // value of its own, or where there is no pixel to explain.
    std::optional<std::array<int, 3>> value;
    // The window or block of the picture read that the value came from; none
    // where the command read no place of its own for it.
    std::optional<ReadArea> area;
    std::vector<ExplainGrid> grids; // channel by channel, as the parts
    // The command that made the value, set by the document; none where no
    // command made one (no picture, a pixel outside it).
    std::optional<ExplainOrigin> origin;
};

// The channels in the order an explanation gives them, with their byte
// offsets in a pixel.
inline constexpr std::array<int, 3> kExplainedChannels = {2, 1, 0}; // red, green, blue
const char *channelName(int channel); // "Red" for 2, "Green" for 1, "Blue" for 0

// A single-precision value printed so that reading it back gives the same
// float: "14.5200005", "218.039993".
NumberedText singleText(float value);
// A double printed exactly enough to check with a calculator.
NumberedText doubleText(double value);
// A value with a text of its own: the shared weight "0.11".
NumberedText shownAs(std::string text, ExplainNumber value);
// An integer.
NumberedText intText(std::int64_t value);
// An integer with the minus sign of the text around it: "−25".
NumberedText signedText(std::int64_t value);
// "a 3", "an 8", "an 11": the article a number takes when read aloud.
NumberedText withArticle(std::int64_t value);
// A byte in binary, with a gap between its halves: "1010 0111".
NumberedText binaryText(int byte);

// A plain line when (x, y) lies outside a width x height result; none inside.
std::optional<Explanation> outsideOf(int width, int height, int x, int y);
// Red, green and blue of a pixel.
std::array<int, 3> rgbAt(const PixelRows &picture, int x, int y);
// "(x, y)".
NumberedText placeText(int x, int y);

// The explanation as plain lines, one step a line, the same everywhere it is shown.
std::string explanationText(const Explanation &explanation);
// The version of the JSON form, raised when a field changes meaning or goes.
inline constexpr int kExplanationJsonVersion = 1;
// The same as JSON, one object on one line: what made the pixel, the notes,
// the parts with their steps and the steps' numbers, the value, the area
// read and the grids (the README's table lists the fields).
std::string explanationJson(const Explanation &explanation, int x, int y);

} // namespace pixtarel
