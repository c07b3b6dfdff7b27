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

    // Start-up
    db::Query ChangeColl;
    db::Query invoicesDelQ;
    db::Query NastrPredprQ;
    // Invoice store
    db::Query InvInsertQ;
    db::Query rosterInsertQ;
    db::Query descriptionsInsQ;
    db::Query consignorsInsQ;
    db::Query consigneesInsQ;
    db::Query documentsInsQ;
    db::Query UpdateDocumentQ;
    db::Query CheckDocExistQ;
    db::Query CheckRefundQ;
    db::Query InvDeleteQ;
    db::Query UpdateHistoryNumberQ;
    db::Query UpdateInvDescQ;
    db::Query UpdateInvForeignInfoQ;
    db::Query completedUpdQ;
    // Subdivisions and counterparties
    db::Query PredprQ;
    db::Query PredprQBuh;
    db::Query RecipientQ;
    // Document lists
    db::Query DataQ;
    db::Query CreateQ;
    db::Query InsertQ;
    db::Query SelectDocs;
    db::Query DataQBuh;
    db::Query CreateQBuh;
    db::Query InsertQBuh;
    db::Query SelectDocsBuh;
    db::Query PickChange;
    // Trade document lines and their prices
    db::Query SpecQ;
    // Accounting document lines and their prices
    db::Query SpecQBuh;
    // Invoice numbering
    db::Query FreeInvNumber;
    db::Query FreeInvNumberBuh;
    // Invoice list
    db::Query Data2Q;
    db::Query invoicesSelQ;
    db::Query rosterStrings;
    // E-invoice XML detail queries
    db::Query consignorsSelQ;
    db::Query consigneesSelQ;
    db::Query documentsSelQ;
    db::Query rosterSelQ;
    db::Query descriptionsSelQ;
    // Status files
    db::Query SelectSenderList;
    db::Query SelectInvoicesList;
    db::Query SelectXMLSender;
    db::Query UpdateInvoiceStatus;
    // Invoice list actions
    db::Query FreeInvNumberLight;
    db::Query NewYearUpdate;
    db::Query PickQuery;
    db::Query PickUslugi;
    db::Query SearchByDocNumber;

    // The main window, owner of the message boxes that code off the main thread asks for.
    QPointer<QWidget> MainFormHWND;

private:
    QString exeDir_;
};

// The one instance, valid from start-up to the end of the program.
extern TDM* DM;
