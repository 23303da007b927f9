#include "ops/enlarge/EnlargedSize.h"

#include "core/PixelRows.h"

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

namespace pixtarel {

namespace {

const char kFactorTooSmall[] = "The enlargement factor must be 2 or more.";

std::string limitText()
{
    return "larger than the " + std::to_string(kMaxImageSide) + "-pixel side or "
        + std::to_string(kMaxImagePixels) + "-pixel limit.";
}

} // namespace

EnlargedSize enlargedSize(int width, int height, std::int64_t factor)
{
    if (factor <= 0)
        throw std::invalid_argument(kFactorTooSmall);
    if (width < 0 || height < 0)
        throw std::invalid_argument("A picture cannot have a negative size.");

    const std::string what = "Enlarging a " + std::to_string(width) + " \u00d7 "
        + std::to_string(height) + " image by " + std::to_string(factor) + " would make ";
    // a x (side + 1) stays within 64 bits for sides up to 2^31 as long as a
    // does; past that, the picture is too large whatever the side.
    const std::int64_t longest = std::int64_t{width > height ? width : height} + 1;
    if (factor > std::numeric_limits<std::int64_t>::max() / longest)
        throw std::length_error(what + "a picture " + limitText());

    const std::int64_t outWidth = factor * (std::int64_t{width} + 1) - 1;
    const std::int64_t outHeight = factor * (std::int64_t{height} + 1) - 1;
    if (!fitsImageLimit(outWidth, outHeight))
        throw std::length_error(what + "a " + std::to_string(outWidth) + " \u00d7 "
                                + std::to_string(outHeight) + " picture, " + limitText());
    return {static_cast<int>(outWidth), static_cast<int>(outHeight)};
}

std::int64_t wholeFactor(float factor)
{
    if (std::isnan(factor) || factor < 1.0f)
        throw std::invalid_argument(kFactorTooSmall);
    if (factor != std::trunc(factor))
        throw std::invalid_argument("The enlargement factor must be a whole number.");
    // 2^62 is far beyond any picture, and every float below it is a whole
    // number that fits the 64-bit factor exactly.
    if (factor >= 0x1p62f)
        throw std::length_error("The enlargement factor is too large for any picture.");
    return static_cast<std::int64_t>(factor);
}

std::optional<Explanation> explainMargin(int a, int x, int y)
{
    if (!inMargin(a, x, y))
        return std::nullopt;
    Explanation e;
    // With a factor of 2 the margin is a single row and column.
    const std::string where = a == 2 ? (y < a - 1 ? "row 0 is the first row" : "column 0 is the first column")
        : y < a - 1                  ? "row " + intText(y) + " is one of the first " + intText(a - 1) + " rows"
                                     : "column " + intText(x) + " is one of the first " + intText(a - 1) + " columns";
    e.notes.push_back("The pixel " + placeText(x, y) + " lies in the margin: " + where
                      + ", before the place of the first source pixel, which is (" + intText(a - 1) + ", "
                      + intText(a - 1) + "). No source pixel reaches it, so it stays black.");
    e.value = std::array<int, 3>{0, 0, 0};
    return e;
}

} // namespace pixtarel
