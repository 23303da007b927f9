// An image as a table of row pointers, one separately allocated block per row.
// Each pixel is 4 bytes: blue, green, red and a fourth byte that is carried
// along but never interpreted. Row 0 is the top of the picture.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace pixtarel {

inline constexpr int kBytesPerPixel = 4;
inline constexpr int kBlue = 0;
inline constexpr int kGreen = 1;
inline constexpr int kRed = 2;
inline constexpr int kFourth = 3;

// The largest picture the program holds: one side at most kMaxImageSide
// pixels and at most kMaxImagePixels in all (2 GiB per table). Open and the
// enlargements refuse anything larger.
inline constexpr std::int64_t kMaxImageSide = 65536;
inline constexpr std::int64_t kMaxImagePixels = std::int64_t{1} << 29;

// True when a width x height picture is within the limits above.
constexpr bool fitsImageLimit(std::int64_t width, std::int64_t height)
{
    return width >= 0 && height >= 0 && width <= kMaxImageSide && height <= kMaxImageSide
        && width * height <= kMaxImagePixels;
}

class PixelRows {
public:
    PixelRows() = default;
    // Allocates height rows of width pixels; their bytes are left unset.
    // Throws std::bad_alloc when memory cannot be had (nothing leaks), and
    // std::length_error for negative or oversized dimensions.
    PixelRows(int width, int height);

    PixelRows(PixelRows &&) noexcept = default;
    PixelRows &operator=(PixelRows &&) noexcept = default;
    PixelRows(const PixelRows &) = delete;
    PixelRows &operator=(const PixelRows &) = delete;

    // A new table of the same size holding the same bytes.
    PixelRows clone() const;

    int width() const { return width_; }
    int height() const { return height_; }
    bool empty() const { return width_ == 0 || height_ == 0; }
    bool present() const { return rows_ != nullptr; }

    std::uint8_t *operator[](int y) { return rows_[static_cast<std::size_t>(y)].get(); }
    const std::uint8_t *operator[](int y) const { return rows_[static_cast<std::size_t>(y)].get(); }

    std::size_t rowBytes() const { return static_cast<std::size_t>(width_) * kBytesPerPixel; }

private:
    int width_ = 0;
    int height_ = 0;
    std::unique_ptr<std::unique_ptr<std::uint8_t[]>[]> rows_;
};

} // namespace pixtarel
