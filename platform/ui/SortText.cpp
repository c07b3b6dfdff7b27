/*
 * Parses comma-separated sort items into db::SortKey values and writes keys back as text. Any
 * malformed item throws db::DbError through refuse, with the item in the message.
 */
#include "SortText.h"

#include "db/DbError.h"

#include <QStringList>

namespace ui {

namespace {

[[noreturn]] void refuse(const QString& item)
{
    throw db::DbError(QStringLiteral("Неверный порядок сортировки: «%1»").arg(item));
}

} // namespace

std::vector<db::SortKey> parseSortText(const QString& text)
{
    std::vector<db::SortKey> keys;
    // Blank text gives no keys, but an empty item between commas, as in "a,,b", is refused.
    if (text.trimmed().isEmpty())
        return keys;
    for (const QString& raw : text.split(u',')) {
        const QString item = raw.trimmed();
        if (item.isEmpty())
            refuse(raw);
        db::SortKey key;
        QString rest;
        if (item.startsWith(u'[')) {
            const qsizetype close = item.indexOf(u']');
            // close < 2 refuses a missing ']' (-1), "]" and "[]". "[a]" has close 2 and gives the
            // field "a"; whatever follows the bracket is the rest.
            if (close < 2)
                refuse(item);
            key.field = item.mid(1, close - 1);
            rest = item.mid(close + 1).trimmed();
        } else {
            const qsizetype blank = item.indexOf(u' ');
            // A bare name ends at the first blank, and the rest must be ASC, DESC or empty, so
            // "Name X" is refused.
            key.field = blank < 0 ? item : item.left(blank);
            rest = blank < 0 ? QString() : item.mid(blank + 1).trimmed();
        }
        if (rest.compare(QLatin1String("DESC"), Qt::CaseInsensitive) == 0)
            key.descending = true;
        else if (!rest.isEmpty() && rest.compare(QLatin1String("ASC"), Qt::CaseInsensitive) != 0)
            refuse(item);
        // A field made of blanks, or one holding a bracket, such as "a]b", is refused.
        if (key.field.trimmed().isEmpty() || key.field.contains(u'[') || key.field.contains(u']'))
            refuse(item);
        keys.push_back(key);
    }
    return keys;
}

QString sortText(const std::vector<db::SortKey>& keys)
{
    QStringList items;
    // Fields are written bare, without brackets, and every key gets an explicit ASC or DESC.
    for (const db::SortKey& k : keys)
        items << k.field + (k.descending ? QStringLiteral(" DESC") : QStringLiteral(" ASC"));
    return items.join(QStringLiteral(", "));
}

} // namespace ui
