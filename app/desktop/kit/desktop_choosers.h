#pragma once

#include "app/desktop/kit/desktop_paint.h"

#include <QAbstractButton>
#include <QList>
#include <QPair>
#include <QWidget>

#include <optional>

class QHBoxLayout;
class QScrollArea;
class QVariantAnimation;

// One tab: label and optional count bubble, a 3 px brand line under the selected one.
class DesktopTab : public QAbstractButton
{
    Q_OBJECT
public:
    DesktopTab(const QString &label, std::optional<int> count, QWidget *parent = nullptr);

    bool selected() const { return m_selected; }
    void setSelected(bool selected);
    std::optional<int> count() const { return m_count; }
    // A new count in the bubble (and the accessible name), for a list that grew or shrank.
    void setCount(std::optional<int> count);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    std::optional<int> m_count;
    bool m_selected = false;
    KitRipple *m_ripple;
};

// A tab row over a hairline, scrolling sideways when the tabs do not fit, with a control at its
// right end. A click reports the tab's index, also on the selected tab (pages reload on it).
class DesktopTabs : public QWidget
{
    Q_OBJECT
public:
    using TabSpec = QPair<QString, std::optional<int>>;

    DesktopTabs(const QList<TabSpec> &tabs, int selectedIndex, QWidget *trailing = nullptr, QWidget *parent = nullptr);

    int selectedIndex() const { return m_selected; }
    void setSelectedIndex(int index);
    DesktopTab *tab(int index) const { return m_tabs.value(index); }
    int count() const { return int(m_tabs.size()); }

signals:
    // The page's onChanged.
    void changed(int index);

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QList<DesktopTab *> m_tabs;
    int m_selected;
    QScrollArea *m_scroll;
};

// A segmented chooser on a grey track; the selected segment is white with the soft shadow and the
// change animates over 150 ms. A click reports the segment's index, also on the selected one.
class DesktopSegmented : public QWidget
{
    Q_OBJECT
public:
    static constexpr int durationMs = 150;

    DesktopSegmented(const QStringList &labels, int selectedIndex, QWidget *parent = nullptr);

    int selectedIndex() const { return m_selected; }
    void setSelectedIndex(int index);
    // How selected a segment looks now (0..1; animates towards the selection).
    qreal selection(int index) const { return m_selection.value(index); }
    QRect segmentRect(int index) const;
    QStringList labels() const { return m_labels; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    void changed(int index);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    int _segmentAt(const QPoint &point) const;
    QList<qreal> _widths() const;

    QStringList m_labels;
    int m_selected;
    int m_pressed = -1;
    QList<qreal> m_selection;
    QList<qreal> m_from;
    QVariantAnimation *m_animation;
};
