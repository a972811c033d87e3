/*
 * Draws the channel chip of the community feed and supplies small helpers for showing posts, links
 * and failures. The chip keeps its look in one number, m_emphasis, between 0 and 1: setSelected
 * animates it and paintEvent mixes its colours from it. A left press goes to the base button and,
 * given a long-press action, starts a timer. If the timer fires first the action runs and the
 * release is swallowed; otherwise the base button reports a click and the tap runs. sizeHint and
 * paintEvent add up the same widths, so a change to one needs the same change in the other.
 */
#include "app/screen/community/community_parts.h"

#include "app/models/community/community_models.h"
#include "app/screen/common/home_style.h"
#include "app/screen/common/phone_pages.h"
#include "app/screen/paid_courses/learn_widgets.h"
#include "app/screen/paid_courses/learn_widgets_tap.h"
#include "app/theme/app_color.h"
#include "app/theme/phone_palette.h"
#include "platform/launcher/external_opener.h"

#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QVariantAnimation>

#include <chrono>
#include <cmath>

namespace {

using PhoneParts::scaled;

// Blends component by component, alpha included: t = 0 gives from, t = 1 gives to, and a red of
// 0.2 going to 1.0 stands at 0.6 when t is 0.5.
QColor mix(const QColor &from, const QColor &to, qreal t)
{
    return QColor::fromRgbF(from.redF() + (to.redF() - from.redF()) * t,
        from.greenF() + (to.greenF() - from.greenF()) * t, from.blueF() + (to.blueF() - from.blueF()) * t,
        from.alphaF() + (to.alphaF() - from.alphaF()) * t);
}

// sizeHint measures with this style and paintEvent draws with it, which keeps the width fitted to
// the text. The colour is only a default: paintEvent replaces it with the blended ink.
KitTextStyle labelStyle()
{
    return homeFont(600, AppColor::textPrimaryColor(), 12.5 * learnScale());
}

} // namespace

// m_emphasis starts at its end value, so a new chip appears in its final colours without a fade.
// Either action may be empty; each is tested before it is called.
CommunityChannelChip::CommunityChannelChip(const QString &label, std::optional<qint64> count, bool joined,
    bool selected, std::function<void()> onTap, std::function<void()> onLongPress, QWidget *parent)
    : QAbstractButton(parent)
    , m_label(label)
    , m_count(count)
    , m_joined(joined)
    , m_selected(selected)
    , m_emphasis(selected ? 1 : 0)
    , m_onTap(std::move(onTap))
    , m_onLongPress(std::move(onLongPress))
    , m_pressTimer(new QTimer(this))
    , m_fade(new QVariantAnimation(this))
{
    // The base button keeps no checked state: a tap alone does not change the look, only
    // setSelected does.
    setCheckable(false);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Read aloud as one phrase: the label Physics with a count of 12 on a joined channel gives
    // "Physics, 12, joined".
    QString name = label;
    if (count)
        name += QStringLiteral(", ") + _countText();
    if (joined)
        name += QStringLiteral(", joined");
    setAccessibleName(name);
    setText(label);
    m_pressTimer->setSingleShot(true);
    m_pressTimer->setInterval(kLongPressMs);
    connect(m_pressTimer, &QTimer::timeout, this, [this] {
        if (m_onLongPress) {
            // Marked before the action runs, so the release that ends this press finds the mark
            // and does not tap.
            m_longPressed = true;
            longPress();
        }
    });
    m_fade->setDuration(kFadeMs);
    connect(m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_emphasis = value.toReal();
        update();
    });
    // The keyboard's Enter or Space is a tap.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_onTap)
            m_onTap();
    });
}

// A count of 0 is still a count and gives "0"; only a missing one gives an empty text.
QString CommunityChannelChip::_countText() const
{
    return m_count ? QString::number(*m_count) : QString();
}

void CommunityChannelChip::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    // The fade starts from the colour now on screen: a chip turned off at 0.4 goes from 0.4 to 0
    // without a jump, still over the full duration. Both ends are doubles, as the animation
    // interpolates between values of one type.
    m_fade->stop();
    m_fade->setStartValue(m_emphasis);
    m_fade->setEndValue(selected ? 1.0 : 0.0);
    m_fade->start();
}

void CommunityChannelChip::longPress()
{
    if (m_onLongPress)
        m_onLongPress();
}

// Before scaling: a margin of 14 at each end, 16 + 6 for the check and its gap, then 6 for the gap
// before the badge and 12 for its padding. A joined chip with a count needs 28 + 22 + 18 = 68 plus
// its two text widths. The sum is rounded up so that the text is not cut.
QSize CommunityChannelChip::sizeHint() const
{
    const QFontMetricsF metrics(labelStyle().font());
    qreal width = scaled(14) * 2 + metrics.horizontalAdvance(m_label);
    if (m_joined)
        width += scaled(16) + scaled(6);
    if (m_count)
        width += scaled(6) + QFontMetricsF(labelStyle().withWeight(500).withSize(11 * learnScale()).font())
                                 .horizontalAdvance(_countText())
            + scaled(12);
    return QSize(int(std::ceil(width)), scaled(34));
}

void CommunityChannelChip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel in on each side, so that the 1-pixel border falls inside the widget instead of
    // being cut at its edge.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal t = m_emphasis;
    const QColor fill = mix(AppColor::surfaceColor(this), LearnColors::navy, t);
    const QColor border = mix(AppColor::borderColor(this), LearnColors::navy, t);
    const QColor ink = mix(AppColor::textPrimaryColor(this), Qt::white, t);
    const QColor check = mix(LearnColors::green, LearnColors::accent, t);
    painter.setPen(QPen(border, 1));
    painter.setBrush(fill);
    painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
    // The focus ring runs one pixel inside the border with a radius one smaller, which keeps the
    // curves parallel: 16.5 and 15.5 for a chip 34 high.
    if (hasFocus()) {
        painter.setPen(QPen(LearnColors::navyAction, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(box.adjusted(1, 1, -1, -1), box.height() / 2 - 1, box.height() / 2 - 1);
    }
    qreal x = scaled(14);
    if (m_joined) {
        const qreal side = scaled(16);
        KitIcon(IconName::checkCircle, true)
            .paint(painter, QRectF(x, (height() - side) / 2, side, side), side, check);
        x += side + scaled(6);
    }
    const KitTextStyle style = labelStyle().withColor(ink);
    painter.setFont(style.font());
    painter.setPen(ink);
    const qreal labelWidth = QFontMetricsF(style.font()).horizontalAdvance(m_label);
    // The spare pixel keeps rounding from clipping the end of the label.
    painter.drawText(QRectF(x, 0, labelWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, m_label);
    x += labelWidth;
    if (m_count) {
        x += scaled(6);
        const KitTextStyle small = style.withWeight(500).withSize(11 * learnScale());
        const QFontMetricsF metrics(small.font());
        const qreal w = metrics.horizontalAdvance(_countText()) + scaled(12);
        const qreal h = scaled(20);
        const QRectF badge(x, (height() - h) / 2, w, h);
        painter.setPen(Qt::NoPen);
        // Tinted from the blended ink, so the badge fades together with the text.
        painter.setBrush(PhoneParts::withAlpha(ink, 0.12));
        painter.drawRoundedRect(badge, h / 2, h / 2);
        painter.setFont(small.font());
        painter.setPen(ink);
        painter.drawText(badge, Qt::AlignCenter, _countText());
    }
}

void CommunityChannelChip::mousePressEvent(QMouseEvent *event)
{
    m_longPressed = false;
    if (event->button() == Qt::LeftButton && m_onLongPress)
        m_pressTimer->start();
    QAbstractButton::mousePressEvent(event);
}

void CommunityChannelChip::mouseReleaseEvent(QMouseEvent *event)
{
    // Stopped first: a short press must not run the long-press action after the button is up.
    m_pressTimer->stop();
    if (m_longPressed) {
        // The press became a long press: it is not also a tap.
        m_longPressed = false;
        // The base handler is skipped because it would emit clicked, so the pressed state it would
        // have lifted is lifted here.
        setDown(false);
        event->accept();
        return;
    }
    QAbstractButton::mouseReleaseEvent(event);
}

void CommunityChannelChip::contextMenuEvent(QContextMenuEvent *event)
{
    // Accepted even when there is no long-press action, which keeps the event from travelling on
    // to the parent.
    event->accept();
    longPress();
}

// ---- Shared parts ----

namespace CommunityParts {

void snack(const QString &text)
{
    PhonePages::snackBar(text, PhonePalette::noticeGround, {}, {}, std::chrono::milliseconds(4000));
}

QString bodyStyle(const QWidget *context)
{
    const KitTextStyle body = homeFont(400, AppColor::textSecondaryColor(context), 13 * learnScale(), 1.5);
    // Family names may contain spaces, so each one is quoted for the style sheet.
    QStringList quoted;
    for (const QString &family : body.font().families())
        quoted << QStringLiteral("'%1'").arg(family);
    const QString secondary = AppColor::textSecondaryColor(context).name();
    const QString primary = AppColor::textPrimaryColor(context).name();
    // The five values go in with a single arg call, which fills all places in one pass: a percent
    // sign inside a font name is not taken for another place.
    return QStringLiteral("body { margin: 0px; padding: 0px; color: %1; font-size: %2px; line-height: 150%; "
                          "font-family: %3; }"
                          "p, span, div, li { color: %1; }"
                          "strong, b, h1, h2, h3, h4, h5, h6 { color: %4; }"
                          "a { color: %5; }")
        .arg(secondary, QString::number(body.size, 'f', 2), quoted.join(QStringLiteral(", ")), primary,
            navyInk(context).name());
}

void openLink(const QString &address)
{
    // Parsed leniently; the opener then takes web addresses only (a file or script address stays shut).
    const QUrl url(address.trimmed(), QUrl::TolerantMode);
    // An empty or unparsable address does nothing, and no message is shown.
    if (url.isValid() && !url.isEmpty())
        ExternalOpener::openUrl(url);
}

QString failureText(const std::exception &error)
{
    QString text = QString::fromUtf8(error.what());
    // Looked for at any position, and 11 is its length: "Exception: No network" becomes "No
    // network". A text without it is returned unchanged.
    const qsizetype at = text.indexOf(QLatin1String("Exception: "));
    if (at >= 0)
        text.remove(at, 11);
    return text;
}

QColor navyInk(const QWidget *context)
{
    return AppColor::isDark(context) ? PhonePalette::brandPale : LearnColors::navyAction;
}

QWidget *postTags(const CommunityPost &post)
{
    // The row comes back without a parent; the layout it is added to takes it over.
    QList<QWidget *> tags { learnTag(post.channel_name, PhonePalette::brandTint, LearnColors::navyAction) };
    if (post.is_pinned)
        tags.append(learnTag(QStringLiteral("Pinned"), PhonePalette::amberTint, PhonePalette::amberDeep));
    return LearnParts::row(tags, scaled(6));
}

} // namespace CommunityParts
