/*
 * Keeps a window of at most 64 KiB on the file filled for the code walk and copies the bytes that
 * straddle two windows.
 */
#include "fileio/bmp/BmpRuns.h"

#include <algorithm>
#include <cstring>

namespace pixtarel {

RunCodes::RunCodes(std::istream &in, std::uint64_t from, std::uint64_t end, unsigned bits)
    : in_(in), at_(from), end_(end), bits_(bits)
{
}

bool RunCodes::refill()
{
    if (at_ >= end_ || readFailed_)
        return false;
    buffer_.resize(static_cast<std::size_t>(std::min<std::uint64_t>(end_ - at_, 64 * 1024)));
    // A failbit left by an earlier read would make seekg fail, so it is dropped first.
    in_.clear();
    in_.seekg(static_cast<std::streamoff>(at_));
    in_.read(reinterpret_cast<char *>(buffer_.data()), static_cast<std::streamsize>(buffer_.size()));
    if (static_cast<std::size_t>(in_.gcount()) != buffer_.size()) {
        readFailed_ = true;
        buffer_.clear();
        return false;
    }
    used_ = 0;
    return true;
}

bool RunCodes::getAcross(unsigned char *to, std::size_t count)
{
    // Checked before any byte is copied: a code cut off by the end leaves at_ where it was. The
    // min keeps the subtraction from wrapping.
    if (end_ - std::min(at_, end_) < count)
        return false;
    while (count > 0) {
        if (used_ == buffer_.size() && !refill())
            return false;
        const std::size_t n = std::min(count, buffer_.size() - used_);
        std::memcpy(to, buffer_.data() + used_, n);
        used_ += n;
        at_ += n;
        to += n;
        count -= n;
    }
    return true;
}

} // namespace pixtarel
