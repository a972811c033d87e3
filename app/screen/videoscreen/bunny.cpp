/*
 * Plays a Bunny Stream lesson in a web view, with a back button, a speed chip and spinners laid
 * over it by hand. The constructor reads the speed, builds the overlay, then the page, and
 * _refresh() places and shows everything from the current state. A speed chosen in the sheet goes
 * through _setSpeed() to the label, the preferences and the page. Leaving goes through _onBack(),
 * which waits for the save before it navigates; the destructor covers a screen that is destroyed
 * some other way.
 */
#include "app/screen/videoscreen/bunny.h"

#include "app/screen/common/home_style.h"
#include "app/screen/videoscreen/hosted_video_rules.h"
#include "app/widget/hosted_player_pages.h"
#include "app/widget/kit/label.h"
#include "app/widget/kit/spinner.h"
#include "platform/navigation/navigator.h"
#include "platform/display/system_chrome.h"
#include "platform/storage/preferences.h"

#include <QDebug>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

const QColor kSlate = QColor::fromRgb(0x0F, 0x17, 0x2A);
const QColor kSheet = QColor::fromRgb(0x21, 0x21, 0x21);
const QColor kAmber = QColor::fromRgb(0xFF, 0xC1, 0x07);

// What the phone adds to the shared Bunny page: the seek and speed entry points the screen calls.
// The speed goes only to the embedded player's origin, again once the player had time to start.
const char kBunnyExtras[] = R"JS(
var phoneRate = 1;
function sendPhoneRate() {
  var frame = document.getElementById('desktop-player');
  if (!frame || !frame.contentWindow) return;
  var origin = null;
  try { origin = new URL(frame.src).origin; } catch (e) { origin = null; }
  if (!origin || origin === 'null') return;
  frame.contentWindow.postMessage(JSON.stringify({ event: 'playbackRate', rate: phoneRate }), origin);
}
window.bunnySeek = function (seconds) { window.desktopSeek(seconds); };
window.bunnySetSpeed = function (rate) {
  phoneRate = Number(rate) || 1;
  sendPhoneRate();
  setTimeout(sendPhoneRate, 1500);
};
)JS";

class SpeedChip : public QAbstractButton
{
public:
    explicit SpeedChip(QWidget *parent)
        : QAbstractButton(parent)
    {
        setCursor(Qt::PointingHandCursor);
        setObjectName(QStringLiteral("bunnySpeedChip"));
    }
    // The text width plus 10 pixels on each side. The chip is in no layout, so _refresh() applies
    // this size itself.
    QSize sizeHint() const override
    {
        const QFontMetrics metrics(homeFont(700, Qt::white, 13).font());
        return { metrics.horizontalAdvance(text()) + 20, 28 };
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0x33, 0x33, 0x33, 220));
        painter.drawRoundedRect(QRectF(rect()), 8, 8);
        painter.setFont(homeFont(700, Qt::white, 13).font());
        painter.setPen(Qt::white);
        painter.drawText(rect(), Qt::AlignCenter, text());
    }
};

// One speed of the sheet; the current one carries an amber check.
class SpeedRow : public QAbstractButton
{
public:
    SpeedRow(double speed, bool current, QWidget *parent)
        : QAbstractButton(parent)
        , m_current(current)
    {
        setText(HostedVideoRules::speedLabel(speed));
        setAccessibleName(text());
        // The name includes the label, so the row for 1.25 is bunnySpeed_1.25x.
        setObjectName(QStringLiteral("bunnySpeed_") + text());
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(48);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (underMouse())
            painter.fillRect(rect(), QColor(255, 255, 255, 14));
        painter.setFont(homeFont(m_current ? 700 : 500, Qt::white, 15).font());
        painter.setPen(Qt::white);
        painter.drawText(rect().adjusted(20, 0, -20, 0), Qt::AlignVCenter | Qt::AlignLeft, text());
        // The 24-pixel check starts 48 from the right edge, which leaves 24 free beside it, and 12
        // from the top, which centres it in the 48-pixel row.
        if (m_current)
            KitIcon(IconName::check, true).paint(painter, QRectF(width() - 48, 12, 24, 24), 22, kAmber);
    }

private:
    bool m_current;
};

// The sheet: a dark panel with rounded top corners at the bottom; a tap above it closes it.
class SpeedSheet : public QWidget
{
public:
    SpeedSheet(double current, std::function<void(double)> choose)
    {
        setObjectName(QStringLiteral("bunnySpeedSheet"));
        auto *outer = new QVBoxLayout(this);
        outer->setContentsMargins(0, 0, 0, 0);
        // The stretch takes all spare height and so pushes the panel to the bottom.
        outer->addStretch(1);
        m_panel = new QWidget(this);
        auto *column = new QVBoxLayout(m_panel);
        column->setContentsMargins(0, 12, 0, 12);
        column->setSpacing(0);
        for (double speed : HostedVideoRules::speeds) {
            // An exact comparison of doubles works because a speed chosen here comes from this
            // same list. A current speed outside the list would mark no row.
            auto *row = new SpeedRow(speed, speed == current, m_panel);
            connect(row, &QAbstractButton::clicked, this, [choose, speed] { choose(speed); });
            column->addWidget(row);
        }
        outer->addWidget(m_panel);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(kSheet);
        const QRectF panel(m_panel->geometry());
        QPainterPath path;
        // The two shapes overlap, and the default odd-even rule would leave the overlap unpainted.
        path.setFillRule(Qt::WindingFill);
        path.addRoundedRect(panel, 16, 16);
        // Starts 16 below the panel's top, so it squares off the bottom corners and leaves only
        // the top ones round.
        path.addRect(panel.adjusted(0, 16, 0, 0));
        painter.drawPath(path.simplified());
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (!m_panel->geometry().contains(event->position().toPoint())) {
            // Closes without a value, which _showSpeedSheet() treats as no choice.
            if (Navigator *navigator = Navigator::instance())
                navigator->closeDialog(this);
        }
    }

private:
    QWidget *m_panel = nullptr;
};

} // namespace

// Parses the link strictly and accepts only https on the Bunny Stream host or a host under it. Any
// other link gives an empty string, which the constructor takes as the sign to create no web view.
QString BunnyVideoScreen::playerHtml(const QString &link)
{
    const QUrl url(link.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.scheme().toLower() != QLatin1String("https")
        || !HostedPlayerPages::hostIsOrUnder(url.host(), QStringLiteral("mediadelivery.net")))
        return {};
    return HostedPlayerPages::withScript(
        HostedPlayerPages::_buildBunnyHtml(url.toString()), QString::fromUtf8(kBunnyExtras));
}

BunnyVideoScreen::BunnyVideoScreen(HostedVideoArguments args, QWidget *parent)
    : HostedVideoScreen(std::move(args), QStringLiteral("BunnyVideoScreen"), parent)
{
    _dress(QStringLiteral("BunnyVideoScreen"), kSlate);

    SystemChrome::setPreferredOrientations(SystemChrome::landscape);
    SystemChrome::setEnabledSystemUIMode(SystemChrome::UiMode::immersiveSticky);
    // Read before _refresh() writes the speed on the chip.
    _readSpeed();

    m_fill = new Spinner(Qt::white, 3, 48, this);
    m_fill->setObjectName(QStringLiteral("bunnyFillSpinner"));
    // Lets clicks pass through the spinner to whatever lies below it.
    m_fill->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_spinner = new Spinner(Qt::white, 4, 40, this);
    m_spinner->setObjectName(QStringLiteral("bunnySpinner"));
    m_spinner->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *back = new HostedIconButton(IconName::arrowBack, QStringLiteral("Back"), 44, this);
    back->setObjectName(QStringLiteral("bunnyBack"));
    connect(back, &QAbstractButton::clicked, this, [this] { _onBack(); });
    m_back = back;
    m_chip = new SpeedChip(this);
    connect(m_chip, &QAbstractButton::clicked, this, [this] { _showSpeedSheet(); });

    const QString html = playerHtml(arguments.link);
    if (html.isEmpty()) {
        qDebug().noquote() << m_log + QStringLiteral("not embedded: not an https Bunny Stream address");
        // No page will load, so the loading state ends here; otherwise the fill spinner would turn
        // forever.
        m_loading = false;
    } else {
        _createWebView(this, html);
    }
    // An untracked lesson gets neither the regular progress timer nor a resume position.
    if (isTracked()) {
        _startProgressTimer();
        _fetchResume();
    }
    _refresh();
}

BunnyVideoScreen::~BunnyVideoScreen()
{
    _stopProgressTimer();
    // Runs on both ways out. The task is not awaited, because a destructor cannot suspend.
    _saveWithLog();
    if (m_exiting)
        return;
    // Reached only if _onBack() never began, for example when a parent deletes the screen. The
    // page is then blanked and the bars and portrait orientation restored here, as nothing else in
    // this class would do it.
    _blankPage();
    SystemChrome::setEnabledSystemUIMode(SystemChrome::UiMode::edgeToEdge);
    SystemChrome::setPreferredOrientations(SystemChrome::portrait);
}

QString BunnyVideoScreen::speedText() const
{
    return HostedVideoRules::speedLabel(m_speed);
}

void BunnyVideoScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_guarded)
        return;
    // The system back runs the same action, which saves before it leaves.
    Navigator *navigator = Navigator::instance();
    if (!navigator)
        return;
    // The navigator may know an enclosing widget rather than this one, so the search climbs the
    // parents. If none is known yet, m_guarded stays false and the next show event tries again.
    for (QWidget *page = this; page; page = page->parentWidget()) {
        if (!navigator->contains(page))
            continue;
        m_guarded = true;
        QPointer<BunnyVideoScreen> self(this);
        // Answers false while it starts _onBack(), which leaves by itself after the save. Once
        // m_exiting is set, or the screen is gone, it answers true and no longer holds the back
        // action up.
        navigator->setBackGuard(page, [self] {
            if (!self || self->m_exiting)
                return true;
            self->_onBack();
            return false;
        });
        return;
    }
}

void BunnyVideoScreen::resizeEvent(QResizeEvent *event)
{
    HostedVideoScreen::resizeEvent(event);
    _refresh();
}

void BunnyVideoScreen::_refresh()
{
    // The chip is the last overlay widget to be created, so this one test also covers the spinners
    // and the back button when a call comes during construction.
    if (!m_chip)
        return;
    if (m_viewWidget)
        m_viewWidget->setGeometry(rect());
    // The two spinners never show together: this one is for loading before a web view exists, the
    // other for loading once it does.
    m_fill->setVisible(!hasWebView() && m_loading);
    // Centres a 48 by 48 box: at 800 by 400 the insets are 376 and 176, which leaves 800 - 752 and
    // 400 - 352.
    m_fill->setGeometry(rect().adjusted(width() / 2 - 24, height() / 2 - 24, -(width() / 2 - 24), -(height() / 2 - 24)));
    m_spinner->move((width() - m_spinner->width()) / 2, (height() - m_spinner->height()) / 2);
    m_spinner->setVisible(m_loading && hasWebView());
    // The web view covers the whole screen, so each control has to be raised above it.
    m_spinner->raise();
    // The failure page brings its own back arrow; the speed means nothing there.
    m_back->setVisible(!isFailed());
    m_chip->setVisible(!isFailed());
    m_back->move(8, 8);
    m_back->raise();
    m_chip->setText(speedText());
    m_chip->setAccessibleName(QStringLiteral("Speed ") + speedText());
    // Follows setText(), because the size hint is measured from the label; the move below then
    // needs the new width. A chip 50 wide on an 800 wide screen lands at x = 738.
    m_chip->resize(m_chip->sizeHint());
    m_chip->move(width() - m_chip->width() - 12, 14);
    m_chip->raise();
    m_chip->update();
}

void BunnyVideoScreen::_pageBecameReady()
{
    HostedVideoScreen::_pageBecameReady();
    // The page script starts at rate 1, so only another speed has to be sent. This also covers a
    // speed chosen before the page was ready.
    if (m_speed != 1.0)
        _runScript(HostedVideoRules::bunnySpeedScript(m_speed));
}

void BunnyVideoScreen::_leave()
{
    _onBack();
}

QString BunnyVideoScreen::_resumeScript(qint64 seconds) const
{
    return HostedVideoRules::bunnySeekScript(seconds);
}

// Not a coroutine: the log line is written at once and the task of _saveProgress() is passed to
// the caller. Ids that are absent are logged as 0.
QCoro::Task<> BunnyVideoScreen::_saveWithLog()
{
    qDebug().noquote() << QStringLiteral("[BunnyVideoScreen._saveProgress] watched=") + QString::number(m_watched)
            + QStringLiteral(" total=") + QString::number(m_knownDuration) + QStringLiteral(" widgetTotal=")
            + QString::number(arguments.durationSeconds) + QStringLiteral(" content=")
            + QString::number(arguments.contentId.value_or(0)) + QStringLiteral(" package=")
            + QString::number(arguments.packageId.value_or(0));
    return _saveProgress();
}

QCoro::Task<> BunnyVideoScreen::_onBack()
{
    if (m_exiting)
        co_return;
    // Set before the first suspension, so a second tap or a system back during the save returns
    // early instead of leaving twice.
    m_exiting = true;
    _stopProgressTimer();
    QPointer<BunnyVideoScreen> self(this);
    auto saveWithLogTask = _saveWithLog();
    co_await std::move(saveWithLogTask);
    // The screen may have been destroyed while the save ran; no member may be used then.
    if (!self)
        co_return;
    _blankPage();
    // The bars and the orientation are restored before navigating, so the page underneath comes
    // back in portrait.
    SystemChrome::setEnabledSystemUIMode(SystemChrome::UiMode::edgeToEdge);
    SystemChrome::setPreferredOrientations(SystemChrome::portrait);
    if (Navigator *navigator = Navigator::instance())
        navigator->back();
}

QCoro::Task<> BunnyVideoScreen::_showSpeedSheet()
{
    Navigator *navigator = Navigator::instance();
    if (!navigator)
        co_return;
    QPointer<BunnyVideoScreen> self(this);
    SpeedSheet *sheet = nullptr;
    // The callback is built before the sheet's address is known, so it captures the variable by
    // reference and reads it at the tap. The variable lives in the coroutine frame, which is kept
    // while the result is awaited.
    sheet = new SpeedSheet(m_speed, [&sheet](double speed) {
        if (Navigator *nav = Navigator::instance())
            nav->closeDialog(sheet, speed);
    });
    const int route = navigator->openDialog(sheet, DialogOptions {}, QStringLiteral("BunnySpeedSheet"));
    // Removes the margins and alignment that the dialog's parent layout applies, so the sheet
    // fills the whole area. Its own stretch can then hold the panel at the bottom, and a tap above
    // the panel lands on the sheet.
    if (QWidget *barrier = sheet->parentWidget(); barrier && barrier->layout()) {
        barrier->layout()->setContentsMargins(0, 0, 0, 0);
        barrier->layout()->setAlignment(sheet, Qt::Alignment());
    }
    auto resultTask = navigator->result(route);
    const QVariant chosen = co_await std::move(resultTask);
    // An invalid result means the sheet was closed without a choice, so the speed stays as it was.
    if (!self || !chosen.isValid())
        co_return;
    _setSpeed(chosen.toDouble());
}

void BunnyVideoScreen::_setSpeed(double speed)
{
    // Kept first, since _refresh() labels the chip from it and _pageBecameReady() sends it again
    // when a page becomes ready later.
    m_speed = speed;
    _refresh();
    Preferences::instance().setDouble(QLatin1String(HostedVideoRules::speedKey), speed);
    _runScript(HostedVideoRules::bunnySpeedScript(speed));
}
