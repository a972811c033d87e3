/*
 * Draws and wires the parts of the sign-in pages, from the page frame down to fields, buttons,
 * statistics and code entry. Parts take a scale worked out from the window; authFollowWindowScale
 * rebuilds a page when it changes and carries the input over by object name. AuthLayout swaps
 * between one column and two panels around the same body and footer. Code entry keeps its text in
 * a QLineEdit handed in: keys, paste and screen readers write there, and its textChanged signal
 * drives the boxes and the verify button. Statistics cards share one list, so a new card starts
 * with the last figures.
 */
#include "app/screen/auth/auth_widgets.h"

#include "app/context/app_routes.h"
#include "app/restapi/api_client.h"
#include "app/restapi/api_url.h"
#include "app/screen/auth/auth_replies.h"
#include "app/screen/common/home_style.h"
#include "app/screen/common/phone_parts.h"
#include "app/theme/app_fonts.h"
#include "app/theme/phone_palette.h"
#include "app/widget/kit/label.h"
#include "app/widget/kit/paint.h"
#include "app/widget/kit/spinner.h"
#include "app/widget/kit/wrap_layout.h"
#include "app/widget/plain_accessibility.h"
#include "app/widget/pressable_accessibility.h"
#include "platform/json/json.h"
#include "platform/json/json_values.h"
#include "platform/navigation/navigator.h"
#include "platform/display/plain_tool_tip.h"
#include "platform/display/screen_scale.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QHash>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <QtMath>

#include <algorithm>
#include <chrono>
#include <memory>

namespace {

// The last statistics any card loaded; outlives the screens.
QList<AuthStatsCard::Pair> &sharedStats()
{
    // Built on first use. Callers get a reference, so assigning to it or clearing it changes the
    // one list behind the cards.
    static QList<AuthStatsCard::Pair> pairs;
    return pairs;
}

void pushPage(const QString &name)
{
    // The navigator is looked up first, so no page is built that nothing would take over. Without
    // a navigator or a page the tap has no effect.
    if (Navigator *navigator = Navigator::instance())
        if (QWidget *page = AppRoutes::build(name))
            navigator->push(page, name);
}

// A white page that paints its own background whatever the root's style says.
void paintWhite(QWidget *widget)
{
    widget->setAutoFillBackground(true);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, Qt::white);
    widget->setPalette(palette);
}

// The brand gradient with its two faint circles.
class BrandBackground : public QWidget
{
public:
    explicit BrandBackground(qreal sheetRadius = 0, QWidget *parent = nullptr)
        : QWidget(parent)
        , m_sheetRadius(sheetRadius)
    { }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QLinearGradient gradient(rect().topLeft(), rect().bottomRight());
        gradient.setColorAt(0, PhonePalette::brandNight);
        gradient.setColorAt(0.45, PhonePalette::brandDeep);
        gradient.setColorAt(1, PhonePalette::brand);
        painter.fillRect(rect(), gradient);
        painter.setPen(Qt::NoPen);
        // The centre lies outside the top right corner, so only part of the circle shows: 400 wide
        // gives a centre at 420, -20 and a radius of 240.
        QRadialGradient glow(QPointF(width() + 20, -20), width() * 0.6);
        QColor inner = QColor::fromRgba(0xFF4A59C4);
        inner.setAlpha(110);
        // The outer stop is the same blue with no opacity, so the glow fades out at the circle's
        // edge and leaves no rim.
        QColor outer = inner;
        outer.setAlpha(0);
        glow.setColorAt(0, inner);
        glow.setColorAt(1, outer);
        painter.setBrush(glow);
        painter.drawEllipse(QPointF(width() + 20, -20), width() * 0.6, width() * 0.6);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(QColor(255, 255, 255, 26), 1.5));
        painter.drawEllipse(QPointF(-40, height() + 10), 120, 120);
        if (m_sheetRadius > 0) {
            // The white sheet's rounded top edge rises into the header.
            QPainterPath sheet;
            // Twice the radius high but starting one radius above the bottom: at height 200 and
            // radius 24 it spans 176 to 224. The lower half falls outside the widget, which leaves
            // just the rounded top edge. Content of the header must stay out of that strip.
            sheet.addRoundedRect(QRectF(0, height() - m_sheetRadius, width(), m_sheetRadius * 2), m_sheetRadius,
                m_sheetRadius);
            painter.setPen(Qt::NoPen);
            painter.setBrush(Qt::white);
            painter.drawPath(sheet);
        }
    }

private:
    qreal m_sheetRadius;
};

// A vertical scroller whose content follows the viewport's width and is at least as tall as it.
class AuthScroll : public QScrollArea
{
public:
    explicit AuthScroll(QWidget *content, bool alwaysScrollable)
        : m_alwaysScrollable(alwaysScrollable)
    {
        // QScrollArea::setWidget takes ownership and switches on the content's background fill.
        // That is why the fill is switched off afterwards, at the end; done earlier it would come
        // back and hide what lies behind the scroller.
        setWidget(content);
        setWidgetResizable(true);
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setStyleSheet(QStringLiteral("QScrollArea { background: transparent; border: none; }"));
        viewport()->setAutoFillBackground(false);
        content->setAutoFillBackground(false);
    }

private:
    bool m_alwaysScrollable;
};

// A box of a maximum width, centred in the space it gets.
QWidget *centred(QWidget *child, int maxWidth, const QMargins &margins = {})
{
    auto *holder = new QWidget;
    auto *row = new QHBoxLayout(holder);
    row->setContentsMargins(margins);
    row->setSpacing(0);
    row->addStretch(0);
    // The child has the only stretch factor, so it takes the width up to its maximum and the two
    // spacers share the rest: 900 wide with a maximum of 460 leaves 220 on either side.
    child->setMaximumWidth(maxWidth);
    row->addWidget(child, 1);
    row->addStretch(0);
    return holder;
}

// The logo in a white rounded tile.
class LogoTile : public QWidget
{
public:
    explicit LogoTile(qreal side)
        : m_side(side)
    {
        setFixedSize(qCeil(side), qCeil(side));
        m_logo.load(assetPath(QStringLiteral("assets/images/logo.png")));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        painter.drawRoundedRect(QRectF(rect()), m_side * 0.26, m_side * 0.26);
        if (!m_logo.isNull()) {
            // An inset of 14 percent on each side leaves 72 percent for the logo, about 30 of a
            // tile of 42. The logo is fitted inside that square with its proportions kept, then
            // centred.
            const QRectF inner = QRectF(rect()).adjusted(m_side * 0.14, m_side * 0.14, -m_side * 0.14, -m_side * 0.14);
            const QSizeF fitted = QSizeF(m_logo.size()).scaled(inner.size(), Qt::KeepAspectRatio);
            painter.drawImage(QRectF(inner.center() - QPointF(fitted.width() / 2, fitted.height() / 2), fitted), m_logo);
        }
    }

private:
    qreal m_side;
    QImage m_logo;
};

// One exam badge: a white circle with the exam's image (or its initial) and the label under it.
class ExamBadge : public QWidget
{
public:
    ExamBadge(const QString &image, const QString &label, qreal scale)
        : m_label(label)
        , m_scale(scale)
    {
        m_image.load(assetPath(image));
        setAccessibleName(label);
        // The 22 below the 38 circle hold the gap of 5 and 17 for the label; paintEvent splits the
        // height the same way.
        setMinimumSize(qCeil(56 * scale), qCeil((38 + 22) * scale));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        const qreal side = 38 * m_scale;
        const QRectF circle((width() - side) / 2, 0, side, side);
        KitShadowPainter::paint(painter, circle, side / 2, { { QColor(0, 0, 0, 50), QPointF(0, 2), 6 } });
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        painter.drawEllipse(circle);
        if (!m_image.isNull()) {
            QPainterPath clip;
            clip.addEllipse(circle.adjusted(3, 3, -3, -3));
            painter.setClipPath(clip);
            painter.drawImage(circle.adjusted(3, 3, -3, -3), m_image);
            // The label lies below the circle, so with the clip still on it would not be drawn.
            painter.setClipping(false);
        } else {
            painter.setFont(_font(800, AuthColors::brand, 15 * m_scale).font());
            painter.setPen(AuthColors::brand);
            painter.drawText(circle, Qt::AlignCenter, m_label.left(1));
        }
        const KitTextStyle style = _font(600, Qt::white, 10.5 * m_scale);
        painter.setFont(style.font());
        painter.setPen(QColor(255, 255, 255, 225));
        const QRectF text(0, side + 5 * m_scale, width(), height() - side - 5 * m_scale);
        painter.drawText(text, Qt::AlignHCenter | Qt::AlignTop,
            painter.fontMetrics().elidedText(m_label, Qt::ElideRight, width()));
    }

private:
    QString m_label;
    qreal m_scale;
    QImage m_image;
};

// The tagline on one line, shrunk to fit the width when needed.
class Tagline : public QWidget
{
public:
    explicit Tagline(qreal scale)
        : m_scale(scale)
    {
        setAccessibleName(QStringLiteral("Your uniform dream starts here."));
        setMinimumHeight(qCeil(19 * scale * 1.4));
        // An ignored width keeps the long line from forcing the page wider; paintEvent shrinks the
        // text to whatever width it gets. The height is fixed, so shrinking does not move the
        // parts below.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::TextAntialiasing);
        const QString first = QStringLiteral("Your uniform dream ");
        const QString second = QStringLiteral("starts here.");
        QFont font = _font(800, Qt::white, 19 * m_scale).font();
        QFontMetricsF metrics(font);
        qreal full = metrics.horizontalAdvance(first + second);
        // The style's size is in points (pixelSize() is -1 then): shrink the point size, or the
        // line falls to a 1 px dash. Hinting can leave it a little wide, hence a second step.
        for (int step = 0; step < 3 && full > width() && full > 0 && width() > 0; ++step) {
            font.setPointSizeF(std::max(1.0, font.pointSizeF() * width() / full * (step == 0 ? 1.0 : 0.98)));
            metrics = QFontMetricsF(font);
            full = metrics.horizontalAdvance(first + second);
        }
        painter.setFont(font);
        // Centres the text between its ascent and descent: height 38, ascent 20 and descent 6 put
        // the baseline at 26, with 6 free above and below.
        const qreal baseline = (height() + metrics.ascent() - metrics.descent()) / 2;
        painter.setPen(Qt::white);
        painter.drawText(QPointF(0, baseline), first);
        painter.setPen(AuthColors::gold);
        // The second part starts where the first one's advance ends, measured in the shrunken
        // font, so the two colours read as one line.
        painter.drawText(QPointF(metrics.horizontalAdvance(first), baseline), second);
    }

private:
    qreal m_scale;
};

} // namespace

// ---- Scale and text ----

QSize AuthScale::screenOf(const QWidget *context)
{
    // A widget under construction is its own window or sits in a hidden one, and its size then
    // says nothing about the final page. In those cases the screen size from ScreenScale is used
    // instead.
    if (context && context->window() && context->window() != context && context->window()->isVisible())
        return context->window()->size();
    return ScreenScale::instance().screenSize();
}

bool AuthScale::twoPanels(QSize screen)
{
    // Both conditions count: 1024 by 768 gets two panels, while 768 by 1024 is upright and 700 by
    // 400 too narrow. A square window stays in one column.
    return screen.width() >= 720 && screen.width() > screen.height();
}

double AuthScale::of(QSize screen)
{
    // The two-panel test must come first, as such a window is also at least 600 wide. So 1024 by
    // 768 gives 1.08 and 768 by 1024 gives 1.2. A width of 360 gives 0.96, while 320 would give
    // 0.85 and is held at 0.88, and 430 would give 1.15 and is held at 1.12.
    if (twoPanels(screen))
        return 1.08;
    if (screen.width() >= 600)
        return 1.2;
    return std::clamp(screen.width() / 375.0, 0.88, 1.12);
}

double AuthScale::of(const QWidget *context)
{
    return of(screenOf(context));
}

namespace {

// What a student put into a sign-in page, by object name.
struct CarriedInput {
    struct Field {
        QString text;
        std::optional<QString> error;
        bool passwordShown = false;
    };
    QHash<QString, Field> fields;
    QHash<QString, QString> edits;
    QString focused;
    // Stays -1 unless a one-line editor had the focus; carryInto then leaves the cursor alone.
    int cursor = -1;
    // How far down the page was scrolled, 0 to 1 (none: not scrolled).
    std::optional<qreal> scrolled;
};

QScrollBar *pageScrollBar(QWidget *content)
{
    // The content may be the scroller itself or hold one further down; the first one found counts.
    // Null means the page does not scroll.
    auto *scroll = qobject_cast<QScrollArea *>(content);
    if (!scroll)
        scroll = content->findChild<QScrollArea *>();
    return scroll ? scroll->verticalScrollBar() : nullptr;
}

bool insideTextField(const QWidget *widget, const QWidget *content)
{
    // The editor inside a named AuthTextField has a name too, so without this test carryFrom would
    // save its text a second time among the plain edits.
    for (const QWidget *w = widget->parentWidget(); w && w != content; w = w->parentWidget()) {
        if (qobject_cast<const AuthTextField *>(w))
            return true;
    }
    return false;
}

CarriedInput carryFrom(QWidget *content)
{
    CarriedInput carried;
    // Object names are the only link between the old content and the new. An unnamed field
    // therefore loses its text, and names must be unique within a page, since a second field of
    // the same name would overwrite the first one's entry.
    for (AuthTextField *field : content->findChildren<AuthTextField *>()) {
        if (field->objectName().isEmpty())
            continue;
        const AuthEyeButton *eye = field->findChild<AuthEyeButton *>();
        carried.fields.insert(field->objectName(), { field->text(), field->errorText(), eye && eye->shown() });
    }
    for (QLineEdit *edit : content->findChildren<QLineEdit *>()) {
        if (!edit->objectName().isEmpty() && !insideTextField(edit, content))
            carried.edits.insert(edit->objectName(), edit->text());
    }
    for (QPlainTextEdit *edit : content->findChildren<QPlainTextEdit *>()) {
        if (!edit->objectName().isEmpty())
            carried.edits.insert(edit->objectName(), edit->toPlainText());
    }
    // Saved as a share because the rebuilt page has another height: 150 of 300 is 0.5, which
    // becomes 200 where the new maximum is 400. The test for a maximum above 0 also guards the
    // division.
    if (const QScrollBar *bar = pageScrollBar(content); bar && bar->maximum() > 0 && bar->value() > 0)
        carried.scrolled = qreal(bar->value()) / bar->maximum();
    QWidget *focus = QApplication::focusWidget();
    if (focus && content->isAncestorOf(focus)) {
        if (auto *edit = qobject_cast<QLineEdit *>(focus))
            carried.cursor = edit->cursorPosition();
        // The nearest named part: a text field's own editor has no name of its own.
        for (QWidget *w = focus; w && w != content; w = w->parentWidget()) {
            // Qt names some of its inner widgets with the prefix "qt_", a scroll area's viewport
            // among them. Those names say nothing about the page's own parts, so the walk goes on
            // upwards past them.
            if (!w->objectName().isEmpty() && !w->objectName().startsWith(QLatin1String("qt_"))) {
                carried.focused = w->objectName();
                break;
            }
        }
    }
    return carried;
}

void carryInto(QWidget *content, const CarriedInput &carried)
{
    // Fields are filled with their signals on, so a page's onChanged hears a text that differs
    // from the fresh field's. The plain edits further down are filled silently.
    for (auto it = carried.fields.cbegin(); it != carried.fields.cend(); ++it) {
        auto *field = content->findChild<AuthTextField *>(it.key());
        if (!field)
            continue;
        // The text first: typing clears a field's error.
        field->setText(it->text);
        // A real click rather than setShown, so the handler connected in AuthTextField::password
        // runs and switches the editor's echo mode too. It is clicked only when the states differ,
        // since each click toggles.
        if (auto *eye = field->findChild<AuthEyeButton *>(); eye && eye->shown() != it->passwordShown)
            eye->click();
        field->setErrorText(it->error);
    }
    for (auto it = carried.edits.cbegin(); it != carried.edits.cend(); ++it) {
        // The same text again is no edit: nothing that watches the field (a PIN look-up) runs.
        if (auto *edit = content->findChild<QLineEdit *>(it.key())) {
            const QSignalBlocker quiet(edit);
            edit->setText(*it);
        } else if (auto *box = content->findChild<QPlainTextEdit *>(it.key())) {
            const QSignalBlocker quiet(box);
            box->setPlainText(*it);
        }
    }
    if (carried.scrolled) {
        // The new content has its height once laid out, on the next turn.
        QPointer<QWidget> guard(content);
        // Copied out of carried, which belongs to the caller and is gone by the time the timer
        // fires.
        const qreal share = *carried.scrolled;
        QTimer::singleShot(0, content, [guard, share] {
            if (QScrollBar *bar = guard ? pageScrollBar(guard) : nullptr)
                bar->setValue(qRound(share * bar->maximum()));
        });
    }
    if (carried.focused.isEmpty())
        return;
    // The saved name can belong to an AuthTextField, which only wraps the editor; the focus has to
    // go to the editor inside it. A part that the new content no longer has simply gets no focus.
    QWidget *target = content->findChild<QWidget *>(carried.focused);
    if (auto *field = qobject_cast<AuthTextField *>(target))
        target = field->controller();
    if (!target)
        return;
    target->setFocus();
    // Done after the text is in place, because QLineEdit::setText moves the cursor to the end.
    if (auto *edit = qobject_cast<QLineEdit *>(target); edit && carried.cursor >= 0)
        edit->setCursorPosition(carried.cursor);
}

} // namespace

// Fills the page with what build returns and repeats that whenever the page's scale changes. The
// old content's input is saved, the fresh content takes its place in the layout, the input is put
// back, and restore runs at the end. Since build runs many times, it must create a new widget on
// each call and keep nothing that points into an earlier one.
void authFollowWindowScale(QWidget *page, std::function<QWidget *(qreal scale)> build, std::function<void()> restore)
{
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    // The rebuild callback outlives this call and has to replace the pointer it reads, so both
    // share one heap-held QPointer. It turns null if the content is deleted elsewhere, and the
    // rebuild then just adds the new widget.
    auto content = std::make_shared<QPointer<QWidget>>(build(AuthScale::of(page)));
    layout->addWidget(*content);
    PhoneParts::rebuildOnScaleChange(
        page, [page] { return AuthScale::of(page); },
        [page, layout, content, build = std::move(build), restore = std::move(restore)] {
            QWidget *old = *content;
            const CarriedInput carried = old ? carryFrom(old) : CarriedInput();
            // The new content is built before the old one goes, so focus does not wander off the page.
            QWidget *fresh = build(AuthScale::of(page));
            if (old) {
                // replaceWidget hands back the old layout item, which the caller must delete; the
                // widget itself is left alone. It is hidden at once and removed with deleteLater,
                // so an event it is still handling can finish.
                delete layout->replaceWidget(old, fresh);
                old->hide();
                old->deleteLater();
            } else {
                layout->addWidget(fresh);
            }
            *content = fresh;
            // Runs once the fresh content is in the page, so the focus is set within the page's
            // own window. What restore sets afterwards has the last word over the carried input.
            carryInto(fresh, carried);
            if (restore)
                restore();
        });
}

KitTextStyle _font(int weight, const QColor &color, qreal size, qreal height)
{
    return homeFont(weight, color, size, height);
}

// ---- Back control and step bar ----

AuthBackButton::AuthBackButton(std::function<void()> onTap, qreal size, QWidget *parent)
    : QAbstractButton(parent)
    , m_size(size)
{
    setFixedSize(qCeil(size), qCeil(size));
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(QStringLiteral("Back"));
    setToolTip(QStringLiteral("Back"));
    setObjectName(QStringLiteral("authBack"));
    // An empty callback is allowed and makes the tap do nothing. The function is captured by
    // value, so it lives as long as the connection.
    connect(this, &QAbstractButton::clicked, this, [onTap] {
        if (onTap)
            onTap();
    });
}

QSize AuthBackButton::sizeHint() const
{
    return { qCeil(m_size), qCeil(m_size) };
}

void AuthBackButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 36));
    painter.drawRoundedRect(QRectF(rect()), m_size * 0.3, m_size * 0.3);
    KitIcon(IconName::arrowBack).paint(painter, QRectF(rect()), m_size * 0.55, Qt::white);
}

AuthStepBar::AuthStepBar(std::pair<int, int> step, qreal scale, QWidget *parent)
    : QWidget(parent)
    , m_step(step)
    , m_scale(scale)
{
    setObjectName(QStringLiteral("authStepBar"));
    auto *column = new QVBoxLayout(this);
    // The label starts below the strip that paintEvent draws at the top: 5 units for the bars and
    // 10 of space, both scaled.
    column->setContentsMargins(0, qCeil(5 * scale + 10 * scale), 0, 0);
    auto *label = new KitLabel(QStringLiteral("Step %1 of %2").arg(step.first).arg(step.second),
        _font(600, AuthColors::secondary, 12 * scale));
    column->addWidget(label);
}

void AuthStepBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // At least one segment, so that a step count of 0 cannot cause a division by zero below.
    const int count = std::max(1, m_step.second);
    const qreal gap = 6 * m_scale;
    const qreal height = 5 * m_scale;
    // At 300 wide, two steps and scale 1, the gap is 6 and each segment 147, so the second starts
    // at 153. The loop counts from 1 because steps do.
    const qreal segment = (width() - gap * (count - 1)) / count;
    painter.setPen(Qt::NoPen);
    for (int i = 1; i <= count; ++i) {
        painter.setBrush(filled(m_step, i) ? AuthColors::gold : AuthColors::hairline);
        painter.drawRoundedRect(QRectF((i - 1) * (segment + gap), 0, segment, height), height / 2, height / 2);
    }
}

// ---- Statistics ----

AuthStatsCard::AuthStatsCard(qreal scale, QWidget *parent)
    : QWidget(parent)
    , m_scale(scale)
{
    setObjectName(QStringLiteral("authStatsCard"));
    // The shared figures are shown at once, so a card on a rebuilt or newly opened page does not
    // wait for the reply. _load then fetches and replaces them.
    _show(sharedStats());
    _load();
}

QList<AuthStatsCard::Pair> AuthStatsCard::shared()
{
    return sharedStats();
}

void AuthStatsCard::resetShared()
{
    // Cards that already exist keep their own copy in m_pairs; it is cards built later that start
    // empty.
    sharedStats().clear();
}

std::optional<QList<AuthStatsCard::Pair>> AuthStatsCard::readPairs(const Json &reply)
{
    return AuthReplies::readStatsPairs(reply);
}

void AuthStatsCard::_load()
{
    QPointer<AuthStatsCard> self(this);
    // The lambda captures nothing and takes self as a parameter on purpose. Parameters are copied
    // into the coroutine's frame, whereas captures belong to the lambda object, which is gone when
    // _load returns and the request is still running.
    auto run = [](QPointer<AuthStatsCard> self) -> QCoro::Task<> {
        ApiCacheOptions options;
        options.allowExpiredCache = true;
        options.refreshInBackground = true;
        // The 21600 seconds are six hours.
        auto request = ApiClient::getDataCached(
            ApiUrl::endpoint(ApiPath::appSigninStats), std::chrono::seconds(21600), std::move(options));
        const ApiEnvelope reply = co_await std::move(request);
        const std::optional<QList<Pair>> pairs = readPairs(reply);
        // A reply that does not count leaves the shared list and the card as they were. An empty
        // list does count: it replaces the figures, and _show then hides the card.
        if (!pairs)
            co_return;
        // Stored even if the card has gone in the meantime, so the next page benefits. The card
        // itself may have been deleted during the wait, hence the test of self before it is
        // touched.
        sharedStats() = *pairs;
        if (self)
            self->_show(*pairs);
    };
    run(self);
}

void AuthStatsCard::_show(const QList<Pair> &pairs)
{
    m_pairs = pairs;
    setVisible(!pairs.isEmpty());
    QStringList names;
    for (const Pair &pair : pairs)
        names << pair.first + QLatin1Char(' ') + pair.second;
    setAccessibleName(names.join(QStringLiteral(", ")));
    // sizeHint depends on m_pairs, so the layout has to be told to ask again whenever the pairs
    // change.
    updateGeometry();
    update();
}

QSize AuthStatsCard::sizeHint() const
{
    if (m_pairs.isEmpty())
        return { 0, 0 };
    // From the top: 12 clear space above the card, 14 padding, the value line of 21.6, a gap of 2,
    // the label line of 13.5 and 14 padding. That is 77.1, so 78 at scale 1. A change to the font
    // sizes or gaps in paintEvent needs the same change here.
    return { qCeil(300 * m_scale), qCeil((12 + 14 + 16 * 1.35 + 2 + 10 * 1.35 + 14) * m_scale) };
}

QSize AuthStatsCard::minimumSizeHint() const
{
    // No least width: a narrow page squeezes the card, and its texts are elided instead of
    // widening the page.
    return { 0, sizeHint().height() };
}

void AuthStatsCard::paintEvent(QPaintEvent *)
{
    if (m_pairs.isEmpty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF card = QRectF(rect()).adjusted(0, 12 * m_scale, 0, 0);
    const qreal radius = 14 * m_scale;
    KitShadowPainter::paint(painter, card, radius, { { QColor(0, 0, 0, 40), QPointF(0, 3), 10 } });
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(card, radius, radius);
    // Equal cells, so three pairs in 300 get 100 each. The early return above keeps the divisor
    // from being zero.
    const qreal cell = card.width() / m_pairs.size();
    const KitTextStyle valueStyle = _font(800, AuthColors::brand, 16 * m_scale);
    const KitTextStyle labelStyle = _font(600, AuthColors::secondary, 10 * m_scale);
    for (int i = 0; i < m_pairs.size(); ++i) {
        const QRectF box(card.left() + i * cell, card.top(), cell, card.height());
        if (i > 0) {
            painter.setPen(QPen(AuthColors::hairline, 1));
            painter.drawLine(QPointF(box.left(), box.top() + 12 * m_scale), QPointF(box.left(), box.bottom() - 12 * m_scale));
        }
        const qreal valueHeight = valueStyle.lineHeight();
        // Centres value, gap and label as one block: a card 66 high with lines of 22 and 14 leaves
        // 28, so the value starts 14 below the card's top.
        const qreal top = box.top() + (box.height() - valueHeight - 2 * m_scale - labelStyle.lineHeight()) / 2;
        painter.setFont(valueStyle.font());
        painter.setPen(valueStyle.color);
        painter.drawText(QRectF(box.left() + 4, top, box.width() - 8, valueHeight), Qt::AlignCenter,
            painter.fontMetrics().elidedText(m_pairs[i].first, Qt::ElideRight, qFloor(box.width() - 8)));
        painter.setFont(labelStyle.font());
        painter.setPen(labelStyle.color);
        painter.drawText(QRectF(box.left() + 4, top + valueHeight + 2 * m_scale, box.width() - 8, labelStyle.lineHeight()),
            Qt::AlignCenter, painter.fontMetrics().elidedText(m_pairs[i].second, Qt::ElideRight, qFloor(box.width() - 8)));
    }
}

// ---- Brand content ----

AuthBrandContent::AuthBrandContent(qreal scale, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("authBrand"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *names = new QHBoxLayout;
    names->setSpacing(qRound(12 * scale));
    names->addWidget(new LogoTile(42 * scale));
    auto *lines = new QVBoxLayout;
    lines->setSpacing(0);
    auto *tamil = new KitLabel(QStringLiteral("கெஸ்டோவர் பயிற்சி அகாடமி"), _font(700, Qt::white, 15 * scale));
    auto *english = new KitLabel(QStringLiteral("Kestovar Training Academy"), _font(600, AuthColors::paleIndigo, 12 * scale));
    // With an ignored width the names do not set a least width for the whole page.
    tamil->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    english->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    lines->addStretch();
    lines->addWidget(tamil);
    lines->addWidget(english);
    lines->addStretch();
    names->addLayout(lines, 1);
    column->addLayout(names);
    column->addSpacing(qRound(16 * scale));
    column->addWidget(new Tagline(scale));
    column->addSpacing(qRound(16 * scale));

    auto *badges = new QHBoxLayout;
    badges->setSpacing(0);
    const std::pair<const char *, const char *> exams[] = { { "assets/images/exam_tnpolice.png", "TN Police" },
        { "assets/images/exam_ssc.png", "SSC" }, { "assets/images/exam_army.png", "Army" },
        { "assets/images/exam_navy.png", "Navy" }, { "assets/images/exam_railway.png", "Railway" } };
    for (const auto &[image, label] : exams)
        badges->addWidget(new ExamBadge(QString::fromLatin1(image), QString::fromLatin1(label), scale), 1);
    column->addLayout(badges);
    // No spacing is added before the card: its own top 12 units are the gap, so a hidden card
    // leaves no empty band under the badges.
    column->addWidget(new AuthStatsCard(scale));
}

// ---- Page frame ----

AuthLayout::AuthLayout(const Inputs &inputs, QWidget *parent)
    : QWidget(parent)
    , m_inputs(inputs)
{
    setObjectName(QStringLiteral("authLayout"));
    paintWhite(this);
    m_root = new QVBoxLayout(this);
    m_root->setContentsMargins(0, 0, 0, 0);
    m_root->setSpacing(0);
    // The first arrangement uses whatever size is known now. The resize and show handlers call
    // _arrange again, because the real window size may not be known until then.
    _arrange(true);
}

void AuthLayout::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    _arrange(false);
}

void AuthLayout::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    _arrange(false);
}

// Builds the frame for one column or two panels and moves the caller's body and footer into it.
// Those two widgets are the same through every rearrangement, so what was typed survives; the
// brand content, back button and step bar are made anew.
void AuthLayout::_arrange(bool force)
{
    const QSize screen = AuthScale::screenOf(this);
    const bool two = AuthScale::twoPanels(screen);
    // Only crossing between the two forms rebuilds: going from 800 by 600 to 1000 by 700 returns
    // here, turning to 600 by 800 does not. A new scale within the same form changes nothing here
    // either.
    if (!force && m_arranged && two == m_twoPanels)
        return;
    m_arranged = true;
    m_twoPanels = two;
    // Body and footer keep their state across arrangements.
    QWidget *focused = QApplication::focusWidget();
    // Body and footer must leave the old frame before it goes, since a widget deletes its
    // children. Changing the parent also hides a widget and takes its focus away, which is why the
    // focus was noted first and show is called further down.
    if (m_inputs.body)
        m_inputs.body->setParent(this);
    if (m_inputs.footer)
        m_inputs.footer->setParent(this);
    if (m_frame) {
        m_root->removeWidget(m_frame);
        m_frame->hide();
        m_frame->deleteLater();
    }
    // These point into the old frame, and the new one may not create all three, so stale pointers
    // must not stay behind.
    m_stepBar = nullptr;
    m_back = nullptr;
    m_brand = nullptr;
    m_frame = two ? _twoPanelFrame() : _compactFrame(AuthScale::of(screen));
    m_root->addWidget(m_frame);
    if (m_inputs.body)
        m_inputs.body->show();
    if (m_inputs.footer)
        m_inputs.footer->show();
    // Focus comes back only if it was inside the body. The pointer is still valid here even if it
    // was a widget of the old frame, because deleteLater has not yet run.
    if (focused && m_inputs.body && m_inputs.body->isAncestorOf(focused))
        focused->setFocus();
}

QWidget *AuthLayout::_twoPanelFrame()
{
    auto *frame = new QWidget;
    auto *row = new QHBoxLayout(frame);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    auto *brandPanel = new BrandBackground;
    auto *brandColumn = new QWidget;
    auto *brandLayout = new QVBoxLayout(brandColumn);
    brandLayout->setContentsMargins(0, 0, 0, 0);
    brandLayout->setSpacing(0);
    // The back button stands above the brand content here, so a page can show both, unlike in the
    // single column.
    if (m_inputs.onBack) {
        m_back = new AuthBackButton(m_inputs.onBack, 40);
        brandLayout->addWidget(m_back, 0, Qt::AlignLeft);
        brandLayout->addSpacing(28);
    }
    m_brand = new AuthBrandContent(1.3);
    brandLayout->addWidget(m_brand);
    auto *brandInner = new QWidget;
    auto *brandInnerLayout = new QVBoxLayout(brandInner);
    brandInnerLayout->setContentsMargins(40, 32, 40, 32);
    // Equal stretches above and below centre the column vertically; once the content is taller
    // than the panel they shrink to nothing and the panel scrolls.
    brandInnerLayout->addStretch(1);
    brandInnerLayout->addWidget(centred(brandColumn, 460));
    brandInnerLayout->addStretch(1);
    auto *brandScroll = new AuthScroll(brandInner, false);
    auto *panelLayout = new QVBoxLayout(brandPanel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->addWidget(brandScroll);
    // Stretch 5 here against 4 for the form: a window 900 wide gives 500 to the brand and 400 to
    // the form.
    row->addWidget(brandPanel, 5);

    auto *formColumn = new QWidget;
    auto *formLayout = new QVBoxLayout(formColumn);
    formLayout->setContentsMargins(0, 0, 0, 0);
    formLayout->setSpacing(0);
    if (m_inputs.step) {
        m_stepBar = new AuthStepBar(*m_inputs.step, AuthScale::of(this));
        formLayout->addWidget(m_stepBar);
        formLayout->addSpacing(20);
    }
    if (m_inputs.body)
        formLayout->addWidget(m_inputs.body);
    if (m_inputs.footer) {
        formLayout->addSpacing(28);
        formLayout->addWidget(m_inputs.footer);
    }
    auto *formInner = new QWidget;
    paintWhite(formInner);
    auto *formInnerLayout = new QVBoxLayout(formInner);
    formInnerLayout->setContentsMargins(32, 32, 32, 32);
    formInnerLayout->addStretch(1);
    formInnerLayout->addWidget(centred(formColumn, 420));
    formInnerLayout->addStretch(1);
    auto *formScroll = new AuthScroll(formInner, false);
    // Painted after the scroller is built, because its constructor switches off the fill of the
    // viewport and of the content.
    paintWhite(formScroll->viewport());
    row->addWidget(formScroll, 4);
    return frame;
}

QWidget *AuthLayout::_compactFrame(qreal scale)
{
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    const qreal radius = 24 * scale;
    auto *header = new BrandBackground(radius);
    header->setObjectName(QStringLiteral("authHeader"));
    auto *headerLayout = new QVBoxLayout(header);
    // The bottom margin includes the radius because BrandBackground paints the white sheet edge
    // over that strip. At scale 1 it is 24 plus 18, so 42.
    headerLayout->setContentsMargins(qRound(20 * scale), qRound(18 * scale), qRound(20 * scale), qRound(radius + 18 * scale));
    // The brand wins: a page that asks for it gets no back button in this form, even with onBack
    // set, and m_back stays null. With neither, a little space keeps the header from collapsing.
    if (m_inputs.showBrand) {
        m_brand = new AuthBrandContent(scale);
        headerLayout->addWidget(centred(m_brand, 560));
    } else if (m_inputs.onBack) {
        m_back = new AuthBackButton(m_inputs.onBack, 36 * scale);
        headerLayout->addWidget(m_back, 0, Qt::AlignLeft);
    } else {
        headerLayout->addSpacing(qRound(8 * scale));
    }
    column->addWidget(header);

    auto *sheet = new QWidget;
    sheet->setObjectName(QStringLiteral("authSheet"));
    auto *sheetLayout = new QVBoxLayout(sheet);
    sheetLayout->setContentsMargins(qRound(22 * scale), qRound(4 * scale), qRound(22 * scale), qRound(24 * scale));
    sheetLayout->setSpacing(0);
    // Left out beside the brand content, whereas the two-panel frame shows the step bar whenever a
    // step is given.
    if (m_inputs.step && !m_inputs.showBrand) {
        m_stepBar = new AuthStepBar(*m_inputs.step, scale);
        sheetLayout->addWidget(m_stepBar);
        sheetLayout->addSpacing(qRound(16 * scale));
    }
    if (m_inputs.body)
        sheetLayout->addWidget(m_inputs.body);
    if (m_inputs.footer) {
        // The stretch takes the spare height, so the footer sits at the bottom of a tall window
        // and 16 units below the body in a short one. Without a footer the same stretch keeps the
        // body at the top.
        sheetLayout->addStretch(1);
        sheetLayout->addSpacing(qRound(16 * scale));
        sheetLayout->addWidget(m_inputs.footer);
    } else {
        sheetLayout->addStretch(1);
    }
    // Stretch 1 gives the sheet all the height the header leaves over.
    column->addWidget(centred(sheet, 560), 1);
    paintWhite(content);

    auto *scroll = new AuthScroll(content, true);
    paintWhite(scroll->viewport());
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    return scroll;
}

// ---- Title ----

KitTextStyle AuthTitle::subtitleStyle(qreal scale)
{
    return _font(400, AuthColors::secondary, 13.5 * scale, 1.45);
}

AuthTitle::AuthTitle(const QString &title, QWidget *subtitle, qreal scale, const KitIcon &icon,
    std::optional<QColor> iconColor, std::optional<QColor> iconBackground, QWidget *parent)
    : QWidget(parent)
    , m_subtitle(subtitle)
{
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, qRound(16 * scale));
    m_column->setSpacing(0);
    // Without an icon the tile and its spacing are both left out, so the heading starts at the
    // top.
    if (!icon.isNull()) {
        const QColor fill = iconBackground.value_or(AuthColors::tile);
        const QColor ink = iconColor.value_or(AuthColors::brand);
        class Tile : public QWidget
        {
        public:
            Tile(KitIcon icon, QColor fill, QColor ink, qreal scale)
                : m_icon(icon)
                , m_fill(fill)
                , m_ink(ink)
                , m_scale(scale)
            {
                setFixedSize(qCeil(54 * scale), qCeil(54 * scale));
            }

        protected:
            void paintEvent(QPaintEvent *) override
            {
                QPainter painter(this);
                painter.setRenderHint(QPainter::Antialiasing);
                painter.setPen(Qt::NoPen);
                painter.setBrush(m_fill);
                painter.drawRoundedRect(QRectF(rect()), 16 * m_scale, 16 * m_scale);
                m_icon.paint(painter, QRectF(rect()), 28 * m_scale, m_ink);
            }

        private:
            KitIcon m_icon;
            QColor m_fill;
            QColor m_ink;
            qreal m_scale;
        };
        m_column->addWidget(new Tile(icon, fill, ink, scale));
        m_column->addSpacing(qRound(14 * scale));
    }
    auto *heading = new KitLabel(title, _font(800, AuthColors::dark, 22 * scale, 1.2));
    // Long titles wrap to at most three lines; the ignored width set next keeps them from widening
    // the page.
    heading->setMaxLines(3);
    heading->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_column->addWidget(heading);
    m_column->addSpacing(qRound(4 * scale));
    if (m_subtitle)
        m_column->addWidget(m_subtitle);
}

void AuthTitle::setSubtitle(QWidget *subtitle)
{
    // The new widget takes the old one's place in the column. The returned layout item is deleted
    // at once, the old widget later, so a handler still running in it can finish.
    if (m_subtitle) {
        delete m_column->replaceWidget(m_subtitle, subtitle);
        m_subtitle->deleteLater();
    } else {
        m_column->addWidget(subtitle);
    }
    m_subtitle = subtitle;
}

// ---- Switch ----

AuthSegmented::AuthSegmented(
    const QStringList &labels, int selected, std::function<void(int)> onChanged, qreal scale, QWidget *parent)
    : QWidget(parent)
    , m_labels(labels)
    , m_selected(selected)
    , m_onChanged(std::move(onChanged))
    , m_scale(scale)
    , m_position(selected)
    , m_animation(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("authSegmented"));
    setFixedHeight(qCeil(46 * scale));
    // A reader presses the tabs inside; the strip itself only holds them (as the other segment strips).
    presentAs(this, QAccessible::PageTabList);
    setAccessibleName(labels.join(QStringLiteral(" / ")));
    // The tabs lie over the painted segments and only report which one was pressed. Neither a tab
    // nor a mouse tap changes the selection itself; the owner answers m_onChanged by calling
    // setSelected.
    m_tabs = makePressableTabs(this, labels, selected, [this](int index) {
        if (m_onChanged)
            m_onChanged(index);
    });
    m_animation->setDuration(180);
    m_animation->setEasingCurve(QEasingCurve::OutCubic);
    // m_position is a fractional index, apart from m_selected, and exists for drawing alone: 0.5
    // places the pill halfway between the first two segments.
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_position = value.toReal();
        update();
    });
}

void AuthSegmented::setSelected(int index)
{
    if (index == m_selected)
        return;
    // The slide starts from where the pill is now, so a change of mind in mid-slide does not jump:
    // going back to 0 at position 0.4 starts at 0.4.
    m_animation->stop();
    m_animation->setStartValue(m_position);
    m_animation->setEndValue(qreal(index));
    // Set before the slide ends, so the label colours change at once while the pill is still
    // moving.
    m_selected = index;
    for (int i = 0; i < m_tabs.size(); ++i)
        setPressableSelected(m_tabs[i], i == index);
    m_animation->start();
}

void AuthSegmented::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The tab widgets must cover the segments as painted, so they take their places from the same
    // segmentRect.
    for (int i = 0; i < m_tabs.size(); ++i)
        m_tabs[i]->setGeometry(segmentRect(i).toAlignedRect());
}

QRectF AuthSegmented::segmentRect(int index) const
{
    const qreal pad = 4 * m_scale;
    // At 300 wide, scale 1 and two labels, the padding is 4 and each segment 146, starting at 4
    // and at 150. The maximum with 1 guards the division when there are no labels.
    const qreal w = (width() - 2 * pad) / std::max<qsizetype>(1, m_labels.size());
    return { pad + index * w, pad, w, height() - 2 * pad };
}

QSize AuthSegmented::sizeHint() const
{
    return { qCeil(300 * m_scale), qCeil(46 * m_scale) };
}

void AuthSegmented::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(AuthColors::paleSlate);
    painter.drawRoundedRect(QRectF(rect()), 13 * m_scale, 13 * m_scale);
    const QRectF first = segmentRect(0);
    const QRectF pill = first.translated(first.width() * m_position, 0);
    KitShadowPainter::paint(painter, pill, 10 * m_scale, { { QColor(0, 0, 0, 30), QPointF(0, 1), 4 } });
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(pill, 10 * m_scale, 10 * m_scale);
    for (int i = 0; i < m_labels.size(); ++i) {
        const KitTextStyle style
            = _font(600, i == m_selected ? AuthColors::brand : AuthColors::secondary, 13.5 * m_scale);
        painter.setFont(style.font());
        painter.setPen(style.color);
        painter.drawText(segmentRect(i), Qt::AlignCenter, m_labels[i]);
    }
}

void AuthSegmented::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // Works on the same rectangles as the painting; a release in the padding around the segments
    // hits none and does nothing.
    for (int i = 0; i < m_labels.size(); ++i) {
        if (segmentRect(i).contains(event->position())) {
            // The selected segment reports its tap too.
            if (m_onChanged)
                m_onChanged(i);
            return;
        }
    }
}

// ---- Eye ----

AuthEyeButton::AuthEyeButton(bool visible, std::function<void()> onTap, qreal scale, QWidget *parent)
    : QAbstractButton(parent)
    , m_visible(visible)
    , m_scale(scale)
{
    setCursor(Qt::PointingHandCursor);
    // A Tab stop, checked while the password shows; a tap leaves focus in the field.
    setFocusPolicy(Qt::TabFocus);
    setCheckable(true);
    // The name stays the same in both states. The checked state tells a reader whether the
    // password shows, so a name that changed as well would say the opposite.
    setAccessibleName(QStringLiteral("Show password"));
    setObjectName(QStringLiteral("authEye"));
    setShown(visible);
    connect(this, &QAbstractButton::clicked, this, [onTap] {
        if (onTap)
            onTap();
    });
}

// Keeps the icon, the tool tip and the checked state in step. setChecked does not emit clicked, so
// click handlers may call this without setting themselves off again.
void AuthEyeButton::setShown(bool visible)
{
    m_visible = visible;
    const QString tip = visible ? QStringLiteral("Hide password") : QStringLiteral("Show password");
    setPlainToolTip(this, tip);
    setChecked(visible);
    update();
}

QSize AuthEyeButton::sizeHint() const
{
    return { qCeil(36 * m_scale), qCeil(36 * m_scale) };
}

void AuthEyeButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    KitIcon(m_visible ? IconName::visibility : IconName::visibilityOff)
        .paint(painter, QRectF(rect()), 20 * m_scale, AuthColors::muted);
}

// ---- Text field ----

class AuthTextField::Frame : public QWidget
{
public:
    explicit Frame(AuthTextField *owner)
        : m_owner(owner)
    { }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The frame is created before the editor, hence the test of m_edit.
        const bool focused = m_owner->m_edit && m_owner->m_edit->hasFocus();
        const qreal width = focused ? 2 : 1.5;
        painter.setPen(QPen(m_owner->outlineColor(), width));
        painter.setBrush(Qt::white);
        const qreal radius = 13 * m_owner->m_scale;
        // A pen is centred on its path, so the rectangle is inset by half the pen's width, 1 for a
        // focused field and 0.75 otherwise, to keep the outline inside the widget.
        painter.drawRoundedRect(QRectF(rect()).adjusted(width / 2, width / 2, -width / 2, -width / 2), radius, radius);
    }

private:
    AuthTextField *m_owner;
};

AuthTextField::AuthTextField(const Inputs &inputs, qreal scale, QWidget *parent)
    : QWidget(parent)
    , m_inputs(inputs)
    , m_scale(scale)
{
    if (!inputs.objectName.isEmpty())
        setObjectName(inputs.objectName);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, qRound(14 * scale));
    column->setSpacing(qRound(6 * scale));
    column->addWidget(new KitLabel(inputs.label, _font(600, AuthColors::secondary, 12.5 * scale)));

    m_frame = new Frame(this);
    m_frame->setFixedHeight(qCeil(52 * scale));
    auto *row = new QHBoxLayout(m_frame);
    row->setContentsMargins(qRound(14 * scale), 0, qRound(8 * scale), 0);
    row->setSpacing(qRound(10 * scale));
    // The prefix is a label of its own and no part of the editor's text, so text() answers just
    // the digits. A phone field shows it in place of any icon.
    if (inputs.isPhone) {
        row->addWidget(new KitLabel(QStringLiteral("+91"), _font(600, AuthColors::dark, 14.5 * scale)));
        auto *separator = new QWidget;
        separator->setFixedSize(1, qCeil(22 * scale));
        separator->setAutoFillBackground(true);
        QPalette palette = separator->palette();
        palette.setColor(QPalette::Window, AuthColors::hairline);
        separator->setPalette(palette);
        row->addWidget(separator);
    } else if (!inputs.icon.isNull()) {
        class Icon : public QWidget
        {
        public:
            Icon(AuthTextField *owner, KitIcon icon, qreal scale)
                : m_owner(owner)
                , m_icon(icon)
                , m_scale(scale)
            {
                setFixedSize(qCeil(22 * scale), qCeil(22 * scale));
            }

        protected:
            void paintEvent(QPaintEvent *) override
            {
                QPainter painter(this);
                painter.setRenderHint(QPainter::Antialiasing);
                m_icon.paint(painter, QRectF(rect()), 20 * m_scale, m_owner->m_error ? AuthColors::error : AuthColors::muted);
            }

        private:
            AuthTextField *m_owner;
            KitIcon m_icon;
            qreal m_scale;
        };
        row->addWidget(new Icon(this, inputs.icon, scale));
    }
    m_edit = new QLineEdit;
    // The editor's name is derived from the field's, "mobile" giving "mobileEdit". The carrying
    // code above relies on it to find the focused editor again after a rebuild.
    m_edit->setObjectName(inputs.objectName.isEmpty() ? QString() : inputs.objectName + QStringLiteral("Edit"));
    m_edit->setPlaceholderText(inputs.hint);
    m_edit->setAccessibleName(inputs.label);
    m_edit->setFont(_font(500, AuthColors::dark, 14.5 * scale).font());
    m_edit->setFrame(false);
    m_edit->setStyleSheet(QStringLiteral("QLineEdit { border: none; background: transparent; padding: 0; color: #0F172A; "
                                         "selection-background-color: #C7CDF3; }"));
    QPalette palette = m_edit->palette();
    palette.setColor(QPalette::PlaceholderText, AuthColors::muted);
    palette.setColor(QPalette::Text, AuthColors::dark);
    m_edit->setPalette(palette);
    if (inputs.obscure)
        m_edit->setEchoMode(QLineEdit::Password);
    if (inputs.isPhone) {
        m_edit->setMaxLength(10);
        m_edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,10}")), m_edit));
        m_edit->setInputMethodHints(Qt::ImhDigitsOnly);
    }
    // The focus belongs to the editor but the outline is drawn by the frame, so the editor's focus
    // events have to be watched.
    m_edit->installEventFilter(this);
    row->addWidget(m_edit, 1);
    if (inputs.suffix)
        row->addWidget(inputs.suffix);
    column->addWidget(m_frame);

    m_errorLabel = new KitLabel(QString(), _font(500, AuthColors::error, 12 * scale));
    m_errorLabel->setMaxLines(2);
    m_errorLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_errorLabel->hide();
    column->addWidget(m_errorLabel);
    setErrorText(inputs.errorText);

    // Connected after the field is set up, so nothing done during construction calls the page
    // back.
    connect(m_edit, &QLineEdit::textChanged, this, [this](const QString &text) {
        if (m_inputs.onChanged)
            m_inputs.onChanged(text);
    });
    connect(m_edit, &QLineEdit::returnPressed, this, [this] {
        // A submit handler takes precedence; moving on to the next field happens only without one
        // and with the action set to next.
        if (m_inputs.onSubmitted)
            m_inputs.onSubmitted(m_edit->text());
        else if (m_inputs.action == Action::next)
            focusNextChild();
    });
}

AuthTextField *AuthTextField::password(Inputs inputs, qreal scale)
{
    // The eye has to exist before the field, since it goes in as the suffix, yet its handler needs
    // the field. Both share this holder, which is filled once the field is built. The QPointer
    // inside turns null if the field is deleted.
    auto field = std::make_shared<QPointer<AuthTextField>>();
    auto *eye = new AuthEyeButton(false, {}, scale);
    QObject::connect(eye, &QAbstractButton::clicked, eye, [eye, field] {
        eye->setShown(!eye->shown());
        if (*field)
            (*field)->setObscure(!eye->shown());
    });
    // inputs came in by value, so the caller's own copy keeps its settings.
    inputs.obscure = true;
    inputs.suffix = eye;
    *field = new AuthTextField(inputs, scale);
    return *field;
}

QString AuthTextField::text() const
{
    return m_edit->text();
}

void AuthTextField::setText(const QString &text)
{
    m_edit->setText(text);
}

void AuthTextField::setObscure(bool obscure)
{
    m_edit->setEchoMode(obscure ? QLineEdit::Password : QLineEdit::Normal);
}

void AuthTextField::setErrorText(const std::optional<QString> &text)
{
    // Only an absent text clears the error. An empty one still counts as an error: the outline
    // takes the error colour and a blank label is shown.
    m_error = text;
    m_errorLabel->setText(text.value_or(QString()));
    m_errorLabel->setVisible(text.has_value());
    m_frame->update();
    update();
}

QColor AuthTextField::outlineColor() const
{
    // An error outranks focus, so a focused field with an error keeps the error colour, though
    // with the thicker line.
    if (m_error)
        return AuthColors::error;
    return m_edit && m_edit->hasFocus() ? AuthColors::brand : AuthColors::hairline;
}

bool AuthTextField::eventFilter(QObject *watched, QEvent *event)
{
    // Only asks for a repaint; the event goes on to the editor, which needs it for its cursor.
    if (watched == m_edit && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        m_frame->update();
    return QWidget::eventFilter(watched, event);
}

// ---- Password rules ----

namespace {

// A rule's mark: a filled check when met, an empty ring otherwise.
class RuleDot : public QWidget
{
public:
    explicit RuleDot(qreal scale)
        : m_scale(scale)
    {
        setFixedSize(qCeil(15 * scale), qCeil(15 * scale));
    }
    // Set from outside by AuthPasswordRules::_update, which must also call update() on the dot, as
    // writing the flag alone repaints nothing.
    bool met = false;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (met)
            KitIcon(IconName::checkCircle, true).paint(painter, QRectF(rect()), 15 * m_scale, AuthColors::success);
        else
            KitIcon(IconName::radioButtonUnchecked).paint(painter, QRectF(rect()), 15 * m_scale, AuthColors::muted);
    }

private:
    qreal m_scale;
};

} // namespace

AuthPasswordRules::AuthPasswordRules(QLineEdit *password, QLineEdit *confirm, qreal scale, QWidget *parent)
    : QWidget(parent)
    , m_password(password)
    , m_confirm(confirm)
    , m_scale(scale)
{
    setObjectName(QStringLiteral("authPasswordRules"));
    auto *wrap = new KitWrapLayout(qRound(14 * scale), qRound(6 * scale), this);
    // The order matters: _update matches these texts by position, length first and equality
    // second.
    for (const QString &text : { QStringLiteral("At least 8 characters"), QStringLiteral("Passwords match") }) {
        auto *mark = new QWidget;
        auto *row = new QHBoxLayout(mark);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(qRound(5 * scale));
        auto *dot = new RuleDot(scale);
        row->addWidget(dot);
        auto *label = new KitLabel(text, _font(500, AuthColors::muted, 12 * scale));
        row->addWidget(label);
        wrap->addWidget(mark);
        m_marks.append({ dot, label });
    }
    if (password)
        connect(password, &QLineEdit::textChanged, this, [this] { _update(); });
    if (confirm)
        connect(confirm, &QLineEdit::textChanged, this, [this] { _update(); });
    // Sets the marks for text the editors may already hold, since textChanged speaks only of later
    // changes.
    _update();
}

bool AuthPasswordRules::lengthMet() const
{
    // Without a password editor the rule counts as unmet. matchMet needs both editors.
    return m_password && longEnough(m_password->text());
}

bool AuthPasswordRules::matchMet() const
{
    return m_password && m_confirm && matching(m_password->text(), m_confirm->text());
}

void AuthPasswordRules::_update()
{
    // Same order as the marks built in the constructor; a third rule needs an entry in both
    // places.
    const bool met[] = { lengthMet(), matchMet() };
    for (int i = 0; i < m_marks.size(); ++i) {
        // The cast holds because the constructor puts nothing but RuleDots into the first half of
        // each pair.
        auto *dot = static_cast<RuleDot *>(m_marks[i].first);
        dot->met = met[i];
        m_marks[i].second->setTextStyle(_font(500, met[i] ? AuthColors::success : AuthColors::muted, 12 * m_scale));
        // The colour alone says nothing to a screen reader, so a met rule is read as "Passwords
        // match, met".
        m_marks[i].second->setAccessibleName(m_marks[i].second->text() + (met[i] ? QStringLiteral(", met") : QString()));
        dot->update();
    }
}

// ---- Primary button ----

AuthPrimaryButton::AuthPrimaryButton(const QString &label, std::function<void()> onTap, qreal scale, bool loading,
    bool enabled, bool showArrow, QWidget *parent)
    : QAbstractButton(parent)
    , m_label(label)
    , m_scale(scale)
    , m_loading(loading)
    , m_enabledLook(enabled)
    , m_showArrow(showArrow)
{
    setCursor(Qt::PointingHandCursor);
    // The extra 4 below the 50 units are room for the shadow; paintEvent draws the button's face
    // only 50 units high.
    setFixedHeight(qCeil(50 * scale + 4));
    m_spinner = new Spinner(AuthColors::buttonInk, 2.2 * scale, qCeil(18 * scale), this);
    connect(this, &QAbstractButton::clicked, this, [this, onTap] {
        // Tested once more at the moment of the tap, besides the enabled state that _sync sets.
        if (isTappable() && onTap)
            onTap();
    });
    _sync();
}

void AuthPrimaryButton::setLabel(const QString &label)
{
    m_label = label;
    _sync();
}

void AuthPrimaryButton::setState(bool loading, bool enabled)
{
    m_loading = loading;
    m_enabledLook = enabled;
    _sync();
}

// Brings the enabled state, the accessible name, the spinner and the painting in line with the
// fields. Whoever changes the label, loading or enabled look has to call it, as both setters do.
void AuthPrimaryButton::_sync()
{
    setEnabled(isTappable());
    setAccessibleName(m_label);
    m_spinner->setVisible(m_loading);
    update();
}

QSize AuthPrimaryButton::sizeHint() const
{
    return { qCeil(200 * m_scale), qCeil(50 * m_scale + 4) };
}

QSize AuthPrimaryButton::minimumSizeHint() const
{
    return { qCeil(80 * m_scale), qCeil(50 * m_scale + 4) };
}

void AuthPrimaryButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(0, 0, width(), 50 * m_scale);
    const qreal radius = 14 * m_scale;
    if (m_enabledLook)
        KitShadowPainter::paint(painter, box, radius, { { QColor(0xFA, 0xCD, 0x12, 90), QPointF(0, 3), 6 } });
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill(m_enabledLook));
    painter.drawRoundedRect(box, radius, radius);
    const KitTextStyle style = _font(700, m_enabledLook ? AuthColors::buttonInk : AuthColors::muted, 15.5 * m_scale);
    painter.setFont(style.font());
    const QFontMetricsF metrics(style.font());
    const qreal textWidth = metrics.horizontalAdvance(m_label);
    const qreal gap = 8 * m_scale;
    const qreal icon = 18 * m_scale;
    const bool arrow = m_showArrow && !m_loading;
    // Text, gap and icon are centred as one group. At 300 wide with a text of 120, gap 8 and icon
    // 18, the group is 146 wide and starts at 77. While loading, the spinner stands at 77 and the
    // text at 103; with an arrow, the text starts at 77 and the arrow at 205.
    const qreal total = textWidth + ((m_loading || arrow) ? gap + icon : 0);
    qreal x = (width() - total) / 2;
    if (m_loading) {
        // The spinner is a child widget placed from here, because its position depends on the
        // measured width of the label.
        m_spinner->move(qRound(x), qRound((box.height() - icon) / 2));
        x += icon + gap;
    }
    painter.setPen(style.color);
    // Two units wider than measured, so that rounding does not cut off the last letter.
    painter.drawText(QRectF(x, 0, textWidth + 2, box.height()), Qt::AlignVCenter | Qt::AlignLeft, m_label);
    if (arrow)
        KitIcon(IconName::arrowForward)
            .paint(painter, QRectF(x + textWidth + gap, (box.height() - icon) / 2, icon, icon), icon, style.color);
}

// ---- Links ----

namespace {

// A piece of text that is tappable.
class LinkText : public QAbstractButton
{
public:
    LinkText(const QString &text, const KitTextStyle &style, std::function<void()> onTap)
        : m_style(style)
    {
        // Kept as the button's own text, which sizeHint, paintEvent and AuthOtpBody::resendTexts
        // read back.
        setText(text);
        setAccessibleName(text);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        connect(this, &QAbstractButton::clicked, this, [onTap] {
            if (onTap)
                onTap();
        });
    }
    QSize sizeHint() const override
    {
        const QFontMetricsF metrics(m_style.font());
        // The extra unit and the rounding up keep the widget from being narrower than its text.
        return { qCeil(metrics.horizontalAdvance(text()) + 1), qCeil(m_style.lineHeight()) };
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setFont(m_style.font());
        painter.setPen(m_style.color);
        painter.drawText(QRectF(rect()), Qt::AlignCenter, text());
    }

private:
    KitTextStyle m_style;
};

} // namespace

AuthLinkLine::AuthLinkLine(const QString &prompt, const QString &linkText, std::function<void()> onTap, qreal scale,
    QWidget *parent)
    : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, qRound(8 * scale), 0, qRound(8 * scale));
    row->setSpacing(0);
    // Equal stretches on both sides centre the prompt and the link as a pair.
    row->addStretch(1);
    row->addWidget(new KitLabel(prompt + QLatin1Char(' '), _font(400, AuthColors::secondary, 13.5 * scale)));
    m_link = new LinkText(linkText, _font(700, AuthColors::brand, 13.5 * scale), std::move(onTap));
    m_link->setObjectName(QStringLiteral("authLink"));
    row->addWidget(m_link);
    row->addStretch(1);
}

AuthTextLink::AuthTextLink(
    const QString &text, std::function<void()> onTap, qreal scale, Qt::Alignment alignment, QWidget *parent)
    : QAbstractButton(parent)
    , m_style(_font(600, AuthColors::brand, 13 * scale))
    , m_alignment(alignment)
{
    setText(text);
    setAccessibleName(text);
    setCursor(Qt::PointingHandCursor);
    connect(this, &QAbstractButton::clicked, this, [onTap] {
        if (onTap)
            onTap();
    });
}

QSize AuthTextLink::sizeHint() const
{
    const QFontMetricsF metrics(m_style.font());
    // The 8 extra units of height make the link easier to hit; the text stays vertically centred
    // in them.
    return { qCeil(metrics.horizontalAdvance(text()) + 2), qCeil(m_style.lineHeight() + 8) };
}

void AuthTextLink::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setFont(m_style.font());
    painter.setPen(m_style.color);
    painter.drawText(QRectF(rect()), m_alignment | Qt::AlignVCenter, text());
}

AuthWhatsAppCard::AuthWhatsAppCard(std::function<void()> onTap, qreal scale, QWidget *parent)
    : QAbstractButton(parent)
    , m_scale(scale)
{
    setObjectName(QStringLiteral("authWhatsAppCard"));
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(QStringLiteral("Need help signing in? Chat on WhatsApp"));
    connect(this, &QAbstractButton::clicked, this, [onTap] {
        if (onTap)
            onTap();
    });
}

QSize AuthWhatsAppCard::sizeHint() const
{
    return { qCeil(300 * m_scale), qCeil(56 * m_scale) };
}

void AuthWhatsAppCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal s = m_scale;
    painter.setPen(QPen(PhonePalette::successPale, 1));
    painter.setBrush(PhonePalette::successWash);
    // Half a unit inwards puts the 1 wide border on whole pixels at ratio 1 and keeps it inside
    // the widget.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12 * s, 12 * s);
    const qreal badge = 32 * s;
    const QRectF circle(12 * s, (height() - badge) / 2, badge, badge);
    painter.setPen(Qt::NoPen);
    painter.setBrush(PhonePalette::whatsAppGreen);
    painter.drawEllipse(circle);
    KitIcon(IconName::chat, true).paint(painter, circle, 18 * s, Qt::white);
    const KitTextStyle bold = _font(700, AuthColors::dark, 12.5 * s);
    const KitTextStyle regular = _font(500, QColor::fromRgba(0xFF15803D), 12.5 * s);
    const QString first = QStringLiteral("Need help signing in? ");
    const QString second = QStringLiteral("Chat on WhatsApp");
    const qreal left = circle.right() + 10 * s;
    // The last 30 units are kept for the chevron, which is 20 wide and starts 28 from the right
    // edge. With width 300 and scale 1 the text runs from 54 to 270.
    const qreal right = width() - 30 * s;
    const QFontMetricsF boldMetrics(bold.font());
    const qreal firstWidth = boldMetrics.horizontalAdvance(first);
    const QFontMetricsF regularMetrics(regular.font());
    const qreal baseline = (height() + boldMetrics.ascent() - boldMetrics.descent()) / 2;
    painter.setFont(bold.font());
    painter.setPen(bold.color);
    painter.drawText(QPointF(left, baseline), boldMetrics.elidedText(first, Qt::ElideRight, right - left));
    // The second part is drawn only if the first leaves room, and is then elided to that
    // remainder. The accessible name carries the full sentence in any case.
    if (left + firstWidth < right) {
        painter.setFont(regular.font());
        painter.setPen(regular.color);
        painter.drawText(QPointF(left + firstWidth, baseline),
            regularMetrics.elidedText(second, Qt::ElideRight, right - left - firstWidth));
    }
    KitIcon(IconName::chevronRight).paint(painter, QRectF(width() - 28 * s, (height() - 20 * s) / 2, 20 * s, 20 * s),
        20 * s, QColor::fromRgba(0xFF15803D));
}

AuthLegalLine::AuthLegalLine(qreal scale, QWidget *parent)
    : QWidget(parent)
{
    // No spacing between the pieces, because the plain labels bring their own spaces; on a narrow
    // page the line can break between two pieces.
    auto *wrap = new KitWrapLayout(0, 0, this);
    const KitTextStyle plain = _font(400, AuthColors::muted, 11.5 * scale);
    const KitTextStyle link = _font(600, AuthColors::brand, 11.5 * scale);
    m_terms = new LinkText(QStringLiteral("Terms"), link, [] { pushPage(QStringLiteral("TermsAndConditions")); });
    m_terms->setObjectName(QStringLiteral("authTerms"));
    m_privacy = new LinkText(QStringLiteral("Privacy Policy"), link, [] { pushPage(QStringLiteral("PrivacyPolicy")); });
    m_privacy->setObjectName(QStringLiteral("authPrivacy"));
    wrap->addWidget(new KitLabel(QStringLiteral("By continuing you agree to our "), plain));
    wrap->addWidget(m_terms);
    wrap->addWidget(new KitLabel(QStringLiteral(" and "), plain));
    wrap->addWidget(m_privacy);
}

// ---- Code entry ----

namespace {

// The four boxes are one text field to a reader: its value is the code, and text it sets is typed.
class CodeBoxesAccessible : public QAccessibleWidget,
                            public QAccessibleTextInterface,
                            public QAccessibleEditableTextInterface
{
public:
    explicit CodeBoxesAccessible(AuthCodeBoxes *boxes)
        : QAccessibleWidget(boxes, QAccessible::EditableText)
    { }

    // Each interface is a separate base class with its own address inside the object, so the
    // pointer must be cast to exactly the one asked for before it becomes a void pointer.
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        if (type == QAccessible::EditableTextInterface)
            return static_cast<QAccessibleEditableTextInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }
    QString text(QAccessible::Text kind) const override
    {
        // Just the value is the code; the name and other texts come from the widget as usual.
        if (kind == QAccessible::Value)
            return code();
        return QAccessibleWidget::text(kind);
    }
    void setText(QAccessible::Text kind, const QString &text) override
    {
        // Goes through setCode, so text from a reader is reduced to four digits like other input.
        if (kind == QAccessible::Value)
            boxes()->setCode(text);
        else
            QAccessibleWidget::setText(kind, text);
    }
    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.editable = true;
        state.selectableText = true;
        return state;
    }

    // Text
    void selection(int, int *start, int *end) const override { *start = *end = 0; }
    // The boxes have no selection, so the calls that would change one do nothing.
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override { }
    void removeSelection(int) override { }
    void setSelection(int, int, int) override { }
    // The cursor is reported at the end of the code, which is where typing and Backspace act.
    int cursorPosition() const override { return int(code().size()); }
    void setCursorPosition(int) override { }
    // The maximum with 0 matters: QString::mid takes a length of -1 as "up to the end". So text(1,
    // 3) of 1234 is "23", and an end before the start gives nothing.
    QString text(int start, int end) const override { return code().mid(start, std::max(0, end - start)); }
    int characterCount() const override { return int(code().size()); }
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint &) const override { return -1; }
    void scrollToSubstring(int, int) override { }
    QString attributes(int offset, int *start, int *end) const override
    {
        *start = *end = offset;
        return {};
    }

    // Editable text
    void deleteText(int start, int end) override
    {
        // Each edit changes a copy and hands the whole result to setCode, which checks it again.
        QString edited = code();
        edited.remove(start, std::max(0, end - start));
        boxes()->setCode(edited);
    }
    void insertText(int offset, const QString &text) override
    {
        QString edited = code();
        // An offset outside the text is moved to its nearest end. Inserting 9 at 0 into 1234 makes
        // 91234, which setCode cuts to 9123.
        edited.insert(std::clamp(offset, 0, int(edited.size())), text);
        boxes()->setCode(edited);
    }
    void replaceText(int start, int end, const QString &text) override
    {
        QString edited = code();
        edited.replace(start, std::max(0, end - start), text);
        boxes()->setCode(edited);
    }

private:
    AuthCodeBoxes *boxes() const { return static_cast<AuthCodeBoxes *>(widget()); }
    QString code() const { return boxes()->code(); }
};

QAccessibleInterface *codeBoxesFactory(const QString &className, QObject *object)
{
    // Qt asks its factories about many classes; null tells it that this one has no interface for
    // the object.
    if (className != QLatin1String("AuthCodeBoxes") || !object)
        return nullptr;
    auto *boxes = qobject_cast<AuthCodeBoxes *>(object);
    return boxes ? new CodeBoxesAccessible(boxes) : nullptr;
}

} // namespace

AuthCodeBoxes::AuthCodeBoxes(
    QLineEdit *controller, std::function<void(const QString &)> onCompleted, qreal scale, QWidget *parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_onCompleted(std::move(onCompleted))
    , m_scale(scale)
{
    // A static initialiser runs once per process, so the factory is installed with the first boxes
    // and not again for later ones.
    static const bool installed = [] {
        QAccessible::installFactory(codeBoxesFactory);
        return true;
    }();
    Q_UNUSED(installed);
    setObjectName(QStringLiteral("authCodeBoxes"));
    // The boxes take the focus and the keys themselves, while the text they show is kept in the
    // controller.
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::IBeamCursor);
    setAccessibleName(QStringLiteral("Verification code"));
    setFixedHeight(qCeil(60 * scale));
    if (controller)
        connect(controller, &QLineEdit::textChanged, this, [this](const QString &text) { _changed(text); });
}

QSize AuthCodeBoxes::sizeHint() const
{
    return { qCeil(272 * m_scale), qCeil(60 * m_scale) };
}

// Runs for each change of the controller's text, whether it came from keys, a paste, a reader or
// the page, so reactions to a new code belong here and not in the input handlers.
void AuthCodeBoxes::_changed(const QString &text)
{
    update();
    if (QAccessible::isActive() && text != m_told) {
        QAccessibleTextUpdateEvent event(this, 0, m_told, text);
        QAccessible::updateAccessibility(&event);
    }
    // Updated even while no reader is active, so that the first event after one starts names the
    // right old text.
    m_told = text;
    if (text.isEmpty()) {
        m_lastCompleted.clear();
        clearFocus();
        return;
    }
    if (text.size() == 4) {
        // The focus goes before the callback runs, so the callback is free to place it elsewhere.
        // textChanged is not emitted for an unchanged text, so setting the same four digits again
        // does not complete twice.
        clearFocus();
        if (m_onCompleted)
            m_onCompleted(text);
    }
}

QString AuthCodeBoxes::code() const
{
    return m_controller ? m_controller->text() : QString();
}

// Replaces the whole code: everything but 0 to 9 is dropped and the first four digits are kept, so
// "12 3-45" becomes 1234. Without a controller nothing happens.
void AuthCodeBoxes::setCode(const QString &text)
{
    if (!m_controller)
        return;
    QString digits;
    for (const QChar c : text)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits += c;
    m_controller->setText(digits.left(4));
}

void AuthCodeBoxes::pasteCode(const QString &pasted)
{
    if (!m_controller)
        return;
    QString digits;
    for (const QChar c : pasted)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits += c;
    // A paste without any digits leaves the code as it was, whereas setCode would empty it.
    if (digits.isEmpty())
        return;
    // Four digits or more replace the code, fewer are added to it. With 12 entered, pasting "Code
    // 5678" gives 5678, pasting 34 gives 1234, and pasting 987 gives 1298.
    const QString code = digits.size() >= 4 ? digits.left(4) : (m_controller->text() + digits).left(4);
    m_controller->setText(code);
}

void AuthCodeBoxes::contextMenuEvent(QContextMenuEvent *event)
{
    // Shown without a nested event loop; it goes when it closes.
    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction *paste = menu->addAction(QStringLiteral("Paste"));
    const QClipboard *clipboard = QGuiApplication::clipboard();
    paste->setEnabled(clipboard && !clipboard->text().isEmpty());
    // The clipboard is read again when the entry is chosen, since its content may have changed
    // while the menu was open.
    connect(paste, &QAction::triggered, this, [this] {
        if (const QClipboard *board = QGuiApplication::clipboard())
            pasteCode(board->text());
    });
    menu->popup(event->globalPos());
}

void AuthCodeBoxes::keyPressEvent(QKeyEvent *event)
{
    if (!m_controller)
        return;
    // Handled before the plain keys, so the paste shortcut is not taken for typed text.
    if (event->matches(QKeySequence::Paste)) {
        if (const QClipboard *clipboard = QGuiApplication::clipboard())
            pasteCode(clipboard->text());
        return;
    }
    QString text = m_controller->text();
    if (event->key() == Qt::Key_Backspace) {
        // Removes the last digit, the only one that can be erased by key. On an empty code the
        // text stays the same, so no change is signalled.
        text.chop(1);
        m_controller->setText(text);
        return;
    }
    const QString typed = event->text();
    if (typed.size() == 1 && typed[0].isDigit() && text.size() < 4) {
        m_controller->setText(text + typed);
        return;
    }
    // Whatever was not used, a fifth digit included, goes to the base class, which lets it pass on
    // to the parent widget.
    QWidget::keyPressEvent(event);
}

void AuthCodeBoxes::mousePressEvent(QMouseEvent *)
{
    setFocus(Qt::MouseFocusReason);
}

void AuthCodeBoxes::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    // The box being filled is marked only while the boxes have focus, so gaining focus needs a
    // repaint, and so does losing it.
    update();
}

void AuthCodeBoxes::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    update();
}

void AuthCodeBoxes::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QString code = m_controller ? m_controller->text() : QString();
    const qreal total = std::min<qreal>(width(), 272 * m_scale);
    // At 300 wide and scale 1 the row is 272 wide: boxes of 60, gaps of 10.7, starting at 14. In a
    // width of 220 the boxes shrink to 50 with gaps of 6.7, so four still fit.
    const qreal box = std::min<qreal>(60 * m_scale, total / 4.4);
    const qreal gap = (total - 4 * box) / 3;
    const qreal left = (width() - total) / 2;
    const KitTextStyle digit = _font(700, AuthColors::brand, 24 * m_scale);
    painter.setFont(digit.font());
    for (int i = 0; i < 4; ++i) {
        const QRectF cell(left + i * (box + gap), (height() - std::min<qreal>(height(), box)) / 2, box,
            std::min<qreal>(height(), box));
        // Marks the box the next digit goes into: with 12 entered, the third. The limit of 3 keeps
        // the mark on the last box once the code is full.
        const bool filling = hasFocus() && i == std::min<qsizetype>(code.size(), 3);
        painter.setPen(QPen(filling ? AuthColors::brand : AuthColors::hairline, 1.5));
        painter.setBrush(filling ? AuthColors::tile : QColor(Qt::white));
        painter.drawRoundedRect(cell.adjusted(0.75, 0.75, -0.75, -0.75), 14 * m_scale, 14 * m_scale);
        if (i < code.size()) {
            painter.setPen(digit.color);
            painter.drawText(cell, Qt::AlignCenter, code.mid(i, 1));
        }
    }
}

AuthOtpBody::AuthOtpBody(const Inputs &inputs, qreal scale, QWidget *parent)
    : QWidget(parent)
    , m_inputs(inputs)
    , m_scale(scale)
{
    setObjectName(QStringLiteral("authOtpBody"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *subtitle = new QWidget;
    auto *subRow = new KitWrapLayout(0, 0, subtitle);
    const KitTextStyle plain = AuthTitle::subtitleStyle(scale);
    subRow->addWidget(new KitLabel(QStringLiteral("Sent to "), plain));
    subRow->addWidget(new KitLabel(_pretty(inputs.mobile), plain.withWeight(700).withColor(AuthColors::dark)));
    subRow->addWidget(new KitLabel(QStringLiteral(" · "), plain));
    auto *change = new LinkText(QStringLiteral("Change"), plain.withWeight(700).withColor(AuthColors::brand),
        inputs.onChangeNumber);
    change->setObjectName(QStringLiteral("otpChange"));
    subRow->addWidget(change);
    column->addWidget(new AuthTitle(QStringLiteral("Enter verification code"), subtitle, scale, KitIcon(IconName::message)));
    column->addSpacing(qRound(8 * scale));

    m_boxes = new AuthCodeBoxes(inputs.controller, inputs.onCompleted, scale);
    column->addWidget(m_boxes);
    column->addSpacing(qRound(18 * scale));
    // The holder keeps its place in the column while _buildResend swaps its content. It needs its
    // layout before the first call, because _buildResend fills that layout.
    m_resendHolder = new QWidget;
    auto *resendLayout = new QHBoxLayout(m_resendHolder);
    resendLayout->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_resendHolder);
    _buildResend();
    column->addSpacing(qRound(20 * scale));

    // Ready from the start if the controller already holds four characters, as it can when the
    // page is rebuilt.
    m_verify = new AuthPrimaryButton(QStringLiteral("Verify & continue"), inputs.onVerify, scale, false,
        inputs.controller && inputs.controller->text().size() == 4, false);
    m_verify->setObjectName(QStringLiteral("otpVerify"));
    column->addWidget(m_verify);
    // Each edit also ends the loading state, so the button follows nothing but the length of the
    // text from then on.
    if (inputs.controller)
        connect(inputs.controller, &QLineEdit::textChanged, this,
            [this](const QString &text) { m_verify->setState(false, text.size() == 4); });
    column->addSpacing(qRound(16 * scale));

    auto *privacy = new QHBoxLayout;
    privacy->setSpacing(qRound(6 * scale));
    privacy->addStretch(1);
    class Lock : public QWidget
    {
    public:
        explicit Lock(qreal scale)
            : m_scale(scale)
        {
            setFixedSize(qCeil(14 * scale), qCeil(14 * scale));
        }

    protected:
        void paintEvent(QPaintEvent *) override
        {
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            KitIcon(IconName::lock).paint(painter, QRectF(rect()), 14 * m_scale, AuthColors::muted);
        }

    private:
        qreal m_scale;
    };
    privacy->addWidget(new Lock(scale));
    privacy->addWidget(new KitLabel(QStringLiteral("We never share your number"), _font(500, AuthColors::muted, 12 * scale)));
    privacy->addStretch(1);
    column->addLayout(privacy);
}

QString AuthOtpBody::_pretty(const QString &mobile)
{
    const QString trimmed = mobile.trimmed();
    // Ten digits are split in the middle, 1234567890 becoming "+91 12345 67890". Any other length
    // is shown unsplit after the prefix.
    if (trimmed.size() == 10)
        return QStringLiteral("+91 ") + trimmed.left(5) + QLatin1Char(' ') + trimmed.right(5);
    return QStringLiteral("+91 ") + trimmed;
}

QString AuthOtpBody::countdownText(int secondsLeft)
{
    // 75 gives "1:15", 5 gives "0:05", and a negative count is shown as "0:00".
    const int seconds = std::max(0, secondsLeft);
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

void AuthOtpBody::setSecondsLeft(int seconds)
{
    const bool wasLink = m_inputs.secondsLeft < 1;
    m_inputs.secondsLeft = seconds;
    // Rebuilds on each tick of the countdown and once when it turns into the link, as from 1 to 0.
    // From 0 to 0 nothing is rebuilt, so a link that has the focus keeps it.
    if (wasLink != (seconds < 1) || seconds >= 1)
        _buildResend();
}

QStringList AuthOtpBody::resendTexts() const
{
    QStringList texts;
    if (!m_resend)
        return texts;
    // The countdown is a widget holding two labels, while the link is itself the button.
    // findChildren does not include the widget it is called on, hence the separate cast at the
    // end.
    for (const KitLabel *label : m_resend->findChildren<KitLabel *>())
        texts << label->text();
    for (const QAbstractButton *button : m_resend->findChildren<QAbstractButton *>())
        texts << button->text();
    if (auto *button = qobject_cast<QAbstractButton *>(m_resend))
        texts << button->text();
    return texts;
}

void AuthOtpBody::_buildResend()
{
    auto *layout = static_cast<QHBoxLayout *>(m_resendHolder->layout());
    if (m_resend) {
        layout->removeWidget(m_resend);
        // Hidden at once because deleteLater takes effect later and the old row would otherwise
        // still show beside the new one. Deleting it directly is no option: a tap on the link can
        // lead here through onResend while its click is still being handled.
        m_resend->hide();
        m_resend->deleteLater();
        m_resend = nullptr;
    }
    // The old stretches are still in the layout and would add up with each rebuild. takeAt hands
    // over ownership, so the items are deleted here.
    while (layout->count() > 0)
        delete layout->takeAt(0);
    layout->addStretch(1);
    if (m_inputs.secondsLeft < 1) {
        auto *link = new LinkText(
            QStringLiteral("Resend code"), _font(700, AuthColors::brand, 13.5 * m_scale), m_inputs.onResend);
        link->setObjectName(QStringLiteral("otpResend"));
        m_resend = link;
    } else {
        m_resend = new QWidget;
        m_resend->setObjectName(QStringLiteral("otpCountdown"));
        auto *row = new QHBoxLayout(m_resend);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        row->addWidget(new KitLabel(QStringLiteral("Didn't get it? Resend in "), _font(400, AuthColors::secondary, 13.5 * m_scale)));
        row->addWidget(new KitLabel(countdownText(m_inputs.secondsLeft), _font(700, AuthColors::dark, 13.5 * m_scale)));
    }
    layout->addWidget(m_resend);
    layout->addStretch(1);
}
