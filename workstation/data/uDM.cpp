#include "uDM.h"

#include "DbError.h"
#include "text/Cp1251.h"
#include "uDM_Internal.h"
#include "uDM_Queries.h"

#include <QDir>

TDM* DM = nullptr;

namespace {
db::Query sqlQuery(db::Connection& c, const char* name)
{
    return db::Query::fromSql(c, QStringLiteral("workstation/") + QLatin1String(name));
}
} // namespace

namespace dm_detail {

void pasteSlot(db::Query& q, const char* slot, const char* variant, qint64 value)
{
    q.pasteSlot(QLatin1String(slot), QLatin1String(variant), QString::number(value));
}

void pasteSlot(db::Query& q, const char* slot, const char* variant, const QDate& date)
{
    if (!date.isValid())
        throw db::DbError(QStringLiteral("Не задана дата периода"));
    q.pasteSlot(QLatin1String(slot), QLatin1String(variant), date.toString(QStringLiteral("dd.MM.yyyy")));
}

void bindKey(db::Query& q, const InvoiceKey& key, KeyNames names)
{
    const bool columns = names == KeyNames::Columns;
    q.setParam(columns ? QStringLiteral("idSender") : QStringLiteral("sender"), int(key.idSender));
    q.setParam(columns ? QStringLiteral("compilingYear") : QStringLiteral("year"), int(key.compilingYear));
    q.setParam(QStringLiteral("number"), key.number);
}

} // namespace dm_detail

TDM::Queries::Queries(db::Connection& MDBConnect)
    : TradeTablesQ(sqlQuery(MDBConnect, "TradeTablesQ")),
      ChangeColl(sqlQuery(MDBConnect, "ChangeColl")),
      invoicesDelQ(sqlQuery(MDBConnect, "invoicesDelQ")),
      NastrPredprQ(sqlQuery(MDBConnect, "NastrPredprQ")),
      InvInsertQ(sqlQuery(MDBConnect, "InvInsertQ")),
      rosterInsertQ(sqlQuery(MDBConnect, "rosterInsertQ")),
      descriptionsInsQ(sqlQuery(MDBConnect, "descriptionsInsQ")),
      consignorsInsQ(sqlQuery(MDBConnect, "consignorsInsQ")),
      consigneesInsQ(sqlQuery(MDBConnect, "consigneesInsQ")),
      documentsInsQ(sqlQuery(MDBConnect, "documentsInsQ")),
      UpdateDocumentQ(sqlQuery(MDBConnect, "UpdateDocumentQ")),
      CheckDocExistQ(sqlQuery(MDBConnect, "CheckDocExistQ")),
      CheckRefundQ(sqlQuery(MDBConnect, "CheckRefundQ")),
      CheckInvoiceExistQ(sqlQuery(MDBConnect, "CheckInvoiceExistQ")),
      InvDeleteQ(sqlQuery(MDBConnect, "InvDeleteQ")),
      UpdateHistoryNumberQ(sqlQuery(MDBConnect, "UpdateHistoryNumberQ")),
      UpdateInvDescQ(sqlQuery(MDBConnect, "UpdateInvDescQ")),
      UpdateInvForeignInfoQ(sqlQuery(MDBConnect, "UpdateInvForeignInfoQ")),
      completedUpdQ(sqlQuery(MDBConnect, "completedUpdQ")),
      UpdateVendorQ(sqlQuery(MDBConnect, "UpdateVendor")),
      UpdateInvoiceQ(sqlQuery(MDBConnect, "UpdateInvoice")),
      StatusUpdateQuery(sqlQuery(MDBConnect, "StatusUpdateQuery")),
      PredprQ(sqlQuery(MDBConnect, "PredprQ")),
      PredprQBuh(sqlQuery(MDBConnect, "PredprQBuh")),
      RecipientQ(sqlQuery(MDBConnect, "RecipientQ")),
      PredprsQ(dm_detail::dialogQuery(MDBConnect, "PredprsQ")),
      DeistSelQ(dm_detail::dialogQuery(MDBConnect, "DeistSelQ")),
      DeistChanger(dm_detail::dialogQuery(MDBConnect, "DeistChanger")),
      DeistChangerPost(dm_detail::dialogQuery(MDBConnect, "DeistChangerPost")),
      ChangePicker(dm_detail::dialogQuery(MDBConnect, "ChangePicker")),
      statQ(dm_detail::dialogQuery(MDBConnect, "statQ")),
      ListQ(dm_detail::dialogQuery(MDBConnect, "ListQ")),
      SelectPredpr(dm_detail::dialogQuery(MDBConnect, "SelectPredpr")),
      PrintSelect(dm_detail::dialogQuery(MDBConnect, "PrintSelect")),
      SearchQuery(dm_detail::dialogQuery(MDBConnect, "SearchQuery")),
      DataQ(sqlQuery(MDBConnect, "DataQ")),
      CreateQ(sqlQuery(MDBConnect, "CreateQ")),
      InsertQ(sqlQuery(MDBConnect, "InsertQ")),
      SelectDocs(sqlQuery(MDBConnect, "SelectDocs")),
      DataQBuh(sqlQuery(MDBConnect, "DataQBuh")),
      CreateQBuh(sqlQuery(MDBConnect, "CreateQBuh")),
      InsertQBuh(sqlQuery(MDBConnect, "InsertQBuh")),
      SelectDocsBuh(sqlQuery(MDBConnect, "SelectDocsBuh")),
      PickChange(sqlQuery(MDBConnect, "PickChange")),
      SpecQ(sqlQuery(MDBConnect, "SpecQ")),
      SpecQBuh(sqlQuery(MDBConnect, "SpecQBuh")),
      TotalsLinesQ(sqlQuery(MDBConnect, "SpecQ")),
      TotalsLinesQBuh(sqlQuery(MDBConnect, "SpecQBuh")),
      FreeInvNumber(sqlQuery(MDBConnect, "FreeInvNumber")),
      FreeInvNumberBuh(sqlQuery(MDBConnect, "FreeInvNumberBuh")),
      CheckDocInvoicedQ(sqlQuery(MDBConnect, "CheckDocInvoicedQ")),
      Data2Q(sqlQuery(MDBConnect, "Data2Q")),
      invoicesSelQ(sqlQuery(MDBConnect, "invoicesSelQ")),
      rosterStrings(sqlQuery(MDBConnect, "rosterStrings")),
      consignorsSelQ(sqlQuery(MDBConnect, "consignorsSelQ")),
      consigneesSelQ(sqlQuery(MDBConnect, "consigneesSelQ")),
      documentsSelQ(sqlQuery(MDBConnect, "documentsSelQ")),
      rosterSelQ(sqlQuery(MDBConnect, "rosterSelQ")),
      descriptionsSelQ(sqlQuery(MDBConnect, "descriptionsSelQ")),
      SelectSenderList(sqlQuery(MDBConnect, "SelectSenderList")),
      SelectInvoicesList(sqlQuery(MDBConnect, "SelectInvoicesList")),
      SelectXMLSender(sqlQuery(MDBConnect, "SelectXMLSender")),
      UpdateInvoiceStatus(sqlQuery(MDBConnect, "UpdateInvoiceStatus")),
      FreeInvNumberLight(sqlQuery(MDBConnect, "FreeInvNumberLight")),
      NewYearUpdate(sqlQuery(MDBConnect, "NewYearUpdate")),
      PickQuery(sqlQuery(MDBConnect, "PickQuery")),
      PickUslugi(sqlQuery(MDBConnect, "PickUslugi")),
      SearchByDocNumber(sqlQuery(MDBConnect, "SearchByDocNumber")),
      PredprSelQ(sqlQuery(MDBConnect, "PredprSelQ")),
      SearchOriginal(sqlQuery(MDBConnect, "SearchOriginal")),
      SelectInvDocuments(sqlQuery(MDBConnect, "SelectInvDocuments")),
      UpdateInvDocument(sqlQuery(MDBConnect, "UpdateInvDocument")),
      DeleteAkt(sqlQuery(MDBConnect, "DeleteAkt")),
      UpdateAkt(sqlQuery(MDBConnect, "UpdateAkt"))
{
}

TDM::TDM(const QString& exeDir)
    : exeDir_(exeDir), q_(std::make_unique<Queries>(MDBConnect))
{
    MDBConnect.setBaseDir(exeDir);
    q_->NastrPredprQ.defineField(QStringLiteral("idPlat"), db::FieldType::Int, 0, true);
    q_->NastrPredprQ.defineField(QStringLiteral("UNN"), db::FieldType::Text, 20);
    q_->NastrPredprQ.defineField(QStringLiteral("namePredpr"), db::FieldType::Text, 150);
    q_->NastrPredprQ.defineField(QStringLiteral("address"), db::FieldType::Text, 177, true);
    q_->NastrPredprQ.defineField(QStringLiteral("PrCountryCode"), db::FieldType::Text, 100, true);
    SetupInvoiceList();
    SetupDocumentLists();
    SetupLinePrices();
}

TDM::~TDM() = default;

void TDM::DataModuleCreate()
{
    startFailure_ = nullptr;
    try {
        // Only the first line is the connection string; it is used as it stands.
        const QString connectionString =
            text::readFirstLineCp1251(QDir(exeDir_).filePath(QStringLiteral("MdbConnect.ini")));
        MDBConnect.close();
        MDBConnect.setConnectionString(connectionString);
        MDBConnect.open();
        CheckTradeDatabase(connectionString);
        q_->ChangeColl.exec();
        q_->invoicesDelQ.exec();
        LoadOwnEnterprise();
        q_->PredprQBuh.close();
        q_->PredprQBuh.open();
    } catch (...) {
        startFailure_ = std::current_exception();
        throw;
    }
}

void TDM::CheckTradeDatabase(const QString& connectionString)
{
    db::Dataset& found = q_->TradeTablesQ.open();
    const bool trade = !found.field(QStringLiteral("own")).isNull();
    const bool accounting = !found.field(QStringLiteral("accounting")).isNull();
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
    if (embedded && accounting)
        throw db::DbError(QStringLiteral("В ключе Data Source файла MdbConnect.ini указан файл базы данных бухгалтерии: "
                                         "ключи Data Source и Buh перепутаны. В ключе Data Source указывается файл "
                                         "базы данных торговой системы, в ключе Buh — файл базы данных бухгалтерии."),
                          q_->TradeTablesQ.component());
    throw db::DbError(embedded ? QStringLiteral("Файл, указанный в ключе Data Source файла MdbConnect.ini, не является "
                                                "базой данных торговой системы: в нём нет её таблиц.")
                               : QStringLiteral("База данных, указанная в ключе Initial Catalog файла MdbConnect.ini, "
                                                "не является базой данных торговой системы: в ней нет её таблиц."),
                      q_->TradeTablesQ.component());
}

void TDM::LoadOwnEnterprise()
{
    q_->NastrPredprQ.close();
    q_->NastrPredprQ.open();
}

OwnEnterpriseInfo TDM::OwnEnterpriseValues() const
{
    OwnEnterpriseInfo own;
    const db::Dataset& d = q_->NastrPredprQ.data();
    if (!q_->NastrPredprQ.isActive() || d.isEmpty())
        return own;
    const auto at = [&d](const char* name) {
        const int column = d.fieldIndex(QLatin1String(name));
        return column < 0 ? QVariant() : d.valueAt(d.recNo(), column);
    };
    if (const QVariant id = at("idPlat"); !id.isNull())
        own.idPlat = id.toLongLong();
    own.unn = at("UNN").toString();
    own.namePredpr = at("namePredpr").toString();
    return own;
}

qint16 TDM::OwnPayerId()
{
    // A start that failed left it unloaded: its cause is the one to tell again, not its
    // consequence.
    if (!q_->NastrPredprQ.isActive() && startFailure_)
        std::rethrow_exception(startFailure_);
    if (!q_->NastrPredprQ.isActive() || q_->NastrPredprQ.data().isEmpty())
        throw db::DbError(QStringLiteral("Не загружены данные своего предприятия"), q_->NastrPredprQ.component());
    const qint64 id = q_->NastrPredprQ.data().field(QStringLiteral("idPlat")).asInt();
    if (id < -32768 || id > 32767)
        throw db::DbError(QStringLiteral("Код плательщика своего предприятия %1 не помещается в номер ЭСЧФ").arg(id),
                          q_->NastrPredprQ.component());
    return qint16(id);
}

std::vector<Enterprise> TDM::EnterpriseRows(db::Dataset& rows)
{
    std::vector<Enterprise> out;
    out.reserve(size_t(rows.rowCount()));
    for (rows.first(); !rows.eof(); rows.next())
        out.push_back({qint32(rows.field(QStringLiteral("idPredpr")).asInt()),
                       rows.field(QStringLiteral("namePredpr")).asString()});
    return out;
}

std::vector<Enterprise> TDM::SubdivisionList(DocSide s)
{
    db::Query& q = s == DocSide::Buh ? q_->PredprQBuh : q_->PredprQ;
    if (!q.isActive())
        q.open();
    return EnterpriseRows(q.data());
}

bool TDM::SubdivisionsLoaded(DocSide s) const
{
    return (s == DocSide::Buh ? q_->PredprQBuh : q_->PredprQ).isActive();
}

std::vector<Enterprise> TDM::CounterpartyList()
{
    if (!q_->RecipientQ.isActive())
        q_->RecipientQ.open();
    return EnterpriseRows(q_->RecipientQ.data());
}

void TDM::MarkInvoiceComplete(const InvoiceKey& key)
{
    dm_detail::bindKey(q_->completedUpdQ, key);
    q_->completedUpdQ.exec();
}

void TDM::DeleteIncompleteInvoices()
{
    q_->invoicesDelQ.exec();
}

db::Dataset& TDM::OwnEnterprise()
{
    return q_->NastrPredprQ.data();
}

bool TDM::OwnEnterpriseLoaded() const
{
    return q_->NastrPredprQ.isActive();
}
