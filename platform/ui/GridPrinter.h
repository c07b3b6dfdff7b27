#pragma once
// Printing of a DataGrid: its visible columns in their order and widths, its rows in their
// current order with group rows and group footers, and its footer, laid out on pages with
// the column titles repeated on each page and an optional title on the first. Shown in
// Qt's print preview, from which the user prints. The page model (pages(), columns()) is
// what paintPage() draws, so tests can read it and render pages to images or PDF files.
// GUI thread only.

#include "GridModel.h"

#include <QFont>
#include <QMarginsF>
#include <QRectF>
#include <QSizeF>
#include <QStringList>
#include <vector>

class QFontMetrics;
class QPainter;
class QPrinter;
class QWidget;

namespace ui {

class DataGrid;

class GridPrinter {
public:
    struct Options {
        bool fitToPageWidth = true;              // scale the grid to the printable width
        QMarginsF marginsMm{10, 10, 10, 10};     // left, top, right, bottom, in millimetres
        QString title;                           // above the grid on the first page
        QFont font;                              // print font; default: the grid's font
        QString pageHeader;                      // on top of every page; empty: none
        QString pageFooter;                      // at the bottom of every page; empty: none
    };

    enum class LineKind { Title, ColumnTitles, Data, GroupHeader, GroupFooter, Footer };
    struct Line {
        LineKind kind;
        int level = 0;          // group rows: 0 outer, 1 inner
        QStringList cells;      // one per printed column (Title, GroupHeader: one text)
        std::vector<int> checks;// per printed column: -1 no check box, 0 unchecked, 1 checked
    };
    struct Page {
        std::vector<Line> lines;
    };
    struct Column {
        QString upper;          // upper title of a two-level title, else empty
        QString title;
        int width;              // grid pixels
        Qt::Alignment alignment;
    };

    void setGrid(DataGrid* grid) { grid_ = grid; }
    DataGrid* grid() const { return grid_; }
    Options& options() { return options_; }
    const Options& options() const { return options_; }

    // Takes the grid as it is now and lays it out on pages of `pageSize` (device units of
    // a device with `dpi` dots per inch).
    void layout(const QSizeF& pageSize, qreal dpi);
    const std::vector<Column>& columns() const { return columns_; }
    const std::vector<Page>& pages() const { return pages_; }
    qreal scale() const { return scale_; }
    // The font the last layout was made and is painted with (pixel-sized, in grid pixels).
    const QFont& printFont() const { return printFont_; }

    // Lays out for the printer's printable area and paints every page.
    void print(QPrinter* printer);
    // Paints one page of the last layout; the painter's origin is the printable area's.
    void paintPage(QPainter* painter, int index) const;

    // Modal print preview of the grid; returns the dialog's result. Installs the file dialog
    // guard first (FileDialogGuard.h): printing to a file browses with Qt's file dialog.
    int preview(QWidget* parent);

private:
    int lineHeight() const;
    int heightOf(const Line& line) const;
    void snapshot();
    void fitColumns(const QFontMetrics& bold);
    static int titleLinesAt(const QFontMetrics& bold, const QString& title, int width);
    // paintPage's parts: each kind of line at `y`, `h` high.
    QRectF cellRect(size_t column, qreal top, qreal height) const;
    qreal totalWidth() const;
    void paintTitle(QPainter* painter, const Line& line, qreal y, qreal h) const;
    void paintColumnTitles(QPainter* painter, qreal y, qreal h) const;
    void paintGroupHeader(QPainter* painter, const Line& line, qreal y, qreal h) const;
    void paintCells(QPainter* painter, const Line& line, qreal y, qreal h) const;
    static void paintCheck(QPainter* painter, const QRectF& cell, qreal h, bool checked);

    DataGrid* grid_ = nullptr;
    Options options_;
    QFont printFont_;
    std::vector<Column> columns_;
    std::vector<Line> body_;       // rows, group rows, footer
    bool twoLevel_ = false;
    int titleLines_ = 1;
    std::vector<Page> pages_;
    qreal scale_ = 1;
    qreal pageWidth_ = 0;          // grid pixels
};

} // namespace ui
