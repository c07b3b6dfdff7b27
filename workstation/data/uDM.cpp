/*
 * Builds the data module TDM out of its parts and starts it. The constructor wires the shared
 * query set and the parts that depend on one another over the connection, and DataModuleCreate
 * connects with the first line of MdbConnect.ini, checks that the database is the trade system's,
 * runs the start-up commands and loads the own enterprise. A failed start is kept in startFailure_
 * before it is rethrown. Every other TDM method forwards its call unchanged to the part that owns
 * it and returns that part's result.
 */
#include "uDM.h"

#include "DbError.h"
#include "text/Cp1251.h"
#include "uDM_Queries.h"

#include <QDir>

// Starts null; nothing in this file assigns it.
TDM* DM = nullptr;

// Members are initialized in the order the class declares them, and each part here takes parts
// built before it (the invoice list takes the enterprises, the store takes the invoice list, the
// list actions take both, the documents take the prices), so the declaration order must keep every
// part ahead of its users.
TDM::TDM(const QString& exeDir)
    : exeDir_(exeDir),
      q_(std::make_unique<dm_detail::Queries>(MDBConnect)),
      enterprises_(*q_, startFailure_),
      invoiceList_(*q_, enterprises_),
      store_(*q_, invoiceList_),
      listActions_(MDBConnect, *q_, store_, invoiceList_),
      status_(MDBConnect, *q_),
      dialogs_(*q_),
      prices_(*q_),
      documents_(MDBConnect, *q_, prices_)
{
    // Only the base directory is set here; the connection itself is opened in DataModuleCreate.
    MDBConnect.setBaseDir(exeDir);
}

// Defaulted here, where uDM_Queries.h makes dm_detail::Queries a complete type, because destroying
// the std::unique_ptr that holds it needs the full definition.
TDM::~TDM() = default;

void TDM::DataModuleCreate()
{
    // Cleared first, so a later call that succeeds leaves no failure behind from an earlier
    // attempt.
    startFailure_ = nullptr;
    try {
        // Only the first line is the connection string; it is used as it stands.
        const QString connectionString =
            text::readFirstLineCp1251(QDir(exeDir_).filePath(QStringLiteral("MdbConnect.ini")));
        // Any connection left from an earlier call is closed before the new string is set, so
        // calling this again reconnects.
        MDBConnect.close();
        MDBConnect.setConnectionString(connectionString);
        MDBConnect.open();
        CheckTradeDatabase(connectionString);
        // The two start-up commands and the own enterprise come only after the database has passed
        // CheckTradeDatabase; a throw at any step skips all the steps after it.
        q_->ChangeColl.exec();
        q_->invoicesDelQ.exec();
        LoadOwnEnterprise();
        // Closed and reopened so the query is read again even when an earlier start left it open.
        q_->PredprQBuh.close();
        q_->PredprQBuh.open();
    } catch (...) {
        // Every failure, whatever its type, is kept as it is and then rethrown, so the caller
        // still receives the exception.
        startFailure_ = std::current_exception();
        throw;
    }
}

// Decides by two columns of the row TradeTablesQ opens on: a non-null "own" means the trade tables
// are there and the database is accepted; otherwise the method always throws, with one of three
// messages.
void TDM::CheckTradeDatabase(const QString& connectionString)
{
    db::Dataset& found = q_->TradeTablesQ.open();
    const bool trade = !found.field(QStringLiteral("own")).isNull();
    const bool accounting = !found.field(QStringLiteral("accounting")).isNull();
    // Closed before any throw below, so a failed check leaves this data set closed.
    q_->TradeTablesQ.close();
    if (trade)
        return;
    // Before the schema upgrade, which on the wrong database fails with a text that says
    // nothing to the operator (with the two files swapped: a duplicate column in the other
    // file). The embedded database names its files, SQL Server its database.
    const bool embedded = db::ConnectionString::parse(connectionString)
                              .value(QStringLiteral("Provider"))
                              .trimmed()
                              .compare(QLatin1String("SQLite"), Qt::CaseInsensitive)
        == 0;
    // Embedded means the Provider key of the connection string, trimmed and compared without
    // regard to case, equals SQLite: "Provider= sqlite " counts, while any other provider or none
    // does not. Only for the embedded database does a found accounting column choose the
    // swapped-keys message.
    if (embedded && accounting)
        throw db::DbError(QStringLiteral("В ключе Data Source файла MdbConnect.ini указан файл базы данных бухгалтерии: "
                                         "ключи Data Source и Buh перепутаны. В ключе Data Source указывается файл "
                                         "базы данных торговой системы, в ключе Buh — файл базы данных бухгалтерии."),
                          q_->TradeTablesQ.component());
    // All remaining cases land here: the message names Data Source for the embedded database and
    // Initial Catalog otherwise, and on SQL Server the accounting column is not consulted.
    throw db::DbError(embedded ? QStringLiteral("Файл, указанный в ключе Data Source файла MdbConnect.ini, не является "
                                                "базой данных торговой системы: в нём нет её таблиц.")
                               : QStringLiteral("База данных, указанная в ключе Initial Catalog файла MdbConnect.ini, "
                                                "не является базой данных торговой системы: в ней нет её таблиц."),
                      q_->TradeTablesQ.component());
}

// ---------------------------------------------------------------- delegations

// ---- EnterpriseData
db::Dataset& TDM::OwnEnterprise() { return enterprises_.OwnEnterprise(); }
// Each TDM method from here on only passes its arguments to one part and returns what that part
// returns; TDM adds no checks or transactions of its own.
OwnEnterpriseInfo TDM::OwnEnterpriseValues() const { return enterprises_.OwnEnterpriseValues(); }
void TDM::LoadOwnEnterprise() { enterprises_.LoadOwnEnterprise(); }
bool TDM::OwnEnterpriseLoaded() const { return enterprises_.OwnEnterpriseLoaded(); }
qint16 TDM::OwnPayerId() { return enterprises_.OwnPayerId(); }
std::vector<Enterprise> TDM::SubdivisionList(DocSide side) { return enterprises_.SubdivisionList(side); }
bool TDM::SubdivisionsLoaded(DocSide side) const { return enterprises_.SubdivisionsLoaded(side); }
std::vector<Enterprise> TDM::CounterpartyList() { return enterprises_.CounterpartyList(); }

// ---- DialogLookups
db::Dataset& TDM::OpenBlankSubdivisions() { return dialogs_.OpenBlankSubdivisions(); }
std::optional<qint32> TDM::CurrentBlankSubdivision() { return dialogs_.CurrentBlankSubdivision(); }
std::vector<Action> TDM::ActionList() { return dialogs_.ActionList(); }
// The same flag, child kind and action serve both the opening here and SetOperationGroupFlags
// below, which passes all three on along with the on/off value.
db::Dataset& TDM::OpenOperationGroups(OperFlag flag, const QString& childKind, std::optional<qint32> action)
{
    return dialogs_.OpenOperationGroups(flag, childKind, action);
}
db::Dataset& TDM::OperationGroups() { return dialogs_.OperationGroups(); }
OperationGroup TDM::OperationGroupAt(int position) const { return dialogs_.OperationGroupAt(position); }
void TDM::SetOperationGroupFlag(OperFlag flag, qint32 idGrOper, bool on)
{
    dialogs_.SetOperationGroupFlag(flag, idGrOper, on);
}
void TDM::SetOperationGroupFlags(OperFlag flag, const QString& childKind, std::optional<qint32> action, bool on)
{
    dialogs_.SetOperationGroupFlags(flag, childKind, action, on);
}
std::optional<qint64> TDM::CountInvoicesByStatus(InvoiceDirection direction, qint32 idPlat, int status,
                                                 const QDate& first, const QDate& second)
{
    return dialogs_.CountInvoicesByStatus(direction, idPlat, status, first, second);
}
db::Dataset& TDM::OpenStatusRunList(const QDate& first, const QDate& second, bool notFinalOnly)
{
    return dialogs_.OpenStatusRunList(first, second, notFinalOnly);
}
db::Dataset& TDM::StatusRunList() { return dialogs_.StatusRunList(); }
std::vector<Enterprise> TDM::InvoiceRecipientList() { return dialogs_.InvoiceRecipientList(); }
db::Dataset& TDM::OpenPrintList(const QDate& first, const QDate& second, std::optional<qint32> recipient)
{
    return dialogs_.OpenPrintList(first, second, recipient);
}
db::Dataset& TDM::PrintList() { return dialogs_.PrintList(); }
void TDM::ClosePrintList() { dialogs_.ClosePrintList(); }
// The statuses arrive as a std::set, so duplicates have already collapsed before the part sees
// them.
void TDM::FilterPrintList(const std::set<qint64>& statuses) { dialogs_.FilterPrintList(statuses); }
std::vector<Enterprise> TDM::SearchEnterprises(SearchScope scope, SearchBy by, const QString& text)
{
    return dialogs_.SearchEnterprises(scope, by, text);
}

// ---- DocumentsData
std::exception_ptr TDM::FillDocumentTable(DocSide side, const DocumentFilter& filter, Operator& op,
                                          const std::function<bool()>& stop)
{
    return documents_.FillDocumentTable(side, filter, op, stop);
}
void TDM::RecreateDocumentTable(DocSide side) { documents_.RecreateDocumentTable(side); }
db::Dataset& TDM::OpenDocumentSource(DocSide side, const DocumentFilter& filter, Operator& op)
{
    return documents_.OpenDocumentSource(side, filter, op);
}
db::Dataset& TDM::DocumentSource(DocSide side) { return documents_.DocumentSource(side); }
void TDM::CopyDocumentRow(DocSide side, const db::Dataset& source) { documents_.CopyDocumentRow(side, source); }
// Same contract as FillDocumentTable: a failure is returned as a pointer, not thrown.
std::exception_ptr TDM::CopyDocumentSource(DocSide side, const std::function<bool()>& stop)
{
    return documents_.CopyDocumentSource(side, stop);
}
db::Dataset& TDM::OpenDocumentList(DocSide side) { return documents_.OpenDocumentList(side); }
void TDM::CloseDocumentList(DocSide side) { documents_.CloseDocumentList(side); }
db::Dataset& TDM::DocumentList(DocSide side) { return documents_.DocumentList(side); }
bool TDM::DocumentListOpen(DocSide side) const { return documents_.DocumentListOpen(side); }
std::optional<int> TDM::DocumentKindAt(DocSide side, int position) const
{
    return documents_.DocumentKindAt(side, position);
}
void TDM::SetAllPicks(PickList list, bool pick) { documents_.SetAllPicks(list, pick); }
OfferedDocument TDM::CurrentOfferedDocument(DocSide side) { return documents_.CurrentOfferedDocument(side); }
bool TDM::LocateSourceDocument(DocSide side, qint32 idDoc) { return documents_.LocateSourceDocument(side, idDoc); }
std::optional<bool> TDM::SourceDocumentPrONds(DocSide side) { return documents_.SourceDocumentPrONds(side); }
InvoiceKey TDM::TakeInvoiceNumber(DocSide side, qint16 idSender, qint32 idDoc, qint64 startNumber)
{
    return documents_.TakeInvoiceNumber(side, idSender, idDoc, startNumber);
}
PricedLines TDM::ReadDocumentLines(DocSide side, qint32 idDoc, std::optional<bool> prSrCen,
                                   std::optional<bool> prONds, Operator& op, bool priceIncludesVat)
{
    return documents_.ReadDocumentLines(side, idDoc, prSrCen, prONds, op, priceIncludesVat);
}
// Here and in OpenAllDocumentLines priceIncludesVat is a reference, so any value DocumentsData
// stores in it reaches the caller; ReadDocumentLines takes it by value and returns PricedLines
// instead.
db::Dataset& TDM::OpenDocumentLines(DocSide side, qint32 idDoc, std::optional<bool> prSrCen,
                                    std::optional<bool> prONds, Operator& op, bool& priceIncludesVat)
{
    return documents_.OpenDocumentLines(side, idDoc, prSrCen, prONds, op, priceIncludesVat);
}
db::Dataset& TDM::OpenAllDocumentLines(DocSide side, qint32 idDoc, std::optional<bool> prSrCen,
                                       std::optional<bool> prONds, Operator& op, bool& priceIncludesVat)
{
    return documents_.OpenAllDocumentLines(side, idDoc, prSrCen, prONds, op, priceIncludesVat);
}
db::Dataset& TDM::DocumentLines(DocSide side) { return documents_.DocumentLines(side); }
void TDM::CloseDocumentLines(DocSide side) { documents_.CloseDocumentLines(side); }
std::optional<InvoiceKey> TDM::FindInvoiceOfDocument(DocSide side, const QString& docNumber, quint8 VidDoc,
                                                     std::optional<qint32> KodSkl, std::optional<qint32> idPredpr)
{
    return documents_.FindInvoiceOfDocument(side, docNumber, VidDoc, KodSkl, idPredpr);
}

// ---- DocumentPrices
void TDM::SpecQCalcFields(db::Dataset& DataSet, bool& priceIncludesVat, Operator& op)
{
    prices_.SpecQCalcFields(DataSet, priceIncludesVat, op);
}
void TDM::SpecQBuhCalcFields(db::Dataset& DataSet, bool& priceIncludesVat, Operator& op)
{
    prices_.SpecQBuhCalcFields(DataSet, priceIncludesVat, op);
}
// These two call static members of DocumentPrices, so they work on the given query without using
// the prices_ instance.
void TDM::DefineSpecQFields(db::Query& q) { DocumentPrices::DefineSpecQFields(q); }
void TDM::DefineSpecQBuhFields(db::Query& q) { DocumentPrices::DefineSpecQBuhFields(q); }

// ---- InvoiceStore
int TDM::DeleteInvoice(const InvoiceKey& key) { return store_.DeleteInvoice(key); }
// The store's writers that take an InvTable touch one table per call; the setters forwarded to
// ListActionsData further down write the permanent table and the invoice list together in one
// transaction.
void TDM::UpdateHistoryNumber(InvTable table, const InvoiceKey& key, qint64 newNumber)
{
    store_.UpdateHistoryNumber(table, key, newNumber);
}
void TDM::InsertInvoice(const InvoiceHeader& h) { store_.InsertInvoice(h); }
qint32 TDM::InsertRoster(const RosterLine& l) { return store_.InsertRoster(l); }
void TDM::InsertDescription(qint32 idStr, qint32 idDesc) { store_.InsertDescription(idStr, idDesc); }
void TDM::InsertConsignor(const InvoiceKey& key, std::optional<qint32> idPredpr)
{
    store_.InsertConsignor(key, idPredpr);
}
void TDM::InsertConsignee(const InvoiceKey& key, std::optional<qint32> idPredpr)
{
    store_.InsertConsignee(key, idPredpr);
}
void TDM::InsertDocument(const DocumentRow& d) { store_.InsertDocument(d); }
void TDM::UpdateDocument(const DocumentRow& d) { store_.UpdateDocument(d); }
bool TDM::CheckDocumentExist(const InvoiceKey& key, const QString& docNumber, quint8 VidDoc,
                             std::optional<qint32> KodSkl, std::optional<qint32> idPredpr)
{
    return store_.CheckDocumentExist(key, docNumber, VidDoc, KodSkl, idPredpr);
}
void TDM::UpdateIvoiceDescription(InvTable table, const InvoiceKey& key, const QString& desc)
{
    store_.UpdateIvoiceDescription(table, key, desc);
}
bool TDM::CheckRefund(const InvoiceKey& key) { return store_.CheckRefund(key); }
void TDM::UpdateInvForeignInfo(InvTable table, const InvoiceKey& key, const ForeignInfo& info)
{
    store_.UpdateInvForeignInfo(table, key, info);
}
void TDM::UpdateVendor(InvTable table, const InvoiceKey& key, const std::optional<VendorReference>& vendor)
{
    store_.UpdateVendor(table, key, vendor);
}
void TDM::UpdateInvoiceReference(InvTable table, const InvoiceKey& key, const QString& initialFullNumber)
{
    store_.UpdateInvoiceReference(table, key, initialFullNumber);
}
void TDM::SetInvoiceStatus(const InvoiceKey& key, int status, const QDateTime& when)
{
    store_.SetInvoiceStatus(key, status, when);
}
void TDM::MarkInvoiceComplete(const InvoiceKey& key) { store_.MarkInvoiceComplete(key); }
void TDM::DeleteIncompleteInvoices() { store_.DeleteIncompleteInvoices(); }

// ---- ListActionsData
std::optional<qint64> TDM::LastFreeInvoiceNumber(qint16 idPlat, qint16 year)
{
    return listActions_.LastFreeInvoiceNumber(idPlat, year);
}
void TDM::RenumberInvoice(const InvoiceKey& key, qint64 newNumber) { listActions_.RenumberInvoice(key, newNumber); }
void TDM::SetInvoiceDescription(const InvoiceKey& key, const QString& desc)
{
    listActions_.SetInvoiceDescription(key, desc);
}
void TDM::SetForeignInfo(const InvoiceKey& key, const ForeignInfo& info) { listActions_.SetForeignInfo(key, info); }
void TDM::SetVendorReference(const InvoiceKey& key, const std::optional<VendorReference>& vendor)
{
    listActions_.SetVendorReference(key, vendor);
}
void TDM::SetInitialInvoiceReference(const InvoiceKey& key, const QString& initialFullNumber)
{
    listActions_.SetInitialInvoiceReference(key, initialFullNumber);
}
void TDM::MoveLastYearInvoices(const std::function<qint64()>& startNumber)
{
    listActions_.MoveLastYearInvoices(startNumber);
}
void TDM::PickInvoices(InvoicePick pick) { listActions_.PickInvoices(pick); }
int TDM::DeleteInvoices(const std::vector<InvoiceKey>& keys) { return listActions_.DeleteInvoices(keys); }
db::Dataset& TDM::SearchInvoicesByDocNumber(qint16 idPlat, const QString& text)
{
    return listActions_.SearchInvoicesByDocNumber(idPlat, text);
}
db::Dataset& TDM::InvoiceSearchHits() { return listActions_.InvoiceSearchHits(); }
bool TDM::InvoiceSearchOpen() const { return listActions_.InvoiceSearchOpen(); }
void TDM::CloseInvoiceSearch() { listActions_.CloseInvoiceSearch(); }
bool TDM::SearchByDocNumberAfterScroll() { return listActions_.SearchByDocNumberAfterScroll(); }
bool TDM::LocateInvoice(const InvoiceKey& key) { return listActions_.LocateInvoice(key); }
std::optional<Enterprise> TDM::FindEnterpriseByUnp(const QString& unp)
{
    return listActions_.FindEnterpriseByUnp(unp);
}
void TDM::SearchInitialInvoices(qint32 idRecipient, const QDate& first, const QDate& second)
{
    listActions_.SearchInitialInvoices(idRecipient, first, second);
}
void TDM::SearchInitialInvoicesByWaybill(qint32 idRecipient, const QDate& date, const QString& docNumber)
{
    listActions_.SearchInitialInvoicesByWaybill(idRecipient, date, docNumber);
}
db::Dataset& TDM::InitialInvoiceHits() { return listActions_.InitialInvoiceHits(); }
void TDM::CloseInitialInvoiceSearch() { listActions_.CloseInitialInvoiceSearch(); }
std::optional<InitialInvoiceHit> TDM::CurrentInitialInvoiceHit() const
{
    return listActions_.CurrentInitialInvoiceHit();
}
db::Dataset& TDM::OpenInvoiceDocuments(const InvoiceKey& key) { return listActions_.OpenInvoiceDocuments(key); }
db::Dataset& TDM::InvoiceDocuments() { return listActions_.InvoiceDocuments(); }
void TDM::CloseInvoiceDocuments() { listActions_.CloseInvoiceDocuments(); }
InvoiceDocument TDM::InvoiceDocumentAt(int position) const { return listActions_.InvoiceDocumentAt(position); }
std::optional<InvoiceDocument> TDM::CurrentInvoiceDocument() const { return listActions_.CurrentInvoiceDocument(); }
void TDM::UpdateInvoiceDocument(const InvoiceKey& key, qint64 idDocument, const DocumentEdit& edit)
{
    listActions_.UpdateInvoiceDocument(key, idDocument, edit);
}
void TDM::DeleteAct(const InvoiceKey& key, qint64 idDocument) { listActions_.DeleteAct(key, idDocument); }
void TDM::UpdateAct(const InvoiceKey& key, qint64 idDocument, const QString& newNumber, const QDate& newDate)
{
    listActions_.UpdateAct(key, idDocument, newNumber, newDate);
}
void TDM::SaveAct(const InvoiceKey& key, const ActEdit& act) { listActions_.SaveAct(key, act); }

// ---- InvoiceListData
db::Dataset& TDM::BuildInvoiceList(qint16 idPlat, const QDate& first, const QDate& second,
                                   const InvoiceListFilter& filter)
{
    return invoiceList_.BuildInvoiceList(idPlat, first, second, filter);
}
db::Dataset& TDM::InvoiceList() { return invoiceList_.InvoiceList(); }
bool TDM::InvoiceListOpen() const { return invoiceList_.InvoiceListOpen(); }
void TDM::CloseInvoiceList() { invoiceList_.CloseInvoiceList(); }
InvoiceListRow TDM::InvoiceListRowAt(int position) const { return invoiceList_.InvoiceListRowAt(position); }
std::optional<InvoiceListRow> TDM::CurrentInvoiceRow() const { return invoiceList_.CurrentInvoiceRow(); }
std::vector<InvoiceListRow> TDM::InvoiceListRows() const { return invoiceList_.InvoiceListRows(); }
std::vector<InvoiceKey> TDM::PickedInvoices() const { return invoiceList_.PickedInvoices(); }
db::Dataset& TDM::ReopenInvoiceList() { return invoiceList_.ReopenInvoiceList(); }
db::Dataset& TDM::OpenInvoiceListLines(const InvoiceKey& key) { return invoiceList_.OpenInvoiceListLines(key); }
void TDM::CloseInvoiceListLines() { invoiceList_.CloseInvoiceListLines(); }
db::Dataset& TDM::InvoiceListLines() { return invoiceList_.InvoiceListLines(); }
// Static on InvoiceListData, so it needs no invoice list instance.
QString TDM::FullInvoiceNumber(const QString& unp, qint64 year, qint64 number)
{
    return InvoiceListData::FullInvoiceNumber(unp, year, number);
}
InvoiceForXml TDM::ReadInvoiceForXml(const InvoiceKey& key) { return invoiceList_.ReadInvoiceForXml(key); }

// ---- StatusData
std::unique_ptr<TDM::StatusUpdateCommand> TDM::CreateStatusUpdateCommand()
{
    // Each call makes a new command with its own statement, so two runs get two separate commands;
    // the unique_ptr gives the caller sole ownership.
    return status_.CreateStatusUpdateCommand();
}
std::vector<StatusSender> TDM::ReadStatusSenders(const QDate& first, const QDate& second)
{
    return status_.ReadStatusSenders(first, second);
}
std::vector<StatusRequestInvoice> TDM::ReadStatusRequestInvoices(qint32 idSender, const QDate& first,
                                                                 const QDate& second, bool withSigned)
{
    return status_.ReadStatusRequestInvoices(idSender, first, second, withSigned);
}
// The UNN and dopUNN are passed as QVariant, so a null value reaches the query as null.
std::vector<qint32> TDM::FindStatusSender(const QVariant& unn, const QVariant& dopUnn)
{
    return status_.FindStatusSender(unn, dopUnn);
}
// The status and the date are forwarded as optionals; StatusData binds an absent one as a null
// parameter.
bool TDM::WriteAnswerStatus(const InvoiceKey& key, std::optional<int> status, const std::optional<QDateTime>& date)
{
    return status_.WriteAnswerStatus(key, status, date);
}
