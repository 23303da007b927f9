// A 32-bit bitmap: blue, green, red and a fourth byte per pixel, with
// addressable scan lines, and a canvas for pixels one at a time.
#pragma once

#include <QImage>

#include <cstdint>
#include <functional>
#include <utility>

using TColor = std::uint32_t; // red + green * 256 + blue * 65536

class TBitmap;

class TCanvas {
public:
    explicit TCanvas(TBitmap &bitmap) : bitmap_(bitmap) {}
    // Reads and writes go straight to the bitmap's memory; the owning view
    // repaints once when control returns to the event loop. Pixels outside
    // the bitmap are not drawn and read as 0.
    inline TColor Pixel(int x, int y) const;
    inline void SetPixel(int x, int y, TColor colour);

private:
    TBitmap &bitmap_;
};

class TBitmap {
public:
    TBitmap() : canvas_(*this) {}

    int Width() const { return image_.width(); }
    int Height() const { return image_.height(); }
    bool Empty() const { return image_.isNull(); }
    // Width and height together: resizing keeps the overlapping pixels and
    // makes the rest black. Throws std::bad_alloc when the memory cannot be had.
    void SetSize(int width, int height);

    // Shows pixels kept elsewhere (an image over read-only memory, or another
    // bitmap's image) without copying them; the first write makes a copy.
    // Every fourth byte must be 0xFF, as in any RGB32 image.
    void Share(QImage image);

    // Line y, top line 0, of Width() pixels of 4 bytes. Writers call Changed().
    // Lines are looked up on every call: a write may have moved them.
    std::uint8_t *ScanLine(int y) { return image_.scanLine(y); }
    const std::uint8_t *ScanLine(int y) const { return image_.constScanLine(y); }
    void Changed()
    {
        if (!pendingRepaint_ && onChange_) {
            pendingRepaint_ = true;
            onChange_();
        }
    }

    TCanvas *Canvas() { return &canvas_; }
    const QImage &image() const { return image_; }

    // The owning view: called once per batch of changes, and when painted.
    void setOnChange(std::function<void()> onChange) { onChange_ = std::move(onChange); }
    void painted() { pendingRepaint_ = false; }

private:
    QImage image_;
    bool pendingRepaint_ = false;
    std::function<void()> onChange_;
    TCanvas canvas_;
};

TColor TCanvas::Pixel(int x, int y) const
{
    if (x < 0 || y < 0 || x >= bitmap_.Width() || y >= bitmap_.Height())
        return 0;
    const std::uint8_t *p = std::as_const(bitmap_).ScanLine(y) + 4 * static_cast<std::ptrdiff_t>(x);
    return TColor{p[2]} | TColor{p[1]} << 8 | TColor{p[0]} << 16;
}

void TCanvas::SetPixel(int x, int y, TColor colour)
{
    if (x < 0 || y < 0 || x >= bitmap_.Width() || y >= bitmap_.Height())
        return;
    std::uint8_t *p = bitmap_.ScanLine(y) + 4 * static_cast<std::ptrdiff_t>(x);
    p[0] = static_cast<std::uint8_t>(colour >> 16);
    p[1] = static_cast<std::uint8_t>(colour >> 8);
    p[2] = static_cast<std::uint8_t>(colour);
    p[3] = 0xFF;
    bitmap_.Changed();
}
