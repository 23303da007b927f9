// Every operation returns with the upper halves of the vector registers
// clean. Code built for wide vectors must end with vzeroupper; when it does
// not, SSE code that runs after it in the process (the window toolkit's
// painting and scaling, for one) pays a penalty on every instruction.
// The processor reports the state itself (XGETBV with ECX = 1, bit 2), so
// any path that skips the instruction shows, whatever the compiler did.

#include "TargetSweep.h"

#include "ops/enlarge/FirstOrder.h"
#include "ops/enlarge/FirstOrderDetail.h"
#include "ops/enlarge/ZeroOrder.h"
#include "ops/filters/MeanFilter.h"
#include "ops/filters/MedianFilter.h"
#include "ops/filters/MidpointFilter.h"
#include "ops/filters/Prewitt.h"
#include "ops/histogram/ChannelHistogram.h"
#include "ops/point/Complement.h"
#include "ops/point/HistogramEqualization.h"
#include "ops/point/ImpulseNoise.h"
#include "ops/point/Quantize.h"
#include "ops/point/Threshold.h"
#include "ops/segment/LabelRegions.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <random>

#if defined(__x86_64__) && defined(__GNUC__)
#include <cpuid.h>
#define PIXTAREL_VECTOR_STATE 1
#endif

namespace {

using pixtarel::PixelRows;

#ifdef PIXTAREL_VECTOR_STATE

bool canReadVectorState()
{
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (!__get_cpuid(1, &a, &b, &c, &d) || !(c & bit_OSXSAVE) || !(c & bit_AVX))
        return false;
    if (__get_cpuid_max(0, nullptr) < 0xD)
        return false;
    __cpuid_count(0xD, 1, a, b, c, d);
    return (a & 4) != 0; // XGETBV with ECX = 1
}

bool upperHalvesInUse()
{
    std::uint32_t low = 0, high = 0;
    asm volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(1));
    return (low & 4) != 0;
}

// Photograph-like bytes: runs, steps and noise, so that every kernel takes
// both its vector loop and its tail (the width is no multiple of a vector).
PixelRows testPicture()
{
    constexpr int kWidth = 203, kHeight = 37;
    std::mt19937 random(9);
    PixelRows rows(kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            for (int c = 0; c < 4; ++c)
                rows[y][4 * x + c] = static_cast<std::uint8_t>(((x / 5 + y / 3) * (c + 1) * 37 + (random() % 4)) % 256);
    return rows;
}

TEST(VectorState, EveryOperationReturnsWithCleanUpperHalves)
{
    if (!canReadVectorState())
        GTEST_SKIP() << "the processor cannot report the vector state";
#if !defined(__OPTIMIZE__) || defined(__OPTIMIZE_SIZE__)
    GTEST_SKIP() << "GCC places vzeroupper only when optimizing for speed";
#endif
    namespace px = pixtarel;
    const PixelRows picture = testPicture();
    const struct {
        const char *name;
        std::function<void()> run;
    } kOperations[] = {
        {"zero order x2", [&] { (void)px::enlargeZeroOrder(picture, 2); }},
        {"first order x2", [&] { (void)px::enlargeFirstOrder(picture, 2.0f); }},
        {"first order x5, multipliers",
         [&] { (void)px::detail::enlargeFirstOrderBy(picture, 5, px::detail::FirstOrderWay::Multipliers); }},
        {"first order x5, exact weights",
         [&] { (void)px::detail::enlargeFirstOrderBy(picture, 5, px::detail::FirstOrderWay::ExactWeights); }},
        {"labeling", [&] { (void)px::labelRegions(picture); }},
        {"mean", [&] { (void)px::meanFilter(picture); }},
        {"median", [&] { (void)px::medianFilter(picture); }},
        {"midpoint", [&] { (void)px::midpointFilter(picture); }},
        {"prewitt", [&] { (void)px::prewitt(picture); }},
        {"histograms", [&] { (void)px::channelHistograms(picture); }},
        {"equalization", [&] { (void)px::equalizeHistogram(picture); }},
        {"complement", [&] { PixelRows c = picture.clone(); px::complement(c); }},
        {"threshold", [&] { PixelRows c = picture.clone(); px::threshold(c, 100); }},
        {"impulse noise", [&] { PixelRows c = picture.clone(); px::addImpulseNoise(c, 500, 3); }},
        {"uniform quantization", [&] { PixelRows c = picture.clone(); px::uniformQuantize(picture, c); }},
        {"IGS quantization", [&] { PixelRows c = picture.clone(); px::igsQuantize(picture, c); }},
    };
    forEachTarget([&] {
        for (const auto &operation : kOperations) {
            operation.run(); // the first call chooses the target
            asm volatile("vzeroupper");
            operation.run();
            EXPECT_FALSE(upperHalvesInUse()) << operation.name;
        }
    });
}

#endif

} // namespace
