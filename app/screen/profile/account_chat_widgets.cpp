/*
 * Draws and lays out the parts of a chat screen: message bubbles, delivery ticks, day dividers,
 * the message composer, inbox rows and initials avatars. A bubble places its children by hand: the
 * sizes of its content, meta label and status icon go into a static arithmetic step, and the
 * cached result serves height queries, child placement and painting alike. The composer works on a
 * text document that the caller may supply, and its field height follows the wrapped line count.
 * Its sending state locks the field and button together and swaps the send icon for a spinner.
 * Several painting and measuring steps are static, so they can run without an instance of their
 * widget.
 */
#include "app/screen/profile/account_chat_widgets.h"

#include "app/screen/common/phone_parts.h"
#include "app/screen/common/home_style.h"
#include "app/screen/paid_courses/learn_widgets.h"
#include "app/theme/app_color.h"
#include "app/theme/phone_palette.h"
#include "app/widget/kit/label.h"
#include "app/widget/kit/spinner.h"
#include "platform/display/plain_tool_tip.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextDocumentLayout>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScreen>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

using PhoneParts::scaled;
using PhoneParts::withAlpha;

// A rounded rectangle whose corners have their own radii.
QPainterPath roundedBox(const QRectF &r, qreal topLeft, qreal topRight, qreal bottomRight, qreal bottomLeft)
{
    // The outline runs clockwise from the top edge. Qt counts arc angles counter-clockwise from
    // three o'clock, so each corner sweeps -90: the top right one starts at 90 (twelve o'clock)
    // and ends at 0. Each arc must begin where the line before it ended, or arcTo adds a
    // connecting line. Two radii on one side must not add up to more than that side.
    QPainterPath path;
    path.moveTo(r.left() + topLeft, r.top());
    path.lineTo(r.right() - topRight, r.top());
    path.arcTo(QRectF(r.right() - 2 * topRight, r.top(), 2 * topRight, 2 * topRight), 90, -90);
    path.lineTo(r.right(), r.bottom() - bottomRight);
    path.arcTo(QRectF(r.right() - 2 * bottomRight, r.bottom() - 2 * bottomRight, 2 * bottomRight, 2 * bottomRight), 0,
        -90);
    path.lineTo(r.left() + bottomLeft, r.bottom());
    path.arcTo(QRectF(r.left(), r.bottom() - 2 * bottomLeft, 2 * bottomLeft, 2 * bottomLeft), 270, -90);
    path.lineTo(r.left(), r.top() + topLeft);
    path.arcTo(QRectF(r.left(), r.top(), 2 * topLeft, 2 * topLeft), 180, -90);
    path.closeSubpath();
    return path;
}

// Bubble paddings and gaps.
constexpr double kBubblePadH = 12;
// These values are unscaled; arrange() passes each through scaled() before use, so they must not
// be mixed directly with widget pixels.
constexpr double kBubblePadV = 9;
constexpr double kMetaGap = 4;
// Counted in the height the bubble asks for but not in its painted rectangle, so stacked bubbles
// keep their distance without any spacing from the layout.
constexpr double kGapBelow = 8;
constexpr double kIconGap = 4;

} // namespace

// Own messages are white in either theme because their box is filled navy; the other side's text
// follows the theme, as its surface does.
KitTextStyle chatText(const QWidget *context, bool mine)
{
    return homeFont(500, mine ? QColor(Qt::white) : AppColor::textPrimaryColor(context), 14 * learnScale(), 1.45);
}

// ---- Bubble ----

ChatBubble::ChatBubble(bool mine, QWidget *content, const QString &time, QWidget *statusIcon, const QString &sender,
    QWidget *parent)
    : QWidget(parent)
    , m_mine(mine)
    , m_content(content)
{
    // The height depends on the width through text wrapping, so the size policy must announce
    // heightForWidth; without it a layout would go by sizeHint alone.
    setObjectName(QStringLiteral("chatBubble"));
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    if (content)
        content->setParent(this);
    // The label exists only when there is a sender or a time. It must be made before
    // setStatusIcon(), which discards an icon that has no label to stand beside.
    const QString meta = metaText(sender, time);
    if (!meta.isEmpty()) {
        m_meta = new KitLabel(meta, metaStyle(this, mine), this);
        setStatusIcon(statusIcon);
    } else if (statusIcon) {
        // Without a meta line there is no status icon either.
        statusIcon->deleteLater();
    }
}

// From 600 upwards the limit is a fixed 520; below that it is 82 percent, rounded down: 375 gives
// 307.5, so 307.
int ChatBubble::maxBubbleWidth(int screenWidth)
{
    return screenWidth >= 600 ? 520 : int(std::floor(screenWidth * 0.82));
}

KitTextStyle ChatBubble::metaStyle(const QWidget *context, bool mine)
{
    return homeFont(500, mine ? ChatColors::ownMeta : AppColor::textMutedColor(context), 10.5 * learnScale());
}

// Empty parts are left out together with their separator. With both empty the result is an empty
// string, which the constructor reads as "no meta line".
QString ChatBubble::metaText(const QString &sender, const QString &time)
{
    QStringList parts;
    if (!sender.isEmpty())
        parts << sender;
    if (!time.isEmpty())
        parts << time;
    return parts.join(QStringLiteral(" · "));
}

// The bubble takes over the icon: it becomes a child, or is deleted when there is no meta label.
// The icon it replaces is deleted later rather than at once, and passing the current icon again
// does not delete it.
void ChatBubble::setStatusIcon(QWidget *icon)
{
    if (m_statusIcon && m_statusIcon != icon)
        m_statusIcon->deleteLater();
    m_statusIcon = nullptr;
    if (!icon)
        return;
    if (!m_meta) {
        icon->deleteLater();
        return;
    }
    icon->setParent(this);
    m_statusIcon = icon;
    // The cache is keyed by widths only, which a new icon does not change. Without this reset the
    // call to resizeEvent() below would place the icon by the old geometry.
    m_cache.reset();
    icon->show();
    resizeEvent(nullptr);
    update();
}

// Takes the width of the surrounding window, so the bubble limit follows a resized window. A
// bubble without a parent is its own window and would measure itself, hence the test against this;
// it then uses the primary screen, or 375 when there is none.
int ChatBubble::_screenWidth() const
{
    if (const QWidget *top = window(); top && top != this && top->width() > 0)
        return top->width();
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        return screen->geometry().width();
    return 375;
}

ChatBubble::Geometry ChatBubble::_geometry(int width) const
{
    // A long list asks every bubble for its height on each layout pass: answer from the last reckoning.
    const int screen = _screenWidth();
    // Valid only while both widths match. Changes to the content or the icon don't show in this
    // key, so whoever makes them must reset m_cache.
    if (m_cache && m_cacheWidth == width && m_cacheScreen == screen)
        return *m_cache;
    m_cache = _reckon(width, screen);
    m_cacheWidth = width;
    m_cacheScreen = screen;
    return *m_cache;
}

// Collects the sizes of the live child widgets and hands them to arrange(), which does the
// arithmetic without touching a widget. The content's height is passed as a function because the
// final content width is known only there.
ChatBubble::Geometry ChatBubble::_reckon(int width, int screen) const
{
    Parts parts;
    parts.mine = m_mine;
    if (m_content) {
        QSize hint = m_content->sizeHint();
        // A content of fixed size (a picture) asks for that size.
        if (m_content->minimumWidth() > 0 && m_content->minimumWidth() == m_content->maximumWidth())
            hint.setWidth(m_content->minimumWidth());
        // A widget with no hint of its own reports -1 by -1; expanding that to the minimum size
        // keeps negative numbers out of the arithmetic.
        if (!hint.isValid())
            hint = hint.expandedTo(m_content->minimumSize());
        parts.contentWidth = hint.width();
        const QWidget *content = m_content;
        parts.contentHeight = [content, hint](int w) {
            int h = 0;
            if (content->hasHeightForWidth())
                h = content->heightForWidth(w);
            else if (content->minimumHeight() > 0 && content->minimumHeight() == content->maximumHeight())
                h = content->minimumHeight(); // a fixed size, such as a picture sized to its proportions
            else
                h = hint.height();
            // A height of zero or less counts as no answer, and the hint's height is used instead.
            return h <= 0 ? hint.height() : h;
        };
    }
    if (m_meta) {
        parts.meta = m_meta->sizeHint();
        if (m_statusIcon)
            parts.icon = m_statusIcon->sizeHint();
    }
    return arrange(parts, width, screen);
}

// Example, mine, with scaled() leaving numbers unchanged: width 360, screen 375, content 200 by
// 20, meta 60 by 12, icon 13 by 13. The limit is 307, so the inner limit is 283. The meta row is
// 60 + 4 + 13 = 77 wide and 13 high. The bubble becomes 224 wide and 9 + 20 + 4 + 13 + 9 = 55
// high, starts at x 136, and the widget's height is 63.
ChatBubble::Geometry ChatBubble::arrange(const Parts &parts, int width, int screenWidth)
{
    Geometry g;
    const int padH = scaled(kBubblePadH);
    const int padV = scaled(kBubblePadV);
    const int maxBubble = std::min(width, maxBubbleWidth(screenWidth));
    // At least 1, so that a very narrow widget still gives the clamp below a lower bound that is
    // not above the upper one.
    const int maxInner = std::max(1, maxBubble - 2 * padH);

    int contentW = 0;
    int contentH = 0;
    if (parts.contentHeight) {
        contentW = std::clamp(parts.contentWidth, 1, maxInner);
        contentH = parts.contentHeight(contentW);
    }
    // A default QSize is invalid, which is how a missing label or icon is recognised. An icon
    // counts only together with a label.
    const bool hasMeta = parts.meta.isValid();
    const bool hasIcon = hasMeta && parts.icon.isValid();
    int metaW = 0;
    int metaH = 0;
    if (hasMeta) {
        metaW = parts.meta.width();
        metaH = parts.meta.height();
        if (hasIcon) {
            metaW += scaled(kIconGap) + parts.icon.width();
            metaH = std::max(metaH, parts.icon.height());
        }
    }
    // The wider of content and meta row decides, up to the limit, so a one-word message still gets
    // a bubble wide enough for its sender and time.
    const int innerW = std::min(maxInner, std::max(contentW, metaW));
    const int innerH = contentH + (hasMeta ? scaled(kMetaGap) + metaH : 0);
    const int bubbleW = innerW + 2 * padH;
    const int bubbleH = innerH + 2 * padV;
    // Own bubbles are pushed against the right edge and the others start at 0; the widget itself
    // spans the full width in both cases.
    const int left = parts.mine ? width - bubbleW : 0;
    g.bubble = QRect(left, 0, bubbleW, bubbleH);
    g.content = QRect(left + padH, padV, contentW, contentH);
    if (hasMeta) {
        const int metaTop = padV + contentH + scaled(kMetaGap);
        const int labelW = std::min(parts.meta.width(), innerW - (hasIcon ? parts.icon.width() : 0));
        // The meta line sits at the bubble's trailing edge.
        const int metaLeft = left + padH + innerW - std::min(innerW, metaW);
        g.meta = QRect(metaLeft, metaTop, labelW, metaH);
        if (hasIcon)
            g.icon = QRect(metaLeft + labelW + scaled(kIconGap), metaTop + (metaH - parts.icon.height()) / 2,
                parts.icon.width(), parts.icon.height());
    }
    g.height = bubbleH + scaled(kGapBelow);
    return g;
}

QRect ChatBubble::bubbleRect() const
{
    return _geometry(width()).bubble;
}

// Before the first layout the width may be tiny, and wrapping text to it would give a huge height;
// 200 is the least width reckoned with.
QSize ChatBubble::sizeHint() const
{
    const int w = std::max(width(), 200);
    return QSize(w, _geometry(w).height);
}

// A zero minimum lets a layout narrow the bubble below its content's wishes; the text then wraps
// through heightForWidth.
QSize ChatBubble::minimumSizeHint() const
{
    return QSize(0, 0);
}

int ChatBubble::heightForWidth(int width) const
{
    return _geometry(width).height;
}

bool ChatBubble::event(QEvent *event)
{
    // The content changed its size (a picture that loaded): place everything again.
    if (event->type() == QEvent::LayoutRequest) {
        // The bubble has no QLayout, so Qt posts this event to it when a child's size hint
        // changes. The cache has to go first, because both updateGeometry() and resizeEvent() lead
        // back to _geometry(), which would repeat the old height.
        m_cache.reset();
        updateGeometry();
        resizeEvent(nullptr);
        update();
    }
    return QWidget::event(event);
}

// The event argument is not read, which is what allows setStatusIcon() and event() to call this
// with a null pointer. Keep it that way if the body grows.
void ChatBubble::resizeEvent(QResizeEvent *)
{
    const Geometry g = _geometry(width());
    if (m_content)
        m_content->setGeometry(g.content);
    if (m_meta)
        m_meta->setGeometry(g.meta);
    if (m_statusIcon)
        m_statusIcon->setGeometry(g.icon);
}

void ChatBubble::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintBox(painter, _geometry(width()).bubble, m_mine, this);
}

// The corner with radius 5 instead of 16 points to the writer's side: bottom right for own
// messages, bottom left for the others. The painter may belong to a caller, so its state is saved
// and restored.
void ChatBubble::paintBox(QPainter &painter, const QRect &bubble, bool mine, const QWidget *context)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset centres the 1 pixel outline on whole pixels, so it stays sharp and
    // isn't cut off at the widget's edge.
    const QRectF box = QRectF(bubble).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal r = 16;
    const qreal tail = 5;
    const QPainterPath path = mine ? roundedBox(box, r, r, tail, r) : roundedBox(box, r, r, r, tail);
    // The shadow goes under the box and so must be painted first. The dark theme has none.
    if (!AppColor::isDark(context))
        KitShadowPainter::paint(painter, box, r,
            { KitShadowLayer { AppColor::shadowColor(context, 0.04), QPointF(0, 1), 3 } });
    if (mine) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(ChatColors::navy);
    } else {
        painter.setPen(QPen(AppColor::borderColor(context), 1));
        painter.setBrush(AppColor::surfaceColor(context));
    }
    painter.drawPath(path);
    painter.restore();
}

// ---- Status icon ----

ChatStatusIcon::ChatStatusIcon(bool doubleTick, const QColor &color, QWidget *parent)
    : QWidget(parent)
    , m_double(doubleTick)
    , m_color(color)
{
    setObjectName(QStringLiteral("chatStatusIcon"));
    setAccessibleName(accessibleText(doubleTick));
    setFixedSize(sizeHint());
}

QSize ChatStatusIcon::iconSize()
{
    const int side = scaled(13);
    return QSize(side, side);
}

QString ChatStatusIcon::accessibleText(bool doubleTick)
{
    return doubleTick ? QStringLiteral("Delivered") : QStringLiteral("Sent");
}

QSize ChatStatusIcon::sizeHint() const
{
    return iconSize();
}

// The icon is drawn as large as the box is wide, so the box should be square, as iconSize() is.
void ChatStatusIcon::paintTick(QPainter &painter, const QRectF &box, bool doubleTick, const QColor &color)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    KitIcon(doubleTick ? IconName::doneAll : IconName::done).paint(painter, box, box.width(), color);
    painter.restore();
}

void ChatStatusIcon::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintTick(painter, QRectF(rect()), m_double, m_color);
}

// ---- Day divider ----

namespace {

// Both sizeFor() and paintPill() measure with this font; a different font in one of them would
// make the painted pill disagree with the reserved height. Only the font is taken, so the colour
// passed here has no effect.
QFont dividerFont()
{
    return homeFont(600, AppColor::textSecondaryColor(), 11.5 * learnScale()).font();
}

} // namespace

DayDivider::DayDivider(const QString &label, QWidget *parent)
    : QWidget(parent)
    , m_label(label)
{
    setObjectName(QStringLiteral("dayDivider"));
    setAccessibleName(label);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(sizeHint().height());
}

QSize DayDivider::sizeHint() const
{
    return sizeFor(m_label);
}

// The height is that of the pill plus 10 above and below. With a text height of 14 and scaled()
// leaving numbers unchanged, the pill is 22 high and the divider 42.
QSize DayDivider::sizeFor(const QString &label)
{
    const QFontMetricsF metrics(dividerFont());
    const int pillH = int(std::ceil(metrics.height())) + scaled(8);
    return QSize(int(metrics.horizontalAdvance(label)) + scaled(24), pillH + 2 * scaled(10));
}

void DayDivider::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintPill(painter, rect(), m_label, this);
}

// Centres the pill in the given box whatever its size. The pill height repeats the formula in
// sizeFor(), so the two must change together.
void DayDivider::paintPill(QPainter &painter, const QRect &box, const QString &label, const QWidget *context)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QFont font = dividerFont();
    const QFontMetricsF metrics(font);
    const qreal pillW = metrics.horizontalAdvance(label) + scaled(24);
    const qreal pillH = std::ceil(metrics.height()) + scaled(8);
    const QRectF pill(box.x() + (box.width() - pillW) / 2, box.y() + (box.height() - pillH) / 2, pillW, pillH);
    painter.setPen(QPen(AppColor::borderColor(context), 1));
    painter.setBrush(AppColor::surfaceColor(context));
    painter.drawRoundedRect(pill.adjusted(0.5, 0.5, -0.5, -0.5), pillH / 2, pillH / 2);
    painter.setFont(font);
    painter.setPen(AppColor::textSecondaryColor(context));
    painter.drawText(pill, Qt::AlignCenter, label);
    painter.restore();
}

// ---- Round icon button ----

RoundIconButton::RoundIconButton(const KitIcon &icon, const QString &tooltip, std::function<void()> onTap,
    QWidget *parent)
    : QAbstractButton(parent)
    , m_icon(icon)
    , m_ripple(new KitRipple(this))
{
    setObjectName(QStringLiteral("roundIconButton"));
    setPlainToolTip(this, tooltip);
    setAccessibleName(tooltip);
    setFixedSize(sizeHint());
    // The handler looks up m_onTap at the moment of the click, so setOnTap() can replace the
    // action without connecting again.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_onTap)
            m_onTap();
    });
    setOnTap(std::move(onTap));
}

void RoundIconButton::setOnTap(std::function<void()> onTap)
{
    // An empty function is the one sign of "no action": it disables the button, restores the arrow
    // cursor and, through paintEvent(), mutes the icon.
    m_onTap = std::move(onTap);
    // Disabled without an action; Qt still shows the tooltip of a disabled widget.
    setEnabled(bool(m_onTap));
    setCursor(m_onTap ? Qt::PointingHandCursor : Qt::ArrowCursor);
    update();
}

QSize RoundIconButton::sizeHint() const
{
    const int side = scaled(40);
    return QSize(side, side);
}

void RoundIconButton::mousePressEvent(QMouseEvent *event)
{
    if (m_onTap)
        m_ripple->press(event->position());
    QAbstractButton::mousePressEvent(event);
}

void RoundIconButton::mouseReleaseEvent(QMouseEvent *event)
{
    // Released without a check of m_onTap, unlike the press, so that a ripple already begun also
    // ends if the action is taken away while the button is held.
    m_ripple->release();
    QAbstractButton::mouseReleaseEvent(event);
}

void RoundIconButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(AppColor::borderColor(this), 1));
    painter.setBrush(AppColor::surfaceColor(this));
    painter.drawEllipse(box);
    // The ripple would otherwise spread over the whole square widget; the clip holds it inside the
    // circle.
    QPainterPath clip;
    clip.addEllipse(box);
    m_ripple->paint(painter, clip, withAlpha(AppColor::textPrimaryColor(this), 0.10));
    const QColor ink = m_onTap ? AppColor::textSecondaryColor(this) : AppColor::textMutedColor(this);
    m_icon.paint(painter, box, scaled(21), ink);
}

// ---- Composer ----

namespace {

// The field's look: muted fill, radius 22, a navy outline while focused.
class ComposerFieldFrame : public QWidget
{
public:
    // The layout makes the field a child of this frame, and its margins are the only padding
    // around the text. ChatComposer::_fitHeight() reads the same margins back to size the frame.
    explicit ComposerFieldFrame(QPlainTextEdit *field)
        : m_field(field)
    {
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(scaled(14), scaled(7), scaled(10), scaled(7));
        layout->addWidget(field);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setBrush(AppColor::surfaceMutedColor(this));
        // The outline depends on the field's focus, and a focus change there does not repaint this
        // parent by itself; the composer's event filter asks for that update.
        if (m_field->hasFocus())
            painter.setPen(QPen(ChatColors::navy, 1));
        else
            painter.setPen(Qt::NoPen);
        // Capped at half the height so that a low field becomes a clean pill: a box 43 high uses
        // 21.5, while one 70 high uses the full 22.
        const qreal radius = std::min<qreal>(22, box.height() / 2);
        painter.drawRoundedRect(box, radius, radius);
    }

private:
    QPlainTextEdit *m_field;
};

// The round navy send button.
class SendButton : public QAbstractButton
{
public:
    SendButton()
    {
        setObjectName(QStringLiteral("chatSendButton"));
        setAccessibleName(QStringLiteral("Send"));
        setToolTip(QStringLiteral("Send"));
        setCursor(Qt::PointingHandCursor);
        setFixedSize(scaled(44), scaled(44));
        // Reached with Tab; a click leaves the keyboard in the field, so the next message can be typed.
        setFocusPolicy(Qt::TabFocus);
    }
    // While this is set the send icon is not painted, leaving the circle free for the spinner on
    // top. Changing it needs an update() call, as setSending() does.
    bool busy = false;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(isDown() ? ChatColors::navy.lighter(130) : ChatColors::navy);
        painter.drawEllipse(QRectF(rect()));
        // Both horizontal edges move by 2, which shifts the icon to the right without changing its
        // size.
        if (!busy)
            KitIcon(IconName::send, true).paint(painter, QRectF(rect()).adjusted(2, 0, 2, 0), scaled(20), Qt::white);
    }
};

} // namespace

// The line limits are put in order before use: minLines is at least 1 and maxLines at least
// minLines, so 3 and 2 become 3 and 3. shownLines() needs this for its clamp.
ChatComposer::ChatComposer(QTextDocument *controller, const QString &hint, std::function<void()> onSend,
    const QList<QWidget *> &leading, bool sending, bool autofocus, std::function<void(QString)> onChanged,
    int minLines, int maxLines, QWidget *parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_onSend(std::move(onSend))
    , m_onChanged(std::move(onChanged))
    , m_minLines(std::max(1, minLines))
    , m_maxLines(std::max(std::max(1, minLines), maxLines))
    , m_sending(sending)
{
    Q_UNUSED(autofocus)
    setObjectName(QStringLiteral("chatComposer"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    m_field = new QPlainTextEdit;
    m_field->setObjectName(QStringLiteral("chatComposerField"));
    if (controller) {
        // QPlainTextEdit refuses a document whose layout is not a QPlainTextDocumentLayout, so
        // another layout is replaced before setDocument(). The field does not take ownership of
        // the document; the caller must keep it alive as long as the field uses it.
        if (!qobject_cast<QPlainTextDocumentLayout *>(controller->documentLayout()))
            controller->setDocumentLayout(new QPlainTextDocumentLayout(controller));
        m_field->setDocument(controller);
    }
    m_field->setPlaceholderText(hint);
    m_field->setAccessibleName(hint);
    m_field->setFrameShape(QFrame::NoFrame);
    m_field->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_field->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_field->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_field->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // Tab moves on to the next control instead of typing a tab character; the send button relies
    // on this to be reached from the field.
    m_field->setTabChangesFocus(true);
    // _fitHeight() counts text lines plus 4 pixels and knows nothing of a document margin. This
    // has to come after setDocument(), since the margin belongs to the document in use.
    m_field->document()->setDocumentMargin(0);
    const KitTextStyle typed = homeFont(500, AppColor::textPrimaryColor(this), 14 * learnScale(), 1.35);
    m_field->setFont(typed.font());
    QPalette palette = m_field->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Text, typed.color);
    palette.setColor(QPalette::PlaceholderText, AppColor::textMutedColor(this));
    m_field->setPalette(palette);
    m_field->setAutoFillBackground(false);
    m_field->viewport()->setAutoFillBackground(false);
    // The program's root style sheet pads every plain text edit; this field's frame gives the padding,
    // so the field itself has none (otherwise its one-line height leaves no room for the text).
    m_field->setStyleSheet(
        QStringLiteral("QPlainTextEdit { background: transparent; border: none; padding: 0px; border-radius: 0px; }"));
    m_field->installEventFilter(this);
    if (maxLines <= 1) {
        // One line: Return sends instead of starting a new line.
        m_field->setLineWrapMode(QPlainTextEdit::NoWrap);
        m_field->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
    // Runs for typing and for changes made to the document by code. The height is fitted first, so
    // the callback already finds the new size.
    connect(m_field, &QPlainTextEdit::textChanged, this, [this] {
        _fitHeight();
        if (m_onChanged)
            m_onChanged(m_field->toPlainText());
    });
    m_fieldFrame = new ComposerFieldFrame(m_field);

    auto *send = new SendButton;
    m_send = send;
    // The spinner is a child of the button, centred by hand because the button has no layout. It
    // lets mouse events through, so it does not cover the button's click area.
    m_spinner = new Spinner(Qt::white, 2, scaled(20), Spinner::Motion::steady, 1, send);
    m_spinner->setFixedSize(scaled(20), scaled(20));
    m_spinner->move((send->width() - m_spinner->width()) / 2, (send->height() - m_spinner->height()) / 2);
    m_spinner->setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(send, &QAbstractButton::clicked, this, [this] {
        if (!m_sending && m_onSend)
            m_onSend();
    });

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(scaled(12), scaled(10), scaled(12), scaled(10));
    row->setSpacing(0);
    // Everything in the row is aligned to the bottom, so the leading buttons and the send button
    // stay beside the last line as the field grows upwards.
    for (QWidget *each : leading) {
        row->addWidget(each, 0, Qt::AlignBottom);
        row->addSpacing(scaled(8));
    }
    row->addWidget(m_fieldFrame, 1, Qt::AlignBottom);
    row->addSpacing(scaled(8));
    row->addWidget(send, 0, Qt::AlignBottom);

    // m_sending already holds this value, so the call sets up the look and leaves the focus memory
    // alone. It must come after the field, the button and the spinner exist.
    setSending(sending);
    _fitHeight();
}

// The order matters: the focus is noted before the field is disabled, refocus is worked out before
// m_sending is overwritten, and the focus is given back after the field is enabled, since a
// disabled widget can't take it. A repeated call with true does not overwrite the noted focus.
void ChatComposer::setSending(bool sending)
{
    // The disabled field loses the keyboard focus; it gets it back when sending ends.
    if (sending && !m_sending)
        m_focusBeforeSending = m_field->hasFocus();
    const bool refocus = !sending && m_sending && m_focusBeforeSending;
    m_sending = sending;
    m_field->setReadOnly(sending);
    m_field->setEnabled(!sending);
    if (refocus)
        m_field->setFocus();
    // The cast holds because the constructor only ever stores a SendButton in m_send.
    auto *send = static_cast<SendButton *>(m_send);
    send->busy = sending;
    send->setEnabled(!sending);
    send->setCursor(sending ? Qt::ArrowCursor : Qt::PointingHandCursor);
    m_spinner->setVisible(sending);
    send->update();
}

// Counts lines as wrapped on screen, not paragraphs. A block that has not been laid out yet
// reports no lines and counts as one. With limits 1 and 5, seven lines give 5 and the rest is
// reached by scrolling.
int ChatComposer::shownLines() const
{
    QTextDocument *doc = m_field->document();
    int lines = 0;
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next())
        lines += block.layout() && block.layout()->lineCount() > 0 ? block.layout()->lineCount() : 1;
    return std::clamp(lines, m_minLines, m_maxLines);
}

// With scaled() leaving numbers unchanged and a line spacing of 18.2, a line counts as 19. Three
// lines give a field of 61 and a frame of 75 with its margins of 7 and 7. One line gives 23 and
// 37, raised to 44, the height of the send button.
void ChatComposer::_fitHeight()
{
    const QFontMetricsF metrics(m_field->font());
    const qreal lineHeight = std::ceil(metrics.lineSpacing());
    const int fieldH = int(std::ceil(lineHeight * shownLines())) + 4;
    m_field->setFixedHeight(fieldH);
    const QMargins margins = m_fieldFrame->layout()->contentsMargins();
    m_fieldFrame->setFixedHeight(std::max(scaled(44), fieldH + margins.top() + margins.bottom()));
}

bool ChatComposer::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_field) {
        if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)
            m_fieldFrame->update();
        // A filter sees the event before the field does, so the text is still wrapped to the old
        // width here. The queued call counts the lines after the field has wrapped them anew.
        if (event->type() == QEvent::Resize)
            QMetaObject::invokeMethod(this, [this] { _fitHeight(); }, Qt::QueuedConnection);
        if (event->type() == QEvent::KeyPress && m_maxLines <= 1) {
            const auto *key = static_cast<QKeyEvent *>(event);
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                if (!m_sending && m_onSend)
                    m_onSend();
                // The key is swallowed even while sending or without an action, so a single-line
                // field never gets a line break from Return or Enter.
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ChatComposer::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), AppColor::surfaceColor(this));
    painter.fillRect(QRect(0, 0, width(), 1), AppColor::borderColor(this));
}

// ---- Inbox row ----

QString InboxRow::badgeText(int unreadCount)
{
    // Zero and negative counts give an empty text, which the row's constructor takes as "no
    // badge".
    return unreadCount > 0 ? QString::number(unreadCount) : QString();
}

// The light theme uses the ready-made tint; the dark one derives the fill from the tone at 20
// percent, so the tint has no effect there.
QColor InboxRow::tileFill(const QColor &tone, const QColor &tint, bool dark)
{
    return dark ? withAlpha(tone, 0.20) : tint;
}

namespace {

class InboxTile : public QWidget
{
public:
    InboxTile(const KitIcon &icon, const QColor &tone, const QColor &tint, const QString &imageUrl)
        : m_icon(icon)
        , m_tone(tone)
        , m_tint(tint)
    {
        setFixedSize(scaled(44), scaled(44));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // A URL made of spaces only counts as none, and the tile then keeps to its icon.
        if (!imageUrl.trimmed().isEmpty()) {
            // The icon stands in while the picture loads and when it fails.
            auto *image = homeImage(imageUrl.trimmed(), nullptr);
            image->setParent(this);
            image->setGeometry(rect());
            image->setAttribute(Qt::WA_TransparentForMouseEvents);
            // A child widget paints over its parent and is not cut by the parent's rounded shape,
            // so the picture needs its own mask with the tile's radius of 14.
            QPainterPath clip;
            clip.addRoundedRect(QRectF(rect()), 14, 14);
            image->setMask(QRegion(clip.toFillPolygon().toPolygon()));
        }
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(InboxRow::tileFill(m_tone, m_tint, AppColor::isDark(this)));
        painter.drawRoundedRect(QRectF(rect()), 14, 14);
        m_icon.paint(painter, QRectF(rect()), scaled(22), m_tone);
    }

private:
    KitIcon m_icon;
    QColor m_tone;
    QColor m_tint;
};

class UnreadBadge : public QWidget
{
public:
    explicit UnreadBadge(const QString &text)
        : m_text(text)
        , m_style(homeFont(800, Qt::white, 10.5 * learnScale(), 1.0))
    {
        setObjectName(QStringLiteral("unreadBadge"));
        setAccessibleName(text);
        const QFontMetricsF metrics(m_style.font());
        // At least as wide as high, so a single digit sits in a circle. A text 7 wide would need
        // 19 and gets 20; one 20 wide gets 32.
        setFixedSize(std::max(20, int(std::ceil(metrics.horizontalAdvance(text))) + 12), 20);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(ChatColors::unread);
        painter.drawRoundedRect(QRectF(rect()), 10, 10);
        painter.setFont(m_style.font());
        painter.setPen(Qt::white);
        painter.drawText(QRectF(rect()), Qt::AlignCenter, m_text);
    }

private:
    QString m_text;
    KitTextStyle m_style;
};

} // namespace

InboxRow::InboxRow(const KitIcon &icon, const QColor &tone, const QColor &tint, const QString &title, QWidget *subtitle,
    const QString &time, int unreadCount, const QString &imageUrl, std::function<void()> onTap, QWidget *parent)
    : QAbstractButton(parent)
    , m_title(title)
    , m_ripple(new KitRipple(this))
{
    setObjectName(QStringLiteral("inboxRow"));
    setAccessibleName(title);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The row keeps its own copy of the action, and without one the click is simply not connected.
    if (onTap)
        connect(this, &QAbstractButton::clicked, this, [onTap] { onTap(); });
    const double s = learnScale();
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(scaled(12), scaled(12), scaled(12), scaled(12));
    row->setSpacing(scaled(12));
    row->addWidget(new InboxTile(icon, tone, tint, imageUrl), 0, Qt::AlignVCenter);
    auto *lines = new QVBoxLayout;
    lines->setSpacing(scaled(4));
    auto *first = new QHBoxLayout;
    first->setSpacing(scaled(8));
    auto *titleLabel = new KitLabel(title, homeFont(700, AppColor::textPrimaryColor(), 14 * s));
    // Ignored keeps a long title from widening the row: the label takes whatever width the time
    // leaves over.
    titleLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    first->addWidget(titleLabel, 1);
    if (!time.isEmpty())
        first->addWidget(new KitLabel(time, homeFont(500, AppColor::textMutedColor(), 11 * s)));
    lines->addLayout(first);
    auto *second = new QHBoxLayout;
    second->setSpacing(scaled(8));
    if (subtitle)
        second->addWidget(subtitle, 1);
    else
        second->addStretch(1);
    if (const QString badge = badgeText(unreadCount); !badge.isEmpty())
        second->addWidget(new UnreadBadge(badge));
    lines->addLayout(second);
    row->addLayout(lines, 1);
    // Clicks on the labels, the tile or the subtitle must reach the row itself. This has to follow
    // addLayout(), which makes the labels children of the row; a widget added later would need the
    // attribute set separately.
    for (QWidget *child : findChildren<QWidget *>())
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
}

// The vertical policy is fixed, so this height is the one the row gets; it comes from the layout,
// as the button base class does not ask it.
QSize InboxRow::sizeHint() const
{
    return layout() ? layout()->sizeHint() : QSize(320, 68);
}

void InboxRow::mousePressEvent(QMouseEvent *event)
{
    m_ripple->press(event->position());
    QAbstractButton::mousePressEvent(event);
}

void InboxRow::mouseReleaseEvent(QMouseEvent *event)
{
    m_ripple->release();
    QAbstractButton::mouseReleaseEvent(event);
}

void InboxRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0, 0, 0, -1);
    kitPaintDecoration(painter, box, learnCard(this, 16), true);
    // Same box and radius as the card, so the ripple ends at its rounded corners. Children are
    // painted after this, which keeps the texts above the ripple.
    QPainterPath clip;
    clip.addRoundedRect(box, 16, 16);
    m_ripple->paint(painter, clip, withAlpha(AppColor::textPrimaryColor(this), 0.08));
}

// ---- Initials avatar ----

QString InitialsAvatar::initials(const QString &name)
{
    // The first letters of the first and last words, with words between them skipped: "anna maria
    // berg" gives "AB" and "anna" gives "A". A blank name gives "S", so the result is never empty.
    const QStringList parts = name.trimmed().split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    QString result;
    if (parts.isEmpty())
        result = QStringLiteral("S");
    else if (parts.size() == 1)
        result = parts.first().left(1);
    else
        result = parts.first().left(1) + parts.last().left(1);
    return result.toUpper();
}

// The result depends on the name alone, with no random seed, so a name keeps its colours from one
// run to the next. Overflow of the unsigned sum wraps around and is part of the method.
quint32 InitialsAvatar::nameHash(const QString &name)
{
    // Jenkins' one-at-a-time hash over the UTF-16 units, kept to 30 bits.
    quint32 hash = 0;
    for (const QChar unit : name) {
        hash += unit.unicode();
        hash += hash << 10;
        hash ^= hash >> 6;
    }
    hash += hash << 3;
    hash ^= hash >> 11;
    hash += hash << 15;
    hash &= 0x3FFFFFFF;
    // Zero is replaced by 1, so the range is 1 to 2^30 - 1; an empty name, whose sum stays 0,
    // gives 1.
    return hash == 0 ? 1 : hash;
}

InitialsAvatar::Pair InitialsAvatar::pair(const QString &name)
{
    static const Pair palette[] = {
        { PhonePalette::blueTint, PhonePalette::blue },
        { PhonePalette::pinkTint, PhonePalette::pink },
        { PhonePalette::successTint, PhonePalette::success },
        { PhonePalette::amberTint, PhonePalette::amberDark },
        { PhonePalette::violetTint, PhonePalette::violet },
    };
    // The divisor must match the number of palette entries. An empty name hashes to 1 and gets the
    // pink pair. Adding or reordering entries changes the colours of existing names.
    return palette[nameHash(name) % 5];
}

InitialsAvatar::InitialsAvatar(const QString &name, qreal size, bool admin, QWidget *parent)
    : PhoneAvatar(
          scaled(size),
          [name, admin](const QWidget *self) {
              // Name and role are captured by value, so the function does not depend on the
              // constructor's arguments staying alive. An admin returns early with a shield and no
              // font, as no letters are set for one. Otherwise the letter size follows the avatar:
              // a width of 40 gives 15.2.
              PhoneAvatar::Look look;
              if (admin) {
                  look.ground = ChatColors::navy;
                  look.icon = IconName::shield;
                  look.ink = Qt::white;
                  return look;
              }
              const Pair colours = pair(name);
              look.ground = colours.fill;
              look.ink = colours.ink;
              look.font = homeFont(800, colours.ink, 0.38 * self->width(), 1.0).font();
              return look;
          },
          parent)
{
    setObjectName(QStringLiteral("initialsAvatar"));
    setAccessibleName(admin ? QStringLiteral("Admin") : name.trimmed());
    if (!admin)
        setLetters(initials(name));
}
