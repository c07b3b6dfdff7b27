#pragma once
// The data module: the program's one database connection, its start-up, and every
// operation on it under the name the rest of the program calls. The operations live in
// the area classes below, one per header, each with its query components' lines and
// parameter names; TDM owns them and hands each call on.
// Created once at start-up on the main thread. The connection serialises statements and
// may be used from any thread; an operation runs in its caller's thread, and the query
// components of one list (a document side, the invoice list) belong to one thread at a time.
// No operation shows anything: what the operator must read goes to the Operator the
// caller passes.

#include "Connection.h"
#include "DataKinds.h"
#include "DialogLookups.h"
#include "DocumentPrices.h"
#include "DocumentsData.h"
#include "EnterpriseData.h"
#include "InvoiceListData.h"
#include "InvoiceStore.h"
#include "ListActionsData.h"
#include "StatusData.h"

#include <QString>
#include <exception>
#include <memory>

class Operator;

class TDM {
public:
    // exeDir: the folder of the executable, where MdbConnect.ini and the embedded
    // database files are looked up.
    explicit TDM(const QString& exeDir);
    ~TDM();

    // The create handler: reads MdbConnect.ini, connects, upgrades the schema, drops
    // unfinished invoices, loads the own enterprise and the accounting subdivisions.
    // Throws on the first failure; the steps after it are skipped, and the failure is kept:
    // what needs the own enterprise later reports it again. Before the schema upgrade it
    // checks that the connection leads to the trade database (throws db::DbError naming the
    // key of MdbConnect.ini when it does not).
    void DataModuleCreate();
    // Whether the create handler failed.
    bool StartFailed() const { return startFailure_ != nullptr; }

    const QString& exeDir() const { return exeDir_; }

    db::Connection MDBConnect;

    // The kinds of the areas' operations, under the names the callers use.
    using OperFlag = DialogLookups::OperFlag;
    using InvoiceDirection = DialogLookups::InvoiceDirection;
    using SearchScope = DialogLookups::SearchScope;
    using SearchBy = DialogLookups::SearchBy;
    using InvoicePick = ListActionsData::InvoicePick;
    using StatusUpdateCommand = StatusData::StatusUpdateCommand;
    using StatusRunReader = StatusData::StatusRunReader;

    // ---- own enterprise, subdivisions, counterparties (main thread): EnterpriseData.h
    db::Dataset& OwnEnterprise();
    OwnEnterpriseInfo OwnEnterpriseValues() const;
    void LoadOwnEnterprise();
    bool OwnEnterpriseLoaded() const;
    qint16 OwnPayerId();
    std::vector<Enterprise> SubdivisionList(DocSide side);
    bool SubdivisionsLoaded(DocSide side) const;
    std::vector<Enterprise> CounterpartyList();

    // ---- settings, statistics and enterprise search dialogs (main thread): DialogLookups.h
    db::Dataset& OpenBlankSubdivisions();
    std::optional<qint32> CurrentBlankSubdivision();
    std::vector<Action> ActionList();
    db::Dataset& OpenOperationGroups(OperFlag flag, const QString& childKind, std::optional<qint32> action);
    db::Dataset& OperationGroups();
    OperationGroup OperationGroupAt(int position) const;
    void SetOperationGroupFlag(OperFlag flag, qint32 idGrOper, bool on);
    void SetOperationGroupFlags(OperFlag flag, const QString& childKind, std::optional<qint32> action, bool on);
    std::optional<qint64> CountInvoicesByStatus(InvoiceDirection direction, qint32 idPlat, int status,
                                                const QDate& first, const QDate& second);
    db::Dataset& OpenStatusRunList(const QDate& first, const QDate& second, bool notFinalOnly);
    db::Dataset& StatusRunList();
    std::vector<Enterprise> InvoiceRecipientList();
    db::Dataset& OpenPrintList(const QDate& first, const QDate& second, std::optional<qint32> recipient);
    db::Dataset& PrintList();
    void ClosePrintList();
    void FilterPrintList(const std::set<qint64>& statuses);
    std::vector<Enterprise> SearchEnterprises(SearchScope scope, SearchBy by, const QString& text);

    // ---- document lists and what invoice preparation reads of them: DocumentsData.h
    std::exception_ptr FillDocumentTable(DocSide side, const DocumentFilter& filter, Operator& op,
                                         const std::function<bool()>& stop = {});
    void RecreateDocumentTable(DocSide side);
    db::Dataset& OpenDocumentSource(DocSide side, const DocumentFilter& filter, Operator& op);
    db::Dataset& DocumentSource(DocSide side);
    void CopyDocumentRow(DocSide side, const db::Dataset& source);
    std::exception_ptr CopyDocumentSource(DocSide side, const std::function<bool()>& stop = {});
    db::Dataset& OpenDocumentList(DocSide side);
    void CloseDocumentList(DocSide side);
    db::Dataset& DocumentList(DocSide side);
    bool DocumentListOpen(DocSide side) const;
    std::optional<int> DocumentKindAt(DocSide side, int position) const;
    void SetAllPicks(PickList list, bool pick);
    OfferedDocument CurrentOfferedDocument(DocSide side);
    bool LocateSourceDocument(DocSide side, qint32 idDoc);
    std::optional<bool> SourceDocumentPrONds(DocSide side);
    InvoiceKey TakeInvoiceNumber(DocSide side, qint16 idSender, qint32 idDoc, qint64 startNumber);
    PricedLines ReadDocumentLines(DocSide side, qint32 idDoc, std::optional<bool> prSrCen, std::optional<bool> prONds,
                                  Operator& op, bool priceIncludesVat = false);
    db::Dataset& OpenDocumentLines(DocSide side, qint32 idDoc, std::optional<bool> prSrCen,
                                   std::optional<bool> prONds, Operator& op, bool& priceIncludesVat);
    db::Dataset& OpenAllDocumentLines(DocSide side, qint32 idDoc, std::optional<bool> prSrCen,
                                      std::optional<bool> prONds, Operator& op, bool& priceIncludesVat);
    db::Dataset& DocumentLines(DocSide side);
    void CloseDocumentLines(DocSide side);
    std::optional<InvoiceKey> FindInvoiceOfDocument(DocSide side, const QString& docNumber, quint8 VidDoc,
                                                    std::optional<qint32> KodSkl, std::optional<qint32> idPredpr);

    // ---- line prices and the line queries' fields: DocumentPrices.h
    void SpecQCalcFields(db::Dataset& DataSet, bool& priceIncludesVat, Operator& op);
    void SpecQBuhCalcFields(db::Dataset& DataSet, bool& priceIncludesVat, Operator& op);
    static void DefineSpecQFields(db::Query& q);
    static void DefineSpecQBuhFields(db::Query& q);

    // ---- invoice store: InvoiceStore.h
    int DeleteInvoice(const InvoiceKey& key);
    void UpdateHistoryNumber(InvTable table, const InvoiceKey& key, qint64 newNumber);
    void InsertInvoice(const InvoiceHeader& h);
    qint32 InsertRoster(const RosterLine& l);
    void InsertDescription(qint32 idStr, qint32 idDesc);
    void InsertConsignor(const InvoiceKey& key, std::optional<qint32> idPredpr);
    void InsertConsignee(const InvoiceKey& key, std::optional<qint32> idPredpr);
    void InsertDocument(const DocumentRow& d);
    void UpdateDocument(const DocumentRow& d);
    bool CheckDocumentExist(const InvoiceKey& key, const QString& docNumber, quint8 VidDoc,
                            std::optional<qint32> KodSkl, std::optional<qint32> idPredpr);
    void UpdateIvoiceDescription(InvTable table, const InvoiceKey& key, const QString& desc);
    bool CheckRefund(const InvoiceKey& key);
    void UpdateInvForeignInfo(InvTable table, const InvoiceKey& key, const ForeignInfo& info);
    void UpdateVendor(InvTable table, const InvoiceKey& key, const std::optional<VendorReference>& vendor);
    void UpdateInvoiceReference(InvTable table, const InvoiceKey& key, const QString& initialFullNumber);
    void SetInvoiceStatus(const InvoiceKey& key, int status, const QDateTime& when);
    void MarkInvoiceComplete(const InvoiceKey& key);
    void DeleteIncompleteInvoices();

    // ---- invoice list actions and the invoice dialogs (main thread): ListActionsData.h
    std::optional<qint64> LastFreeInvoiceNumber(qint16 idPlat, qint16 year);
    void RenumberInvoice(const InvoiceKey& key, qint64 newNumber);
    void SetInvoiceDescription(const InvoiceKey& key, const QString& desc);
    void SetForeignInfo(const InvoiceKey& key, const ForeignInfo& info);
    void SetVendorReference(const InvoiceKey& key, const std::optional<VendorReference>& vendor);
    void SetInitialInvoiceReference(const InvoiceKey& key, const QString& initialFullNumber);
    void MoveLastYearInvoices(const std::function<qint64()>& startNumber);
    void PickInvoices(InvoicePick pick);
    int DeleteInvoices(const std::vector<InvoiceKey>& keys);
    db::Dataset& SearchInvoicesByDocNumber(qint16 idPlat, const QString& text);
    db::Dataset& InvoiceSearchHits();
    bool InvoiceSearchOpen() const;
    void CloseInvoiceSearch();
    bool SearchByDocNumberAfterScroll();
    bool LocateInvoice(const InvoiceKey& key);
    std::optional<Enterprise> FindEnterpriseByUnp(const QString& unp);
    void SearchInitialInvoices(qint32 idRecipient, const QDate& first, const QDate& second);
    void SearchInitialInvoicesByWaybill(qint32 idRecipient, const QDate& date, const QString& docNumber);
    db::Dataset& InitialInvoiceHits();
    void CloseInitialInvoiceSearch();
    std::optional<InitialInvoiceHit> CurrentInitialInvoiceHit() const;
    db::Dataset& OpenInvoiceDocuments(const InvoiceKey& key);
    db::Dataset& InvoiceDocuments();
    void CloseInvoiceDocuments();
    InvoiceDocument InvoiceDocumentAt(int position) const;
    std::optional<InvoiceDocument> CurrentInvoiceDocument() const;
    void UpdateInvoiceDocument(const InvoiceKey& key, qint64 idDocument, const DocumentEdit& edit);
    void DeleteAct(const InvoiceKey& key, qint64 idDocument);
    void UpdateAct(const InvoiceKey& key, qint64 idDocument, const QString& newNumber, const QDate& newDate);
    void SaveAct(const InvoiceKey& key, const ActEdit& act);

    // ---- invoice list: InvoiceListData.h
    db::Dataset& BuildInvoiceList(qint16 idPlat, const QDate& first, const QDate& second,
                                  const InvoiceListFilter& filter = {});
    db::Dataset& InvoiceList();
    bool InvoiceListOpen() const;
    void CloseInvoiceList();
    InvoiceListRow InvoiceListRowAt(int position) const;
    std::optional<InvoiceListRow> CurrentInvoiceRow() const;
    std::vector<InvoiceListRow> InvoiceListRows() const;
    std::vector<InvoiceKey> PickedInvoices() const;
    db::Dataset& ReopenInvoiceList();
    db::Dataset& OpenInvoiceListLines(const InvoiceKey& key);
    void CloseInvoiceListLines();
    db::Dataset& InvoiceListLines();
    static QString FullInvoiceNumber(const QString& unp, qint64 year, qint64 number);
    InvoiceForXml ReadInvoiceForXml(const InvoiceKey& key);

    // ---- portal statuses and status files: StatusData.h
    std::unique_ptr<StatusUpdateCommand> CreateStatusUpdateCommand();
    std::vector<StatusSender> ReadStatusSenders(const QDate& first, const QDate& second);
    std::vector<StatusRequestInvoice> ReadStatusRequestInvoices(qint32 idSender, const QDate& first,
                                                                const QDate& second, bool withSigned);
    std::vector<qint32> FindStatusSender(const QVariant& unn, const QVariant& dopUnn);
    bool WriteAnswerStatus(const InvoiceKey& key, std::optional<int> status, const std::optional<QDateTime>& date);

private:
    // Throws db::DbError naming the key when the connection does not lead to the trade
    // database (its own-enterprise table missing).
    void CheckTradeDatabase(const QString& connectionString);

    QString exeDir_;
    std::exception_ptr startFailure_;   // the create handler's failure

    // The query components and the operations' own state (uDM_Queries.h), shared by the areas.
    std::unique_ptr<dm_detail::Queries> q_;
    EnterpriseData enterprises_;
    InvoiceListData invoiceList_;
    InvoiceStore store_;
    ListActionsData listActions_;
    StatusData status_;
    DialogLookups dialogs_;
    DocumentPrices prices_;
    DocumentsData documents_;
};

// The one instance, valid from start-up to the end of the program.
extern TDM* DM;
