/*
 * Shows the categories of paid test series as a grid, then one category's packages as a list that
 * can be filtered and refreshed. Controller changes, fetches and filter taps all end in
 * TestSeriesList::_render, which compares what it is about to draw with what it drew last and
 * rebuilds the list when they differ. The controller holds one category at a time, so its list and
 * its failure are matched against this page's category before use. Rows are built lazily from
 * m_rowList, which has to be filled before they are reset.
 */
#include "app/screen/paid_test_series_list/test_category.h"

#include "app/controller/test_details_controller.h"
#include "app/widget/load_failed_state.h"
#include "app/screen/common/phone_pages.h"
#include "app/screen/paid_courses/catalogue_frame.h"
#include "app/screen/paid_courses/learn_widgets.h"
#include "app/screen/paid_courses/learn_widgets_catalogue.h"
#include "app/screen/paid_test_series_list/test_series_details.h"
#include "app/screen/paid_test_series_list/test_series_rules.h"
#include "app/screen/paid_test_series_list/test_widgets.h"
#include "app/widget/empty_state.h"
#include "app/widget/lazy_column.h"
#include "app/widget/loading_state.h"
#include "platform/async/off_thread.h"
#include "platform/state/controller_registry.h"

#include <QPointer>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Rounds to the nearest pixel: at a scale of 1.25, 10 becomes 12.5 and then 13, where a plain cast
// would give 12.
int sc(double value)
{
    return int(std::lround(value * learnScale()));
}

} // namespace

// ---- Grid ----

TestCategory::TestCategory(QWidget *parent)
    : KindCategoryGridScreen(QStringLiteral("paid_test_series"),
          { QStringLiteral("Test series"), QStringLiteral("Loading test categories"),
              { QStringLiteral("No categories found"), QStringLiteral("Test categories will appear here once available."),
                  KitIcon(IconName::assignment) } },
          parent)
{
    start();
}

void TestCategory::open(const CategoryData &category)
{
    // Without an id there is nothing to fetch, so the tap does nothing; a missing title goes on as
    // an empty name, which the list page handles.
    if (!category.id)
        return;
    PhonePages::push(new TestSeriesList(*category.id, category.title.value_or(QString())), QStringLiteral("TestSeriesList"));
}

// ---- Package list ----

TestSeriesList::TestSeriesList(qint64 category, const QString &name, QWidget *parent)
    : CatalogueFrame(parent)
    , categoryId(category)
    , categoryName(name)
    , m_controller(ControllerRegistry::instance().find<AllPaidTestPackageController>())
{
    // A blank name puts "Test series" in the title and drops the subtitle, which would otherwise
    // repeat the same words.
    const bool named = !name.trimmed().isEmpty();
    const QString title = named ? name : QStringLiteral("Test series");
    setAccessibleName(title);
    setAppBar(new LearnAppBar(title, named ? std::optional<QString>(QStringLiteral("Test series")) : std::nullopt));
    connect(m_controller, &Controller::changed, this, &TestSeriesList::_render);
    // The fetch draws what the controller holds before it asks.
    _fetch(false);
}

// Left to the member destructors, the lists would be released on the window's thread, which can
// take a while for thousands of series.
TestSeriesList::~TestSeriesList()
{
    _forgetDrawn();
}

void TestSeriesList::_forgetDrawn()
{
    if (m_drawn)
        freeOffThread(std::move(m_drawn->list));
    m_drawn.reset();
    freeOffThread(std::move(m_rowList));
    m_rowList = {};
}

// An empty result can also mean that another category's list has replaced this one in the
// controller.
QList<AllPaidTestData> TestSeriesList::packages() const
{
    return m_controller->paidTestListCategoryId == categoryId ? m_controller->paidTestList : QList<AllPaidTestData>();
}

QList<AllPaidTestData> TestSeriesList::_filtered(const QList<AllPaidTestData> &packages, int index)
{
    // "All" shares the list rather than copying every series.
    if (index != 1 && index != 2)
        return packages;
    QList<AllPaidTestData> kept;
    for (const AllPaidTestData &package : packages) {
        if (index == 1 && !package.purchase_or_not.value_or(false))
            continue;
        if (index == 2 && !TestSeriesRules::isFree(package))
            continue;
        kept.append(package);
    }
    return kept;
}

void TestSeriesList::setFilter(int index)
{
    m_filter = index;
    _render();
}

QCoro::Task<> TestSeriesList::forcedRefresh()
{
    auto fetchTask = _fetch(true);
    co_await std::move(fetchTask);
}

QCoro::Task<> TestSeriesList::_fetch(bool force)
{
    QPointer<TestSeriesList> self(this);
    // Raised before the first render, so that an empty list shows as loading and not as "No tests
    // available".
    m_fetching = true;
    _render();
    auto fetchAllPaidTestSeriesListTask = m_controller->fetchAllPaidTestSeriesList(categoryId, force);
    co_await std::move(fetchAllPaidTestSeriesListTask);
    // The page may have been closed during the wait, so no member is touched before this check.
    if (!self)
        co_return;
    // A change signalled while m_fetching was still true may have left the loading state up over
    // an empty result; this render replaces it.
    m_fetching = false;
    _render();
}

void TestSeriesList::_render()
{
    const QList<AllPaidTestData> all = packages();
    if (all.isEmpty() && (m_fetching || m_controller->isLoading)) {
        // Further renders during one load keep the loading state that is already up. m_list is
        // cleared because that state takes its place as the body, so the next drawing makes a new
        // list.
        if (!qobject_cast<LoadingState *>(body())) {
            m_list = nullptr;
            _forgetDrawn();
            setBody(new LoadingState(QStringLiteral("Loading test series")));
        }
        return;
    }
    Drawn drawn { all, m_filter, std::nullopt };
    // The failure matters when there is nothing to show; if a refresh fails while packages are
    // held, they stay on screen without it.
    if (all.isEmpty() && m_controller->paidTestListFailureCategoryId == categoryId)
        drawn.failure = m_controller->paidTestListFailure;
    if (m_list && m_drawn && drawn.same(*m_drawn))
        return;
    // _forgetDrawn clears m_drawn as well, so the new record has to be stored after it.
    _forgetDrawn();
    m_drawn = drawn;
    QPointer<TestSeriesList> self(this);
    if (!m_list) {
        m_list = new RefreshList([self]() -> QCoro::Task<> {
            if (self) {
                auto forcedRefreshTask = self->forcedRefresh();
                co_await std::move(forcedRefreshTask);
            }
        });
        m_list->setObjectName(QStringLiteral("testSeriesList"));
        setBody(m_list);
    }
    m_list->clear();
    m_list->setMargins(sc(14), sc(12), sc(14), sc(20));
    m_list->setSpacing(sc(10));
    // A failed fetch is said as such, never as "No tests available" or "0 series".
    if (drawn.failure) {
        m_list->addItem(new LoadFailedState(QStringLiteral("Could not load the test series"), *drawn.failure,
                            afterClick(this, [self] {
                                if (self)
                                    self->forcedRefresh();
                            })));
        // The panel keeps its own height; the space below stays empty.
        m_list->addStretch();
        return;
    }
    const QList<AllPaidTestData> shown = _filtered(all, m_filter);
    // The count is taken after filtering: with 12 packages of which 3 are enrolled, "Enrolled"
    // reads "3 series". The chips come before the empty checks, so a filter that matches nothing
    // can still be changed.
    m_list->addItem(new TestFilterChips({ QStringLiteral("All"), QStringLiteral("Enrolled"), QStringLiteral("Free") }, m_filter,
        [self](int index) {
            if (self)
                self->setFilter(index);
        },
        QStringLiteral("%1 series").arg(shown.size())));
    if (all.isEmpty()) {
        m_list->addItem(new EmptyState(QStringLiteral("No tests available"),
                            QStringLiteral("Try another category or refresh this test list."), KitIcon(IconName::assignment),
                            QStringLiteral("Retry"), afterClick(this, [this] { forcedRefresh(); })),
            1);
        return;
    }
    if (shown.isEmpty()) {
        m_list->addItem(new LearnEmptyCard(IconName::search, QStringLiteral("Nothing matches this filter"),
            QStringLiteral("Choose \"All\" to see every test series.")));
        m_list->addStretch();
        return;
    }
    // Rows are made as they come near the view: a category of thousands of series costs its screenful.
    m_rowList = shown;
    // Runs later, when the column wants a row, so it checks the page and the index against
    // m_rowList as it is then: _forgetDrawn may have emptied it.
    const auto make = [self](int index) -> QWidget * {
        if (!self || index >= self->m_rowList.size())
            return nullptr;
        const AllPaidTestData &package = self->m_rowList.at(index);
        LearnCourseRow::Inputs row;
        row.title = package.title.value_or(QString());
        row.image = package.image.value_or(QString());
        row.kindLabel = QStringLiteral("Mock test series");
        row.rating = package.avg_rating.value_or(QString());
        row.reviewCount = int(package.total_review.value_or(0));
        row.videoCount = 0;
        row.testCount = int(package.total_assign_test.value_or(0));
        row.pdfCount = int(package.total_pdf);
        row.price = package.price.value_or(QString());
        row.offerPrice = package.offer_price.value_or(QString());
        row.showPrice = package.show_price.value_or(1) == 1;
        row.enrolled = package.purchase_or_not.value_or(false);
        row.restricted = package.purchase_restricted;
        row.ctaText = QStringLiteral("Open test series");
        // The id is copied because package refers into m_rowList, which may be replaced before the
        // row is tapped.
        const qint64 id = package.id.value_or(0);
        row.onTap = [id] { PhonePages::push(new TestSeriesDetails(id), QStringLiteral("TestSeriesDetails")); };
        return new LearnCourseRow(row);
    };
    auto *rows = new LazyColumn(make, sc(10), sc(150));
    rows->setObjectName(QStringLiteral("testSeriesRows"));
    rows->reset(int(shown.size()));
    m_list->addItem(rows);
    m_list->addStretch();
}
