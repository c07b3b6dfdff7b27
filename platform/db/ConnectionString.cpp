#include "ConnectionString.h"

#include "DbError.h"

namespace db {

namespace {

// Keys that a message may name. Anything else in the text, values included, may be a
// mistyped fragment of a password, so a message names only these.
const char* const kKnownKeys[] = {
    "Provider", "Data Source", "Initial Catalog", "User ID", "Password", "PWD", "UID", "User",
    "Integrated Security", "Trusted_Connection", "Persist Security Info", "Driver", "Server",
    "Address", "Addr", "Database", "Application Name", "Workstation ID", "Buh",
};

QString knownKeyName(const QString& key)
{
    for (const char* k : kKnownKeys)
        if (key.compare(QLatin1String(k), Qt::CaseInsensitive) == 0)
            return QLatin1String(k);
    return {};
}

} // namespace

// ADO form: key=value pairs separated by ';'; a value may be quoted with " or ' (a doubled
// quote inside stands for one); blanks around keys and unquoted values are dropped.
ConnectionString ConnectionString::parse(const QString& text)
{
    ConnectionString cs;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        while (i < n && (text[i].isSpace() || text[i] == u';'))
            ++i;
        if (i >= n)
            break;
        // The text itself is never quoted: it may hold a password. An element ends at ';',
        // so a key never takes in the element before it.
        const qsizetype elementEnd = text.indexOf(u';', i);
        const qsizetype eq = text.indexOf(u'=', i);
        if (eq < 0 || (elementEnd >= 0 && elementEnd < eq))
            throw DbError(QStringLiteral("Неверная строка подключения: в элементе %1 нет знака \"=\"")
                              .arg(cs.pairs_.size() + 1));
        const QString key = text.mid(i, eq - i).trimmed();
        if (key.isEmpty())
            throw DbError(QStringLiteral("Неверная строка подключения: пустое имя ключа"));
        i = eq + 1;
        while (i < n && text[i] == u' ')
            ++i;
        QString value;
        if (i < n && (text[i] == u'"' || text[i] == u'\'')) {
            const QChar q = text[i++];
            for (;;) {
                if (i >= n) {
                    const QString known = knownKeyName(key);
                    throw DbError(known.isEmpty()
                                      ? QStringLiteral("Неверная строка подключения: незакрытая кавычка в значении элемента %1")
                                            .arg(cs.pairs_.size() + 1)
                                      : QStringLiteral("Неверная строка подключения: незакрытая кавычка в значении ключа %1")
                                            .arg(known));
                }
                if (text[i] == q) {
                    if (i + 1 < n && text[i + 1] == q) {
                        value += q;
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                value += text[i++];
            }
            while (i < n && text[i] != u';')
                ++i;
        } else {
            const qsizetype semi = text.indexOf(u';', i);
            const qsizetype end = semi < 0 ? n : semi;
            value = text.mid(i, end - i).trimmed();
            i = end;
        }
        cs.pairs_.emplace_back(key, value);
    }
    return cs;
}

QString ConnectionString::value(const QString& key) const
{
    for (const auto& [k, v] : pairs_)
        if (k.compare(key, Qt::CaseInsensitive) == 0)
            return v;
    return {};
}

bool ConnectionString::has(const QString& key) const
{
    for (const auto& [k, v] : pairs_)
        if (k.compare(key, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace db
