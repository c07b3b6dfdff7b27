// sarvik-bench: speed of the database layer, the translation and the document lists.
// Prints its measurements; asserts nothing about time.

#include "Benches.h"

#include <QCoreApplication>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    bool smoke = false;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--smoke") == 0)
            smoke = true;
    std::printf("sarvik-bench%s\n", smoke ? " (smoke run)" : "");
    runFoundationBench(smoke);
    runPriceBench(smoke);
    runPreparationBench(smoke);
    runStatusBench(smoke);
    return 0;
}
