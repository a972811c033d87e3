/*
 * Runs the privacy, terms, about and contact pages against canned backend answers and checks what
 * a reader gets to see. Each page test builds a phone-sized fixture, registers its answers first
 * and only then shows the page, because showing it starts the loading; the results are awaited
 * through the event loop. Links are caught by a recording launcher, so nothing is opened on the
 * machine. Theme, screen size and launcher are shared by the whole process, so the fixture puts
 * them back when it goes. The HTML, link-splitting and contact address rules are tested without a
 * page.
 */
#include "shell_fixture.h"
#include "test_helpers.h"
#include "test_registry.h"

#include "app/controller/cmscontroller.h"
#include "app/screen/cms/cms_pages.h"
#include "app/screen/cms/contact_data.h"
#include "app/theme/lms_theme.h"
#include "app/widget/app_button.h"
#include "app/widget/load_failed_state.h"
#include "platform/launcher/contact_uri.h"
#include "platform/launcher/external_opener.h"
#include "platform/state/controller_registry.h"
#include "platform/display/screen_scale.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTest>
#include <QTextBrowser>
#include <QTextCursor>

#include <cmath>

namespace {

const QSize kPhone(375, 812);

// The answer of a content page. Tests pass an empty title to get the page's own heading and an
// empty description to get the notice for an unpublished page.
Json page(const QString &title, const QString &description)
{
    return envelope(200, Json { { "title", title.toStdString() }, { "description", description.toStdString() } });
}

Json settings(const Json &data)
{
    return Json { { "status", true }, { "status_code", 200 }, { "data", data } };
}

// A phone-sized fixture in a theme; the light theme and the previous screen size come back after.
struct PhoneCms : ShellFixture {
    // Initialised before the constructor body runs, so it holds the size from before the change to
    // the phone's.
    QSize previous = ScreenScale::instance().screenSize();
    QList<QUrl> opened;
    explicit PhoneCms(bool dark = false)
    {
        ScreenScale::instance().setScreenSize(kPhone);
        LmsTheme::setActive(dark ? LmsTheme::dark() : LmsTheme::light());
        // The root widget already exists, made by the base class, so the theme is applied to it as
        // well as being made the active one for widgets built later.
        LmsTheme::applyTo(root.get(), dark ? LmsTheme::dark() : LmsTheme::light());
        root->resize(kPhone);
        // The launcher reports success and keeps the URL in order of opening. It captures this
        // fixture, so the destructor must remove it before the list is gone.
        ExternalOpener::setLauncher([this](const QUrl &url) {
            opened << url;
            return true;
        });
    }
    ~PhoneCms()
    {
        ExternalOpener::setLauncher({});
        LmsTheme::setActive(LmsTheme::light());
        ScreenScale::instance().setScreenSize(previous);
    }
    CmsController *cms() { return ControllerRegistry::instance().find<CmsController>(); }
    // Does nothing unless a folder for pictures is set, so tests can call it freely. A failed save
    // marks the test as failed, but QVERIFY returns only from this helper and the test goes on.
    void grab(const QString &name, bool dark)
    {
        if (grabFolder().isEmpty())
            return;
        QTest::qWait(300);
        QVERIFY(root->grab().save(grabFolder() + QLatin1Char('/') + name + (dark ? "_dark.png" : "_light.png")));
    }
};

// Mixes a colour in capitals, a background and a visible sentence that contains "color: blue", so
// a clean-up that is too narrow or too greedy shows in the pictures.
const char *kColoured = "<h2>Rules</h2><p style=\"COLOR: #ff0000; font-size: 15px\">Red text</p>"
                        "<p style=\"background-color:#ffee00;font-weight:700\">Marked</p>"
                        "<p>Eye color: blue; nothing else</p>";

// The contrast ratio of two opaque colours, as the accessibility guidelines define it.
double contrast(const QColor &a, const QColor &b)
{
    // Turns a channel from 0 to 1 into linear light, which the weights of the luminance below
    // expect.
    auto channel = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    auto luminance = [&](const QColor &c) {
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

} // namespace

class CmsPagesTest : public QObject
{
    Q_OBJECT
private slots:
    void htmlForTheme_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("themed");
        // The declaration goes together with its semicolon, or up to the closing quote when it has
        // none. Spaces before the colon and capitals make no difference, and the emptied attribute
        // stays.
        QTest::newRow("colour, any case") << "<p style=\"color:#111;\">a</p><p style=\"COLOR : red\">b</p>"
                                          << "<p style=\"\">a</p><p style=\"\">b</p>";
        // The semicolon goes with the background, but the space after it stays, hence the leading
        // blank in the expected style.
        QTest::newRow("background then weight") << "<p style=\"background: #fff; font-weight: 700\">a</p>"
                                                << "<p style=\" font-weight: 700\">a</p>";
        QTest::newRow("background-color alone keeps background-")
            << "<p style=\"background-color: #ffee00\">a</p>" << "<p style=\"background-\">a</p>";
        QTest::newRow("single quotes") << "<span style='color: red; margin: 0'>a</span>" << "<span style=' margin: 0'>a</span>";
        // Only style attributes are rewritten, so the same words in the text of the page must come
        // through unchanged.
        QTest::newRow("visible prose untouched") << "<p>Eye color: blue; tags</p>" << "<p>Eye color: blue; tags</p>";
        QTest::newRow("no style") << "<b>plain</b>" << "<b>plain</b>";
    }
    void htmlForTheme()
    {
        QFETCH(QString, html);
        QFETCH(QString, themed);
        QCOMPARE(PrivacyPolicy::_htmlForTheme(html), themed);
    }

    void splitLinks_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("links");
        QTest::addColumn<QStringList>("labels");
        // Comma, bar and line break all separate, and the spaces around each part are trimmed.
        // Several links are numbered from 1.
        QTest::newRow("three separators") << "a, b | c\nd" << QStringList { "a", "b", "c", "d" }
                                          << QStringList { "Channel 1", "Channel 2", "Channel 3", "Channel 4" };
        // A single link needs no number and gets the label "Open" in place of the given word.
        QTest::newRow("one link") << "  a  " << QStringList { "a" } << QStringList { "Open" };
        // Parts that are empty after trimming are dropped, so no chip without a target appears.
        QTest::newRow("separators only") << " ,| \n , " << QStringList {} << QStringList {};
    }
    void splitLinks()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, links);
        QFETCH(QStringList, labels);
        const QStringList split = _SocialChannelsSection::_splitLinks(text);
        QCOMPARE(split, links);
        QCOMPARE(_SocialChannelsSection::chipLabels(int(split.size()), QStringLiteral("Channel")), labels);
    }

    // The terms page opened over the privacy page shows its spinner first, never the privacy text.
    void termsDoNotFlashThePreviousPage()
    {
        PhoneCms f;
        f.backend.onJson("GET", "/api/privacy-policy", page(QString(), QStringLiteral("<p>Privacy text</p>")));
        // A held answer is kept back until releaseHeld(), which gives the test a stretch of time
        // in which the terms are certainly still loading.
        FakeResponse held = FakeResponse::json(page(QString(), QString::fromLatin1(kColoured)));
        held.hold = true;
        f.backend.on("GET", "/api/terms-and-condition", held);
        auto *privacy = new PrivacyPolicy;
        f.show(privacy, QStringLiteral("PrivacyPolicy"));
        // The first page has to be fully loaded, otherwise there would be no earlier text that
        // could flash. Its title is empty in the answer, so this heading is the page's own.
        QTRY_VERIFY(visibleTexts(privacy).contains(QStringLiteral("Privacy Policy")));
        auto *terms = new TermsAndConditions;
        // Checked before the page is shown: the spinner must be there from construction, since
        // even the first frame may not show the old text.
        QVERIFY(terms->findChild<QWidget *>(QStringLiteral("infoLoading")));
        QVERIFY(!visibleTexts(terms).join(' ').contains(QStringLiteral("Privacy")));
        f.show(terms, QStringLiteral("TermsAndConditions"));
        QVERIFY(!terms->findChild<QTextBrowser *>());
        // The request must have reached the backend before the release, or there would be nothing
        // to let go.
        QTRY_COMPARE(f.backend.heldCount(), 1);
        f.backend.releaseHeld();
        QTRY_VERIFY(terms->findChild<QTextBrowser *>());
        QTRY_VERIFY(visibleTexts(terms).contains(QStringLiteral("Terms and Conditions")));
    }

    // Links follow the theme: the page drops the server's own colours, and the application palette's
    // pure blue would read at about 2:1 on the dark ground.
    void linksReadableInBothThemes_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void linksReadableInBothThemes()
    {
        QFETCH(bool, dark);
        PhoneCms f(dark);
        f.backend.onJson("GET", "/api/privacy-policy",
            page(QString(), QStringLiteral("<p>Read <a href=\"https://example.test/t\" style=\"color: #0000ff\">the terms</a> first.</p>")));
        auto *privacy = new PrivacyPolicy;
        f.show(privacy, QStringLiteral("PrivacyPolicy"));
        QTextBrowser *view = nullptr;
        // The assignment inside the check is repeated until the browser exists, so the pointer is
        // set once the wait ends.
        QTRY_VERIFY((view = privacy->findChild<QTextBrowser *>()));
        QTextCursor cursor(view->document());
        const int at = view->document()->toPlainText().indexOf(QStringLiteral("the terms"));
        QVERIFY(at > 0);
        // A cursor reports the format of the character before it. At the start of the link that
        // would be the plain space after "Read", so it is moved one further, behind the "t".
        cursor.setPosition(at + 1);
        const QTextCharFormat format = cursor.charFormat();
        QVERIFY(format.isAnchor());
        const QColor link = format.foreground().color();
        const LmsThemeData theme = dark ? LmsTheme::dark() : LmsTheme::light();
        // 4.5 is the least contrast the guidelines ask for in normal text. Both grounds are tried,
        // and a failure prints the colours with the ratio reached.
        for (const QColor &ground : { theme.surface, theme.scaffoldBackground })
            QVERIFY2(contrast(link, ground) >= 4.5,
                qPrintable(QStringLiteral("%1 on %2: %3").arg(link.name(), ground.name()).arg(contrast(link, ground))));
        f.grab(QStringLiteral("cms_privacy_link"), dark);
    }

    // An answer that succeeds with an empty description means that the page is not published. It
    // gets a notice of its own and must not look like a failed load, even though a title is there.
    void emptyPages()
    {
        PhoneCms f;
        f.backend.onJson("GET", "/api/about-us", page(QStringLiteral("About"), QString()));
        f.backend.onJson("GET", "/api/terms-and-condition", page(QStringLiteral("Terms"), QString()));
        auto *about = new About;
        f.show(about, QStringLiteral("About"));
        QTRY_VERIFY(visibleTexts(about).contains(QStringLiteral("The About Us page has not been published yet.")));
        auto *terms = new TermsAndConditions;
        f.show(terms, QStringLiteral("TermsAndConditions"));
        QTRY_VERIFY(visibleTexts(terms).contains(QStringLiteral("The terms have not been published yet.")));
        QVERIFY(visibleTexts(terms).contains(QStringLiteral("Nothing to show")));
        QVERIFY(!terms->findChild<LoadFailedState *>());
    }

    // A page that could not be loaded (refused, or the server failed) reads as a failure with a
    // retry, never as an unpublished page; the retry loads it again.
    void failedPageOffersRetry_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("reason");
        QTest::newRow("server error") << 500 << QString();
        QTest::newRow("refused") << 403 << QStringLiteral("Not allowed here.");
    }
    void failedPageOffersRetry()
    {
        QFETCH(int, status);
        QFETCH(QString, reason);
        PhoneCms f;
        // The server error carries no message, so only the general failure text can appear. The
        // refusal carries one, and that must reach the reader.
        const Json refusal = reason.isEmpty()
            ? Json::object()
            : Json { { "status", false }, { "status_code", status }, { "message", reason.toStdString() } };
        f.backend.onJson("GET", "/api/privacy-policy", refusal, status);
        auto *privacy = new PrivacyPolicy;
        f.show(privacy, QStringLiteral("PrivacyPolicy"));
        // Wait for what is shown, not for what is built: the failure shows from the next turn.
        QTRY_VERIFY(visibleTexts(privacy).contains(QStringLiteral("Could not load")));
        auto *failed = privacy->findChild<LoadFailedState *>();
        QVERIFY(failed && failed->property("loadFailure").toBool());
        QCOMPARE(failed->button()->text(), QStringLiteral("Retry"));
        const QStringList shown = visibleTexts(privacy);
        QVERIFY(!shown.contains(QStringLiteral("The privacy policy has not been published yet.")));
        if (!reason.isEmpty())
            QVERIFY(shown.contains(reason));
        f.grab(QStringLiteral("privacy_failed"), false);

        // Replaces the failing answer for the same address before the click, so that the retry
        // finds a page. After the click the failure widget may be deleted and its pointer must not
        // be used again.
        f.backend.onJson("GET", "/api/privacy-policy", page(QString(), QStringLiteral("<p>We keep your data safe.</p>")));
        clickWidget(failed->button());
        QTRY_VERIFY(privacy->findChild<QTextBrowser *>());
        QCOMPARE(privacy->findChild<QTextBrowser *>()->toPlainText(), QStringLiteral("We keep your data safe."));
        QVERIFY(!privacy->findChild<LoadFailedState *>());
    }

    void copyAddressAndEmail()
    {
        PhoneCms f;
        // With an empty support address the page points to the chat instead, and a click on Email
        // must open nothing. The one link given produces the one social button, labelled Telegram.
        f.backend.onJson("GET", "/api/comman-setting-get", settings(Json { { "support_email", "" }, { "twiter_link", "https:" "//t.me/kestovar" } }));
        auto *contact = new ContactUs(f.cms());
        f.show(contact, QStringLiteral("ContactUs"));
        // A section added to the shown page is shown at the next turn of the event loop.
        QTRY_VERIFY(findByText(contact, QStringLiteral("Telegram")));
        QCOMPARE(contact->findChildren<QWidget *>(QStringLiteral("socialButton")).size(), 1);
        QVERIFY(visibleTexts(contact).contains(QStringLiteral("Use app chat for support.")));
        clickWidget(findByText(contact, QStringLiteral("Email")));
        QVERIFY(f.opened.isEmpty());

        // Index 1 is used both here and for the button below, so the page has to list the branches
        // in the order of the data.
        const ContactUs::Branch &second = ContactData::branches()[1];
        QList<QWidget *> copies;
        // The branch buttons share one object name, so those for copying are picked by their
        // accessible name, one for each of the four branches.
        for (QWidget *button : contact->findChildren<QWidget *>(QStringLiteral("branchAction")))
            if (button->accessibleName() == QStringLiteral("Copy address"))
                copies << button;
        QCOMPARE(copies.size(), 4);
        clickWidget(copies[1]);
        QCOMPARE(QGuiApplication::clipboard()->text(), second.name + QStringLiteral("\n") + second.address);
        QTRY_COMPARE(f.noticeTitle(), QStringLiteral("Address copied"));
        QCOMPARE(f.notice(), second.name + QStringLiteral(" address is ready to paste."));

        // With an address the mail action and the call action open their fixed forms only.
        f.backend.onJson("GET", "/api/comman-setting-get", settings(Json { { "support_email", "help@kestovar.test" } }));
        // The page is already open and must take up the new address without being built again.
        f.cms()->fetchAppSetting(true);
        QTRY_VERIFY(visibleTexts(contact).contains(QStringLiteral("help@kestovar.test")));
        clickWidget(findByText(contact, QStringLiteral("Email")));
        clickWidget(findByText(contact, QStringLiteral("Call")));
        // The whole list is compared, so the order of the clicks counts and the earlier click
        // without an address must have added nothing.
        QCOMPARE(f.opened, (QList<QUrl> { QUrl(QStringLiteral("mailto:help@kestovar.test")),
                               QUrl(QStringLiteral("tel:") + ContactData::mainNumber()) }));
    }

    void contactUriRules()
    {
        QList<QUrl> opened;
        ExternalOpener::setLauncher([&opened](const QUrl &url) {
            opened << url;
            return true;
        });
        // A plain number with a leading plus passes. Parameters after a number, a query after a
        // mail address and any other scheme are refused, so a link cannot carry more than whom to
        // contact.
        QVERIFY(openContactUri(QUrl(QStringLiteral("tel:+919000000001"))));
        QVERIFY(!openContactUri(QUrl(QStringLiteral("tel:90;ext=1"))));
        QVERIFY(!openContactUri(QUrl(QStringLiteral("mailto:a@b.test?body=x"))));
        QVERIFY(!openContactUri(QUrl(QStringLiteral("file:/etc/passwd"))));
        // The general opener refuses telephone links even with a plain number, so they have to go
        // through openContactUri().
        QVERIFY(!ExternalOpener::openUrl(QUrl(QStringLiteral("tel:123"))));
        ExternalOpener::setLauncher({});
        // The launcher saw only the first address: the refused ones were stopped before it and not
        // merely reported as failed.
        QCOMPARE(opened.size(), 1);
    }

    // Pictures of the four pages in both themes for a look by eye (KESTOVAR_GRAB_DIR).
    void grabs()
    {
        if (grabFolder().isEmpty())
            QSKIP("KESTOVAR_GRAB_DIR not set");
        // Each theme gets a fixture of its own, whose destructor brings the light theme back
        // before the next round begins.
        for (const bool dark : { false, true }) {
            PhoneCms f(dark);
            f.backend.onJson("GET", "/api/comman-setting-get",
                settings(Json { { "support_email", "support@kestovar.test" }, { "facebook_link", "https:" "//fb.test/k" },
                    { "instagram_link", "https:" "//ig.test/k" },
                    { "youtube_link", "https:" "//yt.test/a, https:" "//yt.test/b | https:" "//yt.test/c" },
                    { "whatsapp_link", "https:" "//wa.test/k" } }));
            f.backend.onJson("GET", "/api/about-us", page(QString(), QString::fromLatin1(kColoured)));
            f.backend.onJson("GET", "/api/privacy-policy", page(QStringLiteral("Privacy Policy"), QString::fromLatin1(kColoured)));
            f.backend.onJson("GET", "/api/terms-and-condition", page(QString(), QString::fromLatin1(kColoured)));
            auto *contact = new ContactUs(f.cms());
            f.show(contact, QStringLiteral("ContactUs"));
            QTRY_VERIFY(contact->findChild<QWidget *>(QStringLiteral("socialSection")));
            f.grab(QStringLiteral("cms_contact"), dark);
            auto *about = new About;
            f.show(about, QStringLiteral("About"));
            QTRY_VERIFY(about->findChild<QWidget *>(QStringLiteral("socialChannels")));
            QTRY_VERIFY(visibleTexts(about).contains(QStringLiteral("About Kestovar")));
            // The three links of the one channel text become three chips, so the last of them
            // shows that the whole row is built before the picture is taken.
            QTRY_VERIFY(findByText(about, QStringLiteral("Channel 3")));
            f.grab(QStringLiteral("cms_about"), dark);
            auto *privacy = new PrivacyPolicy;
            f.show(privacy, QStringLiteral("PrivacyPolicy"));
            QTRY_VERIFY(privacy->findChild<QTextBrowser *>());
            f.grab(QStringLiteral("cms_privacy"), dark);
            auto *terms = new TermsAndConditions;
            f.show(terms, QStringLiteral("TermsAndConditions"));
            QTRY_VERIFY(terms->findChild<QTextBrowser *>());
            QTRY_VERIFY(visibleTexts(terms).contains(QStringLiteral("Terms and Conditions")));
            f.grab(QStringLiteral("cms_terms"), dark);
        }
    }
};

KESTOVAR_TEST(CmsPagesTest)
#include "cms_pages_test.moc"
