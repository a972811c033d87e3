// Text from the server in a notice or a tooltip is shown as written: never taken for markup, so it
// opens no file of this machine, and "&" or quotes read as they were sent.

#include "canary_file.h"
#include "test_helpers.h"
#include "test_registry.h"

#include "platform/display/plain_tool_tip.h"
#include "platform/navigation/scaffold_messenger.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QTextDocument>
#include <QToolTip>

namespace {

// The label Qt shows a tooltip in, once it is up.
QLabel *shownToolTip()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->inherits("QTipLabel") && widget->isVisible())
            return qobject_cast<QLabel *>(widget);
    }
    return nullptr;
}

// Shows a tooltip over `anchor` and paints it; answers what it reads.
QString showToolTip(QWidget *anchor, const QString &text)
{
    QToolTip::showText(anchor->mapToGlobal(QPoint(4, 4)), text, anchor);
    QLabel *tip = nullptr;
    if (!QTest::qWaitFor([&tip] { return (tip = shownToolTip()) != nullptr; }, 2000))
        return QStringLiteral("<no tooltip>");
    tip->grab();
    QCoreApplication::processEvents();
    tip->grab();
    const QString shown = tip->text();
    QToolTip::hideText();
    if (tip->textFormat() == Qt::PlainText || !Qt::mightBeRichText(shown))
        return shown;
    QTextDocument document;
    document.setHtml(shown);
    return document.toPlainText();
}

struct NoticeHost {
    QWidget root;
    ScaffoldMessenger messenger { &root };
    NoticeHost()
    {
        root.resize(640, 400);
        root.show();
    }
    QLabel *show(const QString &text, const QString &toolTip = QString())
    {
        SnackBarSpec notice;
        notice.text = text;
        notice.toolTip = toolTip;
        messenger.showSnackBar(notice);
        auto *label = messenger.findChild<QLabel *>(QStringLiteral("snackBarText"));
        CanaryFiles::showAndPaint(&root);
        return label;
    }
};

} // namespace

class PlainServerTextTest : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        CanaryFiles probe;
        if (!probe.isReady())
            QSKIP("inotify is not available here");
    }
    void cleanup() { QToolTip::hideText(); }

    // The control: the same markup in a rich-text label, or in a tooltip set as it is, opens the files.
    void markupShownAsRichTextOpensTheCanary()
    {
        CanaryFiles canary;
        QLabel label;
        label.setTextFormat(Qt::RichText);
        label.setText(canary.fill(QStringLiteral("<p>Notes</p><img src=\"{picture}\">")));
        CanaryFiles::showAndPaint(&label);
        QVERIFY(canary.opens() > 0);
        const int before = canary.opens();
        QWidget anchor;
        anchor.resize(200, 100);
        anchor.show();
        showToolTip(&anchor, canary.fill(QStringLiteral("<p>Notes</p><img src=\"{picture}\">")));
        QVERIFY(canary.opens() > before);
    }

    void noticesAndToolTipsOpenNothing_data() { CanaryFiles::addHtmlRows(); }
    void noticesAndToolTipsOpenNothing()
    {
        QFETCH(QString, html);
        CanaryFiles canary;
        const QString message = canary.fill(html);
        NoticeHost host;
        QLabel *text = host.show(message, message);
        QVERIFY(text);
        QCOMPARE(text->text(), message);
        QCOMPARE(canary.opens(), 0);
        // The notice's own tooltip, then one set through the helper, shown.
        QCOMPARE(showToolTip(text, text->toolTip()), message);
        QWidget anchor;
        anchor.resize(200, 100);
        anchor.show();
        setPlainToolTip(&anchor, message);
        QCOMPARE(showToolTip(&anchor, anchor.toolTip()), message);
        QCOMPARE(canary.opens(), 0);
    }

    // A title with "&", quotes or brackets reads as written in a notice and in a tooltip.
    void titlesReadAsWritten_data()
    {
        QTest::addColumn<QString>("title");
        QTest::newRow("ampersand") << QStringLiteral("Maths & Reasoning");
        QTest::newRow("quotes") << QStringLiteral("\"Quant\" revision: Ravi's notes");
        QTest::newRow("entity text") << QStringLiteral("Tom &amp; Jerry");
        QTest::newRow("tags and ampersand") << QStringLiteral("<b>Polity</b> & <i>History</i>");
    }
    void titlesReadAsWritten()
    {
        QFETCH(QString, title);
        NoticeHost host;
        QLabel *text = host.show(title, title);
        QCOMPARE(text->textFormat(), Qt::PlainText);
        QCOMPARE(text->text(), title);
        QCOMPARE(showToolTip(text, text->toolTip()), title);
        QWidget anchor;
        anchor.resize(200, 100);
        anchor.show();
        setPlainToolTip(&anchor, title);
        QCOMPARE(showToolTip(&anchor, anchor.toolTip()), title);
        // A reader hears the same words, never the escaped form of the tooltip.
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(&anchor);
        QCOMPARE(accessible->text(QAccessible::Description), title);
        // A later plain tooltip takes the place of the one before, and a description of the widget's own stays.
        setPlainToolTip(&anchor, QStringLiteral("Notes"));
        QCOMPARE(accessible->text(QAccessible::Description), QStringLiteral("Notes"));
        anchor.setAccessibleDescription(QStringLiteral("Opens the notes"));
        setPlainToolTip(&anchor, title);
        QCOMPARE(accessible->text(QAccessible::Description), QStringLiteral("Opens the notes"));
    }
};

KESTOVAR_TEST(PlainServerTextTest)
#include "plain_text_test.moc"
