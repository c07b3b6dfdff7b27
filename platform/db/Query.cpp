/*
 * Turns built-in T-SQL texts into runnable queries: SqlText reads the `:/sql` resources, caches
 * their lines and checks the slot declarations, and Query holds one text's lines, optional SQLite
 * twin, slots and parameters. Every edit of the lines goes through setLine or textChanged, which
 * drop the cached joined text and the prepared batch, so the next run translates the text again.
 * open, exec, each and execValues each close the dataset first and then hand the text that fits
 * the connection, the parameters and the batch cache to the Connection. open and each merge the
 * backend's fields with the defined and calculated ones through layoutOf.
 */
#include "Query.h"

#include "DbError.h"
#include "tsql/Error.h"
#include "tsql/Token.h"

#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <algorithm>
#include <mutex>
#include <optional>

namespace db {

namespace {

// Strips one leading ':' and then one pair of enclosing brackets, and lower-cases the rest, so
// ":[Count]", "[count]" and "COUNT" all give the stored key "count".
QString normaliseParamName(QString name)
{
    if (name.startsWith(u':'))
        name.remove(0, 1);
    if (name.startsWith(u'[') && name.endsWith(u']'))
        name = name.mid(1, name.size() - 2);
    return name.toLower();
}

// The name without its ':' and brackets, as a view of it: a parameter set again for every
// run is found without a lower-case copy of its name.
QStringView bareParamName(QStringView name)
{
    // The same stripping as normaliseParamName but without lower-casing; setParam compares the
    // result without regard to case, which matches stored keys that are already lower-case.
    if (name.startsWith(u':'))
        name = name.mid(1);
    if (name.size() >= 2 && name.startsWith(u'[') && name.endsWith(u']'))
        name = name.mid(1, name.size() - 2);
    return name;
}

} // namespace

// The slots are shared and const, so copies of a query share one declaration rather than copying
// the variants.
Query::Query(Connection& connection, const QString& component, const QStringList& lines, QuerySlots declared)
    : conn_(connection), component_(component), lines_(lines),
      slots_(std::make_shared<const QuerySlots>(std::move(declared)))
{
    data_.setComponent(component);
}

Query Query::fromSql(Connection& connection, const QString& path)
{
    // The component is the last path section: "workstation/DataQ" gives "DataQ", which names the
    // query in every DbError it raises.
    const QString component = path.section(u'/', -1);
    Query q(connection, component, SqlText::lines(path));
    q.slots_ = SqlText::slotsOf(path);
    if (std::optional<QStringList> twin = SqlText::twinLines(path)) {
        // The slots are written into the twin's lines of the same numbers: they must be its
        // slots too.
        if (!q.slots_->empty()) {
            // setLine writes a slot's variant at the same index of both texts, so a twin of
            // another length, or with another text on a slot's line, would receive the variant in
            // the wrong place.
            if (twin->size() != q.lines_.size())
                throw DbError(QStringLiteral("Двойник запроса %1 для SQLite другой длины, а у текста есть сменные строки").arg(component),
                              component);
            for (const QuerySlot& s : *q.slots_)
                if ((*twin)[s.index] != s.placeholder)
                    throw DbError(QStringLiteral("Сменная строка %1 запроса %2: в двойнике для SQLite в её строке стоит «%3»")
                                      .arg(s.name, component, (*twin)[s.index]),
                                  component);
        }
        // A twin is kept even when the text has no slots, and then its length may differ; setLine
        // drops such a twin at the first edit.
        q.twin_ = std::move(twin);
    }
    return q;
}

QStringList Query::parameterNames() const
{
    QStringList names;
    std::vector<tsql::Token> tokens;
    try {
        // Tokenizes text(), so on the embedded engine the names come from the twin; a tokenizer
        // error is rethrown as a DbError with the action "parameters".
        tokens = tsql::tokenize(text());
    } catch (const tsql::Error& e) {
        throw DbError(e.message(), component_, QStringLiteral("parameters"));
    }
    // Kept in order of first appearance; a later spelling that differs only in case is skipped, so
    // the first spelling wins.
    for (const tsql::Token& t : tokens)
        if (t.kind == tsql::TokenKind::Param && !names.contains(t.text, Qt::CaseInsensitive))
            names << t.text;
    return names;
}

void Query::setLine(int index, const QString& text)
{
    if (index < 0 || index >= lines_.size())
        throw DbError(QStringLiteral("Нет строки %1 в тексте запроса").arg(index), component_);
    // Returning here keeps text_ and batch_, so setting a slot to the variant it already holds
    // costs no new translation.
    if (lines_[index] == text)
        return; // the same text: what is prepared for it stays
    lines_[index] = text;
    // An edit in the twin is kept only while both texts have the same length; otherwise the twin
    // is dropped and from then on the edited lines run on the embedded engine too.
    if (twin_ && twin_->size() == lines_.size())
        (*twin_)[index] = text;
    else
        twin_.reset(); // a twin of another length stands for the text only as it was written
    textChanged();
}

void Query::setLineFromEnd(int fromEnd, const QString& text)
{
    // fromEnd 1 gives index size-1, the last line; fromEnd 0 gives index size, which setLine
    // rejects with a DbError.
    setLine(int(lines_.size()) - fromEnd, text);
}

const QuerySlot& Query::slot(const QString& name) const
{
    // Names are compared exactly, unlike parameters.
    for (const QuerySlot& s : *slots_)
        if (s.name == name)
            return s;
    throw DbError(QStringLiteral("Нет сменной строки %1 в тексте запроса").arg(name), component_);
}

const QString& Query::variantText(const QuerySlot& slot, const QString& variant) const
{
    for (const auto& [name, text] : slot.variants)
        if (name == variant)
            return text;
    throw DbError(QStringLiteral("Нет варианта %1 сменной строки %2").arg(variant, slot.name), component_);
}

namespace {
const QLatin1String kPasteMark("{}");
}

void Query::setSlot(const QString& slotName, const QString& variant)
{
    const QuerySlot& s = slot(slotName);
    const QString& text = variantText(s, variant);
    // A variant holding the paste mark must go through pasteSlot, so setSlot refuses it rather
    // than writing the literal "{}" into the SQL.
    if (text.contains(kPasteMark))
        throw DbError(QStringLiteral("Вариант %1 сменной строки %2 ждёт значения").arg(variant, s.name), component_);
    setLine(s.index, text);
}

void Query::pasteSlot(const QString& slotName, const QString& variant, const QString& value)
{
    const QuerySlot& s = slot(slotName);
    const QString& text = variantText(s, variant);
    if (!text.contains(kPasteMark))
        throw DbError(QStringLiteral("Вариант %1 сменной строки %2 не принимает значения").arg(variant, s.name),
                      component_);
    // Every occurrence of the mark is replaced: the variant "AND DC.KodSkl = {}" with value "5"
    // writes "AND DC.KodSkl = 5".
    setLine(s.index, QString(text).replace(kPasteMark, value));
}

void Query::resetSlot(const QString& slotName)
{
    const QuerySlot& s = slot(slotName);
    setLine(s.index, s.placeholder);
}

void Query::textChanged()
{
    // A null text_ is the sign that the text must be joined again; the cached batch belongs to the
    // old text and is dropped with it.
    text_ = QString();
    batch_.reset();
}

QString Query::text() const
{
    // The cache also records whether it holds the twin's text, so a query moved between connection
    // kinds never runs the other engine's text.
    const bool twin = twin_ && conn_.isEmbedded();
    if (text_.isNull() || textOfTwin_ != twin) {
        text_ = (twin ? *twin_ : lines_).join(u'\n');
        // Joining no lines gives an empty string that may be null; setting "" keeps an empty text
        // from being taken as "not joined yet" and rebuilt on every call.
        if (text_.isNull())
            text_ = QLatin1String("");
        textOfTwin_ = twin;
    }
    return text_;
}

QString Query::lineFromEnd(int fromEnd) const
{
    const int i = int(lines_.size()) - fromEnd;
    // Unlike setLineFromEnd this does not throw: an index outside the lines gives a null string.
    return i >= 0 && i < lines_.size() ? lines_[i] : QString();
}

void Query::setParam(const QString& name, const QVariant& value)
{
    const QStringView bare = bareParamName(name);
    // A linear search; on the first set the name is stored in normalised form, so every key in
    // params_ is stripped and lower-case.
    for (auto& [k, v] : params_)
        if (bare.compare(k, Qt::CaseInsensitive) == 0) {
            v = value;
            return;
        }
    params_.emplace_back(normaliseParamName(name), value);
}

int Query::paramIndex(const QString& name)
{
    // Because every stored key is normalised, an exact comparison here finds the same entry that
    // setParam's case-insensitive one would.
    const QString key = normaliseParamName(name);
    for (size_t i = 0; i < params_.size(); ++i)
        if (params_[i].first == key)
            return int(i);
    // The new parameter starts as a null QVariant, so a caller that never sets it binds null.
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
    // Any change to the defined fields invalidates the merged layout; layoutOf rebuilds it on the
    // next run.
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
    // Calculated fields are always read-only and are not checked for repeated names; each call
    // adds one more column.
    calc_.push_back(FieldDef{name, type, size, true, true});
}

const std::shared_ptr<const std::vector<FieldDef>>& Query::layoutOf(const std::shared_ptr<const std::vector<FieldDef>>& source)
{
    // The source is compared by pointer, not by content: a new field list from the backend
    // rebuilds the layout even when its fields are the same.
    if (!layout_ || layoutSource_ != source) {
        std::vector<FieldDef> fields = *source;
        // A defined field that the result does not contain is ignored; a defined size of 0 keeps
        // the backend's width.
        for (FieldDef& f : fields)
            for (const FieldDef& d : defined_)
                if (f.name.compare(d.name, Qt::CaseInsensitive) == 0) {
                    f.type = d.type;
                    f.size = d.size ? d.size : f.size;
                    f.readOnly = d.readOnly;
                }
        // Calculated fields go after the backend's, so backend column c keeps index c in the
        // layout, which open and each rely on.
        fields.insert(fields.end(), calc_.begin(), calc_.end());
        layout_ = std::make_shared<const std::vector<FieldDef>>(std::move(fields));
        layoutSource_ = source;
    }
    return layout_;
}

Dataset& Query::open()
{
    close();
    // The number of calculated fields is passed so the rows can leave room for them; exec and each
    // pass 0.
    Result r = conn_.run(component_, text(), params_, batch_, int(calc_.size()));
    if (!r.hasResultSet)
        throw DbError(QStringLiteral("Запрос не вернул набор данных"), component_, QStringLiteral("open"));
    const std::vector<FieldDef>& fields = *layoutOf(r.fields);
    const int dataCount = int(r.fields->size());
    for (size_t row = 0; row < r.rows.rowCount(); ++row) {
        Cell* cells = r.rows.row(row);
        // Only the backend's columns are converted to the layout's types; the calculated columns
        // past dataCount are left for the dataset's handler.
        for (int c = 0; c < dataCount; ++c)
            convertCell(r.rows, cells[c], fields[size_t(c)].type);
    }
    // layout_ is the object just returned by layoutOf, so the dataset shares the layout the cells
    // were converted for.
    data_.load(layout_, std::move(r.rows), onCalc_);
    active_ = true;
    return data_;
}

qint64 Query::exec()
{
    close();
    return conn_.run(component_, text(), params_, batch_, 0).rowsAffected;
}

void Query::each(const std::function<void(const RowView&)>& visit)
{
    close();
    // The sink points at layout_ itself and reuses rowCells_ and rowRead_ of the query, which is
    // why a visit must not run the same query again.
    struct Sink : RowSink {
        Query& q;
        const std::function<void(const RowView&)>& visit;
        const std::shared_ptr<const std::vector<FieldDef>>* layout = nullptr;
        int columns = 0;
        Sink(Query& query, const std::function<void(const RowView&)>& v) : q(query), visit(v) {}
        void fields(const std::shared_ptr<const std::vector<FieldDef>>& f) override
        {
            layout = &q.layoutOf(f);
            columns = int(f->size());
            q.rowCells_.resize(size_t(columns));
            q.rowRead_.resize(size_t(columns));
        }
        void row(const RowReader& reader) override
        {
            // Every cell is marked unread before each row, so the RowView reads again the cells of
            // the new row rather than keeping the previous row's values.
            std::fill(q.rowRead_.begin(), q.rowRead_.end(), quint8(0));
            visit(RowView(*layout, columns, reader, q.rowCells_.data(), q.rowRead_.data(), q.component_));
        }
    } sink(*this, visit);
    conn_.each(component_, text(), params_, batch_, sink);
}

qint64 Query::execValues(const std::vector<BindValue>& values)
{
    close();
    // The values are bound by position, one per entry of params_, so their count must match
    // exactly: 3 parameters need 3 values.
    if (values.size() != params_.size())
        throw DbError(QStringLiteral("Значений %1 при %2 параметрах").arg(values.size()).arg(params_.size()), component_);
    return conn_.execValues(component_, text(), params_, batch_, values);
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
    // Texts live under the resource prefix ":/sql/"; a resource that cannot be opened gives a null
    // string, which fileLines reads as "no such file".
    QFile f(QStringLiteral(":/sql/") + path);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(f.readAll());
}

// A file holds the component's lines, each ended by "\n": line i of the text (0-based)
// is line i+1 of the file. Texts whose source numbers its lines from 1 therefore have
// their line N at index N-1. Null when there is no such file.
std::optional<QStringList> fileLines(const QString& file)
{
    // Misses are cached too (as nullopt), so a text with no twin is looked up in the resources
    // only once; the mutex guards the shared cache.
    static std::mutex m;
    static QHash<QString, std::optional<QStringList>> cache;
    std::lock_guard lock(m);
    if (auto it = cache.constFind(file); it != cache.cend())
        return it.value();
    QString text = readResource(file);
    std::optional<QStringList> l;
    if (!text.isNull()) {
        // The final line's "\n" is dropped before splitting, so "a\nb\n" gives two lines rather
        // than a third empty one.
        if (text.endsWith(u'\n'))
            text.chop(1);
        l = text.split(u'\n');
    }
    cache.insert(file, l);
    return l;
}

const QLatin1String kTwinSuffix(".sqlite.sql");

} // namespace

QStringList lines(const QString& path)
{
    if (auto l = fileLines(path + QStringLiteral(".sql")))
        return *l;
    // The DbError names the path but no component, since no query exists yet.
    throw DbError(QStringLiteral("Нет текста запроса %1").arg(path));
}

std::optional<QStringList> twinLines(const QString& path) { return fileLines(path + kTwinSuffix); }

QStringList sqliteLines(const QString& path)
{
    if (auto twin = twinLines(path))
        return *twin;
    return lines(path);
}

// The replaceable lines of a text are declared in "<Component>.lines" beside its
// "<Component>.sql", one section per slot:
//
//     [subdivision]                 the slot's name, as the code uses it
//     fromEnd=3                     its line: fromEnd=1 is the last line of the text;
//                                   or line=N, line N of the .sql file (from 1)
//     placeholder=--НЕ СТИРАТЬ1     what the .sql holds on that line, exactly
//     filterKodSkl=AND DC.KodSkl = :Subdivision
//                                   one "name=text" per variant
//
// A value is taken verbatim from after the first "=" to the end of the line, trailing
// blanks included; "line", "fromEnd" and "placeholder" are no variant names. Lines that
// start with "#" and empty lines are skipped. "{}" in a variant marks where pasteSlot puts
// a value. A declaration that does not fit the text (no such line, another text on it)
// fails the loading, naming the component and the slot.
QuerySlots parseSlots(const QString& component, const QString& declaration, const QStringList& lines)
{
    // where runs parallel to out, one entry per slot, and records which of
    // line/fromEnd/placeholder the section has set.
    QuerySlots out;
    struct Where {
        int line = 0, fromEnd = 0;
        bool placeholder = false;
    };
    std::vector<Where> where;
    const QStringList rows = declaration.split(u'\n');
    const auto fail = [&](qsizetype row, const QString& what) {
        throw DbError(QStringLiteral("Описание сменных строк запроса %1, строка %2: %3").arg(component).arg(row + 1).arg(what),
                      component);
    };
    for (qsizetype r = 0; r < rows.size(); ++r) {
        const QString& row = rows[r];
        if (row.isEmpty() || row.startsWith(u'#'))
            continue;
        if (row.startsWith(u'[') && row.endsWith(u']')) {
            const QString name = row.mid(1, row.size() - 2);
            // A section opens a slot with index 0 and an empty placeholder; both are checked after
            // all rows are read.
            if (name.isEmpty() || std::any_of(out.begin(), out.end(), [&](const QuerySlot& s) { return s.name == name; }))
                fail(r, QStringLiteral("пустое или повторное имя сменной строки %1").arg(name));
            out.push_back(QuerySlot{name, 0, QString(), {}});
            where.emplace_back();
            continue;
        }
        const qsizetype eq = row.indexOf(u'=');
        // A row with no "=", with an empty key, or with a key before any section fails here.
        if (eq <= 0 || out.empty())
            fail(r, QStringLiteral("ожидались [имя] или имя=текст"));
        QuerySlot& s = out.back();
        Where& w = where.back();
        const QString key = row.left(eq);
        const QString value = row.mid(eq + 1);
        if (key == QLatin1String("line") || key == QLatin1String("fromEnd")) {
            bool ok = false;
            const int n = value.toInt(&ok);
            // A slot may give only one of line and fromEnd, once: a second one of either kind
            // fails, as does a count below 1.
            if (!ok || n < 1 || w.line || w.fromEnd)
                fail(r, QStringLiteral("место сменной строки %1 задано неверно или дважды").arg(s.name));
            (key == QLatin1String("line") ? w.line : w.fromEnd) = n;
        } else if (key == QLatin1String("placeholder")) {
            if (w.placeholder)
                fail(r, QStringLiteral("заглушка сменной строки %1 задана дважды").arg(s.name));
            s.placeholder = value;
            w.placeholder = true;
        } else {
            if (std::any_of(s.variants.begin(), s.variants.end(), [&](const auto& v) { return v.first == key; }))
                fail(r, QStringLiteral("повторный вариант %1 сменной строки %2").arg(key, s.name));
            s.variants.emplace_back(key, value);
        }
    }
    for (size_t i = 0; i < out.size(); ++i) {
        QuerySlot& s = out[i];
        const Where& w = where[i];
        const QString slotError = QStringLiteral("Сменная строка %1 запроса %2: %3").arg(s.name, component);
        if (!w.line && !w.fromEnd)
            throw DbError(slotError.arg(QStringLiteral("не задано её место (line= или fromEnd=)")), component);
        if (!w.placeholder)
            throw DbError(slotError.arg(QStringLiteral("не задана заглушка (placeholder=)")), component);
        // line=3 gives index 2; fromEnd=3 in a ten-line text gives index 7.
        s.index = w.line ? w.line - 1 : int(lines.size()) - w.fromEnd;
        const QString place = w.line ? QString::number(w.line) : QStringLiteral("%1 от конца").arg(w.fromEnd);
        if (s.index < 0 || s.index >= lines.size())
            throw DbError(slotError.arg(QStringLiteral("строки %1 нет в тексте из %2 строк").arg(place).arg(lines.size())),
                          component);
        // The placeholder is compared exactly, trailing blanks included, since values are not
        // trimmed.
        if (lines[s.index] != s.placeholder)
            throw DbError(slotError.arg(QStringLiteral("в строке %1 стоит «%2», а не заглушка «%3»")
                                            .arg(place, lines[s.index], s.placeholder)),
                          component);
    }
    return out;
}

std::shared_ptr<const QuerySlots> slotsOf(const QString& path)
{
    static std::mutex m;
    static QHash<QString, std::shared_ptr<const QuerySlots>> cache;
    {
        // The lock is released while the declaration is read and parsed; if parsing throws,
        // nothing is cached and the next call tries again.
        std::lock_guard lock(m);
        if (auto it = cache.constFind(path); it != cache.cend())
            return it.value();
    }
    const QString declaration = readResource(path + QStringLiteral(".lines"));
    auto declared = std::make_shared<const QuerySlots>(
        declaration.isNull() ? QuerySlots() : parseSlots(path.section(u'/', -1), declaration, lines(path)));
    std::lock_guard lock(m);
    cache.insert(path, declared);
    return declared;
}

QStringList twinned()
{
    QStringList out;
    QDirIterator it(QStringLiteral(":/sql"), QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString p = it.next();
        if (p.endsWith(kTwinSuffix))
            out << p.mid(6, p.size() - 6 - kTwinSuffix.size());
    }
    out.sort();
    return out;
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
