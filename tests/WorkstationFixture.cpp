/*
 * Builds each test's surroundings in order: the offscreen application, then the demo database in a
 * temporary folder that acts as the program's folder, with an optional export folder and Vorn.ini,
 * then a message hook, then the workstation. The hook and texts() share `boxes` under `boxMutex`.
 */
#include "WorkstationFixture.h"

#include "DemoData.h"
#include "uInvoicesTab.h"
#include "uMain.h"

#include <QApplication>
#include <QDir>
#include <QThread>

namespace testing_support {

WorkstationFixture::WorkstationFixture(Options options) : options(std::move(options))
{
}

void WorkstationFixture::SetUp()
{
    ensureApplication();
    if (options.database) {
        demo = makeDemoDb(options.documents);
        exeDir = demo->dir.path();
        if (options.exportFolder) {
            outDir = QDir(exeDir).filePath(QStringLiteral("export"));
            QDir().mkpath(outDir);
        }
        if (options.vorn)
            writeVorn(*options.vorn);
    }
    // Each box is recorded with its kind, caption, text and whether the GUI thread showed it, then
    // gets `answer`.
    ui::setMessageHook([this](ui::BoxKind kind, const QString& caption, const QString& text) {
        std::lock_guard lock(boxMutex);
        boxes.push_back({kind, caption, text, QThread::currentThread() == qApp->thread()});
        return answer;
    });
    if (!options.database || options.start == Start::Nothing)
        return;
    if (options.start == Start::WithInvoices) {
        ws = startWorkstationWithInvoices(*demo);
        // Pins the invoice tab's date to the demo's reference day.
        ws->window->Inv->Today = [] { return demo::pinnedToday(); };
    } else {
        ws = startWorkstation(*demo);
    }
    w = ws->window.get();
}

void WorkstationFixture::TearDown()
{
    // Taken down before the hook is cleared, so boxes shown while stopping are still caught.
    ws.reset();
    ui::setMessageHook({});
}

void WorkstationFixture::writeVorn(const QByteArray& extra)
{
    // Path is empty when there is no export folder.
    writeFile(QDir(exeDir).filePath(QStringLiteral("Vorn.ini")), "[Path]\r\nPath=" + outDir.toUtf8() + "\r\n" + extra);
}

QStringList WorkstationFixture::texts() const
{
    std::lock_guard lock(boxMutex);
    QStringList out;
    for (const Box& b : boxes)
        out << b.text;
    return out;
}

} // namespace testing_support
