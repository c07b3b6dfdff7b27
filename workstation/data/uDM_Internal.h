#pragma once
// Helpers of the data module's area classes (their .cpp files only): values pasted into a
// slot of a query text where binding is impossible, typed binding, the rows of an
// enterprise list, and columns resolved once per list.

#include "DataKinds.h"
#include "Enterprises.h"
#include "InvoiceKey.h"
#include "Money.h"
#include "Query.h"

#include <QDate>
#include <QVariant>
#include <memory>
#include <optional>
#include <vector>

namespace dm_detail {

// The query of a component of the settings, statistics and search dialogs, with its field
// definitions.
db::Query dialogQuery(db::Connection& connection, const char* component);

// The rows of a list of enterprises (idPredpr, namePredpr), from its first, as values.
std::vector<Enterprise> enterpriseRows(db::Dataset& rows);

// The fields that tell a row of a list from the others: an invoice's whole key, a
// document's host id.
QStringList listRowFields(PickList list);

// A variant of a slot written with a value pasted at its mark (Query::pasteSlot). Only
// here: the invoice list's batch (Data2Q) creates a temporary table and must run as it
// stands on SQL Server, where a parameterised call runs inside sp_executesql and the table
// would die with the call; every other text binds its values. Only typed integers and
// dates are rendered, so no outside text reaches the SQL. A date is written dd.MM.yyyy,
// read under the batch's DATEFORMAT DMY; an invalid one throws DbError.
void pasteSlot(db::Query& q, const char* slot, const char* variant, qint64 value);
void pasteSlot(db::Query& q, const char* slot, const char* variant, const QDate& date);

// The invoice key's parameters, the one binder: "idSender", "compilingYear", "number" in
// the writers' texts, "sender", "year", "number" in the texts that name a table.
enum class KeyNames { Columns, Short };
void bindKey(db::Query& q, const InvoiceKey& key, KeyNames names = KeyNames::Columns);

// The rows a keyed write means to change: the one row of its key (a permanent table, a
// document by its id), or every row of an invoice in the connection's list, where it stands
// on one row per document.
enum class KeyedRows { One, AtLeastOne };

// Every keyed write runs through here: another workstation may have renumbered or deleted the
// row since it was read, and an UPDATE or DELETE that finds nothing succeeds without a word.
// Runs the write and returns the rows it changed; when they are not the rows meant, throws
// what `notFound` makes, and the caller's transaction rolls the write back as it unwinds.
template <class MakeError>
qint64 execKeyed(db::Query& q, KeyedRows rows, MakeError&& notFound)
{
    const qint64 changed = q.exec();
    if (rows == KeyedRows::One ? changed != 1 : changed < 1)
        throw notFound();
    return changed;
}

// Columns resolved once per field list of a data set (a query keeps its field list while its
// text and fields stay), not by name for every row. `Columns` resolves them in its
// constructor from the data set. Held per thread: the field list is kept alive by the cache,
// so that a new list never takes an old one's address.
template <typename Columns, typename Set>
const Columns& columnsFor(Set& ds)
{
    thread_local std::shared_ptr<const std::vector<db::FieldDef>> fields;
    thread_local std::optional<Columns> columns;
    if (!columns || fields != ds.fieldList()) {
        columns.emplace(ds);
        fields = ds.fieldList();
    }
    return *columns;
}

template <class T>
QVariant nullable(const std::optional<T>& v)
{
    if (!v)
        return {};
    if constexpr (std::is_same_v<T, Money>)
        return QVariant::fromValue(*v);
    else if constexpr (std::is_same_v<T, quint8> || std::is_same_v<T, qint16>)
        return QVariant(int(*v));
    else
        return QVariant(*v);
}
inline QVariant money(Money m) { return QVariant::fromValue(m); }

} // namespace dm_detail
