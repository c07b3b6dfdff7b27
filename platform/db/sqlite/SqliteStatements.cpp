// The embedded engine's statements: preparing, binding, stepping, reading the columns and cells.
#include "SqliteStatements.h"

#include "SqliteBackend.h"
#include "SqliteBackendParts.h"

#include "DbError.h"
#include "Money.h"

#include <QDate>

#include <QElapsedTimer>
#include <QRegularExpression>
#include <sqlite3.h>

namespace db {

using namespace sqlite;
using tsql::Node;

namespace {

// Every column of every row read passes here: kept inline in its two readers.
[[gnu::always_inline]] inline void readCell(CellTable& t, Cell& c, sqlite3_stmt* st, int i)
{
    switch (sqlite3_column_type(st, i)) {
    case SQLITE_INTEGER:
        c.kind = Cell::Kind::Int;
        c.i = sqlite3_column_int64(st, i);
        return;
    case SQLITE_FLOAT:
        c.kind = Cell::Kind::Float;
        c.d = sqlite3_column_double(st, i);
        return;
    case SQLITE_TEXT: {
        const char* text = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
        t.setText(c, text, size_t(sqlite3_column_bytes(st, i)));
        return;
    }
    case SQLITE_BLOB: {
        const char* blob = static_cast<const char*>(sqlite3_column_blob(st, i));
        t.set(c, QVariant(QByteArray(blob, sqlite3_column_bytes(st, i))));
        return;
    }
    default:
        c.kind = Cell::Kind::Null;
        return;
    }
}

// "yyyy-MM-dd HH:mm:ss" of a local date-time as a cell holds it (Julian day, milliseconds of
// the day), as toSqliteValue writes its QDateTime; false for a year of other than four digits.
bool storedText(qint64 packed, char (&out)[20])
{
    int y = 0, mo = 0, d = 0;
    QDate::fromJulianDay(packed >> 32).getDate(&y, &mo, &d);
    if (y < 1000 || y > 9999)
        return false;
    const int ms = int(packed & 0xffffffff);
    const int h = ms / 3600000, mi = ms / 60000 % 60, s = ms / 1000 % 60;
    const auto two = [&out](int at, int v) {
        out[at] = char('0' + v / 10);
        out[at + 1] = char('0' + v % 10);
    };
    two(0, y / 100);
    two(2, y % 100);
    out[4] = '-';
    two(5, mo);
    out[7] = '-';
    two(8, d);
    out[10] = ' ';
    two(11, h);
    out[13] = ':';
    two(14, mi);
    out[16] = ':';
    two(17, s);
    out[19] = 0;
    return true;
}

int declaredWidth(const QString& decl)
{
    static const QRegularExpression re(QStringLiteral("^\\s*n?(?:var)?char\\s*\\(\\s*(\\d+)"), QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(decl);
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

} // namespace

void SqliteStatements::fail(Frame& f, const QString& sql)
{
    throw DbError(QString::fromUtf8(sqlite3_errmsg(h_)), f.component, sql, {sqlite3_extended_errcode(h_), {}});
}

Prepared& SqliteStatements::prepare(const QString& sql, Frame& f)
{
    if (Prepared* p = cache_.value(sql).get())
        return *p;
    std::shared_ptr<Prepared> p = compile(sql, f);
    cache_.insert(sql, p);
    return *p;
}

std::shared_ptr<Prepared> SqliteStatements::compile(const QString& sql, Frame& f)
{
    sqlite3_stmt* st = nullptr;
    const QByteArray u = sql.toUtf8();
    const char* tail = nullptr;
    if (sqlite3_prepare_v3(h_, u.constData(), int(u.size()), SQLITE_PREPARE_PERSISTENT, &st, &tail) != SQLITE_OK) {
        sqlite3_finalize(st);
        fail(f, sql);
    }
    if (tail && *tail) {
        const QString rest = QString::fromUtf8(tail).left(60);
        sqlite3_finalize(st);
        throw DbError(QStringLiteral("Лишний текст после оператора: %1").arg(rest), f.component, sql);
    }
    auto p = std::make_shared<Prepared>();
    p->st = st;
    p->sql = sql;
    p->reprepares = -1; // columns read at the first run
    const int n = sqlite3_bind_parameter_count(st);
    for (int i = 1; i <= n; ++i) {
        const char* rawName = sqlite3_bind_parameter_name(st, i);
        if (!rawName) {
            sqlite3_finalize(st);
            throw DbError(QStringLiteral("Безымянный параметр в запросе"), f.component);
        }
        const QString name = QString::fromUtf8(rawName);
        const bool variable = name.startsWith(u'@');
        const QString bare = variable ? name : name.mid(1);
        p->inputs.push_back(Prepared::Slot{variable, bare, variable ? QString() : bare.toLower()});
    }
    return p;
}

Prepared& SqliteStatements::prepareNode(const Node& n, Frame& f)
{
    if (!f.batch)
        return prepare(n.sql, f);
    Prepared*& slot = f.batch->prepared[&n];
    if (!slot)
        slot = &prepare(n.sql, f);
    return *slot;
}

// A typed value bound as toSqliteValue would bind its QVariant: a bit as 0 or 1, an amount as
// a number, a date-time as its text. A text stays where it is (the caller's cells outlive
// the statement's run; the run clears the bindings after it).
void SqliteStatements::bindValue(Frame& f, sqlite3_stmt* st, int i, const BindValue& v, const QString& name)
{
    int rc = SQLITE_OK;
    switch (v.kind) {
    case BindValue::Kind::Null: rc = sqlite3_bind_null(st, i); break;
    case BindValue::Kind::Bool: rc = sqlite3_bind_int64(st, i, v.i != 0 ? 1 : 0); break;
    case BindValue::Kind::Int: rc = sqlite3_bind_int64(st, i, v.i); break;
    case BindValue::Kind::Float: rc = sqlite3_bind_double(st, i, v.d); break;
    case BindValue::Kind::Money: rc = sqlite3_bind_double(st, i, Money::fromScaled(v.i).toDouble()); break;
    case BindValue::Kind::DateTime: {
        char text[20];
        if (storedText(v.i, text)) {
            rc = sqlite3_bind_text(st, i, text, 19, SQLITE_TRANSIENT);
        } else {
            const QByteArray u = toSqliteValue(variantOf(v)).toString().toUtf8();
            rc = sqlite3_bind_text(st, i, u.constData(), int(u.size()), SQLITE_TRANSIENT);
        }
        break;
    }
    case BindValue::Kind::Text:
        rc = sqlite3_bind_text(st, i, v.bytes.data(), int(v.bytes.size()), SQLITE_STATIC);
        break;
    case BindValue::Kind::Blob:
        rc = sqlite3_bind_blob(st, i, v.bytes.data(), int(v.bytes.size()), SQLITE_TRANSIENT);
        break;
    }
    if (rc != SQLITE_OK)
        fail(f, name);
}

void SqliteStatements::bind(const Prepared& p, Frame& f)
{
    sqlite3_stmt* st = p.st;
    for (size_t k = 0; k < p.inputs.size(); ++k) {
        const Prepared::Slot& slot = p.inputs[k];
        const int i = int(k) + 1;
        QVariant value;
        if (slot.variable) {
            const Var* it = f.vars.find(slot.name);
            if (!it) {
                if (slot.name == QLatin1String("@__fetch_status"))
                    throw DbError(QStringLiteral("@@FETCH_STATUS до первого FETCH"), f.component);
                throw DbError(QStringLiteral("Не объявлена переменная %1").arg(slot.name), f.component);
            }
            value = it->value;
        } else {
            // A query passes its parameters in the same order every run: where the name
            // stood last time is looked at first, the list searched only when it moved.
            const Params& params = *f.params;
            // A query keeps its names in lower case: mostly equal text, no case folding.
            const auto matches = [&](size_t at) {
                return at < params.size()
                    && (params[at].first == slot.lower || params[at].first.compare(slot.name, Qt::CaseInsensitive) == 0);
            };
            if (!matches(slot.hint)) {
                size_t at = 0;
                while (at < params.size() && !matches(at))
                    ++at;
                if (at == params.size())
                    throw DbError(QStringLiteral("Не задан параметр :%1").arg(slot.name), f.component);
                slot.hint = at;
            }
            if (f.values) {
                bindValue(f, st, i, (*f.values)[slot.hint], slot.name);
                continue;
            }
            value = toSqliteValue(params[slot.hint].second);
        }
        int rc = SQLITE_OK;
        if (value.isNull() || !value.isValid()) {
            rc = sqlite3_bind_null(st, i);
        } else if (value.typeId() == QMetaType::LongLong) {
            rc = sqlite3_bind_int64(st, i, value.toLongLong());
        } else if (value.typeId() == QMetaType::Double) {
            rc = sqlite3_bind_double(st, i, value.toDouble());
        } else if (value.typeId() == QMetaType::QByteArray) {
            const QByteArray b = value.toByteArray();
            rc = sqlite3_bind_blob(st, i, b.constData(), int(b.size()), SQLITE_TRANSIENT);
        } else {
            const QByteArray u = value.toString().toUtf8();
            rc = sqlite3_bind_text(st, i, u.constData(), int(u.size()), SQLITE_TRANSIENT);
        }
        if (rc != SQLITE_OK)
            fail(f, slot.name);
    }
}

// The columns are read once per statement, again only when SQLite prepared it anew.
void SqliteStatements::readColumns(Prepared& p)
{
    sqlite3_stmt* const st = p.st;
    const int reprepares = sqlite3_stmt_status(st, SQLITE_STMTSTATUS_REPREPARE, 0);
    if (p.columns && p.reprepares == reprepares)
        return;
    const int cols = sqlite3_column_count(st);
    auto fields = std::make_shared<std::vector<FieldDef>>();
    fields->reserve(size_t(cols));
    for (int c = 0; c < cols; ++c) {
        FieldDef fd;
        fd.name = QString::fromUtf8(sqlite3_column_name(st, c));
        if (const char* decl = sqlite3_column_decltype(st, c)) {
            const QString d = QString::fromUtf8(decl);
            fd.type = fieldTypeFromDeclared(d);
            fd.size = declaredWidth(d);
        }
        fields->push_back(std::move(fd));
    }
    p.columns = std::move(fields);
    p.reprepares = reprepares;
}

// Hands the rows from the one just stepped (`rc`) on to the sink; returns the last step's code.
int SqliteStatements::streamRows(Prepared& p, int rc, RowSink& sink)
{
    sqlite3_stmt* const st = p.st;
    // The sink reads the columns it wants straight from the statement; the texts of a row
    // are kept until the next row only, in a store kept for the connection's next run.
    sink.fields(p.columns);
    struct Reader : RowReader {
        sqlite3_stmt* st;
        CellTable& texts;
        Reader(sqlite3_stmt* s, CellTable& t) : st(s), texts(t) {}
        void read(int column, Cell& out) const override { readCell(texts, out, st, column); }
        CellTable& table() const override { return texts; }
    };
    // A sink that runs a statement of its own in its row gets a store of its own.
    CellTable own;
    CellTable& texts = rowTextsBusy_ ? own : rowTexts_;
    struct Busy {
        bool& busy;
        bool was;
        ~Busy() { busy = was; }
    } busy{rowTextsBusy_, rowTextsBusy_};
    rowTextsBusy_ = true;
    const Reader reader(st, texts);
    for (; rc == SQLITE_ROW; rc = sqlite3_step(st)) {
        texts.reuse();
        sink.row(reader);
    }
    texts.reuse();
    return rc;
}

Result SqliteStatements::stepAll(Prepared& p, Frame& f, int extra, RowSink* sink)
{
    QElapsedTimer timer;
    if (profiling)
        timer.start();
    sqlite3_stmt* const st = p.st;
    struct Reset {
        sqlite3_stmt* st;
        bool clear;
        ~Reset()
        {
            sqlite3_reset(st); // every parameter is bound again by the next run
            if (clear)
                sqlite3_clear_bindings(st); // no binding outlives the caller's texts
        }
    } reset{st, f.values != nullptr};
    // The first step comes before the columns are looked at: it prepares the statement
    // anew when a table it reads was made again since, and the columns may differ then.
    int rc = sqlite3_step(st);
    if (rc != SQLITE_DONE && rc != SQLITE_ROW)
        fail(f, p.sql);
    readColumns(p);
    const int cols = int(p.columns->size());
    Result r;
    if (cols > 0) {
        r.hasResultSet = true;
        r.fields = p.columns;
        if (!sink)
            r.rows = CellTable(cols + extra);
    }
    if (sink && cols > 0)
        rc = streamRows(p, rc, *sink);
    for (; rc == SQLITE_ROW; rc = sqlite3_step(st)) {
        if (cols == 0)
            continue;
        Cell* cells = r.rows.appendRow();
        for (int c = 0; c < cols; ++c)
            readCell(r.rows, cells[c], st, c);
    }
    if (rc != SQLITE_DONE)
        fail(f, p.sql);
    if (cols == 0)
        r.rowsAffected = sqlite3_changes64(h_);
    if (profiling) {
        profStatements += 1;
        profStepNs += timer.nsecsElapsed();
    }
    return r;
}

void SqliteStatements::execute(const char* sql)
{
    QElapsedTimer timer;
    if (profiling)
        timer.start();
    struct Account {
        QElapsedTimer& t;
        ~Account()
        {
            if (profiling)
                profTransactionNs += t.nsecsElapsed();
        }
    } account{timer};
    char* err = nullptr;
    if (sqlite3_exec(h_, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        const QString msg = QString::fromUtf8(err ? err : sqlite3_errmsg(h_));
        sqlite3_free(err);
        throw DbError(msg, {}, QString::fromUtf8(sql), {sqlite3_extended_errcode(h_), {}});
    }
}

} // namespace db
