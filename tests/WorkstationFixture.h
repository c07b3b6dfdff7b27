#pragma once
// The fixture of the tests that drive the programs' windows: the offscreen application, every
// message box caught for the test's life, and (as the options say) the demo database in a
// temporary folder that stands for the program's folder, with Vorn.ini, and the workstation
// started on it, with or without the demo's invoices.

#include "TestSupport.h"
#include "ui/MessageBoxes.h"

#include <QByteArray>
#include <QMessageBox>
#include <QString>
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class TfrmMain;

namespace testing_support {

// A message box as the code under test showed it.
struct Box {
    ui::BoxKind kind;
    QString caption;
    QString text;
    bool inGuiThread;   // shown from the GUI thread (not from a worker's)
};

class WorkstationFixture : public ::testing::Test {
public:
    enum class Start {
        Nothing,        // the folder only; the test starts what it drives
        Workstation,    // the workstation on the demo, its pickers left as the start sets them
        WithInvoices,   // and the demo's invoices written, the pickers on the demo month and
                        // the invoice tab's today the demo's pinned date
    };
    struct Options {
        bool database = true;   // without it: no folder, no database, nothing started
        int documents = 0;      // the demo's generated documents besides its fixed ones
        // <folder>/export, made, as Vorn.ini's [Path] Path (otherwise Path is empty).
        bool exportFolder = true;
        // Vorn.ini after its [Path] section; nullopt: no Vorn.ini.
        std::optional<QByteArray> vorn = QByteArray();
        Start start = Start::WithInvoices;
    };

protected:
    explicit WorkstationFixture(Options options);

    void SetUp() override;
    void TearDown() override;   // the workstation taken down, then the boxes no longer caught

    // Writes Vorn.ini: [Path] Path=outDir, then `extra`.
    void writeVorn(const QByteArray& extra);
    // The texts of the boxes caught, in order.
    QStringList texts() const;

    Options options;
    std::unique_ptr<DemoDb> demo;
    QString exeDir;   // the demo's folder: the program's folder
    QString outDir;   // the export folder (empty without one)
    std::unique_ptr<Workstation> ws;
    TfrmMain* w = nullptr;
    mutable std::mutex boxMutex;   // workers show boxes too
    std::vector<Box> boxes;
    QMessageBox::StandardButton answer = QMessageBox::Ok;   // every caught box's answer
};

} // namespace testing_support
