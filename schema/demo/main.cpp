// sarvik-demo --out DIR [--documents N] [--lines N] [--legacy]
// Writes DIR/sarvik.db (trade database) and DIR/sarvik-buh.db (accounting database Buh).

#include "DemoData.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>

#include <cstdio>
#include <exception>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("sarvik-demo"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Creates the demo databases sarvik.db and sarvik-buh.db (November 2026)."));
    parser.addHelpOption();
    const QCommandLineOption outOption(QStringLiteral("out"), QStringLiteral("Target folder."),
                                       QStringLiteral("DIR"));
    const QCommandLineOption documentsOption(
        QStringLiteral("documents"),
        QStringLiteral("Trade documents and as many accounting documents (default 40)."),
        QStringLiteral("N"), QStringLiteral("40"));
    const QCommandLineOption linesOption(QStringLiteral("lines"),
                                         QStringLiteral("Average lines per document (default 10)."),
                                         QStringLiteral("N"), QStringLiteral("10"));
    const QCommandLineOption legacyOption(
        QStringLiteral("legacy"), QStringLiteral("Old schema (tbGrOper.ESCFPrizn, history without StatusDate)."));
    parser.addOptions({outOption, documentsOption, linesOption, legacyOption});
    parser.process(app);

    if (!parser.isSet(outOption)) {
        std::fprintf(stderr, "sarvik-demo: --out DIR is required\n");
        return 2;
    }
    bool documentsOk = false;
    bool linesOk = false;
    demo::Options options;
    options.documents = parser.value(documentsOption).toInt(&documentsOk);
    options.linesPerDocument = parser.value(linesOption).toInt(&linesOk);
    options.legacy = parser.isSet(legacyOption);
    if (!documentsOk || options.documents < 0 || !linesOk || options.linesPerDocument < 1) {
        std::fprintf(stderr, "sarvik-demo: --documents needs a number >= 0, --lines a number >= 1\n");
        return 2;
    }

    const QDir out(parser.value(outOption));
    if (!out.exists() && !QDir().mkpath(out.path())) {
        std::fprintf(stderr, "sarvik-demo: cannot create %s\n", qPrintable(out.path()));
        return 1;
    }
    try {
        demo::createDemoDatabases(out.absoluteFilePath(QStringLiteral("sarvik.db")),
                                  out.absoluteFilePath(QStringLiteral("sarvik-buh.db")), options);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "sarvik-demo: %s\n", e.what());
        return 1;
    }
    return 0;
}
