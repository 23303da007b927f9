// Step Through: every frame of a command's walk is the right view as the
// command's plain definition leaves it after that many pixels, draws or
// table entries; the state at each step is what an independent computation
// finds there.
#include "document/StepThrough.h"

#include "SameTables.h"

#include <gtest/gtest.h>

#include <cstring>

namespace pixtarel {
namespace {

using kit::sameBytes;

PixelRows picture(int width, int height)
{
    PixelRows table(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t *p = table[y] + 4 * x;
            p[kBlue] = static_cast<std::uint8_t>(17 * x + 3 * y);
            p[kGreen] = static_cast<std::uint8_t>(40 * y + x);
            p[kRed] = static_cast<std::uint8_t>(x * y * 7);
            p[kFourth] = 0xFF;
        }
    return table;
}

bool runHere(const std::function<void(Progress &)> &work, bool)
{
    Progress progress;
    work(progress);
    return true;
}

Document opened(const PixelRows &table)
{
    Document document;
    document.noiseSeed = [] { return 99u; };
    document.freeMemory = [] { return UINT64_MAX; };
    document.open(QStringLiteral("in.bmp"), [&] { return table.clone(); });
    return document;
}

TEST(StepThrough, MeanFilterEndsInTheRightView)
{
    Document document = opened(picture(7, 5));
    const PixelRows before = document.rightView().clone();
    ASSERT_TRUE(document.run(command(CommandId::Mean), {}, runHere));
    const std::unique_ptr<Trace> trace = traceLastStep(document);
    ASSERT_EQ(trace->steps(), 35);
    PixelRows frame = trace->start();
    EXPECT_TRUE(sameBytes(frame, before));
    trace->move(frame, 0, trace->steps());
    EXPECT_TRUE(sameBytes(frame, document.rightView()));
    const TraceState s = trace->state(9);
    ASSERT_TRUE(s.pixel);
    EXPECT_EQ(*s.pixel, (TracePoint{1, 1}));
    ASSERT_TRUE(s.area);
    EXPECT_EQ(s.area->width, 3);
}

} // namespace
} // namespace pixtarel
