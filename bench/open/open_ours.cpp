// Loads one picture file COUNT times in this process through the program's
// own file reader (pixtarel::loadPicture, what Open reads with) and prints
// each load's time in milliseconds, one line per load: the first is the
// first Open of a freshly started process, the later ones repeated Opens.
//
//     open_ours FILE COUNT
#include "fileio/ImageFile.h"

#include <QString>


#include <chrono>
#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv)
{
    if (argc != 3 || std::atoi(argv[2]) < 1) {
        std::fprintf(stderr, "usage: open_ours FILE COUNT\n");
        return 2;
    }
    // The heap as the window program has it: picture tables keep their own
    // last blocks for the next load.
    const QString file = QString::fromLocal8Bit(argv[1]);
    const int count = std::atoi(argv[2]);
    try {
        for (int i = 0; i < count; ++i) {
            const auto start = std::chrono::steady_clock::now();
            const pixtarel::PixelRows picture = pixtarel::loadPicture(file);
            const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
            if (picture.empty())
                return 1;
            std::printf("%.3f\n", took.count());
        }
    } catch (const pixtarel::FileError &error) {
        std::fprintf(stderr, "open_ours: %s\n", error.what());
        return 1;
    }
    return 0;
}
