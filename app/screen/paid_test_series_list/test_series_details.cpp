/*
 * Builds the phone page of one test series, free or paid. After the first frame _start asks two
 * shared controllers for the package, its topics and its reviews; their changed signals lead back
 * to _render, which shows a spinner, a failure, an empty card or the tabbed page from what the
 * controllers hold at that moment. They may hold another package's data, so results are matched to
 * packageId before use. A tapped test passes the checks in _openTest, then the access and password
 * gates, then the page before the test; once that route closes, the package is fetched again.
 */
#include "app/screen/paid_test_series_list/test_series_details.h"

#include "app/context/app_engine.h"
#include "app/context/app_routes.h"
#include "app/controller/allcoursesvideocontroller/getvideocoursescontroller.h"
#include "app/controller/test_details_controller.h"
#include "app/screen/common/phone_pages.h"
#include "app/screen/common/phone_gates.h"
#include "app/screen/common/phone_routes.h"
#include "app/screen/common/download_helper.h"
#include "app/screen/common/home_style.h"
#include "app/screen/paid_courses/catalogue_frame.h"
#include "app/screen/paid_courses/details_courses.h"
#include "app/screen/paid_courses/learn_widgets.h"
#include "app/screen/paid_courses/learn_widgets_catalogue.h"
#include "app/screen/paid_courses/learn_widgets_reviews.h"
#include "app/screen/paid_test_series_list/test_details_data_page.h"
#include "app/screen/paid_test_series_list/test_password_gate.h"
#include "app/screen/test_batch_courses/subject_test_batch_listdata.h"
#include "app/services/live_class_availability_service.h"
#include "app/theme/app_color.h"
#include "app/theme/phone_palette.h"
#include "app/widget/course_update_marquee.h"
#include "app/widget/curriculum_notice.h"
#include "app/widget/kit/label.h"
#include "app/widget/kit/rich_text_view.h"
#include "app/widget/notices.h"
#include "app/widget/lazy_column.h"
#include "app/widget/load_failed_state.h"
#include "platform/async/clock.h"
#include "platform/state/controller_registry.h"

#include <QLineEdit>
#include <QSet>
#include <QTextDocument>
#include <QScrollBar>
#include <QVBoxLayout>

#include <cmath>

using namespace TestSeriesRules;

namespace {

constexpr auto kRefreshInterval = std::chrono::seconds(60);

// Scales a design size and rounds to whole pixels: at a scale of 1.25, 14 becomes 17.5 and then
// 18.
int sc(double value)
{
    return int(std::lround(value * learnScale()));
}

KitLabel *wrapped(const QString &value, const KitTextStyle &style)
{
    auto *label = new KitLabel(value, style);
    label->setMaxLines(100);
    label->setAccessibleName(value);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // With height-for-width set, a layout asks the label how tall it must be at the width it gets,
    // so long text takes more lines.
    policy.setHeightForWidth(true);
    label->setSizePolicy(policy);
    return label;
}

QString plural(qint64 count, const QString &word)
{
    // Gives "1 test", but "0 tests" and "2 tests". Word and ending go in through one arg call, so
    // a percent sign inside the word is not taken for a place to fill.
    return QStringLiteral("%1 %2%3").arg(count).arg(word, count == 1 ? QString() : QStringLiteral("s"));
}

// Empties a layout that holds widgets directly; widgets inside a nested layout would be left
// behind.
void clearLayout(QVBoxLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            // The widget may be the very one whose click led here, as with a filter chip, so it is
            // deleted later, once its handler has returned. Hiding it keeps it off the screen
            // until then.
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
}

// A package description: no scripts; pictures fetched only from web addresses, later, and fitted to
// the width; links opened only through the vetted opener.
class DescriptionView : public KitRichTextView
{
public:
    DescriptionView(const QString &html, const QString &css)
        : KitRichTextView(css, [](const QUrl &url) { DetailsCourses::_launchUrl(url); },
              Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse)
    {
        setWebPictures(QSize(1200, 1200));
        setHtml(html);
        // Read back from the parsed document, so a screen reader gets the words without the tags;
        // it has to follow setHtml.
        setAccessibleName(document()->toPlainText().trimmed());
    }
};

} // namespace

TestSeriesPage::TestSeriesPage(
    TestSeriesRules::Screen screen, qint64 package, std::optional<qint64> test, bool open, QWidget *parent)
    : CatalogueFrame(parent)
    , packageId(package)
    , testId(test)
    , openAtOnce(open)
    , m_screen(screen)
    , m_details(ControllerRegistry::instance().find<TestDetailsController>())
    , m_courses(ControllerRegistry::instance().find<GetVideoCoursesController>())
{
    const QString title = isFreeScreen() ? QStringLiteral("Free test series") : QStringLiteral("Test series");
    setAccessibleName(title);
    setAppBar(new LearnAppBar(title));
    // 2 is the id of the Tests tab in _tabs, so a page opened for a particular test starts on the
    // list that holds it.
    if (testId)
        m_selectedTab = 2;
    connect(m_details, &Controller::changed, this, &TestSeriesPage::_render);
    connect(m_courses, &Controller::changed, this, &TestSeriesPage::_render);
    // Gives the page a body before the loads start; details the controller already holds for this
    // package show at once.
    _render();
}

// Qt sends a show event whenever the page reappears, for instance after being hidden, so m_started
// keeps the loads and the timer from starting twice.
void TestSeriesPage::showEvent(QShowEvent *event)
{
    CatalogueFrame::showEvent(event);
    // The loads start after the first frame the screen is drawn in.
    if (m_started)
        return;
    m_started = true;
    QPointer<TestSeriesPage> self(this);
    afterNextFrame([self] {
        if (self)
            self->_start();
    });
}

TestSeriesPage::~TestSeriesPage() = default;

// Pairs a label with a tab id. The id is not the position: Tests has id 2 but stands at index 1.
// m_selectedTab and selectTab use ids, and _render translates between the two.
QList<QPair<QString, int>> TestSeriesPage::_tabs()
{
    return { { QStringLiteral("Overview"), 0 }, { QStringLiteral("Tests"), 2 }, { QStringLiteral("Test content"), 3 },
        { QStringLiteral("Leaderboard"), 4 }, { QStringLiteral("Reviews"), 5 } };
}

void TestSeriesPage::_start()
{
    // Side by side: none waits for another.
    _loadTestPackage();
    m_courses->fetchTestPackageTopics(packageId);
    m_courses->fetchReviews(packageId, QStringLiteral("Test Series"));
    _loadLiveClassAvailability();
    if (!isFreeScreen()) {
        delete m_refresh;
        m_refresh = Clock::instance().createTimer(this);
        // Start times are judged again against the clock; nothing is loaded.
        connect(m_refresh, &ClockTimer::timeout, this, [this] {
            // Without details no card with a start time is on screen, so the tick has nothing to
            // judge.
            if (packageDetail())
                _render();
        });
        m_refresh->start(kRefreshInterval, true);
    }
}

// Fetches the package and, on the paid screen, may then open the requested test by itself.
// _retryFailedParts comes through here too, so m_autoOpened keeps this to one time per page.
QCoro::Task<> TestSeriesPage::_loadTestPackage()
{
    QPointer<TestSeriesPage> self(this);
    auto fetchFreeTestDetailListTask = m_details->fetchFreeTestDetailList(packageId);
    co_await std::move(fetchFreeTestDetailListTask);
    // self is tested first because the page can be destroyed during the fetch. Requiring testId
    // also matters for the comparison below: two empty optionals are equal, so a test without an
    // id would match a missing testId.
    if (!self || isFreeScreen() || !openAtOnce || !testId || m_autoOpened)
        co_return;
    const PackageDetail *detail = packageDetail();
    if (!detail || detail->id != packageId)
        co_return;
    // Set before the search, so a requested test that is absent or has not started also uses up
    // the automatic opening, and a later reload will not surprise the user with it.
    m_autoOpened = true;
    for (const TestSeries &test : tests()) {
        if (test.id == testId && started(test)) {
            // The test is captured by copy, as the list walked here is gone by the next frame.
            afterNextFrame([self, test] {
                if (self)
                    self->_openTest(test);
            });
            break;
        }
    }
}

QCoro::Task<> TestSeriesPage::_loadLiveClassAvailability()
{
    QPointer<TestSeriesPage> self(this);
    auto hasVisibleClassesTask
        = LiveClassAvailabilityService::hasVisibleClasses(packageId, QStringLiteral("test_series"));
    const bool visible = co_await std::move(hasVisibleClassesTask);
    if (!self || visible == m_liveClasses)
        co_return;
    m_liveClasses = visible;
    if (!visible && m_selectedTab == 1)
        selectTab(0);
}

// Null when the shared controller holds another package or a layer of the reply is missing. The
// pointer leads into the controller's own data, so fetch it again after a co_await or a reload
// instead of keeping it.
const PackageDetail *TestSeriesPage::packageDetail() const
{
    if (m_details->testDetailsPackageId != packageId || !m_details->testDetails || !m_details->testDetails->data
        || !m_details->testDetails->data->package_detail)
        return nullptr;
    return &*m_details->testDetails->data->package_detail;
}

QList<TestSeries> TestSeriesPage::tests() const
{
    // This check also proves that testDetails and its data are present, which the next line
    // dereferences.
    if (!packageDetail())
        return {};
    return m_details->testDetails->data->test_series.value_or(QList<TestSeries>());
}

bool TestSeriesPage::bought() const
{
    const PackageDetail *detail = packageDetail();
    return detail && detail->purchase_or_not;
}

QString TestSeriesPage::_packageTitle() const
{
    const PackageDetail *detail = packageDetail();
    return detail ? detail->title.value_or(QString()) : QString();
}

// For package 7 this is "testpackage:7". It is compared with the controller's tags for topics,
// topic failures and faculty, so a different spelling here would make the page treat its own data
// as another package's.
QString TestSeriesPage::_topicsKey() const
{
    return QStringLiteral("testpackage:%1").arg(packageId);
}

// For package 7 this is "Test Series:7"; the part before the colon is the same type name that is
// passed to fetchReviews.
QString TestSeriesPage::_reviewsKey() const
{
    return QStringLiteral("Test Series:%1").arg(packageId);
}

void TestSeriesPage::selectTab(int tabId)
{
    m_selectedTab = tabId;
    _render();
}

// Refills the tests tab without a full _render, which would replace the search field and the rest
// of the page for a change that touches the list and its figures.
void TestSeriesPage::setFilter(int index)
{
    m_filter = index;
    _fillTests();
}

void TestSeriesPage::setSearch(const QString &text)
{
    // Outer spaces are dropped, so "mock " finds the same tests as "mock".
    m_search = text.trimmed();
    _fillTests();
}

// Chooses among four states in a fixed order: loading, failed, empty, page. The first three are
// built on entry and then left alone, so further changed signals do not rebuild them; the page is
// rebuilt on each call to pick up new data.
void TestSeriesPage::_render()
{
    const QString barTitle = isFreeScreen() ? QStringLiteral("Free test series") : QStringLiteral("Test series");
    if (m_details->isLoading) {
        if (m_shown != Shown::loading) {
            m_shown = Shown::loading;
            // Forgetting the page makes the next one start at the top with a new ticker, as both
            // the scroll offset and the reuse of the marquee depend on m_page.
            m_page = nullptr;
            if (m_board)
                m_board->setParent(this); // kept, hidden, until the leaderboard tab shows again
            setBody(CatalogueParts::centredSpinner());
            setFooter(nullptr);
        }
        return;
    }
    const PackageDetail *detail = packageDetail();
    // A failure gets the whole screen when no details are held for this package. If a refresh
    // fails while details are still there, the page stays. The id check keeps another package's
    // failure off this screen.
    if (!detail && m_details->detailLoadFailure && m_details->detailFailurePackageId == packageId) {
        if (m_shown != Shown::failed) {
            m_shown = Shown::failed;
            m_page = nullptr;
            if (m_board)
                m_board->setParent(this);
            setBody(LoadFailedState::asBody(QStringLiteral("Could not load this test series"), *m_details->detailLoadFailure,
                afterClick(this, [this] { _retryFailedParts(); })));
            setFooter(nullptr);
        }
        return;
    }
    if (!detail) {
        if (m_shown != Shown::empty) {
            m_shown = Shown::empty;
            m_page = nullptr;
            auto *card = new LearnEmptyCard(
                IconName::assignment, QStringLiteral("No data available"), QStringLiteral("Please go back and try again."));
            setBody(DetailsParts::column({ card }, 0, QMargins(sc(14), sc(14), sc(14), sc(14))));
            setFooter(nullptr);
        }
        return;
    }
    m_shown = Shown::page;
    // Scroll position and search focus are read now, before setBody replaces the widgets that hold
    // them, and are put back on the new page below.
    const int offset = m_page ? m_page->verticalScrollBar()->value() : 0;
    const bool searchFocused = m_searchField && m_searchField->hasFocus();
    if (m_board)
        m_board->setParent(this); // loads once: moved into the new page, kept under this screen meanwhile
    QStringList labels;
    // Stays 0 when m_selectedTab has no entry in _tabs, as with id 1. That agrees with
    // _buildTabView, which falls back to the overview.
    int selectedIndex = 0;
    const auto tabs = _tabs();
    for (int i = 0; i < tabs.size(); ++i) {
        labels.append(tabs[i].first);
        if (tabs[i].second == m_selectedTab)
            selectedIndex = i;
    }
    const qint64 count = detail->total_assign_test.value_or(0);
    const QStringList messages { (isFreeScreen() ? QStringLiteral("Free test updates: ") : QStringLiteral("Test series updates: "))
            + QString::number(count) + QStringLiteral(" tests available"),
        QStringLiteral("Check Test Content tab for latest PDFs, videos and explanations") };
    const QString marqueeScreen = isFreeScreen() ? QStringLiteral("free_test_series") : QStringLiteral("test_series");
    // A rebuild over the shown page (the minute tick) keeps the ticker with its messages and its loop.
    if (m_page && m_marquee) {
        // Moved out of the old page before setBody replaces it, or the ticker would go with that
        // page.
        m_marquee->setParent(this);
        m_marquee->setParameters(messages, marqueeScreen, int(packageId));
    } else {
        m_marquee = new CourseUpdateMarquee(messages, marqueeScreen, int(packageId));
    }
    CourseUpdateMarquee *marquee = m_marquee;
    QPointer<TestSeriesPage> self(this);
    auto *page = new PinnedTabsPage({ DetailsParts::column({ _buildHeader() }, 0, QMargins(sc(14), sc(12), sc(14), 0)),
                                        DetailsParts::column({ marquee }, 0, QMargins(sc(14), sc(10), sc(14), sc(6))) },
        labels, selectedIndex,
        [self, tabs](int index) {
            // The tab bar reports a position and selectTab wants an id: position 2 becomes id 3,
            // Test content. The list is captured by copy, so the translation fits the labels this
            // page was built with.
            if (self && index >= 0 && index < tabs.size())
                self->selectTab(tabs[index].second);
        },
        _buildTabView());
    page->setObjectName(QStringLiteral("detailsPage"));
    setBody(page);
    m_page = page;
    // Has to follow setBody, when the new page is in place; a scroll bar limits the value to its
    // range, so a shorter page ends up at its bottom.
    page->verticalScrollBar()->setValue(offset);
    // When the tests tab is shown, _testsTab has by now pointed m_searchField at the new field, so
    // typing can go on after a rebuild.
    if (searchFocused && m_searchField)
        m_searchField->lineEdit()->setFocus();
    setFooter(_bottomBar());
    setWindowTitle(barTitle);
}

// Needs held details: _render calls it after its null check, and detail is dereferenced here
// without another.
QWidget *TestSeriesPage::_buildHeader()
{
    const PackageDetail *detail = packageDetail();
    // Until reviews tagged for this package arrive, the header shows a rating of 0.0 and no
    // reviews rather than another package's figures.
    const bool reviewsOurs = m_courses->reviewsOf == _reviewsKey();
    LearnCourseHeader::Inputs header;
    header.image = detail->image.value_or(QString());
    header.title = detail->title.value_or(QString());
    header.kindLabel = isFreeScreen() ? QStringLiteral("Free test series") : QStringLiteral("Mock test series");
    header.rating = QString::number(reviewsOurs ? m_courses->avgRating() : 0.0, 'f', 1);
    header.reviewCount = reviewsOurs ? int(m_courses->packageReviews.size()) : 0;
    header.enrolled = !isFreeScreen() && detail->purchase_or_not;
    const QColor tint = PhonePalette::brandTint;
    const QColor ink = PhonePalette::brand;
    header.chips = { learnChip(IconName::quiz, plural(detail->total_assign_test.value_or(0), QStringLiteral("test")), tint, ink),
        learnChip(IconName::timer, QStringLiteral("%1 min / test").arg(detail->minutes_per_test), tint, ink) };
    if (isFreeScreen())
        header.chips.append(learnChip(IconName::cardGiftcard, QStringLiteral("Free"), PhonePalette::successTint,
            PhonePalette::success));
    return new LearnCourseHeader(header);
}

// Builds the chosen tab alone, anew on each page render; the leaderboard is the exception, as
// _leaderboard hands back a kept widget. Ids without a case fall to the overview.
QWidget *TestSeriesPage::_buildTabView()
{
    switch (m_selectedTab) {
    case 2:
        return _testsTab();
    case 3:
        return _content();
    case 4:
        return _leaderboard();
    case 5:
        return _reviews();
    default:
        return _overview();
    }
}

QWidget *TestSeriesPage::_overview()
{
    const PackageDetail *detail = packageDetail();
    const QColor ink = AppColor::textPrimaryColor();
    QList<QWidget *> items;
    QPointer<TestSeriesPage> self(this);
    if (!isFreeScreen()) {
        items.append(new LearnDoubtCard(
            detail->purchase_or_not,
            [self] {
                if (self)
                    self->_openDoubts();
            },
            QStringLiteral("Ask a test doubt"), QStringLiteral("Discuss questions from this test series")));
    }
    items.append(wrapped(QStringLiteral("About this test series"), homeFont(700, ink, 15 * learnScale())));
    // Left empty on the paid screen, so there the "No description" text further down depends on
    // the HTML alone.
    const QString shortDesc = isFreeScreen() ? detail->short_desc.value_or(QString()).trimmed() : QString();
    if (!shortDesc.isEmpty())
        items.append(wrapped(shortDesc, homeFont(400, AppColor::textSecondaryColor(), 13 * learnScale(), 1.5)));
    const QString html = DetailsCourses::_htmlForTheme(detail->desc.value_or(QString()));
    if (!html.trimmed().isEmpty()) {
        // The place marked %1 occurs twice and one arg call fills both with the theme's ink; the
        // second call then fills the font size.
        QString css = QStringLiteral(
            "body { margin: 0; padding: 0; color: %1; font-size: %2px; font-family: 'Poppins', 'Noto Sans Tamil'; "
            "line-height: 150%; } p, span, div, li, font, strong, b { color: %1; }")
                          .arg(ink.name())
                          .arg(12.5 * learnScale());
        if (!isFreeScreen())
            css += QStringLiteral(" h1, h2, h3, h4, h5, h6 { color: %1; } strong, b { font-weight: 700; }").arg(ink.name());
        auto *view = new DescriptionView(html, css);
        view->setObjectName(QStringLiteral("overviewHtml"));
        items.append(view);
    } else if (shortDesc.isEmpty()) {
        items.append(wrapped(QStringLiteral("No description added yet."),
            homeFont(400, AppColor::textSecondaryColor(), 12.5 * learnScale())));
    }
    // Faculty carries the same tag as the topics, so a list left from another package is not
    // shown.
    if (!isFreeScreen() && m_courses->facultyOf == _topicsKey() && !m_courses->facultyMembers.isEmpty())
        items.append(DetailsParts::facultySection(m_courses->facultyMembers, QStringLiteral("Faculty")));
    return DetailsParts::column(items, sc(12));
}

QWidget *TestSeriesPage::_testsTab()
{
    // The tab works from this copy: card numbers, figures and filtering refer to the same list
    // until the tab is built again.
    m_allTests = tests();
    auto *holder = new QWidget;
    auto *column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(sc(10));
    // The search field sits between two layouts, figures above and cards below. _fillTests empties
    // those two and leaves the field alone, so the cursor survives each keystroke.
    auto *stats = new QVBoxLayout;
    stats->setContentsMargins(0, 0, 0, 0);
    stats->setSpacing(sc(10));
    column->addLayout(stats);
    QPointer<TestSeriesPage> self(this);
    auto *search = new TestSearchField(
        m_search, QStringLiteral("Search test by name or number"),
        [self](const QString &text) {
            if (self)
                self->setSearch(text);
        },
        [self] {
            if (!self)
                return;
            if (self->m_searchField)
                self->m_searchField->lineEdit()->clear();
            self->setSearch(QString());
        },
        m_search);
    search->setObjectName(QStringLiteral("testSearch"));
    column->addWidget(search);
    auto *cards = new QVBoxLayout;
    cards->setContentsMargins(0, 0, 0, 0);
    cards->setSpacing(sc(8));
    column->addLayout(cards);
    // These must be set before _fillTests, which returns at once while either holder is missing.
    m_statsHolder = stats;
    m_cardsHolder = cards;
    m_searchField = search;
    _fillTests();
    return holder;
}

// Redraws figures, filter chips and cards from m_allTests, m_search and m_filter. It runs when the
// tab is built and after a change of search or filter; before the tab exists it does nothing, and
// the stored values take effect when it is built.
void TestSeriesPage::_fillTests()
{
    if (!m_statsHolder || !m_cardsHolder)
        return;
    if (m_searchField)
        m_searchField->setQuery(m_search);
    clearLayout(m_statsHolder);
    // Null when there are no tiles to show; the space above the search field then stays empty.
    if (QWidget *block = _buildTestsOverview())
        m_statsHolder->addWidget(block);
    clearLayout(m_cardsHolder);
    const QList<TestSeries> passing
        = filterTests(m_allTests, m_search, m_filter, isFreeScreen() ? std::nullopt : testId);
    QPointer<TestSeriesPage> self(this);
    // The count on the chips is of the tests that pass both search and filter, not of the whole
    // series.
    auto *chips = new TestFilterChips(
        { QStringLiteral("All"), QStringLiteral("Attempted"), QStringLiteral("Unattempted") }, m_filter,
        [self](int index) {
            if (self)
                self->setFilter(index);
        },
        plural(passing.size(), QStringLiteral("test")));
    chips->setObjectName(QStringLiteral("testFilters"));
    m_cardsHolder->addWidget(chips);
    // The chips are already in place at this point, so the user can still change the filter when
    // nothing matches.
    if (passing.isEmpty()) {
        m_cardsHolder->addWidget(new LearnEmptyCard(IconName::search, QStringLiteral("No tests match your search or filter"),
            QStringLiteral("Try another word or choose \"All\".")));
        return;
    }
    // Cards are made as they come near the view: a series of hundreds of tests costs its screenful.
    auto *rows = new LazyColumn(
        [self, passing](int index) -> QWidget * {
            // Rows are made later, while scrolling, so the lambda keeps its own copy of the
            // passing tests: index 5 means the same test even if m_allTests has changed since. It
            // gives null once the page is gone or the index is past the end.
            return self && index < passing.size() ? self->_buildMockTestCard(passing.at(index)) : nullptr;
        },
        sc(8), sc(150));
    rows->setObjectName(QStringLiteral("testRows"));
    rows->reset(int(passing.size()));
    m_cardsHolder->addWidget(rows);
}

QWidget *TestSeriesPage::_buildTestsOverview()
{
    // Takes the filter but not the search text, so typing in the search field leaves the figures
    // as they are.
    const Overview stats = overview(m_allTests, m_filter, bought());
    if (stats.tiles.isEmpty())
        return nullptr;
    QList<QWidget *> items { new TestStatTiles(stats.tiles) };
    if (!stats.trendValues.isEmpty())
        items.append(new TestScoreTrend(stats.trendLabels, stats.trendValues, QStringLiteral("Score trend")));
    if (stats.nextUp) {
        // nextUp is an index into m_allTests. The test is copied because the tap may come after
        // that list has been replaced.
        const TestSeries test = m_allTests[*stats.nextUp];
        QPointer<TestSeriesPage> self(this);
        auto *next = new TestNextUpCard(
            test.title.value_or(QStringLiteral("Mock Test")), shortMeta(test),
            [self, test] {
                if (self)
                    self->_openTest(test);
            },
            QStringLiteral("NEXT UP"));
        next->setObjectName(QStringLiteral("nextUp"));
        items.append(next);
    }
    return DetailsParts::column(items, sc(10), QMargins(0, 0, 0, 0));
}

QWidget *TestSeriesPage::_buildMockTestCard(const TestSeries &test)
{
    const CardLook look = cardLook(test, bought(), m_screen);
    QPointer<TestSeriesPage> self(this);
    TestCard::Inputs in;
    in.title = test.title.value_or(QStringLiteral("Mock Test"));
    in.state = look.state;
    in.statusIcon = look.statusIcon;
    in.statusText = look.statusText;
    in.statusColor = look.accent;
    in.primaryLabel = look.actionLabel;
    in.primaryIcon = look.actionIcon;
    in.primaryKind = look.kind;
    // The number is the test's place in the whole series, not among the tests shown: the third
    // test keeps number 3 even when a search leaves it as the sole card.
    for (int i = 0; i < m_allTests.size(); ++i) {
        if (m_allTests[i].id == test.id) {
            in.badgeText = twoDigits(i + 1);
            break;
        }
    }
    if (!look.tag.isEmpty())
        in.tag = learnTag(look.tag, look.tagTint, look.tagInk);
    // A time under one minute gets the unlimited icon instead of the clock; a missing time is
    // first replaced by defaultMinutes.
    in.meta = { TestMeta { KitIcon(IconName::quiz), QStringLiteral("%1 Q").arg(test.no_of_question.value_or(0)) },
        TestMeta { KitIcon(IconName::emojiEvents), QStringLiteral("%1 marks").arg(test.marks.value_or(0)) },
        TestMeta { KitIcon(test.time.value_or(defaultMinutes) < 1 ? IconName::allInclusive : IconName::schedule),
            timeText(test) } };
    // A count above 0 also proves that the optional holds a value, which the next line
    // dereferences.
    if (test.total_attend_user.value_or(0) > 0)
        in.meta.append(TestMeta { KitIcon(IconName::group), QStringLiteral("%1 attended").arg(*test.total_attend_user) });
    if (look.showScore)
        in.score = scoreOf(test);
    if (look.viewResultAction) {
        in.secondaryLabel = QStringLiteral("View result");
        in.onSecondary = [self, test] {
            if (self)
                self->_openResult(test);
        };
    }
    const QString syllabus = test.syllabus.value_or(QString());
    if (!syllabus.isEmpty()) {
        const QString title = test.title.value_or(QString());
        // The syllabus buttons capture plain strings and no page pointer, as opening or
        // downloading the file needs nothing from this page.
        in.extras.append(new TestIconButton(KitIcon(IconName::book), QStringLiteral("Syllabus"), [syllabus, title] {
            PhonePages::pushRoute(
                QStringLiteral("PDFViewerPage"), PdfViewerArguments { syllabus, title }.toArguments());
        }));
        const QString fileName = test.title.value_or(QStringLiteral("PDF"));
        in.extras.append(new TestIconButton(KitIcon(IconName::download), QStringLiteral("Download syllabus"),
            [syllabus, fileName] { DownloadHelper::downloadToPublicStorage(fileName, syllabus); }));
    }
    // testId is checked first because two empty optionals compare equal, and a test without an id
    // would otherwise be highlighted on a page opened without one.
    in.highlighted = !isFreeScreen() && testId && test.id == testId;
    // A tap goes to _openTest whatever the card's state; the label and icon from cardLook do not
    // decide what happens.
    in.onTap = [self, test] {
        if (self)
            self->_openTest(test);
    };
    auto *card = new TestCard(in);
    card->setAccessibleName(in.title);
    card->setObjectName(QStringLiteral("testCard"));
    return card;
}

// Decides what a tap leads to: a message, the result, or the gates before the test. The test is
// taken by value because a coroutine's reference parameter could dangle once it has been
// suspended.
QCoro::Task<> TestSeriesPage::_openTest(TestSeries test)
{
    const bool isStarted = started(test);
    // An attempted test with no attempt left opens its result instead of being refused.
    const bool usedUp = attempted(test) && !canAttempt(test);
    if (isFreeScreen()) {
        if (!isStarted) {
            PhonePages::snackBar(QStringLiteral("Test hasn't started yet"), QColor::fromRgba(0xFFF57C00), {}, {},
                std::chrono::milliseconds(4000));
            co_return;
        }
        if (usedUp) {
            auto openResultTask = _openResult(test);
            co_await std::move(openResultTask);
            co_return;
        }
        auto gatesThenPrestartTask = _gatesThenPrestart(test);
        co_await std::move(gatesThenPrestartTask);
        co_return;
    }
    const QString ok = QStringLiteral("OK");
    // The paid checks run in this order so the most basic obstacle is named first: a test neither
    // bought nor started says "Locked". A free preview skips the purchase check but still has to
    // pass the ones below.
    if (!bought() && !test.is_free_preview) {
        showLearnInfoDialog(QStringLiteral("Locked"), QStringLiteral("Please purchase this test series to attempt its tests."),
            KitIcon(IconName::lock), PhonePalette::error, ok);
        co_return;
    }
    if (!isStarted) {
        showLearnInfoDialog(QStringLiteral("Test not started"),
            QStringLiteral("This test will be available from\n") + test.start_date_time.value_or(QString()),
            KitIcon(IconName::schedule), PhonePalette::amberDeep, ok);
        co_return;
    }
    if (usedUp) {
        auto openResultTask = _openResult(test);
        co_await std::move(openResultTask);
        co_return;
    }
    // Attempted tests without attempts left have gone to their result above, so this message is
    // for a test that cannot be attempted although it has no attempt yet.
    if (!canAttempt(test)) {
        showLearnInfoDialog(QStringLiteral("Maximum attempts reached"),
            QStringLiteral("You have reached the maximum number of allowed attempts (")
                + test.max_attend_time.value_or(QString()) + QStringLiteral(")."),
            KitIcon(IconName::cancel), PhonePalette::error, ok);
        co_return;
    }
    auto gatesThenPrestartTask2 = _gatesThenPrestart(test);
    co_await std::move(gatesThenPrestartTask2);
}

// Chains the steps before a test: access forms, then password, then the page before the test. Each
// step is the callback of the one before and checks the page again, since the user may take any
// length of time over a form or the password.
QCoro::Task<> TestSeriesPage::_gatesThenPrestart(TestSeries test)
{
    QPointer<TestSeriesPage> self(this);
    std::function<void()> onAllowed = [self, test] {
        if (!self)
            return;
        std::function<void()> onOpen = [self, test] {
            if (self)
                self->_pushPrestart(test);
        };
        // The task is not awaited: it starts at once and runs on by itself, so the coroutine
        // around it may finish while the password sheet is still open. A missing id becomes 0,
        // which the password gate refuses for a protected test.
        TestPasswordGate::openIfAllowed(std::move(onOpen), test.password_required, test.id.value_or(0),
            test.title.value_or(QStringLiteral("Mock Test")));
    };
    auto openIfAllowedTask = PhoneGates::openAccessFormsIfAllowed(
        std::move(onAllowed), packageId, QStringLiteral("test_series"), QStringLiteral("test"));
    co_await std::move(openIfAllowedTask);
}

QCoro::Task<> TestSeriesPage::_pushPrestart(TestSeries test)
{
    QPointer<TestSeriesPage> self(this);
    // Missing fields get defaults here: 1.0 mark per question, "0" negative marks, defaultMinutes
    // for the time, and 0 for the question count and total marks.
    auto *page = new TestDetailsDataPage(test.id.value_or(0), int(test.time.value_or(defaultMinutes)),
        test.per_question_mark.value_or(1.0), test.negative_mark.value_or(QStringLiteral("0")),
        test.title.value_or(QStringLiteral("Mock Test")), test.short_desc, int(test.no_of_question.value_or(0)),
        int(test.marks.value_or(0)), packageId, _packageTitle(), attemptsLabel(test), test.total_attend_user);
    const int route = PhonePages::push(page, QStringLiteral("TestDetailsDataPage"));
    auto routeClosedTask = PhonePages::routeClosed(route);
    // Suspends until the page before the test has closed, which is when new attempts may exist.
    co_await std::move(routeClosedTask);
    // The page may have been destroyed during the wait, so self is tested before a member is
    // touched, and the code inside goes through self.
    if (self && PhonePages::isHeld(self)) {
        auto fetchFreeTestDetailListTask = self->m_details->fetchFreeTestDetailList(self->packageId);
        co_await std::move(fetchFreeTestDetailListTask);
    }
}

// Opens the result and, as _pushPrestart does, waits for the route to close before fetching the
// package again. A missing id is passed on as 0.
QCoro::Task<> TestSeriesPage::_openResult(TestSeries test)
{
    QPointer<TestSeriesPage> self(this);
    ResultArguments result;
    result.testId = test.id.value_or(0);
    const int route = PhonePages::pushRoute(QStringLiteral("ResultPage"), result.toArguments());
    auto routeClosedTask = PhonePages::routeClosed(route);
    co_await std::move(routeClosedTask);
    if (self && PhonePages::isHeld(self)) {
        auto fetchFreeTestDetailListTask = self->m_details->fetchFreeTestDetailList(self->packageId);
        co_await std::move(fetchFreeTestDetailListTask);
    }
}

// The package is asked for without a condition, topics and reviews when their failure belongs to
// this page. After a failed first load this can still open the requested test, because
// m_autoOpened is not set until details have arrived.
void TestSeriesPage::_retryFailedParts()
{
    // Every part of the page that failed is asked again, not only the one whose panel was pressed.
    _loadTestPackage();
    if (_topicsFailure())
        m_courses->fetchTestPackageTopics(packageId);
    if (m_courses->reviewsFailure && m_courses->reviewsOf == _reviewsKey())
        m_courses->fetchReviews(packageId, QStringLiteral("Test Series"));
}

std::optional<QString> TestSeriesPage::_topicsFailure() const
{
    // Empty both when nothing failed and when the failure belongs to another package's topics.
    return m_courses->paidSubjectsFailureOf == _topicsKey() ? m_courses->paidSubjectsFailure : std::nullopt;
}

QWidget *TestSeriesPage::_content()
{
    if (m_courses->isLoading)
        return CatalogueParts::centredSpinner();
    QList<CategoryWiseData> subjects;
    if (m_courses->paidSubjectsOf == _topicsKey()) {
        for (const CategoryWiseData &subject : m_courses->paidSubjects) {
            const QString status = subject.status;
            // The free screen lists subjects whose status is "active" or "1"; the paid screen
            // lists them whatever their status.
            if (!isFreeScreen() || status == QLatin1String("active") || status == QLatin1String("1"))
                subjects.append(subject);
        }
    }
    QPointer<TestSeriesPage> self(this);
    // Makes a new retry callback per call, since either the failure panel or the strip may need
    // one. this is used while _content runs; the callback itself holds the guarded pointer.
    const auto retryTopics = [this, self] {
        return afterClick(this, [self] {
            if (self)
                self->m_courses->fetchTestPackageTopics(self->packageId);
        });
    };
    // The topics' own failure is said where they are shown, never as a series without content.
    const std::optional<QString> failure = _topicsFailure();
    // Tested before the plain empty case, otherwise a failed load would read as a series with no
    // content.
    if (subjects.isEmpty() && failure)
        return new LoadFailedState(QStringLiteral("Could not load the test content"), *failure, retryTopics());
    if (subjects.isEmpty())
        return new LearnEmptyCard(isFreeScreen() ? IconName::folder : IconName::inventory,
            QStringLiteral("No content available"), QStringLiteral("PDFs and videos for this series will appear here."));
    QList<QWidget *> items;
    // A refresh that failed keeps the topics shown, under a strip that says so.
    if (failure)
        items.append(new PhoneLoadFailedStrip(*failure, retryTopics()));
    for (int i = 0; i < subjects.size(); ++i) {
        const CategoryWiseData &subject = subjects[i];
        LearnSubjectCard::Inputs card;
        card.index = i;
        card.title = subject.title.value_or(QString());
        card.videoCount = int(subject.total_video.value_or(0));
        card.pdfCount = int(subject.total_pdf.value_or(0));
        // A notice of spaces alone gives no banner. Text left after trimming also proves that the
        // optional is set, so it can be dereferenced.
        if (!subject.notice.value_or(QString()).trimmed().isEmpty())
            card.notice = new CurriculumNotice(*subject.notice, subject.notice_color.value_or(QString()));
        const qint64 id = subject.id.value_or(0);
        const QString title = subject.title.value_or(QString());
        const qint64 package = packageId;
        card.onTap = [self, id, title, package] {
            PhoneGates::openAccessFormsIfAllowed(
                [self, id, title, package] {
                    if (!self)
                        return;
                    // Worked out after the access forms have passed, not when the card was built,
                    // so a purchase that has reached the controller in between counts.
                    const bool purchased = self->isFreeScreen() || self->bought();
                    PhonePages::push(new SubjectTestBatchListdata(id, package, title, self->_packageTitle(), true, purchased),
                        QStringLiteral("SubjectTestBatchListdata"));
                },
                package, QStringLiteral("test_series"));
        };
        items.append(new LearnSubjectCard(card));
    }
    return DetailsParts::column(items, sc(8));
}

QWidget *TestSeriesPage::_leaderboard()
{
    // Made on the first visit to the tab and kept in m_board, so later renders show the same board
    // without loading it again; its title is therefore the one known at that first visit.
    if (!m_board) {
        const QString fallback = isFreeScreen() ? QStringLiteral("Free Test Series") : QStringLiteral("Test Series");
        const PackageDetail *detail = packageDetail();
        m_board = AppRoutes::build(QStringLiteral("LeaderboardScreen"),
            LeaderboardArguments { packageId, detail && detail->title ? *detail->title : fallback, QStringLiteral("test"), true }
                .toArguments());
    }
    return m_board;
}

QWidget *TestSeriesPage::_reviews()
{
    // Reviews, average and failure are all passed on under this one condition, so the section does
    // not mix this package with another.
    const bool ours = m_courses->reviewsOf == _reviewsKey();
    // Changes the wording of the button and nothing else: the tap goes to _rate either way, and
    // _rate does the refusing.
    const bool canRate = isFreeScreen() || bought();
    QPointer<TestSeriesPage> self(this);
    return DetailsParts::reviewsSection(ours ? m_courses->packageReviews : QList<ReviewModel>(),
        ours ? m_courses->avgRating() : 0.0,
        canRate ? QStringLiteral("Rate this test series") : QStringLiteral("Purchase to rate this test series"),
        QStringLiteral("Be the first to share how this test series helped you."),
        [self] {
            if (self)
                self->_rate();
        },
        ours ? m_courses->reviewsFailure : std::nullopt,
        afterClick(this, [self] {
            if (self)
                self->m_courses->fetchReviews(self->packageId, QStringLiteral("Test Series"));
        }));
}

QCoro::Task<> TestSeriesPage::_rate()
{
    // Judged at the moment of the tap, so it follows the current purchase state rather than the
    // one the button was drawn with.
    if (!isFreeScreen() && !bought()) {
        errorToast(QStringLiteral("Please purchase this test series to write a review"));
        co_return;
    }
    auto writeReviewThenReloadTask
        = DetailsParts::writeReviewThenReload(m_courses, packageId, QStringLiteral("Test Series"));
    co_await std::move(writeReviewThenReloadTask);
}

void TestSeriesPage::_openDoubts()
{
    // The doubt card is also shown to users who have not bought the series, so their tap has to be
    // answered here.
    if (!bought()) {
        errorToast(QStringLiteral("Please purchase this test series to ask doubts"));
        return;
    }
    const QString title = _packageTitle();
    PhonePages::pushRoute(QStringLiteral("DoubtThreadScreen"),
        DoubtThreadArguments { packageId, QStringLiteral("Test Series Doubt"),
            title.isEmpty() ? QStringLiteral("Test Series") : title }
            .toArguments());
}

QWidget *TestSeriesPage::_bottomBar()
{
    // No bar on the free screen, without details, or once the package is bought; _render then sets
    // a null footer.
    const PackageDetail *detail = packageDetail();
    if (isFreeScreen() || !detail || detail->purchase_or_not)
        return nullptr;
    const bool restricted = detail->purchase_restricted;
    // A missing show_price counts as 1, so the bar shows by default. With show_price 0 there is no
    // bar, unless the purchase is restricted: then the restriction still has to be explained.
    if (detail->show_price.value_or(1) != 1 && !restricted)
        return nullptr;
    // The checkout gets the id of the package shown here, never of another one held before.
    const QVariantMap buy = BuyArguments { detail->id.value_or(0), detail->title.value_or(QString()),
        detail->image.value_or(QString()), detail->price.value_or(QString()), detail->offer_price.value_or(QString()),
        QStringLiteral("Test Package") }.toArguments();
    // Carries the finished arguments by value, so opening the checkout does not depend on this
    // page or on what the controller holds by then.
    auto open = [buy] { PhonePages::pushRoute(QStringLiteral("BuyPage"), buy); };
    if (restricted) {
        auto *bar = new LearnRestrictedBar(
            detail->purchase_restriction_message.value_or(QString::fromUtf8(PackagePrice::defaultRestriction)), open);
        bar->setObjectName(QStringLiteral("restrictedBar"));
        return bar;
    }
    auto *bar = new LearnBuyBar(detail->price.value_or(QString()), detail->offer_price.value_or(QString()), open,
        QStringLiteral("Buy now"));
    bar->setObjectName(QStringLiteral("buyBar"));
    return bar;
}

// Fixes the page to the paid screen. That choice brings the purchase checks, the minute tick, the
// buy bar and, when openAtOnce is set with a test id, the automatic opening after the first load.
TestSeriesDetails::TestSeriesDetails(qint64 packageId, std::optional<qint64> testId, bool openAtOnce, QWidget *parent)
    : TestSeriesPage(TestSeriesRules::Screen::paid, packageId, testId, openAtOnce, parent)
{ }
