// The pieces of a file a source decoded last (PNG rows, TIFF strips or
// tiles), kept up to a few MB, so that explaining pixels along a row, or near
// one, decodes nothing again. The first kept is dropped first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <utility>
#include <vector>

namespace pixtarel {

class KeptChunks {
public:
    explicit KeptChunks(std::size_t keptBytes = std::size_t{8} << 20) : keptBytes_(keptBytes) {}

    // The piece numbered `number`; null when it is not kept.
    const std::vector<unsigned char> *find(std::uint64_t number) const
    {
        const auto it = kept_.find(number);
        return it == kept_.end() ? nullptr : &it->second;
    }

    // Keeps the piece, dropping the first kept beyond the budget (never the
    // piece just kept). bytes may come from spare().
    const std::vector<unsigned char> &keep(std::uint64_t number, std::vector<unsigned char> bytes)
    {
        held_ += bytes.size();
        auto [it, added] = kept_.try_emplace(number);
        if (added)
            order_.push_back(number);
        else
            held_ -= it->second.size();
        it->second = std::move(bytes);
        while (order_.size() > 1 && held_ > keptBytes_)
            held_ -= dropFirst().size();
        return it->second;
    }

    // A buffer for the next piece: the first kept one's once the budget is
    // reached, so that walking on down a file allocates nothing new.
    std::vector<unsigned char> spare()
    {
        if (order_.size() < 2 || held_ < keptBytes_)
            return {};
        std::vector<unsigned char> bytes = dropFirst();
        held_ -= bytes.size();
        return bytes;
    }

    void clear()
    {
        kept_.clear();
        order_.clear();
        held_ = 0;
    }

private:
    std::vector<unsigned char> dropFirst()
    {
        const auto it = kept_.find(order_.front());
        std::vector<unsigned char> bytes = std::move(it->second);
        kept_.erase(it);
        order_.pop_front();
        return bytes;
    }

    std::size_t keptBytes_;
    std::size_t held_ = 0;
    std::map<std::uint64_t, std::vector<unsigned char>> kept_;
    std::deque<std::uint64_t> order_; // as kept, the first first
};

} // namespace pixtarel
