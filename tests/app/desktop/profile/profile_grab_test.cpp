/*
 * Renders the profile page to PNG files in its viewing, editing, invalid, date-picking and
 * uploading states, for a person to look at. One slot walks a single shell through these states in
 * order, so a picture starts from what the step before left behind. A shared helper waits for
 * photos and layout before it grabs the window. A held backend answer and a filter on the page's
 * timers keep the upload state still long enough for its picture.
 */
#include "desktop_grab_scope.h"
#include "layout_checks.h"
#include "shell_fixture.h"
#include "test_helpers.h"
#include "test_registry.h"

#include "app/desktop/kit/desktop_net_image.h"
#include "app/desktop/profile/desktop_profile_page.h"
#include "app/desktop/shell/desktop_shell.h"
#include "platform/pickers/fake_pickers.h"

#include <QBuffer>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <algorithm>

namespace {

// Whether every shown picture of a person below root shows its photo (here all are the student's).
bool photosShown(const QWidget *root)
{
    // A hidden avatar passes, since it is not in the picture. With no avatars at all the answer is
    // true at once.
    const QList<DesktopAvatar *> avatars = root->findChildren<DesktopAvatar *>();
    return std::all_of(avatars.cbegin(), avatars.cend(),
        [](const DesktopAvatar *avatar) { return !avatar->isVisible() || avatar->showsPhoto(); });
}

// Keeps the timers owned by an object from firing while it lives.
class TimerHold : public QObject
{
public:
    explicit TimerHold(QObject *owner)
    {
        // Only timers that are direct children when the hold is made are caught; those of nested
        // widgets, or made later, keep running.
        for (QTimer *timer : owner->findChildren<QTimer *>(Qt::FindDirectChildrenOnly)) {
            timer->installEventFilter(this);
            m_timers << timer;
        }
    }
    ~TimerHold() override { release(); }
    void release()
    {
        // A timer may be destroyed before the hold ends; its QPointer is then null and is passed
        // over.
        for (QTimer *timer : std::as_const(m_timers)) {
            if (timer)
                timer->removeEventFilter(this);
        }
        m_timers.clear();
    }

protected:
    // Returning true swallows the tick before QTimer sees it, so no timeout is emitted. The timer
    // itself stays active and ticks normally once the filter is gone.
    bool eventFilter(QObject *, QEvent *event) override { return event->type() == QEvent::Timer; }

private:
    QList<QPointer<QTimer>> m_timers;
};

} // namespace

// Pictures of the profile page for a look by eye: set KESTOVAR_GRAB_DIR to a folder to write them.
class ProfileGrabTest : public QObject
{
    Q_OBJECT
private slots:
    void grabProfile()
    {
        const QString folder = grabFolder();
        if (folder.isEmpty())
            QSKIP("KESTOVAR_GRAB_DIR not set");
        ShellFixture f;
        DesktopGrabScope dressed(f.root.get());
        f.routePriming();
        QImage photo(200, 200, QImage::Format_RGB32);
        photo.fill(QColor(0x6A, 0x8C, 0xAF));
        {
            // The inner block ends the painter before the image is encoded. The second ellipse
            // spans y 140 to 260 and is cut at the image's edge at 200.
            QPainter painter(&photo);
            painter.setBrush(QColor(0xF2, 0xD0, 0xB5));
            painter.setPen(Qt::NoPen);
            painter.drawEllipse(QRect(60, 40, 80, 90));
            painter.drawEllipse(QRect(30, 140, 140, 120));
        }
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        photo.save(&buffer, "PNG");
        f.backend.on("GET", QStringLiteral("/storage/asha.png"), FakeResponse::text(png, 200, "image/png"));
        const Json profile { { "id", 7 }, { "name", "Asha Raman" }, { "father_name", "Raman Krishnan" },
            { "dob", "2004-03-05" }, { "gender", "female" }, { "address", "12 Lake Road, Mylapore" },
            { "city", "Chennai" }, { "state", "Tamil Nadu" }, { "pin_code", "600004" }, { "mobile", "9876543210" },
            { "email", "asha.raman@example.com" },
            { "profile", f.backend.url(QStringLiteral("storage/asha.png")).toStdString() } };
        // The answers are routed before the shell opens, so its first requests already find them.
        f.backend.onJson("*", "/api/profile-get", envelope(200, profile));
        f.backend.onJson("*", "/api/comman-setting-get",
            envelope(
                200, Json { { "support_mobile", "+91 90000 00000" }, { "support_email", "help@kestovar.example" } }));

        DesktopShell *shell = f.openShell();
        shell->_setIndex(ShellPageId::profile);
        QTRY_VERIFY(shell->findChild<DesktopProfilePage *>());
        auto *page = shell->findChild<DesktopProfilePage *>();
        // Each picture once the profile's photo shows wherever the student's picture stands and the
        // window stands still.
        const auto shoot = [&](const QString &name) {
            // A failed check ordinarily returns from this lambda alone, so the slot goes on to its
            // next step with the failure recorded.
            QTRY_VERIFY(photosShown(f.root.get()));
            QVERIFY(LayoutChecks::settleForPicture(f.root.get()));
            QVERIFY(f.root->grab().save(folder + QLatin1Char('/') + name));
        };

        // At 900 the page must be narrower than the 1000 it needs for two columns, so the stacked
        // layout is pictured too.
        for (const QSize size : { QSize(1280, 720), QSize(1920, 1080), QSize(900, 720) }) {
            const QString suffix = QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
            f.root->resize(size);
            shoot(QStringLiteral("profile_view_") + suffix + QStringLiteral(".png"));
            page->_setEditing(true);
            shoot(QStringLiteral("profile_edit_") + suffix + QStringLiteral(".png"));
            if (auto *scroll = page->findChild<QScrollArea *>()) {
                // The form can be taller than the window, so its lower end gets a picture of its
                // own; the bar then goes back to 0 for the next size.
                scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
                shoot(QStringLiteral("profile_edit_end_") + suffix + QStringLiteral(".png"));
                scroll->verticalScrollBar()->setValue(0);
            }
            page->_setEditing(false);
        }
        // The form's messages after a save with blanks.
        f.root->resize(1280, 720);
        page->_setEditing(true);
        page->field(DesktopProfilePage::Field::name)->clear();
        // Four digits fail the six-digit rule, so this message shows beside the one for the
        // cleared name.
        page->field(DesktopProfilePage::Field::pinCode)->setText(QStringLiteral("6000"));
        page->_save();
        shoot(QStringLiteral("profile_invalid_1280x720.png"));

        // The calendar of the date of birth, and the photo button while an upload runs.
        page->_pickDob();
        // The picking is not awaited: the slot goes on while the dialog is up, and back() below
        // dismisses it.
        QTRY_VERIFY(f.nav->isDialogOpen());
        shoot(QStringLiteral("profile_calendar_1280x720.png"));
        f.nav->back();
        const QString path = f.dir.filePath(QStringLiteral("me.png"));
        QVERIFY(photo.save(path));
        FakeFilePicker picker(path);
        FakeResponse held = FakeResponse::json(envelope(200, Json::object()));
        // The held answer keeps the upload running until releaseHeld(), so the picture cannot come
        // too late.
        held.hold = true;
        f.backend.on("POST", QStringLiteral("/api/profile-image-update"), held);
        // The button's spinner turns on the page's timer: held on its first frame for the picture.
        TimerHold hold(page);
        page->_changePhoto();
        QTRY_COMPARE(f.backend.heldCount(), 1);
        QTRY_VERIFY(page->isUploading());
        shoot(QStringLiteral("profile_uploading_1280x720.png"));
        // The timers run again before the answer is let through, and the slot waits for the upload
        // to end while the picker and the fixture still exist.
        hold.release();
        f.backend.releaseHeld();
        QTRY_VERIFY(!page->isUploading());
    }
};

KESTOVAR_TEST(ProfileGrabTest)

#include "profile_grab_test.moc"
