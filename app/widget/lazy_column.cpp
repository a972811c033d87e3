#include "app/widget/lazy_column.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScopedValueRollback>

#include <algorithm>

LazyColumn::LazyColumn(Make make, int spacing, int estimate, QWidget *parent)
    : QWidget(parent)
    , m_make(std::move(make))
    , m_spacing(spacing)
    , m_estimate(std::max(1, estimate))
    , m_slices(this, [this] { _sync(); })
{
    m_paintWait.setSingleShot(true);
    m_paintWait.setInterval(16);
    connect(&m_paintWait, &QTimer::timeout, this, [this] { _painted(); });
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void LazyColumn::reset(int count)
{
    resetFrom(0, count);
}

void LazyColumn::resetFrom(int first, int count)
{
    count = std::max(0, count);
    first = std::clamp(first, 0, count);
    // Only a column with no row yet fills in slices: rows redrawn in place come back at once.
    m_filling = m_firstRowsInSlices && m_rows.empty();
    m_awaitPaint = false;
    m_paintWait.stop();
    {
        // Hiding a row may move the focus and so scroll the view: the column settles once afterwards.
        const QScopedValueRollback<bool> guard(m_syncing, true);
        for (auto it = m_rows.lower_bound(first); it != m_rows.end(); it = m_rows.erase(it)) {
            QWidget *row = it->second;
            if (!row)
                continue;
            row->removeEventFilter(this);
            row->hide();
            // Later: a click inside the row may be what reset the list.
            row->deleteLater();
        }
    }
    m_heights.resize(size_t(count), -1);
    m_measured.resize(size_t(count), false);
    std::fill(m_measured.begin() + first, m_measured.end(), false);
    updateGeometry();
    _sync();
}

QWidget *LazyColumn::row(int index) const
{
    const auto it = m_rows.find(index);
    return it == m_rows.end() ? nullptr : it->second.data();
}

QList<QWidget *> LazyColumn::rows() const
{
    QList<QWidget *> made;
    for (const auto &[index, row] : m_rows) {
        if (row)
            made << row;
    }
    return made;
}

QRect LazyColumn::rowRect(int index) const
{
    const int guess = _guess();
    int top = 0;
    for (int i = 0; i < index; ++i)
        top += _heightOf(i, guess) + m_spacing;
    return QRect(0, top, width(), _heightOf(index, guess));
}

int LazyColumn::_guess() const
{
    // The mean of the rows known, else the estimate.
    qint64 sum = 0;
    int known = 0;
    for (const int height : m_heights) {
        if (height >= 0) {
            sum += height;
            ++known;
        }
    }
    return known ? int(sum / known) : m_estimate;
}

int LazyColumn::_heightOf(int index, int guess) const
{
    const int height = m_heights[size_t(index)];
    return height >= 0 ? height : guess;
}

int LazyColumn::_total() const
{
    if (m_heights.empty())
        return 0;
    const int guess = _guess();
    int total = (count() - 1) * m_spacing;
    for (int i = 0; i < count(); ++i)
        total += _heightOf(i, guess);
    return total;
}

int LazyColumn::heightForWidth(int) const
{
    return _total();
}

QSize LazyColumn::sizeHint() const
{
    return QSize(width(), _total());
}

void LazyColumn::_painted()
{
    if (!m_awaitPaint)
        return;
    m_awaitPaint = false;
    m_paintWait.stop();
    m_slices.next();
}

bool LazyColumn::event(QEvent *event)
{
    if (event->type() == QEvent::Paint)
        _painted();
    if (m_view.changesSight(this, event))
        _sync();
    return QWidget::event(event);
}

bool LazyColumn::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Paint) {
        _painted();
        return false;
    }
    // A row that lays out again may have changed its height.
    if (event->type() == QEvent::LayoutRequest && watched->parent() == this) {
        for (const auto &[index, row] : m_rows) {
            if (row == watched) {
                // Measured again in the next turn, once for all rows that changed.
                m_measured[size_t(index)] = false;
                m_slices.next();
                break;
            }
        }
        return false;
    }
    if (KitViewTracker::movesSight(event))
        _sync();
    return QWidget::eventFilter(watched, event);
}

void LazyColumn::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    _sync();
}

QWidget *LazyColumn::_make(int index)
{
    QWidget *row = m_make(index);
    if (!row)
        return nullptr;
    row->setParent(this);
    // Dressed by the style sheets around it before it is measured.
    row->ensurePolished();
    row->installEventFilter(this);
    m_rows.emplace(index, row);
    ++m_made;
    return row;
}

void LazyColumn::_orderForTab()
{
    // A widget joins the end of its window's focus chain when made: a row made above others (a scroll
    // up) would come last for Tab. The made rows, each with all its widgets, follow one another in
    // list order after the first of them.
    QWidget *anchor = nullptr;
    for (const auto &[index, row] : m_rows) {
        if (!row)
            continue;
        QList<QWidget *> block = row->findChildren<QWidget *>();
        block.prepend(row);
        for (QWidget *widget : std::as_const(block)) {
            if (anchor)
                QWidget::setTabOrder(anchor, widget);
            anchor = widget;
        }
    }
}

void LazyColumn::_sync()
{
    if (m_syncing || !isVisible() || count() == 0)
        return;
    const QScopedValueRollback<bool> guard(m_syncing, true);
    const int before = _total();
    if (width() != m_width) {
        m_width = width();
        std::fill(m_measured.begin(), m_measured.end(), false);
    }
    const auto measure = [this](int index, QWidget *row) {
        const int height = row->hasHeightForWidth() ? row->heightForWidth(m_width) : row->sizeHint().height();
        m_heights[size_t(index)] = std::max(0, height);
        m_measured[size_t(index)] = true;
    };
    for (const auto &[index, row] : m_rows) {
        if (row && !m_measured[size_t(index)])
            measure(index, row);
    }

    const QRect view = KitViewTracker::visibleRect(this);
    const int margin = std::max(view.height(), 1);
    std::vector<int> tops(static_cast<size_t>(count()));
    int guess = m_estimate;
    const auto place = [&] {
        guess = _guess();
        int top = 0;
        for (int i = 0; i < count(); ++i) {
            tops[size_t(i)] = top;
            top += _heightOf(i, guess) + m_spacing;
        }
    };
    const auto within = [&](int index, int reach) {
        const int top = tops[size_t(index)];
        return top + _heightOf(index, guess) >= view.top() - reach && top <= view.bottom() + reach;
    };
    // The rows in view, made and measured; a measured row may let more rows into view, so again
    // until none is missing. While the first rows fill, one slice's worth a turn.
    QList<QWidget *> fresh;
    const auto makeRow = [&](int index) {
        if (QWidget *row = _make(index)) {
            measure(index, row);
            fresh << row;
        }
    };
    bool filling = false;
    for (int pass = 0; pass < 4; ++pass) {
        place();
        QList<int> wanted;
        for (int i = 0; i < count(); ++i) {
            if (within(i, 0) && !m_rows.count(i))
                wanted << i;
        }
        if (wanted.isEmpty())
            break;
        if (m_filling) {
            // One slice a turn: the column is settled several times in the turn it shows.
            if (m_slices.inSlice() || m_rows.empty())
                KitTimeSlices::take(wanted, makeRow);
            filling = true;
            break;
        }
        for (const int index : std::as_const(wanted))
            makeRow(index);
    }
    m_filling = filling;
    place();

    QWidget *focus = window()->focusWidget();
    for (auto it = m_rows.begin(); it != m_rows.end();) {
        QWidget *row = it->second;
        const bool focused = row && focus && (row == focus || row->isAncestorOf(focus));
        if (row && (within(it->first, margin) || focused)) {
            ++it;
            continue;
        }
        if (row) {
            row->removeEventFilter(this);
            row->hide();
            row->deleteLater();
        }
        it = m_rows.erase(it);
    }

    QList<int> around;
    for (int i = 0; i < count(); ++i) {
        if (!m_rows.count(i) && within(i, margin))
            around << i;
    }
    if (m_slices.inSlice() && !filling) {
        around = KitTimeSlices::take(around, makeRow);
        place();
    }
    for (const auto &[index, row] : m_rows) {
        if (row)
            row->setGeometry(0, tops[size_t(index)], m_width, m_heights[size_t(index)]);
    }
    for (QWidget *row : std::as_const(fresh))
        row->show();
    if (!fresh.isEmpty()) {
        _orderForTab();
        emit rowsMade();
    }
    if (_total() != before)
        updateGeometry();
    if (filling && !fresh.isEmpty()) {
        m_awaitPaint = true;
        m_paintWait.start();
    } else if (!around.isEmpty() || filling) {
        m_slices.next();
    }
}

OpaqueScrollGround::OpaqueScrollGround(QWidget *content, Ground ground)
    : QObject(content)
    , m_ground(std::move(ground))
{
}

void OpaqueScrollGround::apply(QWidget *content, Ground ground)
{
    content->installEventFilter(new OpaqueScrollGround(content, std::move(ground)));
    // Nothing under it is drawn for it from now on: the filter paints every pixel it is asked for.
    content->setAttribute(Qt::WA_OpaquePaintEvent);
}

bool OpaqueScrollGround::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Paint) {
        auto *content = static_cast<QWidget *>(watched);
        QPainter painter(content);
        painter.fillRect(static_cast<QPaintEvent *>(event)->rect(), m_ground(content));
    }
    return false;
}
