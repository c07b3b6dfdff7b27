/*
 * Reads the column list of a temporary table's CREATE TABLE text and defines the two document
 * lists' fields from it. TempTableColumns scans the lines after the one that starts with "(" up to
 * the one that starts with ")", taking each column's name, declared type and length.
 * SetupDocumentLists runs each list's create query through it and marks every field read-only
 * except the three the operator edits.
 */
#include "uDocLists.h"

#include "db/DbError.h"
#include "uDM.h"

#include <QRegularExpression>

std::vector<TempTableColumn> TempTableColumns(const QStringList& createText, const QString& component)
{
    // Captures the name (brackets optional), the type word and the first number in parentheses,
    // e.g. "[number] varchar(20)," gives number, varchar, 20.
    static const QRegularExpression column(QStringLiteral(R"(^\s*\[?(\w+)\]?\s+(\w+)\s*(?:\(\s*(\d+)[^)]*\))?)"));
    std::vector<TempTableColumn> columns;
    bool inList = false;
    for (const QString& line : createText) {
        const QString t = line.trimmed();
        if (!inList) {
            // The lines before the opening-parenthesis line, and that line itself, are not parsed
            // as columns.
            inList = t.startsWith(u'(');
            continue;
        }
        if (t.startsWith(u')'))
            break;
        const QRegularExpressionMatch m = column.match(t);
        if (!m.hasMatch())
            continue;
        const db::FieldType type = db::fieldTypeFromDeclared(m.captured(2));
        // Only text columns keep a length; "decimal(18,2)" gives size 0.
        columns.push_back({m.captured(1), type, type == db::FieldType::Text ? m.captured(3).toInt() : 0});
    }
    // Also thrown when no line starts with "(".
    if (columns.empty())
        throw db::DbError(QStringLiteral("В тексте запроса нет списка столбцов временной таблицы"), component);
    return columns;
}

void TDM::SetupDocumentLists()
{
    // The lists keep the temporary table's columns; the operator edits only the picks, the
    // "Доп." mark and the blank code, and those edits stay in the client's rows.
    const std::pair<db::Query*, const db::Query*> lists[] = {{&SelectDocs, &CreateQ}, {&SelectDocsBuh, &CreateQBuh}};
    for (const auto& [list, create] : lists)
        for (const TempTableColumn& c : TempTableColumns(create->sql(), create->component())) {
            const bool editable = c.name.compare(QLatin1String("pick"), Qt::CaseInsensitive) == 0
                || c.name.compare(QLatin1String("doppick"), Qt::CaseInsensitive) == 0
                || c.name.compare(QLatin1String("blankCode"), Qt::CaseInsensitive) == 0;
            // The names compare case-insensitively, so "Pick" or "BLANKCODE" are editable too.
            list->defineField(c.name, c.type, c.size, !editable);
        }
}
