// Every send the student types something for, in both layouts, against a backend that cannot be
// reached, a web page in place of its JSON (a captive portal), a proxy's 502 page and JSON cut short:
// each says it failed, never "Success", keeps what was typed and sends nothing twice; JSON that is no
// object (a list, a bare text, null) is no answer either; a good answer
// then goes through once.

#include "shell_fixture.h"
#include "test_helpers.h"
#include "test_registry.h"

#include "app/desktop/auth/desktop_login_screen.h"
#include "app/desktop/community/desktop_community.h"
#include "app/desktop/doubts/desktop_doubt_thread.h"
#include "app/desktop/reviews/desktop_reviews.h"
#include "app/desktop/auth/desktop_input.h"
#include "app/screen/auth/auth_widgets.h"
#include "app/screen/auth/login.h"
#include "app/screen/chat/chat_detail_screen.h"
#include "app/screen/community/community_post_detail_screen.h"
#include "app/screen/community/community_screen.h"
#include "app/screen/doubts/doubt_thread_screen.h"
#include "app/screen/review/write_review_screen.h"
#include "app/services/secure_storage_service.h"
#include "app/widget/notices.h"
#include "platform/display/screen_scale.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTest>
#include <QTextDocument>

#include <functional>

namespace {

// A refused send never reaches the fake backend. The other faults do reach it and get an answer
// that must not count as success, so the expected number of requests differs between the two
// kinds.
enum class Fault { refused, webPage, badGateway, cutJson, jsonList, jsonText, jsonNull };

// The last three are JSON, but no object: never the academy's answer to a send.
const QList<QPair<Fault, const char *>> kFaults = { { Fault::refused, "refused" }, { Fault::webPage, "web page" },
    { Fault::badGateway, "502" }, { Fault::cutJson, "cut JSON" }, { Fault::jsonList, "200 []" },
    { Fault::jsonText, "200 text" }, { Fault::jsonNull, "200 null" } };

// The good answer: a 200 envelope around the data. The message is what some screens show, so rows
// look for it in the notices, as with "Thanks!".
Json ok(const Json &data, const char *message = "ok")
{
    return envelope(200, data, QString::fromLatin1(message));
}

// An address on loopback where nothing listens: every request is refused.
QString refusingApiBase()
{
    // Listening with no port given lets the system pick a free one. The port is read before
    // close(), since a closed server reports 0; after that nothing answers there and a connection
    // is refused at once.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    const quint16 port = probe.serverPort();
    probe.close();
    return QStringLiteral("http://127.0.0.1:%1/api/").arg(port);
}

// One send: its endpoint, the page's loads and the good answer, how the page opens with the student's
// input in place, how it sends (to the end), whether the input is still there, and what a good answer
// leaves behind.
struct Send {
    // Used to count the requests that belong to the send, so the loads of the page itself do not
    // disturb the count.
    QString path;
    // Installs the good answers. It runs before open, because opening a page already loads from
    // the backend.
    std::function<void(FakeBackend &)> routes;
    // May return null when the page or dialog does not come up; the test stops there, so the other
    // functions can rely on a page.
    std::function<QWidget *(ShellFixture &)> open;
    // Returns only when the send's task has finished, so a second call cannot overlap the first.
    std::function<void(QWidget *)> send;
    // Checked once before any fault and again after each one. For joining or leaving a channel,
    // where nothing is typed, it tells whether the channel still shows its old state.
    std::function<bool(QWidget *)> kept;
    std::function<bool(ShellFixture &, QWidget *)> sent;
    // Last and true by default, so phone rows leave it out and only desktop rows end in false.
    bool phone = true;
};

// A null document reads as empty text, so a text field that is gone counts as input lost when kept
// compares it.
QString plain(QTextDocument *document)
{
    return document ? document->toPlainText() : QString();
}

// The typed texts are compared in full afterwards, so a shortened or trimmed draft counts as lost
// as well.
const QString kDoubt = QStringLiteral("Why is the answer to question 4 option B?");
const QString kReview = QStringLiteral("Clear lessons, the mock tests were close to the real paper.");
const QString kMessage = QStringLiteral("Where is my invoice for the CTET course?");
const QString kComment = QStringLiteral("Thanks, is the plan the same for Paper 2?");

// Builds the table anew on each call: once for the row names and once in each row for its
// functions. Within a row the casts rely on open returning exactly that screen, so a new row has
// to keep its functions on one type.
QMap<QString, Send> sends()
{
    QMap<QString, Send> rows;

    // Both layouts use the same two endpoints, so one set of answers serves both doubt rows. The
    // thread starts empty.
    const auto doubtThread = [](FakeBackend &b) {
        b.onJson("POST", "/api/doubts/thread", ok(Json { { "messages", Json::array() } }));
        b.onJson("POST", "/api/doubts/send", ok(Json::object()));
    };
    rows.insert(QStringLiteral("desktop doubt"),
        { QStringLiteral("/api/doubts/send"), doubtThread,
            [](ShellFixture &f) -> QWidget * {
                auto *screen = new DesktopDoubtThreadScreen(118, QStringLiteral("Course Doubt"), QStringLiteral("CTET Paper 1"));
                f.show(screen, QStringLiteral("doubts"));
                // Gives the page's first load time to run before the text is typed into the
                // composer.
                QTest::qWait(50);
                screen->composer()->setPlainText(kDoubt);
                return screen;
            },
            [](QWidget *w) { finishOrThrow(static_cast<DesktopDoubtThreadScreen *>(w)->_send()); },
            [](QWidget *w) { return static_cast<DesktopDoubtThreadScreen *>(w)->composer()->toPlainText() == kDoubt; },
            [](ShellFixture &, QWidget *w) { return static_cast<DesktopDoubtThreadScreen *>(w)->composer()->toPlainText().isEmpty(); },
            false });
    rows.insert(QStringLiteral("phone doubt"),
        { QStringLiteral("/api/doubts/send"), doubtThread,
            [](ShellFixture &f) -> QWidget * {
                auto *screen = new DoubtThreadScreen(12, QStringLiteral("Course Doubt"), QStringLiteral("SBI PO Prelims"));
                f.show(screen, QStringLiteral("DoubtThreadScreen"));
                (void)QTest::qWaitFor([screen] { return !screen->loading(); }, 5000);
                // Typed only after the load has ended, so the finished load cannot disturb the
                // draft that is compared later.
                screen->messageController()->setPlainText(kDoubt);
                return screen;
            },
            [](QWidget *w) { finishOrThrow(static_cast<DoubtThreadScreen *>(w)->_send()); },
            [](QWidget *w) { return plain(static_cast<DoubtThreadScreen *>(w)->messageController()) == kDoubt; },
            [](ShellFixture &, QWidget *w) { return plain(static_cast<DoubtThreadScreen *>(w)->messageController()).isEmpty(); } });

    rows.insert(QStringLiteral("desktop review"),
        { QStringLiteral("/api/review-add"),
            [](FakeBackend &b) {
                b.onJson("POST", "/api/review-get", ok(Json::array()));
                b.onJson("POST", "/api/my-review-status", ok(Json::object()));
                b.onJson("POST", "/api/review-add", ok(Json::object(), "Thanks!"));
            },
            [](ShellFixture &f) -> QWidget * {
                auto *screen = new DesktopReviewsScreen(118, QStringLiteral("Video Package"), QStringLiteral("CTET Paper 1"));
                f.show(screen, QStringLiteral("reviews"));
                (void)QTest::qWaitFor([screen] { return !screen->isLoading(); }, 5000);
                screen->_openWriteReview();
                // The dialog is looked for under the root, and it becomes the row's page: the text
                // and the rating live in it, not in the screen that opened it.
                auto *dialog = f.root->findChild<_WriteReviewDialog *>();
                if (!dialog)
                    return nullptr;
                // A rating is input too; the kept check asks for these 4 stars along with the
                // text.
                dialog->setRating(4);
                dialog->textField()->setPlainText(kReview);
                return dialog;
            },
            [](QWidget *w) { finishOrThrow(static_cast<_WriteReviewDialog *>(w)->_submit()); },
            [](QWidget *w) {
                auto *dialog = static_cast<_WriteReviewDialog *>(w);
                // The dialog has to be still open as well: text kept in a closed dialog would be
                // out of the student's reach. A good answer is recognised by the opposite, no
                // dialog open.
                return dialog->isVisible() && dialog->textField()->toPlainText() == kReview && dialog->rating() == 4;
            },
            [](ShellFixture &f, QWidget *) { return !f.nav->isDialogOpen(); }, false });
    rows.insert(QStringLiteral("phone review"),
        { QStringLiteral("/api/review-add"),
            [](FakeBackend &b) {
                // Null data in a good envelope, unlike the empty object of the desktop row.
                b.onJson("POST", "/api/my-review-status", ok(nullptr));
                b.onJson("POST", "/api/review-add", ok(Json::object(), "Thanks!"));
            },
            [](ShellFixture &f) -> QWidget * {
                auto *form = new WriteReviewScreen(31, QStringLiteral("Video Package"));
                f.show(form, QStringLiteral("WriteReviewScreen"));
                QTest::qWait(50);
                form->setRating(4);
                form->reviewField()->setPlainText(kReview);
                return form;
            },
            [](QWidget *w) { finishOrThrow(static_cast<WriteReviewScreen *>(w)->_submit()); },
            [](QWidget *w) {
                auto *form = static_cast<WriteReviewScreen *>(w);
                // The form must also be out of its sending state, or the student could not press
                // send again after a failure.
                return form->reviewField()->toPlainText() == kReview && form->rating() == 4 && !form->submitting();
            },
            [](ShellFixture &f, QWidget *) { return f.shownNotices.contains(QStringLiteral("Thanks!")); } });

    rows.insert(QStringLiteral("phone support chat"),
        { QStringLiteral("/api/create-support-ticket"),
            [](FakeBackend &b) {
                b.onJson("POST", "/api/get-support-ticket", ok(Json::array()));
                // A good answer may carry no data at all: the envelope alone has to be enough for
                // the message to count as sent.
                b.onJson("POST", "/api/create-support-ticket", ok(nullptr));
            },
            [](ShellFixture &f) -> QWidget * {
                auto *thread = new ChatDetailScreen(QStringLiteral("7"), QStringLiteral("Support"), QStringLiteral("Refund"));
                f.show(thread, QStringLiteral("ChatDetailScreen"));
                QTest::qWait(50);
                thread->messageController()->setPlainText(kMessage);
                return thread;
            },
            [](QWidget *w) { finishOrThrow(static_cast<ChatDetailScreen *>(w)->_sendTextMessage()); },
            [](QWidget *w) { return plain(static_cast<ChatDetailScreen *>(w)->messageController()) == kMessage; },
            [](ShellFixture &, QWidget *w) { return plain(static_cast<ChatDetailScreen *>(w)->messageController()).isEmpty(); } });

    rows.insert(QStringLiteral("phone community comment"),
        { QStringLiteral("/api/community/comments"),
            [](FakeBackend &b) {
                // The post allows comments and has none yet, so the page offers the field that
                // this row types into.
                b.onJson("GET", "/api/community/posts/7",
                    ok(Json { { "id", 7 }, { "channel_name", "CTET Preparation" }, { "title", "Revision plan" },
                        { "body", "<p>Week 1</p>" }, { "image", "" }, { "attachment", "" }, { "allow_comments", true },
                        { "is_pinned", false }, { "published_at", "9 Dec 2026" }, { "comments_count", 0 },
                        { "comments", Json::array() } }));
                b.onJson("POST", "/api/community/comments", ok(Json::object(), "Comment added"));
            },
            [](ShellFixture &f) -> QWidget * {
                auto *screen = new CommunityPostDetailScreen(7);
                f.show(screen, QStringLiteral("CommunityPostDetailScreen"));
                (void)QTest::qWaitFor([screen] { return !screen->loading(); }, 5000);
                screen->commentController()->setPlainText(kComment);
                return screen;
            },
            [](QWidget *w) { finishOrThrow(static_cast<CommunityPostDetailScreen *>(w)->_submitComment()); },
            [](QWidget *w) { return plain(static_cast<CommunityPostDetailScreen *>(w)->commentController()) == kComment; },
            [](ShellFixture &f, QWidget *w) {
                // Asks for both signs of success, the emptied field and the academy's own message,
                // so a field that is cleared without an answer does not pass.
                return plain(static_cast<CommunityPostDetailScreen *>(w)->commentController()).isEmpty()
                    && f.shownNotices.contains(QStringLiteral("Comment added"));
            } });

    rows.insert(QStringLiteral("phone community join"),
        { QStringLiteral("/api/community/channel/join"),
            [](FakeBackend &b) {
                // The only channel starts as not joined, which makes joinedCount() 0 before the
                // send and 1 after it.
                b.onJson("GET", "/api/community/channels",
                    ok(Json::array({ Json { { "id", 1 }, { "name", "Announcements" }, { "is_joined", false }, { "posts_count", 0 } } })));
                b.onJson("GET", "/api/community/posts", ok(Json { { "items", Json::array() } }));
                b.onJson("POST", "/api/community/channel/join", ok(Json::object(), "Joined"));
            },
            [](ShellFixture &f) -> QWidget * {
                auto *screen = new CommunityScreen;
                f.show(screen, QStringLiteral("CommunityScreen"));
                (void)QTest::qWaitFor([screen] { return !screen->loading(); }, 5000);
                return screen;
            },
            [](QWidget *w) { finishOrThrow(static_cast<CommunityScreen *>(w)->_toggleChannel(1)); },
            [](QWidget *w) { return static_cast<CommunityScreen *>(w)->joinedCount() == 0; },
            [](ShellFixture &, QWidget *w) { return static_cast<CommunityScreen *>(w)->joinedCount() == 1; } });

    // Joining and leaving a channel: the channel stays as it was shown until the academy answers.
    const auto channelsWith = [](bool joined) {
        // Keeps joined by value, because the returned function is stored in a row and runs long
        // after this call has ended.
        return [joined](FakeBackend &b) {
            b.onJson("GET", "/api/community/channels",
                ok(Json::array({ Json { { "id", 1 }, { "name", "Study Circle" }, { "is_joined", joined }, { "posts_count", 0 },
                    { "members_count", 2 } } })));
            b.onJson("GET", "/api/community/posts", ok(Json { { "items", Json::array() } }));
            b.onJson("POST", "/api/community/channel/join", ok(Json::object(), "Joined"));
            // Both directions are always answered, so a toggle that went the wrong way would get a
            // good reply; the count on the row's own path is what exposes it.
            b.onJson("POST", "/api/community/channel/leave", ok(Json::object(), "Left"));
        };
    };
    const auto joinedOnDesktop = [](QWidget *w) {
        const QList<CommunityChannel> &channels = static_cast<DesktopCommunityPage *>(w)->channels();
        // The size is checked before first(), which must not be called on an empty list.
        return channels.size() == 1 && channels.first().is_joined;
    };
    const auto openDesktopCommunity = [](ShellFixture &f) -> QWidget * {
        auto *page = new DesktopCommunityPage;
        f.show(page, QStringLiteral("community"));
        (void)QTest::qWaitFor([page] { return !page->isLoading() && page->channels().size() == 1; }, 5000);
        return page;
    };
    // One call serves both directions: the state the channel was loaded with decides whether it
    // joins or leaves.
    const auto toggleOnDesktop = [](QWidget *w) { finishOrThrow(static_cast<DesktopCommunityPage *>(w)->_toggleJoin(1)); };
    // Starts not joined, so "kept" is the negated check and "sent" the plain one. The leave row
    // below swaps the two.
    rows.insert(QStringLiteral("desktop community join"),
        { QStringLiteral("/api/community/channel/join"), channelsWith(false), openDesktopCommunity, toggleOnDesktop,
            [joinedOnDesktop](QWidget *w) { return !joinedOnDesktop(w); },
            [joinedOnDesktop](ShellFixture &, QWidget *w) { return joinedOnDesktop(w); }, false });
    rows.insert(QStringLiteral("desktop community leave"),
        { QStringLiteral("/api/community/channel/leave"), channelsWith(true), openDesktopCommunity, toggleOnDesktop,
            joinedOnDesktop, [joinedOnDesktop](ShellFixture &, QWidget *w) { return !joinedOnDesktop(w); }, false });
    // The phone counterpart: the count has to stay at 1 through every fault and drop to 0 only
    // after a good answer.
    rows.insert(QStringLiteral("phone community leave"),
        { QStringLiteral("/api/community/channel/leave"), channelsWith(true),
            [](ShellFixture &f) -> QWidget * {
                auto *screen = new CommunityScreen;
                f.show(screen, QStringLiteral("CommunityScreen"));
                (void)QTest::qWaitFor([screen] { return !screen->loading(); }, 5000);
                return screen;
            },
            [](QWidget *w) { finishOrThrow(static_cast<CommunityScreen *>(w)->_toggleChannel(1)); },
            [](QWidget *w) { return static_cast<CommunityScreen *>(w)->joinedCount() == 1; },
            [](ShellFixture &, QWidget *w) { return static_cast<CommunityScreen *>(w)->joinedCount() == 0; } });

    rows.insert(QStringLiteral("phone sign-in code"),
        { QStringLiteral("/api/otp-resend"),
            [](FakeBackend &b) { b.onJson("POST", "/api/otp-resend", ok(Json::object(), "OTP sent")); },
            [](ShellFixture &f) -> QWidget * {
                auto *login = new Login;
                f.show(login, QStringLiteral("Login"));
                // A full ten-digit number, so the send gets as far as the backend and is not
                // stopped as incomplete input.
                login->mobileField()->controller()->setText(QStringLiteral("9876543210"));
                return login;
            },
            [](QWidget *w) { finishOrThrow(static_cast<Login *>(w)->_sendOtp()); },
            [](QWidget *w) {
                // The code step opens only once a code was sent.
                return static_cast<Login *>(w)->mobileField()->controller()->text() == QLatin1String("9876543210")
                    && Navigator::instance()->currentPage() == w;
            },
            [](ShellFixture &f, QWidget *) { return f.nav->currentRouteName() == QLatin1String("VerifyOtp"); } });

    rows.insert(QStringLiteral("desktop sign-in"),
        { QStringLiteral("/api/login"),
            [](FakeBackend &b) {
                // The token differs from the tok-1 that the test stores at the start, so finding
                // tok-new proves that this sign-in stored it.
                b.onJson("POST", "/api/login", ok(Json { { "token", "tok-new" } }, "Welcome back!"));
            },
            [](ShellFixture &f) -> QWidget * {
                f.routePriming();
                auto *screen = new DesktopLoginScreen;
                f.show(screen, QStringLiteral("/DesktopLoginScreen"));
                screen->identifierInput()->field()->setText(QStringLiteral("9876543210"));
                screen->passwordInput()->field()->setText(QStringLiteral("secret"));
                return screen;
            },
            [](QWidget *w) { finishOrThrow(static_cast<DesktopLoginScreen *>(w)->_login()); },
            [](QWidget *w) {
                // Both fields have to survive: a failed sign-in must not make the student type the
                // password again.
                auto *screen = static_cast<DesktopLoginScreen *>(w);
                return screen->identifierInput()->field()->text() == QLatin1String("9876543210")
                    && screen->passwordInput()->field()->text() == QLatin1String("secret");
            },
            [](ShellFixture &f, QWidget *) { return f.token() == QStringLiteral("tok-new"); }, false });
    return rows;
}

// Breaks the connection for whatever is asked next. The test undoes both kinds of change after
// each fault, the address and the answer for every request.
void setFault(ShellFixture &f, Fault fault)
{
    switch (fault) {
    case Fault::refused:
        // The page is already open at this point, so the fault works because the address is read
        // when a request is made and not once at the start.
        qputenv("KESTOVAR_API_BASE", refusingApiBase().toUtf8());
        break;
    case Fault::webPage:
        // A success status with HTML in it: code that looks at the status alone would take it for
        // a sent message.
        f.backend.answerEveryRequest(FakeResponse::text(
            "<!DOCTYPE html><html><body><h1>Sign in to the network</h1></body></html>", 200, "text/html"));
        break;
    case Fault::badGateway:
        f.backend.answerEveryRequest(FakeResponse::text("<html><body>502 Bad Gateway</body></html>", 502, "text/html"));
        break;
    case Fault::cutJson:
        // Ends inside the message text, after status true and status_code 200 have gone by, so the
        // part that arrived reads like a success and only parsing the whole shows that it is
        // broken.
        f.backend.answerEveryRequest(
            FakeResponse::text("{\"status\":true,\"status_code\":200,\"message\":\"Sav", 200, "application/json"));
        break;
    case Fault::jsonList:
        // This and the next two parse without an error, so a check for valid JSON is not enough;
        // the answer has to be an object.
        f.backend.answerEveryRequest(FakeResponse::text("[]", 200, "application/json"));
        break;
    case Fault::jsonText:
        // The body is the quoted text "ok", a complete JSON value that even reads like consent.
        f.backend.answerEveryRequest(FakeResponse::text("\"ok\"", 200, "application/json"));
        break;
    case Fault::jsonNull:
        f.backend.answerEveryRequest(FakeResponse::text("null", 200, "application/json"));
        break;
    }
}

} // namespace

class SendFailuresTest : public QObject
{
    Q_OBJECT
private slots:
    void failedSendKeepsTheTextAndSaysSo_data()
    {
        QTest::addColumn<QString>("name");
        // The map gives its keys in sorted order, so the rows run alphabetically and a new entry
        // in sends() becomes a test row by itself.
        for (const QString &name : sends().keys())
            QTest::newRow(qPrintable(name)) << name;
    }
    void failedSendKeepsTheTextAndSaysSo()
    {
        QFETCH(QString, name);
        const Send row = sends().value(name);
        ShellFixture f;
        f.storeToken(QStringLiteral("tok-1"));
        // The screen scale is shared by the whole process, so the old size is remembered for the
        // tests that follow.
        const QSize previous = ScreenScale::instance().screenSize();
        // Phone rows get an upright 375 by 812 screen before the page is built; desktop rows keep
        // the fixture's size.
        if (row.phone) {
            ScreenScale::instance().setScreenSize(QSize(375, 812));
            f.root->resize(375, 812);
        }
        // The good address, kept because the refused fault overwrites the environment variable.
        const QByteArray apiBase = f.backend.apiBase().toUtf8();
        // A failed QVERIFY returns from the function at once, so the clean-up sits in guards that
        // run on every way out. They run before the fixture is destroyed, as it was made earlier.
        const auto restore = qScopeGuard([previous, apiBase] {
            ScreenScale::instance().setScreenSize(previous);
            qputenv("KESTOVAR_API_BASE", apiBase);
        });
        // Empties the secure storage so that no token, such as the one from the desktop sign-in,
        // is left for the next row. A guard cannot co_await, so runTask drives the task to its
        // end.
        const auto forget = qScopeGuard([] {
            runTask([]() -> QCoro::Task<bool> {
                auto clearAllTask = SecureStorageService::clearAll();
                co_await std::move(clearAllTask);
                co_return true;
            }());
        });
        row.routes(f.backend);
        QWidget *page = row.open(f);
        QVERIFY2(page, "the page opens with the student's input in place");
        // Checked before any fault: if the input were not in place already, the later checks would
        // say nothing about losing it.
        QVERIFY(row.kept(page));

        // The same open page goes through every fault in turn, so a page that stays busy or closed
        // after one failure is caught by the next.
        for (const auto &[fault, faultName] : kFaults) {
            const QByteArray where = name.toUtf8() + ", " + faultName;
            // Several faults share their words: each must be said, not taken for a repeat of the last.
            Notices::resetErrorMemory();
            setFault(f, fault);
            // The fixture's logs grow through all the faults, so each round remembers where it
            // began and looks only at what was added.
            const qsizetype sentBefore = f.backend.requestsTo(row.path).size();
            const qsizetype noticesBefore = f.shownNotices.size();
            row.send(page);
            QTRY_VERIFY2(f.shownNotices.size() > noticesBefore, where + ": the failure is said");
            // Leaves time for a late second notice or a repeated request to show up before they
            // are checked.
            QTest::qWait(50);
            for (const QString &said : f.shownNotices.mid(noticesBefore)) {
                QVERIFY2(!said.trimmed().isEmpty(), where + ": an empty notice");
                // The case is ignored, so "Success", "success" and "Successfully sent" are all
                // rejected.
                QVERIFY2(!said.contains(QLatin1String("success"), Qt::CaseInsensitive), qPrintable(where + ": " + said));
            }
            QVERIFY2(row.kept(page), where + ": what the student wrote is kept");
            // A refused request goes to the closed port and adds 0 here; with the other faults
            // exactly 1 arrives. A retry made behind the student's back would add 2.
            const qsizetype reached = f.backend.requestsTo(row.path).size() - sentBefore;
            QVERIFY2(reached == (fault == Fault::refused ? 0 : 1), where + ": sent once, never twice");
            // Both are put back whichever fault was set: the good address again, and no common
            // answer, so the row's own routes reply once more.
            qputenv("KESTOVAR_API_BASE", apiBase);
            f.backend.answerEveryRequest(std::nullopt);
        }

        // The academy answers: the send goes through, once.
        const qsizetype sentBefore = f.backend.requestsTo(row.path).size();
        // Sends what has survived all the faults, without typing it again.
        row.send(page);
        // If the send does not go through, the failure text lists all notices shown so far, joined
        // with a bar.
        QTRY_VERIFY2(row.sent(f, page), qPrintable(f.shownNotices.join(QLatin1Char('|'))));
        // Exactly one more request: earlier failed sends must not have been queued and delivered
        // now.
        QCOMPARE(f.backend.requestsTo(row.path).size(), sentBefore + 1);
    }
};

KESTOVAR_TEST(SendFailuresTest)

#include "send_failures_test.moc"
