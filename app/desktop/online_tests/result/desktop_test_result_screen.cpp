/*
 * Builds the desktop result page of one test from two sources: a rank reply fetched here and the
 * question list held by a shared solution controller. A load runs the two fetches one after the
 * other behind a spinner, and its outcome is drawn by building a fresh body from the stored state
 * and swapping it into the scroll area. Widgets are therefore never patched after a change: code
 * alters m_rank, m_loading or m_report and then calls _rebuild. Loading and report making are
 * coroutines that can outlive the screen, so they check a guarded pointer before touching members
 * after a wait. The free functions at the top only turn prepared values into cards, while the
 * counting and the study tip are computed from plain lists.
 */
#include "desktop_test_result_screen.h"

#include "app/controller/homecontroller/usercontroller.h"
#include "app/controller/test_details_controller.h"
#include "app/desktop/media/desktop_pdf_viewer.h"
#include "app/desktop/kit/desktop_bars.h"
#include "app/desktop/kit/desktop_buttons.h"
#include "app/desktop/kit/desktop_card.h"
#include "app/desktop/kit/desktop_indicators.h"
#include "app/desktop/kit/desktop_net_image.h"
#include "app/desktop/kit/desktop_theme.h"
#include "app/desktop/online_tests/report/test_analysis_pdf_service.h"
#include "app/desktop/online_tests/result/desktop_test_solution_screen.h"
#include "app/desktop/online_tests/result/result_rank_rules.h"
#include "app/desktop/online_tests/result/result_widgets.h"
#include "app/desktop/online_tests/result/solution_record.h"
#include "app/desktop/policy/desktop_back.h"
#include "app/restapi/api_services.h"
#include "app/widget/kit/body_slot.h"
#include "app/widget/kit/kit_icon.h"
#include "app/widget/kit/label.h"
#include "app/widget/kit/spinner.h"
#include "app/widget/pressable_accessibility.h"
#include "platform/json/json_values.h"
#include "platform/launcher/external_opener.h"
#include "platform/state/controller_registry.h"
#include "platform/navigation/navigator.h"
#include "platform/navigation/scaffold_messenger.h"

#include <QDebug>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Gives nullopt when no user controller is registered, no profile or name is set, or the lookup
// throws, so callers pick their own fallback. Both callers here turn nullopt into an empty string.
std::optional<QString> profileName()
{
    try {
        // Registration is tested before find, so a page opened with no user controller takes the
        // plain nullopt path.
        if (!ControllerRegistry::instance().isRegistered<UserController>())
            return std::nullopt;
        const auto &profile = find<UserController>()->userProfile.value();
        if (profile && profile->name)
            return *profile->name;
    } catch (const std::exception &) { }
    return std::nullopt;
}

// Follows the same fallbacks as profileName, but turns the numeric id into decimal text, the form
// leaderRows takes. Without an id the leaderboard is still built, just with nullopt for the
// student.
std::optional<QString> profileId()
{
    try {
        if (!ControllerRegistry::instance().isRegistered<UserController>())
            return std::nullopt;
        const auto &profile = find<UserController>()->userProfile.value();
        if (profile && profile->id)
            return QString::number(*profile->id);
    } catch (const std::exception &) { }
    return std::nullopt;
}

// Goes through the global messenger key and uses nothing of the screen, so a coroutine can call it
// even after the screen is gone. With no messenger the notice is dropped silently.
void showBottomNotice(const QString &title, const QString &message)
{
    if (ScaffoldMessenger *messenger = scaffoldMessengerKey.currentState()) {
        SnackBarSpec notice;
        notice.title = title;
        notice.text = message;
        messenger->showSnackBar(notice);
    }
}

KitTextStyle white(const KitTextStyle &style, qreal opacity = 1)
{
    return style.withColor(DesktopColors::withOpacity(DesktopColors::white, opacity));
}

// A label, value and caption on translucent white inside the hero.
QWidget *heroCard(const QString &label, const QString &value, const QString &caption)
{
    auto *card = new DesktopDecoratedBox(KitDecoration { DesktopColors::withOpacity(DesktopColors::white, 0.10), 14,
        DesktopColors::withOpacity(DesktopColors::white, 0.18), 1, {} });
    // The fixed width keeps the hero's cards equal whatever their text, and leaves the remaining
    // width to the stretching middle column.
    card->setFixedWidth(150);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(4);
    column->addWidget(new KitLabel(label, white(DesktopText::small(), 0.75)));
    auto *valueLabel = new KitLabel(value, white(DesktopText::metric().withSize(26)));
    column->addWidget(valueLabel);
    // An empty caption adds no label at all, so it takes neither a line nor the column's spacing.
    if (!caption.isEmpty())
        column->addWidget(new KitLabel(caption, white(DesktopText::small(), 0.75)));
    column->addStretch();
    return card;
}

// Fixed part of a metric tile; the value arrives separately. The colour is read with fromRgba, so
// its top byte is alpha and must be FF for an opaque icon. The label is read as Latin-1.
struct TileSpec {
    IconName icon;
    QRgb color;
    const char *label;
};

// The order is a contract with Values::tiles: _metrics pairs the two lists by index, so moving or
// inserting an entry here without the same change there puts values under the wrong labels.
const TileSpec kTiles[] = {
    { IconName::checkCircle, 0xFF12775A, "Correct" },
    { IconName::cancel, 0xFFBE2530, "Wrong" },
    { IconName::radioButtonUnchecked, 0xFF5F667C, "Skipped" },
    { IconName::removeCircle, 0xFF995500, "Negative marks" },
    { IconName::schedule, 0xFF31328F, "Time taken" },
    { IconName::speed, 0xFF0B6BA8, "Per question" },
};

// The returned card has no parent yet; the grid it is handed to in _metrics takes it over.
QWidget *tile(const TileSpec &spec, const QString &value)
{
    auto *card = new DesktopDecoratedBox(desktopCard());
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(16, 14, 16, 14);
    row->setSpacing(12);
    row->addWidget(new ResultIconDisc(KitIcon(spec.icon), QColor::fromRgba(spec.color), 40), 0, Qt::AlignVCenter);
    auto *column = new QVBoxLayout;
    column->setSpacing(2);
    auto *valueLabel = new KitLabel(value, DesktopText::metric().withSize(20));
    valueLabel->setMaxLines(1);
    column->addWidget(valueLabel);
    column->addWidget(new KitLabel(QString::fromLatin1(spec.label), DesktopText::small()));
    row->addLayout(column, 1);
    return card;
}

// Draws one row with a bar per section, then the tip when tipText has one. With no sections it
// shows a placeholder and returns early, so the tip is never asked for.
QWidget *sectionCard(const QList<DesktopTestResultScreen::_Section> &sections)
{
    auto *card = new DesktopDecoratedBox(desktopCard());
    card->setObjectName(QStringLiteral("resultSectionCard"));
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(20, 18, 20, 20);
    column->setSpacing(14);
    column->addWidget(new KitLabel(QStringLiteral("Section-wise performance"), DesktopText::cardTitle()));
    if (sections.isEmpty()) {
        auto *empty
            = new KitLabel(QStringLiteral("Section details appear with the solutions."), DesktopText::body());
        empty->setMaxLines(3);
        column->addWidget(empty);
        column->addStretch();
        return card;
    }
    for (const auto &section : sections) {
        const int total = section.total();
        // A section without questions gets ratio 0 instead of a division by zero, and the total >
        // 0 tests below keep it in the neutral brand colour rather than marking it as weak.
        const qreal ratio = total == 0 ? 0 : qreal(section.correct) / total;
        QRgb color = DesktopColors::brand;
        // Both limits lean towards the better colour: 4 right of 5 is exactly 0.8 and gets the
        // colour of the Correct tile, 5 of 10 is 0.5 and stays brand, and 4 of 10 falls to the
        // colour of the Negative marks tile.
        if (total > 0 && ratio >= 0.8)
            color = 0xFF12775A;
        else if (total > 0 && ratio < 0.5)
            color = 0xFF995500;
        auto *row = new QWidget;
        auto *rowLayout = new QVBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        rowLayout->setSpacing(6);
        auto *head = new QHBoxLayout;
        auto *name = new KitLabel(section.subject, DesktopText::bodyStrong());
        name->setMaxLines(1);
        head->addWidget(name, 1);
        // The same count is passed twice, once with markup and once as plain text, so a change of
        // wording has to be made in both strings.
        auto *count = new ResultRichLabel(QStringLiteral("<b>%1</b> / %2 right").arg(section.correct).arg(total),
            QStringLiteral("%1 / %2 right").arg(section.correct).arg(total), DesktopText::small());
        head->addWidget(count);
        rowLayout->addLayout(head);
        rowLayout->addWidget(
            new DesktopProgressBar(ratio, 10, QColor::fromRgba(color), QColor::fromRgba(DesktopColors::brandTint)));
        column->addWidget(row);
    }
    const QString tip = DesktopTestResultScreen::tipText(sections);
    if (!tip.isEmpty()) {
        // QColor built from a plain number ignores the alpha byte, so these six-digit values are
        // opaque. The same numbers passed to fromRgba would be fully transparent.
        auto *box = new DesktopDecoratedBox(KitDecoration { QColor(0xFFF8D4), 12, QColor(0xF3E3A0), 1, {} });
        box->setObjectName(QStringLiteral("resultTip"));
        auto *row = new QHBoxLayout(box);
        row->setContentsMargins(14, 12, 14, 12);
        row->setSpacing(10);
        row->addWidget(new ResultIconDisc(KitIcon(IconName::lightbulb), QColor(0x995500), 28, false), 0, Qt::AlignTop);
        // A wrapping label: the tip takes as many lines as the card's width needs.
        auto *text = new QLabel(tip);
        // The tip contains a subject name taken from the question data, so plain text mode makes
        // characters such as < appear as typed instead of being read as markup.
        text->setTextFormat(Qt::PlainText);
        text->setWordWrap(true);
        text->setFont(DesktopText::body().font());
        text->setStyleSheet(QStringLiteral("color: #3A4057;"));
        text->setAccessibleName(tip);
        row->addWidget(text, 1);
        column->addWidget(box);
    }
    column->addStretch();
    return card;
}

// Draws the rows in the order given and does no sorting or trimming of its own. An empty list
// leaves the placeholder under the title, and the loop then adds nothing.
QWidget *leaderboard(const QList<DesktopTestResultScreen::LeaderRow> &rows)
{
    auto *card = new DesktopDecoratedBox(desktopCard());
    card->setObjectName(QStringLiteral("resultLeaderboard"));
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(20, 18, 20, 16);
    column->setSpacing(6);
    column->addWidget(new KitLabel(QStringLiteral("Top rankers"), DesktopText::cardTitle()));
    if (rows.isEmpty()) {
        auto *empty
            = new KitLabel(QStringLiteral("Rankings appear once students submit this test."), DesktopText::body());
        empty->setMaxLines(3);
        column->addWidget(empty);
    }
    for (const auto &entry : rows) {
        // Only the row flagged as the student's own gets a fill; the others use the same box with
        // a transparent one, so the margins and alignment of all rows match.
        auto *row = new DesktopDecoratedBox(
            KitDecoration { entry.own ? QColor(0xFFF8D4) : QColor(Qt::transparent), 10, {}, 0, {} });
        row->setObjectName(QStringLiteral("leaderRow"));
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(8, 6, 10, 6);
        line->setSpacing(10);
        line->addWidget(new ResultRankBadge(entry.rank));
        line->addWidget(new DesktopAvatar(entry.name, entry.image, 32, false));
        auto *name = new KitLabel(entry.name, DesktopText::bodyStrong());
        name->setMaxLines(1);
        line->addWidget(name, 1);
        line->addWidget(new KitLabel(entry.score, DesktopText::bodyStrong().withWeight(700)));
        column->addWidget(row);
    }
    column->addStretch();
    return card;
}

} // namespace

// An empty title becomes "Test Result". The parameter hides the member of the same name, so the
// body reads this->title to get the version with the fallback applied.
DesktopTestResultScreen::DesktopTestResultScreen(qint64 testId, const QString &title, QWidget *parent)
    : QWidget(parent)
    , testId(testId)
    , title(title.isEmpty() ? QStringLiteral("Test Result") : title)
{
    setObjectName(QStringLiteral("desktopTestResultScreen"));
    setAccessibleName(this->title);
    m_solutionCtrl = sharedSolutionController();
    auto *content = new QWidget;
    auto *column = desktopPageColumn(content);
    auto *refresh = new QToolButton;
    refresh->setObjectName(QStringLiteral("resultRefresh"));
    refresh->setIcon(KitIcon(IconName::refresh).toQIcon(QColor::fromRgba(DesktopColors::ink), 20));
    refresh->setIconSize(QSize(20, 20));
    refresh->setFixedSize(40, 40);
    refresh->setAutoRaise(true);
    refresh->setCursor(Qt::PointingHandCursor);
    refresh->setToolTip(QStringLiteral("Refresh"));
    refresh->setAccessibleName(QStringLiteral("Refresh"));
    // The returned task is dropped, yet the coroutine keeps running to its end. That is why _load
    // guards itself instead of relying on its caller.
    connect(refresh, &QToolButton::clicked, this, [this] { _load(); });
    auto *bar = new DesktopPageBar(this->title, QStringLiteral("Result"), { refresh });
    connect(bar, &DesktopPageBar::back, this, [this] { desktopBack(this); });
    column->addWidget(bar);
    m_scroll = new QScrollArea;
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    column->addWidget(m_scroll, 1);
    desktopPageScope(this, content);
    // The controller is shared, so its data can change from outside this screen. Changes during a
    // load are ignored, because _load rebuilds once both fetches are done and an earlier rebuild
    // would only restart the spinner.
    if (m_solutionCtrl)
        connect(m_solutionCtrl, &Controller::changed, this, [this] {
            if (!m_loading)
                _rebuild();
        });
    // m_scroll must exist by now, since _rebuild swaps its content. _load then runs up to its
    // first wait straight away, which puts the spinner in place before the constructor returns.
    _rebuild();
    _load();
}

// Forwards to ResultRank, where the rules for score, rank and tile texts live. _rebuild passes an
// empty object when no rank reply is held, so those rules have to cope with missing fields.
DesktopTestResultScreen::Values DesktopTestResultScreen::values(const Json &rankReply, const QString &profileName)
{
    return ResultRank::values(rankReply, profileName);
}

QList<DesktopTestResultScreen::LeaderRow> DesktopTestResultScreen::leaderRows(
    const Json &rankReply, const std::optional<QString> &profileId)
{
    return ResultRank::leaderRows(rankReply, profileId);
}

// Groups questions by trimmed subject and counts each one exactly once as skipped, correct or
// wrong. Sections keep the order in which their subject first appears. Subject matching is
// case-sensitive, so " Maths " joins "Maths" but "maths" opens a section of its own.
QList<DesktopTestResultScreen::_Section> DesktopTestResultScreen::_sectionStats(const QList<AllQuestionList> &questions)
{
    QList<_Section> sections;
    for (const AllQuestionList &q : questions) {
        QString subject = q.subject_name.value_or(QString()).trimmed();
        // Questions with a missing or blank subject are gathered under one name, so they still
        // count and their row has a heading.
        if (subject.isEmpty())
            subject = QStringLiteral("General");
        auto it
            = std::find_if(sections.begin(), sections.end(), [&](const _Section &s) { return s.subject == subject; });
        if (it == sections.end()) {
            sections.append(_Section { subject });
            // Appending may move the list's storage and invalidate the iterator, so it is taken
            // again and points at the section just added.
            it = sections.end() - 1;
        }
        const QString selected = q.user_selected_ans.value_or(QString()).trimmed().toLower();
        // The skipped test comes first: an answer counts only if attend is true and the text is
        // not blank. A stored answer with attend not true is therefore skipped, even if it
        // matches.
        if (q.attend != true || selected.isEmpty())
            ++it->skipped;
        else if (selected == q.hindi_ans.value_or(QString()).trimmed().toLower())
            ++it->correct;
        else
            ++it->wrong;
    }
    return sections;
}

// Names the section with the lowest share of correct answers. With Maths at 3 of 10 and Physics at
// 6 of 10, the ratios are 0.3 and 0.6 and Maths is chosen. An empty result means no tip, and
// sectionCard then leaves out the box.
QString DesktopTestResultScreen::tipText(const QList<_Section> &sections)
{
    // With a single section there is nothing to compare, so "needs the most work" would say
    // nothing.
    if (sections.size() < 2)
        return {};
    const _Section *focus = nullptr;
    qreal lowest = 0;
    for (const _Section &section : sections) {
        if (section.total() == 0)
            continue;
        const qreal ratio = qreal(section.correct) / section.total();
        // The strict comparison keeps the earlier section on a tie. The pointer refers into the
        // caller's list, which stays unchanged for the whole call.
        if (!focus || ratio < lowest) {
            focus = &section;
            lowest = ratio;
        }
    }
    // No section had questions, or even the weakest one has nothing wrong or skipped. In the
    // second case the tip would ask the student to review 0 questions.
    if (!focus || focus->wrong + focus->skipped == 0)
        return {};
    return QStringLiteral("%1 needs the most work in this test: review its %2 wrong and %3 skipped questions in the "
                          "solutions.")
        .arg(focus->subject)
        .arg(focus->wrong)
        .arg(focus->skipped);
}

// Fetches the rank first and the solutions second, then draws both in one rebuild. A failed rank
// request is only logged, so the solutions are still fetched and the page still appears.
QCoro::Task<> DesktopTestResultScreen::_load()
{
    // The user can leave while a request is running. The guard turns null when the widget is
    // destroyed and is tested after each wait, before any member is used.
    QPointer<DesktopTestResultScreen> self(this);
    m_loading = true;
    _rebuild();
    // The reply is collected in a local, because members may not be written until the guard has
    // been checked.
    std::optional<Json> rank;
    try {
        auto getTestSeriesRankTask = ApiServices::getTestSeriesRank(testId);
        const EnvelopeReply reply = co_await std::move(getTestSeriesRankTask);
        rank = ResultRank::readReply(reply);
    } catch (const std::exception &error) {
        qDebug().noquote() << "[DesktopTestResult] rank not read:" << error.what();
    }
    if (!self)
        co_return;
    // Assigned on failure too: a refresh that fails clears the earlier rank, so old figures are
    // not shown as if they were current.
    m_rank = rank;
    QPointer<SolutionController> controller = m_solutionCtrl;
    if (controller) {
        auto fetchTestSolutionResultTask = controller->fetchTestSolutionResult(testId);
        co_await std::move(fetchTestSolutionResultTask);
    }
    if (!self)
        co_return;
    m_loading = false;
    _rebuild();
}

// Makes the report in the given language and opens it. The language is taken by value because the
// coroutine needs it beyond the menu action that started it.
QCoro::Task<> DesktopTestResultScreen::_generateAnalysisPdf(QString language)
{
    // One report at a time. The button is also disabled while m_report is set, but this check
    // holds for calls that arrive by another way.
    if (m_report)
        co_return;
    // The report needs the solution record of this very test. Without one the function ends before
    // m_report is set, so the button stays usable for another try after a refresh.
    const SolutionModel *record = solutionRecordFor(m_solutionCtrl, testId);
    if (!record) {
        showBottomNotice(QStringLiteral("Analysis unavailable"), QStringLiteral("Please refresh and try again."));
        co_return;
    }
    QPointer<DesktopTestResultScreen> self(this);
    // The flag must be set before the rebuild, since _hero reads it to draw the button disabled
    // with a turning icon.
    m_report = true;
    _rebuild();
    try {
        const ResultRank::ReportInputs inputs = ResultRank::reportInputs(m_rank.value_or(Json::object()));
        // A title from the rank reply wins over the screen's own. It is kept in a local so that it
        // can be used after the wait without reading a member.
        const QString reportTitle = inputs.title.value_or(title);
        auto generateTask = TestAnalysisPdfService::generate(language, *record, profileName().value_or(QString()),
            testId, reportTitle, inputs.totalMarks, inputs.myDetail, inputs.participants);
        const QString path = co_await std::move(generateTask);
        // The report is written: without an app for PDF files it opens in the app's own viewer, so
        // the student never reads that it could not be made.
        if (!ExternalOpener::openLocalFile(path) && self)
            _showReportHere(path, reportTitle);
    } catch (const std::exception &error) {
        qDebug().noquote() << "[DesktopTestResult] report failed:" << error.what();
        showBottomNotice(QStringLiteral("Unable to create report"), QStringLiteral("Please try again."));
    }
    if (!self)
        co_return;
    // Reached after success and failure alike, because the exception is caught above. The rebuild
    // brings back the enabled button with its normal icon.
    m_report = false;
    _rebuild();
}

// Pushes the built-in viewer on top of this screen, given the path of the finished report.
void DesktopTestResultScreen::_showReportHere(const QString &path, const QString &reportTitle)
{
    Navigator *navigator = Navigator::instance();
    // The widget may still exist after its page has left the navigator. The viewer is then not
    // pushed, so it does not appear over whatever the student has moved on to.
    if (!navigator || !navigator->contains(this))
        return;
    qDebug().noquote() << "[DesktopTestResult] no app opened the report; it opens in the viewer";
    navigator->push(new DesktopPdfViewerScreen(reportTitle, QString(), reportTitle, std::nullopt,
                        QStringLiteral("General"), path),
        QStringLiteral("/DesktopPdfViewerScreen"));
}

// Builds a complete new body from the current members and replaces the old one. Every widget
// pointer into the old body is stale afterwards, so code must not hold on to children across a
// call.
void DesktopTestResultScreen::_rebuild()
{
    QWidget *fresh = new QWidget;
    auto *column = new QVBoxLayout(fresh);
    if (m_loading) {
        column->addStretch();
        column->addWidget(new Spinner(QColor::fromRgba(DesktopColors::brand), 4, 36), 0, Qt::AlignHCenter);
        column->addStretch();
        // The loading body has no PDF button, so the pointer is cleared before the swap discards
        // the old one. In the other branch _hero has already set it to the new button.
        m_pdfButton = nullptr;
        swapScrollBody(m_scroll, fresh);
        return;
    }
    column->setContentsMargins(28, 24, 28, 28);
    column->setSpacing(20);
    const Values v = values(m_rank.value_or(Json::object()), profileName().value_or(QString()));
    column->addWidget(_hero(v));
    column->addWidget(_metrics(v));
    column->addWidget(_lower());
    column->addStretch();
    // The position has to be read before the swap, while the bar still belongs to the old content.
    // The loading branch returns earlier and saves no position.
    const int scrolled = m_scroll->verticalScrollBar() ? m_scroll->verticalScrollBar()->value() : 0;
    swapScrollBody(m_scroll, fresh);
    // Setting the value at once would clamp it to a range not yet computed for the new body. A
    // zero timer delays it until control is back in the event loop, and the guarded pointer covers
    // the scroll area going away first.
    QTimer::singleShot(0, m_scroll, [scroll = QPointer<QScrollArea>(m_scroll), scrolled] {
        if (scroll)
            scroll->verticalScrollBar()->setValue(scrolled);
    });
}

// Lays out the score ring, the headline with its buttons, and the rank and accuracy cards in one
// row. It also sets m_pdfButton and draws it according to m_report, so a rebuild in the middle of
// a report keeps the busy state.
QWidget *DesktopTestResultScreen::_hero(const Values &v)
{
    auto *inner = new QWidget;
    auto *row = new QHBoxLayout(inner);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(20);

    auto *centre = new QWidget;
    auto *centreColumn = new QVBoxLayout(centre);
    centreColumn->setContentsMargins(0, 0, 0, 0);
    centreColumn->setSpacing(0);
    centreColumn->addStretch();
    auto *scoreLabel = new KitLabel(v.scoreText, white(DesktopText::metric().withSize(34)));
    scoreLabel->setObjectName(QStringLiteral("resultScore"));
    scoreLabel->setAlignment(Qt::AlignCenter);
    centreColumn->addWidget(scoreLabel, 0, Qt::AlignHCenter);
    if (!v.outOfText.isEmpty()) {
        auto *outOf = new KitLabel(v.outOfText, white(DesktopText::small(), 0.8));
        outOf->setAlignment(Qt::AlignCenter);
        centreColumn->addWidget(outOf, 0, Qt::AlignHCenter);
    }
    centreColumn->addStretch();
    auto *ring = new DesktopProgressRing(v.fraction, 150, 14, QColor::fromRgba(DesktopColors::accentYellow),
        DesktopColors::withOpacity(DesktopColors::white, 0.15), centre);
    ring->setObjectName(QStringLiteral("resultRing"));
    row->addWidget(ring, 0, Qt::AlignVCenter);

    auto *middle = new QVBoxLayout;
    middle->setSpacing(10);
    middle->addStretch();
    // A missing or zero percentile shows no badge, which avoids the line "Better than 0% of
    // students".
    if (v.percentile && *v.percentile > 0) {
        auto *pill = new DesktopBadge(QStringLiteral("Better than %1% of students").arg(*v.percentile),
            DesktopTone::brand, KitIcon(IconName::emojiEvents), true);
        middle->addWidget(pill, 0, Qt::AlignLeft);
    }
    auto *headline = new KitLabel(v.headline, white(DesktopText::pageTitle().withSize(28)));
    headline->setObjectName(QStringLiteral("resultHeadline"));
    headline->setMaxLines(2);
    middle->addWidget(headline);
    if (!v.infoLine.isEmpty()) {
        auto *info = new KitLabel(v.infoLine, white(DesktopText::body(), 0.8));
        info->setMaxLines(2);
        middle->addWidget(info);
    }
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    auto *review = DesktopButtons::make(QStringLiteral("Review solutions"), DesktopButtons::accent());
    review->setIcon(KitIcon(IconName::checklist).toQIcon(QColor::fromRgba(DesktopColors::onAccent), 18));
    connect(review, &QPushButton::clicked, this, [this] {
        if (Navigator *navigator = Navigator::instance())
            navigator->push(new DesktopTestSolutionScreen(testId, title), QStringLiteral("/DesktopTestSolutionScreen"));
    });
    buttons->addWidget(review);
    m_pdfButton = DesktopButtons::make(QStringLiteral("Analysis PDF"), DesktopButtons::glass());
    m_pdfButton->setObjectName(QStringLiteral("resultPdfMenu"));
    m_pdfButton->setToolTip(QStringLiteral("Analysis PDF"));
    m_pdfButton->setAccessibleName(QStringLiteral("Analysis PDF"));
    m_pdfButton->setIcon(
        m_report ? Spinner::frameIcon(0, Qt::white, 16) : KitIcon(IconName::pictureAsPdf).toQIcon(Qt::white, 18));
    if (m_report) {
        // The button's icon turns while the report is being made.
        auto *turn = new QTimer(m_pdfButton);
        connect(turn, &QTimer::timeout, m_pdfButton, [button = m_pdfButton, phase = 0.0]() mutable {
            // The phase grows by 0.04 every 40 ms and wraps at 1.0, so a full cycle takes 25
            // ticks, about one second.
            phase = std::fmod(phase + 0.04, 1.0);
            button->setIcon(Spinner::frameIcon(phase, Qt::white, 16));
        });
        turn->start(40);
    }
    m_pdfButton->setEnabled(!m_report);
    // Owned by the button, so each rebuild replaces the menu too and old ones do not pile up on
    // the screen.
    auto *menu = new QMenu(m_pdfButton);
    menu->addAction(
        QStringLiteral("Analysis PDF in English"), this, [this] { _generateAnalysisPdf(QStringLiteral("english")); });
    menu->addAction(
        QStringLiteral("Analysis PDF in Tamil"), this, [this] { _generateAnalysisPdf(QStringLiteral("tamil")); });
    attachDesktopMenu(m_pdfButton, menu, {}, 4);
    buttons->addWidget(m_pdfButton);
    buttons->addStretch();
    middle->addLayout(buttons);
    middle->addStretch();
    row->addLayout(middle, 1);

    row->addWidget(heroCard(QStringLiteral("Your rank"), v.rankValue, v.rankCaption), 0, Qt::AlignVCenter);
    row->addWidget(heroCard(QStringLiteral("Accuracy"), v.accuracyValue, v.accuracyCaption), 0, Qt::AlignVCenter);
    auto *panel = new DesktopBrandPanel(inner, QMargins(24, 24, 24, 24));
    panel->setObjectName(QStringLiteral("resultHero"));
    return panel;
}

// Pairs each fixed tile with its text by position. value(i) gives an empty string when the list is
// shorter, so a tile can be blank but the read never goes out of range. The bound 6 must equal the
// number of entries in kTiles.
QWidget *DesktopTestResultScreen::_metrics(const Values &v)
{
    QList<QWidget *> tiles;
    for (int i = 0; i < 6; ++i)
        tiles.append(tile(kTiles[i], v.tiles.value(i)));
    return new ResultTileGrid(tiles);
}

// The two cards draw on different sources: sections come from the solution questions, the
// leaderboard from the rank reply. Either can be empty while the other is filled, and each card
// then shows its own placeholder.
QWidget *DesktopTestResultScreen::_lower()
{
    // The controller is shared between screens, so the questions are requested by test id instead
    // of taking whatever it currently holds.
    const QList<AllQuestionList> questions = solutionQuestionsFor(m_solutionCtrl, testId);
    return new ResultLowerArea(
        sectionCard(_sectionStats(questions)), leaderboard(leaderRows(m_rank.value_or(Json::object()), profileId())));
}
