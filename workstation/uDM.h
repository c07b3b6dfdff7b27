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

    // Writers and tests of the invoice tables (main thread). The insert methods and
    // UpdateDocument raise their EInvoiceException descendant with the database's message;
    // the others let the database error (db::DbError) pass.
    void DeleteInvoice(qint32 idSender, qint32 compilingYear, qint64 number);
    void UpdateHistoryNumber(const QString& table, qint32 idSender, qint32 compilingYear, qint64 oldNumber,
                             qint64 newNumber);
    struct InvoiceHeader {
        QVariant idSender, compilingYear, number, documentType, dateTransaction, idProvider, providerStatus,
            specialDealGoods, principalNumber, principalDate, pDeclaration, dateRelease, dateActualExport,
            pTaxesNumber, pTaxesDate, idRecipient, recipientStatus, rDeclaration, rTaxesNumber, rTaxesDate,
            dateImport, contractNumber, contractDate, description, totalCostVat, totalExcise, totalVat, totalCost;
    };
    void InsertInvoice(const InvoiceHeader& h);
    struct RosterLine {
        QVariant idSender, compilingYear, number, pnt, itemNumber, nameTov, code, code_oced, units, countTov,
            price, cost, summaExcise, rate, idRateType, summaVat, costVat;
    };
    qint32 InsertRoster(const RosterLine& l);
    void InsertDescription(qint32 idStr, qint32 idDesc);
    void InsertConsignor(const QVariant& idSender, const QVariant& compilingYear, const QVariant& number,
                         const QVariant& idPredpr);
    void InsertConsignee(const QVariant& idSender, const QVariant& compilingYear, const QVariant& number,
                         const QVariant& idPredpr);
    struct DocumentRow {
        QVariant idSender, compilingYear, number, code, docDate, blankCode, seria, docNumber, VidDoc, KodSkl,
            idPredpr, refund;
    };
    void InsertDocument(const DocumentRow& d);
    void UpdateDocument(const DocumentRow& d);  // refund is not written
    bool CheckDocumentExist(const QVariant& idSender, const QVariant& compilingYear, const QVariant& number,
                            const QVariant& docNumber, const QVariant& VidDoc, const QVariant& KodSkl,
                            const QVariant& idPredpr);
    void UpdateIvoiceDescription(const QString& table, qint32 idSender, qint32 compilingYear, qint64 number,
                                 const QString& desc);
    bool CheckRefund(const QVariant& idSender, const QVariant& compilingYear, const QVariant& number);
    void UpdateInvForeignInfo(const QString& table, qint32 idSender, qint32 compilingYear, qint64 number,
                              const QVariant& pTaxesNumber, const QVariant& pTaxesDate, const QVariant& pDeclaration,
                              const QVariant& dateRelease, const QVariant& dateActualExport);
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
    // Field definitions of the document lists SelectDocs and SelectDocsBuh; run once by
    // the constructor (uDocLists.cpp).
    void SetupDocumentLists();
    // Trade document lines and their prices
    db::Query SpecQ;
    // Accounting document lines and their prices
    db::Query SpecQBuh;
    // Line prices and document totals (uDM_Prices.cpp, rules in
    // PriceRules.h) ------------------------------------------------------------------------
    // Run once by the constructor: field definitions of SpecQ and SpecQBuh with their
    // calculated fields cost and price, the calculated totals of DataQ and DataQBuh
    // (totalCost, totalVat, totalExcise, totalCostVat), and the four handlers below.
    void SetupLinePrices();
    // OnCalcFields of SpecQ / SpecQBuh: the price rules of the current line, with the header
    // values of the current row of DataQ / DataQBuh (preparation positions it first). May
    // show the zero-quantity warning and wait for it. Main thread (their owner) only.
    void SpecQCalcFields(db::Dataset& DataSet);
    void SpecQBuhCalcFields(db::Dataset& DataSet);
    // OnCalcFields of DataQ / DataQBuh: the totals of the row being loaded, in whichever
    // thread loads the document query. Each call runs its own line query (a db::Query built
    // from the SpecQ / SpecQBuh text, never the shared SpecQ / SpecQBuh) with its own
    // PriceIncludesVat, so a worker shares no query object and no flag with the main thread.
    // A database error of the line query passes out to whoever loads the document query.
    void DataQCalcFields(db::Dataset& DataSet);
    void DataQBuhCalcFields(db::Dataset& DataSet);
    // PriceIncludesVat of the runs of SpecQ and SpecQBuh (invoice preparation, main thread):
    // clear it before opening a document's lines, read it after. A line is computed once,
    // when it loads; to read the lines a second time with the flag the first reading left, open the
    // query again without clearing the flag. Each line also carries the flag as its rules
    // left it in the calculated Boolean field "PriceIncludesVat". The document lists' totals
    // keep a flag of their own per document, so this one is never touched by a worker.
    // SpecQBuh's parameter "Pr_ONds" is the caller's to set (the totals handler runs a
    // query of its own).
    bool PriceIncludesVat = false;
    // Field definitions of a line query of either kind (also for copies of the texts).
    static void DefineSpecQFields(db::Query& q);
    static void DefineSpecQBuhFields(db::Query& q);
    // -------------------------------------------------- end of line prices and document totals
    // Invoice numbering
    db::Query FreeInvNumber;
    db::Query FreeInvNumberBuh;
    // Invoice list
    db::Query Data2Q;
    db::Query invoicesSelQ;
    db::Query rosterStrings;
    // Field definitions and calculated fields of invoicesSelQ; run once by the constructor.
    void SetupInvoiceList();
    // OnCalcFields of invoicesSelQ: fullNumber, fullvendor, invoicesType, status,
    // ForeingStatus of the current row. Runs in the thread that loads the list.
    static void invoicesSelQCalcFields(db::Dataset& ds);
    // UNP, "-", year, "-", number with zeros to 10 digits (never cut).
    static QString FullInvoiceNumber(const QString& unp, qint64 year, qint64 number);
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
