#include "app/desktop/kit/desktop_lazy_grid.h"
#include "test_registry.h"

#include <QApplication>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QThread>
#include <QVBoxLayout>

#include <cmath>
#include <memory>

namespace {

constexpr int tileHeight = 100;
constexpr int gap = 10;

// A scroll area 400 x 600 holding a button, the grid (two columns of tiles with an "Open n" button
// each) and another button.
struct GridFixture {
    std::unique_ptr<QScrollArea> area = std::make_unique<QScrollArea>();
    DesktopLazyGrid *grid = nullptr;

    // makeMs: how long making one tile takes.
    explicit GridFixture(int count, int makeMs = 0)
    {
        auto *content = new QWidget;
        auto *column = new QVBoxLayout(content);
        column->addWidget(new QPushButton(QStringLiteral("Before")));
        auto measure = [](int width) {
            return DesktopLazyGrid::Tiles { 2, QSizeF((width - gap) / 2.0, tileHeight), gap };
        };
        auto make = [makeMs](int index) {
            if (makeMs > 0)
                QThread::msleep(makeMs);
            auto *tile = new QWidget;
            tile->setObjectName(QStringLiteral("tile %1").arg(index));
            auto *layout = new QVBoxLayout(tile);
            layout->addWidget(new QPushButton(QStringLiteral("Open %1").arg(index)));
            return tile;
        };
        grid = new DesktopLazyGrid(measure, make);
        column->addWidget(grid);
        column->addWidget(new QPushButton(QStringLiteral("After")));
        column->addStretch(1);
        area->setWidgetResizable(true);
        area->setWidget(content);
        area->resize(400, 600);
        grid->setCount(count);
        area->show();
        QApplication::setActiveWindow(area.get());
        QVERIFY(QTest::qWaitForWindowExposed(area.get()));
    }

    QScrollBar *bar() const { return area->verticalScrollBar(); }

    // Lets the grid make the tiles around the view, a few per turn of the event loop.
    static void settle()
    {
        for (int turn = 0; turn < 50; ++turn)
            QCoreApplication::processEvents();
    }

    // Scrolls so that row is at the top of the view.
    void scrollToRow(int row) const
    {
        bar()->setValue(grid->y() + row * (tileHeight + gap));
        settle();
    }

    QPushButton *button(int index) const
    {
        QWidget *tile = grid->tile(index);
        return tile ? tile->findChild<QPushButton *>() : nullptr;
    }

    // The indexes of the tiles made, in order.
    QList<int> made() const
    {
        QList<int> indexes;
        for (int i = 0; i < grid->count(); ++i) {
            if (grid->tile(i))
                indexes << i;
        }
        return indexes;
    }
};

QString focusedText(const QWidget *window)
{
    auto *button = qobject_cast<QPushButton *>(window->focusWidget());
    return button ? button->text() : QString();
}

} // namespace

class LazyGridTest : public QObject
{
    Q_OBJECT
private slots:
    // A long list is as tall as all its tiles, but only the tiles near the view exist; they lie where
    // a grid of every tile would put them, and scrolling makes and drops them.
    void makesOnlyTheTilesNearTheView()
    {
        GridFixture f(1000);
        f.settle();
        QCOMPARE(f.grid->height(), int(std::ceil(500 * tileHeight + 499 * gap)));
        // The view is 600 high: it and 600 below reach row 10.
        QCOMPARE(f.made().first(), 0);
        QVERIFY2(f.made().size() <= 24, qPrintable(QString::number(f.made().size())));
        QVERIFY(!f.grid->tile(999));
        for (int index : f.made()) {
            QCOMPARE(f.grid->tile(index)->geometry(), f.grid->tileRect(index));
            QVERIFY(f.grid->tile(index)->isVisible());
        }
        QCOMPARE(f.grid->tileRect(3), QRectF(QPointF((f.grid->width() - gap) / 2.0 + gap, tileHeight + gap),
                                          QSizeF((f.grid->width() - gap) / 2.0, tileHeight))
                                          .toRect());

        f.bar()->setValue(f.bar()->maximum());
        f.settle();
        QVERIFY(f.grid->tile(999));
        QVERIFY(f.grid->tile(999)->isVisible());
        QVERIFY(!f.grid->tile(0));
        QVERIFY(f.made().size() <= 24);
        QCOMPARE(f.grid->tiles().size(), f.made().size());
    }

    // Tiles around the view are made a slice of time per turn of the event loop: after every turn the
    // tiles made lie where they belong, in list order, and the scroll position has not moved.
    void slicesKeepOrderAndScroll()
    {
        // Tiles that take a while to make, so the rows around the view take several turns.
        GridFixture f(300, 2);
        f.settle();
        f.bar()->setValue(f.grid->y() + 60 * (tileHeight + gap));
        const int scrolled = f.bar()->value();
        for (int turn = 0; turn < 100; ++turn) {
            QCoreApplication::processEvents();
            const QList<int> now = f.made();
            QCOMPARE(f.bar()->value(), scrolled);
            for (int index : now) {
                QCOMPARE(f.grid->tile(index)->geometry(), f.grid->tileRect(index));
                QVERIFY(f.grid->tile(index)->isVisible());
            }
            // The tiles made are one run around the view, nearest first.
            QCOMPARE(now.last() - now.first() + 1, now.size());
        }
        QVERIFY(f.grid->tile(120));
        QVERIFY(f.grid->tile(140));
        // Tab order follows the list however the slices fell.
        f.button(130)->setFocus();
        QTest::keyClick(f.area->focusWidget(), Qt::Key_Tab);
        QCOMPARE(focusedText(f.area.get()), QStringLiteral("Open 131"));
    }

    // A further page adds only height: the tiles made stay the same widgets, the scroll position and
    // the focus stay; the focused tile stays made when it is scrolled far away, and a shrink or a reset
    // drops what no longer exists.
    void growingKeepsTilesScrollAndFocus()
    {
        GridFixture f(200);
        f.scrollToRow(50);
        const QList<QWidget *> before = f.grid->tiles();
        QVERIFY(f.grid->tile(100));
        f.button(100)->setFocus();
        const int scrolled = f.bar()->value();
        const int madeBefore = f.grid->madeCount();

        f.grid->setCount(250);
        f.settle();
        QCOMPARE(f.grid->tiles(), before);
        QCOMPARE(f.grid->madeCount(), madeBefore);
        QCOMPARE(f.bar()->value(), scrolled);
        QCOMPARE(focusedText(f.area.get()), QStringLiteral("Open 100"));

        f.scrollToRow(0);
        QVERIFY(f.grid->tile(100));
        QVERIFY(!f.grid->tile(60));
        QCOMPARE(focusedText(f.area.get()), QStringLiteral("Open 100"));

        f.grid->setCount(5);
        QTRY_COMPARE(f.made(), QList<int>({ 0, 1, 2, 3, 4 }));
        f.grid->reset(3);
        QTRY_COMPARE(f.made(), QList<int>({ 0, 1, 2 }));
        QVERIFY(f.grid->tiles() != before.mid(0, 3));
    }

    // Tab and Shift+Tab walk the tiles in list order, across tiles made while the view follows the
    // focus, below and above the ones first made.
    void tabWalksTheTilesInOrder()
    {
        GridFixture f(400);
        f.scrollToRow(100);
        f.button(200)->setFocus();
        QCOMPARE(focusedText(f.area.get()), QStringLiteral("Open 200"));
        for (int i = 201; i <= 260; ++i) {
            QTest::keyClick(f.area->focusWidget(), Qt::Key_Tab);
            QCOMPARE(focusedText(f.area.get()), QStringLiteral("Open %1").arg(i));
        }
        f.scrollToRow(100);
        f.button(200)->setFocus();
        for (int i = 199; i >= 140; --i) {
            QTest::keyClick(f.area->focusWidget(), Qt::Key_Backtab);
            QCOMPARE(focusedText(f.area.get()), QStringLiteral("Open %1").arg(i));
        }
        // The button after the grid follows the last tile.
        f.bar()->setValue(f.bar()->maximum());
        QCoreApplication::processEvents();
        f.button(399)->setFocus();
        QTest::keyClick(f.area->focusWidget(), Qt::Key_Tab);
        QCOMPARE(focusedText(f.area.get()), QStringLiteral("After"));
    }
};

KESTOVAR_TEST(LazyGridTest)
#include "lazy_grid_test.moc"
