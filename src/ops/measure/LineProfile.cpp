#include "ops/measure/LineProfile.h"

namespace pixtarel {

namespace {

void reserve(LineProfile &profile, int size)
{
    for (std::vector<std::uint8_t> *channel : {&profile.red, &profile.green, &profile.blue})
        channel->resize(static_cast<std::size_t>(size));
}

} // namespace

LineProfile rowProfile(const PixelRows &picture, int y)
{
    LineProfile profile;
    if (y < 0 || y >= picture.height())
        return profile;
    reserve(profile, picture.width());
    const std::uint8_t *pixel = picture[y];
    for (std::size_t x = 0; x < profile.size(); ++x, pixel += 4) {
        profile.red[x] = pixel[kRed];
        profile.green[x] = pixel[kGreen];
        profile.blue[x] = pixel[kBlue];
    }
    return profile;
}

LineProfile columnProfile(const PixelRows &picture, int x)
{
    LineProfile profile;
    if (x < 0 || x >= picture.width())
        return profile;
    reserve(profile, picture.height());
    for (int y = 0; y < picture.height(); ++y) {
        const std::uint8_t *pixel = picture[y] + 4 * static_cast<std::ptrdiff_t>(x);
        const auto i = static_cast<std::size_t>(y);
        profile.red[i] = pixel[kRed];
        profile.green[i] = pixel[kGreen];
        profile.blue[i] = pixel[kBlue];
    }
    return profile;
}

} // namespace pixtarel
