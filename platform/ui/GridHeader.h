#pragma once
// The data grid's title header: titles, two-level titles, sort markers.
// Private to DataGrid (its friend); GUI thread only.

#include <QHeaderView>

namespace ui {

class DataGrid;

// The space left and right of a title's text inside its section.
namespace detail {
int titleMargin(const QWidget* header);
} // namespace detail

class GridHeader : public QHeaderView {
public:
    GridHeader(DataGrid* grid, QWidget* parent);

    bool twoLevel() const;
    QSize sizeHint() const override;

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logical) const override;

private:
    void drawTitle(QPainter* painter, QRect r, const QString& text, int logical) const;

    DataGrid* grid_;
};

} // namespace ui
