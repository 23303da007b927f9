// IGS quantization of one row (see Quantize.h), as a portable kernel and
// vector kernels for the instruction sets a machine may have. Every kernel
// writes the same bytes; tests run each one the machine supports.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace pixtarel::igs {

// Writes bytes 0..2 of each of `pixels` pixels of dst from src.
using RowKernel = void (*)(const std::uint8_t *src, std::uint8_t *dst, std::size_t pixels);

struct Kernel {
    const char *name;
    RowKernel run;
};

// The kernels this machine can run, the portable one first and the fastest
// last.
std::vector<Kernel> supportedKernels();

RowKernel fastestKernel();

} // namespace pixtarel::igs
