// sarvik-bench: speed of the database layer, the translation and the document lists.
// Prints its measurements; asserts nothing about time. --json: the named figures as one
// JSON object on stdout, the measurements as text on stderr. --only NAME (repeatable): run
// only the named benches (foundation, price, preparation, status, scale, stored,
// invoicelist).

#include "Benches.h"

#include <QCoreApplication>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {
std::vector<std::pair<std::string, double>>& figures()
{
    static std::vector<std::pair<std::string, double>> f;
    return f;
}
} // namespace

void bench::figure(const char* name, double value)
{
    figures().emplace_back(name, value);
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    bool smoke = false, json = false;
    std::vector<std::string> only; // bench names to run (foundation, price, ...); none: all
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--smoke") == 0)
            smoke = true;
        else if (std::strcmp(argv[i], "--json") == 0)
            json = true;
        else if (std::strcmp(argv[i], "--only") == 0 && i + 1 < argc)
            only.emplace_back(argv[++i]);
    }
    const auto wanted = [&](const char* name) {
        return only.empty() || std::find(only.begin(), only.end(), name) != only.end();
    };
    int jsonFd = -1;
    if (json) {
        // The text lines go to stderr; stdout carries the JSON object only.
        std::fflush(stdout);
        jsonFd = dup(STDOUT_FILENO);
        dup2(STDERR_FILENO, STDOUT_FILENO);
    }
    std::printf("sarvik-bench%s\n", smoke ? " (smoke run)" : "");
    const std::pair<const char*, void (*)(bool)> benches[] = {
        {"foundation", runFoundationBench}, {"price", runPriceBench},   {"preparation", runPreparationBench},
        {"status", runStatusBench},         {"scale", runScaleBench},   {"stored", runStoredBench},
        {"invoicelist", runInvoiceListBench}};
    for (const auto& [name, run] : benches)
        if (wanted(name))
            run(smoke);
    std::fflush(stdout);
    if (json) {
        std::string out = "{";
        for (size_t i = 0; i < figures().size(); ++i) {
            const auto& [name, value] = figures()[i];
            char number[64];
            if (std::isfinite(value))
                std::snprintf(number, sizeof number, "%.6g", value);
            else
                std::snprintf(number, sizeof number, "null");
            out += (i ? ",\n  \"" : "\n  \"") + name + "\": " + number;
        }
        out += "\n}\n";
        if (write(jsonFd, out.data(), out.size()) < 0)
            return 1;
        close(jsonFd);
    }
    return 0;
}
