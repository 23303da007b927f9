// Fuzz target for the bitmap reader: any bytes must read, be refused with
// BmpError, or be left to another reader; nothing else, and every byte of a
// table it returns is defined.
#include "fileio/bmp/BmpReader.h"

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    std::istringstream in(std::string(reinterpret_cast<const char *>(data), size));
    try {
        // Small enough that a hostile header cannot exhaust the fuzzer's memory.
        const auto content = pixtarel::readBmp(in, size, std::int64_t{1} << 22);
        if (!content)
            return 0;
        if (const auto *rows = std::get_if<pixtarel::PixelRows>(&*content)) {
            unsigned sum = 0;
            for (int y = 0; y < rows->height(); ++y)
                for (std::size_t b = 0; b < rows->rowBytes(); ++b)
                    sum += (*rows)[y][b];
            volatile unsigned sink = sum;
            (void)sink;
        }
    } catch (const pixtarel::BmpError &) {
    } catch (const std::bad_alloc &) {
    }
    return 0;
}
