// The shared phone components side by side in one picture (<build>/gallery/phone.png).

#include "app/widget/app_button.h"
#include "app/widget/content_coming_soon_state.h"
#include "app/widget/course_update_marquee.h"
#include "app/widget/curriculum_notice.h"
#include "app/widget/custom_app_bar.h"
#include "app/widget/empty_state.h"
#include "app/widget/loading_state.h"
#include "app/widget/shimmer_box.h"
#include "test_registry.h"

#include <QDir>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QTest>
#include <QVBoxLayout>

// Builds one page of two phone-wide columns, saves it as a picture for people to look at, then
// checks a few heights and pixels on that same picture. The page is a local object and the widgets
// end up as its descendants through their layouts, so they are freed with it.
class PhoneGalleryTest : public QObject
{
    Q_OBJECT
private slots:
    // Runs once before the test. The fonts must be registered before widgets are built, since text
    // sizes feed into the layout and the heights checked at the end.
    void initTestCase()
    {
        const QDir dir(QStringLiteral(KESTOVAR_TEST_FONT_DIR));
        // Takes the .ttf files directly in this folder; subfolders are not searched.
        for (const QString &file : dir.entryList({ QStringLiteral("*.ttf") }, QDir::Files))
            QFontDatabase::addApplicationFont(dir.filePath(file));
    }

    void gallery()
    {
        QWidget page;
        QPalette palette = page.palette();
        // fromRgba() keeps the alpha byte, here FF for opaque, which the plain QColor constructor
        // would ignore.
        palette.setColor(QPalette::Window, QColor::fromRgba(0xFFF8FAFC));
        palette.setColor(QPalette::WindowText, QColor::fromRgba(0xFF0F172A));
        palette.setColor(QPalette::Mid, QColor::fromRgba(0xFFE2E8F0));
        page.setPalette(palette);
        page.setAutoFillBackground(true);
        auto *columns = new QHBoxLayout(&page);
        columns->setContentsMargins(0, 0, 0, 0);
        columns->setSpacing(16);

        // This layout has no parent yet. Its widgets get one when setLayout() hands it to
        // leftHolder, which then owns them.
        auto *left = new QVBoxLayout;
        left->setSpacing(12);
        auto *bar = new CustomAppBar(QStringLiteral("Group 4 course"));
        left->addWidget(bar);
        auto *marquee = new CourseUpdateMarquee(
            { QStringLiteral("New lessons added this week"), QStringLiteral("Live class on Sunday 10 am") }, QString(),
            0);
        left->addWidget(marquee);
        auto *notices = new QVBoxLayout;
        notices->setContentsMargins(12, 0, 12, 0);
        notices->setSpacing(8);
        for (const QString &tone :
            { QStringLiteral("green"), QStringLiteral("amber"), QStringLiteral("red"), QStringLiteral("blue") })
            notices->addWidget(new CurriculumNotice(
                QStringLiteral("Notes for this unit are updated every week; check the latest PDF before the test."),
                tone));
        left->addLayout(notices);
        auto *shimmers = new QVBoxLayout;
        shimmers->setContentsMargins(12, 4, 12, 0);
        shimmers->setSpacing(8);
        // 351 and the two side margins of 12 make up the column's 375.
        shimmers->addWidget(new ShimmerBox(351, 80, 12));
        shimmers->addWidget(new ShimmerBox(220, 14));
        shimmers->addWidget(new ShimmerBox(160, 14));
        left->addLayout(shimmers);
        auto *buttons = new QHBoxLayout;
        buttons->setContentsMargins(12, 4, 12, 12);
        buttons->addWidget(new AppButton(QStringLiteral("Retry"), [] {}));
        // No action is given here, so the picture shows a button without one next to a button that
        // has one.
        buttons->addWidget(new AppButton(QStringLiteral("Unavailable"), {}));
        left->addLayout(buttons);
        // Takes up the spare height, so the parts above stay packed at the top instead of being
        // spread out.
        left->addStretch(1);
        auto *leftHolder = new QWidget;
        leftHolder->setLayout(left);
        leftHolder->setFixedWidth(375);
        columns->addWidget(leftHolder);

        auto *right = new QVBoxLayout;
        right->setSpacing(0);
        auto *empty = new EmptyState(QStringLiteral("No courses available"),
            QStringLiteral("Try another category or refresh this course list."), IconName::school,
            QStringLiteral("Retry"), [] {});
        right->addWidget(empty);
        auto *loading = new LoadingState(QStringLiteral("Loading courses"));
        // With a set height the block takes a known share of the column; the same goes for the
        // coming-soon block below.
        loading->setFixedHeight(180);
        right->addWidget(loading);
        // The refresh action ends at once, as the picture needs only the resting state.
        auto *soon = new ContentComingSoonState([]() -> QCoro::Task<> { co_return; },
            QStringLiteral("Content coming soon"), QStringLiteral("New learning content will be added here shortly."));
        soon->setFixedHeight(300);
        right->addWidget(soon);
        right->addStretch(1);
        auto *rightHolder = new QWidget;
        rightHolder->setLayout(right);
        rightHolder->setFixedWidth(375);
        columns->addWidget(rightHolder);

        // Two columns of 375 and the gap of 16 make 766, so neither column is squeezed or left
        // with spare width.
        page.resize(766, 812);
        page.show();
        // Lets the show, layout and first paint events run before the picture is taken.
        QTest::qWait(400);
        const QImage image = page.grab().toImage();
        // QImage::save() does not create folders, so the path has to exist first. Saving comes
        // before the checks, which leaves a picture to look at when one of them fails.
        QDir().mkpath(QStringLiteral(KESTOVAR_GALLERY_DIR));
        image.save(QDir(QStringLiteral(KESTOVAR_GALLERY_DIR)).filePath(QStringLiteral("phone.png")));

        // The bar: 60 high at the design size, a yellow foot line, the gradient above it.
        QCOMPARE(bar->height(), 60);
        // Row 59 is the last of the bar's 60. mapTo() turns the bar's own position into one on the
        // page, which matches the picture's pixels at a display scale of 1.
        QCOMPARE(image.pixelColor(bar->mapTo(&page, QPoint(200, 59))).rgba(), QRgb(0xFFFACD12));
        QCOMPARE(marquee->height(), 38);
        // A layout does not let its window get smaller than its contents need, so a height still
        // at 812 shows that both columns fit.
        QCOMPARE(page.height(), 812);
        // The empty state's parts do not overlap: tile, then title below it.
        const QList<QWidget *> parts = empty->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
        // Guards the indexes below. The children come in the order they were added to their
        // parent, and the next check relies on tile first, title second.
        QVERIFY(parts.size() >= 4);
        // QRect::bottom() is top + height - 1: a tile from 0 with a height of 64 has its bottom at
        // 63, so the title must start at 79 or lower.
        QVERIFY(parts[1]->geometry().top() >= parts[0]->geometry().bottom() + 16);
        // A point near the left edge at half of the strip's 38 px, used to read its background
        // colour.
        QCOMPARE(image.pixelColor(marquee->mapTo(&page, QPoint(5, 19))).rgba(), QRgb(0xFFEEF2FF));
    }
};

KESTOVAR_TEST(PhoneGalleryTest)
#include "phone_gallery_test.moc"
