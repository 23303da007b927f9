// How much memory this process may use at most, wherever the limit comes
// from: standard C++ and POSIX only, so that a tool built without the
// sanitizers (whose shadow memory no such limit allows) can report it.
#pragma once

#include <cstdint>

namespace pixtarel {

// The smallest of the physical memory, the process's limits on its address
// space and its data (RLIMIT_AS, RLIMIT_DATA) and its control group's
// memory.max; 4 GiB when none of them can be read.
std::uint64_t memoryCeiling();

} // namespace pixtarel
