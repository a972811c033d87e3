/*
 * Downloads a file into the public Downloads folder and tells the user how it went.
 * downloadToPublicStorage builds a target name from cleaned parts, streams the body into a part
 * file, checks the answer and only then renames it. What the user sees goes through a Presenter, a
 * set of callbacks: the one given to setPresenter, or else the app's own dialogs. A failure of any
 * step inside the download ends in one of two handlers, which remove the part file, close the
 * progress dialog and show one message.
 */
#include "app/screen/download/download_helper.h"

#include "app/restapi/api_url.h"
#include "app/restapi/pdf_fetch.h"
#include "app/screen/home/home_style.h"
#include "app/screen/paid_courses/learn_widgets.h"
#include "app/screen/paid_courses/learn_widgets_tap.h"
#include "app/services/notification_service.h"
#include "app/theme/app_color.h"
#include "app/widget/kit/kit_label.h"
#include "app/widget/kit/label.h"
#include "app/widget/kit/shadow_underlay.h"
#include "app/widget/notices.h"
#include "platform/async/clock.h"
#include "platform/launcher/external_opener.h"
#include "platform/state/navigator.h"
#include "platform/state/scaffold_messenger.h"
#include "platform/storage/public_downloads.h"
#include "platform/storage/safe_path.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

#include <filesystem>

namespace {

// Returned by reference because setPresenter assigns into it. Until then its callbacks are empty,
// which presenter() uses as the sign that none was installed.
DownloadHelper::Presenter &installedPresenter()
{
    static DownloadHelper::Presenter presenter;
    return presenter;
}

QWidget *dialogPanel(const QString &objectName)
{
    Navigator *navigator = Navigator::instance();
    auto *panel = new QWidget;
    panel->setObjectName(objectName);
    // Leaves 64 pixels of the host's width free but stays between 240 and 340: a host 360 wide
    // gives 296, one 800 wide gives 340. Without a host the width is 320.
    panel->setFixedWidth(qBound(240, navigator && navigator->host() ? navigator->host()->width() - 64 : 320, 340));
    panel->setAttribute(Qt::WA_StyledBackground);
    // The selector names this one object, so the background and the rounding do not spread to the
    // widgets inside the panel.
    panel->setStyleSheet(QStringLiteral("#%1 { background: %2; border-radius: 20px; }")
                             .arg(objectName, AppColor::surfaceColor().name()));
    new KitShadowUnderlay(
        panel, { KitShadowLayer { AppColor::shadowColor(panel, 0.18, 0.18), QPointF(0, 8), 24 } }, 20);
    return panel;
}

// The app's own dialogs: one progress dialog at a time.
class AppPresenter
{
public:
    static AppPresenter &instance()
    {
        static AppPresenter presenter;
        return presenter;
    }

    // Without a navigator no dialog is built, and the later progress calls cope with that through
    // their own null checks.
    void showProgress()
    {
        Navigator *navigator = Navigator::instance();
        if (!navigator)
            return;
        QWidget *panel = dialogPanel(QStringLiteral("publicDownloadProgress"));
        auto *column = new QVBoxLayout(panel);
        column->setContentsMargins(24, 24, 24, 22);
        column->setSpacing(14);
        m_bar = new QProgressBar;
        m_bar->setObjectName(QStringLiteral("publicDownloadBar"));
        m_bar->setTextVisible(false);
        m_bar->setFixedHeight(6);
        // A range from 0 to 0 makes Qt show a busy bar, which fits as long as no share of the file
        // is known.
        m_bar->setRange(0, 0);
        column->addWidget(m_bar);
        m_text = new KitLabel(DownloadHelper::progressText(0), homeFont(500, AppColor::textPrimaryColor(), 14));
        m_text->setObjectName(QStringLiteral("publicDownloadText"));
        m_text->setAlignment(Qt::AlignCenter);
        column->addWidget(m_text);
        m_panel = panel;
        DialogOptions options;
        // Neither a tap outside nor the back action closes this dialog, so the download has to
        // call closeProgress on success and on failure alike.
        options.barrierDismissible = false;
        options.blocksBack = true;
        navigator->openDialog(panel, options, QStringLiteral("publicDownloadProgress"));
    }

    void setProgress(double fraction)
    {
        if (!m_bar || !m_text)
            return;
        // The first positive fraction turns the busy bar into a measured one in thousandths: 0.25
        // sets 250. Values above 1 are held at 1000.
        if (fraction > 0) {
            m_bar->setRange(0, 1000);
            m_bar->setValue(int(std::min(1.0, fraction) * 1000));
        }
        m_text->setText(DownloadHelper::progressText(fraction));
    }

    void closeProgress()
    {
        if (Navigator *navigator = Navigator::instance(); navigator && m_panel)
            navigator->closeDialog(m_panel);
        // Forgetting the panel makes a second call do nothing.
        m_panel = nullptr;
    }

    static void showComplete(const QString &savedPath, const QString &savedLabel)
    {
        Navigator *navigator = Navigator::instance();
        if (!navigator)
            return;
        QWidget *panel = dialogPanel(QStringLiteral("publicDownloadComplete"));
        auto *column = new QVBoxLayout(panel);
        column->setContentsMargins(24, 24, 24, 20);
        column->setSpacing(10);
        column->addWidget(
            LearnParts::glyph(KitIcon(IconName::checkCircle, true), 64, 56, LearnColors::green), 0, Qt::AlignHCenter);
        auto *title
            = new KitLabel(QStringLiteral("Download Complete!"), homeFont(700, AppColor::textPrimaryColor(), 18));
        title->setAlignment(Qt::AlignCenter);
        column->addWidget(title);
        auto *text = kitLabel(savedLabel + QStringLiteral(" saved to your Downloads."),
            homeFont(400, AppColor::textSecondaryColor(), 14), 2);
        text->setAlignment(Qt::AlignCenter);
        column->addWidget(text);
        auto *buttons = new QHBoxLayout;
        buttons->setSpacing(12);
        auto *done = new QPushButton(QStringLiteral("Done"));
        done->setObjectName(QStringLiteral("publicDownloadDone"));
        auto *open = new QPushButton(QStringLiteral("Open"));
        open->setObjectName(QStringLiteral("publicDownloadOpen"));
        for (QPushButton *button : { done, open }) {
            button->setCursor(Qt::PointingHandCursor);
            buttons->addWidget(button, 1);
        }
        done->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; border: 1px solid %2;"
                                           " border-radius: 12px; padding: 10px; font-weight: 600; }")
                                .arg(AppColor::textPrimaryColor().name(), AppColor::borderColor().name()));
        open->setStyleSheet(QStringLiteral("QPushButton { color: white; background: %1; border: none;"
                                           " border-radius: 12px; padding: 10px; font-weight: 600; }")
                                .arg(LearnColors::green.name()));
        column->addLayout(buttons);
        QPointer<QWidget> guard(panel);
        // The panel is the context object, so the connection ends with it. The guard covers a
        // panel that is already gone when the handler runs.
        QObject::connect(done, &QPushButton::clicked, panel, [guard] {
            if (Navigator *nav = Navigator::instance(); nav && guard)
                nav->closeDialog(guard);
        });
        // The path is copied into the handler, since the reference passed to showComplete need not
        // last until the click. The dialog is closed before the file is opened.
        QObject::connect(open, &QPushButton::clicked, panel, [guard, savedPath] {
            if (Navigator *nav = Navigator::instance(); nav && guard)
                nav->closeDialog(guard);
            ExternalOpener::openLocalFile(savedPath);
        });
        navigator->openDialog(panel, DialogOptions {}, QStringLiteral("publicDownloadComplete"));
    }

    static void showFailure(const QString &message)
    {
        ScaffoldMessenger *messenger = scaffoldMessengerKey.currentState();
        if (!messenger)
            return;
        SnackBarSpec details;
        details.title = QStringLiteral("Download Failed");
        details.text = message;
        details.background = QColor::fromRgba(Notices::errorColor);
        details.textColor = Qt::white;
        // Removes the bar now showing, so that the failure does not have to wait behind an older
        // message.
        messenger->hideCurrentSnackBar();
        messenger->showSnackBar(details);
    }

private:
    // These do not own the widgets. Each turns null when its widget is destroyed, which is what
    // the checks above rely on.
    QPointer<QWidget> m_panel;
    QPointer<QProgressBar> m_bar;
    QPointer<KitLabel> m_text;
};

DownloadHelper::Presenter presenter()
{
    // showProgress alone decides: a presenter installed without it is passed over as a whole,
    // whatever its other callbacks hold.
    if (installedPresenter().showProgress)
        return installedPresenter();
    // The lambdas keep a reference to this object, which stays valid because it is a function
    // static.
    AppPresenter &app = AppPresenter::instance();
    return { [&app] { app.showProgress(); }, [&app](double fraction) { app.setProgress(fraction); },
        [&app] { app.closeProgress(); }, &AppPresenter::showComplete, &AppPresenter::showFailure };
}

// Thrown for failures that have their own wording for the user. It does not derive from
// std::exception, so it needs its own catch.
struct Failure {
    QString message;
};

// A file that cannot be removed is only logged, so that the user still gets the message about the
// failure itself.
void removeFile(const QString &path)
{
    if (QFile::exists(path) && !QFile::remove(path))
        qDebug().noquote() << "[DownloadHelper] partial file not removed:" << QFileInfo(path).fileName();
}

} // namespace

void DownloadHelper::setPresenter(Presenter presenter)
{
    installedPresenter() = std::move(presenter);
}

// Keeps ASCII letters and digits only, in lower case: ".PDF" gives "pdf" and "tar.gz" gives
// "targz". If nothing is left, the result is "pdf".
QString DownloadHelper::cleanExtension(const QString &extension)
{
    QString out;
    for (const QChar c : extension) {
        if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9'))
            out.append(c.toLower());
    }
    return out.isEmpty() ? QStringLiteral("pdf") : out;
}

// Makes a file name without its extension: "Unit 1: Intro.PDF" with "pdf" becomes "Unit_1__Intro"
// before the last step. Expects the extension already cleaned and without a dot.
QString DownloadHelper::cleanName(const QString &name, const QString &extension)
{
    static const QRegularExpression reserved(QStringLiteral("[/\\\\:*?\"<>|]"));
    static const QRegularExpression blank(QStringLiteral("\\s"));
    QString out = name;
    out.replace(reserved, QStringLiteral("_"));
    out.replace(blank, QStringLiteral("_"));
    const QString suffix = QLatin1Char('.') + extension;
    // targetPath adds the extension again, so without this step the saved name would carry it
    // twice.
    if (out.endsWith(suffix, Qt::CaseInsensitive))
        out.chop(suffix.size());
    // Control characters, dot-only names and over-long names are not file names.
    return SafePath::segment(out, QStringLiteral("file"));
}

QString DownloadHelper::targetPath(
    const QString &folder, const QString &cleanedName, qint64 micros, const QString &extension)
{
    return folder + QLatin1Char('/') + QStringLiteral("KestovarZudevucoaching-") + cleanedName + QLatin1Char('-')
        + QString::number(micros) + QLatin1Char('.') + extension;
}

QString DownloadHelper::progressText(double fraction)
{
    // Written as a negation so that NaN, for which every comparison is false, also lands here
    // along with zero and negative values.
    if (!(fraction > 0))
        return QStringLiteral("Connecting...");
    return QStringLiteral("Downloading... ") + QString::number(qRound(std::min(1.0, fraction) * 100))
        + QLatin1Char('%');
}

// Returns an empty string when the answer is acceptable, else the text to show. A PDF is judged by
// its status and its first bytes; any other extension by the status alone, so 204 passes and 304
// does not.
QString DownloadHelper::validate(const QString &extension, int status, const QByteArray &head)
{
    if (extension == QLatin1String("pdf"))
        return pdfResponseError(status, head).value_or(QString());
    if (status < 200 || status > 299)
        return QStringLiteral("Download failed (HTTP %1).").arg(status);
    return {};
}

// Takes its strings by value because a coroutine can outlive the caller's arguments. Exceptions of
// the download are turned into messages here and do not reach the caller.
QCoro::Task<> DownloadHelper::downloadToPublicStorage(
    QString fileName, QString url, QString fileExtension, QString savedLabel)
{
    // A copy, so a presenter installed during the download does not take over halfway: the one
    // that opened the progress dialog also closes it.
    const Presenter shown = presenter();
    shown.showProgress();
    bool progressOpen = true;
    // Declared outside the try block so that the handlers can see it. It stays empty until a
    // target name is settled, which tells them there is no file to remove.
    QString part;
    try {
        const QString extension = cleanExtension(fileExtension);
        const QString name = cleanName(fileName, extension);
        if (!isFetchableAddress(url))
            throw Failure { QStringLiteral("This download address is not valid.") };
        const QString folder = PublicDownloads::folder();
        if (folder.isEmpty())
            throw Failure { QStringLiteral("The Downloads folder could not be created.") };
        // Milliseconds times 1000, so the number in the file name ends in three zeros.
        const qint64 micros = Clock::instance().nowMs() * 1000;
        const QString target = targetPath(folder, name, micros, extension);
        // Comes before anything is created, so a refused name leaves no file behind.
        if (!PublicDownloads::holds(target))
            throw Failure { QStringLiteral("This file cannot be saved under that name.") };
        // The body streams into a part file beside the target and is renamed only once it is valid.
        part = target + QStringLiteral(".part");
        auto file = std::make_shared<QFile>(part);
        if (!file->open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw Failure { QStringLiteral("The file could not be written: ") + file->errorString() };
        double lastFraction = 0;
        // The callback refers to shown and lastFraction, which live in this coroutine's frame as
        // long as the fetch is awaited.
        auto fetching = fetchPdfInto(url, file, [&shown, &lastFraction](qint64 received, qint64 expected) {
            // Without a known total there is no fraction to work out, and the bar stays busy.
            if (expected < 1)
                return;
            const double fraction = double(received) / double(expected);
            // Passes on changes only, so a repeated report does not touch the dialog.
            if (fraction != lastFraction) {
                lastFraction = fraction;
                shown.setProgress(fraction);
            }
        });
        const PdfFetchResult fetched = co_await std::move(fetching);
        // Closed before the checks, because closing writes out buffered data and an open file
        // cannot be renamed or removed on every platform.
        file->close();
        // The order settles which cause is named: a write error first, then a missing or broken
        // answer, and only for a complete one its status and content.
        if (!fetched.writeError.isEmpty())
            throw Failure { QStringLiteral("The file could not be written: ") + fetched.writeError };
        if (fetched.status == 0 || fetched.brokeOff)
            throw Failure { QStringLiteral("Download failed. Check your connection and try again.") };
        if (const QString error = validate(extension, fetched.status, fetched.head); !error.isEmpty())
            throw Failure { error };
        // With an error_code the rename reports failure without throwing. The paths go over as
        // UTF-16, so names outside ASCII do not depend on the system's narrow encoding.
        std::error_code renameError;
        std::filesystem::rename(
            std::filesystem::path(part.toStdU16String()), std::filesystem::path(target.toStdU16String()), renameError);
        if (renameError)
            throw Failure { QStringLiteral("The file could not be saved: ")
                + QString::fromStdString(renameError.message()) };
        // Closed before the notification is awaited, so the dialog does not stay up during that
        // wait. Clearing the flag keeps the handlers from closing it again if a later step throws.
        shown.closeProgress();
        progressOpen = false;
        qDebug().noquote() << "[DownloadHelper] saved" << QFileInfo(target).fileName();
        // The file is already saved here. Without this inner try, a notification that fails would
        // reach the outer handler and be reported as a failed download.
        try {
            auto notifying = NotificationService::showNotification(QStringLiteral("Download complete"),
                savedLabel + QStringLiteral(" saved to your Downloads."), Json { { "type", "download" } });
            co_await std::move(notifying);
        } catch (const std::exception &error) {
            qDebug().noquote() << "[DownloadHelper] notification not shown:" << error.what();
        }
        shown.showComplete(target, savedLabel);
    } catch (const Failure &failure) {
        if (!part.isEmpty())
            removeFile(part);
        if (progressOpen)
            shown.closeProgress();
        shown.showFailure(failure.message);
    } catch (const std::exception &error) {
        // Also reached by an exception after the rename; the part file no longer exists then, and
        // removeFile does nothing.
        if (!part.isEmpty())
            removeFile(part);
        if (progressOpen)
            shown.closeProgress();
        shown.showFailure(QString::fromUtf8(error.what()));
    }
}
