#pragma once
// Helpers of the data module's operations (uDM*.cpp only): the named lines of the query
// texts, values pasted into a line where binding is impossible, and typed binding.

#include "InvoiceKey.h"
#include "Money.h"
#include "Query.h"

#include <QDate>
#include <QVariant>
#include <optional>

namespace dm_detail {

// The query of a component of the settings, statistics and search dialogs, with its field
// definitions (uDM_Dialogs.cpp).
db::Query dialogQuery(db::Connection& connection, const char* component);

// A named line of sql/workstation/<component>.lines.
QString sqlLine(const db::Query& q, const char* key);

// A value pasted into a line of a batch. Only here: the invoice list's batch creates a
// temporary table and must run as it stands on SQL Server, where a parameterised call
// runs inside sp_executesql and the table would die with the call. Only typed integers
// and dates are rendered, so no outside text reaches the SQL.
QString pastedInteger(qint64 value);
QString pastedDate(const QDate& date);   // dd.MM.yyyy, read under the batch's DATEFORMAT DMY

// The invoice key's parameters, the one binder: "idSender", "compilingYear", "number" in
// the writers' texts, "sender", "year", "number" in the texts that name a table.
enum class KeyNames { Columns, Short };
void bindKey(db::Query& q, const InvoiceKey& key, KeyNames names = KeyNames::Columns);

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
