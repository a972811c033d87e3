/*
 * Shows one package's live classes as cards and carries a tap on a card's button through to the
 * opened meeting. The section holds its state in a few members (loading flag, error, items, id
 * being joined); a load changes them and _render then builds a fresh body from them, while a join
 * only relabels the buttons already on screen. Loading and joining are coroutines on the section,
 * which may be deleted while they wait, so they hold a weak pointer and test it after a wait
 * before touching members again. The builders in the unnamed namespace know nothing of the
 * section: they get a class and a callback and hand back widgets.
 */
#include "app/screen/live_classes/live_class_section.h"

#include "app/controller/controller_support.h"
#include "app/controller/homecontroller/usercontroller.h"
#include "app/restapi/api_services.h"
#include "app/screen/common/home_style.h"
#include "app/screen/live_classes/live_class_web_view.h"
#include "app/screen/common/phone_pages.h"
#include "app/screen/paid_courses/catalogue_frame.h"
#include "app/screen/paid_courses/learn_widgets.h"
#include "app/screen/paid_courses/learn_widgets_tap.h"
#include "app/services/zoom_meeting_sdk_service.h"
#include "app/theme/app_color.h"
#include "app/theme/phone_palette.h"
#include "app/widget/kit/kit_label.h"
#include "app/widget/kit/spinner.h"
#include "app/widget/kit/wrap_layout.h"
#include "app/widget/lazy_column.h"
#include "app/widget/load_failed_state.h"
#include "platform/launcher/external_opener.h"
#include "platform/state/controller_registry.h"

#include <QAbstractButton>
#include <QDebug>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <chrono>
#include <cmath>

namespace {

// Navy marks a class that is not live and a button that may join, green a live class, slate the
// button of a class that may not be joined.
const QColor kNavy = PhonePalette::brand;
const QColor kNavyTint = PhonePalette::brandTint;
const QColor kGreen = PhonePalette::success;
const QColor kGreenTint = PhonePalette::successTint;
const QColor kSlate = PhonePalette::slateLight;
// The toolkit's floating snack bar: dark grey, four seconds.
const QColor kSnackGrey = QColor::fromRgba(0xFF323232);
constexpr std::chrono::milliseconds kSnackDuration(4000);

// Rounds to whole pixels after scaling: at a learnScale() of 1.1, 44 gives 48.4 and so 48, while 9
// gives 9.9 and so 10.
int scaled(double value)
{
    return int(std::round(value * learnScale()));
}

// The square tile at a card's start: the class's icon on its status tint.
class _StatusTile : public QWidget
{
public:
    // dot: a filled dot in the ring of an unchecked radio icon (the live mark).
    _StatusTile(const KitIcon &icon, const QColor &tint, const QColor &ink, bool dot = false)
        : m_icon(icon)
        , m_dot(dot)
        , m_tint(tint)
        , m_ink(ink)
    {
        setFixedSize(scaled(44), scaled(44));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Worked out on each paint from the stored pair, so a repaint after a theme change uses
        // the colours of the new theme.
        const auto [fill, ink] = learnTintedColors(m_tint, m_ink, AppColor::isDark(this));
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(QRectF(rect()), 12, 12);
        m_icon.paint(painter, QRectF(rect()), scaled(24), ink);
        if (m_dot) {
            painter.setBrush(ink);
            // The two lengths are radii: at scale 1 they are 24 * 0.21 = 5.04, a dot about 10
            // pixels across in the middle of the 24 pixel icon.
            painter.drawEllipse(QRectF(rect()).center(), scaled(24) * 0.21, scaled(24) * 0.21);
        }
    }

private:
    KitIcon m_icon;
    bool m_dot;
    QColor m_tint;
    QColor m_ink;
};

// A card's full-width join button: navy when the class may be joined, slate when not (still tappable,
// to say why); while its join opens it is disabled and spins in place of its icon.
class _JoinButton : public QAbstractButton
{
public:
    _JoinButton(const QString &label, const QColor &fill)
        : m_fill(fill)
        , m_spinner(new Spinner(Qt::white, 2, scaled(16), this))
    {
        setObjectName(QStringLiteral("liveClassJoin"));
        setFixedHeight(scaled(42));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setCursor(Qt::PointingHandCursor);
        m_spinner->hide();
        setLabel(label, false);
    }

    // The one place where the button changes state. The text must be set before _place(), because
    // the spinner's position is measured from it: "Opening" and "Join Live Class" differ in width,
    // so the centred content starts elsewhere. Disabling the button while joining also keeps a
    // second tap from starting the same join again.
    void setLabel(const QString &label, bool joining)
    {
        setText(label);
        setAccessibleName(label);
        setEnabled(!joining);
        m_spinner->setVisible(joining);
        _place();
        update();
    }

    QColor fill() const { return m_fill; }
    QSize sizeHint() const override { return QSize(scaled(200), scaled(42)); }

protected:
    void resizeEvent(QResizeEvent *) override { _place(); }

    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(isDown() ? m_fill.darker(110) : m_fill);
        painter.drawRoundedRect(QRectF(rect()), scaled(12), scaled(12));
        // Must be the same font that _content() measures with, or the icon and label are no longer
        // centred.
        const QFont font = homeFont(700, Qt::white, 14 * learnScale(), 1).font();
        const QRectF content = _content();
        // The spinner is a child widget drawn over this spot, so the icon is left out while it
        // shows; the label keeps its place either way.
        if (!m_spinner->isVisible())
            KitIcon(IconName::openInNew).paint(
                painter, QRectF(content.left(), content.top(), _iconSide(), content.height()), _iconSide(), Qt::white);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(content.adjusted(_iconSide() + scaled(8), 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, text());
    }

private:
    qreal _iconSide() const { return scaled(18); }

    // The icon and label, centred together.
    QRectF _content() const
    {
        // For a 300 pixel button at scale 1 and a label 100 wide, the content is 18 + 8 + 100 =
        // 126 wide and starts at (300 - 126) / 2 = 87; paintEvent then starts the text at 87 + 26
        // = 113. The local width hides the method of that name, hence this->width().
        const QFontMetricsF metrics(homeFont(700, Qt::white, 14 * learnScale(), 1).font());
        const qreal width = _iconSide() + scaled(8) + metrics.horizontalAdvance(text());
        return QRectF((this->width() - width) / 2, 0, width, height());
    }

    // Centres the spinner in the icon's slot: at scale 1 a 16 pixel spinner in the 18 pixel slot
    // sits one pixel in. It is run again on a resize and on a new label, since both move the
    // content.
    void _place()
    {
        const QRectF content = _content();
        m_spinner->move(int(content.left() + (_iconSide() - m_spinner->width()) / 2),
            (height() - m_spinner->height()) / 2);
    }

    QColor m_fill;
    // Child of the button, which deletes it.
    Spinner *m_spinner;
};

// An icon and a short text in a soft pill (duration, meeting id).
QWidget *_MetaPill(IconName icon, const QString &label)
{
    auto *pill = new KitPill(label, homeFont(600, AppColor::textSecondaryColor(), 12 * learnScale()),
        AppColor::surfaceMutedColor(), scaled(8), KitIcon(icon));
    pill->setPadding(scaled(9), scaled(5));
    pill->setAccessibleName(label);
    return pill;
}

// A centred card with an icon, a title, a message and an outlined navy button.
QWidget *_StateCard(IconName icon, const QString &title, const QString &message, const QString &actionLabel,
    std::function<void()> action)
{
    auto *card = new LearnCardBox(16);
    card->setObjectName(QStringLiteral("liveClassStateCard"));
    auto *column = new QVBoxLayout(card);
    const int pad = scaled(20);
    column->setContentsMargins(pad, scaled(24), pad, scaled(24));
    column->setSpacing(scaled(8));
    column->addWidget(new _StatusTile(KitIcon(icon), kNavyTint, kNavy), 0, Qt::AlignHCenter);
    auto *heading = kitLabel(title, homeFont(700, AppColor::textPrimaryColor(), 16 * learnScale()), 2);
    heading->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    column->addWidget(heading);
    auto *text = kitLabel(message, homeFont(500, AppColor::textSecondaryColor(), 13 * learnScale()), 4);
    text->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    column->addWidget(text);
    column->addSpacing(scaled(6));
    const QColor ink = AppColor::brandText();
    auto *button = new LearnMiniButton(KitIcon(), actionLabel, Qt::transparent, ink, ink, scaled(38), std::move(action));
    button->setObjectName(QStringLiteral("liveClassStateAction"));
    column->addWidget(button, 0, Qt::AlignHCenter);
    return card;
}

// Joining wins over live, so a live class also reads "Opening" while its join runs.
QString _buttonLabel(const _LiveClassItem &item, bool joining)
{
    if (joining)
        return QStringLiteral("Opening");
    return item.isLive() ? QStringLiteral("Join Live Class") : QStringLiteral("Join Class");
}

// One class: status tile, title and schedule, status chip; description; duration and meeting id; join.
QWidget *_LiveClassCard(const _LiveClassItem &item, bool joining, std::function<void()> onJoin, QAbstractButton **joinButton)
{
    // One answer drives the colours, the tile's icon and dot and the chip's text, so they cannot
    // disagree within a card. Whether the class may be joined is a separate matter and only
    // colours the button.
    const bool live = item.isLive();
    const QColor ink = live ? kGreen : kNavy;
    const QColor tint = live ? kGreenTint : kNavyTint;
    auto *card = new LearnCardBox(16);
    card->setObjectName(QStringLiteral("liveClassCard"));
    card->setAccessibleName(item.title);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(scaled(14), scaled(14), scaled(14), scaled(14));
    column->setSpacing(scaled(10));

    auto *top = new QHBoxLayout;
    top->setSpacing(scaled(12));
    top->addWidget(
        new _StatusTile(KitIcon(live ? IconName::radioButtonUnchecked : IconName::videocam, true), tint, ink, live), 0,
        Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(scaled(3));
    auto *title = kitLabel(item.title, homeFont(700, AppColor::textPrimaryColor(), 15 * learnScale()), 2);
    title->setObjectName(QStringLiteral("liveClassTitle"));
    texts->addWidget(title);
    auto *schedule = kitLabel(item.scheduleText(), homeFont(500, AppColor::textSecondaryColor(), 12.5 * learnScale()));
    schedule->setObjectName(QStringLiteral("liveClassSchedule"));
    texts->addWidget(schedule);
    top->addLayout(texts, 1);
    // Unlike the tile, the chip gets its colours once, when the card is built.
    const auto [chipFill, chipInk] = learnTintedColors(tint, ink, AppColor::isDark());
    auto *chip = new KitPill(live ? QStringLiteral("Live now") : item.statusLabel(),
        homeFont(700, chipInk, 11 * learnScale()), chipFill, scaled(10));
    chip->setPadding(scaled(9), scaled(4));
    chip->setObjectName(QStringLiteral("liveClassStatus"));
    chip->setAccessibleName(chip->text());
    top->addWidget(chip, 0, Qt::AlignTop);
    column->addLayout(top);

    if (!item.description.isEmpty()) {
        auto *description = kitLabel(item.description, homeFont(500, AppColor::textSecondaryColor(), 13 * learnScale()), 12);
        description->setObjectName(QStringLiteral("liveClassDescription"));
        column->addWidget(description);
    }

    QList<QWidget *> pills { _MetaPill(IconName::timer, QString::number(item.durationMinutes) + QStringLiteral(" min")) };
    if (!item.meetingId.isEmpty())
        pills.append(_MetaPill(IconName::badge, QStringLiteral("ID ") + item.meetingId));
    column->addWidget(KitWrapLayout::wrapping(pills, scaled(8)));

    auto *button = new _JoinButton(_buttonLabel(item, joining), item.canJoin ? kNavy : kSlate);
    // The constructor sets the label in its idle state, so a card built while its class is being
    // joined needs this second call to be disabled and spin.
    button->setLabel(_buttonLabel(item, joining), joining);
    // The callback is copied into the connection and lives as long as the button does; the wrapper
    // drops the checked flag that clicked() carries.
    QObject::connect(button, &QAbstractButton::clicked, button, [onJoin] { onJoin(); });
    column->addWidget(button);
    *joinButton = button;
    return card;
}

} // namespace

// Draws the first body, then starts the load. The load runs at once up to its first wait, and the
// task object may go out of scope here because the coroutine carries on without it. A package id
// of zero or less is settled within this call, with no request made.
LiveClassSection::LiveClassSection(QString type, qint64 id, Fit fit, QWidget *parent)
    : QWidget(parent)
    , packageType(std::move(type))
    , packageId(id)
    , m_fit(fit)
{
    setObjectName(QStringLiteral("liveClassSection"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    _render();
    auto loading = _loadClasses();
}

// Leaves the fit at its default, bounded, so on this page the section scrolls its own list.
QWidget *LiveClassSection::hostPage(const QString &packageType, qint64 packageId)
{
    auto *frame = new CatalogueFrame;
    frame->setObjectName(QStringLiteral("liveClassPage"));
    frame->setAppBar(new LearnAppBar(QStringLiteral("Live classes")));
    frame->setBody(new LiveClassSection(packageType, packageId));
    return frame;
}

// Loads the list and renders twice: once with the spinner before the request, once with the
// outcome. Both outcomes clear m_loading before the last render; otherwise the spinner would stay.
// A failed load leaves the earlier m_items in place, but _render looks at m_error first, so the
// old cards do not come back.
QCoro::Task<> LiveClassSection::_loadClasses()
{
    // Without a usable package id there is nothing to ask for; the section ends up on its "No live
    // classes scheduled" card rather than on an error.
    if (packageId <= 0) {
        m_loading = false;
        m_items.clear();
        _render();
        co_return;
    }
    // The coroutine can outlive the section, for example when the page closes during the request.
    // After a wait this pointer must be tested before members are used.
    QPointer<LiveClassSection> self(this);
    m_loading = true;
    m_error.reset();
    _render();
    try {
        auto request = ApiServices::getLiveClasses(packageId, packageType);
        EnvelopeReply reply = co_await std::move(request);
        // Read on a pool thread: an academy can schedule thousands.
        auto reading = ControllerSupport::readOffThread(std::move(reply), &LiveClassRules::readClasses);
        const QList<_LiveClassItem> items = co_await std::move(reading);
        if (!self)
            co_return;
        m_items = items;
        m_loading = false;
        m_error.reset();
    } catch (const std::exception &error) {
        // A failure can also arrive after the section has gone, so the test is needed here as well
        // as on the normal path.
        if (!self)
            co_return;
        // The cause goes to the debug log only; the user gets the fixed text below.
        qDebug().noquote() << "[LiveClassSection] not loaded:" << error.what();
        m_loading = false;
        m_error = QStringLiteral("Unable to load live classes. Please try again.");
    }
    _render();
}

QCoro::Task<> LiveClassSection::_requestMeetingPermissions()
{
    // Nothing asks here: the meeting's web view grants the camera and microphone to the meeting itself.
    co_return;
}

// Blank text counts as missing: a name of two spaces trims to empty and the mobile number is tried
// next.
QString LiveClassSection::_studentName()
{
    const QString fallback = QStringLiteral("Kestovar Student");
    ControllerRegistry &registry = ControllerRegistry::instance();
    // Asked before find(), whose result is used without a null check.
    if (!registry.isRegistered<UserController>())
        return fallback;
    const std::optional<Profile> profile = registry.find<UserController>()->userProfile.value();
    if (!profile)
        return fallback;
    const QString name = profile->name.value_or(QString()).trimmed();
    if (!name.isEmpty())
        return name;
    const QString mobile = profile->mobile.value_or(QString()).trimmed();
    return mobile.isEmpty() ? fallback : mobile;
}

// A message for a section that is not visible is dropped, not kept for later.
void LiveClassSection::_showMessage(const QString &text)
{
    if (isVisible())
        PhonePages::snackBar(text, kSnackGrey, {}, {}, kSnackDuration);
}

// Takes the class by value on purpose: the copy lives in the coroutine's frame, so a refresh that
// replaces m_items during a wait cannot pull it away. Once m_joining is set, a refusal, a missing
// link, an opened meeting and a caught failure all run on to the end, where it is cleared; the
// early returns in between are taken only when the section is gone.
QCoro::Task<> LiveClassSection::_join(_LiveClassItem item)
{
    // Refused before m_joining is set, so the button never changes to "Opening" and no request is
    // sent.
    if (!item.canJoin) {
        _showMessage(QStringLiteral("Please purchase this package to join the live class."));
        co_return;
    }
    QPointer<LiveClassSection> self(this);
    m_joining = item.id;
    _updateJoining();
    try {
        auto request = ApiServices::joinLiveClass(item.id);
        const EnvelopeReply reply = co_await std::move(request);
        if (!self)
            co_return;
        // Throws when the reply holds no object, which ends in the catch below; a refusal by the
        // backend is no exception but comes back with accepted false.
        const LiveClassRules::JoinReply join = LiveClassRules::readJoin(reply);
        if (!join.accepted) {
            _showMessage(join.message);
        } else {
            const QString &link = join.link;
            if (link.isEmpty() || !QUrl(link, QUrl::StrictMode).isValid()) {
                _showMessage(QStringLiteral("Live class link is not available."));
            } else {
                auto requestMeetingPermissionsTask = _requestMeetingPermissions();
                co_await std::move(requestMeetingPermissionsTask);
                if (!self)
                    co_return;
                const QString name = _studentName();
                // The reply's meeting id wins over the one from the list, which only fills in when
                // the reply names none.
                const QString meetingId = join.meetingId.isEmpty() ? item.meetingId : join.meetingId;
                const QString &passcode = join.passcode;
                // No result is read from this call: once it has finished, the link is opened
                // below. An exception from it would skip that and show the failure message.
                auto joinMeetingTask
                    = ZoomMeetingSdkService::joinMeeting(meetingId, passcode, name, QString(), QString());
                co_await std::move(joinMeetingTask);
                if (!self)
                    co_return;
                const QUrl linkUrl(link.trimmed(), QUrl::StrictMode);
                // Decides where the link opens: on the meeting domain in the app's own web view,
                // otherwise through the system's opener.
                if (MeetingDomain::isMeetingLink(linkUrl)) {
                    const QString address = LiveClassRules::_zoomWebClientUrl(link, meetingId, passcode, name);
                    const int route = PhonePages::push(
                        new LiveClassWebView(item.title, address, name), QStringLiteral("LiveClassWebView"));
                    // Waits until the meeting page is closed, so the card keeps its "Opening"
                    // state for as long as the meeting is open. A link handed to the system has no
                    // such wait and frees the button straight away.
                    auto routeClosedTask = PhonePages::routeClosed(route);
                    co_await std::move(routeClosedTask);
                } else if (!ExternalOpener::openUrl(linkUrl)) {
                    // Only web addresses leave the app; anything else is no usable link.
                    _showMessage(QStringLiteral("Live class link is not available."));
                }
            }
        }
    } catch (const std::exception &error) {
        qDebug().noquote() << "[LiveClassSection] join failed:" << error.what();
        // Does not return here: the shared ending below must still free the button.
        if (self)
            _showMessage(QStringLiteral("Unable to join live class. Please try again."));
    }
    if (!self)
        co_return;
    m_joining.reset();
    _updateJoining();
}

// Relabels the existing buttons instead of rendering again, which would rebuild the list and lose
// its scroll position. Entries whose button has been deleted are skipped. A button is matched to
// its class by id, because the label also depends on whether that class is live.
void LiveClassSection::_updateJoining()
{
    for (const Card &card : std::as_const(m_cards)) {
        if (!card.button)
            continue;
        const bool joining = m_joining && *m_joining == card.id;
        for (const _LiveClassItem &item : std::as_const(m_items))
            if (item.id == card.id)
                static_cast<_JoinButton *>(card.button.data())->setLabel(_buttonLabel(item, joining), joining);
    }
}

// Reads m_joining while building, so a card that the lazy list makes in the middle of a join
// already shows "Opening". The click handler holds its own copy of the class and a weak pointer to
// the section.
QWidget *LiveClassSection::_card(const _LiveClassItem &item)
{
    QPointer<LiveClassSection> self(this);
    QAbstractButton *button = nullptr;
    QWidget *card = _LiveClassCard(
        item, m_joining && *m_joining == item.id,
        [self, item] {
            if (self)
                auto joining = self->_join(item);
        },
        &button);
    // A card made again (scrolled back to) replaces the one dropped, whose button is gone.
    m_cards.removeIf([](const Card &known) { return !known.button; });
    // One id may be listed twice for a while, when an old card is not deleted yet; _updateJoining
    // goes through the whole list and so reaches both buttons.
    m_cards.append(Card { item.id, button });
    return card;
}

// Bounded gives a list that makes its cards on demand; unbounded builds a card for each class at
// once, as the parent does the scrolling.
QWidget *LiveClassSection::_cards()
{
    QPointer<LiveClassSection> self(this);
    m_cards.clear();
    const int gap = scaled(12);
    const int side = scaled(16);
    if (m_fit == Fit::bounded) {
        auto *list = new RefreshList([self]() -> QCoro::Task<> {
            if (self) {
                // The reload replaces the very list this handler was given to, so nothing captured
                // may be read once the wait below is over.
                auto loadClassesTask = self->_loadClasses();
                co_await std::move(loadClassesTask);
            }
        });
        list->setObjectName(QStringLiteral("liveClassList"));
        list->setMargins(side, scaled(12), side, scaled(20));
        list->setSpacing(gap);
        // Its own scrolling list: only the cards near the view are made.
        const QList<_LiveClassItem> items = m_items;
        // Works on its own copy of the items, so the indexes keep matching the count given to
        // reset() even after a reload has replaced m_items.
        auto *cards = new LazyColumn(
            [self, items](int index) -> QWidget * {
                return self && index < items.size() ? self->_card(items.at(index)) : nullptr;
            },
            gap, scaled(200));
        cards->setObjectName(QStringLiteral("liveClassCards"));
        cards->reset(int(items.size()));
        list->addItem(cards);
        list->addStretch();
        return list;
    }
    auto *holder = new QWidget;
    auto *column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const QColor ink = AppColor::brandText();
    auto *refresh = new LearnMiniButton(KitIcon(IconName::refresh), QStringLiteral("Refresh"), Qt::transparent, ink,
        QColor(), scaled(36), [self] {
            if (self)
                auto loading = self->_loadClasses();
        });
    refresh->setObjectName(QStringLiteral("liveClassRefresh"));
    column->addWidget(refresh, 0, Qt::AlignRight);
    for (const _LiveClassItem &item : std::as_const(m_items)) {
        column->addWidget(_card(item));
        column->addSpacing(gap);
    }
    return holder;
}

// Builds the body anew from the state, checked in a fixed order: loading, then error, then items,
// then the empty card. The order matters because m_items may still hold an earlier list during a
// reload or after a failure.
void LiveClassSection::_render()
{
    QPointer<LiveClassSection> self(this);
    // Handed to widgets as their action, so it holds the section weakly and does nothing once it
    // is gone.
    const auto reload = [self] {
        if (self)
            auto loading = self->_loadClasses();
    };
    QWidget *fresh = nullptr;
    // The old body's buttons are on their way out; forgetting them here keeps _updateJoining from
    // relabelling them.
    m_cards.clear();
    if (m_loading) {
        fresh = CatalogueParts::centredSpinner();
    } else if (m_error) {
        fresh = new LoadFailedState(QStringLiteral("Could not load the live classes"), *m_error, afterClick(this, reload));
    } else if (!m_items.isEmpty()) {
        fresh = _cards();
    } else {
        fresh = _StateCard(IconName::videocam, QStringLiteral("No live classes scheduled"),
            QStringLiteral("Upcoming live sessions will appear here when the academy schedules them."),
            QStringLiteral("Refresh"), reload);
    }
    // The state cards sit in the section's padding, at the top of a bounded section.
    if (fresh->objectName() == QLatin1String("liveClassStateCard") || qobject_cast<LoadFailedState *>(fresh)) {
        auto *holder = new QWidget;
        auto *column = new QVBoxLayout(holder);
        column->setContentsMargins(scaled(16), scaled(16), scaled(16), scaled(16));
        column->addWidget(fresh);
        if (m_fit == Fit::bounded)
            column->addStretch(1);
        fresh = holder;
    }
    // The old body is deleted later, not at once, because a render can start from a click on a
    // button inside it, such as "Refresh". Hiding it first takes it off the screen and out of the
    // layout's reckoning until then.
    if (m_body) {
        m_body->hide();
        m_body->deleteLater();
    }
    m_body = fresh;
    layout()->addWidget(fresh);
    // Shown now rather than on the next turn of the event loop, so what the state says is what is on screen.
    if (isVisible())
        fresh->show();
}
