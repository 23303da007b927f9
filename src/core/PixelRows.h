// An image as a table of rows, each reached by its row pointer. Each pixel is
// 4 bytes: blue, green, red and a fourth byte that is carried along but never
// interpreted. Row 0 is the top of the picture.
//
// The rows lie one after another in one block, which tables may share: a
// table made by share() reads the same bytes, and the first write through any
// of them gives that one a copy of its own (so a picture that is only looked
// at is held once, however many tables and views name it).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>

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

    PixelRows(PixelRows &&other) noexcept
        : width_(std::exchange(other.width_, 0)), height_(std::exchange(other.height_, 0)),
          block_(std::move(other.block_))
    {
    }
    PixelRows &operator=(PixelRows &&other) noexcept
    {
        width_ = std::exchange(other.width_, 0);
        height_ = std::exchange(other.height_, 0);
        block_ = std::move(other.block_);
        return *this;
    }
    PixelRows &operator=(const PixelRows &) = delete;

    // A new table of the same size holding the same bytes, in its own block.
    PixelRows clone() const;
    // The same bytes under another name, copied only when one of them is
    // written (through the non-const row access).
    PixelRows share() const { return *this; }
    bool sharesWith(const PixelRows &other) const { return block_ && block_ == other.block_; }
    // Makes the block this table's alone, copying it if another table shares
    // it: before rows are written from several threads at once.
    void makeUnique()
    {
        if (block_.use_count() > 1)
            detach();
    }

    int width() const { return width_; }
    int height() const { return height_; }
    bool empty() const { return width_ == 0 || height_ == 0; }
    bool present() const { return block_ != nullptr; }

    std::uint8_t *operator[](int y)
    {
        makeUnique();
        return block_.get() + static_cast<std::size_t>(y) * rowBytes();
    }
    const std::uint8_t *operator[](int y) const { return block_.get() + static_cast<std::size_t>(y) * rowBytes(); }

    // Row y begins rowBytes() * y bytes after row 0.
    std::size_t rowBytes() const { return static_cast<std::size_t>(width_) * kBytesPerPixel; }
    std::size_t bytes() const { return rowBytes() * static_cast<std::size_t>(height_); }
    // Keeps the block alive as long as the returned owner lives (pictures
    // shown straight from a table).
    std::shared_ptr<const void> owner() const { return block_; }

private:
    // Copies are made by share(), so that each is visible where it is made.
    PixelRows(const PixelRows &) = default;
    void detach();

    int width_ = 0;
    int height_ = 0;
    std::shared_ptr<std::uint8_t> block_;
};

} // namespace pixtarel
