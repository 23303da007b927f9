#include "ops/enlarge/ZeroOrder.h"

#include "ops/enlarge/Replicate.h"

#include <cstring>

namespace pixtarel {

PixelRows enlargeZeroOrder(const PixelRows &cur, std::int32_t a)
{
    const EnlargedSize size = enlargedSize(cur.width(), cur.height(), a);
    PixelRows out(size.width, size.height);

    const std::size_t margin = static_cast<std::size_t>(a - 1) * kBytesPerPixel;
    for (int y = 0; y < a - 1; ++y)
        std::memset(out[y], 0, out.rowBytes());
    // The a rows of a block are equal: build the first, copy it to the others.
    for (int y = 0; y < cur.height(); ++y) {
        const int top = a * y + a - 1;
        std::uint8_t *first = out[top];
        std::memset(first, 0, margin);
        detail::replicate(cur[y], cur.width(), a, first + margin);
        for (int k = 1; k < a; ++k)
            std::memcpy(out[top + k], first, out.rowBytes());
    }
    return out;
}

} // namespace pixtarel
