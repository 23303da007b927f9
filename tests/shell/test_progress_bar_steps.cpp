// Progress-bar arithmetic of the commands that report their steps.
#include "shell/ProgressBarSteps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>

TEST(LabelProgress, StepsHeldWithinTheMaximum)
{
    struct Step {
        const char *why;
        int position, maximum;
        std::int64_t steps;
        int stride, expected;
    };
    // From -1 one step of 15 gives 14, so the start is added as it stands, not raised to 0 first.
    // INT_MAX steps of 140 come to about 3.0e11, which needs a 64-bit product before the clamp to
    // 16777216.
    const Step kSteps[] = {
        {"plain sum", 0, 100, 3, 15, 45},
        {"from the unset position", -1, 100, 1, 15, 14},
        {"last step clamped", 90, 100, 1, 15, 100},
        {"ends exactly at the maximum", 55, 100, 3, 15, 100},
        {"one short of the maximum", 54, 100, 3, 15, 99},
        {"no steps", 7, 100, 0, 15, 7},
        {"empty range stays at 0", 0, 0, 5, 90, 0},
        {"product beyond 32 bits", 0, 16777216, INT_MAX, 140, 16777216},
        {"position beyond an empty range is pulled back", 5, 0, 1, 70, 0},
    };
    for (const Step &s : kSteps) {
        SCOPED_TRACE(s.why);
        EXPECT_EQ(pixtarel::steppedPosition(s.position, s.maximum, s.steps, s.stride), s.expected);
        // Stepping one at a time must end at the same place.
        if (s.steps < 1000) {
            // Kept to small counts, since the INT_MAX row would need over two billion passes. With
            // no steps the loop leaves the start alone, so 7 stays 7.
            int position = s.position;
            for (std::int64_t i = 0; i < s.steps; ++i)
                position = std::min(position + s.stride, s.maximum);
            EXPECT_EQ(position, s.expected);
        }
    }
}
