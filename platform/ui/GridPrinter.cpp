/*
 * Prints and previews a DataGrid. preview opens a print preview whose paintRequested signal calls
 * print. print measures the printer's paint area, calls layout and paints each page. layout calls
 * snapshot, which copies the visible columns, titles, cell texts, check states and alignments into
 * columns_ and body_, with widths widened by fitColumns. layout then chooses scale_ and splits the
 * lines into pages: column titles on every page, and the report title on the first. All painting
 * happens in screen-pixel units, scaled by scale_, so pages_, scale_ and pageWidth_ are only valid
 * after layout.
 */
#include "GridPrinter.h"

#include "DataGrid.h"
#include "FileDialogGuard.h"

#include <QAction>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QScreen>

namespace ui {

namespace {

// Column widths come from the grid in screen pixels; this is the number of those pixels per inch.
constexpr qreal kScreenDpi = 96;
constexpr int kTextMargin = 2;   // between a cell's border and its text, each side

// The cells' frames.
QPen gridPen() { return QPen(QColor(96, 96, 96), 0); }

// The preview opens over most of the screen with the page fitted to its width, where a
// page's text reads as printed; Qt's own size shows it at a fraction of that.
void fitPreviewToScreen(QPrintPreviewDialog& dialog, const QWidget* parent)
{
    // Without a parent, the primary screen is used.
    const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        const QRect room = screen->availableGeometry();
        // Nine tenths of the available space in each direction.
        dialog.resize(room.width() * 9 / 10, room.height() * 9 / 10);
    }
    // Through the dialog's own action, so that its tool bar shows the fitting chosen.
    if (auto* fitWidth = dialog.findChild<QAction*>(QStringLiteral("fitWidthAction")))
        fitWidth->trigger();
    else if (auto* preview = dialog.findChild<QPrintPreviewWidget*>())
        preview->fitToWidth();
}

} // namespace

void GridPrinter::snapshot()
{
    columns_.clear();
    body_.clear();
    twoLevel_ = false;
    // An options font with an empty family means the grid's own font is used.
    printFont_ = options_.font.family().isEmpty() && grid_ ? grid_->font() : options_.font;
    // A font given in points is changed to pixels at 96 dpi, so that text widths and column widths
    // use the same units; 9 pt becomes qRound(9 * 96 / 72) = 12 px, and never less than 6.
    if (printFont_.pixelSize() <= 0) {
        const qreal points = printFont_.pointSizeF() > 0 ? printFont_.pointSizeF() : 9;
        printFont_.setPixelSize(qMax(6, qRound(points * kScreenDpi / 72)));
    }
    // Without a grid only the font is set, and columns and body stay empty.
    if (!grid_)
        return;
    const std::vector<int> visible = grid_->visibleColumns();
    GridModel* m = grid_->gridModel();
    for (int c : visible) {
        const GridColumn& gc = grid_->column(c);
        Column col;
        // The title is split at the first '|'. If any visible column has an upper title, the whole
        // header prints in two levels.
        if (gc.title.contains(u'|')) {
            col.upper = gc.title.section(u'|', 0, 0);
            col.title = gc.title.section(u'|', 1);
            twoLevel_ = true;
        } else {
            col.title = gc.title;
        }
        col.width = grid_->columnWidth(c);
        col.alignment = Qt::AlignLeft | Qt::AlignVCenter;
        columns_.push_back(col);
    }
    for (int row = 0; row < grid_->rowCount(); ++row) {
        Line line;
        switch (grid_->rowKind(row)) {
        case RowKind::GroupHeader:
            line.kind = LineKind::GroupHeader;
            line.level = m->groupLevel(row);
            // Only column 0's text is kept, since data() gives the group key for any column of a
            // header row.
            line.cells << grid_->cellText(row, 0);
            break;
        case RowKind::GroupFooter:
        case RowKind::Data:
            line.kind = grid_->rowKind(row) == RowKind::Data ? LineKind::Data : LineKind::GroupFooter;
            line.level = m->groupLevel(row);
            for (size_t i = 0; i < visible.size(); ++i) {
                const int c = visible[i];
                line.cells << grid_->cellText(row, c);
                // -1 means print text, 0 unchecked and 1 checked. Only data cells of check columns
                // get a state; a null value stays -1 and prints the empty text of a check column.
                int check = -1;
                if (line.kind == LineKind::Data && m->isCheckColumn(c)) {
                    const QVariant state = m->data(m->index(row, c), Qt::CheckStateRole);
                    check = state.isValid() ? (state.toInt() == Qt::Checked ? 1 : 0) : -1;
                }
                line.checks.push_back(check);
                // A column's alignment ends up as the one reported by its last data row; footers
                // never change it.
                const QVariant align = m->data(m->index(row, c), Qt::TextAlignmentRole);
                if (align.isValid() && line.kind == LineKind::Data)
                    columns_[i].alignment = Qt::Alignment(align.toInt());
            }
            break;
        }
        body_.push_back(line);
    }
    QFont bold = printFont_;
    bold.setBold(true);
    const QFontMetrics fm(bold);
    // The grid footer is one line after all rows, with one cell per visible column.
    if (m->hasFooter()) {
        Line footer{LineKind::Footer, 0, {}, {}};
        for (int c : visible) {
            footer.cells << grid_->footerText(c);
            footer.checks.push_back(-1);
        }
        body_.push_back(footer);
    }
    fitColumns(fm);
    // Titles wrap inside their columns: as many lines as the longest needs (at most 3).
    titleLines_ = 1;
    // qBound raises the running count to the longest title's need but caps it at 3: needs of 1, 2
    // and 5 lines give 1, 2 and then 3.
    for (const Column& c : columns_)
        titleLines_ = qBound(titleLines_, titleLinesAt(fm, c.title, c.width), 3);
}

int GridPrinter::titleLinesAt(const QFontMetrics& bold, const QString& title, int width)
{
    // Measures the title wrapped to the column's inner width, then rounds the height up to whole
    // lines: a height of 40 with a line height of 16 gives 3.
    const QRect need = bold.boundingRect(QRect(0, 0, qMax(1, width - 2 * kTextMargin), 100000), Qt::TextWordWrap, title);
    return (need.height() + bold.height() - 1) / bold.height();
}

void GridPrinter::fitColumns(const QFontMetrics& bold)
{
    // A column keeps the grid's width unless a text needs more: every cell, sum and title
    // word is printed whole, whatever the print font's widths (Arial may be substituted).
    const QFontMetrics plain(printFont_);
    // The text margin on both sides plus two units.
    const int slack = 2 * kTextMargin + 2;
    for (size_t i = 0; i < columns_.size(); ++i) {
        Column& c = columns_[i];
        int need = 0;
        for (const Line& line : body_) {
            // Group headers span all columns and check boxes have no text, so neither sets a
            // width. Data rows are measured in the plain font and footers in bold.
            if (line.kind == LineKind::GroupHeader || (i < line.checks.size() && line.checks[i] >= 0))
                continue;
            const QFontMetrics& fm = line.kind == LineKind::Data ? plain : bold;
            need = qMax(need, fm.horizontalAdvance(line.cells.value(int(i))));
        }
        // Each title word must fit on a line of its own.
        for (const QString& word : c.title.split(u' ', Qt::SkipEmptyParts))
            need = qMax(need, bold.horizontalAdvance(word));
        // A column is never printed narrower than it is in the grid.
        c.width = qMax(c.width, need + slack);
        // A title of many words is widened until it wraps into three lines at most.
        while (titleLinesAt(bold, c.title, c.width) > 3)
            c.width += bold.averageCharWidth();
    }
}

int GridPrinter::lineHeight() const
{
    // The font's height plus six units of padding.
    return QFontMetrics(printFont_).height() + 6;
}

int GridPrinter::heightOf(const Line& line) const
{
    switch (line.kind) {
    case LineKind::Title: return lineHeight() * 2;
    // The column titles take one line per title line, plus one for the upper titles in a two-level
    // header.
    case LineKind::ColumnTitles: return lineHeight() * ((twoLevel_ ? 1 : 0) + titleLines_);
    default: return lineHeight();
    }
}

void GridPrinter::layout(const QSizeF& pageSize, qreal dpi)
{
    snapshot();
    pages_.clear();
    int total = 0;
    for (const Column& c : columns_)
        total += c.width;
    // When fitting to the page width, the page width is divided by the sum of the column widths,
    // so every column fits across. Otherwise printer dpi over 96 keeps screen size: at 1200 dpi
    // the scale is 12.5.
    scale_ = options_.fitToPageWidth && total > 0 ? pageSize.width() / total : dpi / kScreenDpi;
    if (scale_ <= 0)
        scale_ = 1;
    pageWidth_ = pageSize.width() / scale_;
    const qreal pageHeight = pageSize.height() / scale_;
    // The room kept free on each page for the page header and page footer lines.
    const int reserved = (options_.pageHeader.isEmpty() ? 0 : lineHeight()) + (options_.pageFooter.isEmpty() ? 0 : lineHeight());

    Line titles{LineKind::ColumnTitles, 0, {}, {}};
    for (const Column& c : columns_)
        titles.cells << c.title;

    Page page;
    qreal used = reserved;
    // Each page opens with the column titles, and the first one also with the report title.
    auto startPage = [&] {
        page = Page{};
        used = reserved;
        if (pages_.empty() && !options_.title.isEmpty()) {
            page.lines.push_back(Line{LineKind::Title, 0, {options_.title}, {}});
            used += heightOf(page.lines.back());
        }
        page.lines.push_back(titles);
        used += heightOf(titles);
    };
    startPage();
    for (const Line& line : body_) {
        const size_t headLines = (pages_.empty() && !options_.title.isEmpty()) ? 2 : 1;
        // A page is only broken after it holds at least one line beyond its headings, so a line
        // taller than a page still goes on a page of its own.
        if (used + heightOf(line) > pageHeight && page.lines.size() > headLines) {
            pages_.push_back(page);
            startPage();
        }
        page.lines.push_back(line);
        used += heightOf(line);
    }
    // The last page is always added, so an empty grid still prints one page of column titles.
    pages_.push_back(page);
}

void GridPrinter::print(QPrinter* printer)
{
    // The paint area in device pixels at the printer's resolution.
    const QRectF area = printer->pageLayout().paintRectPixels(printer->resolution());
    // Layout runs again on every print, so each preview refresh takes a new snapshot of the grid.
    layout(area.size(), printer->resolution());
    QPainter painter(printer);
    for (size_t i = 0; i < pages_.size(); ++i) {
        if (i > 0)
            printer->newPage();
        paintPage(&painter, int(i));
    }
}

void GridPrinter::paintPage(QPainter* painter, int index) const
{
    if (index < 0 || index >= int(pages_.size()))
        return;
    painter->save();
    // Scaling turns layout units into device pixels for everything painted below.
    painter->scale(scale_, scale_);
    painter->setFont(printFont_);
    const int lh = lineHeight();
    qreal y = 0;
    if (!options_.pageHeader.isEmpty()) {
        painter->drawText(QRectF(0, y, pageWidth_, lh), Qt::AlignCenter, options_.pageHeader);
        y += lh;
    }
    for (const Line& line : pages_[size_t(index)].lines) {
        const qreal h = heightOf(line);
        switch (line.kind) {
        case LineKind::Title: paintTitle(painter, line, y, h); break;
        case LineKind::ColumnTitles: paintColumnTitles(painter, y, h); break;
        case LineKind::GroupHeader: paintGroupHeader(painter, line, y, h); break;
        case LineKind::Data:
        case LineKind::GroupFooter:
        case LineKind::Footer: paintCells(painter, line, y, h); break;
        }
        y += h;
    }
    if (!options_.pageFooter.isEmpty()) {
        // The page footer sits at the device's bottom, in layout units; without a device it goes
        // just below the last line.
        const qreal bottom = painter->device() ? painter->device()->height() / scale_ - lh : y;
        painter->drawText(QRectF(0, bottom, pageWidth_, lh), Qt::AlignCenter, options_.pageFooter);
    }
    painter->restore();
}

QRectF GridPrinter::cellRect(size_t column, qreal top, qreal height) const
{
    qreal x = 0;
    // The left edge is the sum of the widths of all earlier columns.
    for (size_t k = 0; k < column; ++k)
        x += columns_[k].width;
    return QRectF(x, top, columns_[column].width, height);
}

qreal GridPrinter::totalWidth() const
{
    qreal width = 0;
    for (const Column& c : columns_)
        width += c.width;
    return width;
}

void GridPrinter::paintTitle(QPainter* painter, const Line& line, qreal y, qreal h) const
{
    QFont f = printFont_;
    f.setBold(true);
    // Integer arithmetic: a 12 px font gives a 15 px title.
    f.setPixelSize(printFont_.pixelSize() * 5 / 4);
    painter->setFont(f);
    painter->drawText(QRectF(0, y, totalWidth(), h), Qt::AlignLeft | Qt::AlignVCenter, line.cells.value(0));
    painter->setFont(printFont_);
}

void GridPrinter::paintColumnTitles(QPainter* painter, qreal y, qreal h) const
{
    QFont f = printFont_;
    f.setBold(true);
    painter->setFont(f);
    painter->fillRect(QRectF(0, y, totalWidth(), h), QColor(230, 230, 230));
    painter->setPen(gridPen());
    for (size_t i = 0; i < columns_.size(); ++i) {
        QRectF r = cellRect(i, y, h);
        // The first column of a run of equal upper titles draws one box across the run. Each
        // column's own title then takes the height below it. Columns without an upper title keep
        // the full height.
        if (twoLevel_ && !columns_[i].upper.isEmpty()) {
            // Upper title over the run of columns that share it.
            size_t last = i;
            while (last + 1 < columns_.size() && columns_[last + 1].upper == columns_[i].upper)
                ++last;
            const bool first = i == 0 || columns_[i - 1].upper != columns_[i].upper;
            if (first) {
                const QRectF a = cellRect(i, y, lineHeight());
                const QRectF b = cellRect(last, y, lineHeight());
                const QRectF upper(a.left(), y, b.right() - a.left(), lineHeight());
                painter->drawRect(upper);
                painter->drawText(upper.adjusted(kTextMargin, 0, -kTextMargin, 0), Qt::AlignCenter, columns_[i].upper);
            }
            const qreal upperHeight = lineHeight();
            r = QRectF(r.left(), y + upperHeight, r.width(), h - upperHeight);
        }
        painter->drawRect(r);
        painter->drawText(r.adjusted(kTextMargin, 0, -kTextMargin, 0), Qt::AlignCenter | Qt::TextWordWrap, columns_[i].title);
    }
    painter->setFont(printFont_);
}

void GridPrinter::paintGroupHeader(QPainter* painter, const Line& line, qreal y, qreal h) const
{
    QFont f = printFont_;
    f.setBold(true);
    painter->setFont(f);
    const QRectF r(0, y, totalWidth(), h);
    painter->fillRect(r, QColor(245, 240, 220));
    painter->setPen(gridPen());
    painter->drawRect(r);
    // Inner groups are indented 12 units more than outer ones.
    painter->drawText(r.adjusted(4 + line.level * 12, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter, line.cells.value(0));
    painter->setFont(printFont_);
}

// A data row, a group footer or the footer: one framed cell per column, a check box or a text.
void GridPrinter::paintCells(QPainter* painter, const Line& line, qreal y, qreal h) const
{
    QFont f = printFont_;
    f.setBold(line.kind != LineKind::Data);
    painter->setFont(f);
    painter->setPen(gridPen());
    for (size_t i = 0; i < columns_.size(); ++i) {
        const QRectF r = cellRect(i, y, h);
        painter->drawRect(r);
        const int check = i < line.checks.size() ? line.checks[i] : -1;
        if (check >= 0) {
            paintCheck(painter, r, h, check == 1);
            continue;
        }
        // Footer cells stand right under right-aligned columns, so sums line up with the values
        // above them.
        const bool numeric = columns_[i].alignment & Qt::AlignRight;
        Qt::Alignment align = line.kind == LineKind::Data ? columns_[i].alignment
                              : numeric ? Qt::AlignRight | Qt::AlignVCenter
                                        : Qt::AlignLeft | Qt::AlignVCenter;
        painter->setPen(Qt::black);
        const QRectF inner = r.adjusted(kTextMargin, 0, -kTextMargin, 0);
        // The text is cut with an ellipsis if it is still too wide for the inner cell.
        painter->drawText(inner, align,
                          QFontMetrics(painter->font()).elidedText(line.cells.value(int(i)), Qt::ElideRight, int(inner.width())));
        painter->setPen(gridPen());
    }
    painter->setFont(printFont_);
}

void GridPrinter::paintCheck(QPainter* painter, const QRectF& cell, qreal h, bool checked)
{
    // The box is 10 units, or 4 less than the line height if that is smaller, centred in the cell;
    // a checked box gets a cross.
    const qreal s = qMin<qreal>(10, h - 4);
    const QRectF box(cell.center().x() - s / 2, cell.center().y() - s / 2, s, s);
    painter->drawRect(box);
    if (checked) {
        painter->drawLine(box.topLeft() + QPointF(2, 2), box.bottomRight() - QPointF(2, 2));
        painter->drawLine(box.topRight() + QPointF(-2, 2), box.bottomLeft() + QPointF(2, -2));
    }
}

int GridPrinter::preview(QWidget* parent)
{
    // The print dialog's output-file button opens Qt's own file dialog.
    FileDialogGuard::install();
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageMargins(options_.marginsMm, QPageLayout::Millimeter);
    QPrintPreviewDialog dialog(&printer, parent);
    // paintRequested fires on every preview refresh and on printing from the dialog; each time
    // runs a full print.
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [this](QPrinter* p) { print(p); });
    fitPreviewToScreen(dialog, parent);
    // Returns the dialog's result code.
    return dialog.exec();
}

} // namespace ui
