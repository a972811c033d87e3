#pragma once

// Building blocks every test-kit part draws with: colours, a painted button, an icon glyph and a
// pill of icon and text.

#include "app/screen/common/phone_parts.h"
#include "app/theme/phone_palette.h"
#include "app/widget/kit/kit_icon.h"
#include "app/widget/kit/paint.h"
#include "app/widget/kit/text_style.h"

#include <QAbstractButton>
#include <QColor>
#include <QPointer>
#include <QWidget>

#include <functional>

class KitShadowUnderlay;
class Spinner;
class QScrollArea;
class QVariantAnimation;

// The fixed colours of the test kit.
namespace TestColors {
inline const QColor &accent = PhonePalette::gold;
inline const QColor &accentInk = PhonePalette::goldInk;
inline const QColor &navy = PhonePalette::brandDeep;
inline const QColor &indigo = PhonePalette::brand;
inline const QColor &indigoTint = PhonePalette::brandTint;
inline const QColor lightIndigo = PhonePalette::brandPale;
inline const QColor &green = PhonePalette::success;
inline const QColor &greenTint = PhonePalette::successTint;
inline const QColor amber = PhonePalette::amber;
inline const QColor darkAmber = PhonePalette::amberDeep;
inline const QColor amberTint = PhonePalette::amberWash;
inline const QColor amberTintStrong = PhonePalette::amberTint;
inline const QColor &red = PhonePalette::error;
inline const QColor slate = PhonePalette::slate;
inline const QColor slateLight = PhonePalette::slateLine;
} // namespace TestColors

// The colour at another alpha.
QColor testAlpha(QColor color, qreal alpha);
// The phone scale factor of the screen in use.
double testScale();
// A scroll area that shows what lies behind it (no frame, no background of its own).
void testClearScrollArea(QScrollArea *scroll);

// An icon painted in a colour, centred in a square.
class TestGlyph : public QWidget
{
    Q_OBJECT
public:
    TestGlyph(const KitIcon &icon, qreal size, const QColor &color, QWidget *parent = nullptr);
    KitIcon icon() const { return m_icon; }
    QColor color() const { return m_color; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    KitIcon m_icon;
    qreal m_size;
    QColor m_color;
};

// A rounded pill of an optional icon and one line of text (digits optionally in even cells).
class TestIconText : public QWidget
{
    Q_OBJECT
public:
    TestIconText(const KitIcon &icon, qreal iconSize, const QString &text, const KitTextStyle &style,
        const QColor &fill, QWidget *parent = nullptr);
    void setIconColor(const QColor &color);
    void setPadding(qreal horizontal, qreal vertical);
    void setTabular(bool on);
    void setText(const QString &text);
    QString text() const { return m_text; }
    QColor fill() const { return m_fill; }
    QColor ink() const { return m_style.color; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qreal _textWidth() const;

    KitIcon m_icon;
    qreal m_iconSize;
    QString m_text;
    KitTextStyle m_style;
    QColor m_fill;
    QColor m_iconColor;
    qreal m_padH = 0;
    qreal m_padV = 0;
    bool m_tabular = false;
};

// Text with every digit in a cell of the widest digit's width, so a running clock keeps its width.
qreal testTabularWidth(const QFont &font, const QString &text);
void testPaintTabular(QPainter &painter, const QRectF &box, const QString &text, const QFont &font, const QColor &color,
    Qt::Alignment alignment);

// The painted button of the kit: a rounded box (fill and border) holding an icon, a label, a second
// icon and a small badge in one centred row. A button given no action ignores taps and keeps its look;
// a busy one shows a spinner instead of its content and ignores taps.
class TestKitButton : public QAbstractButton
{
    Q_OBJECT
public:
    struct Look {
        QColor fill = Qt::transparent;
        QColor border = Qt::transparent;
        qreal borderWidth = 0;
        QColor ink;
        QColor iconInk; // the ink when invalid
        QColor badgeFill = Qt::transparent;
        QColor badgeInk; // the ink when invalid
    };

    TestKitButton(const QString &label, const KitTextStyle &style, qreal height, std::function<void()> onTap,
        QWidget *parent = nullptr);

    void setLook(const Look &look);
    // Moves to a new look over `ms` milliseconds.
    void animateTo(const Look &look, int ms);
    // The look the button shows, or moves to while it animates.
    Look look() const { return m_target; }
    void setRadius(qreal radius);
    void setPadding(qreal horizontal);
    void setLeadingIcon(const KitIcon &icon, qreal size);
    void setTrailingIcon(const KitIcon &icon, qreal size);
    void setIconGap(qreal gap);
    void setBadge(const QString &text, const KitTextStyle &style);
    void setBusy(bool busy, qreal spinnerSize = 20, qreal stroke = 2.5);
    void setShadow(const KitShadow &shadow);
    bool isBusy() const { return m_busy; }
    bool hasAction() const { return bool(m_onTap); }
    KitIcon leadingIcon() const { return m_leading; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void _run();
    qreal _contentWidth(qreal labelWidth) const;

    KitTextStyle m_style;
    qreal m_height;
    std::function<void()> m_onTap;
    Look m_look;
    Look m_from;
    Look m_to;
    Look m_target;
    qreal m_radius = 12;
    qreal m_padH = 12;
    KitIcon m_leading;
    qreal m_leadingSize = 0;
    KitIcon m_trailing;
    qreal m_trailingSize = 0;
    qreal m_gap = 6;
    QString m_badge;
    KitTextStyle m_badgeStyle;
    bool m_busy = false;
    Spinner *m_spinner = nullptr;
    KitShadowUnderlay *m_shadow = nullptr;
    QVariantAnimation *m_animation = nullptr;
};

// A widget painting a rounded box behind its children (fill, border) with an optional cast shadow.
class TestBox : public QWidget
{
    Q_OBJECT
public:
    explicit TestBox(const KitDecoration &decoration, QWidget *parent = nullptr);
    void setDecoration(const KitDecoration &decoration);
    KitDecoration decoration() const { return m_decoration; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    KitDecoration m_decoration;
    KitShadowUnderlay *m_underlay = nullptr;
};

// A full-width bar on the surface colour with a 1-wide top border (the foot bars of the kit).
class TestFootBar : public QWidget
{
    Q_OBJECT
public:
    explicit TestFootBar(bool withShadow, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
