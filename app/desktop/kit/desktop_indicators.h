#pragma once

#include "app/desktop/kit/desktop_paint.h"

#include <QAbstractButton>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <optional>

class KitShadowUnderlay;
class QPainter;

// A stadium 24 high with an optional glyph and a label in a tone (or white on translucent white).
class DesktopBadge : public QWidget
{
    Q_OBJECT
public:
    explicit DesktopBadge(const QString &label, DesktopTone tone = DesktopTone::brand, const KitIcon &icon = {},
        bool onDark = false, bool raised = false, QWidget *parent = nullptr);

    QString label() const { return m_label; }
    DesktopTone tone() const { return m_tone; }
    bool onDark() const { return m_onDark; }
    QColor foreground() const;
    QColor background() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // A raised badge on a picture: the shadow would fall under the picture's widget, which hides it,
    // so none is made.
    void setOnPicture(bool onPicture) { m_onPicture = onPicture; }

    // The badge's size and look, for views that draw it themselves.
    static QSize sizeFor(const QString &label, bool withIcon);
    static void paint(QPainter &painter, const QRectF &box, const QString &label, const KitIcon &icon,
        const QColor &foreground, const QColor &background);

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QString m_label;
    DesktopTone m_tone;
    KitIcon m_icon;
    bool m_onDark;
    bool m_raised;
    bool m_onPicture = false;
    QPointer<KitShadowUnderlay> m_underlay;
};

// A clickable stadium 36 high: a filter or choice, with an optional count after the label.
class DesktopPill : public QAbstractButton
{
    Q_OBJECT
public:
    explicit DesktopPill(const QString &label, bool selected = false, std::optional<int> count = std::nullopt,
        QWidget *parent = nullptr);

    bool selected() const { return m_selected; }
    void setSelected(bool selected);
    std::optional<int> count() const { return m_count; }
    void setCount(std::optional<int> count);
    // "0" for a count of 0; empty without a count.
    QString countText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    void tapped();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    bool hitButton(const QPoint &pos) const override;

private:
    bool m_selected;
    std::optional<int> m_count;
    KitRipple *m_ripple;
};

// A glyph and a small text in one colour: a metadata line.
class DesktopMeta : public QWidget
{
    Q_OBJECT
public:
    explicit DesktopMeta(const KitIcon &icon, const QString &text,
        const QColor &color = QColor::fromRgba(DesktopColors::mutedText), QWidget *parent = nullptr);

    QString text() const { return m_text; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // The item's size and look, for views that draw items rather than make a widget of each.
    static QSize sizeFor(const QString &text);
    static void paint(QPainter &painter, const QRectF &rect, const KitIcon &icon, const QString &text,
        const QColor &color = QColor::fromRgba(DesktopColors::mutedText));

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    KitIcon m_icon;
    QString m_text;
    QColor m_color;
};

// A star, the formatted rating and, when there are reviews, "(n review[s])".
class DesktopRating : public QWidget
{
    Q_OBJECT
public:
    explicit DesktopRating(const QString &rating, std::optional<int> count = std::nullopt, QWidget *parent = nullptr);

    // "(1 review)", "(12 reviews)"; empty for none or 0.
    static QString countText(std::optional<int> count);
    QString rating() const { return m_rating; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_rating;
    std::optional<int> m_count;
};

// A rounded bar showing a fraction on a track.
class DesktopProgressBar : public QWidget
{
    Q_OBJECT
public:
    explicit DesktopProgressBar(qreal value = 0, qreal height = 6,
        const QColor &color = QColor::fromRgba(DesktopColors::brand),
        const QColor &trackColor = QColor::fromRgba(DesktopColors::brandTint), QWidget *parent = nullptr);

    // The fraction shown for a value: 0 for not-a-number, else clamped to 0..1.
    static qreal shownFraction(qreal value);

    qreal value() const { return m_value; }
    void setValue(qreal value);
    qreal fraction() const { return shownFraction(m_value); }

    // The bar's look in rect (its track centred vertically), for views that draw it themselves.
    static void paint(QPainter &painter, const QRectF &rect, qreal fraction, qreal height,
        const QColor &color = QColor::fromRgba(DesktopColors::brand),
        const QColor &trackColor = QColor::fromRgba(DesktopColors::brandTint));

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qreal m_value;
    qreal m_height;
    QColor m_color;
    QColor m_trackColor;
};

// A progress ring: a full track circle and, above 0, a round-capped arc clockwise from the top.
class DesktopProgressRing : public QWidget
{
    Q_OBJECT
public:
    explicit DesktopProgressRing(qreal value = 0, qreal size = 48, qreal strokeWidth = 5,
        const QColor &color = QColor::fromRgba(DesktopColors::brand),
        const QColor &trackColor = QColor::fromRgba(DesktopColors::brandTint), QWidget *center = nullptr,
        QWidget *parent = nullptr);

    qreal value() const { return m_value; }
    void setValue(qreal value);
    qreal fraction() const { return m_painter.value; }
    void setColors(const QColor &color, const QColor &trackColor);
    QWidget *center() const { return m_center; }
    // How many times the ring picture was drawn (it is kept while nothing it shows changes).
    int paintCount() const { return m_paintCount; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // What the ring draws; repaints only when one of its settings changed.
    struct RingPainter {
        qreal value = 0;
        qreal strokeWidth = 5;
        QColor color;
        QColor trackColor;
        void paint(QPainter &painter, const QRectF &square) const;
        bool shouldRepaint(const RingPainter &previous) const;
    };

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void _setPainter(const RingPainter &painter);

    qreal m_value;
    qreal m_size;
    RingPainter m_painter;
    QPixmap m_picture;
    bool m_dirty = true;
    int m_paintCount = 0;
    QPointer<QWidget> m_center;
};

// A rounded square in a tone with a centred glyph.
class DesktopIconBox : public QWidget
{
    Q_OBJECT
public:
    explicit DesktopIconBox(
        const KitIcon &icon, DesktopTone tone = DesktopTone::brand, qreal size = 44, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    KitIcon m_icon;
    DesktopTone m_tone;
    qreal m_size;
};

// A dark translucent text tag laid over cover images; one line, cut with an ellipsis.
class DesktopImageTag : public QWidget
{
    Q_OBJECT
public:
    explicit DesktopImageTag(const QString &text, QWidget *parent = nullptr);

    QString text() const { return m_text; }
    void setMaximumTagWidth(int width);
    QString shownText() const;

    // The tag's size and look, for views that draw it themselves.
    static QSize sizeFor(const QString &text);
    static void paint(QPainter &painter, const QRectF &box, const QString &text);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
    int m_maxWidth = -1;
};
