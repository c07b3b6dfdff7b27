#pragma once
// Shared small routines of the workstation: money rounding to whole kopecks, numbers with
// leading zeros, the names of invoice statuses and types, and where the program's own
// files lie. All are stateless and may be called from any thread.

#include "Money.h"

#include <QString>
#include <QtGlobal>

// To 0.01, half away from zero: the last two of the four decimals decide alone
// (00..49 toward zero, 50..99 away from zero), for both signs. Exact on all of int64.
constexpr Money RoundMoney(Money value)
{
    return value.rounded(2, Rounding::HalfAwayFromZero);
}

// To 0.01 toward zero: the sign stays and the magnitude never grows.
constexpr Money TruncMoney(Money value)
{
    return value.rounded(2, Rounding::TowardZero);
}

// Decimal text of `value` with "0" put in front until it is `width` long; never cut.
// (A negative value gets its zeros in front of the sign; no caller passes one.)
QString ZeroPad(quint8 width, qint64 value);

// "Нет данных" .. "Ошибка" for 0..9, "Неизвестный статус" for any other code.
QString InvoiceStatusName(quint8 status);

// "Исходный" .. "Доп. без ссылки" for 1..4, "Неизвестный тип ЭСЧФ" for any other code.
QString InvoiceTypeName(quint8 docType);

// Folder of the running executable, without a trailing separator. The program's own
// files (MdbConnect.ini, Vorn.ini, blankCode.xml) live there, never in the current
// directory. Uses QCoreApplication when one exists, else the executable's link in /proc.
QString ExecutableDir();

// `name` in the executable's folder.
QString FileBesideExecutable(const QString& name);
