// Qt finds its image plugins through an application object: a fuzz target
// that reads or writes pictures makes one before its first input.
#pragma once

#include <QCoreApplication>

inline void makeFuzzApplication()
{
    static int argc = 1;
    static char name[] = "fuzzer";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
}
