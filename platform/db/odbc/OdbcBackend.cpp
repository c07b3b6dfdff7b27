// The ODBC backend: connecting, running a batch and reading its results, transactions.
#include "OdbcBackend.h"

#include "OdbcParts.h"

#include "../DbError.h"

#include <atomic>
#include <vector>

namespace db {

using namespace odbc;

namespace {

// ---- results ----

enum class Fetch { Integer, Real, DecimalText, Timestamp, Binary, WideText };

// Chooses the C type SQLGetData reads a column as. SQL_BIT is read through the Integer path, so a
// bit arrives as a qlonglong 0 or 1. Every type not listed, character types included, is read as
// wide text.
Fetch fetchKind(SQLSMALLINT sqlType)
{
    switch (sqlType) {
    case SQL_BIT: case SQL_TINYINT: case SQL_SMALLINT: case SQL_INTEGER: case SQL_BIGINT:
        return Fetch::Integer;
    case SQL_REAL: case SQL_FLOAT: case SQL_DOUBLE:
        return Fetch::Real;
    case SQL_DECIMAL: case SQL_NUMERIC:
        return Fetch::DecimalText;
    case SQL_TYPE_DATE: case SQL_TYPE_TIMESTAMP: case SQL_DATETIME: case SQL_TIMESTAMP:
        return Fetch::Timestamp;
    case SQL_BINARY: case SQL_VARBINARY: case SQL_LONGVARBINARY:
        return Fetch::Binary;
    default:
        return Fetch::WideText;
    }
}

// For a type name that fieldTypeFromDeclared does not know ("sysname", a driver's own).
FieldType typeFromSql(SQLSMALLINT sqlType)
{
    // Called by describe only when fieldTypeFromDeclared returns Unknown for the declared type
    // name. Decimal and numeric columns are reported as Money, matching the DecimalText read that
    // keeps every digit.
    switch (sqlType) {
    case SQL_BIT: return FieldType::Bool;
    case SQL_TINYINT: case SQL_SMALLINT: case SQL_INTEGER: case SQL_BIGINT: return FieldType::Int;
    case SQL_REAL: case SQL_FLOAT: case SQL_DOUBLE: return FieldType::Float;
    case SQL_DECIMAL: case SQL_NUMERIC: return FieldType::Money;
    case SQL_TYPE_DATE: case SQL_TYPE_TIMESTAMP: case SQL_DATETIME: case SQL_TIMESTAMP: return FieldType::DateTime;
    case SQL_CHAR: case SQL_VARCHAR: case SQL_LONGVARCHAR:
    case SQL_WCHAR: case SQL_WVARCHAR: case SQL_WLONGVARCHAR: return FieldType::Text;
    default: return FieldType::Unknown;
    }
}

// One entry per result column. cols_[c] describes column c + 1, because ODBC numbers columns from
// 1.
struct Column {
    Fetch fetch;
};

// Borrows the statement handle and the component string and owns neither, so it must not outlive
// them. describe must run for each result set before fetchAll, so that cols_ matches the columns
// that are being read.
class Fetcher {
public:
    Fetcher(SQLHSTMT stmt, const QString& component) : stmt_(stmt), component_(component) {}

    // Clears both vectors and then appends one FieldDef per column, 1..count, so fields and cols_
    // always have the same length and order.
    void describe(SQLSMALLINT count, std::vector<FieldDef>& fields)
    {
        fields.clear();
        cols_.clear();
        for (SQLUSMALLINT c = 1; c <= SQLUSMALLINT(count); ++c) {
            // Each buffer is zero-filled, and the length passed to the driver leaves at least the
            // last element untouched, so fromWideZ always finds a terminator even if a long name
            // is cut short.
            SQLWCHAR name[512] = {};
            SQLSMALLINT nameLen = 0, sqlType = 0, digits = 0, nullable = 0;
            SQLULEN size = 0;
            check(SQLDescribeColW(stmt_, c, name, SQLSMALLINT(std::size(name) - 1), &nameLen, &sqlType,
                                  &size, &digits, &nullable));
            SQLWCHAR typeName[256] = {};
            SQLSMALLINT typeLen = 0;
            check(SQLColAttributeW(stmt_, c, SQL_DESC_TYPE_NAME, typeName, SQLSMALLINT(sizeof(typeName) - sizeof(SQLWCHAR)),
                                   &typeLen, nullptr));
            FieldDef f;
            f.name = fromWideZ(name);
            f.type = fieldTypeFromDeclared(fromWideZ(typeName));
            if (f.type == FieldType::Unknown)
                f.type = typeFromSql(sqlType);
            // Only Text fields get a size. A size of 0 (unknown) or one at or above INT32_MAX
            // leaves f.size as it was, so the int conversion cannot overflow.
            if (f.type == FieldType::Text && size > 0 && size < SQLULEN(INT32_MAX))
                f.size = int(size);
            fields.push_back(f);
            cols_.push_back({fetchKind(sqlType)});
        }
    }

    // Fetches every row of the current result.
    void fetchAll(std::vector<std::vector<QVariant>>& rows)
    {
        // Any earlier result set's rows are dropped first. execute calls this once per result set
        // with columns, so only the last one survives.
        rows.clear();
        for (;;) {
            // Columns are then read in ascending order, 1..n, which ODBC requires of SQLGetData
            // unless the driver allows any order.
            const SQLRETURN rc = SQLFetch(stmt_);
            if (rc == SQL_NO_DATA)
                break;
            check(rc);
            std::vector<QVariant> row;
            row.reserve(cols_.size());
            for (size_t c = 0; c < cols_.size(); ++c)
                row.push_back(read(SQLUSMALLINT(c + 1), cols_[c].fetch));
            rows.push_back(std::move(row));
        }
    }

private:
    // SQL_SUCCESS_WITH_INFO passes. This includes the truncation warning that readWide and
    // readBinary depend on for reading long values in pieces. Any other failure throws the
    // statement's diagnostics with the action "fetch".
    void check(SQLRETURN rc)
    {
        if (!SQL_SUCCEEDED(rc))
            throwDiag(SQL_HANDLE_STMT, stmt_, component_, QStringLiteral("fetch"),
                      QStringLiteral("Ошибка чтения результата"));
    }

    // ind receives SQL_NULL_DATA for a NULL, and every branch turns that into an invalid QVariant.
    QVariant read(SQLUSMALLINT col, Fetch how)
    {
        SQLLEN ind = 0;
        switch (how) {
        case Fetch::Integer: {
            SQLBIGINT v = 0;
            check(SQLGetData(stmt_, col, SQL_C_SBIGINT, &v, sizeof v, &ind));
            return ind == SQL_NULL_DATA ? QVariant() : QVariant(qlonglong(v));
        }
        case Fetch::Real: {
            double v = 0;
            check(SQLGetData(stmt_, col, SQL_C_DOUBLE, &v, sizeof v, &ind));
            return ind == SQL_NULL_DATA ? QVariant() : QVariant(v);
        }
        case Fetch::DecimalText: {
            // Text keeps every digit; convertToFieldType makes the Money exactly.
            char buf[128] = {};
            // The value is read as narrow text. The digits, sign and decimal point are ASCII, and
            // trimmed drops any padding blanks the driver adds.
            check(SQLGetData(stmt_, col, SQL_C_CHAR, buf, sizeof buf, &ind));
            return ind == SQL_NULL_DATA ? QVariant() : QVariant(QString::fromLatin1(buf).trimmed());
        }
        case Fetch::Timestamp: {
            SQL_TIMESTAMP_STRUCT ts = {};
            check(SQLGetData(stmt_, col, SQL_C_TYPE_TIMESTAMP, &ts, sizeof ts, &ind));
            if (ind == SQL_NULL_DATA)
                return {};
            // Fields are zero-padded, giving "YYYY-MM-DD hh:mm:ss". A fraction of 123000000 ns
            // gives 123 ms and the suffix ".123", and 5000000 ns gives ".005". A fraction under
            // 1000000 ns gives 0, so no suffix is added.
            QString s = QStringLiteral("%1-%2-%3 %4:%5:%6")
                            .arg(ts.year, 4, 10, QLatin1Char('0'))
                            .arg(ts.month, 2, 10, QLatin1Char('0'))
                            .arg(ts.day, 2, 10, QLatin1Char('0'))
                            .arg(ts.hour, 2, 10, QLatin1Char('0'))
                            .arg(ts.minute, 2, 10, QLatin1Char('0'))
                            .arg(ts.second, 2, 10, QLatin1Char('0'));
            // Milliseconds are kept when present, so that a value read back into a
            // parameter still equals the stored one.
            if (const SQLUINTEGER ms = ts.fraction / 1000000u)
                s += u'.' + QString::number(ms).rightJustified(3, u'0');
            // The value is returned as text, not as a QDateTime.
            return s;
        }
        case Fetch::Binary:
            return readBinary(col);
        case Fetch::WideText:
            return readWide(col);
        }
        // Reached only for a value outside the Fetch enum.
        return {};
    }

    // Long values come in pieces: each SQLGetData continues where the last one stopped.
    QVariant readWide(SQLUSMALLINT col)
    {
        // buf_ holds 4096 wide characters, so 8192 bytes are offered and the driver keeps the last
        // character for the terminator. ind is the number of bytes still to come. For a
        // 10000-character value the pieces are 4095 (ind 20000), 4095 (ind 11810) and 1810 (ind
        // 3620, not truncated), which totals 10000. SQL_NO_TOTAL is treated as a full piece.
        QString out;
        const SQLLEN bytes = SQLLEN(buf_.size() * sizeof(SQLWCHAR));
        for (;;) {
            SQLLEN ind = 0;
            const SQLRETURN rc = SQLGetData(stmt_, col, SQL_C_WCHAR, buf_.data(), bytes, &ind);
            if (rc == SQL_NO_DATA)
                break;
            check(rc);
            if (ind == SQL_NULL_DATA)
                return {};
            const bool truncated = ind == SQL_NO_TOTAL || ind > bytes - SQLLEN(sizeof(SQLWCHAR));
            const qsizetype chars = truncated ? qsizetype(buf_.size()) - 1 : qsizetype(ind / SQLLEN(sizeof(SQLWCHAR)));
            out.append(fromWide(buf_.data(), chars));
            if (!truncated)
                break;
        }
        return out;
    }

    // Reuses buf_ as raw bytes. Binary data has no terminator, so a full piece is all 8192 bytes.
    // For a 20000-byte value the pieces are 8192, 8192 and 3616 (ind 3616 ≤ 8192 ends the loop).
    QVariant readBinary(SQLUSMALLINT col)
    {
        QByteArray out;
        const SQLLEN bytes = SQLLEN(buf_.size() * sizeof(SQLWCHAR));
        for (;;) {
            SQLLEN ind = 0;
            const SQLRETURN rc = SQLGetData(stmt_, col, SQL_C_BINARY, buf_.data(), bytes, &ind);
            if (rc == SQL_NO_DATA)
                break;
            check(rc);
            if (ind == SQL_NULL_DATA)
                return {};
            const bool truncated = ind == SQL_NO_TOTAL || ind > bytes;
            out.append(reinterpret_cast<const char*>(buf_.data()), truncated ? bytes : ind);
            if (!truncated)
                break;
        }
        return out;
    }

    SQLHSTMT stmt_;
    // A reference: in execute it points at execute's own component argument, which outlives the
    // Fetcher.
    const QString& component_;
    std::vector<Column> cols_;
    // One scratch buffer shared by every long read, so it is not reallocated per value.
    std::vector<SQLWCHAR> buf_ = std::vector<SQLWCHAR>(4096);
};

} // namespace

// ---- backend ----

struct OdbcBackend::Handles {
    // Declared in this order so that the connection goes before its environment.
    Handle env{SQL_HANDLE_ENV};
    Handle dbc{SQL_HANDLE_DBC};
    // Set only after SQLDriverConnectW succeeds. If the constructor throws, h_ is still destroyed,
    // and the handles are freed without a disconnect.
    bool connected = false;
    // Disconnects before the Handle members free dbc and then env.
    ~Handles()
    {
        if (connected)
            SQLDisconnect(dbc.get());
    }
};

namespace {
// Process-wide and atomic, so attempts() may read them from any thread while a connection is being
// made.
std::atomic<int> attemptCount{0};
std::atomic<int> lastLoginTimeout{-1};
} // namespace

// Each counter is loaded separately, not as one snapshot.
OdbcBackend::Attempts OdbcBackend::attempts()
{
    return {attemptCount.load(), lastLoginTimeout.load()};
}

// The order is fixed: the environment, then ODBC 3 (which must be set before a connection handle
// is allocated from it), then the connection handle, the login timeout, the driver check and
// finally the single connect.
OdbcBackend::OdbcBackend(const ConnectionString& ado, int loginTimeoutSeconds)
    : h_(std::make_unique<Handles>())
{
    const QString action = QStringLiteral("connect");
    const QString driver = driverName(ado);
    // A name from the string is shown only once the driver manager knows it; a path or an
    // unknown name may be a fragment of a mistyped string.
    const bool driverFromString = !ado.value(QStringLiteral("Driver")).trimmed().isEmpty();
    // Contains the password and is blanked right after the connect call.
    QString odbc = odbcConnectionString(ado);

    // There is no handle to read diagnostics from yet, so a fixed message is thrown, marked as a
    // connection error.
    SQLRETURN rc = SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, h_->env.out());
    if (!SQL_SUCCEEDED(rc))
        throw DbError(QStringLiteral("Не удалось создать окружение ODBC"), {}, action, {0, {}, true});
    rc = SQLSetEnvAttr(h_->env.get(), SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    if (!SQL_SUCCEEDED(rc))
        throwDiag(SQL_HANDLE_ENV, h_->env.get(), {}, action, QStringLiteral("ODBC 3 не поддерживается"), true);
    rc = SQLAllocHandle(SQL_HANDLE_DBC, h_->env.get(), h_->dbc.out());
    if (!SQL_SUCCEEDED(rc))
        throwDiag(SQL_HANDLE_ENV, h_->env.get(), {}, action, QStringLiteral("Не удалось создать подключение ODBC"), true);
    // An integer attribute is passed as the pointer value itself, as ODBC requires.
    rc = SQLSetConnectAttr(h_->dbc.get(), SQL_ATTR_LOGIN_TIMEOUT,
                           reinterpret_cast<SQLPOINTER>(static_cast<intptr_t>(loginTimeoutSeconds)), SQL_IS_UINTEGER);
    if (!SQL_SUCCEEDED(rc))
        throwDiag(SQL_HANDLE_DBC, h_->dbc.get(), {}, action, QStringLiteral("Не удалось задать время ожидания подключения"), true);

    // A Driver value containing a slash is treated as a library path and is not looked up among
    // the registered drivers.
    const bool byPath = driver.contains(u'/');
    // The driver is checked first because unixODBC would otherwise try to load an unknown name as
    // a library and report only a warning. Only the default name is echoed back: when Driver is
    // empty, driverName returns "FreeTDS". SQLSTATE IM002 is set by hand.
    if (!byPath && !driverRegistered(h_->env.get(), driver))
        throw DbError(driverFromString ? QStringLiteral("ODBC-драйвер, указанный в ключе Driver, не установлен")
                                       : QStringLiteral("ODBC-драйвер «%1» не установлен").arg(driver),
                      {}, action, {0, QStringLiteral("IM002"), true});

    // Reads back the timeout the handle actually holds, or 0 if it cannot be read. The counter is
    // raised before the call, so failed attempts are counted too.
    SQLUINTEGER timeoutHeld = 0;
    if (!SQL_SUCCEEDED(SQLGetConnectAttr(h_->dbc.get(), SQL_ATTR_LOGIN_TIMEOUT, &timeoutHeld, SQL_IS_UINTEGER, nullptr)))
        timeoutHeld = 0;
    lastLoginTimeout = int(timeoutHeld);
    ++attemptCount;
    // NOPROMPT and a null window: the driver never shows a dialog, and missing keys make the
    // connect fail.
    rc = SQLDriverConnectW(h_->dbc.get(), nullptr, wide(odbc), SQL_NTS, nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT);
    odbc.fill(u' '); // the password does not outlive the call in this copy
    if (!SQL_SUCCEEDED(rc)) {
        // Diagnostics are read at once, before any further call on dbc could replace its records.
        const std::vector<Diag> d = diagnostics(SQL_HANDLE_DBC, h_->dbc.get());
        bool loadFailed = false;
        // Treated as a load failure: IM002 or IM003 from the driver manager, or unixODBC's "Can't
        // open lib" text.
        for (const Diag& x : d)
            loadFailed = loadFailed || x.state == QLatin1String("IM002") || x.state == QLatin1String("IM003")
                || x.text.startsWith(QLatin1String("Can't open lib"));
        if (loadFailed) {
            // The driver manager's text names the library it tried: for a driver given by
            // path that is the string's own value, so then the text is left out.
            if (byPath)
                throw DbError(QStringLiteral("ODBC-драйвер, указанный в ключе Driver, не загружается"), {}, action,
                              {0, QStringLiteral("IM003"), true});
            QStringList texts;
            for (const Diag& x : d)
                texts << x.text;
            const QString which = driverFromString ? QStringLiteral("ODBC-драйвер, указанный в ключе Driver,")
                                                   : QStringLiteral("ODBC-драйвер «%1»").arg(driver);
            throw DbError(QStringLiteral("%1 не загружается: %2").arg(which, texts.join(u'\n')), {}, action,
                          {0, QStringLiteral("IM003"), true});
        }
        // Every other failure goes to throwLoginFailure, which replaces the server's texts for
        // login (18456/28000) and database (4060) errors.
        throwLoginFailure(h_->dbc.get());
    }
    h_->connected = true;
}

// The rollback result is ignored, since the destructor cannot report it. Destroying h_ then
// disconnects and frees the handles.
OdbcBackend::~OdbcBackend()
{
    // SQLDisconnect refuses while a manual transaction is open.
    if (inTransaction_ && h_->connected)
        SQLEndTran(SQL_HANDLE_DBC, h_->dbc.get(), SQL_ROLLBACK);
}

// The text is tokenized even when there are no parameters, so a batch that does not tokenize is
// refused before anything runs.
RawResult OdbcBackend::execute(const QString& component, const QString& tsql, const Params& params)
{
    const OdbcStatementText st = rewriteParameters(tsql, component);
    const QString run = QStringLiteral("execute");

    // A local handle: the statement is freed on return or on any throw, after throwDiag has read
    // its diagnostics.
    Handle stmt(SQL_HANDLE_STMT);
    SQLRETURN rc = SQLAllocHandle(SQL_HANDLE_STMT, h_->dbc.get(), stmt.out());
    if (!SQL_SUCCEEDED(rc))
        throwDiag(SQL_HANDLE_DBC, h_->dbc.get(), component, run, QStringLiteral("Не удалось создать оператор ODBC"));

    // Bound buffers must stay put until every result has been read.
    std::vector<ParamBuffer> buffers;
    // All buffers are built first and bound only afterwards, so no later push_back can move a
    // buffer or indicator that the driver already points at.
    buffers.reserve(size_t(st.names.size()));
    for (const QString& name : st.names) {
        // A name that appears twice produces two markers, each bound to its own buffer holding the
        // same value.
        const QVariant* v = findParam(params, name);
        if (!v)
            throw DbError(QStringLiteral("Не задан параметр :%1").arg(name), component, QStringLiteral("bind"));
        buffers.push_back(makeParam(name, *v, component));
    }
    for (size_t i = 0; i < buffers.size(); ++i) {
        ParamBuffer& b = buffers[i];
        // Markers are numbered from 1 in text order. The driver keeps pointers to b.data and
        // b.indicator until the statement is freed at return.
        rc = SQLBindParameter(stmt.get(), SQLUSMALLINT(i + 1), SQL_PARAM_INPUT, b.cType, b.sqlType, b.columnSize,
                              b.digits, b.data.data(), SQLLEN(b.data.size()), &b.indicator);
        if (!SQL_SUCCEEDED(rc))
            throwDiag(SQL_HANDLE_STMT, stmt.get(), component, QStringLiteral("bind"),
                      QStringLiteral("Не удалось передать параметр :%1").arg(st.names[qsizetype(i)]));
    }

    // Without markers, the caller's text runs exactly as given rather than as rebuilt from tokens.
    QString text = st.names.isEmpty() ? tsql : st.text;
    rc = SQLExecDirectW(stmt.get(), wide(text), SQL_NTS);
    RawResult result;
    Fetcher fetcher(stmt.get(), component);
    for (;;) {
        // rc comes from SQLExecDirectW on the first pass and from SQLMoreResults on each later
        // pass.
        if (rc == SQL_NO_DATA) {
            // A searched UPDATE or DELETE that touched no row.
            result.rowsAffected = 0;
        } else {
            if (!SQL_SUCCEEDED(rc))
                throwDiag(SQL_HANDLE_STMT, stmt.get(), component, run, QStringLiteral("Ошибка выполнения запроса"));
            SQLSMALLINT columns = 0;
            if (!SQL_SUCCEEDED(SQLNumResultCols(stmt.get(), &columns)))
                throwDiag(SQL_HANDLE_STMT, stmt.get(), component, run, QStringLiteral("Ошибка выполнения запроса"));
            if (columns > 0) {
                // Only the last result set with columns is kept, as the dataset shows one.
                fetcher.describe(columns, result.fields);
                // A later result set with columns replaces both fields and rows.
                fetcher.fetchAll(result.rows);
                result.hasResultSet = true;
            } else {
                // SQLRowCount reports -1 when the count is unknown, and then the earlier value is
                // kept. For "INSERT 3 rows; SELECT; UPDATE 2 rows", the result holds the SELECT's
                // rows and rowsAffected is 2.
                SQLLEN count = -1;
                if (SQL_SUCCEEDED(SQLRowCount(stmt.get(), &count)) && count >= 0)
                    result.rowsAffected = count;
            }
        }
        // Moves to the next statement's result. An error in a later statement of the batch
        // surfaces here. SQL_NO_DATA means the batch is finished.
        rc = SQLMoreResults(stmt.get());
        if (rc == SQL_NO_DATA)
            break;
        if (!SQL_SUCCEEDED(rc))
            throwDiag(SQL_HANDLE_STMT, stmt.get(), component, run, QStringLiteral("Ошибка выполнения запроса"));
    }
    return result;
}

// In ODBC, turning autocommit off puts the connection into manual-commit mode, so a transaction
// starts with the next statement.
void OdbcBackend::beginTransaction()
{
    if (inTransaction_)
        throw DbError(QStringLiteral("Транзакция уже начата"), {}, QStringLiteral("begin"));
    const SQLRETURN rc = SQLSetConnectAttr(h_->dbc.get(), SQL_ATTR_AUTOCOMMIT,
                                           reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), SQL_IS_UINTEGER);
    if (!SQL_SUCCEEDED(rc))
        throwDiag(SQL_HANDLE_DBC, h_->dbc.get(), {}, QStringLiteral("begin"),
                  QStringLiteral("Не удалось начать транзакцию"));
    // Set only after the attribute was accepted, so a failed begin leaves the object outside a
    // transaction.
    inTransaction_ = true;
}

void OdbcBackend::commit() { endTransaction(true); }
void OdbcBackend::rollback() { endTransaction(false); }

// Shared by commit and rollback. Calling either one without a begin throws before the driver is
// called.
void OdbcBackend::endTransaction(bool commit)
{
    const QString action = commit ? QStringLiteral("commit") : QStringLiteral("rollback");
    if (!inTransaction_)
        throw DbError(QStringLiteral("Транзакция не начата"), {}, action);
    SQLRETURN rc = SQLEndTran(SQL_HANDLE_DBC, h_->dbc.get(), commit ? SQL_COMMIT : SQL_ROLLBACK);
    // On failure autocommit stays off: switching it on would commit what is still open.
    if (!SQL_SUCCEEDED(rc))
        throwDiag(SQL_HANDLE_DBC, h_->dbc.get(), {}, action,
                  commit ? QStringLiteral("Не удалось зафиксировать транзакцию")
                         : QStringLiteral("Не удалось откатить транзакцию"));
    // Cleared once SQLEndTran succeeds, before autocommit is switched back on. If that switch then
    // fails, the object still counts as outside a transaction.
    inTransaction_ = false;
    rc = SQLSetConnectAttr(h_->dbc.get(), SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON),
                           SQL_IS_UINTEGER);
    if (!SQL_SUCCEEDED(rc))
        throwDiag(SQL_HANDLE_DBC, h_->dbc.get(), {}, action,
                  QStringLiteral("Не удалось вернуть автоматическую фиксацию"));
}

} // namespace db
