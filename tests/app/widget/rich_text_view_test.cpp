/*
 * Checks that HTML naming local files is displayed without any of them being opened. CanaryFiles
 * puts the paths of its watched files into an HTML template and counts how often they are opened.
 * One test proves that count rises with plain Qt views; the others run shared HTML rows through
 * the app's view and through cleaned HTML in a label, and expect zero.
 */
#include "app/screen/paid_courses/details_courses.h"
#include "app/widget/kit/rich_text_view.h"
#include "canary_file.h"
#include "test_registry.h"

#include <QLabel>
#include <QTest>
#include <QTextBrowser>
#include <QTextDocument>

#include <memory>

// Server HTML names files of this machine in every way the text engine reads one; a laid-out,
// painted view must open none of them.
class RichTextViewTest : public QObject
{
    Q_OBJECT
private slots:
    // Runs before every test and every data row, so a skip here passes over each of them in turn.
    void init()
    {
        CanaryFiles canary;
        if (!canary.isReady())
            QSKIP("inotify is not available here");
    }

    // The canary is real: plain Qt views read the files these rows name.
    void plainViewsReadTheCanary()
    {
        CanaryFiles canary;
        QLabel label;
        label.setTextFormat(Qt::RichText);
        label.setText(canary.fill(QStringLiteral("<p style=\"background-image:url({picture})\">x</p>")));
        CanaryFiles::showAndPaint(&label);
        QVERIFY(canary.opens() > 0);
        // The count accumulates over the canary's life, so the browser is judged by the increase
        // over what the label already caused.
        const int before = canary.opens();
        QTextBrowser browser;
        browser.setHtml(canary.fill(QStringLiteral("<img src=\"{picture}\">")));
        CanaryFiles::showAndPaint(&browser);
        QVERIFY(canary.opens() > before);
    }

    void phoneViewOpensNoLocalFile_data() { CanaryFiles::addHtmlRows(); }
    void phoneViewOpensNoLocalFile()
    {
        QFETCH(QString, html);
        CanaryFiles canary;
        std::unique_ptr<KitRichTextView> view(catalogueHtmlView(canary.fill(html), QStringLiteral("p { color: #333; }")));
        CanaryFiles::showAndPaint(view.get());
        // A view that dropped everything would open no file either, so some text must survive for
        // the zero below to mean anything.
        QVERIFY(!view->document()->toPlainText().trimmed().isEmpty());
        QCOMPARE(canary.opens(), 0);
    }

    void labelOpensNoLocalFile_data() { CanaryFiles::addHtmlRows(); }
    void labelOpensNoLocalFile()
    {
        QFETCH(QString, html);
        CanaryFiles canary;
        QFont font;
        font.setPixelSize(13);
        const QString inert = KitRichTextView::inertHtml(canary.fill(html), font);
        // Checked before any label exists, so a file opened by the cleaning itself is told apart
        // from one opened by painting.
        QCOMPARE(canary.opens(), 0);
        QVERIFY(!inert.contains(QStringLiteral("canary")));
        QLabel label;
        label.setTextFormat(Qt::RichText);
        label.setWordWrap(true);
        label.setFont(font);
        label.setText(inert);
        CanaryFiles::showAndPaint(&label);
        QCOMPARE(canary.opens(), 0);
    }

    // Cleaning keeps the text and its emphasis.
    void inertHtmlKeepsText()
    {
        QFont font;
        font.setPixelSize(13);
        const QString inert = KitRichTextView::inertHtml(
            QStringLiteral("<p>Fee <b>due</b> <img src=\"x.png\"> today</p>"), font);
        QTextDocument doc;
        doc.setHtml(inert);
        // simplified() collapses runs of spaces, so a gap left where the image was removed does
        // not matter.
        QCOMPARE(doc.toPlainText().simplified(), QStringLiteral("Fee due today"));
        // The emphasis is looked for as a style property, not as the original b tag.
        QVERIFY(inert.contains(QStringLiteral("font-weight")));
    }
};

KESTOVAR_TEST(RichTextViewTest)
#include "rich_text_view_test.moc"
