/*
 * Saves a file from an address into the public Downloads folder and reports progress and outcome
 * through presenter callbacks, either installed ones or the app's own dialogs. A save claims a
 * free name in a process-wide set, streams the body into a part file beside it, checks status,
 * head and length, then moves it to the final name without replacing anything. Success ends with a
 * notification and a completion message; a failure deletes the part file, releases the name and
 * shows the reason. The claimed names also keep the clean-up of old part files away from running
 * saves.
 */
#include "app/screen/common/download_helper.h"

#include "app/restapi/api_url.h"
#include "app/restapi/body_checks.h"
#include "app/restapi/file_fetch.h"
#include "app/screen/common/home_style.h"
#include "app/screen/common/phone_pages.h"
#include "app/screen/common/phone_parts.h"
#include "app/services/notification_service.h"
#include "app/theme/app_color.h"
#include "app/theme/phone_palette.h"
#include "app/widget/kit/kit_label.h"
#include "app/widget/kit/label.h"
#include "app/widget/kit/shadow_underlay.h"
#include "app/widget/notices.h"
#include "platform/async/clock.h"
#include "platform/launcher/external_opener.h"
#include "platform/navigation/navigator.h"
#include "platform/storage/public_downloads.h"
#include "platform/storage/safe_path.h"
#include "platform/storage/temporary_file.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QVBoxLayout>

#include <filesystem>

namespace {

// Holds the presenter set from outside. It starts out empty, which presenter() reads as a request
// for the app's own dialogs.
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
    // The panel leaves 64 pixels beside it within limits of 240 and 340: a host 360 wide gives
    // 296, one 500 wide gives 340. Without a host it is 320.
    panel->setFixedWidth(qBound(240, navigator && navigator->host() ? navigator->host()->width() - 64 : 320, 340));
    panel->setAttribute(Qt::WA_StyledBackground);
    // The object name is also the style selector, so the background and radius apply to the panel
    // and are not inherited by the widgets inside it.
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
        // An empty range makes QProgressBar show a busy animation, which stays until setProgress
        // gets a fraction above zero.
        m_bar->setRange(0, 0);
        column->addWidget(m_bar);
        m_text = new KitLabel(DownloadHelper::progressText(0), homeFont(500, AppColor::textPrimaryColor(), 14));
        m_text->setObjectName(QStringLiteral("publicDownloadText"));
        m_text->setAlignment(Qt::AlignCenter);
        column->addWidget(m_text);
        m_panel = panel;
        DialogOptions options;
        options.barrierDismissible = false;
        options.blocksBack = true;
        navigator->openDialog(panel, options, QStringLiteral("publicDownloadProgress"));
    }

    void setProgress(double fraction)
    {
        // The pointers are null before showProgress has built a dialog and again once its widgets
        // are destroyed, so a late progress report does nothing.
        if (!m_bar || !m_text)
            return;
        if (fraction > 0) {
            // The first real fraction turns the busy bar into a measured one in thousandths: 0.25
            // becomes 250, and anything above 1 is held at 1000.
            m_bar->setRange(0, 1000);
            m_bar->setValue(int(std::min(1.0, fraction) * 1000));
        }
        m_text->setText(DownloadHelper::progressText(fraction));
    }

    void closeProgress()
    {
        if (Navigator *navigator = Navigator::instance(); navigator && m_panel)
            navigator->closeDialog(m_panel);
        // Forgetting the panel makes a second call harmless.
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
            new PhoneGlyph(KitIcon(IconName::checkCircle, true), 64, 56, PhonePalette::success), 0, Qt::AlignHCenter);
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
                                .arg(PhonePalette::success.name()));
        column->addLayout(buttons);
        // The guard turns null if the panel is destroyed, so a click does not hand a dead widget
        // to the navigator.
        QPointer<QWidget> guard(panel);
        QObject::connect(done, &QPushButton::clicked, panel, [guard] {
            if (Navigator *nav = Navigator::instance(); nav && guard)
                nav->closeDialog(guard);
        });
        // The path is captured by value because the dialog outlives this call.
        QObject::connect(open, &QPushButton::clicked, panel, [guard, savedPath] {
            if (Navigator *nav = Navigator::instance(); nav && guard)
                nav->closeDialog(guard);
            ExternalOpener::openLocalFile(savedPath);
        });
        navigator->openDialog(panel, DialogOptions {}, QStringLiteral("publicDownloadComplete"));
    }

    static void showFailure(const QString &message)
    {
        phoneSnack(message,
            { .title = QStringLiteral("Download Failed"), .background = QColor::fromRgba(Notices::errorColor),
                .textColor = Qt::white });
    }

private:
    QPointer<QWidget> m_panel;
    QPointer<QProgressBar> m_bar;
    QPointer<KitLabel> m_text;
};

// Picks the callbacks for one save. Only showProgress is tested, so an installed presenter must
// fill in the other callbacks too: they are called without a check. The app's dialogs live in a
// static object, which keeps the captured reference valid.
DownloadHelper::Presenter presenter()
{
    if (installedPresenter().showProgress)
        return installedPresenter();
    AppPresenter &app = AppPresenter::instance();
    return { [&app] { app.showProgress(); }, [&app](double fraction) { app.setProgress(fraction); },
        [&app] { app.closeProgress(); }, &AppPresenter::showComplete, &AppPresenter::showFailure };
}

// Thrown for failures whose message is already worded for the user. It does not derive from
// std::exception, so it has a catch block of its own.
struct Failure {
    QString message;
};

// Must stay equal to the prefix written in targetPath, or removeStaleParts would no longer match
// the part files left by earlier saves.
constexpr const char *kPrefix = "KestovarZudevucoaching-";
constexpr const char *kPartSuffix = ".part";
// A part file untouched this long belongs to no running transfer (they give up after 60 s of silence).
constexpr qint64 kStalePartSeconds = 180;

std::filesystem::path fsPath(const QString &path)
{
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

// Whether anything is at the name, a dangling link included.
bool entryExists(const QString &path)
{
    std::error_code code;
    // A lookup that fails for another reason, such as a denied folder, yields a type other than
    // not_found and so counts as taken.
    return std::filesystem::symlink_status(fsPath(path), code).type() != std::filesystem::file_type::not_found;
}

// The entry itself goes: a link is removed, never followed.
void removeFile(const QString &path)
{
    std::error_code code;
    // This overload reports through the code instead of throwing, which suits the catch blocks
    // that call it. A file that is already gone is no error.
    std::filesystem::remove(fsPath(path), code);
    if (code)
        qDebug().noquote() << "[DownloadHelper] partial file not removed:" << QFileInfo(path).fileName();
}

// The targets of saves still running in this process: their names are taken.
QSet<QString> &activeTargets()
{
    static QSet<QString> targets;
    return targets;
}

// Moves the finished part file to the target without replacing anything there: a hard link fails
// when the name is taken. Answers false when the name is taken, throws on any other failure.
bool publishExclusive(const QString &part, const QString &target)
{
    std::error_code code;
    // The link gives the same data a second name in one step, so there is no gap between checking
    // the name and taking it. Removing the part name afterwards leaves the data under the target.
    std::filesystem::create_hard_link(fsPath(part), fsPath(target), code);
    if (code == std::errc::file_exists)
        return false;
    if (code) {
        // A folder without hard links: rename, once nothing is at the name.
        if (entryExists(target))
            return false;
        code.clear();
        // Rename may replace an existing file, which is why the name is checked directly before
        // it.
        std::filesystem::rename(fsPath(part), fsPath(target), code);
        if (code)
            throw std::runtime_error("The file could not be saved: " + code.message());
        return true;
    }
    // The save counts as done even if the part name stays behind; removeFile just logs that.
    removeFile(part);
    return true;
}

} // namespace

// Takes effect from the next save, as a running one works with its own copy. An empty presenter
// brings the app's dialogs back.
void DownloadHelper::setPresenter(Presenter presenter)
{
    installedPresenter() = std::move(presenter);
}

// Keeps ASCII letters and digits in lower case: ".PDF" becomes "pdf" and "tar.gz" becomes "targz".
// If nothing is left, the answer is "pdf", so callers do not get an empty extension.
QString DownloadHelper::cleanExtension(const QString &extension)
{
    QString out;
    for (const QChar c : extension) {
        if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9'))
            out.append(c.toLower());
    }
    return out.isEmpty() ? QStringLiteral("pdf") : out;
}

// Expects an extension that cleanExtension has already treated. The name "Plan A/B.pdf" with "pdf"
// becomes "Plan_A_B": the slash and the blank are replaced, and the ending is dropped because
// targetPath adds it again.
QString DownloadHelper::cleanName(const QString &name, const QString &extension)
{
    static const QRegularExpression reserved(QStringLiteral("[/\\\\:*?\"<>|]"));
    static const QRegularExpression blank(QStringLiteral("\\s"));
    QString out = name;
    out.replace(reserved, QStringLiteral("_"));
    out.replace(blank, QStringLiteral("_"));
    const QString suffix = QLatin1Char('.') + extension;
    if (out.endsWith(suffix, Qt::CaseInsensitive))
        out.chop(suffix.size());
    // Control characters, dot-only names and over-long names are not file names.
    return SafePath::segment(out, QStringLiteral("file"));
}

// Joins the parts without checking them, so the name and extension must be cleaned first. Name
// "Plan", stamp 5000 and "pdf" give the prefix followed by "Plan-5000.pdf".
QString DownloadHelper::targetPath(
    const QString &folder, const QString &cleanedName, qint64 micros, const QString &extension)
{
    return folder + QLatin1Char('/') + QStringLiteral("KestovarZudevucoaching-") + cleanedName + QLatin1Char('-')
        + QString::number(micros) + QLatin1Char('.') + extension;
}

QString DownloadHelper::progressText(double fraction)
{
    // Written as a negation so that NaN also lands here, along with zero and negative values.
    // Above zero, 0.256 reads as 26% and 1.2 as 100%.
    if (!(fraction > 0))
        return QStringLiteral("Connecting...");
    return QStringLiteral("Downloading... ") + QString::number(qRound(std::min(1.0, fraction) * 100))
        + QLatin1Char('%');
}

// Returns the message to show, or an empty string when the response is acceptable. PDF has its own
// check for status and head together; other types go through the tests below.
QString DownloadHelper::validate(const QString &extension, int status, const QByteArray &head)
{
    if (extension == QLatin1String("pdf"))
        return pdfResponseError(status, head).value_or(QString());
    if (status < 200 || status > 299)
        return QStringLiteral("Download failed (HTTP %1).").arg(status);
    // A success status is not enough: a server can answer 200 with a web page, for example a
    // sign-in form, and that must not be saved as the requested file.
    if (head.isEmpty() || BodyChecks::looksLikeWebPage(head) || !BodyChecks::headMatches(extension, head))
        return QStringLiteral("The server did not return a valid file. Please try again.");
    return {};
}

void DownloadHelper::removeStaleParts(const QString &folder)
{
    QSet<QString> running;
    // The set holds full target paths, while the files to spare are named by file name plus
    // suffix: a target ending in "Plan.pdf" spares "Plan.pdf.part".
    for (const QString &target : activeTargets())
        running.insert(QFileInfo(target).fileName() + QLatin1String(kPartSuffix));
    // Another writer's transfer in this folder would have written within its inactivity limit.
    TemporaryFile::removeStaleParts(
        folder, QLatin1String(kPrefix) + QStringLiteral("*") + QLatin1String(kPartSuffix), running, kStalePartSeconds);
}

// A coroutine that takes its strings by value, because it is still running after the caller's
// arguments may be gone. Exceptions derived from std::exception and Failure end in a message to
// the user instead of reaching the awaiting code.
QCoro::Task<> DownloadHelper::downloadToPublicStorage(
    QString fileName, QString url, QString fileExtension, QString savedLabel)
{
    // One copy serves the whole save, so a presenter installed meanwhile cannot be asked to close
    // a dialog it did not open.
    const Presenter shown = presenter();
    shown.showProgress();
    // These three live outside the try block because the catch blocks need them to know what to
    // undo: whether progress is showing, which part file to delete and which name to release.
    bool progressOpen = true;
    QString part;
    QString active;
    try {
        // The extension comes first, since cleanName needs its cleaned form to recognise the
        // ending.
        const QString extension = cleanExtension(fileExtension);
        const QString name = cleanName(fileName, extension);
        if (!isFetchableAddress(url))
            throw Failure { QStringLiteral("This download address is not valid.") };
        const QString folder = PublicDownloads::folder();
        if (folder.isEmpty())
            throw Failure { QStringLiteral("The Downloads folder could not be created.") };
        // A save that was killed left its part file; none of this run's saves is writing it.
        removeStaleParts(folder);
        // The clock counts milliseconds, so the stamp moves in steps of 1000 and is the same for
        // saves started within one millisecond.
        const qint64 micros = Clock::instance().nowMs() * 1000;
        // Two saves of one name within a millisecond: the later one takes the next free name.
        const auto freeName = [&](int attempt) {
            // Attempt 0 keeps the name, attempt 1 gives "Plan-2" and attempt 2 "Plan-3", all with
            // the same stamp.
            const QString stem = attempt == 0 ? name : name + QLatin1Char('-') + QString::number(attempt + 1);
            return targetPath(folder, stem, micros, extension);
        };
        int attempt = 0;
        QString target = freeName(attempt);
        // A name is free only if no save in this process has claimed it and neither the file nor
        // its part file is on disk.
        while (activeTargets().contains(target) || entryExists(target)
            || entryExists(target + QLatin1String(kPartSuffix)))
            target = freeName(++attempt);
        if (!PublicDownloads::holds(target))
            throw Failure { QStringLiteral("This file cannot be saved under that name.") };
        // Nothing is awaited between the search and this claim, so no other save on this thread
        // can slip in and pick the same name.
        activeTargets().insert(target);
        active = target;
        // The body streams into a part file beside the target, created new (a link planted at its
        // name is removed, never written through) and published only once it is whole and valid.
        part = target + QLatin1String(kPartSuffix);
        auto file = std::make_shared<QFile>(part);
        QString createError;
        if (!TemporaryFile::createExclusive(*file, QIODevice::WriteOnly, &createError))
            throw Failure { QStringLiteral("The file could not be written: ") + createError };
        // The progress callback captures these by reference; they live in the coroutine frame and
        // so remain valid while the transfer is awaited.
        double lastFraction = 0;
        qint64 announced = 0;
        auto fetching
            = fetchFileInto(url, file, [&shown, &lastFraction, &announced](qint64 received, qint64 expected) {
                  // Without an announced length there is no fraction to show. The display stays at
                  // connecting, and announced stays 0, which turns off the comparison with it
                  // further down.
                  if (expected < 1)
                      return;
                  announced = expected;
                  const double fraction = double(received) / double(expected);
                  // Repeated reports of the same fraction do not redraw anything.
                  if (fraction != lastFraction) {
                      lastFraction = fraction;
                      shown.setProgress(fraction);
                  }
              });
        const FileFetchResult fetched = co_await std::move(fetching);
        // Closing writes out buffered bytes, so the size read from disk below is the final one.
        file->close();
        if (!fetched.writeError.isEmpty())
            throw Failure { QStringLiteral("The file could not be written: ") + fetched.writeError };
        if (fetched.status == 0 || fetched.brokeOff)
            throw Failure { QStringLiteral("Download failed. Check your connection and try again.") };
        if (const QString error = validate(extension, fetched.status, fetched.head); !error.isEmpty())
            throw Failure { error };
        // Whole only when the length the server announced arrived and is what the file holds.
        const qint64 onDisk = QFileInfo(part).size();
        // With 1000 bytes announced and 800 received the save fails. With no length announced,
        // only the received count and the size on disk are compared.
        if ((announced > 0 && fetched.received != announced) || onDisk != fetched.received)
            throw Failure { QStringLiteral("The download was cut short. Check your connection and try again.") };
        // The target name may have been taken during the transfer. The old claim is then released
        // and counting goes on from the last attempt, while the part file keeps its first name, so
        // part stays correct for the next try and for clean-up.
        while (!publishExclusive(part, target)) {
            activeTargets().remove(target);
            do
                target = freeName(++attempt);
            while (activeTargets().contains(target) || entryExists(target));
            activeTargets().insert(target);
            // Kept in step with target so that a later exception releases the claim that is really
            // held.
            active = target;
        }
        // The file has its final name now and entryExists will find it, so the claim is no longer
        // needed.
        activeTargets().remove(active);
        active.clear();
        shown.closeProgress();
        // Stops the catch blocks from closing the progress display a second time.
        progressOpen = false;
        qDebug().noquote() << "[DownloadHelper] saved" << QFileInfo(target).fileName();
        // The file is already saved, so a notification that fails is just logged; without this
        // inner block the outer one would report a failed download.
        try {
            auto notifying = NotificationService::showNotification(QStringLiteral("Download complete"),
                savedLabel + QStringLiteral(" saved to your Downloads."), Json { { "type", "download" } });
            co_await std::move(notifying);
        } catch (const std::exception &error) {
            qDebug().noquote() << "[DownloadHelper] notification not shown:" << error.what();
        }
        shown.showComplete(target, savedLabel);
    } catch (const Failure &failure) {
        // An empty part means the save stopped before a part file was named, so there is nothing
        // to delete.
        if (!part.isEmpty())
            removeFile(part);
        activeTargets().remove(active);
        if (progressOpen)
            shown.closeProgress();
        shown.showFailure(failure.message);
    } catch (const std::exception &error) {
        // The same clean-up for errors from below, such as the runtime_error of publishExclusive,
        // with the exception's own text as the message.
        if (!part.isEmpty())
            removeFile(part);
        activeTargets().remove(active);
        if (progressOpen)
            shown.closeProgress();
        shown.showFailure(QString::fromUtf8(error.what()));
    }
}
