#include "Query.h"

#include "DbError.h"

#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <mutex>

namespace db {

namespace {

QString normaliseParamName(QString name)
{
    if (name.startsWith(u':'))
        name.remove(0, 1);
    if (name.startsWith(u'[') && name.endsWith(u']'))
        name = name.mid(1, name.size() - 2);
    return name.toLower();
}

} // namespace

Query::Query(Connection& connection, const QString& component, const QStringList& lines)
    : conn_(connection), component_(component), lines_(lines)
{
    data_.setComponent(component);
}

Query Query::fromSql(Connection& connection, const QString& path)
{
    return Query(connection, path.section(u'/', -1), SqlText::lines(path));
}

void Query::setLine(int index, const QString& text)
{
    if (index < 0 || index >= lines_.size())
        throw DbError(QStringLiteral("Нет строки %1 в тексте запроса").arg(index), component_);
    if (lines_[index] == text)
        return; // the same text: what is prepared for it stays
    lines_[index] = text;
    textChanged();
}

void Query::setLineFromEnd(int fromEnd, const QString& text)
{
    setLine(int(lines_.size()) - fromEnd, text);
}

void Query::textChanged()
{
    text_ = QString();
    batch_.reset();
}

QString Query::text() const
{
    if (text_.isNull()) {
        text_ = lines_.join(u'\n');
        if (text_.isNull())
            text_ = QLatin1String("");
    }
    return text_;
}

QString Query::lineFromEnd(int fromEnd) const
{
    const int i = int(lines_.size()) - fromEnd;
    return i >= 0 && i < lines_.size() ? lines_[i] : QString();
}

void Query::setParam(const QString& name, const QVariant& value)
{
    const QString key = normaliseParamName(name);
    for (auto& [k, v] : params_)
        if (k == key) {
            v = value;
            return;
        }
    params_.emplace_back(key, value);
}

int Query::paramIndex(const QString& name)
{
    const QString key = normaliseParamName(name);
    for (size_t i = 0; i < params_.size(); ++i)
        if (params_[i].first == key)
            return int(i);
    params_.emplace_back(key, QVariant());
    return int(params_.size()) - 1;
}

QVariant Query::param(const QString& name) const
{
    const QString key = normaliseParamName(name);
    for (const auto& [k, v] : params_)
        if (k == key)
            return v;
    return {};
}

void Query::defineField(const QString& name, FieldType type, int size, bool readOnly)
{
    layout_.reset();
    for (FieldDef& f : defined_)
        if (f.name.compare(name, Qt::CaseInsensitive) == 0) {
            f = FieldDef{name, type, size, readOnly, false};
            return;
        }
    defined_.push_back(FieldDef{name, type, size, readOnly, false});
}

void Query::addCalcField(const QString& name, FieldType type, int size)
{
    layout_.reset();
    calc_.push_back(FieldDef{name, type, size, true, true});
}

Dataset& Query::open()
{
    close();
    Result r = conn_.run(component_, text(), params_, batch_, int(calc_.size()));
    if (!r.hasResultSet)
        throw DbError(QStringLiteral("Запрос не вернул набор данных"), component_, QStringLiteral("open"));
    if (!layout_ || layoutSource_ != r.fields) {
        std::vector<FieldDef> fields = *r.fields;
        for (FieldDef& f : fields)
            for (const FieldDef& d : defined_)
                if (f.name.compare(d.name, Qt::CaseInsensitive) == 0) {
                    f.type = d.type;
                    f.size = d.size ? d.size : f.size;
                    f.readOnly = d.readOnly;
                }
        fields.insert(fields.end(), calc_.begin(), calc_.end());
        layout_ = std::make_shared<const std::vector<FieldDef>>(std::move(fields));
        layoutSource_ = r.fields;
    }
    const std::vector<FieldDef>& fields = *layout_;
    const int dataCount = int(r.fields->size());
    for (size_t row = 0; row < r.rows.rowCount(); ++row) {
        Cell* cells = r.rows.row(row);
        for (int c = 0; c < dataCount; ++c)
            convertCell(r.rows, cells[c], fields[size_t(c)].type);
    }
    data_.load(layout_, std::move(r.rows), onCalc_);
    active_ = true;
    return data_;
}

qint64 Query::exec()
{
    close();
    return conn_.run(component_, text(), params_, batch_, 0).rowsAffected;
}

void Query::close()
{
    data_.clear();
    active_ = false;
}

namespace SqlText {

namespace {

QString readResource(const QString& path)
{
    QFile f(QStringLiteral(":/sql/") + path);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(f.readAll());
}

} // namespace

// A file holds the component's lines, each ended by "\n": line i of the text (0-based)
// is line i+1 of the file. Texts whose source numbers its lines from 1 therefore have
// their line N at index N-1.
QStringList lines(const QString& path)
{
    static std::mutex m;
    static QHash<QString, QStringList> cache;
    std::lock_guard lock(m);
    if (auto it = cache.constFind(path); it != cache.cend())
        return it.value();
    QString text = readResource(path + QStringLiteral(".sql"));
    if (text.isNull())
        throw DbError(QStringLiteral("Нет текста запроса %1").arg(path));
    if (text.endsWith(u'\n'))
        text.chop(1);
    QStringList l = text.split(u'\n');
    cache.insert(path, l);
    return l;
}

QString line(const QString& path, const QString& key)
{
    static std::mutex m;
    static QHash<QString, QHash<QString, QString>> cache;
    std::lock_guard lock(m);
    auto it = cache.find(path);
    if (it == cache.end()) {
        const QString text = readResource(path + QStringLiteral(".lines"));
        if (text.isNull())
            throw DbError(QStringLiteral("Нет строк-вариантов запроса %1").arg(path));
        QHash<QString, QString> entries;
        for (const QString& l : text.split(u'\n')) {
            const qsizetype eq = l.indexOf(u'=');
            if (eq > 0)
                entries.insert(l.left(eq), l.mid(eq + 1));
        }
        it = cache.insert(path, entries);
    }
    const auto e = it->constFind(key);
    if (e == it->cend())
        throw DbError(QStringLiteral("Нет строки-варианта %1 запроса %2").arg(key, path));
    return e.value();
}

QStringList allComponents()
{
    QStringList out;
    QDirIterator it(QStringLiteral(":/sql"), QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString p = it.next();
        if (p.endsWith(QLatin1String(".sql")) && !p.endsWith(QLatin1String(".sqlite.sql"))) // twins run in place of theirs
            out << p.mid(6, p.size() - 10);
    }
    out.sort();
    return out;
}

} // namespace SqlText

} // namespace db
