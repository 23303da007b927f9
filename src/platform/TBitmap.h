// A 32-bit bitmap: blue, green, red and a fourth byte per pixel, with
// addressable scan lines.
#pragma once

#include <QImage>

#include <cstdint>
#include <functional>
#include <utility>

using TColor = std::uint32_t; // red + green * 256 + blue * 65536

class TBitmap {
public:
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

    const QImage &image() const { return image_; }

    // The owning view: called once per batch of changes, and when painted.
    void setOnChange(std::function<void()> onChange) { onChange_ = std::move(onChange); }
    void painted() { pendingRepaint_ = false; }

private:
    QImage image_;
    bool pendingRepaint_ = false;
    std::function<void()> onChange_;
};
