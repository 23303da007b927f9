// Prints the most memory this process may use, as the history's bound
// takes it.
#include "document/MemoryCeiling.h"

#include <cstdio>

int main()
{
    std::printf("%llu\n", static_cast<unsigned long long>(pixtarel::memoryCeiling()));
}
