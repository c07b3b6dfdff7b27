/*
 * Reads column lines between the line starting with "(" (itself skipped) and the one starting with
 * ")"; lines whose start fits the pattern become columns in order, other lines are passed over,
 * and no column at all throws.
 */
#include "TempTableColumns.h"

#include "db/DbError.h"
#include "uDM.h"

#include <QRegularExpression>

std::vector<TempTableColumn> TempTableColumns(const QStringList& createText, const QString& component)
{
    // For "[price] varchar(40) not null" the captures are price, varchar and 40; the 40 is kept
    // only when the declared type maps to Text.
    static const QRegularExpression column(QStringLiteral(R"(^\s*\[?(\w+)\]?\s+(\w+)\s*(?:\(\s*(\d+)[^)]*\))?)"));
    std::vector<TempTableColumn> columns;
    bool inList = false;
    for (const QString& line : createText) {
        const QString t = line.trimmed();
        if (!inList) {
            inList = t.startsWith(u'(');
            continue;
        }
        if (t.startsWith(u')'))
            break;
        const QRegularExpressionMatch m = column.match(t);
        if (!m.hasMatch())
            continue;
        const db::FieldType type = db::fieldTypeFromDeclared(m.captured(2));
        columns.push_back({m.captured(1), type, type == db::FieldType::Text ? m.captured(3).toInt() : 0});
    }
    if (columns.empty())
        throw db::DbError(QStringLiteral("В тексте запроса нет списка столбцов временной таблицы"), component);
    return columns;
}
