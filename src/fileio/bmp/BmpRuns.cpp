#include "fileio/bmp/BmpRuns.h"

#include <algorithm>

namespace pixtarel {

RunPlace advanced(RunPlace at, const RunCode &code)
{
    at.offset = code.next;
    switch (code.kind) {
    case RunCode::Run:
    case RunCode::Literal: at.x += code.count; break;
    case RunCode::EndOfLine: at.x = 0; ++at.y; break;
    case RunCode::Move: at.x += code.head[2]; at.y += code.head[3]; break;
    default: break;
    }
    return at;
}

RunCodes::RunCodes(std::istream &in, std::uint64_t from, std::uint64_t end, unsigned bits)
    : in_(in), at_(from), end_(end), bits_(bits)
{
}

bool RunCodes::refill()
{
    if (at_ >= end_ || readFailed_)
        return false;
    buffer_.resize(static_cast<std::size_t>(std::min<std::uint64_t>(end_ - at_, 64 * 1024)));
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

bool RunCodes::get(unsigned char *to, std::size_t count)
{
    if (end_ - std::min(at_, end_) < count)
        return false;
    for (std::size_t i = 0; i < count; ++i) {
        if (used_ == buffer_.size() && !refill())
            return false;
        to[i] = buffer_[used_++];
        ++at_;
    }
    return true;
}

RunCode RunCodes::next()
{
    RunCode code;
    code.offset = at_;
    if (!get(code.head.data(), 2)) {
        code.next = at_;
        return code;
    }
    code.headBytes = 2;
    const auto more = [&](int count) {
        if (!get(code.head.data() + 2, static_cast<std::size_t>(count)))
            return false;
        code.headBytes += count;
        return true;
    };
    const unsigned char first = code.head[0], second = code.head[1];
    if (first > 0) {
        code.count = first;
        code.kind = bits_ != 24 || more(2) ? RunCode::Run : RunCode::DataEnds;
    } else if (second == 0) {
        code.kind = RunCode::EndOfLine;
    } else if (second == 1) {
        code.kind = RunCode::EndOfPicture;
    } else if (second == 2) {
        code.kind = more(2) ? RunCode::Move : RunCode::DataEnds;
    } else {
        code.count = second;
        const std::size_t bytes = bits_ == 24 ? 3u * second : bits_ == 8 ? second : (second + 1u) / 2;
        code.kind = get(literal_.data(), (bytes + 1) / 2 * 2) ? RunCode::Literal : RunCode::DataEnds;
    }
    code.next = at_;
    return code;
}

} // namespace pixtarel
