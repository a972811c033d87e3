/*
 * Checks the ebooks page: which ebook is selected, how the detail card decides between locked and
 * owned, and how its files open in the PDF viewer. Most tests write the controller's two lists
 * directly and emit its change signal, so no request is needed; the refresh test goes through the
 * fake backend instead. The fixture has to exist before the lists are set, and the lists are
 * usually set before the page is opened. Small helpers build the models and read back what the
 * rows and the card show.
 */
#include "layout_checks.h"
#include "shell_fixture.h"
#include "themed_shell_support.h"
#include "test_helpers.h"
#include "test_registry.h"

#include "app/controller/ebook_controller.h"
#include "app/desktop/shell/library/desktop_ebooks_page.h"
#include "app/desktop/media/desktop_pdf_viewer.h"
#include "app/widget/kit/label.h"
#include "app/widget/lazy_column.h"
#include "platform/state/controller_registry.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

namespace {

// Leaving out purchased keeps the flag unset, which is a different case from an explicit false.
// The short description differs from the subject, so a title taken from the wrong field would
// show.
EbookModel ebook(qint64 id, const QString &subject, std::optional<bool> purchased = std::nullopt)
{
    EbookModel model;
    model.id = id;
    model.subject = subject;
    model.short_desc = subject + QStringLiteral(" notes");
    model.purchase_or_not = purchased;
    return model;
}

// A missing title or address (nullopt) and a blank one are separate cases, and the tests use both.
FileList file(std::optional<QString> title, std::optional<QString> address)
{
    FileList entry;
    entry.title = std::move(title);
    entry.file = std::move(address);
    return entry;
}

// The id is that of the ebook it belongs to: the page joins the two lists by it, not by position.
EbookPurchasesModel purchase(qint64 id, const QList<FileList> &files)
{
    EbookPurchasesModel record;
    record.id = id;
    record.file_list = files;
    return record;
}

// Looked up afresh on each call, and the callers use the result without a null check, so a
// controller must be registered by then. The tests create their fixture first for that reason.
EbookController *ebooks()
{
    return ControllerRegistry::instance().find<EbookController>();
}

// Both lists are replaced before the one signal goes out, so that the page does not redraw with
// new ebooks and old purchases. Calling it without purchased clears the earlier purchase records.
void setLists(const QList<EbookModel> &list, const QList<EbookPurchasesModel> &purchased = {})
{
    ebooks()->ebookList = list;
    ebooks()->purchasedEbookList = purchased;
    emit ebooks()->changed();
}

DesktopEbooksPage *openPage(ShellFixture &f)
{
    auto *page = new DesktopEbooksPage;
    f.show(page, QStringLiteral("/ebooks"));
    return page;
}

// One flag for each row that is currently made, in row order. With a long list that is only the
// part near the view.
QList<bool> highlighted(DesktopEbooksPage *page)
{
    QList<bool> out;
    for (auto *row : page->rows())
        out << row->isSelected();
    return out;
}

QString detailTitle(DesktopEbooksPage *page)
{
    return page->detailCard()->titleLabel()->text();
}

QString detailSubtitle(DesktopEbooksPage *page)
{
    return page->detailCard()->subtitleLabel()->text();
}

} // namespace

class EbooksPageTest : public QObject
{
    Q_OBJECT
private slots:
    // The title is the trimmed subject, else the trimmed short description, else the word "Ebook".
    // Text of spaces alone counts as missing: "   " with "  Modern History  " gives "Modern
    // History".
    void displayTitle_data()
    {
        QTest::addColumn<std::optional<QString>>("subject");
        QTest::addColumn<std::optional<QString>>("shortDesc");
        QTest::addColumn<QString>("expected");
        QTest::newRow("subject") << std::optional<QString>("  Polity  ") << std::optional<QString>("x") << "Polity";
        QTest::newRow("blank subject") << std::optional<QString>("   ") << std::optional<QString>("  Modern History  ")
                                       << "Modern History";
        QTest::newRow("nothing") << std::optional<QString>() << std::optional<QString>(" ") << "Ebook";
    }
    void displayTitle()
    {
        QFETCH(std::optional<QString>, subject);
        QFETCH(std::optional<QString>, shortDesc);
        QFETCH(QString, expected);
        EbookModel model;
        model.subject = subject;
        model.short_desc = shortDesc;
        QCOMPARE(DesktopEbooksPage::_ebookTitle(model), expected);
    }

    void firstEbookIsSelectedThenAVanishedSelectionShowsTheFirst()
    {
        ThemedShellFixture f;
        setLists({ ebook(1, "Polity"), ebook(2, "Economy"), ebook(3, "Geography") });
        auto *page = openPage(f);
        // Nothing was clicked: the page picks the first ebook by itself when it has none selected.
        QCOMPARE(page->selectedId(), std::optional<qint64>(1));
        QCOMPARE(highlighted(page), (QList<bool> { true, false, false }));
        QCOMPARE(detailTitle(page), QStringLiteral("Polity"));

        page->rows()[2]->click();
        QCOMPARE(page->selectedId(), std::optional<qint64>(3));
        QCOMPARE(highlighted(page), (QList<bool> { false, false, true }));
        QCOMPARE(detailTitle(page), QStringLiteral("Geography"));

        // A refresh no longer lists it: the first is shown, but no row claims the selection.
        setLists({ ebook(1, "Polity"), ebook(2, "Economy") });
        // The selected id outlives the refresh, while the card falls back to the first ebook. Rows
        // are highlighted by comparing ids, and neither 1 nor 2 equals 3, so both stay plain.
        QCOMPARE(page->selectedId(), std::optional<qint64>(3));
        QCOMPARE(detailTitle(page), QStringLiteral("Polity"));
        QCOMPARE(highlighted(page), (QList<bool> { false, false }));
    }

    // Guards the lazy list: the number of row widgets must follow the height of the view, not the
    // length of the list, while selection and ownership still work for a row at the far end.
    void tenThousandEbooksMakeOnlyTheRowsNearTheView()
    {
        ThemedShellFixture f;
        QList<EbookModel> many;
        QList<EbookPurchasesModel> bought;
        for (int i = 1; i <= 10000; ++i) {
            many << ebook(i, QStringLiteral("Ebook %1").arg(i));
            // The even ids get a record without files, so they count as owned and show zero PDF
            // files.
            if (i % 2 == 0)
                bought << purchase(i, {});
        }
        setLists(many, bought);
        auto *page = openPage(f);
        LazyColumn *list = page->list();
        QVERIFY(list);
        QTRY_VERIFY(!page->rows().isEmpty());
        auto *scroll = page->findChild<QScrollArea *>(QStringLiteral("ebooksList"));
        QVERIFY(scroll);
        // Rows that fit in the view, with 10 added to each row's height, plus one for a row cut
        // off at the edge. A view of 600 with rows of 90 gives 600 / 100 + 1 = 7, so at most 15
        // rows may exist at the top of the list.
        const int perScreen = scroll->viewport()->height() / (page->rows().first()->height() + 10) + 1;
        // The screen below the view is made in the turns after the first.
        QTRY_VERIFY(list->row(perScreen + 1));
        // The count is taken after the layout has settled, since rows may still be added while it
        // is moving.
        QVERIFY(LayoutChecks::settle(page));
        QVERIFY2(list->madeCount() <= 2 * perScreen + 1, qPrintable(QString::number(list->madeCount())));
        // Each row finds its purchase record by id: the even ones are owned.
        QVERIFY(findByText(page->rows()[0], QStringLiteral("Purchase from app")));
        QVERIFY(findByText(page->rows()[1], QStringLiteral("Unlocked")));

        // At the end of the list: its last rows are made, the first ones dropped.
        // (the list's height settles as rows are measured, so the end is looked for again each turn)
        QScrollBar *bar = scroll->verticalScrollBar();
        // The maximum is read again on each try because it changes as rows are measured; one jump
        // to an early maximum could stop short of the last row. row() gives null for a row that is
        // not made.
        const auto atTheEnd = [&] {
            bar->setValue(bar->maximum());
            return list->row(9999) != nullptr;
        };
        QTRY_VERIFY(atTheEnd());
        QVERIFY(!list->row(0));
        // Away from the top there can be rows above the view as well as below it, hence about
        // three screens here in place of two. With 7 per screen the limit is 23.
        QVERIFY(page->rows().size() <= 3 * perScreen + 2);
        // The last made row is index 9999, which is id 10000. That id is even, so it is owned and
        // the card counts its files, here zero.
        page->rows().last()->click();
        QCOMPARE(page->selectedId(), std::optional<qint64>(10000));
        QCOMPARE(detailTitle(page), QStringLiteral("Ebook 10000"));
        QCOMPARE(detailSubtitle(page), QStringLiteral("0 PDF files available"));
    }

    // Covers two kinds of empty: no ebook was ever selected, and the list became empty while an id
    // was selected. The list text is the same, but the card and the panel below it differ.
    void emptyListTexts()
    {
        ThemedShellFixture f;
        setLists({});
        auto *page = openPage(f);
        QVERIFY(findByText(page, QStringLiteral("No ebooks loaded")));
        QVERIFY(findByText(page, QStringLiteral("Refresh to sync available study material.")));
        QCOMPARE(detailTitle(page), QStringLiteral("Select an ebook"));
        QCOMPARE(detailSubtitle(page), QStringLiteral("Locked on Windows until purchased from mobile app"));
        QVERIFY(findByText(page, QStringLiteral("No ebook selected")));

        // With an id selected, an empty list shows an empty e-book, locked.
        setLists({ ebook(4, "Ethics") });
        // The first list that is not empty selects its first ebook, even though the page was
        // opened before it came.
        QCOMPARE(page->selectedId(), std::optional<qint64>(4));
        // The id 4 stays selected but no longer matches an entry, so the card uses the fallback
        // title "Ebook" and says locked rather than asking for a selection.
        setLists({});
        QVERIFY(findByText(page, QStringLiteral("No ebooks loaded")));
        QCOMPARE(detailTitle(page), QStringLiteral("Ebook"));
        QCOMPARE(detailSubtitle(page), QStringLiteral("Locked on Windows until purchased from mobile app"));
        QVERIFY(findByText(page, QStringLiteral("Ebook locked")));
    }

    void lockedEbookShowsThePurchasePanel()
    {
        ThemedShellFixture f;
        // The only purchase record is for id 9. It must not unlock id 5, which would happen if the
        // page merely looked for a record of any kind.
        setLists({ ebook(5, "Current Affairs 2026", false) }, { purchase(9, { file("Other", "https://x/o.pdf") }) });
        auto *page = openPage(f);
        QCOMPARE(detailSubtitle(page), QStringLiteral("Locked on Windows until purchased from mobile app"));
        QVERIFY(findByText(page, QStringLiteral("Ebook locked")));
        QVERIFY(findByText(page,
            QStringLiteral("Current Affairs 2026 is visible here. To unlock and access it on Windows, purchase it from "
                           "the mobile app first.")));
        QVERIFY(findByText(page->rows()[0], QStringLiteral("Purchase from app")));
        QVERIFY(page->fileCards().isEmpty());
    }

    void purchaseRecordUnlocksAndFilesOpenTheViewer()
    {
        ThemedShellFixture f;
        // Three kinds of file: complete, with a blank address, and without a title. All three get
        // a card, and the subtitle counts all three.
        const QList<FileList> files { file("Chapter 1", "https://cdn.example/c1.pdf"), file("Chapter 2", "  "),
            file(std::nullopt, "https://cdn.example/c3.pdf") };
        // The first ebook carries the flag false and still has a purchase record; the record wins
        // and unlocks it. The second has neither flag nor record and stays locked.
        setLists({ ebook(1, "Polity", false), ebook(2, "Economy") }, { purchase(1, files) });
        auto *page = openPage(f);
        QCOMPARE(detailSubtitle(page), QStringLiteral("3 PDF files available"));
        QVERIFY(findByText(page->rows()[0], QStringLiteral("Unlocked")));
        QVERIFY(findByText(page->rows()[1], QStringLiteral("Purchase from app")));
        QCOMPARE(page->fileCards().size(), 3);
        // An untitled file is named by its position counted from one, so index 2 becomes "PDF 3".
        QCOMPARE(page->fileCards()[2]->title(), QStringLiteral("PDF 3"));

        const int depth = f.nav->depth();
        // Without an address nothing opens.
        page->fileCards()[1]->click();
        QCOMPARE(f.nav->depth(), depth);

        page->fileCards()[2]->click();
        auto *viewer = qobject_cast<DesktopPdfViewerScreen *>(f.nav->currentPage());
        QVERIFY(viewer);
        // The viewer's title falls back to the ebook's subject when the file has none, not to the
        // "PDF 3" of the card. A file with its own title keeps it, as the last check with "Chapter
        // 1" shows.
        QCOMPARE(viewer->title, QStringLiteral("Polity"));
        QCOMPARE(viewer->url, QStringLiteral("https://cdn.example/c3.pdf"));
        QCOMPARE(viewer->courseName, QStringLiteral("Polity"));
        QCOMPARE(viewer->topicName, std::nullopt);
        QCOMPARE(viewer->subTopicName, QStringLiteral("General"));
        QCOMPARE(viewer->localPath, std::nullopt);

        // The first viewer has to be left before the next click, or currentPage() could still be
        // the old one and the title check would look at the wrong viewer.
        f.nav->back();
        page->fileCards()[0]->click();
        viewer = qobject_cast<DesktopPdfViewerScreen *>(f.nav->currentPage());
        QVERIFY(viewer);
        QCOMPARE(viewer->title, QStringLiteral("Chapter 1"));
    }

    // Owned and having files are separate: with the flag and a record but an empty file list, the
    // page says that no files were found instead of showing the purchase panel.
    void ownedWithoutFilesShowsNoFiles()
    {
        ThemedShellFixture f;
        setLists({ ebook(1, "Polity", true) }, { purchase(1, {}) });
        auto *page = openPage(f);
        QCOMPARE(detailSubtitle(page), QStringLiteral("0 PDF files available"));
        QVERIFY(findByText(page, QStringLiteral("No PDF files found")));
        QVERIFY(findByText(page, QStringLiteral("This purchased ebook has no readable files yet.")));
    }

    void refreshAsksForBothLists()
    {
        ThemedShellFixture f;
        f.routePriming();
        f.backend.onJson("*", "/api/ebook-list",
            envelope(200,
                Json { { "data", Json::array({ Json { { "id", 11 }, { "subject", "Art and Culture" } } }) },
                    { "total", 1 } }));
        auto *page = openPage(f);
        // The page starts with an empty list here, so the row that appears later can only come
        // from the refresh.
        QVERIFY(findByText(page, QStringLiteral("No ebooks loaded")));
        clickWidget(findByText(page, QStringLiteral("Refresh")));
        QTRY_COMPARE(page->rows().size(), 1);
        // The purchases are asked for exactly once, alongside the ebook list. Both checks wait,
        // because the answers arrive through the event loop.
        QTRY_COMPARE(f.backend.requestsTo(QStringLiteral("/api/purchase-ebook-list")).size(), 1);
        QCOMPARE(detailTitle(page), QStringLiteral("Art and Culture"));
    }
};

KESTOVAR_TEST(EbooksPageTest)

#include "ebooks_test.moc"
