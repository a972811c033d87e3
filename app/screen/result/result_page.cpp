/*
 * Builds a test's result page: an accuracy ring with score and rank, answer counts, a section
 * breakdown, a leaderboard tab, and buttons that open the solutions or make a report. The page
 * keeps no result data itself; it reads two controllers, and their change signals queue a _rebuild
 * that replaces bar, body and action bar. Whatever must outlive a rebuild, such as the chosen tab,
 * the open sections and the report-in-progress flag, is kept in members. Loading starts after the
 * first frame: rank, then solutions, then perhaps a review prompt. Handlers and coroutines may
 * outlast the page, so they hold QPointers and test them before touching it again.
 */
#include "app/screen/result/result_page.h"

#include "app/context/app_engine.h"
#include "app/controller/homecontroller/usercontroller.h"
#include "app/controller/review_prompt_service.h"
#include "app/controller/test_details_controller.h"
#include "app/restapi/api_url.h"
#include "app/restapi/replies/load_replies.h"
#include "app/screen/common/home_style.h"
#include "app/screen/common/phone_pages.h"
#include "app/screen/paid_courses/learn_widgets.h"
#include "app/screen/paid_test_series_list/test_widgets.h"
#include "app/screen/result/result_parts.h"
#include "app/screen/result/view_solution.h"
#include "app/theme/app_color.h"
#include "app/theme/phone_palette.h"
#include "app/widget/empty_state.h"
#include "app/widget/kit/image_loader.h"
#include "app/widget/kit/kit_label.h"
#include "app/widget/kit/spinner.h"
#include "app/widget/kit/tap_area.h"
#include "app/widget/load_failed_state.h"
#include "platform/navigation/focus_place.h"
#include "platform/async/timeout.h"
#include "platform/launcher/external_opener.h"
#include "platform/state/controller_registry.h"
#include "platform/navigation/navigator.h"

#include <QDebug>
#include <QEasingCurve>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace {

using namespace ResultParts;

// One slot shared by the whole process, returned by reference so installReportMaker can replace
// its content. It starts out empty, and _generateAnalysisPdf has to test for that before calling
// it.
ResultPage::ReportMaker &reportMaker()
{
    static ResultPage::ReportMaker maker;
    return maker;
}

// Unlike the maker, this slot starts with a working default, and setReportOpener puts that default
// back when given an empty function. The call in _generateAnalysisPdf can therefore go ahead
// without a test.
ResultPage::ReportOpener &reportOpener()
{
    static ResultPage::ReportOpener opener = [](const QString &path) { ExternalOpener::openLocalFile(path); };
    return opener;
}

// Gives the widget a vertical layout and hands the same widget back. The margins default to zero,
// which replaces the style's own margins. Call it once per widget, since Qt refuses a second
// layout on a widget that has one.
QWidget *column(QWidget *parent, int spacing, QMargins margins = {})
{
    auto *layout = new QVBoxLayout(parent);
    layout->setContentsMargins(margins);
    layout->setSpacing(spacing);
    return parent;
}

// The cast is unchecked: use this only on widgets whose layout is a QVBoxLayout, such as those
// prepared by column(). On a widget without a layout it returns null.
QVBoxLayout *vbox(QWidget *widget)
{
    return static_cast<QVBoxLayout *>(widget->layout());
}

// Tone of the SKIPPED count, which is neither good nor bad; the correct and incorrect counts take
// green and red.
const QColor kNeutral = QColor::fromRgba(0xFF64748B);

// The yellow trophy disc that pops in at the ring's corner; the elastic curve overshoots, so the
// scale is clamped to 0..1 before it is drawn.
class TrophyBadge : public QWidget
{
public:
    explicit TrophyBadge(qreal side)
        : m_side(side)
    {
        setFixedSize(px(side), px(side));
        // The badge overlaps the ring, so mouse events pass through it to whatever lies beneath.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    void setScale(double value)
    {
        m_scale = std::clamp(value, 0.0, 1.0);
        update();
    }
    double scale() const { return m_scale; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // The scale starts at 0, so the badge stays invisible until setScale is called, either by
        // the pop-in tween or directly when nothing is animated.
        if (m_scale <= 0)
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The origin moves to the middle of the widget before scaling, so the disc grows from its
        // centre and not from the top left corner.
        painter.translate(width() / 2.0, height() / 2.0);
        painter.scale(m_scale, m_scale);
        const QRectF box(-m_side / 2, -m_side / 2, m_side, m_side);
        painter.setBrush(TestColors::accent);
        painter.setPen(QPen(Qt::white, 2));
        // The white outline is 2 wide and straddles the ellipse's edge, 1 on each side. Pulling
        // the ellipse in by 1 keeps the whole outline inside the box, where the widget would
        // otherwise clip it.
        painter.drawEllipse(box.adjusted(1, 1, -1, -1));
        const qreal icon = m_side * 0.55;
        KitIcon(IconName::emojiEvents, true)
            .paint(painter, QRectF(-icon / 2, -icon / 2, icon, icon), icon, TestColors::accentInk);
    }

private:
    qreal m_side;
    // Stays within 0 to 1, because setScale is the only writer and clamps its input.
    double m_scale = 0;
};

// Prepares an animation but does not start it, so the caller can connect to it or record it first.
// The owner is both its parent and the context of the connection: when the owner dies, the
// animation goes with it and apply is not called again. The eased value is passed on unclamped, so
// curves such as OutElastic can deliver more than the end value.
QVariantAnimation *tween(QObject *owner, double from, double to, int ms, QEasingCurve::Type curve,
    std::function<void(double)> apply)
{
    auto *animation = new QVariantAnimation(owner);
    animation->setStartValue(from);
    animation->setEndValue(to);
    animation->setDuration(ms);
    animation->setEasingCurve(curve);
    QObject::connect(animation, &QVariantAnimation::valueChanged, owner,
        [apply = std::move(apply)](const QVariant &value) { apply(value.toDouble()); });
    return animation;
}

} // namespace

// ---- Ring ----

ResultRing::ResultRing(int percent, qreal side, qreal stroke, qreal bigText, qreal smallText, bool animate,
    QWidget *parent)
    : QWidget(parent)
    , m_target(std::clamp(percent, 0, 100) / 100.0)
    , m_fraction(animate ? 0 : m_target)
    , m_stroke(stroke)
    , m_bigText(bigText)
    , m_smallText(smallText)
{
    setObjectName(QStringLiteral("accuracyRing"));
    setFixedSize(px(side), px(side));
    // Carries the final percentage from the start, so assistive tools do not read out a
    // half-finished animation value.
    setAccessibleName(QStringLiteral("Accuracy %1%").arg(std::clamp(percent, 0, 100)));
    if (animate) {
        m_animation = tween(this, 0.0, m_target, 1400, QEasingCurve::OutCubic, [this](double v) {
            // Repaint only when the drawn fraction changes.
            if (v == m_fraction)
                return;
            m_fraction = v;
            update();
        });
        // The animation deletes itself once it has run. Code that keeps a pointer to it needs a
        // QPointer, as the page does in m_animations.
        m_animation->start(QAbstractAnimation::DeleteWhenStopped);
    }
}

// Derived from the drawn fraction and not from the target, so the number counts up in step with
// the arc: at a fraction of 0.5 it reads 50%.
QString ResultRing::percentText() const
{
    return QString::number(ResultRules::roundHalfAway(m_fraction * 100)) + QLatin1Char('%');
}

// Draws from its arguments alone and reads no member. A faint full circle forms the track and the
// accent arc goes over it. The radius comes from the width, so the size is expected to be square.
void ResultRing::paintRing(QPainter &painter, const QSizeF &size, double fraction, qreal stroke)
{
    const QPointF centre(size.width() / 2, size.height() / 2);
    // A pen is centred on its path, so half the stroke falls outside the radius. With a side of
    // 108 and a stroke of 11 the radius is 48.5, and the outer edge lands at 48.5 + 5.5 = 54,
    // exactly half the side.
    const qreal radius = (size.width() - stroke) / 2;
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(testAlpha(Qt::white, 0.16), stroke));
    painter.drawEllipse(centre, radius, radius);
    // At zero only the track is shown; the round-capped arc is left out altogether.
    if (fraction <= 0)
        return;
    QPen arc(TestColors::accent, stroke);
    arc.setCapStyle(Qt::RoundCap);
    painter.setPen(arc);
    // Qt counts angles anticlockwise in 1/16 degree: start at 90 degrees, sweep negative.
    const QRectF box(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
    // For a fraction of 0.75 the sweep is 0.75 * 360 * 16 = 4320 units, passed as -4320: three
    // quarters of a turn clockwise from the top.
    painter.drawArc(box, 90 * 16, -int(std::lround(fraction * 360 * 16)));
}

void ResultRing::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintRing(painter, size(), m_fraction, m_stroke);
    const KitTextStyle big = homeFont(800, Qt::white, m_bigText, 1.0);
    const KitTextStyle small = homeFont(700, testAlpha(Qt::white, 0.85), m_smallText, 1.0);
    const QFontMetricsF bigMetrics(big.font());
    const QFontMetricsF smallMetrics(small.font());
    const qreal total = bigMetrics.height() + smallMetrics.height();
    // Both text lines are centred as one block. With line heights of 30 and 10 in a widget 108
    // high, the block starts at 34 and the caption at 64.
    const qreal top = (height() - total) / 2;
    painter.setPen(Qt::white);
    painter.setFont(big.font());
    painter.drawText(QRectF(0, top, width(), bigMetrics.height()), Qt::AlignCenter, percentText());
    painter.setPen(small.color);
    painter.setFont(small.font());
    painter.drawText(
        QRectF(0, top + bigMetrics.height(), width(), smallMetrics.height()), Qt::AlignCenter, QStringLiteral("ACCURACY"));
}

// ---- Avatar ----

namespace {

// Backend pictures may be media paths; only web addresses are fetched.
QString webPicture(const QString &address)
{
    if (address.trimmed().isEmpty())
        return QString();
    const QString resolved = ApiUrl::resolveMediaUrl(address.trimmed());
    const QUrl url(resolved);
    return url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https") ? resolved : QString();
}

} // namespace

// The look is supplied as a function of the widget, so the ground colour is worked out from the
// theme at the time of the call and not fixed when the avatar is made.
ResultAvatar::ResultAvatar(const QString &address, qreal side, QWidget *parent)
    : PhoneAvatar(
          side,
          [](const QWidget *self) {
              PhoneAvatar::Look look;
              look.ground = AppColor::isDark(self) ? QColor(0xFF334155) : QColor(0xFFE2E8F0);
              look.icon = IconName::person;
              look.iconShare = 0.62;
              look.iconDrop = 0.04;
              look.ink = PhonePalette::slateLight;
              return look;
          },
          parent)
{
    setFixedSize(px(side), px(side));
    setPhoto(webPicture(address));
}

// ---- Page ----

ResultPage::ResultPage(qint64 testId, qint64 packageId, const QString &typeLabel, const QString &title,
    bool ignoreCooldown, QWidget *parent)
    : QWidget(parent)
    , testId(testId)
    , packageId(packageId)
    , typeLabel(typeLabel)
    , title(title)
    , ignoreCooldown(ignoreCooldown)
    , _rank(resultController<TestRankResultController>())
    , _solutions(resultController<SolutionController>())
{
    setObjectName(QStringLiteral("ResultPage"));
    setAutoFillBackground(true);
    QPalette palette; // only the roles set here; the rest follow the theme
    // The Window role is what autoFillBackground paints with, so the two settings work as a pair.
    palette.setColor(QPalette::Window, AppColor::screenBackground(this));
    setPalette(palette);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    if (_rank)
        connect(_rank, &Controller::changed, this, [this] { _scheduleRebuild(); });
    if (_solutions)
        connect(_solutions, &Controller::changed, this, [this] { _scheduleRebuild(); });
    _rebuild();
    QPointer<ResultPage> self(this);
    // Loading waits for the next frame so that the first build can be painted. The page may be
    // destroyed in the meantime, hence the guarded pointer.
    afterNextFrame([self] {
        if (self)
            self->_loadResult();
    });
}

// Replaces the maker for every result page in the process. Installing an empty function is
// allowed: a report request then ends in a notice instead of a call.
void ResultPage::installReportMaker(ReportMaker maker)
{
    reportMaker() = std::move(maker);
}

void ResultPage::setReportOpener(ReportOpener opener)
{
    reportOpener() = opener ? std::move(opener) : [](const QString &path) { ExternalOpener::openLocalFile(path); };
}

// Returns the rank model only if it belongs to this page's test; the controller may still hold the
// result of another one. The pointer refers to data inside the controller, so use it at once and
// fetch it again after any co_await.
const TestRankModel *ResultPage::shownRank() const
{
    if (!_rank || !_rank->rankModel || _rank->rankTestId() != testId)
        return nullptr;
    return &*_rank->rankModel;
}

// Applies the same test-id rule as shownRank, with the same limit on how long the pointer may be
// kept.
const SolutionModel *ResultPage::shownSolution() const
{
    if (!_solutions || !_solutions->solutionModel || _solutions->solutionTestId() != testId)
        return nullptr;
    return &*_solutions->solutionModel;
}

// Runs the two requests one after the other, so the score can be on screen while the solutions are
// still on their way. The QPointers are copied into the coroutine because the members cannot be
// read once the page is gone. Nobody waits for this task; the results arrive through the
// controllers' change signals.
QCoro::Task<> ResultPage::_loadResult()
{
    QPointer<ResultPage> self(this);
    QPointer<TestRankResultController> rank = _rank;
    QPointer<SolutionController> solutions = _solutions;
    if (rank) {
        auto fetchTestRankResultTask = rank->fetchTestRankResult(testId);
        co_await std::move(fetchTestRankResultTask);
    }
    // The page may have been closed during the request. Stopping here also saves the second
    // request, whose answer no one would see.
    if (!self)
        co_return;
    if (solutions) {
        auto fetchTestSolutionResultTask = solutions->fetchTestSolutionResult(testId);
        co_await std::move(fetchTestSolutionResultTask);
    }
    if (!self)
        co_return;
    auto maybeAskForReviewTask = _maybeAskForReview();
    co_await std::move(maybeAskForReviewTask);
}

// Does nothing for tests that do not belong to a package, that is when packageId is 0 or less.
// Otherwise it waits 900 ms, so the result is seen before any prompt, and then checks that the
// page is still open.
QCoro::Task<> ResultPage::_maybeAskForReview()
{
    if (packageId <= 0)
        co_return;
    QPointer<ResultPage> self(this);
    auto delayTask = delay(std::chrono::milliseconds(900));
    co_await std::move(delayTask);
    // The page may be covered by then (the student opened the solutions): it only has to be open.
    Navigator *navigator = Navigator::instance();
    // With a navigator, being anywhere in its stack counts as open; without one, visibility is the
    // only thing left to go by. self is tested first, because the other checks use the page
    // itself.
    if (!self || (navigator ? !navigator->contains(this) : !isVisible()))
        co_return;
    // An empty title or type label is replaced by general wording, so the prompt never contains a
    // blank.
    auto maybePromptTask = ReviewPromptService::maybePrompt(QPointer<QWidget>(this), packageId,
        title.isEmpty() ? QStringLiteral("this test series") : title,
        typeLabel.isEmpty() ? QStringLiteral("Test Series") : typeLabel, ignoreCooldown);
    co_await std::move(maybePromptTask);
}

// Index 0 is the Result tab and any other value the Leaderboard, matching the order of the labels
// given to the segment in _buildBody.
void ResultPage::selectView(int index)
{
    _showResult = index == 0;
    _rebuild();
}

void ResultPage::toggleSection(int index)
{
    // remove() reports whether the index was present, so one call both tests and closes. With {2}
    // open, toggling 2 leaves the set empty, and toggling it again brings 2 back.
    if (!_expandedSections.remove(index))
        _expandedSections.insert(index);
    _rebuild();
}

// Jumps the hero card's running tweens to their end. Setting the time to the full duration
// delivers the last value and the finished signal as in a normal run, so ring, badge and score all
// reach their final state.
void ResultPage::finishAnimations()
{
    for (const QPointer<QVariantAnimation> &animation : std::as_const(m_animations)) {
        if (animation && animation->state() == QAbstractAnimation::Running)
            animation->setCurrentTime(animation->duration());
    }
    // Drops the entries whose animations have been deleted. Those ended just above are deleted
    // later by the event loop, so their entries go on a following call.
    m_animations.removeAll(nullptr);
}

void ResultPage::_notice(const QString &value)
{
    phoneSnack(value, { .duration = std::chrono::milliseconds(4000) });
}

// Registration is checked before the lookup, and each missing step, be it controller, profile or
// picture, ends in an empty string.
QString ResultPage::_profileImage() const
{
    if (!ControllerRegistry::instance().isRegistered<UserController>())
        return QString();
    const UserController *user = ::find<UserController>();
    if (!user || !user->userProfile.value())
        return QString();
    return user->userProfile.value()->profile.value_or(QString());
}

// ---- Building ----

void ResultPage::_scheduleRebuild()
{
    if (m_rebuildQueued)
        return;
    m_rebuildQueued = true;
    QTimer::singleShot(0, this, [this] { _rebuild(); });
}

// Builds all three parts from the current state instead of patching them, so a state change only
// has to set its member and call this. It destroys the controls it replaces, so their click
// handlers must not call it directly but through a zero timer.
void ResultPage::_rebuild()
{
    // The bar, body and actions are built again: focus stays on the same control (Back, the tab just
    // chosen), never dropped with the part that held it.
    const FocusKeeper keep(this);
    // Cleared before the parts are built, so a change signal arriving during the build can queue
    // another rebuild.
    m_rebuildQueued = false;
    // Position and tab have to be read from the old scroll area before it is replaced.
    const int scrolled = m_scroll ? m_scroll->verticalScrollBar()->value() : 0;
    const bool sameView = m_scroll && m_scroll->property("resultView").toBool() == _showResult;
    // _buildBody sets this again only when it reaches the state with results. Still being null
    // afterwards means a loading, failed or empty page, which has nothing to scroll.
    m_scroll = nullptr;
    swapPart(m_column, m_bar, _buildBar());
    swapPart(m_column, m_body, _buildBody(), 1);
    swapPart(m_column, m_actions, _buildActionBar());
    // The position is kept only within the same tab: opening a section leaves the reader in place,
    // while switching tabs starts at the top.
    if (m_scroll && sameView) {
        QPointer<QScrollArea> scroll = m_scroll;
        // A new scroll area has no range until it has been laid out, and a scroll bar clamps its
        // value to its range. Setting 240 right away would end up at 0, so it waits for the event
        // loop.
        QTimer::singleShot(0, this, [scroll, scrolled] {
            if (scroll)
                scroll->verticalScrollBar()->setValue(scrolled);
        });
    }
}

QWidget *ResultPage::_buildBar()
{
    QPointer<ResultPage> self(this);
    std::optional<QString> subtitle;
    // The title delivered with the result is preferred over the one passed to the constructor.
    // With neither, the subtitle stays unset.
    const TestRankModel *model = shownRank();
    if (model && model->data && model->data->test_detail && model->data->test_detail->title)
        subtitle = *model->data->test_detail->title;
    else if (!title.isEmpty())
        subtitle = title;
    auto *report = new LearnBarIcon(
        _generatingReport ? KitIcon(IconName::hourglassTop) : KitIcon(IconName::description),
        QStringLiteral("Download analysis report"), [self] {
            // The icon stays clickable while a report is being made, so the handler has to ignore
            // clicks during that time.
            if (self && !self->_generatingReport)
                self->_promptReportLanguage();
        });
    report->setObjectName(QStringLiteral("reportAction"));
    auto *bar = new LearnAppBar(
        _showResult ? QStringLiteral("Result") : QStringLiteral("Leaderboard"), subtitle, { report });
    bar->setObjectName(QStringLiteral("resultBar"));
    return bar;
}

// Picks one of four states, and the order of the tests matters. Loading wins even when a model is
// already held. A failure is shown only if there is no model for this test, so a failed reload
// does not hide a result that is still available. Then come the empty state and, last, the tabs
// with their content.
QWidget *ResultPage::_buildBody()
{
    const double s = testScale();
    auto *holder = new QWidget;
    auto *layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    const TestRankModel *model = shownRank();
    if (_rank && _rank->isLoading) {
        layout->setContentsMargins(px(24 * s), 0, px(24 * s), 0);
        layout->setSpacing(px(10 * s));
        layout->addStretch(1);
        layout->addWidget(new Spinner(TestColors::indigo, 3, px(36 * s)), 0, Qt::AlignHCenter);
        KitLabel *first = text(QStringLiteral("Results loading, please wait..."), 700, AppColor::textPrimaryColor(), 15 * s);
        first->setAlignment(Qt::AlignCenter);
        layout->addWidget(first, 0, Qt::AlignHCenter);
        KitLabel *second = text(QStringLiteral("Preparing your score, rank, and leaderboard."), 500,
            AppColor::textSecondaryColor(), 13 * s, 2);
        second->setAlignment(Qt::AlignCenter);
        layout->addWidget(second, 0, Qt::AlignHCenter);
        layout->addStretch(1);
        return holder;
    }
    if (!model && _rank && _rank->loadFailed) {
        // The reply could not be read: say so and offer another try, never a zero result.
        QPointer<ResultPage> self(this);
        auto *failed = new LoadFailedState(QStringLiteral("Could not load the result"),
            _rank->loadFailure.value_or(LoadReplies::unreadableText()),
            afterClick(this, [self] {
                // Repeats the rank request alone. The page follows its progress through the
                // controller's change signal, so the returned task needs no waiting for.
                if (self && self->_rank)
                    self->_rank->fetchTestRankResult(self->testId);
            }));
        failed->setObjectName(QStringLiteral("resultError"));
        layout->addStretch(1);
        layout->addWidget(failed);
        layout->addStretch(1);
        return holder;
    }
    if (!model) {
        layout->addStretch(1);
        layout->addWidget(new TestGlyph(KitIcon(IconName::insights), 56 * s, AppColor::textSecondaryColor()), 0,
            Qt::AlignHCenter);
        layout->addSpacing(px(10 * s));
        layout->addWidget(text(QStringLiteral("No result data available"), 600, AppColor::textSecondaryColor(), 15 * s),
            0, Qt::AlignHCenter);
        layout->addStretch(1);
        return holder;
    }
    QPointer<ResultPage> self(this);
    auto *segment = new LearnSegment({ QStringLiteral("Result"), QStringLiteral("Leaderboard") }, _showResult ? 0 : 1,
        [self](int index) {
            if (self)
                QTimer::singleShot(0, self, [self, index] {
                    if (self)
                        self->selectView(index);
                });
        });
    segment->setObjectName(QStringLiteral("resultSegment"));
    auto *segmentRow = new QWidget;
    auto *segmentLayout = new QVBoxLayout(segmentRow);
    segmentLayout->setContentsMargins(px(16 * s), px(12 * s), px(16 * s), px(4 * s));
    segmentLayout->addWidget(segment);
    layout->addWidget(segmentRow);
    auto *scroll = new QScrollArea;
    testClearScrollArea(scroll);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Marks which tab this scroll area was built for; _rebuild reads it to decide whether the old
    // scroll position still applies.
    scroll->setProperty("resultView", _showResult);
    scroll->setWidget(_showResult ? _buildResultView(*model) : _buildLeaderboardView(*model));
    m_scroll = scroll;
    layout->addWidget(scroll, 1);
    return holder;
}

// Missing personal details do not hide the view: the counts and the total marks fall back to 0.
// The section breakdown depends on the solutions, which are requested after the rank, so it may
// join only in a later rebuild.
QWidget *ResultPage::_buildResultView(const TestRankModel &model)
{
    const double s = testScale();
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("resultView"));
    column(content, px(14 * s), QMargins(px(16 * s), px(12 * s), px(16 * s), px(16 * s)));
    const std::optional<MyDetail> detail = model.data ? model.data->my_detail : std::nullopt;
    QString totalMarks = QStringLiteral("0");
    if (model.data && model.data->test_detail)
        totalMarks = model.data->test_detail->marks;
    vbox(content)->addWidget(_heroCard(detail, totalMarks));
    auto *triad = new QWidget;
    auto *row = new QHBoxLayout(triad);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(px(10 * s));
    const bool has = detail.has_value();
    row->addWidget(_triadCard(has ? detail->correct.value_or(0) : 0, QStringLiteral("CORRECT"), TestColors::green), 1);
    row->addWidget(
        _triadCard(has ? detail->in_correct.value_or(0) : 0, QStringLiteral("INCORRECT"), TestColors::red), 1);
    row->addWidget(
        _triadCard(has ? detail->total_not_answer_question.value_or(0) : 0, QStringLiteral("SKIPPED"), kNeutral), 1);
    vbox(content)->addWidget(triad);
    // Null means there is no breakdown to show, and then no space is taken up for it.
    if (QWidget *sections = _buildSectionAnalysis())
        vbox(content)->addWidget(sections);
    vbox(content)->addStretch(1);
    return content;
}

// The animations belong to the first card the page builds. Every rebuild makes a new card, so
// without m_heroAnimated the ring, badge and score would start over each time a section is opened
// or the solutions arrive. Later cards are built in their final state.
QWidget *ResultPage::_heroCard(const std::optional<MyDetail> &detail, const QString &totalMarks)
{
    const double s = testScale();
    const int accuracy = ResultRules::accuracyPercent(detail);
    const double score = ResultRules::score(detail);
    const ResultRules::Banner banner = ResultRules::banner(accuracy);
    const bool animate = !m_heroAnimated;
    m_heroAnimated = true;

    auto *card = new ResultGradientBox(20 * s, false);
    card->setObjectName(QStringLiteral("heroCard"));
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(px(16 * s), px(18 * s), px(16 * s), px(18 * s));
    row->setSpacing(px(16 * s));

    const qreal side = 108 * s;
    const qreal badgeSide = 30 * s;
    auto *ringHolder = new QWidget;
    // The holder is a third of a badge larger than the ring, so the badge can stick out. At scale
    // 1 that is 108 + 10 = 118: the ring sits at (0, 10) and the 30-wide badge at (88, 0), which
    // puts it over the ring's top right edge.
    ringHolder->setFixedSize(px(side + badgeSide / 3), px(side + badgeSide / 3));
    auto *ring = new ResultRing(accuracy, side, 11 * s, 26 * s, 8 * s, animate, ringHolder);
    ring->move(0, px(badgeSide / 3));
    auto *trophy = new TrophyBadge(badgeSide);
    // Added to the holder after the ring, so it is stacked above it.
    trophy->setParent(ringHolder);
    trophy->setObjectName(QStringLiteral("trophyBadge"));
    trophy->move(px(side + badgeSide / 3 - badgeSide), 0);
    // The three tweens of the card, for ring, badge and score, are recorded so that
    // finishAnimations can end them early.
    if (ring->animation())
        m_animations << ring->animation();
    if (animate) {
        QVariantAnimation *pop = tween(trophy, 0.0, 1.0, 700, QEasingCurve::OutElastic, [trophy](double v) {
            trophy->setScale(v);
        });
        m_animations << pop;
        pop->start(QAbstractAnimation::DeleteWhenStopped);
    } else {
        trophy->setScale(1);
    }
    row->addWidget(ringHolder, 0, Qt::AlignVCenter);

    auto *right = new QWidget;
    column(right, px(6 * s));
    KitLabel *heading = text(banner.heading, 800, Qt::white, 17 * s);
    heading->setObjectName(QStringLiteral("bannerHeading"));
    vbox(right)->addWidget(heading);
    KitLabel *line = text(banner.line, 500, testAlpha(Qt::white, 0.85), 12.5 * s, 2);
    line->setObjectName(QStringLiteral("bannerLine"));
    vbox(right)->addWidget(line);
    auto *box = new TestBox(KitDecoration { testAlpha(Qt::white, 0.12), 12 * s, testAlpha(Qt::white, 0.18), 1, {} });
    auto *boxColumn = new QVBoxLayout(box);
    boxColumn->setContentsMargins(px(10 * s), px(8 * s), px(10 * s), px(8 * s));
    boxColumn->setSpacing(px(4 * s));
    auto *scoreRow = new QHBoxLayout;
    scoreRow->setSpacing(0);
    // Worked out once and used both for the label that is not animated and for the end of the
    // count, so both show the same text.
    const QString finalScore = QString::number(ResultRules::roundHalfAway(score));
    KitLabel *scoreLabel = text(animate ? QStringLiteral("0") : finalScore, 800, TestColors::accent, 22 * s);
    scoreLabel->setObjectName(QStringLiteral("heroScore"));
    scoreRow->addWidget(scoreLabel, 0, Qt::AlignBottom);
    scoreRow->addWidget(
        text(QStringLiteral(" / ") + totalMarks + QStringLiteral(" marks"), 600, testAlpha(Qt::white, 0.85), 12 * s), 0,
        Qt::AlignBottom);
    scoreRow->addStretch(1);
    boxColumn->addLayout(scoreRow);
    if (animate) {
        QPointer<KitLabel> label = scoreLabel;
        QVariantAnimation *count = tween(scoreLabel, 0.0, score, 1100, QEasingCurve::OutCubic, [label](double v) {
            if (label)
                label->setText(QString::number(ResultRules::roundHalfAway(v)));
        });
        // Writes the final text once more when the count ends, so the label does not depend on the
        // last interpolated value.
        connect(count, &QAbstractAnimation::finished, scoreLabel, [label, finalScore] {
            if (label)
                label->setText(finalScore);
        });
        m_animations << count;
        count->start(QAbstractAnimation::DeleteWhenStopped);
    }
    auto *rankRow = new QHBoxLayout;
    rankRow->setSpacing(px(6 * s));
    rankRow->addWidget(new TestGlyph(KitIcon(IconName::emojiEvents), 15 * s, TestColors::accent));
    // A missing detail and a missing rank both show as 0.
    const qint64 rank = detail ? detail->my_rank.value_or(0) : 0;
    KitLabel *rankLabel = text(QStringLiteral("Rank ") + QString::number(rank), 700, Qt::white, 13 * s);
    rankLabel->setObjectName(QStringLiteral("heroRank"));
    rankRow->addWidget(rankLabel);
    rankRow->addStretch(1);
    boxColumn->addLayout(rankRow);
    vbox(right)->addWidget(box);
    row->addWidget(right, 1, Qt::AlignVCenter);
    return card;
}

// Tints ground and border with the tone, more strongly in dark mode (0.14 against 0.08 for the
// ground), where a faint tint would hardly stand out. The label also goes into the object name,
// giving for example countCORRECT, and into the accessible name, as in "12 CORRECT".
QWidget *ResultPage::_triadCard(qint64 value, const QString &label, const QColor &tone)
{
    const double s = testScale();
    const bool dark = AppColor::isDark();
    auto *card = new TestBox(KitDecoration { dark ? testAlpha(tone, 0.14) : testAlpha(tone, 0.08), 14 * s,
        dark ? testAlpha(tone, 0.28) : testAlpha(tone, 0.22), 1, {} });
    card->setObjectName(QStringLiteral("count") + label);
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(px(8 * s), px(12 * s), px(8 * s), px(12 * s));
    layout->setSpacing(px(2 * s));
    KitLabel *number = text(QString::number(value), 800, tone, 22 * s);
    number->setAlignment(Qt::AlignCenter);
    layout->addWidget(number, 0, Qt::AlignHCenter);
    KitLabel *caption = text(label, 700, dark ? testAlpha(Qt::white, 0.75) : AppColor::textSecondaryColor(), 10.5 * s);
    caption->setAlignment(Qt::AlignCenter);
    layout->addWidget(caption, 0, Qt::AlignHCenter);
    card->setAccessibleName(QString::number(value) + QLatin1Char(' ') + label);
    return card;
}

// Returns null until the solutions for this test are there, and also when they form fewer than two
// sections, since a single section would only repeat the totals above it.
QWidget *ResultPage::_buildSectionAnalysis()
{
    const SolutionModel *solution = shownSolution();
    if (!solution || !solution->data || !solution->data->all_question_list)
        return nullptr;
    const QList<ResultRules::SectionRow> rows = ResultRules::sectionRows(*solution->data->all_question_list);
    if (rows.size() < 2)
        return nullptr;
    const double s = testScale();
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("sectionAnalysis"));
    column(box, px(10 * s), QMargins(0, px(6 * s), 0, 0));
    auto *head = new QHBoxLayout;
    head->setSpacing(px(8 * s));
    head->addWidget(new TestGlyph(KitIcon(IconName::insights), 20 * s, TestColors::indigo));
    head->addWidget(text(QStringLiteral("Section-wise Performance"), 800, AppColor::textPrimaryColor(), 15.5 * s), 1);
    vbox(box)->addLayout(head);
    vbox(box)->addWidget(
        text(QStringLiteral("Tap a part to see your detailed breakdown"), 500, AppColor::textSecondaryColor(), 12 * s, 2));
    // The row's position is its identity: _expandedSections stores these indexes, so a section
    // stays open across rebuilds as long as the rows keep their order.
    for (int i = 0; i < rows.size(); ++i)
        vbox(box)->addWidget(_sectionAccordionItem(i, rows[i]));
    return box;
}

// Builds one row with name, bar, band and percentage. The row holds no open or closed state; it
// reads _expandedSections, and a tap changes that set and has everything built again.
QWidget *ResultPage::_sectionAccordionItem(int index, const ResultRules::SectionRow &row)
{
    const double s = testScale();
    const QColor tone = ResultRules::bandColor(row.band);
    const bool expanded = _expandedSections.contains(index);
    auto *card = new LearnCardBox(14 * s);
    card->setObjectName(QStringLiteral("section%1").arg(index));
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    QPointer<ResultPage> self(this);
    auto *head = new TapArea([self, index] {
        if (self)
            QTimer::singleShot(0, self, [self, index] {
                if (self)
                    self->toggleSection(index);
            });
    });
    head->setObjectName(QStringLiteral("sectionHead%1").arg(index));
    head->setAccessibleName(row.name + QStringLiteral(" ") + row.band + QStringLiteral(" ") +
        QString::number(row.percent) + QLatin1Char('%'));
    auto *headRow = new QHBoxLayout(head);
    headRow->setContentsMargins(px(14 * s), px(12 * s), px(10 * s), px(12 * s));
    headRow->setSpacing(px(10 * s));
    auto *nameColumn = new QVBoxLayout;
    nameColumn->setSpacing(px(6 * s));
    nameColumn->addWidget(text(row.name, 700, AppColor::textPrimaryColor(), 14 * s));
    // The bar takes a fraction, so 45 percent is passed as 0.45. Dividing by 100.0 keeps the
    // decimals.
    nameColumn->addWidget(new LearnBar(row.percent / 100.0, 5 * s, tone));
    headRow->addLayout(nameColumn, 1);
    auto *chip = new KitPill(row.band, homeFont(800, tone, 10 * s), testAlpha(tone, 0.14), 8 * s);
    headRow->addWidget(chip, 0, Qt::AlignVCenter);
    headRow->addWidget(text(QString::number(row.percent) + QLatin1Char('%'), 800, AppColor::textPrimaryColor(), 14 * s),
        0, Qt::AlignVCenter);
    headRow->addWidget(new TestGlyph(KitIcon(expanded ? IconName::expandLess : IconName::expandMore), 22 * s,
                           AppColor::textSecondaryColor()),
        0, Qt::AlignVCenter);
    layout->addWidget(head);
    // The four figures are created only for an open section; a closed one has no hidden widgets.
    if (expanded) {
        auto *stats = new QWidget;
        stats->setObjectName(QStringLiteral("sectionStats%1").arg(index));
        auto *statsRow = new QHBoxLayout(stats);
        statsRow->setContentsMargins(px(14 * s), 0, px(14 * s), px(12 * s));
        statsRow->setSpacing(px(8 * s));
        const QList<std::pair<QString, QString>> mini { { QString::number(row.correct), QStringLiteral("Correct") },
            { QString::number(row.wrong), QStringLiteral("Incorrect") },
            { QString::number(row.skipped), QStringLiteral("Skipped") },
            { ResultRules::minutesText(row.seconds), QStringLiteral("Time") } };
        for (const auto &[value, label] : mini) {
            auto *cell = new TestBox(KitDecoration { AppColor::surfaceMutedColor(), 10 * s, QColor(), 0, {} });
            auto *cellColumn = new QVBoxLayout(cell);
            cellColumn->setContentsMargins(px(4 * s), px(8 * s), px(4 * s), px(8 * s));
            cellColumn->setSpacing(px(2 * s));
            KitLabel *v = text(value, 800, AppColor::textPrimaryColor(), 14 * s);
            v->setAlignment(Qt::AlignCenter);
            cellColumn->addWidget(v, 0, Qt::AlignHCenter);
            KitLabel *l = text(label, 600, AppColor::textSecondaryColor(), 10.5 * s);
            l->setAlignment(Qt::AlignCenter);
            cellColumn->addWidget(l, 0, Qt::AlignHCenter);
            statsRow->addWidget(cell, 1);
        }
        layout->addWidget(stats);
    }
    return card;
}

// Returns null on the leaderboard tab, while loading and when there is no result for this test, so
// the buttons appear only beneath a result they can act on.
QWidget *ResultPage::_buildActionBar()
{
    if (!_showResult || !_rank || _rank->isLoading || !shownRank())
        return nullptr;
    const double s = testScale();
    auto *bar = new TestFootBar(true);
    bar->setObjectName(QStringLiteral("resultActions"));
    auto *layout = new QVBoxLayout(bar);
    layout->setContentsMargins(px(16 * s), px(10 * s), px(16 * s), px(12 * s));
    layout->setSpacing(px(8 * s));
    QPointer<ResultPage> self(this);
    auto *check = new TestCta(QStringLiteral("Check solutions"), [self] {
        if (self)
            self->_openSolutions(false);
    }, KitIcon(IconName::checklist), false, 46 * s);
    check->setObjectName(QStringLiteral("checkSolutions"));
    layout->addWidget(check);
    auto *row = new QHBoxLayout;
    row->setSpacing(px(10 * s));
    const KitTextStyle style = homeFont(700, AppColor::textPrimaryColor(), 13.5 * s);
    auto *practice = new TestKitButton(QStringLiteral("Practice again"), style, 44 * s, [self] {
        if (self)
            self->_openSolutions(true);
    });
    practice->setObjectName(QStringLiteral("practiceAgain"));
    practice->setLeadingIcon(KitIcon(IconName::replay), 18 * s);
    TestKitButton::Look look;
    look.fill = AppColor::surfaceColor();
    look.border = AppColor::borderColor();
    look.borderWidth = 1.5;
    look.ink = AppColor::textPrimaryColor();
    practice->setLook(look);
    // While a report is being made the button changes its text, gets an empty handler and is
    // disabled. _generateAnalysisPdf rebuilds the page at both ends of its work, which is how this
    // state comes and goes.
    auto *report = new TestKitButton(_generatingReport ? QStringLiteral("Preparing\u2026") : QStringLiteral("Analysis report"),
        style.withColor(TestColors::red), 44 * s, _generatingReport ? std::function<void()>() : [self] {
            if (self)
                self->_promptReportLanguage();
        });
    report->setObjectName(QStringLiteral("analysisReport"));
    report->setEnabled(!_generatingReport);
    report->setLeadingIcon(KitIcon(IconName::description), 18 * s);
    // Starts as a copy of the practice button's look, so fill and border width stay alike and only
    // border colour and ink differ.
    TestKitButton::Look red = look;
    red.border = testAlpha(TestColors::red, 0.45);
    red.ink = TestColors::red;
    report->setLook(red);
    for (TestKitButton *button : { practice, report }) {
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        button->setRadius(12 * s);
        row->addWidget(button, 1);
    }
    layout->addLayout(row);
    return bar;
}

// Both buttons lead to the same screen: "Check solutions" passes false and "Practice again" passes
// true. Without a navigator the click has no effect.
void ResultPage::_openSolutions(bool reattempt)
{
    if (Navigator *navigator = Navigator::instance())
        navigator->push(new ViewSolution(testId, reattempt), QStringLiteral("ViewSolution"));
}

// ---- Report ----

QCoro::Task<> ResultPage::_promptReportLanguage()
{
    if (_generatingReport)
        co_return;
    const SolutionModel *solution = shownSolution();
    if (!solution || !solution->data || !solution->data->all_question_list
        || solution->data->all_question_list->isEmpty()) {
        _notice(QStringLiteral("Analysis data is still loading. Please try again in a moment."));
        co_return;
    }
    QPointer<ResultPage> self(this);
    const double s = testScale();
    auto *options = new QWidget;
    options->setObjectName(QStringLiteral("reportLanguages"));
    auto *row = new QHBoxLayout(options);
    row->setContentsMargins(0, px(4 * s), 0, px(8 * s));
    row->setSpacing(px(10 * s));
    // The first text of each pair is the button's label, the second the value handed to the report
    // maker as the language.
    const QList<std::pair<QString, QString>> languages { { QStringLiteral("English"), QStringLiteral("english") },
        { QStringLiteral("\u0BA4\u0BAE\u0BBF\u0BB4\u0BCD (Tamil)"), QStringLiteral("tamil") } };
    for (const auto &[label, language] : languages) {
        auto *button = new TestKitButton(label, homeFont(700, AppColor::textPrimaryColor(), 14 * s), 52 * s,
            [self, language] {
                // Closing the sheet deletes this button and the captures with it: copy them first.
                const QPointer<ResultPage> page = self;
                const QString chosen = language;
                // The sheet is closed before the report starts, because the rebuild and the
                // notices that follow concern the page underneath.
                if (Navigator *navigator = Navigator::instance())
                    navigator->back();
                if (page)
                    page->_generateAnalysisPdf(chosen);
            });
        TestKitButton::Look look;
        look.fill = AppColor::isDark() ? testAlpha(TestColors::lightIndigo, 0.10) : TestColors::indigoTint;
        look.border = testAlpha(TestColors::indigo, 0.35);
        look.borderWidth = 1.2;
        look.ink = AppColor::textPrimaryColor();
        button->setLook(look);
        button->setRadius(14 * s);
        button->setLeadingIcon(KitIcon(IconName::translate), 18 * s);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        row->addWidget(button, 1);
    }
    auto showTestSheetTask = showTestSheet(
        options, QStringLiteral("Choose the language for your report"), QStringLiteral("Download Analysis Report"));
    co_await std::move(showTestSheetTask);
}

// The language is taken by value, since the caller's string is gone once the handler returns while
// this coroutine may still be waiting. The flag is tested again here because a report may have
// started while the sheet was open.
QCoro::Task<> ResultPage::_generateAnalysisPdf(QString language)
{
    const SolutionModel *solution = shownSolution();
    if (_generatingReport || !solution)
        co_return;
    QPointer<ResultPage> self(this);
    // Set before the rebuild, so the new bar shows the hourglass and the report button is built
    // disabled.
    _generatingReport = true;
    _rebuild();
    try {
        const TestRankModel *model = shownRank();
        std::optional<TestDetail> test;
        std::optional<MyDetail> detail;
        if (model && model->data) {
            test = model->data->test_detail;
            detail = model->data->my_detail;
        }
        ResultReportRequest request;
        request.language = language;
        // Copied in full, because the pointer refers to the controller's data and that may change
        // while the maker is working.
        request.solution = *solution;
        request.testId = testId;
        // Uses the title from the result, then the page's own, then the word "Test", so the report
        // has a heading in any case.
        request.title = test && test->title ? *test->title : (title.isEmpty() ? QStringLiteral("Test") : title);
        if (ControllerRegistry::instance().isRegistered<UserController>()) {
            if (const UserController *user = ::find<UserController>(); user && user->userProfile.value())
                request.student = user->userProfile.value()->name.value_or(QString());
        }
        if (test)
            request.totalMarks = test->marks;
        request.myDetail = detail;
        if (detail)
            request.totalParticipants = detail->total_join_user;
        // Thrown inside the try block on purpose: the handler below turns it into a notice, and
        // the cleanup at the end runs as for any other failure.
        if (!reportMaker())
            throw std::runtime_error("Reports are not available in this build.");
        auto reportMakerTask = reportMaker()(request);
        const QString path = co_await std::move(reportMakerTask);
        // Making the report can take a while. If the page is no longer shown, neither the notice
        // nor the opened file appears.
        if (stillShown(self)) {
            _notice(QStringLiteral("Test analysis PDF ready. Opening now..."));
            reportOpener()(path);
        }
    } catch (const std::exception &error) {
        if (stillShown(self)) {
            QString message = QString::fromUtf8(error.what());
            // Cuts out the first "Exception: ", which is 11 characters long, so "Exception:
            // Network down" reads "Network down". Any text in front of it is kept.
            if (const qsizetype at = message.indexOf(QLatin1String("Exception: ")); at >= 0)
                message.remove(at, 11);
            qDebug().noquote() << "[ResultPage] report failed:" << message;
            _notice(message);
        }
    }
    // Reached after success and after a reported failure alike. A destroyed page has no flag left
    // to reset, while a living one must clear it, or its report buttons would stay blocked.
    if (!self)
        co_return;
    _generatingReport = false;
    _rebuild();
}
