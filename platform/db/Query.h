#pragma once
// A query component: its T-SQL text as addressable lines, named parameters and, once
// opened, a Dataset. Lines are 0-based: index 0 is line 1 of the file in sql/.
// Not thread-safe itself; the connection it runs on is.

#include "Connection.h"
#include "Dataset.h"
#include "RowView.h"

#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace db {

// A replaceable line of a built-in text (a slot), declared beside the text in
// sql/<path>.lines and checked against it when the text is loaded (SqlText::parseSlots).
struct QuerySlot {
    QString name;
    int index = 0;             // 0-based line of the text
    QString placeholder;       // what the line holds while no variant stands there
    std::vector<std::pair<QString, QString>> variants;   // name, text
};
using QuerySlots = std::vector<QuerySlot>;

class Query {
public:
    Query(Connection& connection, const QString& component, const QStringList& lines = {},
          QuerySlots declared = {});
    // Loads sql/<path>.sql from the resources, e.g. "workstation/DataQ", with the slots that
    // sql/<path>.lines declares; throws DbError when a declaration does not fit the text.
    // A text with a SQLite twin (sql/<path>.sqlite.sql) loads the twin too, and runs it
    // whenever the connection is the embedded engine: the lines the caller writes are written
    // into both (a twin with slots has the text's length and the same slots).
    static Query fromSql(Connection& connection, const QString& path);

    const QString& component() const { return component_; }
    // The text's translation and statements are kept until it changes: the mutable
    // sql() counts as a change, as setSql and setLine do. sql() is the text as written;
    // the mutable sql() and setSql leave the twin aside: the text runs as it then stands.
    QStringList& sql() { twin_.reset(); textChanged(); return lines_; }
    const QStringList& sql() const { return lines_; }
    void setSql(const QStringList& lines) { lines_ = lines; twin_.reset(); textChanged(); }
    // Replaces a line; fromEnd 1 is the last line. Throws DbError when out of range.
    void setLine(int index, const QString& text);
    void setLineFromEnd(int fromEnd, const QString& text);
    QString lineFromEnd(int fromEnd) const;
    // The text that runs on the connection: the twin's on the embedded engine.
    QString text() const;
    bool hasTwin() const { return twin_.has_value(); }

    // The declared slots, by their exact names; a slot's line is the one it was checked
    // on when the text was loaded. setSlot writes a variant into its line, resetSlot the
    // placeholder back. A variant that holds the mark "{}" is written only by pasteSlot,
    // with the value text in place of the mark: for a batch that cannot take parameters,
    // the value rendered by the caller from a typed one. Throws DbError for a slot or
    // variant not declared, or a variant written by the wrong one of the two.
    void setSlot(const QString& slot, const QString& variant);
    void pasteSlot(const QString& slot, const QString& variant, const QString& value);
    void resetSlot(const QString& slot);
    const QuerySlots& declaredSlots() const { return *slots_; }

    // Parameters by name, without regard to case; ":[name]" and ":name" are one parameter.
    void setParam(const QString& name, const QVariant& value);
    QVariant param(const QString& name) const;
    void clearParams() { params_.clear(); }
    // The names of the text's parameters in the order they first stand, each once, as
    // written (":[count]" gives "count"); those in comments and strings do not count.
    QStringList parameterNames() const;
    // For a caller that sets the same parameters for many runs: the parameter's position,
    // added (null) when absent; valid until clearParams().
    int paramIndex(const QString& name);
    void setParamAt(int index, const QVariant& value) { params_.at(size_t(index)).second = value; }
    int paramCount() const { return int(params_.size()); }

    // Types and widths of fields as the caller knows them ("persistent fields"); applied
    // over what the backend reports.
    void defineField(const QString& name, FieldType type, int size = 0, bool readOnly = false);
    void addCalcField(const QString& name, FieldType type, int size = 0);
    void setOnCalcFields(Dataset::CalcHandler handler) { onCalc_ = std::move(handler); }

    Dataset& open();          // runs the text; the last result set becomes the dataset
    qint64 exec();            // runs the text; rows affected by the last data statement
    // Runs the text and hands every row of its result to `visit` as it is read, keeping none:
    // no dataset is loaded (data() stays closed) and no calculated field is computed. For a
    // text with one result set (a second one throws DbError). Throws DbError, or what `visit`
    // throws. Not within a `visit` of the same query.
    void each(const std::function<void(const RowView&)>& visit);
    // Runs the text with `values` as its parameters' values, one for each parameter in the
    // positions of paramIndex (their QVariants are not read); the rows affected by the last
    // data statement. For a statement run for many rows with values read from cells.
    qint64 execValues(const std::vector<BindValue>& values);
    void close();
    bool isActive() const { return active_; }
    Dataset& data() { return data_; }
    const Dataset& data() const { return data_; }
    Field field(const QString& name) { return data_.field(name); }

private:
    void textChanged();
    // The fields of a result: the backend's merged with the defined and calculated ones, kept
    // while the backend reports the same list.
    const std::shared_ptr<const std::vector<FieldDef>>& layoutOf(const std::shared_ptr<const std::vector<FieldDef>>& fields);
    const QuerySlot& slot(const QString& name) const;
    const QString& variantText(const QuerySlot& slot, const QString& variant) const;

    Connection& conn_;
    QString component_;
    QStringList lines_;
    std::optional<QStringList> twin_;  // the SQLite twin with the same lines written
    std::shared_ptr<const QuerySlots> slots_;
    mutable QString text_;           // the lines that run, joined; null until asked after a change
    mutable bool textOfTwin_ = false;
    std::shared_ptr<BatchCache> batch_;
    // The dataset's fields: the backend's merged with the defined and calculated ones, kept
    // while the backend reports the same fields (the same list object).
    std::shared_ptr<const std::vector<FieldDef>> layout_;
    std::shared_ptr<const std::vector<FieldDef>> layoutSource_;
    Params params_;
    std::vector<FieldDef> defined_;
    std::vector<FieldDef> calc_;
    Dataset::CalcHandler onCalc_;
    Dataset data_;
    bool active_ = false;
    // each(): the cells of the row being read and which of them are, kept from run to run.
    std::vector<Cell> rowCells_;
    std::vector<quint8> rowRead_;
};

// The texts of sql/ as built into the program.
namespace SqlText {
QStringList lines(const QString& path);  // "workstation/DataQ"; throws DbError when missing
// The lines the embedded engine runs for a text: its twin's ("<path>.sqlite.sql") where it
// has one, else its own.
QStringList sqliteLines(const QString& path);
// The lines of a text's SQLite twin; none when it has no twin.
std::optional<QStringList> twinLines(const QString& path);
// The texts that have a SQLite twin ("workstation/Data2Q").
QStringList twinned();
// The slots that "<path>.lines" declares for the text of "<path>.sql" (none when there is
// no such file), parsed and checked once; throws DbError as parseSlots does.
std::shared_ptr<const QuerySlots> slotsOf(const QString& path);
// A declaration (the text of a .lines file) parsed and checked against the lines of the
// component's text; throws DbError naming the component, and the slot where one is at fault.
QuerySlots parseSlots(const QString& component, const QString& declaration, const QStringList& lines);
QStringList allComponents();             // every "<program>/<Component>" in the resources
}

} // namespace db
