// Question HTML: the cleaning steps, the cut at images and the image blocks.

#include "freetest_support.h"
#include "test_helpers.h"
#include "test_registry.h"

#include "app/screen/paid_test_series_list/question_content.h"

#include <QTest>

namespace {

// HTML written with backticks for double quotes and tildes for single quotes.
QString h(const char *text)
{
    // 96 and 34 are the backtick and the double quote, 126 and 39 the tilde and the single quote.
    // Every occurrence is swapped, so test HTML cannot contain a literal backtick or tilde.
    // Reading the bytes as UTF-8 keeps the no-break space intact.
    return QString::fromUtf8(QByteArray(text).replace(char(96), char(34)).replace(char(126), char(39)));
}

} // namespace

// Lets QTest carry a list of pieces as a table column, as split_data does.
Q_DECLARE_METATYPE(QList<QuestionPiece>)

class QuestionContentTest : public QObject
{
    Q_OBJECT
private slots:
    void cleanHtml_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("clean");
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("only blanks") << h("&nbsp;<br><p> </p><p>&nbsp;<br/></p> <br />") << QString();
        QTest::newRow("no-break space kept as entity") << h("<p>5\u00a0kg</p>") << h("<p>5&nbsp;kg</p>");
        // Removing the colour leaves a bare empty span; once that is gone its paragraph is empty
        // too and goes as well.
        QTest::newRow("coloured span vanishes with its paragraph")
            << h("<p>Intro</p><p><span style=`color: #ff0000;`></span></p>") << h("<p>Intro</p>");
        QTest::newRow("colour and background go, other styles stay")
            << h("<p style=`COLOR:red; font-size:12px; background-color: #fff;`>x</p>")
            << h("<p style=` font-size:12px; background-`>x</p>");
        // Sizes and style go whether they are in double quotes, single quotes or none, and the
        // remaining attributes keep their order.
        QTest::newRow("image loses sizes and style")
            << h("<p>See <img width=`300` src=`https://a.test/i.png` height=200 style=~border:1px~ alt=`d`></p>")
            << h("<p>See <img src=`https://a.test/i.png` alt=`d`></p>");
        // Removing the inner i empties the b, then the p, then the div, so a single pass over the
        // text would not be enough.
        QTest::newRow("nested empties over passes")
            << h("<div><p><b><i> </i></b></p></div><p>Q</p>") << h("<p>Q</p>");
        QTest::newRow("leading and trailing breaks") << h("<br>&nbsp; <p>Q</p> <br/>&nbsp;") << h("<p>Q</p>");
        // Tags match whatever their case, even an opening SPAN with a closing span, and the tags
        // that stay keep the case they had.
        QTest::newRow("mixed case tags") << h("<SPAN></span><P>Q</P>") << h("<P>Q</P>");
    }
    void cleanHtml()
    {
        QFETCH(QString, html);
        QTEST(QuestionContent::_cleanHtml(html), "clean");
    }

    // A piece is a flag and a text: true with the address of an image, false with a stretch of
    // HTML. The pieces keep the order of the source.
    void split_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QList<QuestionPiece>>("pieces");
        const QString img = QStringLiteral("https://a.test/i.png");
        QTest::newRow("text only") << h("<p>Q</p>") << QList<QuestionPiece> { { false, h("<p>Q</p>") } };
        // The paragraph around a lone image goes with it; otherwise empty text pieces would
        // surround the picture.
        QTest::newRow("wrapped image alone") << h("<p><img src=`https://a.test/i.png` width=`9`></p>")
                                             << QList<QuestionPiece> { { true, img } };
        QTest::newRow("text, image, text")
            << h("<p>Before</p><p> <img src=~https://a.test/i.png~> </p><p>After</p>")
            << QList<QuestionPiece> { { false, h("<p>Before</p>") }, { true, img }, { false, h("<p>After</p>") } };
        // The cut does not rebalance tags: the opening p stays with the text before the image and
        // the closing one with the text after it, and the blanks next to the image are dropped.
        QTest::newRow("bare image in a sentence")
            << h("<p>Look <img src=`https://a.test/i.png`> here</p>")
            << QList<QuestionPiece> { { false, h("<p>Look") }, { true, img }, { false, h("here</p>") } };
        // A relative address is still an image piece here; whether it may be fetched is decided
        // when the image is shown.
        QTest::newRow("figure and div") << h("<figure><img src=`https://a.test/i.png`></figure><div><IMG SRC=`x.png`></div>")
                                        << QList<QuestionPiece> { { true, img }, { true, QStringLiteral("x.png") } };
        QTest::newRow("unquoted address still an image")
            << h("<p>A</p><img src=https://a.test/i.png>") << QList<QuestionPiece> { { false, h("<p>A</p>") }, { true, img } };
        QTest::newRow("image without address dropped") << h("<p>A</p><p><img src=``></p>")
                                                        << QList<QuestionPiece> { { false, h("<p>A</p>") } };
    }
    void split()
    {
        QFETCH(QString, html);
        QTEST(QuestionContent::split(html), "pieces");
    }

    void blocksAndBounds()
    {
        FreeTestFixture f;
        // The bounds are height first, then width. 220 by 315 is what a question's image gets by
        // default, 80 by 150 what the option below asks for.
        QVERIFY(!QuestionContent::isCompact(220, 315));
        QVERIFY(QuestionContent::isCompact(80, 150));
        QVERIFY(QuestionContent::isWebAddress(QStringLiteral("https://a.test/x.png")));
        QVERIFY(!QuestionContent::isWebAddress(QStringLiteral("file:///etc/passwd")));
        QVERIFY(!QuestionContent::isWebAddress(QStringLiteral("x.png")));

        f.backend.on("GET", QStringLiteral("/img/q.png"),
            FakeResponse::text(gradientPng(QSize(600, 200), Qt::red, Qt::blue), 200, "image/png"));
        const QString address = f.backend.url(QStringLiteral("/img/q.png"));
        auto *holder = new QWidget;
        auto *question = QuestionContent::renderHtml(h("<p>Q</p><p><img src=`") + address + h("`></p>"), holder);
        question->setParent(holder);
        auto *option = QuestionContent::renderHtml(QStringLiteral("<img src=\"x.png\">"), holder, 80, 150);
        option->setParent(holder);
        // Empty HTML still gives a widget, just one without children, so a caller can place it
        // without a null check.
        QWidget *empty = QuestionContent::renderHtml(QString(), holder, 80, 150);
        empty->setParent(holder);
        QVERIFY(empty->findChildren<QWidget *>().isEmpty());
        f.show(holder, QStringLiteral("/holder"));
        QVERIFY(findByText(question, QStringLiteral("View large image")));
        // The compact bounds also shorten the label: "View large" for the question, "View" for the
        // option.
        QCOMPARE(visibleTexts(question).contains(QStringLiteral("View large")), true);
        QCOMPARE(visibleTexts(option).contains(QStringLiteral("View")), true);
        auto *loaded = question->findChild<QuestionImage *>();
        // Loading goes through the backend and has to be awaited, whereas the refused address
        // below is failed from the start.
        QTRY_COMPARE(loaded->state(), QuestionImage::State::shown);
        // The widget takes the whole box: the 600 by 200 picture scaled to this width would be
        // just 105 high.
        QCOMPARE(loaded->size(), QSize(315, 220));
        QCOMPARE(loaded->accessibleName(), QStringLiteral("Open image preview"));
        // Not an http address: never fetched, shown as the failed box.
        auto *failed = option->findChild<QuestionImage *>();
        QCOMPARE(failed->state(), QuestionImage::State::failed);
        // The failed box keeps the full width of 150 but is lower than the 80 allowed.
        QCOMPARE(failed->size(), QSize(150, 42));
        QCOMPARE(f.backend.requestsTo(QStringLiteral("/img/q.png")).size(), 1);

        // The preview opens over the screen while its owner is shown, and closes.
        loaded->click();
        QTRY_VERIFY(f.nav->isDialogOpen());
        QVERIFY(f.root->findChild<ImageZoomView *>());
        auto *zoom = f.root->findChild<ImageZoomView *>();
        // A zoom of 9 is above the maximum and is cut to it rather than refused.
        zoom->setZoom(9);
        QCOMPARE(zoom->zoom(), ImageZoomView::maxZoom);
        QVERIFY(f.clickText(QStringLiteral("Close")));
        QTRY_VERIFY(!f.nav->isDialogOpen());
        // The same click with its owner hidden must open nothing; the short wait lets a queued
        // dialog show itself.
        holder->hide();
        loaded->click();
        QTest::qWait(20);
        QVERIFY(!f.nav->isDialogOpen());
    }
};

KESTOVAR_TEST(QuestionContentTest)
#include "question_content_test.moc"
