// Card shadows in a long scrolled column: set up only for cards shown, kept out of sight with their
// cards, and stacked once rather than on every move.

#include "app/widget/kit/shadow_underlay.h"
#include "test_registry.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

namespace {

// Counts how often the watched widgets were restacked.
struct RestackCounter : QObject {
    int restacks = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::ZOrderChange)
            ++restacks;
        return false;
    }
};

KitShadow soft()
{
    return { KitShadowLayer { QColor(0, 0, 0, 60), QPointF(0, 4), 12 } };
}

} // namespace

class ShadowUnderlayTest : public QObject
{
    Q_OBJECT
private slots:
    void followsOnlyTheCardsInSight()
    {
        QScrollArea area;
        area.setWidgetResizable(true);
        area.resize(320, 400);
        auto *content = new QWidget;
        auto *column = new QVBoxLayout(content);
        column->setSpacing(12);
        constexpr int cardCount = 80;
        QList<QWidget *> cards;
        QList<KitShadowUnderlay *> shadows;
        for (int i = 0; i < cardCount; ++i) {
            auto *card = new QWidget;
            card->setFixedHeight(80);
            shadows << new KitShadowUnderlay(card, soft(), 12);
            column->addWidget(card);
            cards << card;
        }
        // A card in a part never shown costs no shadow: its underlay waits off the surface.
        auto *folded = new QWidget;
        auto *foldedColumn = new QVBoxLayout(folded);
        auto *hiddenCard = new QWidget;
        hiddenCard->setFixedHeight(80);
        auto *hiddenShadow = new KitShadowUnderlay(hiddenCard, soft(), 12);
        foldedColumn->addWidget(hiddenCard);
        column->insertWidget(0, folded);
        folded->hide();
        area.setWidget(content);
        // As the phone lists have it: the content paints nothing, the viewport is the surface.
        content->setAutoFillBackground(false);
        area.show();
        QVERIFY(QTest::qWaitForWindowExposed(&area));
        QTRY_VERIFY(shadows.first()->isVisible());

        QWidget *viewport = area.viewport();
        QVERIFY(hiddenShadow->isHidden());
        QVERIFY(hiddenShadow->parentWidget() != viewport);

        RestackCounter counter;
        for (KitShadowUnderlay *shadow : shadows)
            shadow->installEventFilter(&counter);
        const auto checkSight = [&] {
            int seen = 0;
            for (int i = 0; i < cardCount; ++i) {
                const QRect card(cards[i]->mapTo(viewport, QPoint(0, 0)), cards[i]->size());
                const bool inSight = card.adjusted(-30, -30, 30, 30).intersects(viewport->rect());
                if (!shadows[i]->isVisible()) {
                    // Hidden only when well out of sight.
                    QVERIFY2(!card.adjusted(-4, -4, 4, 4).intersects(viewport->rect()), qPrintable(QString::number(i)));
                    continue;
                }
                QVERIFY2(inSight, qPrintable(QString::number(i)));
                ++seen;
                QCOMPARE(shadows[i]->parentWidget(), viewport);
                QCOMPARE(shadows[i]->geometry().center(), card.center());
                // Beneath the scrolled content, so no shadow falls over a card.
                QVERIFY(viewport->children().indexOf(shadows[i]) < viewport->children().indexOf(content));
            }
            QVERIFY2(seen > 0 && seen <= 8, qPrintable(QString::number(seen)));
        };
        checkSight();

        // Scrolling through the whole column moves and restacks no shadow out of sight: each one is
        // stacked at most once, when it first comes into sight.
        QScrollBar *bar = area.verticalScrollBar();
        for (int value = 0; value <= bar->maximum(); value += 37) {
            bar->setValue(value);
            QCoreApplication::processEvents();
        }
        bar->setValue(bar->maximum());
        QCoreApplication::processEvents();
        checkSight();
        QVERIFY2(counter.restacks <= cardCount, qPrintable(QString::number(counter.restacks)));
        bar->setValue(0);
        QCoreApplication::processEvents();
        checkSight();

        // Shown at last, the folded card gets its shadow under the content like the others.
        folded->show();
        QTRY_VERIFY(hiddenShadow->isVisible());
        QCOMPARE(hiddenShadow->parentWidget(), viewport);
        QVERIFY(viewport->children().indexOf(hiddenShadow) < viewport->children().indexOf(content));
        checkSight();
    }
};

KESTOVAR_TEST(ShadowUnderlayTest)
#include "shadow_underlay_test.moc"
