#include "app/app/app_hooks.h"

#include "app/app/splash.h"
#include "app/context/app_routes.h"
#include "app/controller/cmscontroller.h"
#include "app/controller/download_records.h"
#include "app/controller/ebook_controller.h"
#include "app/controller/review_prompt_service.h"
#include "app/desktop/auth/desktop_login_screen.h"
#include "app/desktop/media/desktop_screen_protection.h"
#include "app/desktop/media/downloads/downloads_ledger.h"
#include "app/desktop/shell/desktop_shell.h"
#include "app/restapi/notice_sink.h"
#include "app/restapi/request_observer.h"
#include "app/restapi/token_source.h"
#include "app/screen/chat/live_chat_screen.h"
#include "app/screen/common/screen_stand_in.h"
#include "app/screen/coursecatalogue/course_catalogue_stand_in.h"
#include "app/screen/ebook/ebook_download_dialogs.h"
#include "app/screen/auth/auth_stand_in.h"
#include "app/screen/home/cloud_chat_unread_feed.h"
#include "app/screen/home/dashborad.h"
#include "app/screen/home/home_stand_in.h"
#include "app/screen/messaging/messaging_stand_in.h"
#include "app/screen/profile/profile_stand_in.h"
#include "app/screen/review/review_prompt_dialog.h"
#include "app/screen/store/purchases_stand_in.h"
#include "app/screen/testseries/test_series_stand_in.h"
#include "app/services/app_analytics_service.h"
#include "app/services/secure_storage_service.h"
#include "app/widget/notices.h"

#include <QHash>

namespace {

using PageMaker = QWidget *(*)(const QVariantMap &arguments);

qint64 idOf(const QVariantMap &arguments, const char *key)
{
    return arguments.value(QString::fromLatin1(key)).toLongLong();
}

// The pages lower folders open by route name.
const QHash<QString, PageMaker> &pages()
{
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
                return new DoubtThreadScreen(idOf(a, "refId"), a.value(QStringLiteral("doubtType")).toString(),
                    a.value(QStringLiteral("title")).toString());
            } },
        { QStringLiteral("CommunityScreen"), [](const QVariantMap &) -> QWidget * { return new CommunityScreen; } },
        { QStringLiteral("CommunityPostDetailScreen"),
            [](const QVariantMap &a) -> QWidget * { return new CommunityPostDetailScreen(idOf(a, "id")); } },
        { QStringLiteral("DetailsTestBatch"),
            [](const QVariantMap &a) -> QWidget * { return new DetailsTestBatch(idOf(a, "id")); } },
        { QStringLiteral("TestSeriesDetails"),
            [](const QVariantMap &a) -> QWidget * {
                const QVariant testId = a.value(QStringLiteral("testId"));
                return new TestSeriesDetails(idOf(a, "id"),
                    testId.isValid() ? std::optional<qint64>(testId.toLongLong()) : std::nullopt,
                    a.value(QStringLiteral("openAtOnce")).toBool());
            } },
        { QStringLiteral("PurchasesCourse"),
            [](const QVariantMap &a) -> QWidget * {
                return new PurchasesCourse(a.value(QStringLiteral("showBackButton")).toBool());
            } },
        { QStringLiteral("PaidCourses"), [](const QVariantMap &) -> QWidget * { return new PaidCourses; } },
        { QStringLiteral("TestCategory"), [](const QVariantMap &) -> QWidget * { return new TestCategory; } },
        { QStringLiteral("ResultPage"),
            [](const QVariantMap &a) -> QWidget * {
                return new ScreenStandIn(QStringLiteral("ResultPage"),
                    QStringLiteral("Result of %1 (test %2)")
                        .arg(a.value(QStringLiteral("title")).toString())
                        .arg(idOf(a, "testId")));
            } },
    };
    return table;
}

QWidget *buildPage(const QString &name, const QVariantMap &arguments)
{
    const PageMaker make = pages().value(name);
    return make ? make(arguments) : nullptr;
}

class AnalyticsRequestObserver : public RequestObserver
{
public:
    void requestFinished(const FinishedRequest &request) override
    {
        AppAnalyticsService::instance().trackApiRequest(
            request.durationMs, request.errorText, request.method, request.statusCode, request.success, request.url);
    }
};

class NoticeHostSink : public NoticeSink
{
public:
    void errorNotice(const QString &text) override { ::errorToast(text); }
    void closeProgressDialog() override { ::closeProgress(); } // completes by itself
};

} // namespace

void installAppHooks()
{
    AppRoutes::setBuilder(buildPage);
    ReviewPromptService::installDialogs(runReviewPromptDialog, openWriteReviewScreen);
    EbookController::installDownloadDialogs(makeEbookDownloadDialogs);
    DownloadRecords::install(saveDownloadMetadata);
    CmsController::installScreenProtectionSwitch(
        [](bool protect) { return protect ? DesktopScreenProtection::enable() : DesktopScreenProtection::disable(); });
    static CloudChatUnreadFeed chatUnread;
    ChatUnreadFeed::install(&chatUnread);
    static AnalyticsRequestObserver observer;
    static NoticeHostSink notices;
    RequestObserver::install(&observer);
    NoticeSink::install(&notices);
    TokenSource::install(&SecureStorageService::tokenSource());
}
