// Where the pixels of an opened picture came from. The reader that opened
// the file leaves one beside the picture; explaining a pixel of the picture
// as loaded asks it, and it reads that pixel's field from the file again.
#pragma once

#include "core/Explanation.h"
#include "core/PixelRows.h"

#include <memory>
#include <utility>

namespace pixtarel {

class PictureSource {
public:
    virtual ~PictureSource() = default;
    // Why pixel (x, y) of loaded, the picture as it was read, has its value,
    // from the bytes of the file to the value; a plain note, and the value
    // read then, when the file has changed or gone since.
    virtual Explanation explain(const PixelRows &loaded, int x, int y) const = 0;
};

// A picture as read, with where it came from when that is known.
struct OpenedPicture {
    OpenedPicture(PixelRows picture, std::shared_ptr<const PictureSource> from = nullptr)
        : rows(std::move(picture)), source(std::move(from))
    {
    }
    PixelRows rows;
    std::shared_ptr<const PictureSource> source;
};

} // namespace pixtarel
