// The data grid's title header: titles, two-level titles, sort markers.
#include "GridHeader.h"

#include "DataGrid.h"

#include <QPainter>

namespace ui {

namespace {

QPolygon markerArrow(const QRect& r, bool descending)
{
    const int cx = r.center().x();
    const int cy = r.center().y();
    if (descending)
        return QPolygon({QPoint(cx - 4, cy - 2), QPoint(cx + 4, cy - 2), QPoint(cx, cy + 3)});
    return QPolygon({QPoint(cx - 4, cy + 2), QPoint(cx + 4, cy + 2), QPoint(cx, cy - 3)});
}

} // namespace

int detail::titleMargin(const QWidget* header)
{
    return qMax(3, header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header));
}

GridHeader::GridHeader(DataGrid* grid, QWidget* parent) : QHeaderView(Qt::Horizontal, parent), grid_(grid)
{
    setSectionsClickable(true);
    setHighlightSections(false);
    setDefaultAlignment(Qt::AlignCenter);
}

bool GridHeader::twoLevel() const
{
    for (int i = 0; i < grid_->columnCount(); ++i)
        if (grid_->column(i).title.contains(u'|'))
            return true;
    return false;
}

QSize GridHeader::sizeHint() const
{
    QSize s = QHeaderView::sizeHint();
    const int line = fontMetrics().height() + 8;
    s.setHeight(twoLevel() ? 2 * line : line);
    return s;
}

void GridHeader::paintSection(QPainter* painter, const QRect& rect, int logical) const
{
    if (!rect.isValid())
        return;
    QStyleOptionHeader opt;
    initStyleOption(&opt);
    opt.rect = rect;
    opt.section = logical;
    opt.text.clear();
    opt.sortIndicator = QStyleOptionHeader::None;
    style()->drawControl(QStyle::CE_HeaderSection, &opt, painter, this);

    const QString title = logical < grid_->columnCount() ? grid_->column(logical).title : QString();
    const QStringList parts = title.split(u'|');
    painter->save();
    painter->setClipRect(rect);
    painter->setPen(palette().color(QPalette::ButtonText));
    const int margin = detail::titleMargin(this);
    QRect textRect = rect.adjusted(margin, 0, -margin, 0);
    if (parts.size() >= 2 && twoLevel()) {
        const int mid = rect.top() + rect.height() / 2;
        // The upper title spans the neighbouring columns with the same upper title.
        int firstVisual = visualIndex(logical);
        int lastVisual = firstVisual;
        auto upperAt = [&](int visual) {
            const int l = logicalIndex(visual);
            if (l < 0 || isSectionHidden(l))
                return QString(QChar(0));
            return grid_->column(l).title.section(u'|', 0, 0);
        };
        while (firstVisual > 0 && upperAt(firstVisual - 1) == parts[0])
            --firstVisual;
        while (lastVisual + 1 < count() && upperAt(lastVisual + 1) == parts[0])
            ++lastVisual;
        const int left = sectionViewportPosition(logicalIndex(firstVisual));
        const int right = sectionViewportPosition(logicalIndex(lastVisual)) + sectionSize(logicalIndex(lastVisual));
        const QRect upper(left, rect.top(), right - left, mid - rect.top());
        painter->fillRect(QRect(rect.left(), rect.top() + 1, rect.width(), mid - rect.top() - 1),
                          palette().button());
        painter->setPen(palette().color(QPalette::Mid));
        painter->drawLine(rect.left(), mid, rect.right(), mid);
        if (visualIndex(logical) == lastVisual)
            painter->drawLine(rect.right(), rect.top(), rect.right(), mid);
        painter->setPen(palette().color(QPalette::ButtonText));
        painter->drawText(upper.adjusted(3, 0, -3, 0), Qt::AlignCenter, parts[0]);
        textRect = QRect(rect.left() + margin, mid, rect.width() - 2 * margin, rect.bottom() - mid);
        drawTitle(painter, textRect, parts.mid(1).join(u'|'), logical);
    } else {
        drawTitle(painter, textRect, title, logical);
    }
    painter->restore();
}

void GridHeader::drawTitle(QPainter* painter, QRect r, const QString& text, int logical) const
{
    const auto& markers = grid_->markers_;
    for (size_t i = 0; i < markers.size(); ++i) {
        if (markers[i].column != logical)
            continue;
        const QRect box(r.right() - 12, r.top(), 12, r.height());
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setBrush(palette().color(QPalette::ButtonText));
        painter->setPen(Qt::NoPen);
        painter->drawPolygon(markerArrow(box, markers[i].descending));
        painter->restore();
        if (markers.size() > 1) {
            QFont f = painter->font();
            f.setPointSizeF(f.pointSizeF() * 0.75);
            painter->save();
            painter->setFont(f);
            painter->drawText(QRect(box.left() - 10, r.top(), 10, r.height()), Qt::AlignCenter,
                              QString::number(i + 1));
            painter->restore();
        }
        r.setRight(box.left() - (markers.size() > 1 ? 10 : 0));
        break;
    }
    painter->drawText(r, Qt::AlignCenter, fontMetrics().elidedText(text, Qt::ElideRight, r.width()));
}

} // namespace ui
