#pragma once
// What a SQLite connection needs to run the translated T-SQL texts: the collation TSQL_CI
// (case-insensitive incl. Cyrillic, trailing blanks ignored, Cyrillic order), a T-SQL LIKE
// ([...] classes, case-insensitive), and the functions the translator maps to (the table of
// constructs in tsql/Constructs.cpp: tsql_len, tsql_left, tsql_right, tsql_substring,
// tsql_upper, tsql_lower, tsql_replace, tsql_replicate, tsql_space, dates, tsql_bit,
// tsql_datetime, tsql_convert, tsql_range, tsql_dec, tsql_nonzero, tsql_round_to,
// tsql_round, tsql_object_id, qelgetpruch). Call once per sqlite3 handle, before any statement.

#include <QString>

struct sqlite3;

namespace db::sqlite {

// Per-connection settings that T-SQL keeps per session.
struct Session {
    bool dayFirst = false;   // SET DATEFORMAT DMY (default MDY, as us_english)
};

// `session` (may be null: MDY) must outlive the handle. The functions keep prepared
// statements of their own: close the handle after finalizeStatements().
void registerTsqlExtensions(sqlite3* handle, Session* session = nullptr);

// Finalizes every statement of the handle (before sqlite3_close_v2, which would otherwise
// keep the handle open for a statement that nobody finalizes).
void finalizeStatements(sqlite3* handle);

// The collation's comparison: case-insensitive (Cyrillic too), trailing blanks ignored,
// Cyrillic alphabetical order (Ё right after Е). <0, 0, >0.
int compareTsqlCi(QStringView a, QStringView b);

// T-SQL LIKE: % _ [abc] [a-z] [^a], case-insensitive; `escape` null for none.
bool tsqlLike(QStringView pattern, QStringView text, QChar escape = QChar());

// Reads a date or date-time text as SQL Server does: "d.m.yyyy", "dd.mm.yy" (day first,
// two-digit years up to 49 are 20xx), optional " hh:mm[:ss[.mmm]]", or ISO
// "yyyy-mm-dd[( |T)hh:mm:ss[.zzz]]". Gives the stored form "yyyy-mm-dd hh:mm:ss";
// empty when the text is no valid date.
QString normaliseDateText(const QString& text);

// A text read as a date under the session's DATEFORMAT (null session: MDY); empty when it
// is no date.
QString sessionDateText(const QString& text, const Session* session);

// The conversion and arithmetic functions (SqliteConversions.cpp); part of
// registerTsqlExtensions.
void registerTsqlConversions(sqlite3* handle, Session* session);

} // namespace db::sqlite
