/*
 * Supplies the dashboard tests with sample content and with a recorder for the page's callbacks.
 * Small builders make single models and groups, and the filling function puts them straight into
 * the registered controllers, then emits their change signals. Only the pictures go through the
 * fake backend, which serves generated PNGs at the addresses written into the models. The recorder
 * is independent of this: it turns each callback into a string that a test can compare.
 */
#include "dashboard_support.h"
#include "test_helpers.h"

#include "fake_backend.h"

#include "app/controller/homecontroller/homecontroller.h"
#include "app/controller/homecontroller/usercontroller.h"
#include "app/controller/purchase_video_controller.h"
#include "platform/state/controller_registry.h"

#include <QImage>
#include <QPainter>

namespace DashboardData {

// Fills only what the purchase rows have in common; the caller adds the image and the assigned
// counts afterwards. The test_video_id is 100 on each row, so rows can be told apart by title but
// not by that id.
PurchasesModel purchase(const QString &type, const QString &title, std::optional<qint64> done,
    std::optional<qint64> total, std::optional<double> progress)
{
    PurchasesModel model;
    model.purchase_type = type;
    model.title = title;
    model.completed_items = done;
    model.total_items = total;
    model.progress = progress;
    model.test_video_id = 100;
    return model;
}

// The counts vary with the id so that neighbouring cards differ: id 3 gives 27 videos and 9 PDFs,
// id 7 gives 24 and 9. For ids from zero up they stay within 24 to 30 and 6 to 9.
VideoPackageList videoPackage(qint64 id, const QString &title, bool bought)
{
    VideoPackageList package;
    package.id = id;
    package.title = title;
    package.totalAssignVideo = 24 + id % 7;
    package.totalPdf = 6 + id % 4;
    package.categoryName = QStringLiteral("Group 4");
    package.avgRating = QStringLiteral("4.6");
    package.totalReview = 18;
    package.purchaseOrNot = bought;
    return package;
}

// The test count repeats after nine ids: id 8 gives 20 tests, id 9 gives 12 again.
TestPackageList testPackage(qint64 id, const QString &title, bool bought)
{
    TestPackageList package;
    package.id = id;
    package.title = title;
    package.totalAssignTest = 12 + id % 9;
    package.categoryName = QStringLiteral("Group 2");
    package.purchaseOrNot = bought;
    return package;
}

// Package ids start again at 1 in each group, so the same id occurs in several groups and only the
// prefix keeps the titles apart. With "General studies" and 5 packages the titles run from
// "General studies 1" to "General studies 5". A count of 0 gives a group with an empty list.
home_model::VideoPackage videoGroup(const QString &showCase, qint64 sequence, int packages, const QString &prefix)
{
    home_model::VideoPackage group;
    group.showCase = showCase;
    group.sequence = sequence;
    QList<VideoPackageList> list;
    for (int i = 0; i < packages; ++i)
        list << videoPackage(i + 1, QStringLiteral("%1 %2").arg(prefix).arg(i + 1));
    group.videoPackage = list;
    return group;
}

TestPackage testGroup(const QString &showCase, qint64 sequence, int packages, const QString &prefix)
{
    TestPackage group;
    group.showCase = showCase;
    group.sequence = sequence;
    QList<TestPackageList> list;
    for (int i = 0; i < packages; ++i)
        list << testPackage(i + 1, QStringLiteral("%1 %2").arg(prefix).arg(i + 1));
    group.testPackage = list;
    return group;
}

StudentReview review(const QString &name, const QString &text, qint64 rating, const QString &verified)
{
    StudentReview model;
    model.studentName = name;
    model.review = text;
    model.rating = rating;
    model.verifiedLabel = verified;
    return model;
}

// Draws a banner with the words in the upper two thirds and a darker band below: a height of 360
// gives 240 and 120 pixels, with 60 pixel letters. The height must be at least 6, because the font
// size is a sixth of it in whole numbers and Qt needs a size above zero. Drawing text also needs a
// running GUI application.
QByteArray png(int width, int height, QRgb color)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(color);
    QPainter painter(&image);
    painter.fillRect(QRect(0, height * 2 / 3, width, height / 3), QColor(color).darker(140));
    painter.setPen(Qt::white);
    QFont font;
    font.setPixelSize(height / 6);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(QRect(0, 0, width, height * 2 / 3), Qt::AlignCenter, QStringLiteral("Kestovar Academy"));
    // The painter has to let go of the image before it is encoded.
    painter.end();
    return pngBytes(image);
}

void servePictures(FakeBackend &backend)
{
    // Drawn and encoded once per run: the server's work, not the page's.
    static const QByteArray firstBanner = png(800, 360, 0xFF2E7D6B);
    static const QByteArray secondBanner = png(800, 360, 0xFFB5532C);
    static const QByteArray cover = png(320, 180, 0xFF3D3FB4);
    // These paths must match the ones the filling function puts into the banners and the cover.
    backend.on("GET", QStringLiteral("/media/banner-1.png"), FakeResponse::text(firstBanner, 200, "image/png"));
    backend.on("GET", QStringLiteral("/media/banner-2.png"), FakeResponse::text(secondBanner, 200, "image/png"));
    backend.on("GET", QStringLiteral("/media/cover.png"), FakeResponse::text(cover, 200, "image/png"));
}

// The three controllers must already be in the registry, since the results of the lookups are used
// directly. Calling this again replaces the earlier content instead of adding to it.
void fillBelievable(FakeBackend &backend, const QString &studentName)
{
    servePictures(backend);

    auto &registry = ControllerRegistry::instance();
    auto *user = registry.find<UserController>();
    user->userProfile.update([&](std::optional<Profile> &profile) {
        profile = Profile {};
        profile->name = studentName;
    });

    auto *home = registry.find<HomeController>();
    Banner first;
    first.image = backend.url(QStringLiteral("/media/banner-1.png"));
    Banner second;
    second.image = backend.url(QStringLiteral("/media/banner-2.png"));
    // The third banner has no image, so the page also meets one without a picture.
    home->banner = { first, second, Banner {} };
    Announcement notice;
    // Sent as the backend's editor writes it: an encoded tag the page must not show.
    notice.name = QStringLiteral(
        "Group 4 mock test series starts on Monday, 10 AM. &lt;b&gt;Revise the polity notes first.&lt;/b&gt;");
    home->announcement = notice;
    home->testPackage = { testGroup(QStringLiteral("Popular test series"), 1, 10, QStringLiteral("Group 4 full mock")) };
    home->videoPackage = { videoGroup(QStringLiteral("Top video courses"), 2, 5, QStringLiteral("General studies")) };
    home_model::VideoPackage batches = videoGroup(QStringLiteral("Test batches"), 3, 3, QStringLiteral("Weekend batch"));
    home->testBatchPackage = { batches };
    home->studentReviews = { review(QStringLiteral("Karthik S"),
        QStringLiteral("The mock tests felt exactly like the real exam. The solutions explain every step."), 5,
        QStringLiteral("Verified student")) };

    auto *purchases = registry.find<PurchaseVideoController>();
    const QString cover = backend.url(QStringLiteral("/media/cover.png"));
    // Progress comes on two scales here: 18 of 40 is given as 45, a percentage, while 6 of 20
    // below is given as 0.3, a fraction. The page therefore has to cope with both.
    PurchasesModel polity = purchase(QStringLiteral("Video Package"), QStringLiteral("Indian polity complete course"), 18, 40, 45);
    polity.image = cover;
    polity.total_assign_video = 32;
    polity.total_assign_pdf = 8;
    PurchasesModel mocks = purchase(QStringLiteral("Test Package"), QStringLiteral("Group 4 mock test series 2026"), 6, 20, 0.3);
    mocks.total_assign_test = 20;
    // Nothing done out of a total of 0: a share worked out from these counts would divide by zero.
    PurchasesModel batch = purchase(QStringLiteral("Test Batch"), QStringLiteral("Weekend revision batch"), 0, 0, 0);
    batch.total_assign_video = 12;
    batch.total_assign_test = 6;
    PurchasesModel book = purchase(QStringLiteral("Ebook"), QStringLiteral("Tamil grammar workbook"));
    purchases->purchaseList = { polity, mocks, batch, book };
    // Sent only once both controllers are filled, so a listener that reads either of them finds
    // the complete data.
    emit purchases->changed();
    emit home->changed();
}

} // namespace DashboardData

// The lambdas capture this object, so it must stay alive and in place for as long as the page can
// call them. Each call appends one entry, in the order of the calls, such as "purchase:Tamil
// grammar workbook"; a missing title leaves the part after the colon empty.
DesktopDashboardPage::Callbacks DashboardCalls::callbacks()
{
    DesktopDashboardPage::Callbacks out;
    out.showMyCourses = [this] { calls << QStringLiteral("myCourses"); };
    out.showVideoCourses = [this] { calls << QStringLiteral("videoCourses"); };
    out.showTests = [this] { calls << QStringLiteral("tests"); };
    out.openPurchase = [this](const PurchasesModel &p) { calls << QStringLiteral("purchase:") + p.title.value_or(QString()); };
    out.openVideoPackage = [this](const VideoPackageList &p, const QString &contentType) {
        // Both values go in with one arg call, so a percent marker inside a title is not taken for
        // the second place.
        calls << QStringLiteral("video:%1:%2").arg(p.title.value_or(QString()), contentType);
    };
    out.openTestPackage = [this](const TestPackageList &p) { calls << QStringLiteral("test:") + p.title.value_or(QString()); };
    out.openTestBatch = [this](const VideoPackageList &p) { calls << QStringLiteral("batch:") + p.title.value_or(QString()); };
    return out;
}
