/*
 * Finds the smallest of the memory limits that Linux reports for the process. Each source gives an
 * empty optional when it has no usable number, so memoryCeiling() compares what is left and falls
 * back on a fixed 4 GiB when nothing is. All values are in bytes. Nothing is cached: a later call
 * reads the sources again.
 */
#include "document/MemoryCeiling.h"

#include <sys/resource.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <string>

namespace pixtarel {
namespace {

std::optional<std::uint64_t> physicalMemory()
{
    std::ifstream file("/proc/meminfo");
    std::string key, unit;
    std::uint64_t kilobytes = 0;
    // The file is read as triples: "MemTotal: 2048 kB" returns 2097152 bytes.
    while (file >> key >> kilobytes >> unit)
        if (key == "MemTotal:")
            return kilobytes * 1024;
    return std::nullopt;
}

std::optional<std::uint64_t> processLimit(int resource)
{
    rlimit limit{};
    // Unlimited counts as no limit, so that it cannot displace the 4 GiB fallback.
    if (::getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return std::nullopt;
    return static_cast<std::uint64_t>(limit.rlim_cur);
}

// A number from a control group's file; "max" and anything else is none.
std::optional<std::uint64_t> numberIn(const std::string &path)
{
    std::ifstream file(path);
    std::uint64_t number = 0;
    if (file >> number)
        return number;
    return std::nullopt;
}

// The smallest memory.max of the process's control group and those above
// it (version 2), or its memory.limit_in_bytes (version 1).
std::optional<std::uint64_t> groupLimit()
{
    std::ifstream groups("/proc/self/cgroup");
    std::optional<std::uint64_t> smallest;
    const auto take = [&](std::optional<std::uint64_t> limit) {
        if (limit && (!smallest || *limit < *smallest))
            smallest = limit;
    };
    for (std::string line; std::getline(groups, line);) {
        // For "0::/a/b" the loop asks /a/b, then /a. At least one character is kept, so cutting
        // "/a" leaves "/", which ends the loop.
        if (line.rfind("0::", 0) == 0) {
            for (std::string group = line.substr(3); !group.empty() && group != "/";
                 group = group.substr(0, std::max<std::size_t>(group.rfind('/'), 1)))
                take(numberIn("/sys/fs/cgroup" + group + "/memory.max"));
        } else if (const std::size_t at = line.find(":memory:"); at != std::string::npos) {
            // ":memory:" is eight characters long, so at + 8 is where the group's path starts,
            // with its own slash.
            take(numberIn("/sys/fs/cgroup/memory" + line.substr(at + 8) + "/memory.limit_in_bytes"));
        }
    }
    return smallest;
}

} // namespace

std::uint64_t memoryCeiling()
{
    std::optional<std::uint64_t> smallest;
    for (const std::optional<std::uint64_t> limit :
         {physicalMemory(), processLimit(RLIMIT_AS), processLimit(RLIMIT_DATA), groupLimit()})
        if (limit && (!smallest || *limit < *smallest))
            smallest = limit;
    return smallest.value_or(std::uint64_t{4} << 30);
}

} // namespace pixtarel
