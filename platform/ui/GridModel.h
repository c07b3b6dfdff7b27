#pragma once
// The rows and columns a DataGrid shows: the grid's columns over the fields of a dataset,
// the dataset's visible rows (after its filter and sort) and, when grouping is on, group
// header and group footer rows. Cell texts, check states and edits go through a
// db::DatasetModel, the one place that formats and edits dataset values. Footer sums are
// computed from the typed values, never from display texts. GUI thread only.

#include "db/DatasetModel.h"

#include <QAbstractTableModel>
#include <QSet>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

namespace ui {

enum class FooterKind {
    None,
    Text,   // a fixed text, also set by code (setFooterText)
    Sum,    // the sum of the column's values over the rows (of the group)
};

struct GridColumn {
    QString field = {};        // dataset field; empty or unknown: an empty column
    QString title = {};        // "Upper|Lower" puts Upper over Lower (two-level titles)
    int width = 0;             // pixels; 0: the grid's default
    bool checkBox = false;     // drawn and edited as a check box (bit fields always are)
    bool readOnly = false;
    bool visible = true;
    bool wrapText = false;     // cell text wraps inside the cell
    QStringList fitTexts = {}; // texts shown whole: the column is at least as wide as the widest
    FooterKind footer = FooterKind::None;
    QString footerText = {};
    FooterKind groupFooter = FooterKind::None;
    QString groupFooterText = {};
    int fitContentMax = 0;     // > 0: each reload widens the column to its widest value, up to this many pixels
    bool fill = false;         // takes the room the other columns leave (never below its own width)
};

enum class RowKind { Data, GroupHeader, GroupFooter };

class GridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int PositionRole = Qt::UserRole + 20;   // dataset position; -1 on group rows
    static constexpr int RowKindRole = Qt::UserRole + 21;    // int(RowKind)
    static constexpr int GroupLevelRole = Qt::UserRole + 22; // 0 or 1 on group rows

    explicit GridModel(QObject* parent = nullptr);
    ~GridModel() override;

    void setDataset(db::Dataset* dataset);   // not owned; nullptr: no rows
    db::Dataset* dataset() const { return ds_; }
    db::DatasetModel* datasetModel() const { return src_.get(); }

    void setColumns(std::vector<GridColumn> columns);
    const std::vector<GridColumn>& columns() const { return columns_; }
    GridColumn& column(int index) { return columns_[size_t(index)]; }
    const GridColumn& column(int index) const { return columns_[size_t(index)]; }
    int columnOfField(const QString& field) const;    // first column showing it; -1 when none
    int fieldColumn(int column) const;                 // dataset column; -1 when absent

    // Group rows by one or two fields (outer first); empty: no grouping.
    void setGrouping(const QStringList& fields);
    const QStringList& grouping() const { return groupFields_; }
    void setGroupExpanded(int row, bool expanded);     // row of a group header
    bool isGroupExpanded(int row) const;
    void setAllGroupsExpanded(bool expanded);

    // Sums (footer and group footers) count a row only when no row before it in the same
    // sum has equal values in these fields: a record that stands on several rows (an
    // invoice with two documents) is summed once. Empty: every row counts.
    void setSumKeyFields(const QStringList& fields) { sumKeyFields_ = fields; }
    const QStringList& sumKeyFields() const { return sumKeyFields_; }

    void setReadOnly(bool readOnly) { readOnly_ = readOnly; }
    bool isReadOnly() const { return readOnly_; }
    void setFieldReadOnly(const QString& field, bool readOnly);

    // Called after the user's edit of a data cell was stored in the row. When it throws,
    // the old value is put back and the error goes to the default error box.
    using PostHandler = std::function<void(int position, int column, const QVariant& oldValue)>;
    void setPostHandler(PostHandler handler) { post_ = std::move(handler); }

    // Rebuilds the rows after the dataset was loaded, closed, filtered or sorted.
    void reload();

    RowKind rowKind(int row) const;
    int positionOfRow(int row) const;                  // -1 for group rows
    int rowOfPosition(int position) const;             // -1 when not shown (collapsed group)
    int groupLevel(int row) const;
    QString cellText(int row, int column) const;       // as shown
    QVariant cellValue(int row, int column) const;     // typed; null on group rows
    bool isCheckColumn(int column) const;

    QString footerText(int column) const;              // the sum or the text
    void setFooterText(int column, const QString& text);
    bool hasFooter() const;
    // Sums, and footer texts under a column of numbers (a sum written by code), stand right
    // as the column's values do; other texts stand left.
    Qt::Alignment footerAlignment(int column) const;
    bool hasGroupFooter() const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

signals:
    void edited(int position, int column);

private:
    struct Row {
        RowKind kind;
        int position;   // data rows
        int group;      // group rows: index into groups_
    };
    struct Group {
        int level;
        QString path;               // key texts of this and the outer group
        QVariant key;
        std::vector<int> positions; // data rows of the group, in shown order
    };
    bool grouped() const { return !groupFields_.isEmpty(); }
    void buildGroups();
    QVariant sumOf(int column, const std::vector<int>* positions) const;
    QString sumText(int column, const std::vector<int>* positions) const;
    bool numberColumn(int column) const;

    db::Dataset* ds_ = nullptr;
    std::unique_ptr<db::DatasetModel> src_;
    std::vector<GridColumn> columns_;
    std::vector<int> fieldCols_;
    QStringList groupFields_;
    QSet<QString> collapsed_;
    std::vector<Group> groups_;
    std::vector<Row> rows_;
    std::vector<int> rowOfPos_;
    QStringList runTimeReadOnly_;
    QStringList sumKeyFields_;
    bool readOnly_ = false;
    PostHandler post_;
};

} // namespace ui
