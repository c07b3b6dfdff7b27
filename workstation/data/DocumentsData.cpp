// The document lists of the two tabs: the document queries with their filter lines, the
// temporary tables they are copied into, the offered lists with their picks, and what
// invoice preparation reads of them (lines, numbering).

#include "DocumentsData.h"

#include "DbError.h"
#include "DocumentPrices.h"
#include "InvoiceListData.h"
#include "Operator.h"
#include "TempTableColumns.h"
#include "UtilUnit.h"
#include "uDM_Internal.h"
#include "uDM_Queries.h"

using namespace dm_detail;

namespace {

// A filter's variant in its slot while the filter is on, else the slot's placeholder.
void setFilterSlot(db::Query& q, const char* slot, const char* variant, bool on)
{
    if (on)
        q.setSlot(QLatin1String(slot), QLatin1String(variant));
    else
        q.resetSlot(QLatin1String(slot));
}

} // namespace

DocumentsData::SideQueries DocumentsData::side(DocSide s)
{
    if (s == DocSide::Buh)
        return {q_->CreateQBuh, q_->DataQBuh, q_->InsertQBuh, q_->SelectDocsBuh, q_->SpecQBuh, q_->FreeInvNumberBuh};
    return {q_->CreateQ, q_->DataQ, q_->InsertQ, q_->SelectDocs, q_->SpecQ, q_->FreeInvNumber};
}

DocumentsData::DocumentsData(db::Connection& connection, dm_detail::Queries& queries, DocumentPrices& prices)
    : connection_(connection), q_(&queries), prices_(prices)
{
    // The lists keep the temporary table's columns; the operator edits only the picks, the
    // "Доп." mark and the blank code, and those edits stay in the client's rows.
    for (DocSide s : {DocSide::Trade, DocSide::Buh}) {
        SideQueries q = side(s);
        std::vector<TempTableColumn> columns = TempTableColumns(q.create.sql(), q.create.component());
        for (const TempTableColumn& c : columns) {
            const bool editable = c.name.compare(QLatin1String("pick"), Qt::CaseInsensitive) == 0
                || c.name.compare(QLatin1String("doppick"), Qt::CaseInsensitive) == 0
                || c.name.compare(QLatin1String("blankCode"), Qt::CaseInsensitive) == 0;
            q.list.defineField(c.name, c.type, c.size, !editable);
        }
        // The insert's parameters stand in the table's column order and bear the names of
        // the document query's fields; each value takes the type of its column.
        dm_detail::Queries::InsertPlan& plan = q_->insertPlan[s == DocSide::Buh ? 1 : 0];
        plan.names = q.insert.parameterNames();
        for (qsizetype i = 0; i < plan.names.size(); ++i)
            plan.types.push_back(size_t(i) < columns.size() ? columns[size_t(i)].type : db::FieldType::Unknown);
    }
}

// The side's document query set for the filter, by the call that opens it.
void DocumentsData::applyDocumentFilter(DocSide s, const DocumentFilter& f)
{
    db::Query& q = side(s).source;
    q.close();
    q.setParam(QStringLiteral("First"), f.first);
    q.setParam(QStringLiteral("Second"), f.second);
    q.setParam(QStringLiteral("idPlat"), f.idPlat);
    // The ids are bound also while their filter is off: a text without the parameter
    // leaves it unused.
    q.setParam(QStringLiteral("Subdivision"), nullable(f.subdivision));
    q.setParam(QStringLiteral("Counterparty"), nullable(f.counterparty));
    setFilterSlot(q, "subdivision", "filterKodSkl", f.subdivision.has_value());
    setFilterSlot(q, "counterparty", "filterRecipient", f.counterparty.has_value());
    if (s == DocSide::Trade)   // the accounting query has no such filter
        setFilterSlot(q, "onlyReport", "filterOnlyReport", f.onlyReport);
}

void DocumentsData::RecreateDocumentTable(DocSide s)
{
    side(s).create.exec();
}

db::Dataset& DocumentsData::OpenDocumentSource(DocSide s, const DocumentFilter& filter, Operator& op)
{
    applyDocumentFilter(s, filter);
    db::Query& q = side(s).source;
    q.close();
    // The documents and the lines their totals read see one state of the database. A
    // document's warnings end it while the operator reads them (the connection is free for
    // other threads meanwhile); the read goes on in a new one, with the database as it is then.
    std::optional<db::Connection::Snapshot> snapshot;
    const DocumentPrices::ZeroQuantityWarning warn = [&](const QString& text, int lines) {
        snapshot.reset();
        for (int i = 0; i < lines; ++i)
            op.tell(Operator::Notice::Plain, prices::zeroQuantityCaption(), text);
        snapshot.emplace(connection_);
    };
    // The totals are bound to this load's warnings only.
    q.setOnCalcFields([this, s, &warn](db::Dataset& ds) { prices_.DocumentTotals(s, ds, warn); });
    struct Unbind {
        db::Query& q;
        ~Unbind() { q.setOnCalcFields({}); }
    } unbind{q};
    snapshot.emplace(connection_);
    return q.open();
}

db::Dataset& DocumentsData::DocumentSource(DocSide s)
{
    return side(s).source.data();
}

void DocumentsData::CopyDocumentRow(DocSide s, const db::Dataset& rows)
{
    db::Query& insert = side(s).insert;
    dm_detail::Queries::InsertPlan& plan = q_->insertPlan[s == DocSide::Buh ? 1 : 0];
    // Names are resolved once per field list of the source (once per list), not per row.
    if (plan.source != rows.fieldList() || plan.params.size() != size_t(plan.names.size())) {
        plan.params.clear();
        plan.columns.clear();
        for (const QString& name : plan.names) {
            plan.params.push_back(insert.paramIndex(name));
            plan.columns.push_back(rows.fieldIndex(name));
        }
        plan.source = rows.fieldList();
    }
    // Each value straight from the row's cell, converted to its column's type, a text bound
    // where it stands: no QVariant per value.
    plan.values.assign(size_t(insert.paramCount()), db::BindValue());
    plan.spill.clear();
    const int position = rows.recNo();
    for (size_t i = 0; i < plan.params.size(); ++i) {
        db::BindValue& v = plan.values[size_t(plan.params[i])];
        if (i == 0) {
            v.kind = db::BindValue::Kind::Bool;   // every copied row is picked
            v.i = 1;
        } else if (const int f = plan.columns[i]; f >= 0) {
            // A field the query lacks stays NULL.
            v = rows.bindValueAt(position, f, plan.types[i], plan.spill);
        }
    }
    insert.execValues(plan.values);
}

std::exception_ptr DocumentsData::CopyDocumentSource(DocSide s, const std::function<bool()>& stop)
{
    db::Dataset& rows = DocumentSource(s);
    // Autocommitted, every row would be a transaction of its own with its journal.
    db::Connection::Transaction copy(connection_, db::Connection::Transaction::Scope::Local);
    std::exception_ptr failed;
    for (rows.first(); !rows.eof() && !(stop && stop()); rows.next()) {
        try {
            CopyDocumentRow(s, rows);
        } catch (const std::exception&) {
            failed = std::current_exception();
            break;
        }
    }
    if (!failed) {
        copy.commit();
        return {};
    }
    // Only the failed statement was undone; an engine that gave up the whole transaction
    // has nothing left to keep, and the row's error is the one to show.
    try {
        copy.commit();
    } catch (const std::exception&) {
    }
    return failed;
}

std::exception_ptr DocumentsData::FillDocumentTable(DocSide s, const DocumentFilter& filter, Operator& op,
                                                  const std::function<bool()>& stop)
{
    RecreateDocumentTable(s);
    OpenDocumentSource(s, filter, op);
    return CopyDocumentSource(s, stop);
}

db::Dataset& DocumentsData::OpenDocumentList(DocSide s)
{
    db::Query& q = side(s).list;
    q.close();
    return q.open();
}

void DocumentsData::CloseDocumentList(DocSide s)
{
    side(s).list.close();
}

db::Dataset& DocumentsData::DocumentList(DocSide s)
{
    return side(s).list.data();
}

bool DocumentsData::DocumentListOpen(DocSide s) const
{
    return listOf(s).isActive();
}

std::optional<int> DocumentsData::DocumentKindAt(DocSide s, int position) const
{
    const db::Dataset& rows = listOf(s).data();
    const int column = rows.fieldIndex(QStringLiteral("VidDoc"));
    if (position < 0 || position >= rows.rowCount() || column < 0)
        return std::nullopt;
    const QVariant kind = rows.valueAt(position, column);
    if (kind.isNull())
        return std::nullopt;
    return kind.toInt();
}

void DocumentsData::SetAllPicks(PickList list, bool pick)
{
    db::Query& rows = list == PickList::Invoices ? q_->invoicesSelQ : list == PickList::Buh ? q_->SelectDocsBuh : q_->SelectDocs;
    const char* table = list == PickList::Invoices ? "tableOut" : list == PickList::Buh ? "tableBuh" : "tableTrade";
    const db::RowIdentity current = rows.isActive() ? rows.data().identity(listRowFields(list)) : db::RowIdentity{};
    // The update and the re-read see the same table.
    db::Connection::Lock lock(connection_);
    q_->PickChange.setSlot("table", table);
    q_->PickChange.setParam(QStringLiteral("pick"), pick);
    q_->PickChange.exec();
    rows.close();
    rows.open();
    rows.data().locateIdentity(current);
}

OfferedDocument DocumentsData::CurrentOfferedDocument(DocSide s)
{
    db::Dataset& row = DocumentList(s);
    const auto optionalInt = [&row](const QString& name) {
        const db::Field f = row.field(name);
        return f.isNull() ? std::nullopt : std::optional<qint32>(qint32(f.asInt()));
    };
    OfferedDocument d;
    d.pick = row.field(QStringLiteral("pick")).asBool();
    d.dopPick = row.field(QStringLiteral("doppick")).asBool();
    d.idDoc = qint32(row.field(QStringLiteral("IdDoc")).asInt());
    d.vidDoc = int(row.field(QStringLiteral("VidDoc")).asInt());
    d.date = row.field(QStringLiteral("DateDoc")).asDateTime().date();
    // The trade side's number is an integer, stored with seven digits at least.
    d.docNumber = s == DocSide::Trade ? ZeroPad(7, row.field(QStringLiteral("NumDoc")).asInt())
                                      : row.field(QStringLiteral("NumDocWithZeros")).asString();
    if (const db::Field f = row.field(QStringLiteral("Seria")); !f.isNull())
        d.seria = f.asString();
    d.blankCode = row.field(QStringLiteral("blankCode")).asString();
    d.kodSkl = optionalInt(QStringLiteral("KodSkl"));
    d.idPredpr = optionalInt(QStringLiteral("IdPredpr"));
    d.idPlat = qint32(row.field(QStringLiteral("idPlat")).asInt());
    d.namePredpr = row.field(QStringLiteral("namePredpr")).asString();
    d.dogovor = row.field(QStringLiteral("dogovor")).asString();
    if (const db::Field f = row.field(QStringLiteral("Pr_SrCen")); !f.isNull())
        d.prSrCen = f.asBool();
    return d;
}

std::optional<bool> DocumentsData::SourceDocumentPrONds(DocSide s)
{
    const db::Field f = side(s).source.data().field(QStringLiteral("Pr_ONds"));
    return f.isNull() ? std::nullopt : std::optional<bool>(f.asBool());
}

bool DocumentsData::LocateSourceDocument(DocSide s, qint32 idDoc)
{
    db::Dataset& rows = side(s).source.data();
    dm_detail::Queries::SourceIndex& index = q_->sourceIndex[s == DocSide::Buh ? 1 : 0];
    if (index.loadId != rows.loadId()) {
        index.rowOf.clear();
        const int column = rows.fieldIndex(QStringLiteral("IdDoc"));
        if (column < 0)
            throw db::DbError(QStringLiteral("Нет поля IdDoc"), rows.component());
        index.rowOf.reserve(rows.totalRowCount());
        // From the last row back, so that a document on several rows keeps its first.
        for (int row = rows.totalRowCount() - 1; row >= 0; --row)
            if (const QVariant v = rows.rowValue(row, column); !v.isNull())
                index.rowOf.insert(v.toLongLong(), row);
        index.loadId = rows.loadId();
    }
    const auto found = index.rowOf.constFind(idDoc);
    if (found == index.rowOf.cend())
        return false;
    // A row the view leaves out (a filter of the list) is looked for as locate does.
    return rows.gotoBookmark(found.value()) || rows.locate({QStringLiteral("IdDoc")}, {idDoc});
}

InvoiceKey DocumentsData::TakeInvoiceNumber(DocSide s, qint16 idSender, qint32 idDoc, qint64 startNumber)
{
    db::Query& q = side(s).number;
    q.close();
    q.setParam(QStringLiteral("startNum"), startNumber);
    q.setParam(QStringLiteral("idPlat"), int(idSender));
    q.setParam(QStringLiteral("idDoc"), idDoc);
    db::Dataset& num = q.open();
    if (num.isEmpty())
        throw db::DbError(QStringLiteral("Документ не найден для нумерации"), q.component());
    const qint64 year = num.field(QStringLiteral("compilingYear")).asInt();
    const qint64 number = num.field(QStringLiteral("number")).asInt();
    q.close();
    return InvoiceKey{idSender, qint16(year), number};
}

std::optional<InvoiceKey> DocumentsData::FindInvoiceOfDocument(DocSide s, const QString& docNumber, quint8 VidDoc,
                                                     std::optional<qint32> KodSkl, std::optional<qint32> idPredpr)
{
    db::Query& q = q_->CheckDocInvoicedQ;
    q.close();
    q.setParam(QStringLiteral("VidDoc"), int(VidDoc));
    q.setParam(QStringLiteral("TwinVidDoc"), s == DocSide::Buh ? int(VidDoc) - 8 : int(VidDoc) + 8);
    q.setParam(QStringLiteral("docNumber"), docNumber);
    q.setParam(QStringLiteral("KodSkl"), nullable(KodSkl));
    q.setParam(QStringLiteral("idPredpr"), nullable(idPredpr));
    db::Dataset& rows = q.open();
    std::optional<InvoiceKey> key;
    if (!rows.isEmpty()) {
        rows.first();
        key = InvoiceListKey(rows);
    }
    q.close();
    return key;
}

db::Dataset& DocumentsData::OpenLines(DocSide s, qint32 idDoc, std::optional<bool> prSrCen, std::optional<bool> prONds,
                            bool forPreparation)
{
    db::Query& q = side(s).lines;
    q.close();
    setFilterSlot(q, "preparation", "filterPrepare", forPreparation);
    q.setParam(QStringLiteral("Pr_SrCen"), nullable(prSrCen));
    q.setParam(QStringLiteral("IdDoc"), idDoc);
    if (s == DocSide::Buh)
        q.setParam(QStringLiteral("Pr_ONDS"), nullable(prONds));
    return q.open();
}

// The rules are bound to the flag and the operator of this load only: SpecQ and SpecQBuh
// carry no handler between loads, so no reading starts from a flag that another one left.
db::Dataset& DocumentsData::openPricedLines(DocSide s, qint32 idDoc, std::optional<bool> prSrCen,
                                            std::optional<bool> prONds, bool forPreparation, Operator& op,
                                            bool& priceIncludesVat)
{
    db::Query& q = side(s).lines;
    bool flag = priceIncludesVat;
    if (s == DocSide::Buh)
        q.setOnCalcFields([this, &flag, &op](db::Dataset& ds) { prices_.SpecQBuhCalcFields(ds, flag, op); });
    else
        q.setOnCalcFields([this, &flag, &op](db::Dataset& ds) { prices_.SpecQCalcFields(ds, flag, op); });
    struct Unbind {
        db::Query& q;
        ~Unbind() { q.setOnCalcFields({}); }
    } unbind{q};
    db::Dataset& rows = OpenLines(s, idDoc, prSrCen, prONds, forPreparation);
    priceIncludesVat = flag;
    return rows;
}

db::Dataset& DocumentsData::OpenDocumentLines(DocSide s, qint32 idDoc, std::optional<bool> prSrCen,
                                              std::optional<bool> prONds, Operator& op, bool& priceIncludesVat)
{
    return openPricedLines(s, idDoc, prSrCen, prONds, true, op, priceIncludesVat);
}

db::Dataset& DocumentsData::OpenAllDocumentLines(DocSide s, qint32 idDoc, std::optional<bool> prSrCen,
                                                 std::optional<bool> prONds, Operator& op, bool& priceIncludesVat)
{
    return openPricedLines(s, idDoc, prSrCen, prONds, false, op, priceIncludesVat);
}

PricedLines DocumentsData::ReadDocumentLines(DocSide s, qint32 idDoc, std::optional<bool> prSrCen,
                                             std::optional<bool> prONds, Operator& op, bool priceIncludesVat)
{
    PricedLines read;
    read.priceIncludesVat = priceIncludesVat;
    db::Dataset& rows = OpenDocumentLines(s, idDoc, prSrCen, prONds, op, read.priceIncludesVat);
    const auto column = [&rows](const QString& name) {
        const int c = rows.fieldIndex(name);
        if (c < 0)
            rows.field(name);   // throws, naming the field
        return c;
    };
    const int pnt = column(QStringLiteral("PNT")), name = column(QStringLiteral("NameVidTov")),
              tarnum = column(QStringLiteral("Tarnum")), kolF = column(QStringLiteral("KolF")),
              price = column(QStringLiteral("price")), cost = column(QStringLiteral("cost")),
              nds = column(QStringLiteral("NDS")), sumNds = column(QStringLiteral("SumNDS")),
              sumExcise = column(QStringLiteral("SumExcise")), idPrizLog = column(QStringLiteral("idPrizLog"));
    const int flag = rows.fieldIndex(QStringLiteral("PriceIncludesVat"));
    const auto money = [&rows](int c) {
        const db::Field f = rows.field(c);
        return f.isNull() ? std::nullopt : std::optional<Money>(f.asMoney());
    };
    read.lines.reserve(size_t(rows.rowCount()));
    for (rows.first(); !rows.eof(); rows.next()) {
        DocumentLine l;
        if (const db::Field f = rows.field(pnt); !f.isNull())
            l.pnt = qint32(f.asInt());
        l.name = rows.field(name).asString();
        if (const db::Field f = rows.field(tarnum); !f.isNull())
            l.tarnum = f.asString();
        l.quantity = money(kolF);
        l.price = rows.field(price).asMoney();
        l.cost = rows.field(cost).asMoney();
        l.vatRate = money(nds);
        l.vat = rows.field(sumNds).asMoney();
        l.excise = money(sumExcise);
        l.idPrizLog = rows.field(idPrizLog).asInt();
        l.priceIncludesVat = flag >= 0 ? rows.field(flag).asBool() : read.priceIncludesVat;
        read.lines.push_back(std::move(l));
    }
    return read;
}

db::Dataset& DocumentsData::DocumentLines(DocSide s)
{
    return side(s).lines.data();
}

void DocumentsData::CloseDocumentLines(DocSide s)
{
    db::Query& q = side(s).lines;
    q.close();
    q.resetSlot("preparation");
}

const db::Query& DocumentsData::listOf(DocSide s) const
{
    return s == DocSide::Buh ? q_->SelectDocsBuh : q_->SelectDocs;
}
