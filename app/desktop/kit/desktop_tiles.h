#pragma once

#include "app/desktop/kit/desktop_card.h"

#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

class DesktopBadge;
class DesktopImageTag;
class KitLabel;
class KitRipple;
class DesktopNetImage;

// The box of a card that is one click target: the card decoration (its shadow comes from an enclosing
// hover lift), a ripple from where it was pressed, and onTap on a release inside it. Cards that draw
// their content themselves paint over it after calling its paintEvent.
class DesktopTapBox : public DesktopDecoratedBox
{
    Q_OBJECT
public:
    explicit DesktopTapBox(std::function<void()> onTap, QWidget *parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    std::function<void()> m_onTap;
    KitRipple *m_ripple = nullptr;
    bool m_pressed = false;
};

// A figure with an optional suffix on one line, cut with an ellipsis as a whole.
class DesktopFigureLine : public QWidget
{
    Q_OBJECT
public:
    DesktopFigureLine(const QString &value, const QString &suffix, QWidget *parent = nullptr);
    QString text() const;
    // Whether the figure did not fit and ends in an ellipsis at the current width.
    bool isElided() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_value;
    QString m_suffix;
};

// A statistic in a card: an icon tile (or a given leading element), the figure and what it counts.
class DesktopStatTile : public DesktopDecoratedBox
{
    Q_OBJECT
public:
    DesktopStatTile(const QString &label, const QString &value, std::optional<KitIcon> icon = std::nullopt,
        DesktopTone tone = DesktopTone::brand, const QString &suffix = QString(), QWidget *leading = nullptr,
        QWidget *parent = nullptr);

    QWidget *leading() const { return m_leading; }

private:
    QWidget *m_leading;
};

// The cover card of catalogue grids: a 16:9 cover with badge and tags, the title, metadata lines and
// a footer pinned to the card's foot; the whole card is one click target and lifts on hover.
class DesktopCoverCard : public DesktopHoverLift
{
    Q_OBJECT
public:
    static constexpr int topTagMaxWidth = 170;

    DesktopCoverCard(const QString &imageUrl, const QString &title, DesktopBadge *badge, const QString &topTag,
        const QString &bottomTag, const QList<QWidget *> &meta, QWidget *footer, const KitIcon &icon,
        QWidget *parent = nullptr);

    DesktopNetImage *cover() const { return m_cover; }
    DesktopImageTag *topTag() const { return m_topTag; }
    DesktopImageTag *bottomTag() const { return m_bottomTag; }
    KitLabel *titleLabel() const { return m_title; }
    QWidget *footer() const { return m_footer; }

    // Absent, empty or white space only.
    static bool isBlank(const QString &text) { return text.trimmed().isEmpty(); }

signals:
    // A click anywhere on the card (the page's onTap).
    void tapped();

private:
    DesktopNetImage *m_cover = nullptr;
    DesktopImageTag *m_topTag = nullptr;
    DesktopImageTag *m_bottomTag = nullptr;
    KitLabel *m_title = nullptr;
    QWidget *m_footer = nullptr;
};
