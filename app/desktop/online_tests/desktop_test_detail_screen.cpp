/*
 * Shows one test package as a page: a hero on top, then the list of tests beside a preview of the
 * chosen test and a leaderboard. The widgets keep no state of their own between builds; handlers
 * change the members and call _rebuild, which makes a new tree from them and swaps it in. _load
 * fetches the package, selects its first test and then starts _loadLeaderboard, and both drop
 * replies that a newer _load has overtaken. Tests are opened through _openSelectedTest, which
 * reads _selected, so a caller has to store the selection first. Whatever runs after an await
 * checks that the screen still exists before it touches a member.
 */
#include "desktop_test_detail_screen.h"

#include "app/controller/homecontroller/usercontroller.h"
#include "app/desktop/doubts/desktop_doubt_thread.h"
#include "app/desktop/live_classes/desktop_live_classes.h"
#include "app/desktop/reviews/desktop_reviews.h"
#include "app/desktop/kit/desktop_bars.h"
#include "app/desktop/kit/desktop_buttons.h"
#include "app/desktop/kit/desktop_card.h"
#include "app/desktop/kit/desktop_paint.h"
#include "app/desktop/kit/desktop_detail_hero.h"
#include "app/desktop/kit/desktop_indicators.h"
#include "app/desktop/kit/desktop_net_image.h"
#include "app/desktop/kit/desktop_theme.h"
#include "app/desktop/online_tests/desktop_html_view.h"
#include "app/desktop/online_tests/desktop_test_attempt_screen.h"
#include "app/desktop/online_tests/desktop_test_password_gate.h"
#include "app/desktop/online_tests/desktop_test_texts.h"
#include "app/desktop/online_tests/result/desktop_test_result_screen.h"
#include "app/desktop/online_tests/test_detail_rules.h"
#include "app/desktop/policy/desktop_back.h"
#include "app/desktop/shell/components/desktop_screen_parts.h"
#include "app/desktop/shell/components/purchase_routing.h"
#include "app/desktop/shell/components/shell_page_components.h"
#include "app/restapi/api_leaderboard_load.h"
#include "app/restapi/api_services.h"
#include "app/restapi/replies/load_replies.h"
#include "app/screen/access_forms/access_form_gate.h"
#include "app/widget/kit/body_slot.h"
#include "app/widget/kit/kit_icon.h"
#include "app/widget/kit/kit_label.h"
#include "app/widget/kit/spinner.h"
#include "app/widget/load_failed_state.h"
#include "app/widget/pressable_accessibility.h"
#include "platform/launcher/external_opener.h"
#include "platform/state/controller_registry.h"
#include "platform/navigation/navigator.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Used for both the short description and the syllabus in the preview, so the two blocks share
// text size and margins.
const QString kInstructionCss = QStringLiteral(
    "body { margin: 0; padding: 0; color: #1B1F2E; font-size: 14px; line-height: 155%; } p { margin-bottom: 10px; } "
    "ul { margin-bottom: 10px; margin-left: 14px; } ol { margin-bottom: 10px; margin-left: 14px; }");

// A missing time and anything below 1 count as no limit, and the caller supplies the words for
// that, because the compact line, the table column and the preview badge phrase it differently. A
// time of 45 gives "45 min".
QString minutes(const TestSeries &test, const QString &none)
{
    const qint64 time = test.time.value_or(0);
    return time < 1 ? none : QString::number(time) + QStringLiteral(" min");
}

// A row of the test list: its whole area selects the test.
class TestRow : public QWidget
{
public:
    // The same callback is handed to makePressable and run on mouse release, so both ways of
    // activating the row end in the same selection. An empty callback is tolerated in both places.
    TestRow(bool selected, std::function<void()> onTap)
        : m_selected(selected)
        , m_onTap(std::move(onTap))
    {
        setCursor(Qt::PointingHandCursor);
        makePressable(this, [this] {
            if (m_onTap)
                m_onTap();
        });
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // An unselected row paints nothing, which lets the card behind it show through.
        if (!m_selected)
            return;
        QPainter painter(this);
        painter.fillRect(rect(), QColor::fromRgba(DesktopColors::brandTint));
    }
    void mouseReleaseEvent(QMouseEvent *) override
    {
        // For rows made by _testRow this ends in _rebuild, which replaces the tree this row sits
        // in. Nothing that uses the row should be added after the call.
        if (m_onTap)
            m_onTap();
    }

private:
    bool m_selected;
    std::function<void()> m_onTap;
};

// A medal of the first three ranks.
class Medal : public QWidget
{
public:
    // The two colours run as a gradient from the top left corner to the bottom right. The rank is
    // painted rather than held in a label, so it is also set as the accessible name; otherwise a
    // screen reader would find no text here.
    Medal(qint64 rank, QRgb from, QRgb to)
        : m_rank(rank)
        , m_from(from)
        , m_to(to)
    {
        setFixedSize(26, 26);
        setAccessibleName(QString::number(rank));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QLinearGradient gradient(rect().topLeft(), rect().bottomRight());
        gradient.setColorAt(0, QColor::fromRgba(m_from));
        gradient.setColorAt(1, QColor::fromRgba(m_to));
        // With no pen the disc is filled without an outline. The pen has to be set again further
        // down, or the number would not be drawn.
        painter.setPen(Qt::NoPen);
        painter.setBrush(gradient);
        painter.drawEllipse(rect());
        QFont font = DesktopText::label().font();
        font.setPixelSize(12);
        font.setWeight(QFont::Bold);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(rect(), Qt::AlignCenter, QString::number(m_rank));
    }

private:
    qint64 m_rank;
    QRgb m_from;
    QRgb m_to;
};

} // namespace

DesktopTestDetailScreen::DesktopTestDetailScreen(
    qint64 packageId, const std::optional<TestPackageList> &packageRow, QWidget *parent)
    : QWidget(parent)
    , packageId(packageId)
    , packageRow(packageRow)
{
    // The empty m_body is only a placeholder, but it must sit in the column before the first
    // _rebuild, because that swaps the body through its parent widget. The task returned by _load
    // is not kept: a QCoro task starts at once and goes on after its handle is gone.
    setObjectName(QStringLiteral("desktopTestDetailScreen"));
    auto *content = new QWidget;
    m_column = desktopPageColumn(content);
    m_body = new QWidget;
    m_column->addWidget(m_body, 1);
    desktopPageScope(this, content);
    _rebuild();
    _load();
}

// ---- Derived values ----

QList<TestSeries> DesktopTestDetailScreen::_tests() const
{
    // Details, data and list can each be missing, and all three cases give an empty list. A caller
    // that must tell "not loaded" from "no tests" has to look at _details itself, as _rebuild
    // does.
    if (!_details || !_details->data || !_details->data->test_series)
        return {};
    return *_details->data->test_series;
}

// The loaded title wins, then the one from the row given at construction, then a fixed text. The
// page therefore has a heading while the first load is still running, and it may change when the
// reply arrives.
QString DesktopTestDetailScreen::_title() const
{
    if (_details && _details->data && _details->data->package_detail && _details->data->package_detail->title)
        return *_details->data->package_detail->title;
    if (packageRow && packageRow->title)
        return *packageRow->title;
    return QStringLiteral("Test series");
}

// Follows the same order as _title and differs only in its last resort, "Test", which is what the
// attempt screen is then given.
QString DesktopTestDetailScreen::_packageTitleForAttempt() const
{
    if (_details && _details->data && _details->data->package_detail && _details->data->package_detail->title)
        return *_details->data->package_detail->title;
    if (packageRow && packageRow->title)
        return *packageRow->title;
    return QStringLiteral("Test");
}

// Either sign is enough: the attend flag or the status text. The text is compared exactly, so
// "completed" in lower case does not count.
bool DesktopTestDetailScreen::_done(const TestSeries &test)
{
    return test.attend.value_or(false) || test.attend_status == QStringLiteral("Completed");
}

// Only an explicit false means the test has not started; a missing flag counts as open. A
// completed test is not upcoming even when its flag is false, so it keeps its result button in the
// list.
bool DesktopTestDetailScreen::_upcoming(const TestSeries &test)
{
    return !_done(test) && test.is_start == std::optional<bool>(false);
}

// The loaded package outranks the row given at construction, and in that row a missing flag counts
// as not purchased. With neither at hand the answer is yes.
bool DesktopTestDetailScreen::_purchased() const
{
    if (_details && _details->data && _details->data->package_detail)
        return _details->data->package_detail->purchase_or_not;
    if (packageRow)
        return packageRow->purchaseOrNot.value_or(false);
    return true;
}

int DesktopTestDetailScreen::_doneCount() const
{
    int done = 0;
    for (const TestSeries &test : _tests())
        done += _done(test) ? 1 : 0;
    return done;
}

QString DesktopTestDetailScreen::_secondLine(const TestSeries &test, bool compact)
{
    // The compact list has no columns for questions and time, so this line carries them instead.
    // The opening time and the negative marks appear only in the wide list.
    if (compact)
        return QStringLiteral("%1 questions · %2")
            .arg(test.no_of_question.value_or(0))
            .arg(minutes(test, QStringLiteral("no time limit")));
    if (_upcoming(test) && !test.start_date_time.value_or(QString()).isEmpty())
        return QStringLiteral("Opens ") + *test.start_date_time;
    // The negative mark arrives as text, so it is trimmed and read as a number first. Text without
    // a number and a plain zero both end in "No negative marks"; the absolute value below lets a
    // mark of either sign count.
    const std::optional<double> negative = DesktopTestTexts::numberIn(
        test.negative_mark.has_value() ? std::optional<QString>(test.negative_mark->trimmed()) : std::nullopt);
    if (negative && std::fabs(*negative) > 0)
        return DesktopTestTexts::formatNegativeMark(test.negative_mark) + QStringLiteral(" per wrong answer");
    return QStringLiteral("No negative marks");
}

// The first match wins, in the same order and with the same words as the badges _testRow builds. A
// new status has to be added in both places.
QString DesktopTestDetailScreen::_statusText(const TestSeries &test)
{
    if (_done(test))
        return QStringLiteral("Completed");
    if (_upcoming(test))
        return QStringLiteral("Upcoming");
    if (test.password_required)
        return QStringLiteral("Password");
    return QStringLiteral("Open now");
}

// Tells whether the screen is still in the navigator's stack. The loads ask this before they
// rebuild, so a page that has been left is not built again for nobody.
bool DesktopTestDetailScreen::_shown() const
{
    Navigator *navigator = Navigator::instance();
    return navigator && navigator->contains(this);
}

// ---- Loading ----

QCoro::Task<> DesktopTestDetailScreen::_load()
{
    // The screen can be deleted while the request is under way. This pointer then turns null, and
    // it has to be tested before the generation, which is itself a member.
    QPointer<DesktopTestDetailScreen> self(this);
    // A later load supersedes this one: its reply is dropped.
    const int generation = ++m_generation;
    // Set before the rebuild, since _rebuild chooses by it: a first load shows the spinner, while
    // a refresh leaves the old content up and only hides the failure strip.
    _loading = true;
    _rebuild();
    std::optional<FreeTestDetailsModel> loaded;
    std::optional<QString> failure;
    try {
        auto request = ApiServices::getFreeTestDetailPackage(packageId);
        const EnvelopeReply reply = co_await std::move(request);
        if (!self || generation != m_generation)
            co_return;
        // Read inside the try block, so a reply that throws while being interpreted is handled
        // like a request that failed.
        TestDetailRules::PackageRead read = TestDetailRules::readPackage(reply);
        loaded = std::move(read.package);
        failure = std::move(read.failure);
    } catch (const std::exception &error) {
        // The exception may also come out of the await, when the screen is gone or a newer load
        // has begun, so the same test is needed here as on the normal path.
        if (!self || generation != m_generation)
            co_return;
        qDebug().noquote() << "[DesktopTestDetail] package not read:" << error.what();
        // Nothing from a reply that broke off halfway may count as loaded, otherwise the block
        // below would replace the package on show.
        loaded.reset();
        failure = LoadReplies::unreadableText();
    }
    // A failed load keeps the tests and the leaderboard already shown, under a strip that says so.
    _loadFailure = failure;
    if (loaded) {
        _details = loaded;
        const QList<TestSeries> tests = _tests();
        // Each successful load, a refresh included, puts the selection back on the first test.
        // This also avoids keeping a test that the new package no longer holds; an empty package
        // clears the selection.
        _selected = tests.isEmpty() ? std::nullopt : std::optional<TestSeries>(tests.first());
        // Not awaited, so the tests appear without waiting for the rankings. It is started only
        // after a successful package load and takes over the generation of that load.
        _loadLeaderboard();
    }
    _loading = false;
    // The results are stored even when the screen is no longer in the navigator; only the building
    // of widgets is skipped.
    if (_shown())
        _rebuild();
}

QCoro::Task<> DesktopTestDetailScreen::_loadLeaderboard()
{
    QPointer<DesktopTestDetailScreen> self(this);
    // The number is read but not raised. A newer _load therefore makes this reply stale, while a
    // retry from the leaderboard panel does not cancel a package load that is still running.
    const int generation = m_generation;
    auto request = ApiLeaderboards::testSeries(packageId);
    const LeaderboardLoad load = co_await std::move(request);
    if (!self || generation != m_generation || !_shown())
        co_return;
    // A failed load never reads as "no rankings yet": an earlier board stays under the failure.
    _leaderboardFailure = load.failure;
    if (!load.failure)
        _leaderboard = load.board;
    _rebuild();
}

// ---- Opening ----

void DesktopTestDetailScreen::_select(const TestSeries &test)
{
    // The argument may refer to the copy held in a row's callback, and _rebuild replaces that row,
    // so the test is stored first and the reference is not used afterwards. The rebuild is needed
    // for both the highlighted row and the preview.
    _selected = test;
    _rebuild();
}

QCoro::Task<> DesktopTestDetailScreen::_openSelectedTest(bool practice)
{
    // A missing id and an id of 0 both mean there is nothing that can be opened, and the call ends
    // without a message. Past this point the id can be dereferenced.
    if (!_selected || _selected->id.value_or(0) == 0)
        co_return;
    // Copied because the selection can change while the access form is open. The attempt then
    // still belongs to the test that was clicked.
    const TestSeries test = *_selected;
    const qint64 testId = *test.id;
    Navigator *navigator = Navigator::instance();
    if (!navigator)
        co_return;
    // A completed test goes straight to its result, before the start time and the gates are looked
    // at. With practice set this branch is passed over, so that a new attempt can be asked for.
    if (!practice && _done(test)) {
        navigator->push(new DesktopTestResultScreen(testId, test.title.value_or(QStringLiteral("Test Result"))),
            QStringLiteral("/DesktopTestResultScreen"));
        co_return;
    }
    if (test.is_start == std::optional<bool>(false)) {
        const QString when = test.start_date_time.value_or(QString());
        desktopSnack(QStringLiteral("Test not started"),
            when.isEmpty() ? QStringLiteral("This test is not available yet.")
                           : QStringLiteral("This test is scheduled for ") + when + QStringLiteral("."), { .duration = std::chrono::seconds(4) });
        co_return;
    }
    QPointer<DesktopTestDetailScreen> self(this);
    // This may run much later, after a form or a password prompt, so it looks up the navigator
    // again and checks that the screen is still there instead of relying on the checks made above.
    const auto openAttempt = [self, test, practice] {
        Navigator *nav = Navigator::instance();
        if (!self || !nav)
            return;
        nav->push(new DesktopTestAttemptScreen(test, self->_packageTitleForAttempt(), practice),
            QStringLiteral("/DesktopTestAttemptScreen"));
    };
    const QString title = test.title.value_or(QStringLiteral("Test"));
    const bool isProtected = test.password_required;
    // The action and the task are named before the await: GCC 12 destroys the captures of a lambda
    // temporary inside a co_await expression twice.
    std::function<void()> onAllowed = [openAttempt, isProtected, testId, title] {
        // The two gates are nested: the access form comes first, and only when it calls back does
        // the password gate start. That one in turn decides whether openAttempt runs.
        DesktopTestPasswordGate::openIfAllowed(openAttempt, isProtected, testId, title);
    };
    auto gating = AccessFormGate::openIfAllowed(
        std::move(onAllowed), packageId, QStringLiteral("test_series"), QStringLiteral("test"));
    co_await std::move(gating);
}

QCoro::Task<> DesktopTestDetailScreen::_launch(QString address)
{
    // Strict parsing refuses malformed addresses instead of repairing them. A refused or blank
    // address is dropped without a message to the student.
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || address.trimmed().isEmpty())
        co_return;
    ExternalOpener::openUrl(url);
}

// ---- Building ----

void DesktopTestDetailScreen::resizeEvent(QResizeEvent *event)
{
    // Dragging the window edge sends many resize events, so the page is rebuilt here only when the
    // compact mode flips. m_compact holds the mode of the last build. While a load is running
    // nothing is done, since the rebuild that follows it measures the width afresh.
    QWidget::resizeEvent(event);
    if (!_loading && _details && _details->data && _isCompact() != m_compact)
        _rebuild();
}

bool DesktopTestDetailScreen::eventFilter(QObject *watched, QEvent *event)
{
    // The main panel follows the height the scroll area really shows, once it is laid out.
    if (m_scroll && watched == m_scroll->viewport() && event->type() == QEvent::Resize) {
        // Kept in a member because a rebuilt panel needs a height before its new scroll area has
        // been laid out; _rebuild then uses the last one seen.
        m_visibleHeight = m_scroll->viewport()->height();
        _fitMainHeight();
    }
    // The event is only observed: it goes on to the base class, so the viewport still handles its
    // own resize.
    return QWidget::eventFilter(watched, event);
}

int DesktopTestDetailScreen::_mainHeight(int visible)
{
    // Leaves 40 pixels of the visible height free but does not go below 560. A view of 900 gives
    // 860; a view of 500 gives 560, and the page scrolls to reach the rest.
    return std::max(560, visible - 40);
}

void DesktopTestDetailScreen::_fitMainHeight()
{
    // No panel exists while the spinner or the full failure message is up.
    if (!m_main)
        return;
    // Before the first layout the body's height is not known: the least height stands until then.
    const int height = _mainHeight(m_visibleHeight);
    if (m_main->minimumHeight() != height || m_main->maximumHeight() != height)
        m_main->setFixedHeight(height);
}

bool DesktopTestDetailScreen::_isCompact() const
{
    // The 48 is the left and right page margin of 24 each. The side column takes 380 from a main
    // width of 1250 on and 330 below that, and the list turns compact when less than 760 is left.
    // A screen 1100 wide gives 1052 - 330 = 722, which is compact; one 1200 wide gives 822, which
    // is not.
    const int mainWidth = std::max(0, width() - 48);
    const int side = mainWidth >= 1250 ? 380 : 330;
    return mainWidth - side < 760;
}

void DesktopTestDetailScreen::_rebuild()
{
    // Both positions have to be read now, because the pointers are cleared just below and the old
    // scroll areas go away with the old body.
    const int outerScroll = m_scroll ? m_scroll->verticalScrollBar()->value() : 0;
    const int listScroll = m_listScroll ? m_listScroll->verticalScrollBar()->value() : 0;
    // Not every branch below creates these widgets. Clearing them first makes null mean "not in
    // this build", which _fitMainHeight, eventFilter and the end of this method depend on. It also
    // stops a late resize of the old viewport from being taken for the new one.
    m_scroll = nullptr;
    m_listScroll = nullptr;
    m_main = nullptr;

    // The new body is put together apart from the page and swapped in at the end, so the old one
    // stays in place until the new one is complete.
    auto *fresh = new QWidget;
    auto *column = new QVBoxLayout(fresh);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *refresh = new QToolButton;
    refresh->setObjectName(QStringLiteral("testDetailRefresh"));
    refresh->setToolTip(QStringLiteral("Refresh"));
    refresh->setAccessibleName(QStringLiteral("Refresh"));
    refresh->setIcon(KitIcon(IconName::refresh).toQIcon(QColor::fromRgba(DesktopColors::ink), 20));
    refresh->setIconSize(QSize(20, 20));
    refresh->setFixedSize(38, 38);
    refresh->setAutoRaise(true);
    refresh->setCursor(Qt::PointingHandCursor);
    connect(refresh, &QToolButton::clicked, this, [this] { _load(); });
    auto *bar = new DesktopPageBar(_title(), QStringLiteral("Zudevu Tests"), { refresh });
    connect(bar, &DesktopPageBar::back, this, [this] { desktopBack(this); });
    column->addWidget(bar);
    setAccessibleName(_title());

    // Shared by the full failure panel and the strip. Both reload the whole package, and a
    // successful reload fetches the leaderboard as well.
    const auto retry = afterClick(this, [this] { _load(); });
    // Having something to show decides the layout: a package already held stays visible through a
    // refresh and through a failed refresh. The spinner and the full failure panel are for when
    // there is none.
    const bool held = _details && _details->data;
    if (_loading && !held) {
        column->addStretch();
        column->addWidget(new Spinner(QColor::fromRgba(DesktopColors::brand)), 0, Qt::AlignCenter);
        column->addStretch();
    } else if (!held) {
        auto *box = new QWidget;
        auto *around = new QVBoxLayout(box);
        around->setContentsMargins(24, 40, 24, 24);
        // The general text is needed because a reply can be read without a failure and still carry
        // no data. _loadFailure is empty then, but there is nothing to show.
        around->addWidget(new ShellPage::LoadFailedPanel(QStringLiteral("Could not load this test series"),
                              _loadFailure.value_or(QStringLiteral(
                                  "This test series could not be loaded. Check your connection and refresh.")),
                              retry),
            0, Qt::AlignTop);
        around->addStretch(1);
        column->addWidget(box, 1);
    } else {
        auto *inner = new QWidget;
        auto *stack = new QVBoxLayout(inner);
        stack->setContentsMargins(24, 20, 24, 24);
        stack->setSpacing(16);
        // Hidden while a reload is running, since the message speaks of the previous attempt.
        if (_loadFailure && !_loading) {
            auto *strip = new ShellPage::LoadFailedStrip(
                QStringLiteral("Could not refresh this test series. ") + *_loadFailure, retry);
            strip->setObjectName(QStringLiteral("testDetailLoadFailed"));
            stack->addWidget(strip);
        }
        stack->addWidget(_hero());
        stack->addWidget(new DesktopLiveClassesPanel(QMargins(), QStringLiteral("test_series"), packageId));
        // Must be set before _mainPanel, which passes it to the list to choose the columns.
        // resizeEvent later compares against the same value.
        m_compact = _isCompact();
        m_main = _mainPanel();
        stack->addWidget(m_main);
        // Room left over goes below the panel; the hero stays as tall as its content.
        stack->addStretch(1);
        m_scroll = desktopColumnScroll(inner);
        // Each build makes a new scroll area, so the filter has to be installed again or the panel
        // would stop following the height of the page.
        m_scroll->viewport()->installEventFilter(this);
        column->addWidget(m_scroll, 1);
    }
    // m_body must point to the new widget from here on, because the next rebuild finds its place
    // in the layout through it.
    m_body = swapLayoutChild(m_body->parentWidget(), m_body, fresh);
    _fitMainHeight();
    if (m_scroll)
        m_scroll->verticalScrollBar()->setValue(outerScroll);
    if (m_listScroll)
        m_listScroll->verticalScrollBar()->setValue(listScroll);
}

QWidget *DesktopTestDetailScreen::_empty(const QString &message)
{
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    // Equal stretches above and below keep the message in the middle of whatever height the card
    // gets.
    column->addStretch();
    auto *text = kitLabel(message, DesktopText::body().withColor(QColor::fromRgba(DesktopColors::mutedText)), 3);
    text->setAlignment(Qt::AlignCenter);
    column->addWidget(text);
    column->addStretch();
    return box;
}

QWidget *DesktopTestDetailScreen::_hero()
{
    // A copy that is empty when the package has no detail block. Image and category then fall back
    // to the row given at construction, each on its own, so a detail that lacks only the image
    // still supplies the category.
    const std::optional<PackageDetail> detail
        = _details && _details->data ? _details->data->package_detail : std::optional<PackageDetail>();
    QString image = detail && detail->image ? *detail->image : QString();
    if (image.isEmpty() && packageRow && packageRow->image)
        image = *packageRow->image;
    auto *badge
        = new DesktopBadge(_purchased() ? QStringLiteral("On your account") : QStringLiteral("Free test series"),
            DesktopTone::brand, KitIcon(IconName::verified), true);

    QPushButton *reviews = DesktopButtons::make(QStringLiteral("Reviews"), DesktopButtons::glass());
    reviews->setObjectName(QStringLiteral("testDetailReviews"));
    reviews->setIcon(KitIcon(IconName::star).toQIcon(Qt::white, 18));
    connect(reviews, &QPushButton::clicked, this, [this] {
        if (Navigator *navigator = Navigator::instance())
            navigator->push(new DesktopReviewsScreen(packageId, QStringLiteral("Test Series"), _title()),
                QStringLiteral("/DesktopReviewsScreen"));
    });
    QPushButton *doubt = DesktopButtons::make(QStringLiteral("Ask a doubt"), DesktopButtons::glass());
    doubt->setObjectName(QStringLiteral("testDetailDoubt"));
    doubt->setIcon(KitIcon(IconName::help).toQIcon(Qt::white, 18));
    connect(doubt, &QPushButton::clicked, this, [this] {
        if (Navigator *navigator = Navigator::instance())
            navigator->push(new DesktopDoubtThreadScreen(packageId, QStringLiteral("Test Series Doubt"), _title()),
                QStringLiteral("/DesktopDoubtThreadScreen"));
    });

    const int count = int(_tests().size());
    QList<QWidget *> facts { new DesktopHeroFact(KitIcon(IconName::quiz),
        QString::number(count) + (count == 1 ? QStringLiteral(" test") : QStringLiteral(" tests"))) };
    QString category = detail && detail->category_name ? *detail->category_name : QString();
    if (category.isEmpty() && packageRow && packageRow->categoryName)
        category = *packageRow->categoryName;
    // Trimmed before the comparison, so the literal word "null" is recognised with blanks around
    // it too. In that case, as with an empty category, the fact is left out.
    category = category.trimmed();
    if (!category.isEmpty() && category != QLatin1String("null"))
        facts.append(new DesktopHeroFact(KitIcon(IconName::school), category));

    // Stays null for a package without tests, which also keeps the division below away from zero.
    // With 3 of 12 tests done the bar gets 0.25; the cast to qreal is what prevents an integer
    // division that would give 0.
    DesktopHeroProgress *progress = nullptr;
    if (count > 0) {
        const int done = _doneCount();
        progress = new DesktopHeroProgress(QStringLiteral("Tests taken"), qreal(done) / count,
            QStringLiteral("%1 of %2").arg(done).arg(count),
            done > 0 ? QStringLiteral("Open a completed test to see your result.")
                     : QStringLiteral("Start with the first open test."));
    }
    auto *hero = new DesktopDetailHero(
        image, _title(), badge, { reviews, doubt }, facts, progress, 160, KitIcon(IconName::factCheck));
    hero->setObjectName(QStringLiteral("testDetailHero"));
    return hero;
}

QWidget *DesktopTestDetailScreen::_mainPanel()
{
    auto *panel = new QWidget;
    auto *row = new QHBoxLayout(panel);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(16);
    row->addWidget(_testList(m_compact), 1);
    auto *side = new QWidget;
    // The same break at 1250 and the same two widths stand in _isCompact. They must be changed
    // together, or compact mode would be worked out for a side column of another width.
    side->setFixedWidth(std::max(0, width() - 48) >= 1250 ? 380 : 330);
    auto *sideColumn = new QVBoxLayout(side);
    sideColumn->setContentsMargins(0, 0, 0, 0);
    sideColumn->setSpacing(16);
    // Preview and leaderboard share the height 3 to 2. At the least panel height of 560, less the
    // gap of 16, that is roughly 326 and 218.
    sideColumn->addWidget(_testPreview(), 3);
    sideColumn->addWidget(_leaderboardPanel(), 2);
    row->addWidget(side);
    return panel;
}

QWidget *DesktopTestDetailScreen::_testList(bool compact)
{
    auto *card = new DesktopDecoratedBox;
    card->setObjectName(QStringLiteral("testDetailList"));
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(0, 8, 0, 8);
    column->setSpacing(0);
    const auto heading
        = [](const QString &text) { return kitLabel(text, DesktopText::small().withWeight(600).withSize(11)); };
    auto *head = new QHBoxLayout;
    head->setContentsMargins(20, 8, 20, 8);
    head->setSpacing(14);
    // The blank 40 stands for the number tile and the closing 120 for the action button. Those
    // sizes and the column widths 130, 80 and 120 are repeated in _testRow, so a change here has
    // to be made there as well.
    head->addSpacing(40);
    head->addWidget(heading(QStringLiteral("TEST")), 1);
    if (!compact) {
        auto *questions = heading(QStringLiteral("QUESTIONS"));
        questions->setFixedWidth(130);
        head->addWidget(questions);
        auto *time = heading(QStringLiteral("TIME"));
        time->setFixedWidth(80);
        head->addWidget(time);
    }
    auto *status = heading(QStringLiteral("STATUS"));
    status->setFixedWidth(120);
    head->addWidget(status);
    head->addSpacing(120);
    column->addLayout(head);
    column->addWidget(new DesktopDivider);

    const QList<TestSeries> tests = _tests();
    // The early return leaves m_listScroll null, which _rebuild allows for when it restores the
    // scroll position.
    if (tests.isEmpty()) {
        column->addWidget(_empty(QStringLiteral("No tests have been added to this series yet.")), 1);
        return card;
    }
    auto *rows = new QWidget;
    auto *rowColumn = new QVBoxLayout(rows);
    rowColumn->setContentsMargins(0, 0, 0, 0);
    rowColumn->setSpacing(0);
    for (int i = 0; i < tests.size(); ++i) {
        if (i > 0)
            rowColumn->addWidget(new DesktopDivider);
        rowColumn->addWidget(_testRow(tests.at(i), i, compact));
    }
    // Takes up the spare height, so a few rows stay at the top instead of being spread over the
    // card.
    rowColumn->addStretch();
    // Only the rows scroll; the column headings were added to the card outside this area and stay
    // in view.
    m_listScroll = desktopColumnScroll(rows);
    column->addWidget(m_listScroll, 1);
    return card;
}

QWidget *DesktopTestDetailScreen::_testRow(const TestSeries &test, int position, bool compact)
{
    const bool selected = _selected && _selected->id == test.id;
    // The callback holds its own copy of the test, so it does not depend on _details, which a
    // refresh can replace while the row is still on screen.
    auto *row = new TestRow(selected, [this, test] { _select(test); });
    row->setObjectName(QStringLiteral("testRow"));
    row->setAccessibleName(test.title.value_or(QStringLiteral("Test")));
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(20, 12, 20, 12);
    line->setSpacing(14);
    const bool done = _done(test);
    if (done) {
        line->addWidget(new DesktopIconBox(KitIcon(IconName::check), DesktopTone::success, 40));
    } else {
        // Positions count from 0 and are shown from 1, padded to two digits: the first row reads
        // "01", the twelfth "12". A hundredth row would simply show three digits.
        auto *tile = new QLabel(QStringLiteral("%1").arg(position + 1, 2, 10, QLatin1Char('0')));
        tile->setTextFormat(Qt::PlainText);
        tile->setFixedSize(40, 40);
        tile->setAlignment(Qt::AlignCenter);
        tile->setStyleSheet(QStringLiteral("QLabel { background: #EEF0F4; color: #3A4057; border-radius: 10px;"
                                           " font-weight: 600; }"));
        line->addWidget(tile);
    }
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    KitTextStyle titleStyle = DesktopText::bodyStrong();
    if (selected)
        titleStyle = titleStyle.withColor(QColor::fromRgba(DesktopColors::brand));
    texts->addWidget(kitLabel(test.title.value_or(QStringLiteral("Test")), titleStyle, 2));
    auto *second = kitLabel(_secondLine(test, compact), DesktopText::small());
    second->setObjectName(QStringLiteral("testRowSecondLine"));
    texts->addWidget(second);
    line->addLayout(texts, 1);
    // In compact mode the question count and the time move into the second line under the title,
    // while the total marks are left out.
    if (!compact) {
        auto *questions
            = kitLabel(QStringLiteral("%1 · %2 marks").arg(test.no_of_question.value_or(0)).arg(test.marks.value_or(0)),
                DesktopText::body());
        questions->setFixedWidth(130);
        line->addWidget(questions);
        auto *time = kitLabel(minutes(test, QStringLiteral("No limit")), DesktopText::body());
        time->setFixedWidth(80);
        line->addWidget(time);
    }
    // The first match wins, so a test that needs a password and has not started yet reads
    // "Upcoming"; the password matters only once it can be opened.
    DesktopBadge *badge = nullptr;
    if (done)
        badge = new DesktopBadge(QStringLiteral("Completed"), DesktopTone::success, KitIcon(IconName::taskAlt));
    else if (_upcoming(test))
        badge = new DesktopBadge(QStringLiteral("Upcoming"), DesktopTone::info, KitIcon(IconName::event));
    else if (test.password_required)
        badge = new DesktopBadge(QStringLiteral("Password"), DesktopTone::review, KitIcon(IconName::key));
    else
        badge = new DesktopBadge(QStringLiteral("Open now"), DesktopTone::brand, KitIcon(IconName::playArrow));
    auto *badgeBox = new QWidget;
    badgeBox->setFixedWidth(120);
    auto *badgeRow = new QHBoxLayout(badgeBox);
    badgeRow->setContentsMargins(0, 0, 0, 0);
    badgeRow->addWidget(badge);
    badgeRow->addStretch();
    line->addWidget(badgeBox);
    // A password does not change the button: the row offers "Start test", and the prompt is left
    // to the gate in _openSelectedTest.
    QPushButton *action = nullptr;
    if (done)
        action = DesktopButtons::make(QStringLiteral("View result"), DesktopButtons::small(false));
    else if (_upcoming(test)) {
        action = DesktopButtons::make(QStringLiteral("Not open yet"), DesktopButtons::small(false));
        action->setEnabled(false);
    } else
        action = DesktopButtons::make(QStringLiteral("Start test"), DesktopButtons::small(true));
    action->setObjectName(QStringLiteral("testRowAction"));
    action->setAccessibleName(action->text());
    action->setFixedWidth(120);
    connect(action, &QPushButton::clicked, this, [this, test] {
        // _openSelectedTest works on _selected, so the test of this row has to be stored before
        // the call. Passing false sends a completed test to its result, which matches the "View
        // result" label.
        _selected = test;
        _rebuild();
        _openSelectedTest(false);
    });
    line->addWidget(action);
    return row;
}

QWidget *DesktopTestDetailScreen::_testPreview()
{
    auto *card = new DesktopDecoratedBox;
    card->setObjectName(QStringLiteral("testDetailPreview"));
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // This is the case for a package without tests, since a load otherwise selects the first one.
    if (!_selected) {
        column->addWidget(_empty(QStringLiteral("Choose a test to see its details.")));
        return card;
    }
    const TestSeries test = *_selected;
    auto *inner = new QWidget;
    auto *stack = new QVBoxLayout(inner);
    stack->setContentsMargins(20, 18, 20, 12);
    stack->setSpacing(12);
    stack->addWidget(kitLabel(test.title.value_or(QStringLiteral("Test")), DesktopText::cardTitle(), 3));
    auto *badges = new QHBoxLayout;
    badges->setSpacing(6);
    badges->addWidget(new DesktopBadge(
        QString::number(test.no_of_question.value_or(0)) + QStringLiteral(" questions"), DesktopTone::muted));
    badges->addWidget(new DesktopBadge(minutes(test, QStringLiteral("No time limit")), DesktopTone::muted));
    // A missing mark per question counts as 1.
    auto *marks
        = new DesktopBadge(QStringLiteral("+") + DesktopTestTexts::formatMark(test.per_question_mark.value_or(1))
                + QStringLiteral(" / ") + DesktopTestTexts::formatNegativeMark(test.negative_mark),
            DesktopTone::muted);
    marks->setObjectName(QStringLiteral("previewMarks"));
    badges->addWidget(marks);
    badges->addStretch();
    stack->addLayout(badges);
    // The callback is handed to the HTML views, so it holds a guarded pointer and does nothing
    // once the screen is gone.
    QPointer<DesktopTestDetailScreen> self(this);
    const auto onLink = [self](const QUrl &url) {
        if (self)
            self->_launch(url.toString());
    };
    // The description comes first, then the syllabus. One that is missing or decodes to nothing is
    // skipped, so it leaves no empty block or extra spacing.
    for (const std::optional<QString> &html : { test.short_desc, test.syllabus }) {
        const QString decoded = DesktopTestTexts::decodeInstructionHtml(html.value_or(QString()));
        if (!decoded.isEmpty())
            stack->addWidget(new DesktopHtmlView(decoded, kInstructionCss, onLink));
    }
    stack->addStretch();
    // Only the text scrolls; the footer is added to the card below it, so its buttons stay
    // reachable however long the syllabus is.
    column->addWidget(desktopColumnScroll(inner), 1);
    column->addWidget(new DesktopDivider);

    auto *footer = new QHBoxLayout;
    footer->setContentsMargins(16, 12, 16, 14);
    footer->setSpacing(10);
    const bool done = _done(test);
    const QString video = test.video_url.value_or(QString()).trimmed();
    // There is one secondary button at most. A completed test uses it for the result even if it
    // has a video; otherwise it appears only when there is a video address that is not blank.
    if (done || !video.isEmpty()) {
        QPushButton *first = DesktopButtons::make(done ? QStringLiteral("Result") : QStringLiteral("Demo video"),
            DesktopButtonStyle::themed(DesktopButtonKind::outlined));
        first->setObjectName(QStringLiteral("previewSecondary"));
        first->setAccessibleName(first->text());
        // The label and the action both follow the same captured flag, so a button that reads
        // "Result" cannot start the video.
        connect(first, &QPushButton::clicked, this, [this, done, test] {
            if (done)
                _openSelectedTest(false);
            else
                _launch(test.video_url.value_or(QString()));
        });
        footer->addWidget(first, 1);
    }
    const bool closed = test.is_start == std::optional<bool>(false);
    const QString text = done ? QStringLiteral("Practise again")
                              : (closed ? QStringLiteral("Not open yet") : QStringLiteral("Start test"));
    QPushButton *primary = DesktopButtons::make(text, DesktopButtons::accent());
    primary->setObjectName(QStringLiteral("previewPrimary"));
    primary->setAccessibleName(text);
    primary->setEnabled(done || !closed);
    // The completed flag doubles as the practice argument: "Practise again" asks for a new attempt
    // rather than the result, and "Start test" asks for an ordinary one.
    connect(primary, &QPushButton::clicked, this, [this, done] { _openSelectedTest(done); });
    footer->addWidget(primary, 1);
    column->addLayout(footer);
    return card;
}

QWidget *DesktopTestDetailScreen::_rankMark(qint64 rank)
{
    if (rank == 1)
        return new Medal(rank, 0xFFF6C445, 0xFFD99A0B);
    if (rank == 2)
        return new Medal(rank, 0xFFC4CAD6, 0xFF8F97A8);
    if (rank == 3)
        return new Medal(rank, 0xFFE6A874, 0xFFB8743E);
    // Ranks outside 1 to 3 get a plain number, as wide as a medal at 26 pixels, so the avatars in
    // the rows start at the same place.
    auto *plain = kitLabel(QString::number(rank), DesktopText::bodyStrong());
    plain->setAlignment(Qt::AlignCenter);
    plain->setFixedWidth(26);
    return plain;
}

QWidget *DesktopTestDetailScreen::_leaderboardPanel()
{
    // The stored board is read again at each build and no parsed copy is kept, so rows and own
    // rank come from the same data.
    const TestDetailRules::Board board = TestDetailRules::readBoard(_leaderboard);
    const QString subtitle = board.ownRank ? QStringLiteral("Your rank: #") + *board.ownRank
                                           : QStringLiteral("Top scores in this series");
    const QList<TestDetailRules::BoardRow> &rows = board.rows;
    QWidget *child = nullptr;
    const auto retry = afterClick(this, [this] { _loadLeaderboard(); });
    // The failure is tested before the plain empty case, because an empty board after a failed
    // load must not look like a series nobody has taken. When earlier rows exist, the last branch
    // shows them with the failure as a strip above.
    if (rows.isEmpty() && _leaderboardFailure) {
        auto *holder = new QWidget;
        auto *column = new QVBoxLayout(holder);
        column->setContentsMargins(12, 8, 12, 8);
        column->addWidget(
            new ShellPage::LoadFailedPanel(QStringLiteral("Could not load the leaderboard"), *_leaderboardFailure, retry));
        column->addStretch();
        child = holder;
    } else if (rows.isEmpty()) {
        child = _empty(QStringLiteral("Rankings appear once students take the tests."));
    } else {
        std::optional<qint64> ownId;
        // The registry is asked first, so the board also works with no user controller registered.
        // ownId then stays empty and no row is marked as the student's own.
        if (ControllerRegistry::instance().isRegistered<UserController>()) {
            if (const std::optional<Profile> profile
                = ControllerRegistry::instance().find<UserController>()->userProfile.value())
                ownId = profile->id;
        }
        auto *list = new QWidget;
        auto *column = new QVBoxLayout(list);
        column->setContentsMargins(12, 8, 12, 8);
        column->setSpacing(4);
        if (_leaderboardFailure)
            column->addWidget(new ShellPage::LoadFailedStrip(*_leaderboardFailure, retry));
        for (int i = 0; i < rows.size(); ++i) {
            const TestDetailRules::BoardRow &row = rows.at(i);
            const std::optional<qint64> &rank = row.rank;
            const QString &name = row.name;
            const QString &image = row.image;
            const QString &score = row.score;
            // The profile id is a number and the row's id is text, so the number is turned into
            // text for the comparison: 42 matches "42". If either is missing the row is treated as
            // someone else's.
            const bool own = ownId && row.userId && *row.userId == QString::number(*ownId);
            auto *item = new QWidget;
            item->setObjectName(own ? QStringLiteral("leaderboardOwnRow") : QStringLiteral("leaderboardRow"));
            if (own) {
                // A plain QWidget does not paint its palette background by itself; without this
                // flag the highlight colour set below would not show.
                item->setAutoFillBackground(true);
                QPalette palette = item->palette();
                palette.setColor(QPalette::Window, QColor(0xFF, 0xF8, 0xD4));
                item->setPalette(palette);
            }
            auto *line = new QHBoxLayout(item);
            line->setContentsMargins(8, 6, 8, 6);
            line->setSpacing(10);
            // A row without a rank takes its place in the list, counted from 1: the fourth row,
            // index 3, shows 4. Such a row can therefore earn a medal by position alone.
            line->addWidget(_rankMark(rank.value_or(i + 1)));
            // The avatar gets the real name even in the student's own row, where the text beside
            // it reads "You".
            line->addWidget(new DesktopAvatar(name, image, 32));
            line->addWidget(kitLabel(own ? QStringLiteral("You") : name, DesktopText::body()), 1);
            line->addWidget(kitLabel(score, DesktopText::bodyStrong()));
            column->addWidget(item);
        }
        column->addStretch();
        child = desktopColumnScroll(list);
    }
    auto *pane = new DesktopPane(QStringLiteral("Leaderboard"), subtitle, child);
    pane->setObjectName(QStringLiteral("testDetailLeaderboard"));
    return pane;
}
