#include "SqliteBackend.h"

#include "DbError.h"
#include "Money.h"
#include "tsql/Error.h"
#include "tsql/Token.h"
#include "tsql/Translator.h"

#include <QDate>
#include <QDateTime>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QUrl>
#include <sqlite3.h>

#include <atomic>
#include <unordered_map>

namespace db {

using tsql::Node;

namespace {

std::atomic<bool> profiling{false};
std::atomic<qint64> profBatches{0}, profStatements{0}, profBatchNs{0}, profStepNs{0}, profTransactionNs{0};

void readCell(CellTable& t, Cell& c, sqlite3_stmt* st, int i)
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
        return;
    }
}

std::atomic<quint64> nextBackendId{1};

int declaredWidth(const QString& decl)
{
    static const QRegularExpression re(QStringLiteral("^\\s*n?(?:var)?char\\s*\\(\\s*(\\d+)"), QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(decl);
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

// Storage form of a value for a variable of a declared T-SQL type.
QVariant convertForType(const QString& type, const QVariant& v)
{
    if (v.isNull() || !v.isValid())
        return QVariant();
    const auto is = [&type](const char* name) { return type.compare(QLatin1String(name), Qt::CaseInsensitive) == 0; };
    if (is("bit")) {
        if (v.typeId() == QMetaType::QString) {
            const QString s = v.toString().trimmed();
            if (s.compare(u"true", Qt::CaseInsensitive) == 0) return qlonglong(1);
            if (s.compare(u"false", Qt::CaseInsensitive) == 0) return qlonglong(0);
        }
        bool ok = false;
        const double d = v.toDouble(&ok);
        if (!ok)
            throw DbError(QStringLiteral("Ошибка преобразования значения '%1' в тип bit").arg(v.toString()));
        return qlonglong(d != 0.0);
    }
    struct Range { const char* name; qint64 lo, hi; };
    static const Range ranges[] = {{"tinyint", 0, 255}, {"smallint", -32768, 32767},
                                   {"int", INT32_MIN, INT32_MAX}, {"bigint", INT64_MIN, INT64_MAX}};
    for (const Range& r : ranges) {
        if (!is(r.name))
            continue;
        bool ok = false;
        qint64 x = v.toLongLong(&ok);
        if (!ok) {
            const double d = v.toDouble(&ok);
            x = qint64(d);
        }
        if (!ok)
            throw DbError(QStringLiteral("Ошибка преобразования значения '%1' в тип %2").arg(v.toString(), type.toLower()));
        if (x < r.lo || x > r.hi)
            throw DbError(QStringLiteral("Арифметическое переполнение при преобразовании %1 в тип %2").arg(x).arg(type.toLower()));
        return qlonglong(x);
    }
    if (type.startsWith(QLatin1String("datetime"), Qt::CaseInsensitive) || is("date") || is("smalldatetime")) {
        const QString norm = sqlite::normaliseDateText(v.toString());
        if (norm.isEmpty())
            throw DbError(QStringLiteral("Ошибка преобразования текста '%1' в дату").arg(v.toString()));
        return norm;
    }
    if (type.contains(QLatin1String("char"), Qt::CaseInsensitive) || is("text"))
        return v.toString();
    return v;
}

bool isTrue(const QVariant& v) { return !v.isNull() && v.toLongLong() != 0; }

} // namespace

QVariant toSqliteValue(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return QVariant();
    switch (v.typeId()) {
    case QMetaType::Bool: return qlonglong(v.toBool() ? 1 : 0);
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Long:
    case QMetaType::ULong: return qlonglong(v.toLongLong());
    case QMetaType::ULongLong: return qlonglong(v.toULongLong());
    case QMetaType::Double:
    case QMetaType::Float: return v.toDouble();
    case QMetaType::QDateTime: return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    case QMetaType::QDate: return v.toDate().toString(QStringLiteral("yyyy-MM-dd 00:00:00"));
    case QMetaType::QString: return v.toString();
    default:
        if (v.canConvert<Money>() && v.metaType() == QMetaType::fromType<Money>())
            return v.value<Money>().toDouble();
        return v;
    }
}

namespace {

// Whether a T-SQL text names the accounting database ("Buh..table", "Buh.dbo.f", "[Buh].").
// Tokens, so that a comment or a string holding "Buh." does not count.
bool namesBuh(const QString& tsqlText)
{
    std::vector<tsql::Token> tokens;
    try {
        tokens = tsql::tokenize(tsqlText);
    } catch (const tsql::Error&) {
        return false; // the translator reports it
    }
    for (size_t i = 0; i < tokens.size(); ++i) {
        const tsql::Token& t = tokens[i];
        const bool buh = t.isWord("BUH")
            || (t.is(tsql::TokenKind::Quoted)
                && t.text.mid(1, t.text.size() - 2).compare(QLatin1String("Buh"), Qt::CaseInsensitive) == 0);
        if (!buh)
            continue;
        size_t j = i + 1;
        while (j < tokens.size() && tokens[j].isTrivia())
            ++j;
        if (j < tokens.size() && tokens[j].isOp("."))
            return true;
    }
    return false;
}

} // namespace

// The translated batch of one query object and the statements of its nodes.
struct SqliteBackend::Batch : BatchCache {
    quint64 backendId = 0;
    std::shared_ptr<const tsql::Program> program;
    std::unordered_map<const tsql::Node*, Prepared*> prepared;
};

SqliteBackend::SqliteBackend(const QString& mainFile, const QString& buhFile) : id_(nextBackendId++)
{
    // Messages name the key, never its value: a value with a ';' left out runs on into the
    // next element ("sarvik.db Password=...").
    if (!QFileInfo::exists(mainFile))
        throw DbError(QStringLiteral("Файл базы данных, указанный в ключе Data Source, не найден"), {},
                      QStringLiteral("open"));
    const QByteArray path = mainFile.toUtf8();
    // URI names are honoured so that ATTACH can ask for an existing file (mode=rw).
    // No mutex of SQLite's own: every use of the handle is under the connection's mutex
    // (see Backend), and SQLite's would be taken again for every value read of every row.
    const int rc = sqlite3_open_v2(path.constData(), &h_,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_URI, nullptr);
    if (rc != SQLITE_OK) {
        const QString msg = h_ ? QString::fromUtf8(sqlite3_errmsg(h_)) : QStringLiteral("нет памяти");
        sqlite3_close_v2(h_);
        h_ = nullptr;
        throw DbError(msg, {}, QStringLiteral("open"), {rc, {}});
    }
    sqlite3_extended_result_codes(h_, 1);
    sqlite3_busy_timeout(h_, 30000);
    // Write-ahead log: a committed invoice costs no full sync of the file, and the
    // classifier may read while the workstation writes.
    sqlite3_exec(h_, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
    try {
        sqlite::registerTsqlExtensions(h_, &session_);
        if (!buhFile.isEmpty())
            attachBuh(buhFile);
        // The catalogue views that T-SQL texts look columns up in.
        simple("CREATE TEMP VIEW IF NOT EXISTS syscolumns AS "
               "SELECT p.name AS name, m.rowid AS id FROM main.sqlite_master m, pragma_table_info(m.name) p "
               "WHERE m.type = 'table'");
    } catch (...) {
        cache_.clear();
        sqlite::finalizeStatements(h_);
        sqlite3_close_v2(h_);
        h_ = nullptr;
        throw;
    }
}

void SqliteBackend::attachBuh(const QString& buhFile)
{
    // As on SQL Server, a missing accounting database fails only what reads it. mode=rw:
    // a plain ATTACH would create an empty file in its place.
    if (!QFileInfo::exists(buhFile)) {
        buhUnavailable_ = QStringLiteral("База данных бухгалтерии недоступна: файл, указанный в ключе Buh, не найден");
        return;
    }
    const QByteArray uri = QUrl::fromLocalFile(buhFile).toEncoded() + "?mode=rw";
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(h_, "ATTACH DATABASE ?1 AS Buh", -1, &st, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_bind_text(st, 1, uri.constData(), int(uri.size()), SQLITE_TRANSIENT);
        rc = sqlite3_step(st);
    }
    sqlite3_finalize(st);
    // SQLite's text would quote the path.
    if (rc != SQLITE_DONE)
        buhUnavailable_ = QStringLiteral("База данных бухгалтерии недоступна: файл, указанный в ключе Buh, не открывается");
    else // as the main file: a read then costs no lock of the file and no look for a journal
        sqlite3_exec(h_, "PRAGMA Buh.journal_mode=WAL", nullptr, nullptr, nullptr);
}

SqliteBackend::~SqliteBackend()
{
    cache_.clear();
    sqlite::finalizeStatements(h_); // the cached ones and those the registered functions keep
    sqlite3_close_v2(h_);
}

void SqliteBackend::simple(const char* sql)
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

void SqliteBackend::beginTransaction() { simple("BEGIN IMMEDIATE"); }
// Deferred: each database is locked by the first statement that touches it, so writes to the
// temporary database alone leave the shared files free for other workstations.
void SqliteBackend::beginLocalTransaction() { simple("BEGIN"); }
void SqliteBackend::commit() { simple("COMMIT"); }
void SqliteBackend::setBusyTimeout(int milliseconds)
{
    sqlite3_busy_timeout(h_, milliseconds);
}

// A deferred transaction: the first read takes the read locks (in write-ahead-log mode no
// writer waits for it) and keeps them to the end, instead of once per statement.
bool SqliteBackend::beginRead()
{
    if (!sqlite3_get_autocommit(h_))
        return false;
    simple("BEGIN");
    return true;
}

void SqliteBackend::endRead()
{
    if (sqlite3_get_autocommit(h_))
        return;
    try {
        simple("COMMIT");
    } catch (const DbError&) {
        rollback();
    }
}

void SqliteBackend::rollback()
{
    if (!sqlite3_get_autocommit(h_))
        simple("ROLLBACK");
}

void SqliteBackend::fail(Frame& f, const QString& sql)
{
    throw DbError(QString::fromUtf8(sqlite3_errmsg(h_)), f.component, sql, {sqlite3_extended_errcode(h_), {}});
}

SqliteBackend::Prepared& SqliteBackend::prepare(const QString& sql, Frame& f)
{
    if (Prepared* p = cache_.value(sql).get())
        return *p;
    std::shared_ptr<Prepared> p = compile(sql, f);
    cache_.insert(sql, p);
    return *p;
}

std::shared_ptr<SqliteBackend::Prepared> SqliteBackend::compile(const QString& sql, Frame& f)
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
        p->inputs.push_back(Prepared::Slot{variable, variable ? name : name.mid(1)});
    }
    return p;
}

SqliteBackend::Prepared& SqliteBackend::prepareNode(const Node& n, Frame& f)
{
    if (!f.batch)
        return prepare(n.sql, f);
    Prepared*& slot = f.batch->prepared[&n];
    if (!slot)
        slot = &prepare(n.sql, f);
    return *slot;
}

void SqliteBackend::bind(const Prepared& p, Frame& f)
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
            const auto matches = [&](size_t at) {
                return at < params.size() && params[at].first.compare(slot.name, Qt::CaseInsensitive) == 0;
            };
            if (!matches(slot.hint)) {
                size_t at = 0;
                while (at < params.size() && !matches(at))
                    ++at;
                if (at == params.size())
                    throw DbError(QStringLiteral("Не задан параметр :%1").arg(slot.name), f.component);
                slot.hint = at;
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

void SqliteBackend::setProfiling(bool on)
{
    profiling = on;
    profBatches = profStatements = profBatchNs = profStepNs = profTransactionNs = 0;
}

SqliteBackend::Profile SqliteBackend::profile()
{
    return Profile{profBatches.load(), profStatements.load(), profBatchNs.load(), profStepNs.load(),
                   profTransactionNs.load()};
}

Result SqliteBackend::stepAll(Prepared& p, Frame& f, int extra)
{
    QElapsedTimer timer;
    if (profiling)
        timer.start();
    sqlite3_stmt* const st = p.st;
    struct Reset {
        sqlite3_stmt* st;
        ~Reset() { sqlite3_reset(st); } // every parameter is bound again by the next run
    } reset{st};
    // The first step comes before the columns are looked at: it prepares the statement
    // anew when a table it reads was made again since, and the columns may differ then.
    int rc = sqlite3_step(st);
    if (rc != SQLITE_DONE && rc != SQLITE_ROW)
        fail(f, p.sql);
    // The columns are read once per statement, again only when SQLite prepared it anew.
    const int reprepares = sqlite3_stmt_status(st, SQLITE_STMTSTATUS_REPREPARE, 0);
    if (!p.columns || p.reprepares != reprepares) {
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
    const int cols = int(p.columns->size());
    Result r;
    if (cols > 0) {
        r.hasResultSet = true;
        r.fields = p.columns;
        r.rows = CellTable(cols + extra);
    }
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

QVariant SqliteBackend::scalar(const Node& n, Frame& f)
{
    Prepared& p = prepareNode(n, f);
    bind(p, f);
    Result r = stepAll(p, f);
    if (r.rows.empty() || r.rows.width() == 0)
        return QVariant();
    return r.rows.value(0, 0);
}

void SqliteBackend::assign(Frame& f, const QString& var, const QVariant& value)
{
    Var* it = f.vars.find(var);
    if (!it)
        throw DbError(QStringLiteral("Не объявлена переменная %1").arg(var), f.component);
    it->value = convertForType(it->type, toSqliteValue(value));
}

RawResult SqliteBackend::execute(const QString& component, const QString& text, const Params& params)
{
    std::shared_ptr<BatchCache> once;
    return toRawResult(run(component, text, params, once, 0));
}

Result SqliteBackend::run(const QString& component, const QString& text, const Params& params,
                          std::shared_ptr<BatchCache>& cache, int extra)
{
    // A setting to mend rather than a database out of reach: shown in its own words, which
    // name the key.
    if (!buhUnavailable_.isEmpty() && namesBuh(text))
        throw DbError(buhUnavailable_, component, QStringLiteral("execute"));
    auto* batch = dynamic_cast<Batch*>(cache.get());
    if (!batch || batch->backendId != id_) {
        auto fresh = std::make_shared<Batch>();
        fresh->backendId = id_;
        try {
            fresh->program = tsql::translate(text);
        } catch (const tsql::Error& e) {
            throw DbError(e.message(), component, QStringLiteral("translate"));
        }
        batch = fresh.get();
        cache = std::move(fresh);
    }
    QElapsedTimer timer;
    if (profiling)
        timer.start();
    Frame f;
    f.params = &params;
    f.component = component;
    f.batch = batch;
    f.extra = extra;
    const std::shared_ptr<const tsql::Program> program = batch->program; // alive while it runs
    runNodes(program->nodes, f);
    if (profiling) {
        profBatches += 1;
        profBatchNs += timer.nsecsElapsed();
    }
    return std::move(f.result);
}

void SqliteBackend::runNodes(const std::vector<Node>& nodes, Frame& f)
{
    for (const Node& n : nodes)
        runNode(n, f);
}

void SqliteBackend::runNode(const Node& n, Frame& f)
{
    switch (n.kind) {
    case Node::Kind::Sql: {
        Prepared& p = prepareNode(n, f);
        bind(p, f);
        Result r = stepAll(p, f, f.extra);
        if (r.hasResultSet) {
            const qint64 affected = f.result.rowsAffected;
            f.result = std::move(r);
            f.result.rowsAffected = affected;
        } else {
            f.result.rowsAffected = r.rowsAffected;
        }
        break;
    }
    case Node::Kind::Declare:
        f.vars.insert(n.var, Var{n.type, QVariant()});
        break;
    case Node::Kind::SetVar:
        if (!n.param.isEmpty()) {
            QVariant value;
            bool found = false;
            for (const auto& [k, v] : *f.params)
                if (k.compare(n.param, Qt::CaseInsensitive) == 0) {
                    value = v;
                    found = true;
                }
            if (!found)
                throw DbError(QStringLiteral("Не задан параметр :%1").arg(n.param), f.component);
            assign(f, n.var, value);
        } else {
            assign(f, n.var, scalar(n, f));
        }
        break;
    case Node::Kind::SelectAssign: {
        Prepared& p = prepareNode(n, f);
        bind(p, f);
        Result r = stepAll(p, f);
        if (!r.rows.empty())
            for (int i = 0; i < n.vars.size() && i < r.rows.width(); ++i)
                assign(f, n.vars[i], r.rows.value(r.rows.rowCount() - 1, i));
        break;
    }
    case Node::Kind::SelectInto: {
        Prepared& p = prepareNode(n, f);
        sqlite3_stmt* st = p.st;
        bind(p, f);
        QStringList decls;
        const int cols = sqlite3_column_count(st);
        for (int c = 0; c < cols; ++c) {
            const char* d = sqlite3_column_decltype(st, c);
            decls << (d ? QString::fromUtf8(d) : QString());
        }
        Result r = stepAll(p, f);
        QStringList defs, marks;
        for (int c = 0; c < cols; ++c) {
            QString type = decls[c];
            if (type.isEmpty()) {
                // An expression column: the type its values have.
                bool anyInt = false, anyReal = false, anyText = false;
                for (size_t row = 0; row < r.rows.rowCount(); ++row) {
                    const Cell::Kind k = r.rows.row(row)[c].kind;
                    if (k == Cell::Kind::Int) anyInt = true;
                    else if (k == Cell::Kind::Float) anyReal = true;
                    else if (k == Cell::Kind::Text) anyText = true;
                }
                type = anyText ? QStringLiteral("varchar") : anyReal ? QStringLiteral("float") : anyInt ? QStringLiteral("int") : QString();
            }
            QString def = u'"' + (*r.fields)[size_t(c)].name + QStringLiteral("\" ") + type;
            if (fieldTypeFromDeclared(type) == FieldType::Text)
                def += QStringLiteral(" COLLATE TSQL_CI");
            defs << def;
            marks << QStringLiteral("?");
        }
        const QString quoted = u'"' + n.table + u'"';
        Frame inner;
        Params none;
        inner.params = &none;
        inner.component = f.component;
        // The create statement is not reused: its text names the columns of this run.
        const QString createSql = QStringLiteral("CREATE TEMP TABLE %1 (%2)").arg(quoted, defs.join(QStringLiteral(", ")));
        {
            const std::shared_ptr<Prepared> create = compile(createSql, inner);
            struct Fin { sqlite3_stmt* s; ~Fin() { sqlite3_finalize(s); } } fin{create->st};
            stepAll(*create, inner);
        }
        const QString insertSql = QStringLiteral("INSERT INTO temp.%1 VALUES (%2)").arg(quoted, marks.join(u','));
        sqlite3_stmt* ins = nullptr;
        const QByteArray u = insertSql.toUtf8();
        if (sqlite3_prepare_v2(h_, u.constData(), int(u.size()), &ins, nullptr) != SQLITE_OK) {
            sqlite3_finalize(ins);
            fail(f, insertSql);
        }
        struct Fin { sqlite3_stmt* s; ~Fin() { sqlite3_finalize(s); } } fin{ins};
        // One savepoint for all rows: each insert on its own would be a transaction of the
        // temporary database with its journal, and the statement is all or nothing as in
        // T-SQL. It touches only the temporary table, so no shared file is locked.
        simple("SAVEPOINT select_into");
        struct Undo {
            SqliteBackend& b;
            bool done = false;
            ~Undo()
            {
                if (!done)
                    sqlite3_exec(b.h_, "ROLLBACK TO select_into; RELEASE select_into", nullptr, nullptr, nullptr);
            }
        } undo{*this};
        for (size_t row = 0; row < r.rows.rowCount(); ++row) {
            const Cell* cells = r.rows.row(row);
            for (int c = 0; c < cols; ++c) {
                const Cell& v = cells[c];
                if (v.kind == Cell::Kind::Null) sqlite3_bind_null(ins, c + 1);
                else if (v.kind == Cell::Kind::Int) sqlite3_bind_int64(ins, c + 1, v.i);
                else if (v.kind == Cell::Kind::Float) sqlite3_bind_double(ins, c + 1, v.d);
                else if (v.kind == Cell::Kind::Text) {
                    const std::string_view t = r.rows.textOf(v);
                    sqlite3_bind_text(ins, c + 1, t.data(), int(t.size()), SQLITE_TRANSIENT);
                } else {
                    const QByteArray t = r.rows.value(v).toString().toUtf8();
                    sqlite3_bind_text(ins, c + 1, t.constData(), int(t.size()), SQLITE_TRANSIENT);
                }
            }
            if (sqlite3_step(ins) != SQLITE_DONE)
                fail(f, insertSql);
            sqlite3_reset(ins);
        }
        simple("RELEASE select_into");
        undo.done = true;
        f.result.rowsAffected = qint64(r.rows.rowCount());
        break;
    }
    case Node::Kind::If:
        if (isTrue(scalar(n, f)))
            runNodes(n.body, f);
        else
            runNodes(n.elseBody, f);
        break;
    case Node::Kind::While: {
        long guard = 0;
        while (isTrue(scalar(n, f))) {
            if (++guard > 100000000L)
                throw DbError(QStringLiteral("Бесконечный цикл WHILE"), f.component);
            runNodes(n.body, f);
        }
        break;
    }
    case Node::Kind::Block:
        runNodes(n.body, f);
        break;
    case Node::Kind::SetDateFormat:
        session_.dayFirst = n.dayFirst;
        break;
    case Node::Kind::Ignore:
        break;
    case Node::Kind::CursorSet: {
        if (!f.vars.find(n.var))
            throw DbError(QStringLiteral("Не объявлена переменная %1").arg(n.var), f.component);
        Cursor c;
        c.sql = n.sql;
        f.cursors.insert(n.var, c);
        break;
    }
    case Node::Kind::CursorOpen: {
        auto it = f.cursors.find(n.var);
        if (it == f.cursors.end())
            throw DbError(QStringLiteral("Курсор %1 не задан").arg(n.var), f.component);
        Prepared& p = prepare(it->sql, f);
        bind(p, f);
        Result r = stepAll(p, f);
        it->rows = std::move(r.rows);
        it->pos = -1;
        it->open = true;
        break;
    }
    case Node::Kind::CursorFetch: {
        auto it = f.cursors.find(n.var);
        if (it == f.cursors.end() || !it->open)
            throw DbError(QStringLiteral("Курсор %1 не открыт").arg(n.var), f.component);
        const int count = int(it->rows.rowCount());
        int pos = it->pos;
        if (n.fetch == QLatin1String("first")) pos = 0;
        else if (n.fetch == QLatin1String("last")) pos = count - 1;
        else if (n.fetch == QLatin1String("prior")) pos = pos - 1;
        else pos = pos + 1;
        const bool ok = pos >= 0 && pos < count;
        it->pos = std::clamp(pos, -1, count);
        f.vars.insert(QStringLiteral("@__fetch_status"), Var{QStringLiteral("int"), qlonglong(ok ? 0 : -1)});
        if (ok) {
            if (n.vars.size() != it->rows.width())
                throw DbError(QStringLiteral("Число переменных в FETCH не совпадает с числом столбцов курсора"), f.component);
            for (int i = 0; i < n.vars.size(); ++i)
                assign(f, n.vars[i], it->rows.value(size_t(pos), i));
        }
        break;
    }
    case Node::Kind::CursorClose: {
        auto it = f.cursors.find(n.var);
        if (it != f.cursors.end()) {
            it->open = false;
            it->rows.clear();
        }
        break;
    }
    }
}

} // namespace db
