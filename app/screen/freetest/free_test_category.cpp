/*
 * Shows the free test categories as a grid and, once one is opened, a page listing its test
 * packages. The page keeps no list of its own: it reads the controller, which can hold another
 * category's packages, and redraws on each change signal. _render() picks one body out of loading,
 * failure, empty and list, in that order of checks. Rows are built on demand, and building one
 * also requests its reviews.
 */
#include "app/screen/freetest/free_test_category.h"

#include "app/controller/test_details_controller.h"
#include "app/screen/common/phone_pages.h"
#include "app/screen/freetest/free_test_series_details.h"
#include "app/screen/paid_courses/catalogue_frame.h"
#include "app/screen/paid_courses/learn_widgets.h"
#include "app/screen/paid_courses/learn_widgets_catalogue.h"
#include "app/widget/lazy_column.h"
#include "app/widget/load_failed_state.h"
#include "platform/state/controller_registry.h"

#include <QPointer>
#include <QScrollBar>

#include <cmath>

namespace {

// Scales a design size and rounds to the nearest pixel: at a scale of 1.25, 14 becomes 17.5 and
// then 18.
int sc(double value)
{
    return int(std::lround(value * learnScale()));
}

} // namespace

// ---- Grid ----

FreeTestCategory::FreeTestCategory(QWidget *parent)
    : KindCategoryGridScreen(QStringLiteral("free_test_series"),
          { QStringLiteral("Free tests"), QString(),
              { QStringLiteral("No categories found"),
                  QStringLiteral("Free test categories will appear here once available."), KitIcon(IconName::gridView) } },
          parent)
{
    start();
}

void FreeTestCategory::open(const CategoryData &category)
{
    // Without an id there is nothing to fetch packages by, so the tap does nothing.
    if (!category.id)
        return;
    PhonePages::push(new FreeTestPage(ControllerRegistry::instance().find<AllTestFreePackageController>(), *category.id,
                             category.title.value_or(QString())),
        QStringLiteral("FreeTestPage"));
}

// ---- Package list ----

FreeTestPage::FreeTestPage(AllTestFreePackageController *controller, qint64 category, const QString &name, QWidget *parent)
    : CatalogueFrame(parent)
    , categoryId(category)
    , categoryName(name)
    , m_controller(controller)
{
    // A name of only spaces counts as missing. The page is then titled "Free tests" and has no
    // second line.
    const bool named = !name.trimmed().isEmpty();
    const QString title = named ? name : QStringLiteral("Free tests");
    setAccessibleName(title);
    setAppBar(new LearnAppBar(title, named ? std::optional<QString>(QStringLiteral("Free test series")) : std::nullopt));
    // Connected before the fetch starts, so that no change it signals is missed.
    connect(m_controller, &Controller::changed, this, &FreeTestPage::_render);
    // The coroutine runs up to its first wait at once, so m_fetching is already set when _render()
    // follows and a pending load shows the spinner, not the empty card.
    _fetch();
    _render();
}

QList<AllTestData> FreeTestPage::packages() const
{
    // The controller's list counts only if it was loaded for this category; otherwise the page
    // acts as if it had none.
    return m_controller->allTestListCategoryId == categoryId ? m_controller->allTestList : QList<AllTestData>();
}

QPair<QString, int> FreeTestPage::_ratingOf(const AllTestData &package, const AllTestFreePackageController &controller)
{
    const qint64 id = package.id.value_or(0);
    // Reviews counted on the device win as soon as there is one: an average of 4.333 over 3
    // reviews gives "4.3" and 3. The id is checked first, so a package without one cannot pick up
    // figures stored under 0.
    if (package.id && controller.reviewCounts.value(id, 0) > 0)
        return { QString::number(controller.averageRatings.value(id, 0.0), 'f', 1), int(controller.reviewCounts.value(id)) };
    const QString rating = package.avg_rating.value_or(QString()).trimmed();
    // The server's rating is text and is shown as sent, apart from outer spaces; a missing or
    // blank one reads "0.0".
    return { rating.isEmpty() ? QStringLiteral("0.0") : rating, int(package.total_review.value_or(0)) };
}

QCoro::Task<> FreeTestPage::_fetch()
{
    QPointer<FreeTestPage> self(this);
    m_fetching = true;
    auto fetchAllTestSeriesListTask = m_controller->fetchAllTestSeriesList(categoryId);
    co_await std::move(fetchAllTestSeriesListTask);
    if (!self)
        co_return;
    // Cleared before drawing, since an empty list would otherwise keep the spinner. This extra
    // draw is needed because a change signalled during the fetch still found the flag set.
    m_fetching = false;
    _render();
}

void FreeTestPage::_render()
{
    const QList<AllTestData> list = packages();
    // The spinner is only for a page with nothing to show; during a reload, rows already held stay
    // visible.
    if (list.isEmpty() && (m_fetching || m_controller->isLoading)) {
        // Change signals can repeat while loading, so a spinner that is already up is kept instead
        // of being rebuilt.
        if (!qobject_cast<RefreshList *>(body()) || body()->objectName() != QLatin1String("loading")) {
            auto *spinner = new RefreshList({});
            spinner->setObjectName(QStringLiteral("loading"));
            spinner->addItem(CatalogueParts::centredSpinner(), 1);
            setBody(spinner);
        }
        return;
    }
    // Each review count that arrives rebuilds the rows: the list keeps its place.
    auto *previous = qobject_cast<RefreshList *>(body());
    // Read before setBody() replaces the old list; a body of another kind gives 0.
    const int offset = previous ? previous->verticalScrollBar()->value() : 0;
    // A failed load is said as such, never as "No free tests yet".
    if (list.isEmpty() && m_controller->listFailure && m_controller->listFailureOf == categoryId) {
        // The retry button can outlive the page's interest in it, so the click checks the page
        // before it fetches again.
        QPointer<FreeTestPage> self(this);
        setBody(LoadFailedState::asBody(QStringLiteral("Could not load the free tests"), *m_controller->listFailure,
            afterClick(this, [self] {
                if (self)
                    auto fetching = self->_fetch();
            })));
        return;
    }
    // Reached only when no load is running and none failed for this category, so the list really
    // came back empty.
    if (list.isEmpty()) {
        auto *empty = new LearnEmptyCard(IconName::assignment, QStringLiteral("No free tests yet"),
            QStringLiteral("Free test series will appear here once Admin publishes them."));
        auto *scroll = new RefreshList({});
        scroll->setMargins(sc(14), sc(12), sc(14), sc(20));
        scroll->addItem(empty);
        scroll->addStretch();
        setBody(scroll);
        return;
    }
    auto *scroll = new RefreshList({});
    scroll->setObjectName(QStringLiteral("freeTestList"));
    scroll->setMargins(sc(14), sc(12), sc(14), sc(20));
    scroll->setSpacing(sc(10));
    // Rows are made as they come near the view: a category of thousands of series costs its screenful.
    QPointer<FreeTestPage> self(this);
    // Holds its own copy of the list, so the indexes keep matching the count given to reset() even
    // if the controller loads another category before a row is made.
    const auto make = [self, list](int index) -> QWidget * {
        if (!self || index >= list.size())
            return nullptr;
        const AllTestData &package = list.at(index);
        LearnCourseRow::Inputs row;
        row.title = package.title.value_or(QString());
        row.image = package.image.value_or(QString());
        row.kindLabel = QStringLiteral("Free tests");
        const auto [rating, count] = _ratingOf(package, *self->m_controller);
        row.rating = rating;
        row.reviewCount = count;
        row.testCount = int(package.total_assign_test.value_or(0));
        row.showPrice = false;
        // Copied out because the tap comes long after this call, when the reference to the package
        // is no longer in scope.
        const qint64 id = package.id.value_or(0);
        // Its reviews are asked when the row is first made; the figures replace the server's when they come.
        if (package.id)
            self->m_controller->fetchReviewsOf(*package.id);
        row.onTap = [id] { PhonePages::push(new FreeTestSeriesDetails(id), QStringLiteral("FreeTestSeriesDetails")); };
        return new LearnCourseRow(row);
    };
    auto *rows = new LazyColumn(make, sc(10), sc(150));
    rows->setObjectName(QStringLiteral("freeTestRows"));
    rows->reset(int(list.size()));
    scroll->addItem(rows);
    scroll->addStretch();
    setBody(scroll);
    // Restores the reading position last, once the new list is in place; the scroll bar limits the
    // value to its range.
    scroll->verticalScrollBar()->setValue(offset);
}
