// The built-in texts' twins planned for SQLite ("<Component>.sqlite.sql"), and which one a batch runs as.
#include "TranslatorParts.h"

#include <QDirIterator>
#include <QFile>
#include <algorithm>

namespace tsql::detail {

namespace {

// The built-in texts that have a twin planned for SQLite ("<Component>.sqlite.sql" beside
// "<Component>.sql"). A twin of another length stands for the whole text: it runs only while
// no line of the original was replaced. A twin of the same length stands line for line: the
// lines a caller writes (placeholders, parameters pasted into a batch) replace the same lines
// of the twin, as long as the lines the twin changes are the original's.
struct Twins {
    QHash<QString, QString> whole;   // the original's text -> the twin's
    struct Lines {
        QStringList original, twin;
        std::vector<qsizetype> changed;   // the lines where they differ
    };
    std::vector<Lines> lineForLine;
};

const Twins& sqliteTwins()
{
    static const Twins twins = [] {
        Twins out;
        const auto read = [](const QString& path) {
            QFile f(path);
            QString text = f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
            if (text.endsWith(u'\n'))
                text.chop(1);
            return text;
        };
        const QLatin1String suffix(".sqlite.sql");
        QDirIterator it(QStringLiteral(":/sql"), QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (!path.endsWith(suffix))
                continue;
            const QString original = read(path.left(path.size() - suffix.size()) + QStringLiteral(".sql"));
            if (original.isEmpty())
                continue;
            const QString twin = read(path);
            Twins::Lines l{original.split(u'\n'), twin.split(u'\n'), {}};
            if (l.original.size() != l.twin.size()) {
                out.whole.insert(original, twin);
                continue;
            }
            for (qsizetype i = 0; i < l.original.size(); ++i)
                if (l.original[i] != l.twin[i])
                    l.changed.push_back(i);
            out.lineForLine.push_back(std::move(l));
        }
        return out;
    }();
    return twins;
}

} // namespace

// The text SQLite runs for a batch: its twin's where one stands for it, else the batch.
QString plannedForSqlite(const QString& batch)
{
    const Twins& twins = sqliteTwins();
    if (const auto whole = twins.whole.constFind(batch); whole != twins.whole.cend())
        return whole.value();
    if (twins.lineForLine.empty())
        return batch;
    const QStringList lines = batch.split(u'\n');
    for (const Twins::Lines& t : twins.lineForLine) {
        if (t.original.size() != lines.size()
            || !std::all_of(t.changed.begin(), t.changed.end(), [&](qsizetype i) { return lines[i] == t.original[i]; }))
            continue;
        QStringList out = lines;
        for (qsizetype i : t.changed)
            out[i] = t.twin[i];
        return out.join(u'\n');
    }
    return batch;
}

} // namespace tsql::detail
