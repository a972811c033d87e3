#pragma once

#include "app/screen/common/phone_parts.h"
#include "app/theme/phone_palette.h"
#include "app/widget/kit/kit_icon.h"
#include "app/widget/kit/paint.h"
#include "app/widget/kit/text_style.h"

#include <QAbstractButton>
#include <QColor>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>
#include <utility>

class KitLabel;
class QHBoxLayout;
class QScrollArea;
class QVariantAnimation;
class QVBoxLayout;

// Colours the phone kits share.
namespace LearnColors {
inline const QColor &navy = PhonePalette::brandDeep; // selections
inline const QColor &navyAction = PhonePalette::brand; // work in progress, calls to action
inline const QColor &green = PhonePalette::success; // complete, enrolled
inline const QColor &accent = PhonePalette::gold;
inline const QColor &accentInk = PhonePalette::goldInk;
} // namespace LearnColors

// The phone layout's scale for the screen in use (sizes of the kits are multiplied by it).
double learnScale();

// The card look of every phone card: surface fill, 1 px border, corners of `radius` (not scaled) and
// a soft shadow one pixel down.
KitDecoration learnCard(const QWidget *context = nullptr, qreal radius = 16);

// A widget drawn with the card look behind its children; its shadow falls outside through an underlay.
class LearnCardBox : public QWidget
{
    Q_OBJECT
public:
    explicit LearnCardBox(qreal radius = 16, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qreal m_radius;
};

// A painted icon button (tooltip and accessible name given): the app bar's back arrow and its icons.
class LearnIconButton : public QAbstractButton
{
    Q_OBJECT
public:
    LearnIconButton(const KitIcon &icon, const QString &tooltip, int side, int iconSize, QWidget *parent = nullptr);
    void setIconColor(const QColor &color);
    void setFill(const QColor &fill, qreal radius);
    void setBadge(const std::optional<QString> &badge)
    {
        m_badge = badge;
        update();
    }
    QSize sizeHint() const override { return QSize(m_side, m_side); }
    // Nothing listens to its presses: it only shows an icon beside the texts that say what it is, and a
    // reader does not meet it (it is no button to press).
    bool isDecorative() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    KitIcon m_icon;
    int m_side;
    int m_iconSize;
    QColor m_color = Qt::white;
    QColor m_fill;
    qreal m_radius = 0;
    std::optional<QString> m_badge;
};

// The navy gradient bar heading a phone screen: back button (or a gap), title with an optional
// subtitle, the actions. 60 high.
class LearnAppBar : public QWidget
{
    Q_OBJECT
public:
    static constexpr int barHeight = 60;

    LearnAppBar(const QString &title, const std::optional<QString> &subtitle = std::nullopt,
        const QList<QWidget *> &actions = {}, std::function<void()> onBack = {}, bool showBack = true,
        QWidget *parent = nullptr);

    QAbstractButton *backButton() const { return m_back; }
    // Paints the bar's gradient into a box (the profile hero shares it).
    static void paintGradient(QPainter &painter, const QRectF &box);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QAbstractButton *m_back = nullptr;
};

// Runs the back action, else pops the current route when there is one below it.
void learnGoBack(const std::function<void()> &onBack);

// A square icon for the app bar, 38 x 38 behind a 4 gap, with an optional yellow badge.
class LearnBarIcon : public QWidget
{
    Q_OBJECT
public:
    LearnBarIcon(const KitIcon &icon, const QString &tooltip, std::function<void()> onTap,
        const std::optional<QColor> &color = std::nullopt, const std::optional<QString> &badge = std::nullopt,
        QWidget *parent = nullptr);
    LearnIconButton *button() const { return m_button; }

private:
    LearnIconButton *m_button;
};

// A pill of text with an optional leading icon, filled with one colour and drawn in another.
class KitPill : public QWidget
{
    Q_OBJECT
public:
    KitPill(const QString &text, const KitTextStyle &style, const QColor &fill, qreal radius,
        const KitIcon &icon = {}, QWidget *parent = nullptr);
    void setPadding(qreal horizontal, qreal vertical);
    void setColors(const QColor &fill, const QColor &ink);
    QString text() const { return m_text; }
    QColor fill() const { return m_fill; }
    QColor ink() const { return m_style.color; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
    KitTextStyle m_style;
    QColor m_fill;
    qreal m_radius;
    KitIcon m_icon;
    qreal m_padH = 8;
    qreal m_padV = 4;
};

// Light theme: tint fill, ink content. Dark theme: ink at 18 % as fill, tint content.
std::pair<QColor, QColor> learnTintedColors(const QColor &tint, const QColor &ink, bool dark);

KitPill *learnChip(const KitIcon &icon, const QString &label, const QColor &tint, const QColor &ink);
KitPill *learnTag(const QString &label, const QColor &tint, const QColor &ink);

// The empty-state card: icon, title and (when not empty) the message, centred.
class LearnEmptyCard : public LearnCardBox
{
    Q_OBJECT
public:
    LearnEmptyCard(const KitIcon &icon, const QString &title, const QString &message, QWidget *parent = nullptr);
};

// The information dialog's panel: a tinted icon circle, title, message and one navy button that
// closes it.
class LearnInfoDialog : public QWidget
{
    Q_OBJECT
public:
    static constexpr int maxPanelWidth = 360;
    LearnInfoDialog(const QString &title, const QString &message, const KitIcon &icon, const QColor &color,
        const QString &buttonText, QWidget *parent = nullptr);
    QAbstractButton *button() const { return m_button; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QAbstractButton *m_button;
};

// Opens the information dialog over the root view.
void showLearnInfoDialog(
    const QString &title, const QString &message, const KitIcon &icon, const QColor &color, const QString &buttonText);
// The information dialog of a PDF saved inside the app: "Done" closes it, "Open" closes it and
// opens the saved file.
void showPdfSavedDialog(const QString &path);

// A thin rounded progress bar.
class LearnBar : public QWidget
{
    Q_OBJECT
public:
    LearnBar(double value, qreal height, const std::optional<QColor> &color = std::nullopt, QWidget *parent = nullptr);
    static double clampValue(double value);
    // The fill: the given colour, else green when full and navy below.
    static QColor fillColor(double value, const std::optional<QColor> &color);
    double value() const { return m_value; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double m_value;
    qreal m_height;
    std::optional<QColor> m_color;
};

// A star, the rating with one decimal and the review count; nothing unless the rating is above 0.
class LearnRating : public QWidget
{
    Q_OBJECT
public:
    LearnRating(const QString &rating, int reviewCount, QWidget *parent = nullptr);
    // The rating as shown, or none when the line is hidden.
    static std::optional<QString> ratingText(const QString &rating);
};

// A numbered rounded square (01, 02 ... 10), a check when done, or an icon.
class LearnNumberBadge : public QWidget
{
    Q_OBJECT
public:
    struct Colors {
        QColor tint;
        QColor ink;
    };
    LearnNumberBadge(int index, bool done, qreal size, const KitIcon &icon = {}, QWidget *parent = nullptr);
    static QString text(int index);
    static Colors palette(int index, bool done);
    QSize sizeHint() const override { return QSize(int(m_size), int(m_size)); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_index;
    bool m_done;
    qreal m_size;
    KitIcon m_icon;
};

// Equal segments on a muted track; the selected one raised on the surface colour.
class LearnSegment : public PhoneSegmentSelector
{
    Q_OBJECT
public:
    LearnSegment(
        const QStringList &labels, int selected, std::function<void(int)> onChanged, QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    QRectF segmentRect(int index) const override { return _segmentRect(index); }
    void paintEvent(QPaintEvent *event) override;

private:
    QRectF _segmentRect(int index) const;
};

// A horizontally scrolling strip of pill tabs that keeps the selected one in view.
class LearnTabs : public QWidget
{
    Q_OBJECT
public:
    LearnTabs(const QStringList &labels, int selected, std::function<void(int)> onChanged, QWidget *parent = nullptr);
    // A new selection; a changed index scrolls that tab to the middle over 200 ms.
    void setSelectedIndex(int index);
    int selectedIndex() const { return m_selected; }
    QScrollArea *scrollArea() const { return m_scroll; }
    QList<KitPill *> tabs() const { return m_tabs; }
    // The running change of fill from the previous tab to the selected one (180 ms).
    QVariantAnimation *fillAnimation() const { return m_fill; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void _restyle();
    void _reveal();

    QStringList m_labels;
    int m_selected;
    int m_previous = -1;
    qreal m_progress = 1; // 0 when a new selection starts filling, 1 when it is filled
    std::function<void(int)> m_onChanged;
    QScrollArea *m_scroll;
    QList<KitPill *> m_tabs;
    QVariantAnimation *m_fill;
    bool m_revealedOnce = false;
    QPointer<QVariantAnimation> m_scrolling;
};
