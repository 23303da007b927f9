// A zoom of 2 to the power `step`, from 1/16 to 64 times. Powers of two keep
// nearest-neighbour display exact: every picture pixel is a whole square of
// screen pixels, or every screen pixel one whole picture pixel.
#pragma once

#include <algorithm>
#include <cstdint>

struct Zoom {
    static constexpr int kMinStep = -4;
    static constexpr int kMaxStep = 6;
    int step = 0;

    static Zoom clamped(int step) { return {std::clamp(step, kMinStep, kMaxStep)}; }

    // Screen pixels a run of `picture` pixels takes; a reduction shows a
    // last, partial block as one pixel.
    std::int64_t toView(std::int64_t picture) const
    {
        return step >= 0 ? picture << step : (picture + (std::int64_t{1} << -step) - 1) >> -step;
    }
    // The picture pixel that screen pixel `view` shows (the first of its block
    // when reduced).
    std::int64_t toPicture(std::int64_t view) const { return step >= 0 ? view >> step : view << -step; }
    // Picture pixels one screen pixel spans, and the reverse, as a factor.
    double scale() const { return step >= 0 ? double(1 << step) : 1.0 / double(1 << -step); }

    friend bool operator==(Zoom, Zoom) = default;
};
