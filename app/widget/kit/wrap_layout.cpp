/*
 * Lays items out from left to right and starts a new row when the next one does not fit. The
 * height query and the real placement share one pass, so the height promised for a width is the
 * height used. The layout owns its items until takeAt() hands them out.
 */
#include "wrap_layout.h"

#include <QWidget>

KitWrapLayout::KitWrapLayout(int spacing, int runSpacing, QWidget *parent)
    : QLayout(parent)
    , m_spacing(spacing)
    , m_runSpacing(runSpacing)
{
    setContentsMargins(0, 0, 0, 0);
}

KitWrapLayout::~KitWrapLayout()
{
    // takeAt() returns null once the list is empty, which ends the loop.
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void KitWrapLayout::addItem(QLayoutItem *item)
{
    m_items.append(item);
}

QLayoutItem *KitWrapLayout::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    return m_items.takeAt(index);
}

int KitWrapLayout::heightForWidth(int width) const
{
    return _arrange(QRect(0, 0, width, 0), false);
}

QSize KitWrapLayout::minimumSize() const
{
    QSize size;
    for (const QLayoutItem *item : m_items) {
        // Each item can have a row to itself, so the widest minimum is enough and the widths are
        // not added up.
        if (!item->isEmpty())
            size = size.expandedTo(item->minimumSize());
    }
    return size;
}

QSize KitWrapLayout::sizeHint() const
{
    // One row of everything.
    int width = 0;
    int height = 0;
    int shown = 0;
    for (const QLayoutItem *item : m_items) {
        if (item->isEmpty())
            continue;
        const QSize hint = item->sizeHint();
        width += hint.width() + (shown++ > 0 ? m_spacing : 0);
        height = qMax(height, hint.height());
    }
    return QSize(width, height);
}

void KitWrapLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    _arrange(rect, true);
}

int KitWrapLayout::_arrange(const QRect &rect, bool apply) const
{
    int x = rect.x();
    int y = rect.y();
    int rowHeight = 0;
    bool rowStarted = false;
    for (QLayoutItem *item : m_items) {
        if (item->isEmpty())
            continue;
        // An item wider than the row is cut to the row's width. A width of 0 or less sets no
        // limit.
        const QSize hint
            = item->sizeHint().boundedTo(QSize(rect.width() > 0 ? rect.width() : QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
        // QRect::right() is x + width - 1, hence the + 1. In a width of 100 with spacing 8, items
        // of 60 and 32 share a row (60 + 8 + 32 = 100), while 60 and 33 do not.
        if (rowStarted && x + m_spacing + hint.width() > rect.right() + 1) {
            x = rect.x();
            y += rowHeight + m_runSpacing;
            rowHeight = 0;
            rowStarted = false;
        }
        if (rowStarted)
            x += m_spacing;
        if (apply)
            item->setGeometry(QRect(QPoint(x, y), hint));
        x += hint.width();
        rowHeight = qMax(rowHeight, hint.height());
        rowStarted = true;
    }
    // Taking off rect.y() leaves a pure height, 0 when no item is shown.
    return y + rowHeight - rect.y();
}

QWidget *KitWrapLayout::wrapping(const QList<QWidget *> &items, int spacing)
{
    auto *holder = new QWidget;
    auto *wrap = new KitWrapLayout(spacing, spacing, holder);
    wrap->setContentsMargins(0, 0, 0, 0);
    for (QWidget *item : items)
        wrap->addWidget(item);
    return holder;
}
