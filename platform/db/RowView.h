#pragma once
// A row of a result as Query::each hands it over: a column is read from the backend when it
// is first asked for, converted to its field's type as open() converts it. Valid during the
// call only.

#include "Backend.h"
#include "Types.h"

#include <QString>
#include <memory>
#include <string_view>
#include <vector>

namespace db {

class RowView {
public:
    RowView(const std::shared_ptr<const std::vector<FieldDef>>& fields, int columns, const RowReader& reader,
            Cell* cells, quint8* read, const QString& component)
        : fields_(fields), columns_(columns), reader_(reader), cells_(cells), read_(read), component_(component)
    {
    }
    // The fields (a calculated one too, though the row has no cell for it): one list object
    // for every run while the query's fields stay, so that a caller may resolve columns once.
    const std::shared_ptr<const std::vector<FieldDef>>& fieldList() const { return fields_; }
    // Case-insensitive; -1 when the row has no such column.
    int fieldIndex(const QString& name) const;
    int columnCount() const { return columns_; }
    const FieldDef& fieldDef(int column) const { return (*fields_)[size_t(column)]; }
    // Unchecked: the caller keeps to columnCount().
    const Cell& cellAt(int column) const
    {
        Cell& c = cells_[column];
        if (!read_[column]) {
            reader_.read(column, c);
            convertCell(reader_.table(), c, (*fields_)[size_t(column)].type);
            read_[column] = 1;
        }
        return c;
    }
    std::string_view cellText(const Cell& c) const { return reader_.table().textOf(c); }
    QVariant valueAt(int column) const { return reader_.table().value(cellAt(column)); }
    const QString& component() const { return component_; }

private:
    const std::shared_ptr<const std::vector<FieldDef>>& fields_;
    int columns_;
    const RowReader& reader_;
    Cell* cells_;
    quint8* read_;
    const QString& component_;
};

} // namespace db
