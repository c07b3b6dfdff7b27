// sarvik-demo --out DIR [--documents N] [--lines N] [--legacy] [--today YYYY-MM-DD]
// Writes DIR/sarvik.db (trade database) and DIR/sarvik-buh.db (accounting database Buh).

#include "DemoData.h"
#include "DemoInvoices.h"
#include "uDM.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>

#include <cstdio>
#include <exception>

// Parses and checks the command line, builds both demo databases in the --out folder, then reopens
// the trade database through a TDM to add the invoices. Every option is checked before anything is
// written. A missing --out, a non-numeric or negative --documents, a --lines below 1, or a --today
// that is not an ISO date prints a message to stderr and exits with 2. A folder that cannot be
// created, or any std::exception from building or writing, exits with 1. options.today is only
// assigned when --today is given. The connection string names the files without a folder, and TDM
// gets the out folder's absolute path.
int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("sarvik-demo"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Создаёт демо-базы sarvik.db и sarvik-buh.db: документы прошлого месяца и текущего по сегодняшний день."));
    parser.addHelpOption();
    const QCommandLineOption outOption(QStringLiteral("out"), QStringLiteral("Папка для файлов."),
                                       QStringLiteral("DIR"));
    const QCommandLineOption documentsOption(
        QStringLiteral("documents"),
        QStringLiteral("Документов прошлого месяца в торговой базе и столько же в бухгалтерской (по умолчанию 40)."),
        QStringLiteral("N"), QStringLiteral("40"));
    const QCommandLineOption linesOption(QStringLiteral("lines"),
                                         QStringLiteral("Строк в документе в среднем (по умолчанию 10)."),
                                         QStringLiteral("N"), QStringLiteral("10"));
    const QCommandLineOption legacyOption(
        QStringLiteral("legacy"), QStringLiteral("Старая схема (tbGrOper.ESCFPrizn, history без StatusDate)."));
    const QCommandLineOption todayOption(
        QStringLiteral("today"), QStringLiteral("Опорная дата вместо сегодняшней (ГГГГ-ММ-ДД)."),
        QStringLiteral("YYYY-MM-DD"));
    parser.addOptions({outOption, documentsOption, linesOption, legacyOption, todayOption});
    parser.process(app);

    if (!parser.isSet(outOption)) {
        std::fprintf(stderr, "sarvik-demo: не задана папка --out DIR\n");
        return 2;
    }
    bool documentsOk = false;
    bool linesOk = false;
    demo::Options options;
    options.documents = parser.value(documentsOption).toInt(&documentsOk);
    options.linesPerDocument = parser.value(linesOption).toInt(&linesOk);
    options.legacy = parser.isSet(legacyOption);
    if (!documentsOk || options.documents < 0 || !linesOk || options.linesPerDocument < 1) {
        std::fprintf(stderr, "sarvik-demo: --documents ждёт число не меньше 0, --lines число не меньше 1\n");
        return 2;
    }
    if (parser.isSet(todayOption)) {
        options.today = QDate::fromString(parser.value(todayOption), Qt::ISODate);
        if (!options.today.isValid()) {
            std::fprintf(stderr, "sarvik-demo: --today ждёт дату в виде ГГГГ-ММ-ДД, например 2026-12-13\n");
            return 2;
        }
    }

    const QDir out(parser.value(outOption));
    if (!out.exists() && !QDir().mkpath(out.path())) {
        std::fprintf(stderr, "sarvik-demo: не удалось создать папку %s\n", qPrintable(out.path()));
        return 1;
    }
    try {
        demo::createDemoDatabases(out.absoluteFilePath(QStringLiteral("sarvik.db")),
                                  out.absoluteFilePath(QStringLiteral("sarvik-buh.db")), options);
        // The invoices of the demo go through the workstation's own store.
        TDM dm(out.absolutePath());
        dm.MDBConnect.setConnectionString(QStringLiteral("Provider=SQLite;Data Source=sarvik.db;Buh=sarvik-buh.db"));
        dm.MDBConnect.open();
        dm.LoadOwnEnterprise();
        WriteDemoInvoices(dm, dm.OwnPayerId(), options.today);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "sarvik-demo: %s\n", e.what());
        return 1;
    }
    return 0;
}
