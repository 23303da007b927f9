#include "ops/point/Quantize.h"

#include "core/Rows.h"
#include "ops/point/IgsHwy.h"
#include "ops/point/PixelWord.h"
#include "ops/point/UniformHwy.h"

#include <stdexcept>

namespace pixtarel {
namespace {

void requireSameSize(const PixelRows &org, const PixelRows &cur)
{
    if (org.width() != cur.width() || org.height() != cur.height())
        throw std::invalid_argument("quantization needs the source and the result of the same size");
}

} // namespace

void uniformQuantizePlain(const PixelRows &org, PixelRows &cur)
{
    requireSameSize(org, cur);
    for (int y = 0; y < org.height(); ++y)
        for (int x = 0; x < org.width(); ++x)
            for (int channel : {kRed, kGreen, kBlue})
                cur[y][4 * x + channel] = static_cast<std::uint8_t>(org[y][4 * x + channel] & 0xF0);
}

void igsQuantizePlain(const PixelRows &org, PixelRows &cur)
{
    requireSameSize(org, cur);
    for (int y = 0; y < org.height(); ++y) {
        unsigned sum[3] = {}; // per channel, afresh in each row
        for (int x = 0; x < org.width(); ++x)
            for (int channel : {kRed, kGreen, kBlue}) {
                const unsigned v = org[y][4 * x + channel];
                sum[channel] = v >= 240 ? v : v + (sum[channel] & 0x0F); // at most 239 + 15: fits a byte
                cur[y][4 * x + channel] = static_cast<std::uint8_t>(sum[channel] & 0xF0);
            }
    }
}

void uniformQuantize(const PixelRows &org, PixelRows &cur, Progress *progress)
{
    requireSameSize(org, cur);
    beginProgress(progress, org.height());
    cur.makeUnique();
    forRowRanges(org.height(), progress, rowsPerStep(org.width(), detail::kPointStepPixels),
                 [&](int begin, int end) { detail::uniformRows(org, cur, begin, end); });
}

void igsQuantize(const PixelRows &org, PixelRows &cur, Progress *progress)
{
    requireSameSize(org, cur);
    beginProgress(progress, org.height());
    cur.makeUnique();
    forRowRanges(org.height(), progress, rowsPerStep(org.width(), detail::kPointStepPixels),
                 [&](int begin, int end) { detail::igsRows(org, cur, begin, end); });
}

} // namespace pixtarel
