// Why a pixel of a command's result has its value: the arithmetic the command
// did there, as short steps of words and numbers, from the values it read to
// the byte it wrote. Each operation builds its own from the expressions of its
// definition; the window and the batch tool print them alike.
#pragma once

#include "core/PixelRows.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pixtarel {

// One step: what was done, and the number it gave (empty when the words
// carry it all).
struct ExplainStep {
    std::string words;
    std::string value;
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
    std::string weight;  // what it was multiplied by: "0.11", "−1"; empty for none
    std::string product; // weight × value as the command computed it; empty for none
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
};

// The channels in the order an explanation gives them, with their byte
// offsets in a pixel.
inline constexpr std::array<int, 3> kExplainedChannels = {2, 1, 0}; // red, green, blue
const char *channelName(int channel); // "Red" for 2, "Green" for 1, "Blue" for 0

// A single-precision value printed so that reading it back gives the same
// float: "14.5200005", "218.039993".
std::string singleText(float value);
// A double printed exactly enough to check with a calculator.
std::string doubleText(double value);
// An integer.
std::string intText(std::int64_t value);
// An integer with the minus sign of the text around it: "−25".
std::string signedText(std::int64_t value);
// "a 3", "an 8", "an 11": the article a number takes when read aloud.
std::string withArticle(std::int64_t value);
// A byte in binary, with a gap between its halves: "1010 0111".
std::string binaryText(int byte);

// A plain line when (x, y) lies outside a width x height result; none inside.
std::optional<Explanation> outsideOf(int width, int height, int x, int y);
// Red, green and blue of a pixel.
std::array<int, 3> rgbAt(const PixelRows &picture, int x, int y);
// "(x, y)".
std::string placeText(int x, int y);

// The explanation as plain lines, one step a line, the same everywhere it is shown.
std::string explanationText(const Explanation &explanation);
// The same as JSON: notes, parts with their steps, and the value.
std::string explanationJson(const Explanation &explanation, int x, int y);

} // namespace pixtarel
