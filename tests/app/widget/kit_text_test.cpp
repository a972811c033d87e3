#include "app/theme/lms_theme.h"
#include "app/widget/kit/label.h"
#include "app/widget/kit/rich_text_view.h"
#include "test_registry.h"

#include <QImage>
#include <QTest>

#include <cmath>
#include <QVBoxLayout>

namespace {

// Pixels of a widget's part of its window's grab with exactly this colour.
int pixelsOf(QWidget *root, QWidget *part, QColor color)
{
    const QImage image = root->grab(QRect(part->mapTo(root, QPoint()), part->size()))
                             .toImage()
                             .convertToFormat(QImage::Format_RGB32);
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            count += line[x] == color.rgb() ? 1 : 0;
    }
    return count;
}

// Gives back the app's active theme, which dressing a root replaces.
struct ActiveThemeBack {
    LmsThemeData previous = LmsTheme::active();
    ~ActiveThemeBack() { LmsTheme::setActive(previous); }
};

} // namespace

class KitTextTest : public QObject
{
    Q_OBJECT
private slots:
    // A caller's text colour beats the app's text-box colour in both themes, set before or after the
    // view is shown, and the view stays clear over its page.
    void richTextTakesTheCallersColour_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("afterShow");
        QTest::newRow("light") << false << false;
        QTest::newRow("dark") << true << false;
        QTest::newRow("light, set once shown") << false << true;
        QTest::newRow("dark, set once shown") << true << true;
    }
    void richTextTakesTheCallersColour()
    {
        QFETCH(bool, dark);
        QFETCH(bool, afterShow);
        const LmsThemeData theme = dark ? LmsTheme::dark() : LmsTheme::light();
        const QColor wanted(0x12, 0x9A, 0x55);
        ActiveThemeBack themeBack;
        QWidget root;
        LmsTheme::applyTo(&root, theme);
        auto *layout = new QVBoxLayout(&root);
        auto *view = new KitRichTextView(QString(), {}, Qt::NoTextInteraction);
        view->setHtml(QStringLiteral("<ul><li>WWW</li><li>MMM</li></ul>"));
        layout->addWidget(view);
        layout->addStretch();
        if (!afterShow)
            view->setTextColor(wanted);
        root.resize(320, 200);
        root.show();
        QVERIFY(QTest::qWaitForWindowExposed(&root));
        if (afterShow)
            view->setTextColor(wanted);

        QCOMPARE(view->palette().color(QPalette::Text), wanted);
        QVERIFY(pixelsOf(&root, view, wanted) > 0);
        QCOMPARE(pixelsOf(&root, view, theme.onSurface), 0);
        // Clear: the page's colour shows right of the short lines.
        const QPoint ground = view->mapTo(&root, QPoint(view->width() - 4, view->height() / 2));
        QCOMPARE(root.grab().toImage().pixelColor(ground).rgb(), theme.scaffoldBackground.rgb());
    }

    // A label of several lines in a column gets the height of the lines it wraps to once the column
    // is narrower than its text (not one line's, which cuts the rest), and gives it back when the
    // column widens again.
    void labelOfSeveralLinesGrowsWhenNarrowed()
    {
        QWidget column;
        auto *layout = new QVBoxLayout(&column);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        KitTextStyle style;
        style.size = 14;
        style.height = 1.5;
        auto *label = new KitLabel(QStringLiteral("Installs next time you open the app"), style);
        label->setMaxLines(3);
        layout->addWidget(label);
        layout->addWidget(new KitLabel(QStringLiteral("Below"), style));
        layout->addStretch();
        const int line = int(std::ceil(style.lineHeight()));
        column.resize(label->sizeHint().width() + 40, 200);
        column.show();
        QVERIFY(QTest::qWaitForWindowExposed(&column));
        QCOMPARE(label->shownLines(label->width()).size(), 1);
        QCOMPARE(label->height(), line);

        column.resize(label->sizeHint().width() / 2, 200);
        QTRY_COMPARE(label->width(), column.width());
        const int lines = int(label->shownLines(label->width()).size());
        QVERIFY(lines >= 2);
        QCOMPARE(label->height(), label->heightForWidth(label->width()));
        QVERIFY(label->height() >= lines * line);

        column.resize(label->sizeHint().width() + 40, 200);
        QTRY_COMPARE(label->height(), line);
    }
};

KESTOVAR_TEST(KitTextTest)
#include "kit_text_test.moc"
