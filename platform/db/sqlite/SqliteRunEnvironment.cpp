// The environment of one run for the translator: the catalogue's columns, the parameters' types.
#include "SqliteRunEnvironment.h"

#include "Money.h"

namespace db::sqlite {

const std::vector<tsql::CatalogueColumn>& RunEnvironment::columns(const QString& schema, const QString& name) const
{
    return catalogue_.columns(schema, name);
}

// A stored name may carry a leading ':' and brackets, and both are stripped before a
// case-insensitive comparison. For example, ":[Sum]" matches "sum". The first match wins; no match
// gives the default type.
tsql::SqlType RunEnvironment::parameterType(const QString& name) const
{
    // Asked on every run of a kept translation: no copies of the names.
    for (const auto& [k, v] : params_) {
        QStringView key(k);
        if (key.startsWith(u':'))
            key = key.mid(1);
        if (key.size() >= 2 && key.startsWith(u'[') && key.endsWith(u']'))
            key = key.mid(1, key.size() - 2);
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return parameterTypeOf(v);
    }
    return {};
}

tsql::SqlType parameterTypeOf(const QVariant& v)
{
    using Base = tsql::SqlType::Base;
    // Both an invalid value and a null of any type read as Null.
    if (!v.isValid() || v.isNull())
        return tsql::SqlType::of(Base::Null);
    switch (v.typeId()) {
    case QMetaType::Bool: return tsql::SqlType::of(Base::Bit);
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar: return tsql::SqlType::of(Base::Int);
    // Unsigned int maps to bigint because its range does not fit in int.
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong: return tsql::SqlType::of(Base::BigInt);
    case QMetaType::Double:
    case QMetaType::Float: return tsql::SqlType::of(Base::Float);
    // Every string maps to nvarchar(4000), whatever its length.
    case QMetaType::QString: return tsql::SqlType::character(Base::NVarChar, 4000);
    case QMetaType::QDate:
    case QMetaType::QDateTime: return tsql::SqlType::of(Base::DateTime);
    // Money is recognised by its metatype; any other type gives the default SqlType.
    default:
        if (v.metaType() == QMetaType::fromType<Money>())
            return tsql::SqlType::of(Base::Money);
        return {};
    }
}

} // namespace db::sqlite
