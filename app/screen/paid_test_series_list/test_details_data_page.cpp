/*
 * Presents one test before it is taken, with its size, marking, description, rules and language
 * choice, and starts the attempt in the chosen language. The app bar and scroll area are made
 * once; _build makes the content inside and runs again when the language changes. The page also
 * follows the navigator's routes: when a page that lay above it goes away, it fetches the package
 * again and swaps in a new fact grid if the attempts or attendance changed. That swap works on
 * _content and _facts, which _build sets.
 */
#include "app/screen/paid_test_series_list/test_details_data_page.h"

#include "app/controller/test_details_controller.h"
#include "app/screen/common/exam_rules.h"
#include "app/screen/common/home_style.h"
#include "app/screen/common/phone_pages.h"
#include "app/screen/common/phone_routes.h"
#include "app/screen/paid_courses/learn_widgets.h"
#include "app/screen/paid_test_series_list/test_widgets.h"
#include "app/screen/paid_test_series_list/question_content.h"
#include "app/screen/paid_test_series_list/test_series_rules.h"
#include "app/theme/app_color.h"
#include "app/widget/kit/kit_label.h"
#include "app/widget/kit/label.h"
#include "platform/launcher/external_opener.h"
#include "platform/state/controller_registry.h"
#include "platform/navigation/navigator.h"

#include <QPointer>
#include <algorithm>
#include <QRegularExpression>
#include <QTextDocument>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

TestDetailsDataPage::TestDetailsDataPage(qint64 testId, int duration, double perQuestionMark,
    const QString &negativeMark, const QString &title, const std::optional<QString> &description, int questionCount,
    int totalMarks, qint64 packageId, const QString &packageTitle, const QString &attemptsLabel,
    std::optional<qint64> studentsAttended, QWidget *parent)
    : QWidget(parent)
    , testId(testId)
    , duration(duration)
    , perQuestionMark(perQuestionMark)
    , negativeMark(negativeMark)
    , title(title)
    , description(description)
    , questionCount(questionCount)
    , totalMarks(totalMarks)
    , packageId(packageId)
    , packageTitle(packageTitle)
    , attemptsLabel(attemptsLabel)
    , studentsAttended(studentsAttended)
{
    setObjectName(QStringLiteral("TestDetailsDataPage"));
    setAutoFillBackground(true);
    QPalette palette; // only the roles set here; the rest follow the theme
    palette.setColor(QPalette::Window, AppColor::screenBackground(this));
    setPalette(palette);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const std::optional<QString> subtitle
        = packageTitle.trimmed().isEmpty() ? std::nullopt : std::optional<QString>(packageTitle);
    column->addWidget(new LearnAppBar(QStringLiteral("Test details"), subtitle));
    _scroll = new QScrollArea;
    testClearScrollArea(_scroll);
    _scroll->setWidgetResizable(true);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    column->addWidget(_scroll, 1);
    // The scroll area has to exist by now, as _build reads its scroll bar and hands it the
    // content.
    _build();
    if (Navigator *navigator = Navigator::instance())
        connect(navigator, &Navigator::routeChanged, this, [this] { _routesChanged(); });
}

// Compares the pages now above this one with those of the previous call and reloads when one is
// missing. With this page as route 5, opening an attempt as route 6 turns _routesAbove from empty
// to {6} and reloads nothing; if a result page 7 then takes its place, 6 is missing and the
// attempts are fetched, and again when 7 closes. Once the page's own route has left the stack, the
// record is emptied and nothing is fetched.
void TestDetailsDataPage::_routesChanged()
{
    Navigator *navigator = Navigator::instance();
    if (!navigator)
        return;
    const QList<RouteInfo> routes = navigator->routes();
    // The page learns its route id while it is current: the topmost route that is not a dialog is
    // then its own. Until that has happened _routeId is 0 and no route counts as held.
    if (navigator->currentPage() == this) {
        for (qsizetype i = routes.size() - 1; i >= 0; --i) {
            if (!routes[i].isDialog) {
                _routeId = routes[i].id;
                break;
            }
        }
    }
    QList<int> above;
    bool held = false;
    for (const RouteInfo &route : routes) {
        if (held && !route.isDialog)
            above.append(route.id);
        // Updated after the append, so the page's own route is not listed as lying above itself.
        held = held || (_routeId != 0 && route.id == _routeId);
    }
    // Dialogs come and go during an attempt; only a page that went (the attempt, its result) counts.
    const bool pageClosed = held
        && std::any_of(_routesAbove.cbegin(), _routesAbove.cend(), [&above](int id) { return !above.contains(id); });
    _routesAbove = held ? above : QList<int>();
    if (pageClosed)
        _reloadAttempts();
}

QCoro::Task<> TestDetailsDataPage::_reloadAttempts()
{
    QPointer<TestDetailsDataPage> self(this);
    auto *details = ControllerRegistry::instance().find<TestDetailsController>();
    if (!details)
        co_return;
    auto fetchTask = details->fetchFreeTestDetailList(packageId);
    co_await std::move(fetchTask);
    // The page may be gone after the wait, and the controller may by then hold another package; a
    // fetch that left no data ends here too, with the old facts still showing.
    if (!self || details->testDetailsPackageId != packageId || !details->testDetails || !details->testDetails->data)
        co_return;
    for (const TestSeries &test : details->testDetails->data->test_series.value_or(QList<TestSeries>())) {
        if (test.id != testId)
            continue;
        const QString label = TestSeriesRules::attemptsLabel(test);
        if (label == attemptsLabel && test.total_attend_user == studentsAttended)
            co_return;
        attemptsLabel = label;
        studentsAttended = test.total_attend_user;
        // Only the facts change: the rest of the page and its scroll stay as they are.
        if (auto *layout = _facts ? _content->layout() : nullptr) {
            TestFactGrid *grid = _factGrid();
            // replaceWidget puts the new grid in the old one's place and hands back the old layout
            // item, which the caller has to delete. The old grid is not deleted by that, so it is
            // released separately.
            delete layout->replaceWidget(_facts, grid);
            _facts->deleteLater();
            _facts = grid;
        }
        co_return;
    }
}

// Drops inline text colours so that the page's stylesheet decides them. A match stops at a
// semicolon or quote, which keeps the attribute closed: style="color: red; font-weight: bold"
// becomes style=" font-weight: bold".
QString TestDetailsDataPage::descriptionHtml(const QString &html)
{
    static const QRegularExpression colour(
        QStringLiteral(R"(color\s*:\s*[^;"']+;?)"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression background(
        QStringLiteral(R"(background(?:-color)?\s*:\s*[^;"']+;?)"), QRegularExpression::CaseInsensitiveOption);
    QString out = html;
    out.remove(colour);
    out.remove(background);
    return out;
}

int TestDetailsDataPage::languageIndex(const QString &language)
{
    const int index = int(QStringList { QStringLiteral("English"), QStringLiteral("Tamil") }.indexOf(language));
    return index < 0 ? 0 : index;
}

void TestDetailsDataPage::setLanguageIndex(int index)
{
    _language = index == 1 ? QStringLiteral("Tamil") : QStringLiteral("English");
    // The toggle that asked may still be running: the page is built again afterwards.
    QTimer::singleShot(0, this, [this] { _build(); });
}

void TestDetailsDataPage::_start()
{
    // The values are matched by position, with the negative mark ahead of the mark per question,
    // unlike in this page's constructor. _language goes along as the English name, not as the
    // toggle's label.
    PhonePages::pushRoute(QStringLiteral("AttendTestFree"),
        AttemptArguments { testId, duration, negativeMark, perQuestionMark, _language, packageId, title }.toArguments());
}

void TestDetailsDataPage::_build()
{
    const double s = testScale();
    // Read before the content is swapped, because the scroll range changes with it; the value is
    // put back at the end.
    const int scrollValue = _scroll->verticalScrollBar()->value();
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    const int pad = int(16 * s);
    column->setContentsMargins(pad, pad, pad, pad);
    column->setSpacing(int(14 * s));
    // A duration of 0 or less means no limit and changes the chip, the icons and the first rule
    // together: 45 gives "45 min", 0 gives "No time limit".
    const bool untimed = duration < 1;
    const bool dark = AppColor::isDark();

    auto chip = [](const KitIcon &icon, const QString &text) {
        return learnChip(icon, text, TestColors::indigoTint, TestColors::indigo);
    };
    auto *summary = new TestSummaryCard(title,
        { chip(KitIcon(IconName::quiz), QString::number(questionCount) + QStringLiteral(" questions")),
            chip(KitIcon(IconName::checklist), QString::number(totalMarks) + QStringLiteral(" marks")),
            chip(KitIcon(untimed ? IconName::allInclusive : IconName::timer),
                untimed ? QStringLiteral("No time limit") : QString::number(duration) + QStringLiteral(" min")) },
        KitIcon(untimed ? IconName::allInclusive : IconName::timer));
    summary->setObjectName(QStringLiteral("testSummaryCard"));
    column->addWidget(summary);

    _facts = _factGrid();
    column->addWidget(_facts);

    if (description && !description->trimmed().isEmpty()) {
        auto *card = new LearnCardBox(16);
        card->setObjectName(QStringLiteral("testDescription"));
        auto *inner = new QVBoxLayout(card);
        inner->setContentsMargins(pad, pad, pad, pad);
        const QString secondary = AppColor::textSecondaryColor().name();
        const QString primary = AppColor::textPrimaryColor().name();
        const QString css = QStringLiteral("body { color: %1; margin: 0; padding: 0; text-align: left; }"
                                           "p, div, span, li { color: %1; } strong, b { color: %2; font-weight: 700; }"
                                           "a { color: %3; }")
                                .arg(secondary, primary, (dark ? TestColors::lightIndigo : TestColors::indigo).name());
        auto *view = new QuestionHtmlView(descriptionHtml(*description), css, [](const QUrl &url) {
            ExternalOpener::openUrl(url);
        });
        const QFont font = homeFont(500, AppColor::textSecondaryColor(), 12.5 * s).font();
        view->document()->setDefaultFont(font);
        view->setFont(font);
        view->setTextColor(AppColor::textSecondaryColor());
        // The constructor took the html before this font and colour were chosen, so it is set once
        // more with them in place.
        view->setHtml(descriptionHtml(*description));
        inner->addWidget(view);
        column->addWidget(card);
    }

    auto heading = [&](const QString &text) {
        auto *label = kitLabel(text, homeFont(700, AppColor::textPrimaryColor(), 15 * s));
        label->setAccessibleName(text);
        return label;
    };
    column->addWidget(heading(QStringLiteral("Before you start")));
    column->addWidget(new TestRule(KitIcon(untimed ? IconName::timerOff : IconName::timer),
        untimed ? QStringLiteral("There is no time limit for this test. Take your time with each question.")
                : QStringLiteral("The timer starts when you tap Start and keeps running if you leave the app.")));
    column->addWidget(new TestRule(KitIcon(IconName::gridView),
        QStringLiteral("Use the question palette to jump between questions and mark for review.")));
    column->addWidget(new TestRule(KitIcon(IconName::cloudDone),
        QStringLiteral("Answers are saved as you go; submit from the palette when you finish.")));

    column->addWidget(heading(QStringLiteral("Question language")));
    // The order of the labels has to agree with languageIndex and setLanguageIndex: 0 is English,
    // 1 is Tamil, and an unknown language is shown as 0.
    auto *toggle = new TestLangToggle({ QStringLiteral("English"), QStringLiteral("\u0BA4\u0BAE\u0BBF\u0BB4\u0BCD") },
        languageIndex(_language), [this](int index) { setLanguageIndex(index); });
    toggle->setObjectName(QStringLiteral("testLanguageToggle"));
    column->addWidget(toggle);

    auto *start = new TestCta(QStringLiteral("Start test"), [this] { _start(); }, KitIcon(IconName::playArrow), false, 50);
    start->setObjectName(QStringLiteral("startTest"));
    column->addSpacing(int(6 * s));
    column->addWidget(start);
    column->addStretch(1);

    // setWidget would delete the previous content at once; takeWidget hands it over instead, and
    // deleteLater frees it when control is back in the event loop. On the first build there is
    // none to take.
    QWidget *old = _scroll->takeWidget();
    _scroll->setWidget(content);
    if (old)
        old->deleteLater();
    _content = content;
    // A scroll bar clamps its value to its range, and the range follows the height of the new
    // content once it is laid out. Waiting for the event loop keeps a position such as 300 from
    // being cut short by a range that is not yet up to date.
    QTimer::singleShot(0, _scroll, [scroll = QPointer<QScrollArea>(_scroll), scrollValue] {
        if (scroll)
            scroll->verticalScrollBar()->setValue(scrollValue);
    });
}

// Makes a grid from the current fields; _build and _reloadAttempts place it and store it in
// _facts. The two marking facts are always there, a blank attempts label leaves its fact out, and
// attendance depends on a value being present, so 0 students is still shown.
TestFactGrid *TestDetailsDataPage::_factGrid() const
{
    QList<TestFact> facts;
    facts << TestFact { QStringLiteral("+") + ExamRules::markText(perQuestionMark), QStringLiteral("per correct answer"),
        TestColors::green };
    facts << TestFact { QString(QChar(0x2212)) + ExamRules::negativeLabel(negativeMark),
        QStringLiteral("per wrong answer"), TestColors::red };
    if (!attemptsLabel.trimmed().isEmpty())
        facts << TestFact { attemptsLabel, QStringLiteral("attempts"), std::nullopt };
    if (studentsAttended)
        facts << TestFact { QString::number(*studentsAttended), QStringLiteral("students attended"), std::nullopt };
    auto *grid = new TestFactGrid(facts);
    grid->setObjectName(QStringLiteral("testFactGrid"));
    return grid;
}
