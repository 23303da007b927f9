// The JSON form of a file compared with the exact result, beside the
// explanations' own (explanationJson, whose `version` and escaping it
// shares): compare=FILE's summary, then one object a differing pixel.
#pragma once

#include "core/Explanation.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace pixtarel {

// A file compared with the exact result, as its JSON summary tells it.
struct ComparisonSummary {
    std::string file; // the file's name as given
    std::int64_t differing = 0;
    int largest = 0;                             // the largest difference of one channel
    std::optional<std::string> channel;          // where it occurs: "red", "green", "blue"; none when identical
    std::optional<std::array<int, 2>> first;     // the first differing pixel
    std::string summary;                         // "identical" or "N pixels differ ..."
    std::optional<std::string> command;          // the step word of the command compared with
    std::vector<std::pair<std::string, std::int64_t>> slips; // each slip's name and the pixels it gives, most first
    std::string ranking;                         // the sentence over the whole picture
};
// One JSON object on one line: `version`, then the summary's fields, each
// slip with its `pixels` and `share` of the differing pixels (the README's
// table lists the fields).
std::string comparisonSummaryJson(const ComparisonSummary &summary);

// A differing pixel of a compared file.
struct ComparedPixel {
    int x = 0, y = 0;
    std::array<int, 3> exact{}, file{}; // red, green and blue
    std::vector<std::string> slips;    // the slips that give the file's value, by name
    std::vector<std::string> says;     // the sentences that name them
};
// One JSON object on one line: `version`, the pixel, both values, the slips
// and sentences, and the exact value's explanation as explanationJson gives it.
std::string comparedPixelJson(const ComparedPixel &pixel, const Explanation &exact);

} // namespace pixtarel
