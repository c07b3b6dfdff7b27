// sarvik-bench: speed of the database layer, the translation and the document lists.
// Prints its measurements; asserts nothing about time (a checksum that differs fails the
// run). The options are those of kUsage.

#include "Benches.h"

#include <QApplication>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {
// Function-local static, so figure() can append from any bench; figures stay in the order the
// benches report them, and a name reported twice is kept twice, not merged.
std::vector<std::pair<std::string, double>>& figures()
{
    static std::vector<std::pair<std::string, double>> f;
    return f;
}
const char kUsage[] =
    "usage: sarvik-bench [--smoke] [--json] [--only NAME]...\n"
    "  --smoke      the quick run with small sizes (the one CTest runs)\n"
    "  --json       stdout carries one JSON object of named figures; the text goes to stderr\n"
    "  --only NAME  only the named bench (repeatable): foundation, price, preparation, status,\n"
    "               scale, stored, invoicelist\n"
    "  --help       this text\n"
    "A ratio compares our layer with the bare work on the SQLite C API: `<key>` is the median of the\n"
    "CPU-time ratios of alternated pairs, `<key>_min`/`<key>_max` their spread, `<key>_wall...` the\n"
    "same of wall-clock time.\n";

// The names --only accepts. Each must also appear in the benches table in main, or it would pass
// the option check and select nothing.
const char* const kBenchNames[] = {"foundation", "price", "preparation", "status", "scale", "stored", "invoicelist"};
} // namespace

void bench::figure(const char* name, double value)
{
    figures().emplace_back(name, value);
}

int main(int argc, char** argv)
{
    bool smoke = false, json = false;
    // An --only whose next argument is not in kBenchNames falls through to the unknown-option
    // branch: "--only foo" prints "unknown option --only" and exits with 2.
    std::vector<std::string> only; // bench names to run (foundation, price, ...); none: all
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--smoke") == 0) {
            smoke = true;
        } else if (std::strcmp(argv[i], "--json") == 0) {
            json = true;
        } else if (std::strcmp(argv[i], "--only") == 0 && i + 1 < argc
                   && std::any_of(std::begin(kBenchNames), std::end(kBenchNames),
                                  [&](const char* n) { return std::strcmp(n, argv[i + 1]) == 0; })) {
            only.emplace_back(argv[++i]);
        } else if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(kUsage, stdout);
            return 0;
        } else {
            std::fprintf(stderr, "sarvik-bench: unknown option %s\n%s", argv[i], kUsage);
            return 2;
        }
    }
    // The preparation through the button drives the real main window; nobody looks at it.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const auto wanted = [&](const char* name) {
        return only.empty() || std::find(only.begin(), only.end(), name) != only.end();
    };
    // With --json, the JSON is written later to this saved duplicate of the original stdout.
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
    // Benches run in this table's order, whatever order the --only options came in; a name given
    // twice still runs once.
    for (const auto& [name, run] : benches)
        if (wanted(name))
            run(smoke);
    // Everything printed so far goes to stderr before the JSON is written.
    std::fflush(stdout);
    if (json) {
        std::string out = "{";
        for (size_t i = 0; i < figures().size(); ++i) {
            const auto& [name, value] = figures()[i];
            char number[64];
            // JSON has no NaN or infinity, so a non-finite figure is written as null; finite ones
            // get six significant digits (1234.5678 becomes 1234.57).
            if (std::isfinite(value))
                std::snprintf(number, sizeof number, "%.6g", value);
            else
                std::snprintf(number, sizeof number, "null");
            // Only the first entry has no leading comma.
            out += (i ? ",\n  \"" : "\n  \"") + name + "\": " + number;
        }
        out += "\n}\n";
        // Written straight to the saved descriptor: stdio's stdout now points at stderr. A failed
        // write ends the program with status 1.
        if (write(jsonFd, out.data(), out.size()) < 0)
            return 1;
        close(jsonFd);
    }
    return 0;
}
