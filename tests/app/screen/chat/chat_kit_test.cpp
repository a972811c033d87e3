// The conversation pieces of the account kit: bubble widths and meta lines, the composer while
// sending, the inbox badge and tile, avatar initials; and a picture of them in both themes
// (KESTOVAR_GRAB_DIR).

#include "test_helpers.h"
#include "test_registry.h"

#include "app/screen/chat/chat_text.h"
#include "app/screen/profile/account_chat_widgets.h"
#include "app/theme/app_fonts.h"
#include "app/theme/lms_theme.h"
#include "app/widget/kit/label.h"
#include "app/widget/kit/spinner.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTextDocument>
#include <QVBoxLayout>

namespace {

// Long enough that its bubble reaches the widest width allowed on each screen tested below,
// including the 520 px one, and still wraps.
QString longText()
{
    return QStringLiteral("The fee receipt for the Group 4 course is not showing on my purchases page although the "
                          "payment went through this morning. Could you check it please?");
}

// A list of bubbles in a window of the given width, laid out.
struct BubbleWindow {
    // Held by value, so it goes away with the test function and takes the bubbles added to it
    // along as child widgets.
    QWidget window;
    QVBoxLayout *column;
    explicit BubbleWindow(int width)
    {
        window.resize(width, 700);
        column = new QVBoxLayout(&window);
        // Without margins a bubble widget gets the whole window width, so the width given to the
        // constructor is also the screen width the bubble works from.
        column->setContentsMargins(0, 0, 0, 0);
    }
    // Hands the bubble to the window through the layout and returns the same pointer, so a test
    // can create, add and keep a bubble in one expression. The caller must not delete it.
    ChatBubble *add(ChatBubble *bubble)
    {
        column->addWidget(bubble);
        return bubble;
    }
    void show()
    {
        // The stretch takes the spare height, so the bubbles keep their own height instead of
        // sharing out the 700 px. It has to come after the last bubble, so show() is called once,
        // when all of them have been added.
        column->addStretch(1);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }
};

} // namespace

// Qt Test runs the private slots as tests; a slot ending in _data fills the table for the slot of
// the same name, which then runs once per row.
class ChatKitTest : public QObject
{
    Q_OBJECT
private slots:
    // Runs once before the first test, so text is measured with the program's own fonts in all of
    // them.
    void initTestCase() { AppFonts::load(); }
    // Runs after each test and each data row, also after a failed one, so the dark theme set by
    // grabPieces() cannot leak into another test.
    void cleanup() { LmsTheme::setActive(LmsTheme::light()); }

    void bubbleWidthFollowsTheScreen_data()
    {
        QTest::addColumn<int>("screen");
        QTest::addColumn<int>("widest");
        QTest::newRow("wide screen") << 800 << 520;
        // This row pins the switch to the fixed width. 328 is 82 % of 400, but 82 % of 600 is only
        // 492, so a plain share capped at 520 would fail here.
        QTest::newRow("just wide") << 600 << 520;
        QTest::newRow("phone") << 400 << 328;
    }
    void bubbleWidthFollowsTheScreen()
    {
        QFETCH(int, screen);
        QFETCH(int, widest);
        // The width rule is checked on its own first; the comparison with bubbleRect() below then
        // shows that the laid-out bubble really uses it.
        QCOMPARE(ChatBubble::maxBubbleWidth(screen), widest);
        BubbleWindow w(screen);
        auto *text = new ChatLinkifiedText(longText(), chatText(nullptr, false), Qt::blue);
        ChatBubble *bubble = w.add(new ChatBubble(false, text, QStringLiteral("10:30 AM"), nullptr, "Admin"));
        ChatBubble *own = w.add(new ChatBubble(true, new ChatLinkifiedText(QStringLiteral("ok"),
                                                         chatText(nullptr, true), Qt::yellow),
            QStringLiteral("10:31 AM"), new ChatStatusIcon(false, Qt::white), QString()));
        w.show();
        QCOMPARE(bubble->bubbleRect().width(), widest);
        QCOMPARE(bubble->bubbleRect().left(), 0);
        // The long text wraps inside the bubble.
        QVERIFY(text->height() > 2 * chatText(nullptr, false).lineHeight());
        QVERIFY(text->geometry().right() < bubble->bubbleRect().right());
        // An own bubble hugs the right edge and stays narrow.
        QCOMPARE(own->bubbleRect().right(), own->width() - 1);
        // 200 is well below both 328 and 520, so this holds only if the bubble shrinks to its
        // short text.
        QVERIFY(own->bubbleRect().width() < 200);
    }

    void metaLine()
    {
        BubbleWindow w(500);
        auto *bare = new ChatStatusIcon(false, Qt::white);
        // The guarded pointer turns null when the icon is deleted, so the check below is safe
        // whether the bubble deletes an icon it has no use for or merely hides it.
        QPointer<ChatStatusIcon> bareGuard(bare);
        ChatBubble *silent = w.add(new ChatBubble(true, new ChatLinkifiedText(QStringLiteral("hi"),
                                                            chatText(nullptr, true), Qt::yellow),
            QString(), bare, QString()));
        ChatBubble *staff = w.add(new ChatBubble(false, new ChatLinkifiedText(QStringLiteral("Hello"),
                                                           chatText(nullptr, false), Qt::blue),
            QStringLiteral("10:30 AM"), nullptr, QStringLiteral("Admin")));
        w.show();
        // With neither a name nor a time there must be no meta label at all, not even an empty one
        // taking up height.
        QCOMPARE(silent->findChildren<KitLabel *>().size(), 0);
        // Polls instead of checking once, because a deletion or hiding left to the event loop
        // would not have happened yet.
        QTRY_VERIFY(!bareGuard || !bareGuard->isVisible());
        QVERIFY(visibleTexts(staff).contains(QStringLiteral("Admin · 10:30 AM")));
        // With one of the two parts missing, the other stands alone, without the separator dot.
        QCOMPARE(ChatBubble::metaText(QString(), QStringLiteral("9:00 AM")), QStringLiteral("9:00 AM"));
        QCOMPARE(ChatBubble::metaText(QStringLiteral("Admin"), QString()), QStringLiteral("Admin"));
    }

    void composerWhileSending()
    {
        // Declared before the composer, and so destroyed after it; the same goes for the counter
        // and the list that the callbacks capture by reference.
        QTextDocument text;
        int sends = 0;
        QStringList changes;
        ChatComposer composer(
            &text, QStringLiteral("Type your message…"), [&sends] { ++sends; }, {}, false, true,
            [&changes](const QString &value) { changes << value; }, 1, 4);
        composer.resize(375, 80);
        composer.show();
        QVERIFY(QTest::qWaitForWindowExposed(&composer));
        // An empty field still sends: trimming is the screen's business.
        QTest::mouseClick(composer.sendButton(), Qt::LeftButton);
        QCOMPARE(sends, 1);
        QTest::keyClicks(composer.field(), QStringLiteral("ab"));
        // The change callback gets the whole text after each key, not just the new character. The
        // earlier click on send must not have reported a change either.
        QCOMPARE(changes, (QStringList { QStringLiteral("a"), QStringLiteral("ab") }));
        QCOMPARE(text.toPlainText(), QStringLiteral("ab"));

        composer.setSending(true);
        QVERIFY(!composer.field()->isEnabled());
        // The pointer is used again after sending ends, so the test expects the spinner to be
        // hidden then, not deleted.
        auto *spinner = composer.sendButton()->findChild<Spinner *>();
        QVERIFY(spinner && spinner->isVisible());
        QTest::mouseClick(composer.sendButton(), Qt::LeftButton);
        // The count stays at 1: a click while sending must not send the message a second time.
        QCOMPARE(sends, 1);
        composer.setSending(false);
        QVERIFY(composer.field()->isEnabled());
        QVERIFY(!spinner->isVisible());
        QTest::mouseClick(composer.sendButton(), Qt::LeftButton);
        QCOMPARE(sends, 2);

        // A click on send leaves the keyboard in the field, and a send in flight gives it back after.
        composer.activateWindow();
        composer.field()->setFocus();
        // Window activation arrives through the event loop, and a widget has focus only in the
        // active window, so this waits before the click is tried.
        QTRY_VERIFY(composer.field()->hasFocus());
        QTest::mouseClick(composer.sendButton(), Qt::LeftButton);
        QVERIFY(composer.field()->hasFocus());
        // Sending disables the field, and Qt takes the focus away from a disabled widget, so it
        // comes back only if the composer restores it.
        composer.setSending(true);
        composer.setSending(false);
        QVERIFY(composer.field()->hasFocus());
    }

    void composerGrowsToFourLines()
    {
        QTextDocument text;
        // The last two arguments are the fewest and the most lines shown: one for the empty text,
        // and no more than four however long the text gets.
        ChatComposer composer(&text, QStringLiteral("Type"), [] {}, {}, false, true, {}, 1, 4);
        composer.resize(375, 80);
        composer.show();
        QVERIFY(QTest::qWaitForWindowExposed(&composer));
        QCOMPARE(composer.shownLines(), 1);
        const int oneLine = composer.field()->height();
        // The text is set on the document, not typed into the field, so the composer has to follow
        // changes made from outside as well.
        text.setPlainText(QStringLiteral("one\ntwo"));
        QTRY_COMPARE(composer.shownLines(), 2);
        QVERIFY(composer.field()->height() > oneLine);
        // Six lines against a limit of four: the height must stop at four.
        text.setPlainText(QStringLiteral("1\n2\n3\n4\n5\n6"));
        QTRY_COMPARE(composer.shownLines(), 4);
    }

    // Inside the program's root view, whose style sheet pads every plain text edit: the field must still
    // show its hint and one whole line of typed text, without a scroll bar.
    void composerFieldUnderTheAppSheet()
    {
        QTextDocument text; // outlives the field that shows it
        QWidget root;
        // Applied to the root, the sheet reaches the composer as a descendant, which is how its
        // padding gets to the field.
        LmsTheme::applyTo(&root, LmsTheme::light());
        new QVBoxLayout(&root);
        auto *composer = new ChatComposer(&text, QStringLiteral("Type your message…"), [] {}, {}, false, true, {}, 1, 4);
        root.layout()->addWidget(composer);
        root.resize(640, 120);
        root.show();
        QVERIFY(QTest::qWaitForWindowExposed(&root));
        QPlainTextEdit *field = composer->field();
        // Taken from the field's own font once the window is up, so the sheet has already had its
        // effect on it.
        const int line = QFontMetrics(field->font()).height();
        // The viewport is what is left for text after frame and padding; the height of the field
        // itself would hide a line that is cut off.
        QVERIFY2(field->viewport()->height() >= line,
            qPrintable(QStringLiteral("viewport %1 px for a %2 px line").arg(field->viewport()->height()).arg(line)));
        QVERIFY(!field->verticalScrollBar()->isVisible());
        QTest::keyClicks(field, QStringLiteral("hello"));
        QCOMPARE(text.toPlainText(), QStringLiteral("hello"));
    }

    void roundButtonWithoutAction()
    {
        int taps = 0;
        // Without a callback the button is disabled from the start but keeps its tooltip.
        RoundIconButton idle(KitIcon(IconName::image), QStringLiteral("Send image"));
        QVERIFY(!idle.isEnabled());
        QCOMPARE(idle.toolTip(), QStringLiteral("Send image"));
        RoundIconButton live(KitIcon(IconName::image), QStringLiteral("Attach image"), [&taps] { ++taps; });
        live.show();
        QTest::mouseClick(&live, Qt::LeftButton);
        QCOMPARE(taps, 1);
        // An empty callback takes the action away from a live button; the next click must leave
        // the count at 1.
        live.setOnTap({});
        QTest::mouseClick(&live, Qt::LeftButton);
        QCOMPARE(taps, 1);
    }

    void inboxBadgeAndTile()
    {
        QCOMPARE(InboxRow::badgeText(0), QString());
        QCOMPARE(InboxRow::badgeText(-2), QString());
        QCOMPARE(InboxRow::badgeText(3), QStringLiteral("3"));
        // Large counts are shown in full, with no shortening, while zero and negative counts give
        // an empty text.
        QCOMPARE(InboxRow::badgeText(150), QStringLiteral("150"));
        const QColor tone = QColor::fromRgba(0xFF2563EB);
        const QColor tint = QColor::fromRgba(0xFFE0ECFF);
        QCOMPARE(InboxRow::tileFill(tone, tint, false), tint);
        // With the flag set the fill is translucent, one fifth opaque, instead of the ready-made
        // tint.
        QCOMPARE(InboxRow::tileFill(tone, tint, true).alphaF(), 0.2f);
        int taps = 0;
        InboxRow row(KitIcon(IconName::forum), tone, tint, QStringLiteral("Fee receipt"), nullptr,
            QStringLiteral("9:05 AM"), 3, QStringLiteral("   "), [&taps] { ++taps; });
        row.resize(360, row.sizeHint().height());
        row.show();
        QCOMPARE(row.property("title").toString(), QStringLiteral("Fee receipt"));
        QVERIFY(visibleTexts(&row).contains(QStringLiteral("3")));
        QTest::mouseClick(&row, Qt::LeftButton, {}, QPoint(200, 20));
        QCOMPARE(taps, 1);
    }

    void avatarInitials_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("initials");
        QTest::newRow("two words") << "Ravi Kumar"
                                   << "RK";
        // Initials come from the first and the last word, in upper case: "ravi kumar s" gives R
        // and S, and "kumar" is skipped.
        QTest::newRow("middle ignored") << "ravi kumar s"
                                        << "RS";
        QTest::newRow("one word") << "Student"
                                  << "S";
        QTest::newRow("lower case") << "abc"
                                    << "A";
        // A name with no letters falls back to "S", so an avatar is not left blank; the row with
        // only blanks expects the same.
        QTest::newRow("empty") << ""
                               << "S";
        QTest::newRow("blanks") << "  "
                                << "S";
        QTest::newRow("padded") << "  priya  "
                                << "P";
    }
    void avatarInitials()
    {
        QFETCH(QString, name);
        QFETCH(QString, initials);
        QCOMPARE(InitialsAvatar::initials(name), initials);
        const quint32 hash = InitialsAvatar::nameHash(name);
        // The hash must lie between 1 and 2^30 - 1 for every row, the empty name included, so zero
        // is not a possible result.
        QVERIFY(hash != 0 && hash < (1u << 30));
        QCOMPARE(InitialsAvatar::nameHash(name), hash);
        // Equal names must give equal colours, so a person keeps the same avatar colour wherever
        // it is drawn.
        QCOMPARE(InitialsAvatar::pair(name).fill, InitialsAvatar::pair(QString(name)).fill);
    }

    // The pieces in both themes at the phone's design size, for a look by eye.
    void grabPieces()
    {
        const QString folder = grabFolder();
        if (folder.isEmpty())
            QSKIP("KESTOVAR_GRAB_DIR not set");
        for (const bool dark : { false, true }) {
            // The theme is set before any widget is built, and the page is built anew in each
            // pass, so styles read during construction belong to the right theme.
            LmsTheme::setActive(dark ? LmsTheme::dark() : LmsTheme::light());
            QWidget page;
            page.resize(375, 812);
            QPalette palette = page.palette();
            palette.setColor(QPalette::Window, LmsTheme::active().scaffoldBackground);
            page.setPalette(palette);
            page.setAutoFillBackground(true);
            auto *column = new QVBoxLayout(&page);
            column->setContentsMargins(0, 0, 0, 0);
            column->setSpacing(0);
            auto *list = new QVBoxLayout;
            list->setContentsMargins(12, 12, 12, 0);
            list->setSpacing(0);
            auto *strip = new QHBoxLayout;
            strip->addWidget(new InitialsAvatar(QStringLiteral("Admin"), 32, true));
            strip->addWidget(new InitialsAvatar(QStringLiteral("Ravi Kumar"), 34, false));
            strip->addWidget(new InitialsAvatar(QStringLiteral("priya"), 34, false));
            strip->addWidget(new InitialsAvatar(QStringLiteral("Meena S"), 40, false));
            strip->addStretch(1);
            list->addLayout(strip);
            list->addWidget(new DayDivider(QStringLiteral("Yesterday")));
            list->addWidget(new ChatBubble(false,
                new ChatLinkifiedText(QStringLiteral("Hello! Please share the payment screenshot. Details: "
                                                     "www.kestovar.in/fees."),
                    chatText(nullptr, false), QColor::fromRgba(0xFF2E3B8D)),
                QStringLiteral("10:30 AM"), nullptr, QStringLiteral("Admin")));
            list->addWidget(new DayDivider(QStringLiteral("Today")));
            list->addWidget(new ChatBubble(true,
                new ChatLinkifiedText(longText(), chatText(nullptr, true), QColor::fromRgba(0xFFFACD12)),
                QStringLiteral("9:05 AM"), new ChatStatusIcon(true, QColor::fromRgba(0xFFFACD12)), QString()));
            list->addWidget(new ChatBubble(true,
                new ChatLinkifiedText(QStringLiteral("See https://kestovar.in/help"), chatText(nullptr, true),
                    QColor::fromRgba(0xFFFACD12)),
                QStringLiteral("9:06 AM"), new ChatStatusIcon(false, QColor::fromRgba(0xFFC7CDF3)), QString()));
            auto *subtitle = new KitLabel(QStringLiteral("Thanks, the receipt is fixed now."),
                homeFontForTest(dark));
            list->addWidget(new InboxRow(KitIcon(IconName::forum), QColor::fromRgba(0xFF2563EB),
                QColor::fromRgba(0xFFE0ECFF), QStringLiteral("Payment issue"), subtitle, QStringLiteral("9:10 AM"),
                3, QString(), [] {}));
            list->addSpacing(8);
            // The counterpart to the row above: no subtitle, no time and a count of zero, which
            // has an empty badge text.
            list->addWidget(new InboxRow(KitIcon(IconName::help), QColor::fromRgba(0xFF16A34A),
                QColor::fromRgba(0xFFDCFCE7), QStringLiteral("Doubt: Polity chapter 3"), nullptr, QString(), 0,
                QString(), [] {}));
            list->addStretch(1);
            // The list takes all the spare height, which keeps the two composers at the bottom
            // edge of the page.
            column->addLayout(list, 1);
            QTextDocument text;
            text.setPlainText(QStringLiteral("Is the mock test on Sunday?"));
            column->addWidget(new ChatComposer(&text, QStringLiteral("Type your message…"), [] {},
                { new RoundIconButton(KitIcon(IconName::image), QStringLiteral("Send image"), [] {}) }, false, true,
                {}, 1, 4));
            QTextDocument empty;
            column->addWidget(new ChatComposer(&empty, QStringLiteral("Type your message…"), [] {},
                { new RoundIconButton(KitIcon(IconName::image), QStringLiteral("Send image")) }, true, true, {}, 1,
                4));
            page.show();
            QVERIFY(QTest::qWaitForWindowExposed(&page));
            QTest::qWait(100);
            // save() returns false when the file can't be written, for example because the folder
            // does not exist, and the test then fails. The names are fixed, so a new run replaces
            // the old pictures.
            QVERIFY(page.grab().save(
                folder + (dark ? QStringLiteral("/chat_kit_dark_375x812.png") : QStringLiteral("/chat_kit_light_375x812.png"))));
        }
    }

private:
    // Starts from the chat text style and changes size, line height and colour: white on dark,
    // near black on light, both about two thirds opaque (170 of 255). It is not a slot, so Qt Test
    // does not run it as a test.
    static KitTextStyle homeFontForTest(bool dark)
    {
        KitTextStyle style = chatText(nullptr, false);
        style.size = 12.5;
        style.height = 1.3;
        style.color = dark ? QColor(255, 255, 255, 170) : QColor(15, 23, 42, 170);
        return style;
    }
};

KESTOVAR_TEST(ChatKitTest)

#include "chat_kit_test.moc"
