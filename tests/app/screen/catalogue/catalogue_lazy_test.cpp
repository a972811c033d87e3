// Every catalogue grid and list makes its tiles and rows as they come near the view. Over one table of
// the screens: a long reply shows its items in the reply's order with their titles as reader names, Tab
// walks them in that order, tiles far from the view are not made, and the last item is reached by
// scrolling.

#include "phone_grab_scope.h"
#include "shell_fixture.h"
#include "test_helpers.h"
#include "test_registry.h"

#include "app/controller/allcoursesvideocontroller/categorycontroller.h"
#include "app/controller/test_details_controller.h"
#include "app/screen/all_pdf_screen/ebook_file_list.h"
#include "app/screen/content_library/content_library_screen.h"
#include "app/screen/ebook/ebook_category.h"
#include "app/screen/freetest/free_test_category.h"
#include "app/screen/freevideocourses/free_all_courses.h"
#include "app/screen/paid_courses/category_product_list.h"
#include "app/screen/paid_courses/paid_courses.h"
#include "app/screen/paid_courses/subjectlist_data.h"
#include "app/screen/paid_test_series_list/test_category.h"
#include "app/screen/test_batch_courses/test_batch_category.h"
#include "platform/state/controller_registry.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <functional>

namespace {

constexpr int kItems = 120;

Json items()
{
    Json list = Json::array();
    for (int i = 0; i < kItems; ++i)
        list.push_back(Json { { "id", i + 1 }, { "title", "Item " + std::to_string(i + 1) }, { "price", "100" } });
    return list;
}

// Every catalogue route answers the same long list, in the shape that route has.
void routeLongLists(FakeBackend &backend)
{
    backend.onJson("*", QStringLiteral("/api/category-get-ac-package"), envelope(200, items()));
    backend.onJson("*", QStringLiteral("/api/all-video-package"), envelope(200, Json { { "video_package", items() } }));
    backend.onJson(
        "*", QStringLiteral("/api/all-test-batch-video-package"), envelope(200, Json { { "video_package", items() } }));
    backend.onJson(
        "*", QStringLiteral("/api/all-free-video-package"), envelope(200, Json { { "video_package_free", items() } }));
    backend.onJson("*", QStringLiteral("/api/all-paid-test-series-package"), envelope(200, items()));
    backend.onJson("*", QStringLiteral("/api/all-free-test-series-package"), envelope(200, items()));
    // A content library of folders only, and one of resources only (one link each, named as the item).
    backend.onJson("*", QStringLiteral("/api/content-libraries/folders"),
        envelope(200, Json { { "library", Json { { "title", "Notes" }, { "slug", "folders" } } }, { "folders", items() } }));
    Json resources = Json::array();
    for (const Json &item : items()) {
        resources.push_back(Json { { "title", item["title"] },
            { "resources", Json::array({ Json { { "type", "link" }, { "title", item["title"] }, { "url", "https://example.com/" } } }) } });
    }
    backend.onJson("*", QStringLiteral("/api/content-libraries/resources"),
        envelope(200, Json { { "library", Json { { "title", "Notes" }, { "slug", "resources" } } }, { "items", resources } }));
    backend.onJson("*", QStringLiteral("/api/sub-topic-get"), envelope(200, items()));
    // No review counts: each one that arrives redraws the free tests' rows.
    backend.onJson("*", QStringLiteral("/api/review-get"), envelope(500, nullptr));
}

using Make = std::function<QWidget *()>;
using Held = std::function<const void *()>;

// The item a widget stands for ("Item 7" → 7), read from its reader name; 0 for none.
int itemOf(const QWidget *widget)
{
    const QString name = widget->accessibleName();
    if (!name.startsWith(QLatin1String("Item ")))
        return 0;
    return name.mid(5).toInt();
}

// The tiles or rows shown for items, in the order they lie on screen (top to bottom, left to right).
QList<QWidget *> itemWidgets(QWidget *page)
{
    QList<QWidget *> found;
    for (QWidget *widget : page->findChildren<QWidget *>()) {
        if (widget->isVisible() && itemOf(widget) > 0 && (widget->focusPolicy() & Qt::TabFocus))
            found << widget;
    }
    std::sort(found.begin(), found.end(), [page](QWidget *a, QWidget *b) {
        const QPoint pa = a->mapTo(page, QPoint());
        const QPoint pb = b->mapTo(page, QPoint());
        return pa.y() != pb.y() ? pa.y() < pb.y() : pa.x() < pb.x();
    });
    return found;
}

// The item widget that holds the keyboard focus now (0 for none).
int focusedItem(QWidget *page)
{
    for (QWidget *widget = page->window()->focusWidget(); widget && widget != page; widget = widget->parentWidget()) {
        if (itemOf(widget) > 0)
            return itemOf(widget);
    }
    return 0;
}

} // namespace

Q_DECLARE_METATYPE(Make)
Q_DECLARE_METATYPE(Held)

class CatalogueLazyTest : public QObject
{
    Q_OBJECT
private slots:
    void longRepliesShowTheirItemsInOrder_data()
    {
        QTest::addColumn<Make>("make");
        QTest::newRow("paid course categories") << Make([] { return new PaidCourses; });
        QTest::newRow("free course categories") << Make([] { return new FreeAllCourses; });
        QTest::newRow("test batch categories") << Make([] { return new TestBatchCategory; });
        QTest::newRow("test series categories") << Make([] { return new TestCategory; });
        QTest::newRow("free test categories") << Make([] { return new FreeTestCategory; });
        QTest::newRow("e-book categories") << Make([] { return new EbookCategory; });
        QTest::newRow("paid courses of a category")
            << Make([] { return new CategoryProductList(1, QStringLiteral("Banking")); });
        QTest::newRow("free courses of a category")
            << Make([] { return new FreeCoursesDetails(1, QStringLiteral("Banking")); });
        QTest::newRow("test batches of a category")
            << Make([] { return new CategoryProductTestBatch(1, QStringLiteral("Banking")); });
        QTest::newRow("test series of a category")
            << Make([] { return new TestSeriesList(1, QStringLiteral("Banking")); });
        QTest::newRow("sub-topics of a subject") << Make([] {
            return new SubjectListData(1, 1, QStringLiteral("Polity"), QStringLiteral("Banking"));
        });
        QTest::newRow("files of a book") << Make([] {
            QList<FileList> files;
            for (int i = 0; i < kItems; ++i)
                files.append(FileList { QStringLiteral("Item %1").arg(i + 1), QStringLiteral("https://example.com/%1.pdf").arg(i) });
            return EbookFileList::fromArguments(EbookFileList::arguments(files, QStringLiteral("Polity")));
        });
        QTest::newRow("content library folders")
            << Make([] { return new ContentLibraryScreen(QStringLiteral("folders"), QStringLiteral("Notes")); });
        QTest::newRow("content library resources")
            << Make([] { return new ContentLibraryScreen(QStringLiteral("resources"), QStringLiteral("Notes")); });
        QTest::newRow("free tests of a category") << Make([] {
            return new FreeTestPage(ControllerRegistry::instance().find<AllTestFreePackageController>(), 1,
                QStringLiteral("Banking"));
        });
    }

    void longRepliesShowTheirItemsInOrder()
    {
        QFETCH(Make, make);
        ShellFixture f;
        const PhoneGrabScope phone(f.root.get(), false);
        f.storeToken(QStringLiteral("tok-1"));
        routeLongLists(f.backend);
        QWidget *page = make();
        f.show(page, QStringLiteral("page"));
        QTRY_VERIFY(!itemWidgets(page).isEmpty());
        QTest::qWait(100); // the slices around the view

        // The screenful and a little more: the first items in order, the far ones not made.
        QList<QWidget *> shown = itemWidgets(page);
        QVERIFY2(shown.size() < kItems / 2, qPrintable(QString::number(shown.size())));
        for (int i = 0; i < shown.size(); ++i)
            QCOMPARE(shown[i]->accessibleName(), QStringLiteral("Item %1").arg(i + 1));

        // Tab goes from each item to the next.
        shown.first()->setFocus(Qt::TabFocusReason);
        QCOMPARE(focusedItem(page), 1);
        for (int expected = 2; expected <= 6; ++expected) {
            int item = focusedItem(page);
            // Parts inside a row (a price, a button) may take the focus on the way.
            for (int step = 0; step < 6 && item == expected - 1; ++step) {
                QTest::keyClick(page->window()->focusWidget(), Qt::Key_Tab);
                item = focusedItem(page);
            }
            QCOMPARE(item, expected);
        }

        // Scrolled to the end: the last items are made, the first ones dropped.
        page->window()->focusWidget()->clearFocus();
        auto *scroll = page->findChild<QScrollArea *>();
        QVERIFY(scroll);
        QScrollBar *bar = scroll->verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 0);
        for (int i = 0; i < 40 && !itemWidgets(page).isEmpty() && itemOf(itemWidgets(page).constLast()) < kItems; ++i) {
            bar->setValue(bar->maximum());
            QTest::qWait(30);
        }
        QTest::qWait(300); // the slices around the view again
        shown = itemWidgets(page);
        QCOMPARE(itemOf(shown.constLast()), kItems);
        QVERIFY(itemOf(shown.constFirst()) > 1);
        for (int i = 1; i < shown.size(); ++i)
            QCOMPARE(itemOf(shown[i]), itemOf(shown[i - 1]) + 1);
    }
    // A grid or list opened again shows what its controller holds and refreshes it in the background.
    // A refresh that brings the same items keeps what is shown as it is, scrolled where it was.
    void sameItemsRefreshKeepsTheListAndItsPlace_data()
    {
        QTest::addColumn<Make>("make");
        QTest::addColumn<QString>("path");
        // The data of the list the controller holds: another once the refresh has replaced it.
        QTest::addColumn<Held>("held");
        const QString categories = QStringLiteral("/api/category-get-ac-package");
        const Held heldCategories = [] { return ControllerRegistry::instance().find<CategoryController>()->categories.constData(); };
        QTest::newRow("paid course categories") << Make([] { return new PaidCourses; }) << categories << heldCategories;
        QTest::newRow("free course categories") << Make([] { return new FreeAllCourses; }) << categories << heldCategories;
        QTest::newRow("e-book categories") << Make([] { return new EbookCategory; }) << categories << heldCategories;
        QTest::newRow("test series of a category")
            << Make([] { return new TestSeriesList(1, QStringLiteral("Banking")); })
            << QStringLiteral("/api/all-paid-test-series-package") << Held([] {
                   return ControllerRegistry::instance().find<AllPaidTestPackageController>()->paidTestList.constData();
               });
    }
    void sameItemsRefreshKeepsTheListAndItsPlace()
    {
        QFETCH(Make, make);
        QFETCH(QString, path);
        QFETCH(Held, held);
        ShellFixture f;
        const PhoneGrabScope phone(f.root.get(), false);
        f.storeToken(QStringLiteral("tok-1"));
        routeLongLists(f.backend);
        QWidget *first = make();
        f.show(first, QStringLiteral("page"));
        QTRY_VERIFY(!itemWidgets(first).isEmpty());
        f.nav->back();

        FakeResponse refresh = FakeResponse::json(envelope(200, items()));
        refresh.hold = true;
        f.backend.on("*", path, refresh);
        QWidget *page = make();
        f.show(page, QStringLiteral("page"));
        QTRY_VERIFY(!itemWidgets(page).isEmpty());
        QTRY_COMPARE(f.backend.heldCount(), 1);
        auto *scroll = page->findChild<QScrollArea *>();
        QVERIFY(scroll);
        QScrollBar *bar = scroll->verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 0);
        bar->setValue(bar->maximum() / 2);
        const int scrolled = bar->value();
        // The first item wholly in view.
        const auto firstInView = [page, scroll]() -> QWidget * {
            for (QWidget *item : itemWidgets(page)) {
                if (item->mapTo(scroll->viewport(), QPoint()).y() >= 0)
                    return item;
            }
            return nullptr;
        };
        QTRY_VERIFY(firstInView() && itemOf(firstInView()) > 1);
        const QPointer<QWidget> seen = firstInView();
        const int seenItem = itemOf(seen);

        const void *before = held();
        f.backend.releaseHeld();
        // The refresh's equal copy has replaced what the controller held.
        QTRY_VERIFY(held() != before);
        QCoreApplication::processEvents();
        QCOMPARE(page->findChild<QScrollArea *>(), scroll);
        QCOMPARE(bar->value(), scrolled);
        QVERIFY(seen);
        QCOMPARE(firstInView(), seen.data());
        QCOMPARE(itemOf(seen), seenItem);
    }
};

KESTOVAR_TEST(CatalogueLazyTest)
#include "catalogue_lazy_test.moc"
