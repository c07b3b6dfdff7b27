/*
 * Wraps the shared query set's own-enterprise, subdivision and counterparty queries. The
 * constructor defines the own-enterprise query's fields. LoadOwnEnterprise reopens that query, and
 * OwnEnterpriseValues and OwnPayerId read its current row; OwnPayerId turns a missing row into the
 * start failure or a DbError. The subdivision and counterparty lists open their query only when it
 * is not active yet, so later calls reuse the rows already loaded.
 */
#include "EnterpriseData.h"

#include "DbError.h"
#include "uDM_Internal.h"
#include "uDM_Queries.h"

using namespace dm_detail;

EnterpriseData::EnterpriseData(Queries& queries, const std::exception_ptr& startFailure)
    : q_(&queries), startFailure_(startFailure)
{
    q_->NastrPredprQ.defineField(QStringLiteral("idPlat"), db::FieldType::Int, 0, true);
    q_->NastrPredprQ.defineField(QStringLiteral("UNN"), db::FieldType::Text, 20);
    q_->NastrPredprQ.defineField(QStringLiteral("namePredpr"), db::FieldType::Text, 150);
    q_->NastrPredprQ.defineField(QStringLiteral("address"), db::FieldType::Text, 177, true);
    q_->NastrPredprQ.defineField(QStringLiteral("PrCountryCode"), db::FieldType::Text, 100, true);
}

void EnterpriseData::LoadOwnEnterprise()
{
    // Closing first makes open run the query again even when it is already active, so a second
    // call rereads the row.
    q_->NastrPredprQ.close();
    q_->NastrPredprQ.open();
}

OwnEnterpriseInfo EnterpriseData::OwnEnterpriseValues() const
{
    OwnEnterpriseInfo own;
    const db::Dataset& d = q_->NastrPredprQ.data();
    // An inactive or empty query gives the default-constructed info instead of throwing.
    if (!q_->NastrPredprQ.isActive() || d.isEmpty())
        return own;
    const auto at = [&d](const char* name) {
        const int column = d.fieldIndex(QLatin1String(name));
        // A missing column reads as a null QVariant, so idPlat keeps its default and the texts
        // come out empty.
        return column < 0 ? QVariant() : d.valueAt(d.recNo(), column);
    };
    if (const QVariant id = at("idPlat"); !id.isNull())
        own.idPlat = id.toLongLong();
    own.unn = at("UNN").toString();
    own.namePredpr = at("namePredpr").toString();
    return own;
}

qint16 EnterpriseData::OwnPayerId()
{
    // A start that failed left it unloaded: its cause is the one to tell again, not its
    // consequence.
    if (!q_->NastrPredprQ.isActive() && startFailure_)
        std::rethrow_exception(startFailure_);
    if (!q_->NastrPredprQ.isActive() || q_->NastrPredprQ.data().isEmpty())
        throw db::DbError(QStringLiteral("Не загружены данные своего предприятия"), q_->NastrPredprQ.component());
    const qint64 id = q_->NastrPredprQ.data().field(QStringLiteral("idPlat")).asInt();
    // InvoiceKey holds the payer as qint16: an idPlat of 40000 exceeds 32767 and throws here
    // instead of wrapping to a negative value.
    if (id < -32768 || id > 32767)
        throw db::DbError(QStringLiteral("Код плательщика своего предприятия %1 не помещается в номер ЭСЧФ").arg(id),
                          q_->NastrPredprQ.component());
    return qint16(id);
}

std::vector<Enterprise> EnterpriseData::SubdivisionList(DocSide s)
{
    db::Query& q = s == DocSide::Buh ? q_->PredprQBuh : q_->PredprQ;
    if (!q.isActive())
        q.open();
    return enterpriseRows(q.data());
}

bool EnterpriseData::SubdivisionsLoaded(DocSide s) const
{
    return (s == DocSide::Buh ? q_->PredprQBuh : q_->PredprQ).isActive();
}

std::vector<Enterprise> EnterpriseData::CounterpartyList()
{
    if (!q_->RecipientQ.isActive())
        q_->RecipientQ.open();
    return enterpriseRows(q_->RecipientQ.data());
}

db::Dataset& EnterpriseData::OwnEnterprise()
{
    return q_->NastrPredprQ.data();
}

bool EnterpriseData::OwnEnterpriseLoaded() const
{
    return q_->NastrPredprQ.isActive();
}
