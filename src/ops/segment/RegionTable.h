// Region statistics from a label table: for each region its label, area,
// bounding box, centroid and first pixel in reading order, gathered in one
// pass over the labels, a run of equal labels at a time, and the colour it is
// painted in.
#pragma once

#include "ops/segment/LabelRegions.h"

#include <cstdint>
#include <string>
#include <vector>

namespace pixtarel {

struct Region {
    std::int32_t label = 0;
    std::int64_t area = 0;    // pixels
    int left = 0, top = 0;    // bounding box, both corners inclusive
    int right = 0, bottom = 0;
    std::uint64_t sumX = 0;   // of the pixels' columns and rows: the centroid is sum / area
    std::uint64_t sumY = 0;
    int firstX = 0, firstY = 0; // its first pixel in reading order
    std::uint32_t colour = 0;   // as painted, a view colour (red in the low byte)

    double centroidX() const { return area > 0 ? static_cast<double>(sumX) / static_cast<double>(area) : 0.0; }
    double centroidY() const { return area > 0 ? static_cast<double>(sumY) / static_cast<double>(area) : 0.0; }
    bool operator==(const Region &) const = default;
};

// One row per region, in the order of their first pixels, which is also the
// order of their labels: a region's label is the provisional label its first
// pixel was handed, the smallest of the region.
std::vector<Region> regionTable(const LabelResult &labels);

// The row of the region holding `label`, by binary search; null when no
// region has it.
const Region *findRegion(const std::vector<Region> &table, std::int32_t label);

// The table as comma-separated values, one line per region after a header:
// region (1, 2, ... in table order), label, colour as painted (#rrggbb),
// area, left, top, right, bottom, centroid x and y (4 decimals), first x and y.
std::string regionsCsv(const std::vector<Region> &table);

} // namespace pixtarel
