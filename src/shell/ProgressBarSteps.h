// Progress-bar arithmetic for commands that report their steps.
#pragma once

#include <cstdint>

namespace pixtarel {

// Where a progress bar standing at `position` ends after `steps` steps of
// `stride`, each step held within `maximum`. Lets a caller move its bar once
// per phase instead of once per row or label.
constexpr int steppedPosition(int position, int maximum, std::int64_t steps, int stride)
{
    if (steps <= 0 || stride <= 0)
        return position;
    const std::int64_t room = std::int64_t{maximum} - position;
    if (room <= 0 || steps >= (room + stride - 1) / stride)
        return maximum;
    return static_cast<int>(position + steps * stride);
}

} // namespace pixtarel
