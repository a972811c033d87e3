/*
 * Paints the small widgets of the shell's sidebar, search field and support notes by hand, on top
 * of plain Qt widgets and buttons. Constructors fix sizes and build child layouts, and the paint
 * handlers then derive the look from a few members such as the active, hover and badge values, so
 * a change to one of those has to be followed by update(). The logo tile also depends on a decode
 * running elsewhere: it paints bare, waits on the shared future and repaints when that finishes.
 * The search box draws its frame from the focus of its inner field, which it follows through an
 * event filter.
 */
#include "shell_widgets.h"

#include "app/desktop/kit/desktop_indicators.h"
#include "app/desktop/kit/desktop_theme.h"
#include "app/widget/kit/app_logo.h"
#include "app/widget/kit/label.h"
#include "platform/display/plain_tool_tip.h"

#include <QEvent>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Colour of the icon and title of a navigation tile that is not active.
constexpr QRgb kLavender = 0xFFB9BCE8;

// Draws its hint on the baseline typed text takes. QLineEdit places the hint by the font's metrics
// and lifts typed text by its layout's taller ascent, a few pixels apart for the kit's fonts.
class BaselineHintField : public QLineEdit
{
public:
    BaselineHintField()
    {
        // Read before _hideOwnHint() runs, because that call makes the palette's placeholder
        // colour transparent and the hint would then be drawn invisibly.
        m_hintColor = palette().color(QPalette::PlaceholderText);
        _hideOwnHint();
    }

protected:
    // A style sheet up the tree re-polishes the field and hands it a palette whose placeholder colour
    // is visible again: Qt would then draw its own hint a few pixels below ours.
    void changeEvent(QEvent *event) override
    {
        QLineEdit::changeEvent(event);
        // The setPalette() call in _hideOwnHint() raises a PaletteChange of its own and lands here
        // again; the early return there ends the loop.
        if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
            _hideOwnHint();
    }

    void paintEvent(QPaintEvent *event) override
    {
        // The base class still draws the text, selection and cursor; its own hint comes out
        // transparent, so only the one below is seen.
        QLineEdit::paintEvent(event);
        if (!text().isEmpty() || placeholderText().isEmpty())
            return;
        // Typed text's line starts at the cursor's top and its baseline lies the font's ascent below.
        const QRect cursor = cursorRect();
        const qreal left = cursor.center().x();
        // The hint gets the room from the cursor to the field's right edge and ends in an ellipsis
        // when it is longer.
        const QString shown = fontMetrics().elidedText(placeholderText(), Qt::ElideRight, int(width() - left));
        QPainter painter(this);
        painter.setPen(m_hintColor);
        painter.drawText(QPointF(left, cursor.top() + fontMetrics().ascent()), shown);
    }

private:
    void _hideOwnHint()
    {
        const QColor ink = QColor::fromRgba(DesktopColors::ink);
        // Nothing to do once both colours are in place. Besides saving work this stops the
        // recursion through changeEvent(), so any colour set below must also be tested here.
        if (palette().color(QPalette::PlaceholderText) == QColor(Qt::transparent) && palette().color(QPalette::Text) == ink)
            return;
        QPalette palette = this->palette();
        palette.setColor(QPalette::Text, ink);
        palette.setColor(QPalette::PlaceholderText, Qt::transparent); // the hint is ours to draw
        setPalette(palette);
    }

    // The placeholder colour as it was at construction; later palette changes do not reach it.
    QColor m_hintColor;
};

// The logo scaled once per size: the sidebar that shows it is rebuilt whenever the purchases or the
// profile change. Null while the source is still being decoded (or could not be read).
QPixmap scaledLogo(const QSize &pixelSize)
{
    // Keyed by device pixels, so screens with different scaling get their own entry: a 30 px box
    // is 30x30 at ratio 1 and 60x60 at ratio 2.
    const QString key = QStringLiteral("shellLogo/%1x%2").arg(pixelSize.width()).arg(pixelSize.height());
    QPixmap scaled;
    if (QPixmapCache::find(key, &scaled))
        return scaled;
    const QFuture<QImage> source = appLogo();
    // The order matters: result() blocks until the future is finished, which would stall painting.
    // A null answer is not cached, so a later paint tries again.
    if (!source.isFinished() || source.result().isNull())
        return QPixmap();
    scaled = QPixmap::fromImage(source.result().scaled(pixelSize, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    QPixmapCache::insert(key, scaled);
    return scaled;
}

} // namespace

ShellLogoTile::ShellLogoTile(int size, QWidget *parent)
    : QWidget(parent)
    , m_size(size)
{
    setFixedSize(size, size);
    setAccessibleName(QStringLiteral("Kestovar logo"));
    prepare();
}

void ShellLogoTile::prepare()
{
    appLogo();
}

bool ShellLogoTile::isPrepared()
{
    return appLogo().isFinished();
}

void ShellLogoTile::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(rect(), m_size * 0.26, m_size * 0.26);
    // The white margin around the logo. A 40 px tile gets qRound(4.8) = 5 on each side, which
    // leaves a 30 px box.
    const int inset = qRound(m_size * 0.12);
    const QRect box = rect().adjusted(inset, inset, -inset, -inset);
    const QPixmap scaled = scaledLogo(box.size() * devicePixelRatioF());
    // Paints can come many times during the decode, and m_waiting keeps them to one watcher. A
    // decode that finished without an image fails the isPrepared() test, so an unreadable logo
    // does not cause endless repaints.
    if (scaled.isNull() && !isPrepared() && !m_waiting) {
        // Painted again once the worker is done.
        m_waiting = true;
        // The tile owns the watcher, so a tile destroyed during the decode takes it along and the
        // lambda never runs on a dead object.
        auto *watcher = new QFutureWatcher<QImage>(this);
        connect(watcher, &QFutureWatcher<QImage>::finished, this, [this, watcher] {
            watcher->deleteLater();
            m_waiting = false;
            update();
        });
        // Set after connecting, so the finished signal cannot be missed, even if the decode ended
        // in the meantime.
        watcher->setFuture(appLogo());
    }
    if (!scaled.isNull()) {
        // The ratio is set on a copy; the cached pixmap stays at ratio 1.
        QPixmap shown = scaled;
        shown.setDevicePixelRatio(devicePixelRatioF());
        // Back from device to logical pixels: 60 at ratio 2 is 30. The scaling keeps the aspect
        // ratio, so one side may be shorter than the box and the logo is centred by its real size.
        const QSizeF logical = QSizeF(shown.size()) / devicePixelRatioF();
        painter.drawPixmap(
            QPointF(box.center().x() - logical.width() / 2 + 0.5, box.center().y() - logical.height() / 2 + 0.5),
            shown);
    }
}

ShellSidebarDivider::ShellSidebarDivider(QWidget *parent)
    : QWidget(parent)
{
    setFixedHeight(9);
}

void ShellSidebarDivider::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // One faint row with 4 px free above and below it in the 9 px height.
    painter.fillRect(QRect(10, 4, width() - 20, 1), QColor(255, 255, 255, 36));
}

ShellNavTile::ShellNavTile(IconName icon, const QString &title, bool active, bool compact, int badge, QWidget *parent)
    : QAbstractButton(parent)
    , m_icon(icon)
    , m_title(title)
    , m_active(active)
    , m_compact(compact)
    , m_badge(compact ? 0 : badge)
{
    setFixedHeight(40);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(title);
    setText(title);
    // A compact tile paints only its icon, so the tooltip is where its title can be read.
    if (compact)
        setPlainToolTip(this, title);
}

void ShellNavTile::setBadge(int badge)
{
    // The same rule as in the constructor: a compact tile holds 0, and badge() answers 0 for it
    // whatever was passed in.
    const int shown = m_compact ? 0 : badge;
    if (shown == m_badge)
        return;
    m_badge = shown;
    update();
}

QSize ShellNavTile::sizeHint() const
{
    return QSize(m_compact ? 52 : 224, 40);
}

void ShellNavTile::enterEvent(QEnterEvent *event)
{
    m_hover = true;
    update();
    QAbstractButton::enterEvent(event);
}

void ShellNavTile::leaveEvent(QEvent *event)
{
    m_hover = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void ShellNavTile::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect());
    if (m_active || m_hover) {
        painter.setPen(Qt::NoPen);
        // Active wins over hover, so hovering the active tile does not change its background.
        painter.setBrush(QColor(255, 255, 255, m_active ? 24 : 12));
        painter.drawRoundedRect(box, 10, 10);
    }
    const QColor yellow = QColor::fromRgba(DesktopColors::accentYellow);
    if (m_active) {
        QPainterPath bar;
        bar.addRoundedRect(QRectF(0, 8, 3, box.height() - 16), 1.5, 1.5);
        painter.fillPath(bar, yellow);
    }
    const QColor idle = QColor::fromRgba(kLavender);
    const KitIcon icon = KitIcon(m_icon, m_active);
    const qreal iconSize = 20;
    // Compact tiles end here, with the icon centred in the whole tile and neither badge nor title.
    if (m_compact) {
        icon.paint(painter, box, iconSize, m_active ? yellow : idle);
        return;
    }
    icon.paint(painter, QRectF(14, 0, iconSize, box.height()), iconSize, m_active ? yellow : idle);
    KitTextStyle style = DesktopText::body().withSize(14).withColor(m_active ? QColor(Qt::white) : idle);
    if (m_active)
        style = style.withWeight(600);
    painter.setFont(style.font());
    painter.setPen(style.color);
    // The right limit of the title, moved left when there is a badge. In a 224 px tile it is 212;
    // a 22 px pill then spans 190 to 212, the limit becomes 182 and the title keeps 182 - 46 = 136
    // px.
    qreal right = box.width() - 12;
    if (m_badge > 0) {
        const QString count = QString::number(m_badge);
        QFont badgeFont = DesktopText::label().withSize(11).withWeight(700).font();
        // 7 px of padding on each side of the number, but at least 22, so counts up to 8 px wide
        // share one pill size.
        const qreal w = std::max<qreal>(22, QFontMetricsF(badgeFont).horizontalAdvance(count) + 14);
        const QRectF pill(right - w, (box.height() - 20) / 2, w, 20);
        painter.setPen(Qt::NoPen);
        painter.setBrush(yellow);
        painter.drawRoundedRect(pill, 10, 10);
        painter.setFont(badgeFont);
        painter.setPen(QColor::fromRgba(DesktopColors::onAccent));
        painter.drawText(pill, Qt::AlignCenter, count);
        right = pill.left() - 8;
        // The pill changed both font and pen; without this the title would be drawn in the badge's
        // small bold type and colour.
        painter.setFont(style.font());
        painter.setPen(style.color);
    }
    // The title starts at 46: 14 px margin, 20 px icon and a 12 px gap.
    const QRectF textBox(46, 0, right - 46, box.height());
    painter.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter,
        QFontMetricsF(style.font()).elidedText(m_title, Qt::ElideRight, textBox.width()));
}

// The child fills the button through a layout without margins. Clicks reach the button only where
// the child lets mouse events pass; a child that accepts presses keeps them.
ShellClickArea::ShellClickArea(QWidget *child, const QColor &fill, qreal radius, QWidget *parent)
    : QAbstractButton(parent)
    , m_fill(fill)
    , m_radius(radius)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(child);
    setCursor(Qt::PointingHandCursor);
}

QSize ShellClickArea::sizeHint() const
{
    return layout() ? layout()->sizeHint() : QAbstractButton::sizeHint();
}

void ShellClickArea::enterEvent(QEnterEvent *event)
{
    m_hover = true;
    update();
    QAbstractButton::enterEvent(event);
}

void ShellClickArea::leaveEvent(QEvent *event)
{
    m_hover = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void ShellClickArea::paintEvent(QPaintEvent *)
{
    QColor fill = m_fill;
    // Hover makes the fill a little more opaque, capped at QColor's maximum. A fully transparent
    // fill shows nothing at rest and appears with alpha 14 under the mouse.
    if (m_hover)
        fill.setAlpha(std::min(255, fill.alpha() + 14));
    if (fill.alpha() == 0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(rect()), m_radius, m_radius);
}

ShellSearchBox::ShellSearchBox(QWidget *parent)
    : QWidget(parent)
{
    setFixedHeight(40);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 0, 6, 0);
    row->setSpacing(8);
    // A bare widget that reserves the glyph's place; eventFilter() paints it, recognising it by
    // its object name, so the name there and here must stay the same.
    auto *glyph = new QWidget;
    glyph->setFixedSize(20, 20);
    glyph->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(glyph);
    glyph->installEventFilter(this);
    glyph->setObjectName(QStringLiteral("searchGlyph"));
    m_field = new BaselineHintField;
    m_field->setPlaceholderText(QStringLiteral("Search courses and tests"));
    m_field->setAccessibleName(QStringLiteral("Search courses and tests"));
    m_field->setFrame(false);
    // The field is see-through, so the rounded frame and background painted by the box show behind
    // it.
    m_field->setStyleSheet(
        QStringLiteral("QLineEdit { border: none; background: transparent; padding: 0; }"));
    m_field->setFont(DesktopText::body().font());
    // The layout's tall ascent lifts the line; this brings the words to the box's middle.
    m_field->setTextMargins(0, 4, 0, 0);
    m_field->installEventFilter(this);
    row->addWidget(m_field, 1);
    m_clear = new QToolButton;
    m_clear->setObjectName(QStringLiteral("clearSearch"));
    m_clear->setIcon(KitIcon(IconName::close).toQIcon(QColor::fromRgba(DesktopColors::mutedText), 16));
    m_clear->setIconSize(QSize(16, 16));
    m_clear->setFixedSize(28, 28);
    m_clear->setAutoRaise(true);
    m_clear->setCursor(Qt::PointingHandCursor);
    m_clear->setToolTip(QStringLiteral("Clear search"));
    m_clear->setAccessibleName(QStringLiteral("Clear search"));
    m_clear->setStyleSheet(QStringLiteral("QToolButton { border: none; border-radius: 14px; background: transparent; }"
                                          "QToolButton:hover { background: #EEF0F4; }"));
    // Hidden at first, as the field is empty. The class itself never shows the button or reacts to
    // its click; that is left to the code using field() and clearButton().
    m_clear->hide();
    row->addWidget(m_clear);
}

bool ShellSearchBox::eventFilter(QObject *watched, QEvent *event)
{
    // The frame depends on the field's focus but belongs to this widget, so a focus change has to
    // repaint the box too. The event still goes on to the field.
    if (watched == m_field && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        update();
    if (watched->objectName() == QLatin1String("searchGlyph") && event->type() == QEvent::Paint) {
        auto *glyph = static_cast<QWidget *>(watched);
        QPainter painter(glyph);
        KitIcon(IconName::search).paint(painter, QRectF(glyph->rect()), 18, QColor::fromRgba(DesktopColors::mutedText));
        // The paint event is used up here; other events of the glyph go on as usual.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void ShellSearchBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool focused = m_field->hasFocus();
    painter.setPen(QPen(QColor::fromRgba(focused ? DesktopColors::brand : DesktopColors::hairline), focused ? 1.5 : 1));
    painter.setBrush(QColor::fromRgba(focused ? DesktopColors::white : DesktopColors::pageBackground));
    // Inset by half of the thicker 1.5 pen so that the focused outline is not clipped; the thin
    // one uses the same inset, so the frame does not move on focus.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 12, 12);
}

ShellSupportHintRow::ShellSupportHintRow(
    const KitIcon &icon, const QString &title, const QString &text, QWidget *parent)
    : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->addWidget(new DesktopIconBox(icon, DesktopTone::info, 36), 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *heading = new KitLabel(title, DesktopText::bodyStrong().withWeight(700));
    auto *line = new KitLabel(text, DesktopText::small());
    line->setMaxLines(3);
    // Ignored lets the row set the width instead of the text's natural length, and
    // height-for-width lets the label grow as it wraps, up to its three lines.
    QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    line->setSizePolicy(policy);
    texts->addWidget(heading);
    texts->addWidget(line);
    row->addLayout(texts, 1);
}

ShellNoteBox::ShellNoteBox(const QString &text, QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 12, 14, 12);
    auto *label = new KitLabel(text, DesktopText::small().withColor(QColor::fromRgba(DesktopColors::bodyText)));
    label->setMaxLines(5);
    // As in the hint row, the text takes the box's width and the box's height follows the wrapped
    // lines, here up to five.
    QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    label->setSizePolicy(policy);
    layout->addWidget(label);
}

void ShellNoteBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0xF8, 0xD8, 0x2F, 120), 1));
    painter.setBrush(QColor(0xF8, 0xD8, 0x2F, 40));
    // Half a pixel inwards, so the 1 px outline lies fully inside the widget.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
}
