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
    _resum();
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
    return QRect(0, _top(index, guess), width(), _heightOf(index, guess));
}

int LazyColumn::_guess() const
{
    // The mean of the rows known, else the estimate.
    return m_known ? int(m_knownSum / m_known) : m_estimate;
}

void LazyColumn::_resum()
{
    const size_t n = m_heights.size();
    m_sumTree.assign(n + 1, 0);
    m_knownTree.assign(n + 1, 0);
    m_knownSum = 0;
    m_known = 0;
    for (size_t i = 0; i < n; ++i) {
        if (m_heights[i] < 0)
            continue;
        m_knownSum += m_heights[i];
        ++m_known;
        m_sumTree[i + 1] += m_heights[i];
        m_knownTree[i + 1] += 1;
    }
    // Each node passes its sum on to its parent once: the tree is built in one pass.
    for (size_t i = 1; i <= n; ++i) {
        const size_t parent = i + (i & (~i + 1));
        if (parent <= n) {
            m_sumTree[parent] += m_sumTree[i];
            m_knownTree[parent] += m_knownTree[i];
        }
    }
}

void LazyColumn::_setHeight(int index, int height)
{
    const int old = m_heights[size_t(index)];
    if (old == height)
        return;
    m_heights[size_t(index)] = height;
    const qint64 sumDelta = qint64(std::max(height, 0)) - qint64(std::max(old, 0));
    const int knownDelta = (height >= 0 ? 1 : 0) - (old >= 0 ? 1 : 0);
    m_knownSum += sumDelta;
    m_known += knownDelta;
    for (size_t i = size_t(index) + 1; i < m_sumTree.size(); i += i & (~i + 1)) {
        m_sumTree[i] += sumDelta;
        m_knownTree[i] += knownDelta;
    }
}

int LazyColumn::_top(int index, int guess) const
{
    qint64 sum = 0;
    int known = 0;
    for (size_t i = size_t(std::clamp(index, 0, count())); i > 0; i -= i & (~i + 1)) {
        sum += m_sumTree[i];
        known += m_knownTree[i];
    }
    return int(sum + qint64(index - known) * guess + qint64(index) * m_spacing);
}

int LazyColumn::_indexAt(int y, int guess) const
{
    int low = 0;
    int high = count() - 1;
    while (low < high) {
        const int middle = low + (high - low + 1) / 2;
        if (_top(middle, guess) <= y)
            low = middle;
        else
            high = middle - 1;
    }
    return std::max(low, 0);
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
    return int(m_knownSum + qint64(count() - m_known) * _guess() + qint64(count() - 1) * m_spacing);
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
        _setHeight(index, std::max(0, height));
        m_measured[size_t(index)] = true;
    };
    for (const auto &[index, row] : m_rows) {
        if (row && !m_measured[size_t(index)])
            measure(index, row);
    }

    // Only the rows near the view are ever looked at: a list of any length costs its screenful.
    const QRect view = KitViewTracker::visibleRect(this);
    const int margin = std::max(view.height(), 1);
    int guess = _guess();
    const auto within = [&](int index, int reach) {
        const int top = _top(index, guess);
        return top + _heightOf(index, guess) >= view.top() - reach && top <= view.bottom() + reach;
    };
    // The rows within reach of the view, in order.
    const auto rowsWithin = [&](int reach, auto take) {
        const int first = _indexAt(view.top() - reach, guess);
        int top = _top(first, guess);
        for (int i = first; i < count(); ++i) {
            if (top > view.bottom() + reach)
                break;
            const int height = _heightOf(i, guess);
            if (top + height >= view.top() - reach)
                take(i);
            top += height + m_spacing;
        }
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
        guess = _guess();
        QList<int> wanted;
        rowsWithin(0, [&](int i) {
            if (!m_rows.count(i))
                wanted << i;
        });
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
    guess = _guess();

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
    rowsWithin(margin, [&](int i) {
        if (!m_rows.count(i))
            around << i;
    });
    if (m_slices.inSlice() && !filling) {
        around = KitTimeSlices::take(around, makeRow);
        guess = _guess();
    }
    for (const auto &[index, row] : m_rows) {
        if (row)
            row->setGeometry(0, _top(index, guess), m_width, m_heights[size_t(index)]);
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
