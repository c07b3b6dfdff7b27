#pragma once
// The data module: the program's one database connection and its query components.
// Created once at start-up on the main thread; the connection may then be used from any
// thread (it serialises statements), the query components only by their owners' threads.

#include "Connection.h"
#include "Query.h"

#include <QPointer>
#include <QString>
#include <QWidget>

class TDM {
public:
    // exeDir: the folder of the executable, where MdbConnect.ini and the embedded
    // database files are looked up.
    explicit TDM(const QString& exeDir);

    // The create handler: reads MdbConnect.ini, connects, upgrades the schema, drops
    // unfinished invoices, loads the own enterprise and the accounting subdivisions.
    // Throws on the first failure; the steps after it are skipped.
    void DataModuleCreate();

    const QString& exeDir() const { return exeDir_; }

    db::Connection MDBConnect;

    db::Query ChangeColl;
    db::Query invoicesDelQ;
    db::Query NastrPredprQ;
    db::Query PredprQ;
    db::Query PredprQBuh;
    db::Query RecipientQ;

    // The main window, owner of the message boxes that code off the main thread asks for.
    QPointer<QWidget> MainFormHWND;

private:
    QString exeDir_;
};

// The one instance, valid from start-up to the end of the program.
extern TDM* DM;
