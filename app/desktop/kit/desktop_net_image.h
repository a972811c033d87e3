#pragma once

#include "app/desktop/kit/desktop_paint.h"

#include <QFont>
#include <QPainterPath>
#include <QPixmap>
#include <QWidget>

// A picture from the network that covers its box (cropped about the centre). Blank addresses show
// the placeholder without any request; while bytes arrive a flat brand tint stands in; a failure
// shows the placeholder.
class DesktopNetImage : public QWidget
{
    Q_OBJECT
public:
    enum class State { placeholder, loading, loaded, failed };

    explicit DesktopNetImage(
        const QString &imageUrl = QString(), const KitIcon &icon = IconName::school, QWidget *parent = nullptr);

    QString imageUrl() const { return m_url; }
    void setImageUrl(const QString &imageUrl);
    void setIcon(const KitIcon &icon);
    // Rounded corners (top-left, top-right, bottom-right, bottom-left).
    void setCornerRadii(qreal topLeft, qreal topRight, qreal bottomRight, qreal bottomLeft);
    void setCornerRadius(qreal radius) { setCornerRadii(radius, radius, radius, radius); }

    State state() const { return m_state; }
    QPixmap pixmap() const { return m_pixmap; }

    // The placeholder: brand gradient with the glyph at 34 px in white at 55 %.
    static void paintPlaceholder(QPainter &painter, const QRectF &box, const KitIcon &icon);
    // Draws a pixmap scaled to cover box, cropped about the centre.
    static void paintCover(QPainter &painter, const QRectF &box, const QPixmap &pixmap);
    // The picture as shown at size in a state, clipped to clip: what a paint copies, so a list
    // repainting many pictures (a scroll, a hover) does not scale and clip them again.
    static QPixmap compose(const QSize &size, qreal ratio, const QPainterPath &clip, State state,
        const QPixmap &picture, const KitIcon &icon);
    // The outline of box with rounded corners (top-left, top-right, bottom-right, bottom-left).
    static QPainterPath roundedOutline(const QRectF &box, qreal topLeft, qreal topRight, qreal bottomRight,
        qreal bottomLeft);
    // Whether a box needing `needed` device pixels asks for a new decode after one of `requested`:
    // layouts resize in small steps, and only a clearly larger box does.
    static bool needsDecode(const QSize &requested, const QSize &needed);

    QSize sizeHint() const override { return QSize(320, 180); }

signals:
    void stateChanged(DesktopNetImage::State state);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void _request();
    void _setState(State state);
    // Drops the composed picture and paints again.
    void _repaint();

    QString m_url;
    KitIcon m_icon;
    qreal m_radii[4] = { 0, 0, 0, 0 };
    State m_state = State::placeholder;
    QPixmap m_pixmap;
    QPixmap m_composed; // what a paint copies: the state drawn at the current size
    QSize m_requested;
    int m_generation = 0;
};

// A round avatar: the photo when there is one, else the person's initials on brand.
class DesktopAvatar : public QWidget
{
    Q_OBJECT
public:
    explicit DesktopAvatar(const QString &name, const QString &imageUrl = QString(), qreal size = 40,
        bool ringed = false, QWidget *parent = nullptr);

    // Up to two upper-case initials of a name; "S" when it has none.
    static QString initials(const QString &name);
    // The initials' font: the ambient font at weight 700, 0.36 of the diameter.
    static QFont initialsFont(const QFont &ambient, qreal size);

    bool showsPhoto() const { return !m_photo.isNull(); }
    QString shownInitials() const { return _initials(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QString _initials() const;

    QString m_name;
    QString m_url;
    qreal m_size;
    bool m_ringed;
    QPixmap m_photo;
    bool m_requested = false;
};
