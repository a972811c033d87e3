/*
 * Connects the app's lower folders to the screens and services above them. A route name and its
 * argument map go through buildPage to a table of page makers, and AppRoutes is given that same
 * function as its builder. The other hooks are plain functions, lambdas without captures and
 * objects with static lifetime, so what they point to stays valid for the life of the process.
 * AppStartup::main calls prepareAppEnvironment first and installAppHooks right after it, before it
 * asks for a pending update or builds a root app.
 */
#include "app/app/app_hooks.h"

#include "app/app/splash.h"
#include "app/context/app_routes.h"
#include "app/controller/cmscontroller.h"
#include "app/controller/download_records.h"
#include "app/controller/ebook_controller.h"
#include "app/controller/review_prompt_service.h"
#include "app/desktop/auth/desktop_login_screen.h"
#include "app/desktop/media/desktop_screen_protection.h"
#include "app/desktop/media/downloads/downloaded_courses_controller.h"
#include "app/desktop/media/downloads/downloads_ledger.h"
#include "app/desktop/online_tests/report/test_analysis_pdf_service.h"
#include "app/desktop/shell/desktop_shell.h"
#include "app/restapi/api_services.h"
#include "app/restapi/notice_sink.h"
#include "app/restapi/request_observer.h"
#include "app/restapi/token_source.h"
#include "app/screen/access_forms/access_form_gate.h"
#include "app/screen/chat/chat_screen.h"
#include "app/screen/chat/live_chat_screen.h"
#include "app/screen/cms/cms_pages.h"
#include "app/screen/download/download_video.h"
#include "app/screen/content_library/content_library_screen.h"
#include "app/screen/ebook/book_details.h"
#include "app/screen/ebook/ebook_category.h"
#include "app/screen/ebook/ebook_download_dialogs.h"
#include "app/screen/ebook/my_purchases_ebook.h"
#include "app/screen/auth/login.h"
#include "app/screen/buy/buy_page.h"
#include "app/screen/home/cloud_chat_unread_feed.h"
#include "app/screen/home/dashborad.h"
#include "app/screen/live_classes/live_class_section.h"
#include "app/screen/doubts/doubt_thread_screen.h"
#include "app/screen/notification/notification_page.h"
#include "app/screen/community/community_post_detail_screen.h"
#include "app/screen/community/community_screen.h"
#include "app/screen/common/phone_gates.h"
#include "app/screen/common/phone_routes.h"
#include "app/screen/freetest/attend_test_free.h"
#include "app/screen/leaderboard/leaderboard_screen.h"
#include "app/screen/profile/profile.h"
#include "app/screen/all_pdf_screen/ebook_file_list.h"
#include "app/screen/all_pdf_screen/pdf_store_other.h"
#include "app/screen/all_pdf_screen/pdf_viewer_page.h"
#include "app/screen/videoscreen/bunny.h"
#include "app/screen/videoscreen/videoscreen.h"
#include "app/screen/videoscreen/vimeo_player.h"
#include "app/screen/freetest/free_test_category.h"
#include "app/screen/freevideocourses/free_all_courses.h"
#include "app/screen/freevideocourses/free_details_courses.h"
#include "app/screen/paid_courses/details_courses.h"
#include "app/screen/paid_courses/paid_courses.h"
#include "app/screen/paid_test_series_list/test_category.h"
#include "app/screen/paid_test_series_list/test_series_details.h"
#include "app/screen/purchases_course_list/purchases_course.h"
#include "app/screen/review/write_review_screen.h"
#include "app/screen/social/social_hub_screen.h"
#include "app/screen/test_batch_courses/details_test_batch.h"
#include "app/screen/test_batch_courses/test_batch_category.h"
#include "app/screen/result/result_page.h"
#include "app/screen/review/review_prompt_dialog.h"
#include "app/services/app_analytics_service.h"
#include "app/services/secure_storage_service.h"
#include "app/widget/course_update_marquee.h"
#include "app/widget/notices.h"
#include "app/widget/button_accessibility.h"
#include "app/widget/scroll_area_accessibility.h"
#include "app/widget/unseen_widget_accessibility.h"
#include "platform/media/media_module.h"
#include "platform/state/controller_registry.h"
#include "platform/web/web_module.h"

#include <QHash>

namespace {

using PageMaker = QWidget *(*)(const QVariantMap &arguments);

// Reads a whole-number id from the route's map. A missing key and a value that does not convert
// both come out as 0, so a page cannot tell these cases from a real 0: { "id": "42" } gives 42,
// and an empty map gives 0. Where absence has a meaning of its own, test the QVariant first, as
// ContentLibraryScreen's maker does.
qint64 idOf(const QVariantMap &arguments, const char *key)
{
    return arguments.value(QString::fromLatin1(key)).toLongLong();
}

// The pages lower folders open by route name.
const QHash<QString, PageMaker> &pages()
{
    // Built on the first call and then shared. The makers capture nothing, which is what lets them
    // convert to the plain function pointer PageMaker, and each spells out QWidget * because a
    // lambda returning the derived type would not convert. Names match exactly, with case and
    // leading slash: "/DesktopShell" is found, "DesktopShell" is not. If a name were listed twice,
    // the later entry would replace the earlier one without a message.
    static const QHash<QString, PageMaker> table {
        { QStringLiteral("/"), [](const QVariantMap &) -> QWidget * { return new Splash; } },
        { QStringLiteral("/DesktopShell"), [](const QVariantMap &) -> QWidget * { return new DesktopShell; } },
        { QStringLiteral("/DesktopLoginScreen"),
            [](const QVariantMap &) -> QWidget * { return new DesktopLoginScreen; } },
        { QStringLiteral("Profile"), [](const QVariantMap &) -> QWidget * { return new phone::Profile; } },
        { QStringLiteral("Dashborad"), [](const QVariantMap &) -> QWidget * { return new Dashborad; } },
        { QStringLiteral("Login"), [](const QVariantMap &) -> QWidget * { return new Login; } },
        { QStringLiteral("NotificationPage"), [](const QVariantMap &) -> QWidget * { return new NotificationPage; } },
        { QStringLiteral("ChatScreen"), [](const QVariantMap &) -> QWidget * { return new ChatScreen(false); } },
        { QStringLiteral("LiveChatScreen"),
            [](const QVariantMap &) -> QWidget * { return new LiveChatScreen(false); } },
        { QStringLiteral("DoubtThreadScreen"),
            [](const QVariantMap &a) -> QWidget * {
                // The screen's own argument type reads the map, so the key names live beside the
                // screen and this table does not repeat them. The makers below that call
                // fromArguments or fromRoute work the same way.
                const DoubtThreadArguments doubt = DoubtThreadArguments::fromArguments(a);
                return new DoubtThreadScreen(doubt.refId, doubt.doubtType, doubt.title);
            } },
        { QStringLiteral("CommunityScreen"), [](const QVariantMap &) -> QWidget * { return new CommunityScreen; } },
        { QStringLiteral("CommunityPostDetailScreen"),
            [](const QVariantMap &a) -> QWidget * { return new CommunityPostDetailScreen(idOf(a, "id")); } },
        { QStringLiteral("DetailsTestBatch"),
            [](const QVariantMap &a) -> QWidget * {
                // DetailsCourses and FreeDetailsCourses read their arguments through this same
                // PackageDetailsInputs, so a change to its keys or defaults reaches all three
                // pages.
                return new DetailsTestBatch(PackageDetailsInputs::fromArguments(a));
            } },
        { QStringLiteral("TestSeriesDetails"),
            [](const QVariantMap &a) -> QWidget * {
                // Parsed once into a local because three fields are needed; calling fromArguments
                // for each field would read the map three times.
                const TestSeriesDetailsArguments series = TestSeriesDetailsArguments::fromArguments(a);
                return new TestSeriesDetails(series.id, series.testId, series.openAtOnce);
            } },
        { QStringLiteral("PurchasesCourse"),
            [](const QVariantMap &a) -> QWidget * {
                return new PurchasesCourse(PurchasesCourseArguments::fromArguments(a).showBackButton);
            } },
        { QStringLiteral("DownloadVideo"),
            [](const QVariantMap &a) -> QWidget * {
                // A missing "showBack" means true, so a caller that wants no back button has to
                // pass false. The default applies only when the key is absent: a key that is
                // present with an invalid value reads as false.
                return new DownloadVideo(a.value(QStringLiteral("showBack"), true).toBool());
            } },
        { QStringLiteral("PaidCourses"), [](const QVariantMap &) -> QWidget * { return new PaidCourses; } },
        { QStringLiteral("TestCategory"), [](const QVariantMap &) -> QWidget * { return new TestCategory; } },
        { QStringLiteral("FreeTestCategory"), [](const QVariantMap &) -> QWidget * { return new FreeTestCategory; } },
        { QStringLiteral("TermsAndConditions"),
            [](const QVariantMap &) -> QWidget * { return new TermsAndConditions; } },
        { QStringLiteral("PrivacyPolicy"),
            [](const QVariantMap &) -> QWidget * { return new PrivacyPolicy; } },
        { QStringLiteral("SocialHubScreen"), [](const QVariantMap &) -> QWidget * { return new SocialHubScreen; } },
        { QStringLiteral("TestBatchCategory"), [](const QVariantMap &) -> QWidget * { return new TestBatchCategory; } },
        { QStringLiteral("FreeAllCourses"), [](const QVariantMap &) -> QWidget * { return new FreeAllCourses; } },
        { QStringLiteral("DetailsCourses"),
            [](const QVariantMap &a) -> QWidget * { return new DetailsCourses(PackageDetailsInputs::fromArguments(a)); } },
        { QStringLiteral("FreeDetailsCourses"),
            [](const QVariantMap &a) -> QWidget * {
                return new FreeDetailsCourses(PackageDetailsInputs::fromArguments(a));
            } },
        { QStringLiteral("WriteReviewScreen"),
            [](const QVariantMap &a) -> QWidget * {
                // Neither key is checked here. Without "refId" the screen gets 0, and without
                // "type" it gets an empty text, so the caller has to supply both.
                return new WriteReviewScreen(idOf(a, "refId"), a.value(QStringLiteral("type")).toString());
            } },
        { QStringLiteral("MyPurchasesEbook"), [](const QVariantMap &) -> QWidget * { return new MyPurchasesEbook; } },
        { QStringLiteral("BuyPage"), [](const QVariantMap &a) -> QWidget * { return new BuyPage(BuyArguments::fromArguments(a)); } },
        { QStringLiteral("BuySuccess"),
            [](const QVariantMap &a) -> QWidget * {
                // Three texts in a row: payment id, order id, purchase type. Swapping two of them
                // would still compile, so keep this order in step with the BuySuccess constructor.
                // Absent keys arrive as empty texts.
                return new BuySuccess(a.value(QStringLiteral("paymentId")).toString(),
                    a.value(QStringLiteral("orderId")).toString(), a.value(QStringLiteral("purchaseType")).toString());
            } },
        { QStringLiteral("EbookCategory"), [](const QVariantMap &) -> QWidget * { return new EbookCategory; } },
        { QStringLiteral("EBookList"),
            [](const QVariantMap &a) -> QWidget * {
                // An absent "categoryId" opens the list for id 0 and an absent "title" leaves the
                // title empty, the same fallbacks as for WriteReviewScreen.
                return new EBookList(idOf(a, "categoryId"), a.value(QStringLiteral("title")).toString());
            } },
        // Keys: "id", "title", "desc", "image", "price", "offerPrice", "purchased".
        { QStringLiteral("BookDetails"),
            [](const QVariantMap &a) -> QWidget * { return new BookDetails(BookDetails::Book::fromArguments(a)); } },
        // Keys: "files" (a list of maps with the texts "title" and "file", each may be absent) and
        // "title" ("Ebook Files" when the book has none); the shared EbookController is looked up.
        { QStringLiteral("EbookFileList"),
            [](const QVariantMap &a) -> QWidget * { return EbookFileList::fromArguments(a); } },
        // Keys: "slug", "title" (may be absent), "folderId" (absent: the library's top level).
        { QStringLiteral("ContentLibraryScreen"),
            [](const QVariantMap &a) -> QWidget * {
                // The raw variants are kept because validity is what separates an absent key from
                // an empty one. Without "folderId" the screen gets nullopt, the top level; with
                // "folderId" 0 it gets an optional holding 0. Reading it through idOf would merge
                // the two. In the same way a "title" of "" is passed on as an empty title and not
                // as a missing one.
                const QVariant title = a.value(QStringLiteral("title"));
                const QVariant folder = a.value(QStringLiteral("folderId"));
                return new ContentLibraryScreen(a.value(QStringLiteral("slug")).toString(),
                    title.isValid() ? std::optional<QString>(title.toString()) : std::nullopt,
                    folder.isValid() ? std::optional<qint64>(folder.toLongLong()) : std::nullopt);
            } },
        { QStringLiteral("PDFViewerPage"),
            [](const QVariantMap &a) -> QWidget * {
                const PdfViewerArguments pdf = PdfViewerArguments::fromArguments(a);
                return new PDFViewerPage(pdf.url, pdf.title);
            } },
        { QStringLiteral("YoutubeVideoScreen"),
            [](const QVariantMap &a) -> QWidget * { return new YoutubeVideoScreen(HostedVideoArguments::fromRoute(a)); } },
        { QStringLiteral("VimeoVideoScreen"),
            [](const QVariantMap &a) -> QWidget * { return new VimeoVideoScreen(HostedVideoArguments::fromRoute(a)); } },
        { QStringLiteral("BunnyVideoScreen"),
            [](const QVariantMap &a) -> QWidget * { return new BunnyVideoScreen(HostedVideoArguments::fromRoute(a)); } },
        { QStringLiteral("WebViewScreen"),
            [](const QVariantMap &a) -> QWidget * {
                return new WebViewScreen(WebViewArguments::fromArguments(a).url);
            } },
        { QStringLiteral("ResultPage"),
            [](const QVariantMap &a) -> QWidget * {
                const ResultArguments result = ResultArguments::fromArguments(a);
                // The fields go in by position, and some neighbours may convert to one another
                // without a warning, so check the order against the ResultPage constructor when
                // either side changes.
                return new ResultPage(
                    result.testId, result.packageId, result.type, result.title, result.ignoreCooldown);
            } },
        { QStringLiteral("LeaderboardScreen"),
            [](const QVariantMap &a) -> QWidget * {
                const LeaderboardArguments board = LeaderboardArguments::fromArguments(a);
                return new LeaderboardScreen(board.packageId, board.title, board.kind, board.embedded);
            } },
        { QStringLiteral("AttendTestFree"),
            [](const QVariantMap &a) -> QWidget * { return new AttendTestFree(AttemptArguments::fromArguments(a)); } },
        { QStringLiteral("LiveClassSection"),
            [](const QVariantMap &a) -> QWidget * {
                // The section is not created with new here: its static hostPage supplies the
                // widget to open. The arguments are the type first and then the id, with an empty
                // text and 0 when the keys are absent.
                return LiveClassSection::hostPage(a.value(QStringLiteral("type")).toString(), idOf(a, "id"));
            } },
    };
    return table;
}

// Looks up the maker and runs it, giving a new page for each call. For an unknown name value()
// returns a null function pointer without adding an entry, and the result is nullptr, so the
// caller must check before using it. No parent is handed to the maker, which leaves placing or
// deleting the page to the caller.
QWidget *buildPage(const QString &name, const QVariantMap &arguments)
{
    const PageMaker make = pages().value(name);
    return make ? make(arguments) : nullptr;
}

// Passes each finished request on to analytics, successful or not, since the success flag travels
// with the other fields. It keeps no state of its own, so one shared instance is enough for the
// whole program.
class AnalyticsRequestObserver : public RequestObserver
{
public:
    void requestFinished(const FinishedRequest &request) override
    {
        // The order differs from what one might expect: duration and error text come before method
        // and status code.
        AppAnalyticsService::instance().trackApiRequest(
            request.durationMs, request.errorText, request.method, request.statusCode, request.success, request.url);
    }
};

// Lets the request layer show an error or close the progress dialog without including the widget
// code. The leading :: picks the free functions of the notice widgets.
class NoticeHostSink : public NoticeSink
{
public:
    void errorNotice(const QString &text) override { ::errorToast(text); }
    void closeProgressDialog() override { ::closeProgress(); } // completes by itself
};

} // namespace

void prepareAppEnvironment()
{
    MediaModule::chooseBackend();
    WebModule::exposePagesToReaders();
}

void installAppHooks()
{
    // From here on AppRoutes can turn a name into a page. Only the function is stored now; the
    // table itself is built when the first page is asked for.
    AppRoutes::setBuilder(buildPage);
    PhoneGates::installAccessFormGate(AccessFormGate::openIfAllowed);
    // Unpacks the request into the PDF service's positional parameters, so the result page needs
    // no knowledge of that service. Note that the participant's own detail sits between the total
    // marks and the number of participants.
    ResultPage::installReportMaker([](ResultReportRequest r) {
        return TestAnalysisPdfService::generate(r.language, r.solution, r.student, r.testId, r.title, r.totalMarks,
            r.myDetail, r.totalParticipants);
    });
    // The service sits in the controller folder and gets the dialog and the review screen as
    // functions, which keeps screen headers out of it.
    ReviewPromptService::installDialogs(runReviewPromptDialog, openWriteReviewScreen);
    EbookController::installDownloadDialogs(makeEbookDownloadDialogs);
    DownloadRecords::install(saveDownloadMetadata);
    // The controller is looked up on each call and not captured once. It may be registered after
    // this runs, and AppStartup::resetForTest resets the registry, so a stored pointer could
    // outlive its object. Callers get null while none is registered and have to handle that.
    DownloadsController::install([]() -> DownloadsController * {
        ControllerRegistry &registry = ControllerRegistry::instance();
        return registry.isRegistered<DownloadedCoursesController>() ? registry.find<DownloadedCoursesController>()
                                                                    : nullptr;
    });
    // One switch for both directions: true turns protection on, false turns it off. The result of
    // enable or disable is handed back to the CMS controller, not waited for here.
    CmsController::installScreenProtectionSwitch(
        [](bool protect) { return protect ? DesktopScreenProtection::enable() : DesktopScreenProtection::disable(); });
    // Static because its address is handed out below and must stay valid after this function
    // returns; an ordinary local would leave a dangling pointer. It is constructed on the first
    // call, not before main, and a repeated call installs the same object again. The observer and
    // the notice sink below follow the same rule.
    static CloudChatUnreadFeed chatUnread;
    ChatUnreadFeed::install(&chatUnread);
    static AnalyticsRequestObserver observer;
    static NoticeHostSink notices;
    RequestObserver::install(&observer);
    NoticeSink::install(&notices);
    // Takes the address of the object the secure storage service refers to, so no second token
    // source is made here.
    TokenSource::install(&SecureStorageService::tokenSource());
    // The screen type arrives by value and is moved on, which saves a copy. The loader returns
    // whatever getAppMarquees returns, so the marquee handles waiting and errors.
    CourseUpdateMarquee::setLoader(
        [](int packageId, QString screenType) { return ApiServices::getAppMarquees(packageId, std::move(screenType)); });
    // Installed before any screen exists, because Qt keeps the accessible interface it has made
    // for a widget and would not replace it afterwards.
    installScrollAreaAccessibility();
    installButtonAccessibility();
    installUnseenWidgetAccessibility();
}
