#pragma once
// Field definitions, parameter lists and raw results shared by the backends and datasets.

#include <QString>
#include <QVariant>
#include <utility>
#include <vector>

namespace db {

// Values travel as QVariant: null QVariant, bool, qlonglong, double, Money, QString,
// QDateTime (QDate is accepted as a parameter and means midnight).
enum class FieldType { Unknown, Bool, Int, Float, Money, Text, DateTime };

struct FieldDef {
    QString name;
    FieldType type = FieldType::Unknown;
    int size = 0;            // text width where known
    bool readOnly = false;
    bool calculated = false;
};

// Maps a declared column type ("decimal(18,3)", "smallint", "int identity", "datetime",
// "bit", ...) to a field type; case-insensitive, the first word decides; Unknown otherwise.
FieldType fieldTypeFromDeclared(const QString& declaredType);

// Converts a raw backend value (null, qlonglong, double, QString, QByteArray) to the
// field's type. Null stays null. Money: integers exact, doubles to the nearest
// ten-thousandth (ties away from zero), decimal texts exactly (more places rounded the
// same way). DateTime from "yyyy-MM-dd[( |T)hh:mm[:ss[.fff]]]" as local time. Int from a
// non-integral number keeps the double (never cut). Text from numbers: their decimal text.
// A value that does not convert (junk text, out of range) is returned unchanged: nothing
// is silently turned into 0. Unknown keeps the value (integers widened to qlonglong).
QVariant convertToFieldType(const QVariant& raw, FieldType type);

// Named parameters; names are compared without regard to case.
using Params = std::vector<std::pair<QString, QVariant>>;

// What a backend returns for one batch: the last result set it produced (fully fetched,
// the statement already reset) and the rows affected by the last data statement.
struct RawResult {
    bool hasResultSet = false;
    std::vector<FieldDef> fields;
    std::vector<std::vector<QVariant>> rows;
    qint64 rowsAffected = -1;
};

} // namespace db
