// The data module's operations of the portal status run and of the status files:
// StatusUpdateQuery (one per run), the reader of a run's list, SelectSenderList,
// SelectInvoicesList, SelectXMLSender and UpdateInvoiceStatus.

#include "StatusData.h"

#include "DbError.h"
#include "uDM_Internal.h"
#include "uDM_Queries.h"

namespace {

// The parameters of StatusUpdateQuery and UpdateInvoiceStatus.
void bindStatusKey(db::Query& q, const InvoiceKey& key)
{
    // The three key parts go under the parameter names that both StatusUpdateQuery and
    // UpdateInvoiceStatus use; sender and year are widened to int, and the number is bound as it
    // stands.
    q.setParam(QStringLiteral("invsend"), int(key.idSender));
    q.setParam(QStringLiteral("invyear"), int(key.compilingYear));
    q.setParam(QStringLiteral("invnumb"), key.number);
}

void bindPeriod(db::Query& q, const QDate& first, const QDate& second)
{
    // Both dates are checked before either is bound, so a default-constructed QDate at either end
    // stops the call with db::DbError and binds neither date.
    if (!first.isValid() || !second.isValid())
        throw db::DbError(QStringLiteral("Не задана дата периода"), q.component());
    q.setParam(QStringLiteral("First"), first);
    q.setParam(QStringLiteral("Second"), second);
}

} // namespace

StatusData::StatusData(db::Connection& connection, dm_detail::Queries& queries)
    : connection_(connection), q_(&queries)
{
}

// The statement is built from its own SQL text on the connection rather than taken from the shared
// query set; that is what keeps its parameters apart from any other run's.
StatusData::StatusUpdateCommand::StatusUpdateCommand(db::Connection& connection)
    : q_(std::make_unique<db::Query>(db::Query::fromSql(connection, QStringLiteral("workstation/StatusUpdateQuery"))))
{
}

StatusData::StatusUpdateCommand::~StatusUpdateCommand() = default;

bool StatusData::StatusUpdateCommand::Write(const InvoiceKey& key, int status, const QDateTime& when)
{
    q_->setParam(QStringLiteral("invstat"), status);
    // An invalid moment is bound as a null value, not as an invalid date-time.
    q_->setParam(QStringLiteral("invstatdate"), when.isValid() ? QVariant(when) : QVariant());
    bindStatusKey(*q_, key);
    // The affected-row count decides the result: 0 rows means the key has no history row and gives
    // false; a database error from exec is not caught here.
    return q_->exec() > 0;
}

std::unique_ptr<StatusData::StatusUpdateCommand> StatusData::CreateStatusUpdateCommand()
{
    return std::make_unique<StatusUpdateCommand>(connection_);
}

namespace {

int statusRunColumn(const db::Dataset& d, const char* name)
{
    // fieldIndex reports a missing column with a negative index; the error then names the column,
    // for example "number".
    const int c = d.fieldIndex(QLatin1String(name));
    if (c < 0)
        throw db::DbError(QStringLiteral("В списке ЭСЧФ нет поля %1").arg(QLatin1String(name)), d.component());
    return c;
}

} // namespace

// The five look-ups run in the members' declaration order, and the first missing column throws, so
// a constructed reader always holds valid indexes.
StatusData::StatusRunReader::StatusRunReader(db::Dataset& list)
    : list_(list), invStatus_(statusRunColumn(list, "invStatus")), senderUNP_(statusRunColumn(list, "senderUNP")),
      compilingYear_(statusRunColumn(list, "compilingYear")), number_(statusRunColumn(list, "number")),
      idSender_(statusRunColumn(list, "idSender"))
{
}

StatusRunItem StatusData::StatusRunReader::Current() const
{
    StatusRunItem item;
    // Reads the row under the list's cursor without moving it; the caller moves the cursor between
    // calls.
    item.invStatus = list_.field(invStatus_).asInt();
    item.idSender = list_.field(idSender_).asInt();
    item.compilingYear = list_.field(compilingYear_).asInt();
    item.number = list_.field(number_).asInt();
    item.senderUNP = list_.field(senderUNP_).asString();
    return item;
}

db::Dataset& StatusData::OpenStatusSenders(const QDate& first, const QDate& second)
{
    db::Query& q = q_->SelectSenderList;
    // Closing first makes the new period take effect; the returned data set belongs to the shared
    // query and stays valid until that query is closed or reopened.
    q.close();
    bindPeriod(q, first, second);
    return q.open();
}

db::Dataset& StatusData::OpenStatusRequestInvoices(qint32 idSender, const QDate& first, const QDate& second, bool withSigned)
{
    db::Query& q = q_->SelectInvoicesList;
    q.close();
    bindPeriod(q, first, second);
    q.setParam(QStringLiteral("idSender"), idSender);
    // The slot named "status" takes one of two SQL fragments: "statusAll" when signed invoices are
    // wanted too, else "statusNotSigned".
    q.setSlot("status", withSigned ? "statusAll" : "statusNotSigned");
    return q.open();
}

std::vector<StatusSender> StatusData::ReadStatusSenders(const QDate& first, const QDate& second)
{
    db::Dataset& rows = OpenStatusSenders(first, second);
    const int id = rows.fieldIndex(QStringLiteral("idPredpr"));
    const int unn = rows.fieldIndex(QStringLiteral("UNN"));
    const int dopUnn = rows.fieldIndex(QStringLiteral("dopUNN"));
    std::vector<StatusSender> senders;
    // The walk leaves the shared data set's cursor at its end, and the data set stays open
    // afterwards.
    for (rows.first(); !rows.eof(); rows.next()) {
        StatusSender s{qint32(rows.field(id).asInt()), rows.field(unn).asString(), std::nullopt};
        // A null dopUNN leaves dopUnn empty; any value, 0 included, is kept.
        if (const db::Field f = rows.field(dopUnn); !f.isNull())
            s.dopUnn = f.asInt();
        senders.push_back(std::move(s));
    }
    return senders;
}

std::vector<StatusRequestInvoice> StatusData::ReadStatusRequestInvoices(qint32 idSender, const QDate& first,
                                                                      const QDate& second, bool withSigned)
{
    db::Dataset& rows = OpenStatusRequestInvoices(idSender, first, second, withSigned);
    const int year = rows.fieldIndex(QStringLiteral("compilingYear"));
    const int number = rows.fieldIndex(QStringLiteral("number"));
    std::vector<StatusRequestInvoice> invoices;
    invoices.reserve(size_t(rows.rowCount()));
    for (rows.first(); !rows.eof(); rows.next())
        invoices.push_back({rows.field(year).asInt(), rows.field(number).asInt()});
    return invoices;
}

std::vector<qint32> StatusData::FindStatusSender(const QVariant& unn, const QVariant& dopUnn)
{
    db::Query& q = q_->SelectXMLSender;
    q.close();
    q.setParam(QStringLiteral("UNN"), unn);
    q.setParam(QStringLiteral("dopUNN"), dopUnn);
    db::Dataset& rows = q.open();
    std::vector<qint32> ids;
    const int column = rows.fieldIndex(QStringLiteral("idPredpr"));
    // Rows are read by position, so the cursor is not used, and the query is closed again before
    // returning; no match gives an empty vector.
    for (int p = 0; p < rows.rowCount(); ++p)
        ids.push_back(qint32(rows.valueAt(p, column).toLongLong()));
    q.close();
    return ids;
}

bool StatusData::WriteAnswerStatus(const InvoiceKey& key, std::optional<int> status, const std::optional<QDateTime>& date)
{
    db::Query& q = q_->UpdateInvoiceStatus;
    // An absent status or date is bound as a null value, and true means at least one row was
    // changed.
    q.setParam(QStringLiteral("invstat"), status ? QVariant(*status) : QVariant());
    q.setParam(QStringLiteral("invstatdate"), date ? QVariant(*date) : QVariant());
    bindStatusKey(q, key);
    return q.exec() > 0;
}
