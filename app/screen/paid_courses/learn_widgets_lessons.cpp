/*
 * Builds the rows of a lesson list and the bottom sheets opened from them, and turns duration text
 * into seconds and back into words. A row takes one set of inputs; static functions derive from it
 * the status items, the trailing widget and the progress strip, and the constructor turns their
 * answers into widgets. Sheets go through the shared Navigator: showLearnSheet opens one and waits
 * for its result, while closeLearnSheet finds the sheet from a widget inside it. Widgets made here
 * have no parent at first and belong to the layout they are added to, so a widget must not be
 * handed to two places.
 */
#include "app/screen/paid_courses/learn_widgets_lessons.h"

#include "app/screen/common/home_style.h"
#include "app/theme/app_color.h"
#include "app/theme/phone_palette.h"
#include "app/widget/kit/kit_label.h"
#include "app/widget/kit/spinner.h"
#include "app/widget/kit/wrap_layout.h"
#include "app/widget/plain_accessibility.h"
#include "platform/navigation/navigator.h"
#include "platform/navigation/focus_place.h"
#include "platform/display/plain_tool_tip.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

using namespace LearnParts;

namespace {

const QColor kAmber = PhonePalette::amberDeep;
const QColor kRed = PhonePalette::errorDeep;
const QColor kRose = PhonePalette::rose;
const QColor kSlate = PhonePalette::ink;
const QColor kIndigoTint = PhonePalette::brandTint;

// The navy of calls to action, or on the dark theme's cards the light indigo that reads there.
QColor actionInk()
{
    return AppColor::brandAccent();
}

// An integer from ASCII digits (an optional sign allowed), or nothing.
std::optional<qint64> readInteger(const QString &text)
{
    bool ok = false;
    // A number beyond the range of qint64 also clears ok, so a string of 30 digits gives nothing
    // instead of a wrapped value.
    const qint64 value = text.toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

// a * b + c without overflow; nothing when it would not fit.
std::optional<qint64> mulAdd(qint64 a, qint64 b, qint64 c)
{
    qint64 product = 0;
    qint64 sum = 0;
    // The builtins return true on overflow. The || matters: the sum is tried only once the product
    // is known to fit.
    if (__builtin_mul_overflow(a, b, &product) || __builtin_add_overflow(product, c, &sum))
        return std::nullopt;
    return sum;
}

// Folds hours into minutes and then minutes into seconds: 1, 2, 3 gives 62 minutes and then 3723.
// Parts above 59 are accepted, so 0, 90, 0 is 5400. A total that does not fit becomes 0, the same
// answer as for an unreadable duration.
qint64 clockParts(qint64 h, qint64 m, qint64 s)
{
    const std::optional<qint64> minutes = mulAdd(h, 60, m);
    if (!minutes)
        return 0;
    return mulAdd(*minutes, 60, s).value_or(0);
}

// A status item painted as its icon and text.
struct StatusItemFace {
    // The item is kept with its colour as chosen when the row was built; painting does not ask the
    // theme again.
    LessonRow::StatusItem item;
    KitTextStyle style;

    explicit StatusItemFace(const LessonRow::StatusItem &item)
        : item(item)
        , style(homeFont(item.bold ? 700 : 500, item.color, 11.5 * learnScale(), 1.2))
    { }
    qreal iconSide() const { return 13 * learnScale(); }
    QSize sizeHint() const
    {
        // The width must match what paint() lays out: the icon, a gap of 3, then the text. If one
        // of the two changes without the other, the text is cut off or leaves a hole. The extra 1
        // is slack for the measured text width.
        const QFontMetricsF metrics(style.font());
        qreal width = metrics.horizontalAdvance(item.text) + 1;
        if (!item.icon.isNull())
            width += iconSide() + 3;
        return QSize(int(std::ceil(width)), int(std::ceil(qMax(metrics.height(), style.lineHeight()))));
    }
    void paint(QWidget *widget) const
    {
        QPainter painter(widget);
        painter.setRenderHint(QPainter::Antialiasing);
        qreal x = 0;
        const int height = widget->height();
        if (!item.icon.isNull()) {
            // The icon is centred vertically in the widget's real height, which a layout may make
            // larger than the size hint.
            item.icon.paint(painter, QRectF(0, (height - iconSide()) / 2, iconSide(), iconSide()), iconSide(), item.color);
            x = iconSide() + 3;
        }
        painter.setFont(style.font());
        painter.setPen(item.color);
        painter.drawText(QRectF(x, 0, widget->width() - x, height), Qt::AlignVCenter | Qt::AlignLeft, item.text);
    }
};

// The notes item, the one status item that takes taps.
class StatusItemView : public QAbstractButton
{
public:
    StatusItemView(const LessonRow::StatusItem &item, std::function<void()> onTap)
        : m_face(item)
    {
        setText(item.text);
        setAccessibleName(item.text);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        setCursor(Qt::PointingHandCursor);
        // onTap is called without a check, and calling an empty std::function throws, so the
        // creator must pass a set one. _info() makes this view only when onNotes is set.
        connect(this, &QAbstractButton::clicked, this, [onTap] { onTap(); });
    }
    QSize sizeHint() const override { return m_face.sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override { m_face.paint(this); }

private:
    StatusItemFace m_face;
};

// Any other status item: a text to a reader, not a button.
class StatusItemText : public QWidget
{
public:
    explicit StatusItemText(const LessonRow::StatusItem &item)
        : m_face(item)
    {
        presentAs(this, QAccessible::StaticText);
        setAccessibleName(item.text);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        // Taps pass through to the row beneath, so touching a plain status text still opens the
        // lesson.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    QSize sizeHint() const override { return m_face.sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override { m_face.paint(this); }

private:
    StatusItemFace m_face;
};

// The navy pill a link lesson ends in: its label and an open-in-new icon; the row's tap opens it.
class LinkPill : public QWidget
{
public:
    explicit LinkPill(const QString &text)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAccessibleName(text);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(scaled(10), scaled(6), scaled(8), scaled(6));
        row->setSpacing(scaled(4));
        row->addWidget(kitLabel(text, homeFont(800, Qt::white, 11.5 * learnScale())));
        row->addWidget(glyph(IconName::openInNew, scaled(14), scaled(14), Qt::white));
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(LearnColors::navy);
        painter.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    }
};

// A rounded square holding one icon (the link and coming-soon leads, the sheet options).
class IconTile : public QWidget
{
public:
    IconTile(const KitIcon &icon, const QColor &ink, const QColor &fill, int side, qreal radius, int iconSize)
        : m_icon(icon)
        , m_ink(ink)
        , m_fill(fill)
        , m_radius(radius)
        , m_iconSize(iconSize)
    {
        setFixedSize(side, side);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_fill);
        painter.drawRoundedRect(QRectF(rect()), m_radius, m_radius);
        m_icon.paint(painter, QRectF(rect()), m_iconSize, m_ink);
    }

private:
    KitIcon m_icon;
    QColor m_ink;
    QColor m_fill;
    qreal m_radius;
    int m_iconSize;
};

} // namespace

// ---- Enumerations ----

QString learnEnumText(LessonKind kind)
{
    // The value is used as an index without a check, so this list must keep the order and the
    // length of the enum. An enumerator added there needs its name here at the same position; the
    // two functions below follow the same rule.
    static const char *names[] = { "video", "pdf", "link", "comingSoon" };
    return QStringLiteral("LessonKind.") + QLatin1String(names[int(kind)]);
}

QString learnEnumText(LessonState state)
{
    static const char *names[] = { "fresh", "resume", "done", "locked" };
    return QStringLiteral("LessonState.") + QLatin1String(names[int(state)]);
}

QString learnEnumText(SaveState state)
{
    static const char *names[] = { "none", "idle", "saving", "saved", "failed" };
    return QStringLiteral("SaveState.") + QLatin1String(names[int(state)]);
}

// ---- Durations ----

qint64 LessonDuration::seconds(const QString &duration)
{
    // The forms are tried from strict to loose, and the first that fits decides. Bare digits are
    // seconds, but a decimal number is minutes: "90" is 90 seconds and "1.5" is also 90 seconds.
    // Text that fits no form gives 0, which words() and clock() show as empty text.
    const QString text = duration.trimmed();
    if (text.isEmpty())
        return 0;
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    if (digits.match(text).hasMatch())
        return readInteger(text).value_or(0);
    // Hours, minutes and seconds are each optional, and so is the T: "PT1H30M" and "p1h30m" both
    // give 5400. A period with days, such as "P1DT2H", does not match, and fails the later forms
    // as well, so it ends as 0.
    static const QRegularExpression period(QStringLiteral("^P(?:T)?(?:([0-9]+)H)?(?:([0-9]+)M)?(?:([0-9]+)S)?$"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = period.match(text);
    if (match.hasMatch()) {
        // A part that is absent is captured as an empty string, which readInteger() refuses, so it
        // counts as 0.
        auto part = [&match](int index) { return readInteger(match.captured(index)).value_or(0); };
        return clockParts(part(1), part(2), part(3));
    }
    if (text.contains(QLatin1Char(':'))) {
        // Three parts are hours, minutes and seconds, and two are minutes and seconds: "1:02:03"
        // gives 3723 and "12:30" gives 750. An unreadable part counts as 0, so "x:30" is 30. With
        // another number of parts the text drops to the decimal form below, which refuses the
        // colon and returns 0.
        const QStringList parts = text.split(QLatin1Char(':'));
        auto part = [&parts](int index) { return readInteger(parts[index].trimmed()).value_or(0); };
        if (parts.size() == 3)
            return clockParts(part(0), part(1), part(2));
        if (parts.size() == 2)
            return clockParts(0, part(0), part(1));
    }
    bool ok = false;
    const double minutes = text.toDouble(&ok);
    if (!ok || !std::isfinite(minutes))
        return 0;
    // Rounding comes before the cast, as the cast alone would cut the fraction off. The limit
    // checked next lies just under 2^63, about 9.223e18, because casting a double beyond that to
    // qint64 is undefined. A negative number gets through, and words() and clock() then treat it
    // as no duration.
    const double value = std::round(minutes * 60);
    // A count beyond what the result holds has no answer either.
    if (std::fabs(value) >= 9.2e18)
        return 0;
    return qint64(value);
}

QString LessonDuration::words(qint64 seconds)
{
    // Zero and negative values mean that no length is known and give a null string instead of "0
    // sec".
    if (seconds < 1)
        return QString();
    // Smaller units are dropped, not rounded: 45 gives "45 sec", 125 gives "2 min", 3659 gives "1
    // hr" and 3725 gives "1 hr 2 min".
    const qint64 h = seconds / 3600;
    const qint64 m = (seconds % 3600) / 60;
    if (h == 0 && m == 0)
        return QStringLiteral("%1 sec").arg(seconds);
    if (h == 0)
        return QStringLiteral("%1 min").arg(m);
    if (m == 0)
        return QStringLiteral("%1 hr").arg(h);
    return QStringLiteral("%1 hr %2 min").arg(h).arg(m);
}

QString LessonDuration::clock(qint64 seconds)
{
    if (seconds < 1)
        return QString();
    const qint64 h = seconds / 3600;
    const qint64 m = (seconds % 3600) / 60;
    const qint64 s = seconds % 60;
    // Seconds are padded to two digits, but minutes only when hours stand before them: 45 gives
    // "0:45", 65 gives "1:05" and 3725 gives "1:02:05".
    const QString ss = QStringLiteral("%1").arg(s, 2, 10, QLatin1Char('0'));
    if (h == 0)
        return QStringLiteral("%1:%2").arg(m).arg(ss);
    return QStringLiteral("%1:%2:%3").arg(h).arg(m, 2, 10, QLatin1Char('0')).arg(ss);
}

// ---- PDF marker ----

PdfMarker::PdfMarker(bool done, bool locked, qreal size, QWidget *parent)
    : QWidget(parent)
    , m_done(done)
    , m_locked(locked)
    , m_size(size)
{
    // The box is 6 larger than the painted square, which leaves a margin of 3 around it: a size of
    // 40 gives a box of 46. sizeHint() repeats this sum and must change together with it.
    const int box = int(std::ceil(size + 6));
    setFixedSize(box, box);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QSize PdfMarker::sizeHint() const
{
    const int box = int(std::ceil(m_size + 6));
    return QSize(box, box);
}

void PdfMarker::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = AppColor::isDark(this);
    QColor ink;
    QColor fill;
    // Locked is tested first, so a finished lesson that is locked shows the muted lock and not the
    // green marker.
    if (m_locked) {
        ink = AppColor::textMutedColor(this);
        fill = AppColor::surfaceMutedColor(this);
    } else {
        ink = m_done ? LearnColors::green : kRose;
        // On the dark theme the fill is the ink itself at 18 percent, so it follows the green or
        // rose chosen above; the light theme has a fixed tint for each.
        fill = dark ? withAlpha(ink, 0.18) : (m_done ? PhonePalette::successTint : PhonePalette::roseTint);
    }
    // Centring from the real width and height keeps the square in the middle after size + 6 was
    // rounded up to whole pixels.
    const QRectF square(QPointF((width() - m_size) / 2, (height() - m_size) / 2), QSizeF(m_size, m_size));
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(square, 0.3 * m_size, 0.3 * m_size);
    KitIcon(m_locked ? IconName::lock : IconName::description, m_locked).paint(painter, square, 0.55 * m_size, ink);
}

// ---- Save control ----

QString SaveIcon::tooltipFor(SaveState state)
{
    switch (state) {
    case SaveState::saving:
        return QStringLiteral("Cancel download");
    case SaveState::saved:
        return QStringLiteral("Saved for offline");
    case SaveState::failed:
        return QStringLiteral("Retry download");
    // none and idle share the plain offer to save. The switch has no default, so a compiler that
    // warns about unhandled enumerators can point out a newly added state.
    case SaveState::none:
    case SaveState::idle:
        break;
    }
    return QStringLiteral("Save for offline");
}

SaveIcon::SaveIcon(SaveState state, int progress, std::function<void()> onTap, QWidget *parent)
    : QAbstractButton(parent)
    , m_state(state)
    , m_progress(progress)
{
    const int side = scaled(34);
    setFixedSize(side, side);
    setPlainToolTip(this, tooltipFor(state));
    setAccessibleName(tooltipFor(state));
    // Without a callback the button is disabled and gives no clicks, so the lambda never calls an
    // empty function.
    if (onTap) {
        setCursor(Qt::PointingHandCursor);
        connect(this, &QAbstractButton::clicked, this, [onTap] { onTap(); });
    } else {
        setEnabled(false);
    }
    // A download that has not reported progress yet gets a turning spinner. From 1 percent on
    // there is no spinner, and paintEvent() draws an arc for the share done. The two tests on
    // progress must stay opposites, or both would show at once or neither.
    if (state == SaveState::saving && progress <= 0) {
        m_spinner = new Spinner(LearnColors::navyAction, 2.5, side, Spinner::Motion::steady, 2.5, this);
        // The spinner covers the whole button, so it must let taps through or the download could
        // not be cancelled.
        m_spinner->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
}

void SaveIcon::setLesson(const QString &title)
{
    // A list holds many of these buttons, so the title is added to the spoken name to tell them
    // apart: "Saved for offline: Unit 1". simplified() first trims the title and joins runs of
    // white space.
    const QString lesson = title.simplified();
    setAccessibleName(lesson.isEmpty() ? tooltipFor(m_state) : tooltipFor(m_state) + QStringLiteral(": ") + lesson);
    // The key is made from the title alone and leaves the save state out, so a row rebuilt in a
    // new state has the same key. Lessons with equal titles share one key.
    setProperty(FocusPlace::keyProperty, QStringLiteral("lessonSave:") + lesson);
}

QSize SaveIcon::sizeHint() const
{
    // The constructor has fixed the size, so the current size is also the wanted one.
    return size();
}

void SaveIcon::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Pulled in by 1 on each side so that the ring's 1 pixel line is not cut at the widget's edge.
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    const bool dark = AppColor::isDark(this);
    const qreal icon = 18 * learnScale();
    auto circle = [&](const QColor &fill, const QColor &ring) {
        painter.setBrush(fill);
        // An invalid ring colour stands for no outline; the dark variants below pass QColor() for
        // that.
        painter.setPen(ring.isValid() ? QPen(ring, 1) : QPen(Qt::NoPen));
        painter.drawEllipse(box);
    };
    switch (m_state) {
    case SaveState::none:
    case SaveState::idle:
        circle(AppColor::surfaceColor(this), AppColor::borderColor(this));
        KitIcon(IconName::download).paint(painter, box, icon, AppColor::textSecondaryColor(this));
        break;
    case SaveState::saving: {
        // The inset equals the pen width. The stroke is centred on the ring, so it covers 1.25 to
        // 3.75 from the edge and stays inside the widget.
        const QRectF ring = QRectF(rect()).adjusted(2.5, 2.5, -2.5, -2.5);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(AppColor::borderColor(this), 2.5));
        painter.drawEllipse(ring);
        if (m_progress > 0) {
            const double fraction = std::clamp(m_progress / 100.0, 0.0, 1.0);
            QPen pen(LearnColors::navyAction, 2.5);
            pen.setCapStyle(Qt::RoundCap);
            painter.setPen(pen);
            // drawArc() counts in sixteenths of a degree, anticlockwise from three o'clock. 90 *
            // 16 therefore starts at the top, and the negative span runs clockwise: 25 percent is
            // a span of -1440. The clamp above stops a progress over 100 at a full circle.
            painter.drawArc(ring, 90 * 16, -int(std::round(fraction * 360 * 16)));
        }
        KitIcon(IconName::close).paint(painter, box, 14 * learnScale(), LearnColors::navyAction);
        break;
    }
    case SaveState::saved:
        if (dark)
            circle(withAlpha(LearnColors::green, 0.20), QColor());
        else
            circle(PhonePalette::successTint, PhonePalette::successPale);
        KitIcon(IconName::downloadDone).paint(painter, box, icon, LearnColors::green);
        break;
    case SaveState::failed:
        if (dark)
            circle(withAlpha(PhonePalette::error, 0.20), QColor());
        else
            circle(PhonePalette::errorTint, QColor::fromRgba(0xFFFECACA));
        KitIcon(IconName::refresh).paint(painter, box, icon, kRed);
        break;
    }
}

// ---- Lesson row ----

QList<LessonRow::StatusItem> LessonRow::statusItems(const Inputs &in)
{
    // The order of the appends is the order on screen: kind, lesson state, notes, watermark, save
    // state. _info() makes widgets from this list and statusText() joins the same list, so a
    // change here reaches both the visible line and the spoken description.
    const QColor secondary = AppColor::textSecondaryColor();
    QList<StatusItem> items;
    switch (in.kind) {
    case LessonKind::video:
        // An empty duration adds no item, so the line does not begin with a lone clock icon.
        if (!in.duration.isEmpty())
            items.append({ IconName::schedule, in.duration, secondary });
        break;
    case LessonKind::pdf:
        items.append({ IconName::description, QStringLiteral("PDF"), secondary });
        break;
    case LessonKind::link:
        items.append({ IconName::link, QStringLiteral("Opens a link"), secondary });
        break;
    case LessonKind::comingSoon:
        items.append({ {}, QStringLiteral("Coming soon"), AppColor::textMutedColor(), true });
        break;
    }
    // A lesson that is still to come has no state of its own to show, but the notes, watermark and
    // save items further down can still follow "Coming soon".
    if (in.kind != LessonKind::comingSoon) {
        const bool pdf = in.kind == LessonKind::pdf;
        switch (in.state) {
        case LessonState::locked:
            items.append({ IconName::lock, pdf ? QStringLiteral("Enroll to view") : QStringLiteral("Enroll to watch"),
                secondary });
            break;
        case LessonState::done:
            items.append({ {}, pdf ? QStringLiteral("Done") : QStringLiteral("Completed"), LearnColors::green, true });
            break;
        case LessonState::resume: {
            QString text = QStringLiteral("Opened");
            // The percentage is named only from 1 up: a progress of 0 reads "Resume" and 40 reads
            // "Resume 40%". A PDF says "Opened" whatever its progress.
            if (!pdf)
                text = in.progress < 1 ? QStringLiteral("Resume") : QStringLiteral("Resume %1%").arg(in.progress);
            items.append({ {}, text, actionInk(), true });
            break;
        }
        case LessonState::fresh:
            // Link lessons add nothing while fresh, so their line says just that they open a link.
            if (in.kind != LessonKind::link)
                items.append({ {}, QStringLiteral("New"), kAmber, true });
            break;
        }
    }
    // The last true sets opensNotes, which _info() reads to make this item a button. The item is
    // left out while the lesson is locked.
    if (in.hasNotesPdf && in.state != LessonState::locked)
        items.append({ IconName::description, QStringLiteral("Notes PDF"), kRed, true, true });
    if (in.watermarked)
        items.append({ IconName::shield, QStringLiteral("Watermarked"), secondary });
    switch (in.saveState) {
    case SaveState::saving:
        items.append({ {}, QStringLiteral("Saving · %1%").arg(in.saveProgress), actionInk(), true });
        break;
    case SaveState::saved:
        items.append({ {}, QStringLiteral("Saved"), LearnColors::green, true });
        break;
    case SaveState::failed:
        items.append({ {}, QStringLiteral("Download failed · tap to retry"), kRed, true });
        break;
    case SaveState::none:
    case SaveState::idle:
        break;
    }
    return items;
}

QString LessonRow::statusText(const Inputs &inputs)
{
    // A video of "12 min" at 40 percent with nothing saved gives "12 min · Resume 40%". The
    // joining text is the same as the separator label in _info(), so what is read out matches what
    // is seen.
    QStringList texts;
    for (const StatusItem &item : statusItems(inputs))
        texts.append(item.text);
    return texts.join(QStringLiteral(" · "));
}

LessonRow::Trailing LessonRow::trailingOf(const Inputs &in)
{
    // The link pill wins over the save icon. A locked link fails this test and then gets nothing
    // from the next one, and a link without a label is handled by the save rules like the other
    // kinds.
    if (in.kind == LessonKind::link && !in.linkLabel.isEmpty() && in.state != LessonState::locked)
        return Trailing::linkPill;
    if (in.saveState == SaveState::none || in.state == LessonState::locked)
        return Trailing::nothing;
    return Trailing::saveIcon;
}

double LessonRow::stripFraction(const Inputs &in)
{
    // -1 means that no strip is drawn, as opposed to 0, which _thumb() would draw as an empty
    // track. Locked comes before done, and done is full whatever the progress says. Otherwise 45
    // gives 0.45, 130 is held at 1, and 0 or less gives no strip.
    if (in.state == LessonState::locked)
        return -1;
    if (in.state == LessonState::done)
        return 1;
    if (in.progress > 0)
        return std::clamp(in.progress / 100.0, 0.0, 1.0);
    return -1;
}

LessonRow::LessonRow(const Inputs &in, QWidget *parent)
    : LearnTapCard(14, in.kind == LessonKind::comingSoon ? std::function<void()>() : in.onOpen, parent)
    , m_title(in.title)
    , m_saveState(in.saveState)
    , m_saveProgress(in.saveProgress)
{
    // For a coming-soon lesson the base card above was given an empty function instead of onOpen,
    // so onOpen is not called even when the inputs carry it.
    setAccessibleName(in.title);
    setAccessibleDescription(statusText(in));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(scaled(10), scaled(10), scaled(12), scaled(10));
    outer->setSpacing(scaled(8));
    auto *row = new QHBoxLayout;
    row->setSpacing(scaled(12));
    row->addWidget(_leading(in), 0, Qt::AlignVCenter);
    auto *middle = new QVBoxLayout;
    middle->setSpacing(scaled(4));
    const QColor titleColor
        = in.state == LessonState::locked ? AppColor::textSecondaryColor() : AppColor::textPrimaryColor();
    middle->addWidget(kitLabel(in.title, homeFont(700, titleColor, 14 * learnScale(), 1.3), 2));
    middle->addWidget(_info(in));
    row->addLayout(middle, 1);
    // _trailing() returns null when the row ends in nothing; the test keeps a null widget out of
    // the layout.
    if (QWidget *trailing = _trailing(in))
        row->addWidget(trailing, 0, Qt::AlignVCenter);
    outer->addLayout(row);
    // The notice is placed under the whole row, across its full width. Adding it makes this row
    // its parent, so it is deleted with the row and the caller must not delete it or use it in
    // another row.
    if (in.notice)
        outer->addWidget(in.notice);
}

QWidget *LessonRow::_leading(const Inputs &in)
{
    const bool dark = AppColor::isDark();
    switch (in.kind) {
    case LessonKind::video:
        return _thumb(in);
    case LessonKind::pdf:
        // For PDFs, both flags come from the one state, so at most one of them is true here.
        return new PdfMarker(in.state == LessonState::done, in.state == LessonState::locked, 40 * learnScale());
    case LessonKind::link:
        return new IconTile(IconName::quiz, actionInk(), dark ? withAlpha(actionInk(), 0.18) : kIndigoTint, scaled(46),
            12, scaled(24));
    case LessonKind::comingSoon:
        return new IconTile(IconName::schedule, AppColor::textMutedColor(),
            dark ? withAlpha(AppColor::textMutedColor(), 0.18) : AppColor::surfaceMutedColor(), scaled(46), 12,
            scaled(24));
    }
    // Reached only if kind holds none of the listed values; the empty widget means that the
    // constructor still has something to add.
    return new QWidget;
}

QWidget *LessonRow::_thumb(const Inputs &in)
{
    auto *fallback = learnPlaceholder(IconName::smartDisplay, scaled(24), withAlpha(Qt::white, 0.38));
    auto *picture = new LearnPicture(in.thumbnail, fallback, HomeImageFit::cover, QSize(scaled(100), scaled(56)), 10,
        kSlate, AppColor::surfaceColor());
    // The overlay runs when the picture is painted, long after the inputs passed in may be gone.
    // It therefore captures copies of these three values and must not capture the inputs by
    // reference.
    const LessonState state = in.state;
    const QString clock = in.clock;
    const double strip = stripFraction(in);
    // Later steps paint over earlier ones: first the dimming of a locked picture, then the badge
    // and the length, and last the strip. Moving the dimming down would darken the badge too.
    picture->setOverlay([state, clock, strip](QPainter &painter, const QRectF &box) {
        if (state == LessonState::locked)
            painter.fillRect(box, QColor(0, 0, 0, int(0.35 * 255)));
        // The state badge, 4 from the bottom-left corner.
        struct Badge {
            IconName icon;
            QRgb ink;
            QRgb fill;
        };
        // This is the badge of a fresh lesson; the other three states replace it as a whole.
        Badge badge { IconName::playArrow, 0xFF17235F, 0xFFFFFFFF };
        if (state == LessonState::resume)
            badge = { IconName::playArrow, 0xFF1A1A2E, 0xFFFACD12 };
        else if (state == LessonState::done)
            badge = { IconName::replay, 0xFFFFFFFF, 0xFF16A34A };
        else if (state == LessonState::locked)
            badge = { IconName::lock, 0xFF475569, 0xFFFFFFFF };
        const qreal side = 20;
        // The badge ends 4 above the bottom edge and the strip is 3 high, so they stay 1 apart. A
        // thicker strip would need the badge and the length pill moved up.
        const QRectF circle(box.left() + 4, box.bottom() - 4 - side, side, side);
        painter.setPen(Qt::NoPen);
        // A soft shadow: the same circle in faint black, 1 lower and half a pixel wider on each
        // side, painted before the badge that covers its middle.
        painter.setBrush(QColor(0, 0, 0, 50));
        painter.drawEllipse(circle.translated(0, 1).adjusted(-0.5, -0.5, 0.5, 0.5));
        painter.setBrush(QColor::fromRgba(badge.fill));
        painter.drawEllipse(circle);
        KitIcon(badge.icon, true).paint(painter, circle, 14, QColor::fromRgba(badge.ink));
        // The length, 4 from the bottom-right corner.
        if (!clock.isEmpty()) {
            const QFont font = homeFont(700, Qt::white, 9.5, 1).font();
            const QFontMetricsF metrics(font);
            // The added 8 and 2 become padding once the text is centred: 4 at the left and right,
            // 1 above and below.
            const QSizeF size(metrics.horizontalAdvance(clock) + 8, metrics.height() + 2);
            const QRectF pill(QPointF(box.right() - 4 - size.width(), box.bottom() - 4 - size.height()), size);
            painter.setBrush(QColor::fromRgba(0xC70F172A));
            painter.drawRoundedRect(pill, 4, 4);
            painter.setFont(font);
            painter.setPen(Qt::white);
            painter.drawText(pill, Qt::AlignCenter, clock);
        }
        // The light track always spans the picture and the fill covers the share done: 0.45 on a
        // width of 100 fills 45. Done is green, progress on the way is gold.
        if (strip >= 0) {
            const QRectF track(box.left(), box.bottom() - 3, box.width(), 3);
            painter.fillRect(track, QColor(255, 255, 255, int(0.30 * 255)));
            QRectF fill = track;
            fill.setWidth(track.width() * strip);
            painter.fillRect(fill, state == LessonState::done ? LearnColors::green : PhonePalette::gold);
        }
    });
    return picture;
}

QWidget *LessonRow::_info(const Inputs &in)
{
    auto *line = new QWidget;
    // A widget that is transparent for mouse events keeps them from its children as well, so with
    // this attribute on, the notes button inside the line would not get clicks.
    line->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    auto *wrap = new KitWrapLayout(0, scaled(2), line);
    wrap->setContentsMargins(0, 0, 0, 0);
    const QList<StatusItem> items = statusItems(in);
    for (int i = 0; i < items.size(); ++i) {
        // The separator goes before every item but the first, so the line neither starts nor ends
        // with a dot.
        if (i > 0) {
            auto *separator
                = kitLabel(QStringLiteral(" · "), homeFont(700, AppColor::borderColor(), 11.5 * learnScale(), 1.2));
            separator->setAttribute(Qt::WA_TransparentForMouseEvents);
            wrap->addWidget(separator);
        }
        // Without a callback the notes item becomes plain text like the others, because
        // StatusItemView calls its callback unchecked.
        if (items[i].opensNotes && in.onNotes) {
            auto *view = new StatusItemView(items[i], in.onNotes);
            m_notes = view;
            wrap->addWidget(view);
        } else {
            wrap->addWidget(new StatusItemText(items[i]));
        }
    }
    return line;
}

QWidget *LessonRow::_trailing(const Inputs &in)
{
    switch (trailingOf(in)) {
    case Trailing::linkPill:
        return new LinkPill(in.linkLabel);
    case Trailing::nothing:
        return nullptr;
    case Trailing::saveIcon:
        // While a download runs the button cancels it; in the other states, a failed one included,
        // it calls onSave. If the chosen callback is empty, the icon is shown but disabled.
        m_saveIcon
            = new SaveIcon(in.saveState, in.saveProgress, in.saveState == SaveState::saving ? in.onCancel : in.onSave);
        // Replaces the general spoken name set by the constructor with one that names the lesson.
        m_saveIcon->setLesson(in.title);
        return m_saveIcon;
    }
    return nullptr;
}

// ---- Quality option ----

int LearnQualityOption::pixels(const QString &label)
{
    // Joins the label's digits into one number, so "720p" gives 720. A label must therefore hold a
    // single number. No digits, or more than an int can hold, gives 0.
    QString digits;
    for (const QChar c : label) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits.append(c);
    }
    bool ok = false;
    const int value = digits.toInt(&ok);
    return ok ? value : 0;
}

QString LearnQualityOption::markFor(const QString &label)
{
    // 1080 and up is FHD, 720 to 1079 is HD and the rest is SD, including a label without digits,
    // whose pixel count is 0.
    const int p = pixels(label);
    if (p >= 1080)
        return QStringLiteral("FHD");
    if (p < 720)
        return QStringLiteral("SD");
    return QStringLiteral("HD");
}

QString LearnQualityOption::recommendedOf(const QStringList &labels)
{
    if (labels.isEmpty())
        return QString();
    // "480p" wins wherever it stands. Otherwise the first label of at least 360 in the given order
    // is taken, not the smallest: "240p", "360p", "720p" gives "360p", but with "720p" in front it
    // gives "720p". The order of the list is thus part of the input. If none reaches 360, the
    // first label is returned.
    if (labels.contains(QStringLiteral("480p")))
        return QStringLiteral("480p");
    for (const QString &label : labels) {
        if (pixels(label) >= 360)
            return label;
    }
    return labels.first();
}

QString LearnQualityOption::hintFor(const QString &label)
{
    static const QHash<QString, QString> hints {
        { QStringLiteral("144p"), QStringLiteral("Lowest quality · smallest file") },
        { QStringLiteral("240p"), QStringLiteral("Basic quality · small file") },
        { QStringLiteral("360p"), QStringLiteral("Standard quality · small file") },
        { QStringLiteral("480p"), QStringLiteral("Good quality · medium file") },
        { QStringLiteral("720p"), QStringLiteral("HD · larger file") },
        { QStringLiteral("1080p"), QStringLiteral("Full HD · largest file") },
    };
    // The lookup needs the exact label. An unknown one gives a null string, and the option then
    // leaves out its hint line.
    return hints.value(label);
}

std::pair<QColor, QColor> LearnQualityOption::markColors(const QString &mark, bool dark)
{
    QColor ink = AppColor::textSecondaryColor();
    QColor fill = AppColor::surfaceMutedColor();
    if (mark == QLatin1String("FHD")) {
        ink = kAmber;
        fill = PhonePalette::amberTint;
    } else if (mark == QLatin1String("HD")) {
        ink = dark ? PhonePalette::brandLight : LearnColors::navyAction;
        fill = kIndigoTint;
    }
    // Runs after the ink is settled, so on the dark theme the tints chosen above are dropped and
    // the fill is made from the ink for each mark, SD too.
    if (dark)
        fill = withAlpha(ink, 0.18);
    return { ink, fill };
}

namespace {

// The 44 square showing a quality's mark.
class MarkBadge : public QWidget
{
public:
    explicit MarkBadge(const QString &mark)
        : m_mark(mark)
    {
        setFixedSize(scaled(44), scaled(44));
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The colours are looked up at each paint and not stored, so a repaint after a change of
        // theme picks the right pair.
        const auto [ink, fill] = LearnQualityOption::markColors(m_mark, AppColor::isDark(this));
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(QRectF(rect()), 12, 12);
        // A three-letter mark such as FHD is set smaller so that it fits the same square as HD or
        // SD.
        const qreal size = (m_mark.size() > 2 ? 12 : 14) * learnScale();
        painter.setFont(homeFont(900, ink, size, 1).font());
        painter.setPen(ink);
        painter.drawText(rect(), Qt::AlignCenter, m_mark);
    }

private:
    QString m_mark;
};

} // namespace

LearnQualityOption::LearnQualityOption(
    const QString &label, bool recommended, std::function<void()> onTap, QWidget *parent)
    : LearnTapCard(14, std::move(onTap), parent)
{
    const double s = learnScale();
    setAccessibleName(label);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(scaled(12), scaled(10), scaled(8), scaled(10));
    row->setSpacing(scaled(12));
    row->addWidget(new MarkBadge(markFor(label)));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(scaled(2));
    auto *top = new QHBoxLayout;
    top->setSpacing(scaled(8));
    top->addWidget(kitLabel(label, homeFont(800, AppColor::textPrimaryColor(), 15 * s)));
    if (recommended)
        top->addWidget(learnTag(QStringLiteral("Recommended"), PhonePalette::successTint, LearnColors::green));
    // The stretch takes the spare width, so the label and the tag stay together at the left.
    top->addStretch(1);
    texts->addLayout(top);
    const QString hint = hintFor(label);
    if (!hint.isEmpty())
        texts->addWidget(kitLabel(hint, homeFont(500, AppColor::textSecondaryColor(), 12 * s)));
    row->addLayout(texts, 1);
    row->addWidget(chevron(), 0, Qt::AlignVCenter);
}

// ---- Sheet option ----

LearnSheetOption::LearnSheetOption(const KitIcon &icon, const QColor &color, const QString &title,
    const QString &subtitle, std::function<void()> onTap, QWidget *parent)
    : LearnTapCard(14, std::move(onTap), parent)
{
    const double s = learnScale();
    setAccessibleName(title);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(scaled(12), scaled(10), scaled(8), scaled(10));
    row->setSpacing(scaled(12));
    // The tile's fill is a weak tint of the icon's own colour, a little stronger on the dark
    // theme, so the caller has just one colour to choose.
    row->addWidget(
        new IconTile(icon, color, withAlpha(color, AppColor::isDark() ? 0.18 : 0.12), scaled(42), 12, scaled(22)));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(scaled(2));
    texts->addWidget(kitLabel(title, homeFont(700, AppColor::textPrimaryColor(), 14 * s)));
    texts->addWidget(kitLabel(subtitle, homeFont(500, AppColor::textSecondaryColor(), 12 * s), 2));
    row->addLayout(texts, 1);
    row->addWidget(chevron(), 0, Qt::AlignVCenter);
}

// ---- Bottom sheet ----

namespace {

// The sheet's panel: surface colour, top corners rounded.
class SheetPanel : public QWidget
{
public:
    SheetPanel() { setAttribute(Qt::WA_StyledBackground, false); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        const QRectF box(rect());
        // The shape reaches 30 below the widget, more than the corner radius of 22. The lower
        // rounded corners fall outside and are cut off, so the panel ends square at the bottom
        // edge.
        shape.addRoundedRect(box.adjusted(0, 0, 0, 30), 22, 22);
        painter.fillPath(shape, AppColor::surfaceColor(this));
    }
};

// The 40 x 4 grab handle.
class GrabHandle : public QWidget
{
public:
    GrabHandle() { setFixedSize(40, 4); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(AppColor::borderColor(this));
        painter.drawRoundedRect(QRectF(rect()), 2, 2);
    }
};

} // namespace

LearnSheet::LearnSheet(const QString &title, const QString &subtitle, const QList<QWidget *> &children, QWidget *parent)
    : QWidget(parent)
{
    const double s = learnScale();
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_panel = new SheetPanel;
    // The panel is a child without a layout around it: the sheet fills the view and _place() sets
    // the panel's geometry by hand, which is what lets it follow a drag.
    m_panel->setParent(this);
    auto *column = new QVBoxLayout(m_panel);
    column->setContentsMargins(scaled(18), scaled(10), scaled(18), scaled(18));
    column->setSpacing(scaled(10));
    column->addWidget(new GrabHandle, 0, Qt::AlignHCenter);
    column->addSpacing(scaled(4));
    auto *titles = new QVBoxLayout;
    titles->setSpacing(scaled(2));
    titles->addWidget(kitLabel(title, homeFont(800, AppColor::textPrimaryColor(), 17 * s)));
    if (!subtitle.isEmpty())
        titles->addWidget(kitLabel(subtitle, homeFont(500, AppColor::textSecondaryColor(), 12.5 * s)));
    column->addLayout(titles);
    for (QWidget *child : children)
        column->addWidget(child);
    setAccessibleName(title);
}

void LearnSheet::resizeEvent(QResizeEvent *)
{
    // This also does the first placing, since the constructor does not know the view's size yet.
    _place();
}

void LearnSheet::_place()
{
    // Wrapped text needs more height on a narrow screen, so the layout is asked for its height at
    // the real width; the plain size hint serves when no child depends on the width.
    const int wanted = m_panel->layout()->hasHeightForWidth() ? m_panel->layout()->totalHeightForWidth(width())
                                                              : m_panel->sizeHint().height();
    // The panel is never taller than the sheet. It sits on the bottom edge and m_drag pushes it
    // down without shrinking it: in a view 800 high, a panel of 300 dragged by 50 has its top at
    // 550.
    const int h = qMin(height(), wanted);
    m_panel->setGeometry(0, height() - h + m_drag, width(), h);
}

void LearnSheet::mousePressEvent(QMouseEvent *event)
{
    // Where the press began decides what the gesture may do: one begun on the panel can swipe it,
    // one begun outside can dismiss the sheet. Accepting the event keeps it from going on to the
    // parent widget.
    m_pressAt = event->position();
    m_pressedOnPanel = m_panel->geometry().contains(event->position().toPoint());
    m_pressedOutside = !m_pressedOnPanel;
    m_drag = 0;
    event->accept();
}

void LearnSheet::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_pressedOnPanel)
        return;
    // Measured in the sheet's coordinates, which do not move with the panel, so the distance stays
    // true during the drag. An upward move counts as 0, so the panel cannot leave the bottom edge.
    m_drag = qMax(0, int(event->position().y() - m_pressAt.y()));
    _place();
}

void LearnSheet::mouseReleaseEvent(QMouseEvent *event)
{
    // Press and release must both lie outside the panel, so a finger that slides off the panel or
    // onto it does not dismiss the sheet. For the swipe, a panel 200 high closes beyond 50 and one
    // 400 high beyond 80.
    const bool outside = m_pressedOutside && !m_panel->geometry().contains(event->position().toPoint());
    // Swiped down by more than a quarter of the panel (or 80 px) closes; less springs back.
    const bool swiped = m_pressedOnPanel && m_drag > qMin(80, m_panel->height() / 4);
    // Cleared only after both tests have read them, and before the sheet closes, so that no
    // gesture state is left over.
    m_pressedOnPanel = m_pressedOutside = false;
    m_drag = 0;
    if (outside || swiped) {
        // _place() is not called on this path, so a swiped panel stays where it was dragged
        // instead of jumping back up while it closes.
        closeLearnSheet(m_panel);
        return;
    }
    _place();
}

QCoro::Task<QVariant> showLearnSheet(QString title, QString subtitle, QList<QWidget *> children)
{
    // The parameters are taken by value because a coroutine can outlive the caller's variables;
    // references could dangle after the wait below.
    Navigator *navigator = Navigator::instance();
    if (!navigator) {
        // This function owns the children from the call on. With no navigator there is no sheet to
        // adopt them, so they are deleted here, and the caller gets an invalid QVariant.
        qDeleteAll(children);
        co_return QVariant();
    }
    auto *sheet = new LearnSheet(title, subtitle, children);
    const int route = navigator->openDialog(sheet, DialogOptions {}, QStringLiteral("LearnSheet"));
    // The sheet covers the whole view and handles taps outside its panel itself.
    if (QWidget *barrier = sheet->parentWidget(); barrier && barrier->layout()) {
        // Must follow openDialog(), which puts the sheet under its parent. Zero margins and a
        // cleared alignment let the layout stretch the sheet over the whole area; an aligned sheet
        // would shrink to its size hint, and presses beside it would miss its own handlers.
        barrier->layout()->setContentsMargins(0, 0, 0, 0);
        barrier->layout()->setAlignment(sheet, Qt::Alignment());
    }
    auto closed = navigator->result(route);
    co_return co_await std::move(closed);
}

void closeLearnSheet(QWidget *child, const QVariant &result)
{
    // The walk starts at the given widget itself, so a button, the panel or the sheet will do. It
    // stops at the nearest sheet. A null widget, or one that is not inside a sheet, ends the loop
    // and nothing happens.
    for (QWidget *widget = child; widget; widget = widget->parentWidget()) {
        if (auto *sheet = qobject_cast<LearnSheet *>(widget)) {
            if (Navigator *navigator = Navigator::instance())
                navigator->closeDialog(sheet, result);
            return;
        }
    }
}

// ---- Save-video sheet ----

namespace {

// One of the sheet's two buttons: outlined Cancel or the yellow Save video.
class SheetButton : public QAbstractButton
{
public:
    SheetButton(const QString &text, bool filled, const KitIcon &icon)
        : m_filled(filled)
        , m_icon(icon)
    {
        setText(text);
        setAccessibleName(text);
        setCursor(Qt::PointingHandCursor);
        setMinimumHeight(scaled(46));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    // The width is just a starting hint: both buttons expand and are added with equal stretch, so
    // they share the row.
    QSize sizeHint() const override { return QSize(120, scaled(46)); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // 0.75 is half the outline's pen width of 1.5, so the stroke stays inside the widget.
        const QRectF box = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
        QColor ink = AppColor::textPrimaryColor(this);
        if (m_filled) {
            ink = LearnColors::accentInk;
            painter.setPen(Qt::NoPen);
            painter.setBrush(isDown() ? LearnColors::accent.darker(110) : LearnColors::accent);
        } else {
            painter.setPen(QPen(AppColor::borderColor(this), 1.5));
            painter.setBrush(isDown() ? AppColor::surfaceMutedColor(this) : Qt::transparent);
        }
        painter.drawRoundedRect(box, 14, 14);
        const QFont font = homeFont(800, ink, 14 * learnScale(), 1).font();
        const QFontMetricsF metrics(font);
        // Without an icon both the side and the gap are 0, so the text alone is centred.
        const qreal iconSide = m_icon.isNull() ? 0 : 18 * learnScale();
        const qreal gap = m_icon.isNull() ? 0 : 6;
        // Icon, gap and text are centred as one group. With an 18 icon, a gap of 6 and 76 of text
        // in a width of 160, the total is 100, so the icon starts at 30 and the text at 54.
        const qreal total = iconSide + gap + metrics.horizontalAdvance(text());
        qreal x = (width() - total) / 2;
        if (!m_icon.isNull()) {
            m_icon.paint(painter, QRectF(x, (height() - iconSide) / 2, iconSide, iconSide), iconSide, ink);
            x += iconSide + gap;
        }
        painter.setFont(font);
        painter.setPen(ink);
        painter.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    }

private:
    bool m_filled;
    KitIcon m_icon;
};

QWidget *noteLine(const KitIcon &icon, const QString &text)
{
    auto *line = new QWidget;
    auto *row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(scaled(8));
    row->addWidget(glyph(icon, scaled(18), scaled(18), LearnColors::navyAction));
    // The stretch gives the text the width that the icon leaves, so a long note has room before it
    // needs a second line.
    row->addWidget(kitLabel(text, homeFont(500, AppColor::textSecondaryColor(), 12.5 * learnScale()), 2), 1);
    return line;
}

} // namespace

QList<QWidget *> saveVideoSheetChildren(std::function<void()> onSave, const QString &quality)
{
    // These widgets have no parent yet. The caller must pass them on to showLearnSheet(), which
    // gives them to a sheet or deletes them. Their order in the list is their order from top to
    // bottom.
    QList<QWidget *> children;
    auto *chipLine = new QWidget;
    auto *chipRow = new QHBoxLayout(chipLine);
    chipRow->setContentsMargins(0, 0, 0, 0);
    // The hint has a dot of its own, so "480p" reads "480p · Good quality · medium file".
    chipRow->addWidget(learnChip(IconName::ondemandVideo,
        quality + QStringLiteral(" · ") + LearnQualityOption::hintFor(quality), kIndigoTint, LearnColors::navyAction));
    chipRow->addStretch(1);
    children.append(chipLine);
    children.append(noteLine(IconName::phonelinkLock, QStringLiteral("Plays only inside the Kestovar app")));
    children.append(noteLine(IconName::signalCellularAlt, QStringLiteral("Uses mobile data when Wi-Fi is off")));
    auto *buttons = new QWidget;
    auto *row = new QHBoxLayout(buttons);
    row->setContentsMargins(0, scaled(6), 0, 0);
    row->setSpacing(scaled(10));
    auto *cancel = new SheetButton(QStringLiteral("Cancel"), false, {});
    // The button is also the context of the connection, so the lambda with its pointer goes away
    // together with the button.
    QObject::connect(cancel, &QAbstractButton::clicked, cancel, [cancel] { closeLearnSheet(cancel); });
    auto *save = new SheetButton(QStringLiteral("Save video"), true, IconName::download);
    QObject::connect(save, &QAbstractButton::clicked, save, [save, onSave] {
        // The close is asked for before onSave runs, so what onSave does or opens comes after that
        // request. An empty onSave is allowed, and the button then just closes the sheet.
        closeLearnSheet(save);
        if (onSave)
            onSave();
    });
    row->addWidget(cancel, 1);
    row->addWidget(save, 1);
    children.append(buttons);
    return children;
}

QCoro::Task<> showSaveVideoSheet(std::function<void()> onSave, QString quality, QString subtitle)
{
    // The sheet's result is dropped: saving is reported through onSave from the button, so the end
    // of this task tells the caller that the sheet has closed, not whether the video is being
    // saved.
    auto sheet = showLearnSheet(
        QStringLiteral("Save for offline?"), subtitle, saveVideoSheetChildren(std::move(onSave), quality));
    co_await std::move(sheet);
}
