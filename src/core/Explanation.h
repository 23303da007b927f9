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

struct Explanation {
    std::vector<std::string> notes; // about the pixel as a whole, first
    std::vector<ExplainPart> parts;
    // Red, green and blue as the command wrote them; none where it wrote no
    // value of its own, or where there is no pixel to explain.
    std::optional<std::array<int, 3>> value;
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
