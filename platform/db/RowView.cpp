// A row of a result as Query::each hands it over.
#include "RowView.h"

namespace db {

int RowView::fieldIndex(const QString& name) const
{
    const std::vector<FieldDef>& fields = *fields_;
    for (int i = 0; i < columns_; ++i)
        if (fields[size_t(i)].name == name)
            return i;
    for (int i = 0; i < columns_; ++i)
        if (QString::compare(fields[size_t(i)].name, name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

} // namespace db
