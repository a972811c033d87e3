/*
 * Plays the academy's backend from JSON fixtures held in memory. start() loads them, opens the
 * server, draws the pictures and PDFs they name, turns media marks into addresses and registers
 * the routes last; each of these steps relies on the ones before it. Routes added through api()
 * check the token where asked, then run handlers that answer from m_fixtures, m_media and the sets
 * of tokens, pending OTPs and purchases. Profile edits, a new password and purchases are kept in
 * memory here, while token digests also go to a file.
 */
#include "sample_academy.h"

#include "sample_checkout.h"
#include "sample_courses.h"
#include "sample_downloads.h"
#include "sample_ebooks.h"
#include "sample_community.h"
#include "sample_community_posts.h"
#include "sample_live_classes.h"
#include "sample_support.h"
#include "sample_sign_up.h"
#include "sample_social.h"
#include "sample_test_series.h"
#include "sample_purchases.h"

#include <QBuffer>
#include <QColor>
#include <QCryptographicHash>
#include <QDate>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSaveFile>

#include <algorithm>

#ifndef KESTOVAR_SAMPLE_DATA_DIR
// Used when the build names no folder; being relative, it is looked up from the working directory.
#define KESTOVAR_SAMPLE_DATA_DIR "data"
#endif

namespace {

// A fixture string that begins with this mark names a file in the academy's storage. The port is
// not known when fixtures are written, so start() puts the real address in its place.
const QString mediaMark = QStringLiteral("${MEDIA}/");

// The success frame shared by ok() and signedIn(). Refusals are built by refuse(), with status
// false.
Json envelope(const Json &data, const QString &message)
{
    return Json { { "status", true }, { "status_code", 200 }, { "message", toStdString(message) }, { "data", data } };
}

RouteResponse ok(const Json &data, const QString &message)
{
    return RouteResponse::json(envelope(data, message));
}

// A sign-in answer as the backend gives it: the token inside data, the user record beside data.
RouteResponse signedIn(const std::string &token, const Json &user, const QString &message)
{
    Json reply = envelope(Json { { "token", token } }, message);
    reply["user"] = user;
    return RouteResponse::json(reply);
}

// The same number goes out as the HTTP status and as status_code in the body, and data is an empty
// object, not null.
RouteResponse refuse(int status, const QString &message)
{
    return RouteResponse::json(Json { { "status", false }, { "status_code", status },
                                   { "message", toStdString(message) }, { "data", Json::object() } },
        status);
}

// Reads a field leniently, since clients send the same value as a string or as a number: 7 and " 7
// " both give "7". A missing field, null, a fraction or a nested value gives empty text, which
// callers treat as not sent.
QString text(const Json &object, const char *key)
{
    const auto found = object.find(key);
    if (found == object.end())
        return {};
    if (found->is_string())
        return toQString(found->get<std::string>()).trimmed();
    if (found->is_number_integer())
        return QString::number(found->get<qint64>());
    return {};
}

// Gives 0 for a missing field as well as for an unreadable one, so "12" is 12 and "12a" is 0.
// Callers take 0 to mean no id, which requires real ids to start at 1.
qint64 number(const Json &object, const char *key)
{
    const auto found = object.find(key);
    if (found == object.end())
        return 0;
    if (found->is_number_integer())
        return found->get<qint64>();
    if (found->is_string())
        return toQString(found->get<std::string>()).trimmed().toLongLong();
    return 0;
}

// Laravel-style page of a list: {current_page, data, last_page, next_page_url, per_page, total}.
Json pageOf(const Json &items, int page, int perPage, const QString &pathForNext)
{
    // With 23 items at 10 a page there are 3 pages, and page 3 holds items 20 to 22. An empty list
    // still has one page, with empty data.
    const int total = static_cast<int>(items.size());
    const int lastPage = std::max(1, (total + perPage - 1) / perPage);
    // One page past the end is allowed so that a request too far gets an empty page and not the
    // last one again. Of 3 pages, page 9 becomes 4, whose first index 30 is already beyond the 23
    // items.
    page = std::clamp(page, 1, lastPage + 1);
    Json slice = Json::array();
    for (int index = (page - 1) * perPage; index < std::min(total, page * perPage); ++index)
        slice.push_back(items[static_cast<size_t>(index)]);
    // Stays null on the last page and past it, which tells the client to stop.
    Json next = nullptr;
    if (page < lastPage)
        next = toStdString(pathForNext + QStringLiteral("?page=%1").arg(page + 1));
    return Json { { "current_page", page }, { "data", slice }, { "last_page", lastPage }, { "next_page_url", next },
        { "per_page", perPage }, { "total", total } };
}

// A missing, non-numeric, zero or negative page counts as the first. The number comes from the
// query string, for POST routes too.
int pageNumber(const RouteRequest &request)
{
    bool valid = false;
    const int page = request.queryItem(QStringLiteral("page")).toInt(&valid);
    return valid && page > 0 ? page : 1;
}

// Marks bought the records under `value` that carry "purchase_or_not" and name one of `bought`.
void markBought(Json &value, const QSet<qint64> &bought)
{
    if (value.is_object()) {
        // Records without the field are left alone, so a category or other record that shares a
        // bought id gains nothing. The flag is only ever set, not cleared.
        if (value.contains("purchase_or_not") && bought.contains(number(value, "id")))
            value["purchase_or_not"] = true;
        // Goes on into the children even after a match, because records can hold lists of further
        // records.
        for (auto &child : value)
            markBought(child, bought);
    } else if (value.is_array()) {
        for (auto &child : value)
            markBought(child, bought);
    }
}

// Changes the value in place: "${MEDIA}/a.png" becomes mediaBase followed by "a.png". A mark in
// the middle of a string is left as it is.
void replaceMediaMarks(Json &value, const QString &mediaBase)
{
    if (value.is_string()) {
        const QString current = toQString(value.get<std::string>());
        if (current.startsWith(mediaMark))
            value = toStdString(mediaBase + current.mid(mediaMark.size()));
    } else if (value.is_structured()) {
        for (auto &child : value)
            replaceMediaMarks(child, mediaBase);
    }
}

// Finds names by their mark, so it has to run before replaceMediaMarks removes the marks. The set
// keeps one entry for a file named in several fixtures.
void collectMediaNames(const Json &value, QSet<QString> &names)
{
    if (value.is_string()) {
        const QString current = toQString(value.get<std::string>());
        if (current.startsWith(mediaMark))
            names.insert(current.mid(mediaMark.size()));
    } else if (value.is_structured()) {
        for (const auto &child : value)
            collectMediaNames(child, names);
    }
}

// The hash only spreads names over the colour circle, so a file has the same colour in every run.
// Its first byte scales to a hue from 0 to 359: 128 gives 180. Saturation and lightness are fixed,
// which keeps the white caption readable.
QColor colourFor(const QString &name)
{
    const QByteArray hash = QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Md5);
    return QColor::fromHsl(static_cast<unsigned char>(hash[0]) * 359 / 255, 150, 110);
}

// Drawn files are PNG or PDF and uploaded photos PNG or JPEG, so whatever is not matched above is
// answered as PNG.
QByteArray mediaType(const QString &path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("pdf"))
        return "application/pdf";
    if (suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg"))
        return "image/jpeg";
    return "image/png";
}

// Text fields of a form, trimmed; a later field of the same name wins.
QHash<QString, QString> formTexts(const QList<FormPart> &parts)
{
    QHash<QString, QString> texts;
    for (const FormPart &part : parts) {
        // A part with a file name is an upload, whose bytes must not be read as text.
        if (part.fileName.isEmpty())
            texts.insert(part.name, QString::fromUtf8(part.data).trimmed());
    }
    return texts;
}

// A date of birth as the apps send it (2004-03-05 or 5-3-2004), in the stored ISO form; empty when
// it is no date.
QString isoDate(const QString &value)
{
    // ISO is tried first, then day before month: 5-3-2004 becomes 2004-03-05. A day that does not
    // exist, such as 31-2-2004, fails both and gives empty text.
    QDate date = QDate::fromString(value, Qt::ISODate);
    if (!date.isValid())
        date = QDate::fromString(value, QStringLiteral("d-M-yyyy"));
    return date.isValid() ? date.toString(Qt::ISODate) : QString();
}

// Drops folder and suffix: "notes/unit-one.pdf" becomes "unit one".
QString captionFor(const QString &name)
{
    QString caption = QFileInfo(name).completeBaseName();
    caption.replace(QLatin1Char('-'), QLatin1Char(' '));
    return caption;
}

// The picture follows from the name alone: size, colour and caption. drawMedia relies on this when
// it caches by name.
QByteArray drawImage(const QString &name)
{
    const bool wide = name.contains(QLatin1String("banner")) || name.contains(QLatin1String("splash"));
    // Student photos are shown small and round: a square with the initial reads there.
    const QString base = QFileInfo(name).completeBaseName();
    const bool portrait = base.startsWith(QLatin1String("student-"));
    // The portrait test comes first, so a student photo stays square even if its name also
    // contains "banner".
    const QSize size = portrait ? QSize(256, 256) : wide ? QSize(1200, 480) : QSize(480, 320);
    QImage image(size, QImage::Format_RGB32);
    image.fill(colourFor(name));
    {
        // The painter has a scope of its own so that it has finished with the image before save()
        // reads it.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::white);
        QFont font = painter.font();
        font.setPixelSize(portrait ? 120 : wide ? 56 : 36);
        font.setBold(true);
        painter.setFont(font);
        // "student-" has 8 characters, so index 8 is the first letter after it: "student-one"
        // shows "O".
        const QString caption = portrait ? base.mid(8, 1).toUpper() : captionFor(name);
        painter.drawText(image.rect().adjusted(24, 24, -24, -24), Qt::AlignCenter | Qt::TextWordWrap, caption);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QByteArray drawPdf(const QString &name)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setTitle(captionFor(name));
    writer.setPageSize(QPageSize(QPageSize::A4));
    // Makes the coordinates below count in 96ths of an inch. An A4 page is then about 794 units
    // wide, so the 600-unit rectangles starting at 48 fit.
    writer.setResolution(96);
    QPainter painter(&writer);
    for (int page = 1; page <= 3; ++page) {
        // The first page exists as soon as the painter opens, so asking for a new one there would
        // leave a blank page in front.
        if (page > 1)
            writer.newPage();
        QFont font = painter.font();
        font.setPixelSize(28);
        font.setBold(true);
        painter.setFont(font);
        painter.drawText(QRect(48, 48, 600, 60), Qt::AlignLeft, captionFor(name));
        font.setPixelSize(16);
        font.setBold(false);
        painter.setFont(font);
        painter.drawText(QRect(48, 130, 600, 400), Qt::AlignLeft | Qt::TextWordWrap,
            QStringLiteral("Kestovar Training Academy sample material, page %1 of 3.\n\n"
                           "This document is drawn by the sample backend when it starts.")
                .arg(page));
    }
    // Ending the painter writes the closing part of the PDF; without it, the bytes returned would
    // be an incomplete document.
    painter.end();
    return bytes;
}

} // namespace

QString SampleAcademy::defaultDataDir()
{
    return QStringLiteral(KESTOVAR_SAMPLE_DATA_DIR);
}

QStringList SampleAcademy::fixtureFiles(const QString &dataDir)
{
    return QDir(dataDir).entryList({ QStringLiteral("*.json") }, QDir::Files, QDir::Name);
}

SampleAcademy::SampleAcademy(const QString &dataDir, const QString &tokenFile)
    : m_dataDir(dataDir)
    , m_tokenFile(tokenFile)
{ }

SampleAcademy::~SampleAcademy() = default;

QString SampleAcademy::baseUrl() const
{
    // Ends in a slash, so callers append paths without one. It uses the port the server really
    // got, so it is meaningful only after start() has begun to listen.
    return QStringLiteral("http://127.0.0.1:%1/").arg(m_port);
}

QString SampleAcademy::apiBase() const
{
    return baseUrl() + QStringLiteral("api/");
}

// On failure fills error, when given, and returns false; no route has been added then. Unreadable
// fixtures and a port that cannot be opened are fatal, missing video lessons are not.
bool SampleAcademy::start(quint16 port, QString *error)
{
    if (!loadFixtures(error))
        return false;
    // Runs before the media steps, so marks in whatever it adds to the fixtures are drawn and
    // replaced as well.
    SamplePurchases::addTo(m_fixtures, QDate::currentDate());
    loadTokens();
    m_server = std::make_unique<RouteServer>();
    m_port = m_server->listenOnLoopback(port);
    if (m_port == 0) {
        if (error)
            *error = QStringLiteral("cannot listen on 127.0.0.1:%1").arg(port);
        return false;
    }
    // Has to precede the replacement of the marks below, as the names to draw are found by them.
    drawMedia();
    // Lessons are optional: a failure is logged and the rest of the academy still starts.
    if (QString why; !m_lessons.prepare(&why))
        qWarning().noquote() << "[SampleBackend] video lessons unavailable:" << why;
    const QString mediaBase = baseUrl() + QStringLiteral("storage/");
    for (auto &fixture : m_fixtures)
        replaceMediaMarks(fixture, mediaBase);
    // Comes last because several routes copy their fixture when they are registered, and the
    // copies must already hold full addresses.
    addRoutes();
    return true;
}

// Stops at the first file that cannot be read or parsed, naming it in error. Files are taken in
// name order, so the same broken folder reports the same file each time.
bool SampleAcademy::loadFixtures(QString *error)
{
    const QStringList files = fixtureFiles(m_dataDir);
    if (files.isEmpty()) {
        if (error)
            *error = QStringLiteral("no fixtures in %1").arg(m_dataDir);
        return false;
    }
    for (const QString &name : files) {
        QFile file(QDir(m_dataDir).filePath(name));
        if (!file.open(QIODevice::ReadOnly)) {
            if (error)
                *error = QStringLiteral("cannot read %1").arg(file.fileName());
            return false;
        }
        const QByteArray bytes = file.readAll();
        Json value = Json::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr, false);
        if (value.is_discarded()) {
            if (error)
                *error = QStringLiteral("%1 is not valid JSON").arg(name);
            return false;
        }
        // The file name without its suffix becomes the key, so home_page.json is what the home
        // page route asks for as "home_page". Renaming a fixture means changing its lookups too.
        m_fixtures.insert(QFileInfo(name).completeBaseName(), std::move(value));
    }
    const Json &student = m_fixtures.value(QStringLiteral("student"));
    // The password is held apart from the fixture because setPassword replaces it while the server
    // runs; the next start takes the fixture's again.
    m_password = text(student.value("credentials", Json::object()), "password");
    // login() refuses an empty password, so without one in the fixture nobody could sign in by
    // password.
    if (m_password.isEmpty()) {
        if (error)
            *error = QStringLiteral("student.json names no password");
        return false;
    }
    return true;
}

void SampleAcademy::drawMedia()
{
    // A picture or PDF depends on its name only: drawn once per process, however many academies start
    // (the tests start one per case, and drawing them all takes seconds in a debug build).
    static QHash<QString, QByteArray> drawn;
    QSet<QString> names;
    for (const auto &fixture : std::as_const(m_fixtures))
        collectMediaNames(fixture, names);
    for (const QString &name : std::as_const(names)) {
        const QString suffix = QFileInfo(name).suffix().toLower();
        const bool pdf = suffix == QLatin1String("pdf");
        // Only PDF and PNG can be drawn here. Names with another suffix get no entry in m_media,
        // and the storage route answers 404 for them unless a longer prefix serves them.
        if (!pdf && suffix != QLatin1String("png"))
            continue;
        auto found = drawn.constFind(name);
        if (found == drawn.constEnd())
            found = drawn.insert(name, pdf ? drawPdf(name) : drawImage(name));
        // The key is the full request path, since the storage route looks up r.path unchanged.
        m_media.insert(QStringLiteral("/storage/") + name, *found);
    }
}

// Tokens are stored and compared as SHA-256 digests in hex; the token itself is given out once, in
// the sign-in reply.
QString SampleAcademy::tokenDigest(const QByteArray &token)
{
    return QString::fromLatin1(QCryptographicHash::hash(token, QCryptographicHash::Sha256).toHex());
}

// Takes 32 random bytes from the system generator, filled as 8 words of 4 bytes, and writes them
// as 64 hex characters. The set is saved at once, so the token still counts after a restart,
// provided a token file is in use.
QString SampleAcademy::issueToken()
{
    QByteArray random(32, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(random.data()), random.size() / 4);
    const QByteArray token = random.toHex();
    m_tokens.insert(tokenDigest(token));
    saveTokens();
    return QString::fromLatin1(token);
}

// The scheme is matched in any case and its 7 characters, space included, are cut off before
// hashing. A request without the header gives an empty value and fails the first test.
bool SampleAcademy::hasValidToken(const RouteRequest &request) const
{
    const QByteArray value = request.header("authorization").trimmed();
    if (!value.toLower().startsWith("bearer "))
        return false;
    return m_tokens.contains(tokenDigest(value.mid(7).trimmed()));
}

void SampleAcademy::loadTokens()
{
    QFile file(m_tokenFile);
    // No file name means tokens for this run only, and a file that does not exist yet, as on a
    // first run, simply means no tokens.
    if (m_tokenFile.isEmpty() || !file.open(QIODevice::ReadOnly))
        return;
    // Matches exactly what tokenDigest produces, so the empty piece after the last line break and
    // any other text are skipped.
    static const QRegularExpression digest(QStringLiteral("^[0-9a-f]{64}$"));
    for (const QByteArray &line : file.readAll().split('\n')) {
        const QString text = QString::fromLatin1(line.trimmed());
        if (digest.match(text).hasMatch())
            m_tokens.insert(text);
    }
}

void SampleAcademy::saveTokens() const
{
    if (m_tokenFile.isEmpty())
        return;
    QDir().mkpath(QFileInfo(m_tokenFile).absolutePath());
    // QSaveFile writes beside the target and replaces it only in commit(), so an interrupted save
    // leaves the earlier list whole. The full set is written each time.
    QSaveFile file(m_tokenFile);
    if (!file.open(QIODevice::WriteOnly))
        return;
    for (const QString &digest : m_tokens)
        file.write(digest.toLatin1() + '\n');
    file.commit();
}

// Registers a handler below /api/; path therefore has no leading slash. The token is checked on
// each request, before the handler, so a refused request changes nothing and a token issued later
// works at once.
void SampleAcademy::api(const QByteArray &method, const QString &path, bool tokenRequired, RouteServer::Handler handler)
{
    m_server->route(
        method, QStringLiteral("/api/") + path, [this, tokenRequired, handler](const RouteRequest &request) {
            if (tokenRequired && !hasValidToken(request)) {
                // The session-ending shape the client confirms with a profile request of its own.
                return RouteResponse::json(
                    Json { { "status", false }, { "status_code", 401 }, { "error_code", "SESSION_EXPIRED" },
                        { "message", "Your session has expired. Please sign in again." }, { "data", Json::object() } },
                    401);
            }
            return handler(request);
        });
}

void SampleAcademy::addRoutes()
{
    // Reads the fixture at the time of the request and returns a copy. Handlers see changes made
    // since the start and may alter their copy without touching the stored one.
    const auto fixture = [this](const QString &name) { return m_fixtures.value(name); };

    // Video lessons and the backend's copy of lesson progress.
    api("POST", QStringLiteral("video-progress/update"), true,
        [this](const RouteRequest &r) { return m_lessons.saveProgress(r); });
    api("POST", QStringLiteral("video-progress/resume"), true,
        [this](const RouteRequest &r) { return m_lessons.resumePosition(r); });
    api("POST", QStringLiteral("video-progress/package"), true,
        [this](const RouteRequest &r) { return m_lessons.packagePositions(r); });

    // Sign-in, OTP and passwords: public, except setting a password.
    api("POST", QStringLiteral("login"), false, [this](const RouteRequest &r) { return login(r); });
    api("POST", QStringLiteral("otp-resend"), false, [this](const RouteRequest &r) { return sendOtp(r); });
    api("POST", QStringLiteral("otp-verify"), false, [this](const RouteRequest &r) { return verifyOtp(r); });
    api("POST", QStringLiteral("password-set"), true, [this](const RouteRequest &r) { return setPassword(r); });
    api("GET", QStringLiteral("splash-screen-get"), false,
        [fixture](const RouteRequest &) { return RouteResponse::json(fixture(QStringLiteral("splash_slides"))); });

    // The student and the academy's settings and pages.
    api("POST", QStringLiteral("profile-get"), true,
        [this](const RouteRequest &) { return ok(profile(), QStringLiteral("Profile")); });
    api("POST", QStringLiteral("profile-update"), true, [this](const RouteRequest &r) { return updateProfile(r); });
    api("POST", QStringLiteral("profile-image-update"), true,
        [this](const RouteRequest &r) { return updateProfileImage(r); });
    api("GET", QStringLiteral("comman-setting-get"), true,
        [fixture](const RouteRequest &) { return RouteResponse::json(fixture(QStringLiteral("app_settings"))); });
    api("GET", QStringLiteral("home-page"), true, [this, fixture](const RouteRequest &) {
        Json home = fixture(QStringLiteral("home_page"));
        // Marks are set on this reply's copy alone, so the fixture keeps its original flags and
        // m_bought remains the one record of purchases.
        dressBought(home);
        return RouteResponse::json(home);
    });
    const Json pages = fixture(QStringLiteral("cms_pages"));
    // Public like the site's own pages: the sign-in screen opens the policies before anyone signs in.
    for (auto page = pages.begin(); page != pages.end(); ++page) {
        // Each key of cms_pages becomes its own route, /api/ plus the key. The content is copied
        // into the handler here, so a new page needs only a new entry in the fixture.
        const Json content = page.value();
        api("GET", toQString(page.key()), false,
            [content](const RouteRequest &) { return ok(content, QStringLiteral("Page")); });
    }
    api("POST", QStringLiteral("app-marquees"), true, [fixture](const RouteRequest &) {
        return ok(fixture(QStringLiteral("marquees")), QStringLiteral("Marquees"));
    });

    // Notifications, paged ten at a time.
    api("GET", QStringLiteral("notification-get"), true, [this](const RouteRequest &r) { return notifications(r); });
    api("POST", QStringLiteral("notification-open"), true, [](const RouteRequest &r) {
        // number() gives 0 for a missing or unreadable id, so one comparison covers both. Opening
        // does not change the notification's is_read in the fixture.
        if (number(r.jsonObject(), "notification_id") < 1)
            return refuse(422, QStringLiteral("The notification id field is required."));
        return ok(Json::object(), QStringLiteral("Notification opened."));
    });
    api("POST", QStringLiteral("notification-mark-all-read"), true,
        [](const RouteRequest &) { return ok(Json::object(), QStringLiteral("All notifications marked as read.")); });
    api("GET", QStringLiteral("notification-unread-summary"), true, [fixture](const RouteRequest &) {
        int unread = 0;
        // An item without is_read counts as unread.
        for (const Json &item : fixture(QStringLiteral("notifications")))
            unread += item.value("is_read", false) ? 0 : 1;
        // The phone shell reads the notification and support-chat figures.
        return ok(Json { { "unread_count", unread }, { "notification_unread", unread }, { "chat_unread", 1 } },
            QStringLiteral("Unread summary"));
    });

    // The phone drawer's menu: public, like the app settings it sits beside.
    api("GET", QStringLiteral("app-drawer-menus"), false,
        [fixture](const RouteRequest &) { return ok(fixture(QStringLiteral("drawer_menus")), QStringLiteral("Menus")); });

    // Catalogue: categories by kind, packages by category.
    api("POST", QStringLiteral("category-get-ac-package"), true, [fixture](const RouteRequest &r) {
        const QString kind = text(r.jsonObject(), "select_course_test_free_paid");
        // The kind sent by the client is the key in the fixture; an unknown or missing kind gives
        // an empty list, not an error.
        const Json categories = fixture(QStringLiteral("categories")).value(toStdString(kind), Json::array());
        return ok(categories, QStringLiteral("Categories"));
    });
    const auto packagesOf = [this, fixture](const char *list, const RouteRequest &r) {
        const qint64 categoryId = number(r.jsonObject(), "category_id");
        Json chosen = Json::array();
        for (const Json &item : fixture(QStringLiteral("packages")).value(list, Json::array())) {
            // Without a category, the whole list is returned. The comparison is between JSON
            // values, so a fixture's category_id must be a number: 3 matches, "3" does not.
            if (categoryId == 0 || item.value("category_id", Json()) == Json(categoryId))
                chosen.push_back(item);
        }
        dressBought(chosen);
        return chosen;
    };
    const auto categoryOf = [fixture](const char *kind, const RouteRequest &r) {
        const qint64 categoryId = number(r.jsonObject(), "category_id");
        Json chosen = Json::array();
        for (const Json &item : fixture(QStringLiteral("categories")).value(kind, Json::array())) {
            // Unlike in packagesOf, a missing category_id does not mean all: 0 matches no category
            // with a real id, and the list stays empty.
            if (item.value("id", Json()) == Json(categoryId))
                chosen.push_back(item);
        }
        return chosen;
    };
    // Captures by value, because the two helper lambdas are locals of addRoutes and are gone when
    // a request arrives.
    api("POST", QStringLiteral("all-video-package"), true, [=](const RouteRequest &r) {
        return ok(Json { { "category", categoryOf("paid_video_course", r) },
                      { "video_package", packagesOf("video_courses", r) } },
            QStringLiteral("Video packages"));
    });
    api("POST", QStringLiteral("all-test-batch-video-package"), true, [=](const RouteRequest &r) {
        return ok(Json { { "category", categoryOf("paid_test_batch", r) },
                      { "video_package", packagesOf("test_batches", r) } },
            QStringLiteral("Test batches"));
    });
    api("POST", QStringLiteral("all-free-video-package"), true, [=](const RouteRequest &r) {
        return ok(Json { { "video_package_free", packagesOf("free_video_courses", r) } },
            QStringLiteral("Free video packages"));
    });
    api("POST", QStringLiteral("all-paid-test-series-package"), true,
        [=](const RouteRequest &r) { return ok(packagesOf("paid_test_series", r), QStringLiteral("Test series")); });
    api("POST", QStringLiteral("all-free-test-series-package"), true, [=](const RouteRequest &r) {
        return ok(packagesOf("free_test_series", r), QStringLiteral("Free test series"));
    });

    // Search: test series under data, video courses beside it under video_course.
    api("POST", QStringLiteral("test-series-list-filter"), true, [this, fixture](const RouteRequest &r) {
        const QString query = text(r.jsonObject(), "search");
        const Json packages = fixture(QStringLiteral("packages"));
        const auto matching = [&](std::initializer_list<const char *> lists) {
            Json found = Json::array();
            for (const char *list : lists) {
                for (const Json &item : packages.value(list, Json::array())) {
                    // Every title contains the empty string, so without the first test an empty
                    // search would return the whole catalogue.
                    if (!query.isEmpty() && text(item, "title").contains(query, Qt::CaseInsensitive))
                        found.push_back(item);
                }
            }
            return found;
        };
        Json reply = envelope(matching({ "paid_test_series", "free_test_series" }), QStringLiteral("Search results"));
        reply["video_course"] = matching({ "video_courses", "free_video_courses" });
        // Walks the entire reply, so the series under data and the courses under video_course are
        // both marked.
        dressBought(reply);
        return RouteResponse::json(reply);
    });

    // What the student owns.
    api("GET", QStringLiteral("all-purchase-history"), true, [this](const RouteRequest &r) { return purchases(r); });
    api("GET", QStringLiteral("purchase-ebook-list"), true, [fixture](const RouteRequest &) {
        const Json purchased = fixture(QStringLiteral("ebooks")).value("purchased", Json::array());
        return ok(pageOf(purchased, 1, 50, QStringLiteral("purchase-ebook-list")), QStringLiteral("Purchased e-books"));
    });
    api("POST", QStringLiteral("ebook-list"), true, [fixture](const RouteRequest &r) {
        const Json catalogue = fixture(QStringLiteral("ebooks")).value("catalogue", Json::array());
        return ok(pageOf(catalogue, pageNumber(r), 10, QStringLiteral("ebook-list")), QStringLiteral("E-books"));
    });

    // Favourites saved in the mobile app: video courses and test series as a list, e-books paged.
    api("POST", QStringLiteral("favourite-list"), true, [this](const RouteRequest &r) { return favourites(r); });

    // These parts register routes of their own through the academy. The fixtures handed over are
    // copies that already carry full media addresses.
    SampleCommunity::install(*this, fixture(QStringLiteral("community")));
    SampleCommunityPosts::install(*this, fixture(QStringLiteral("community")), fixture(QStringLiteral("community_posts")));
    SampleLiveClasses::install(*this, fixture(QStringLiteral("live_classes")));
    SampleSupport::install(*this);

    // Usage analytics: accepted and dropped.
    m_server->routePrefix("POST", QStringLiteral("/api/app-analytics/"),
        [](const RouteRequest &) { return ok(Json::object(), QStringLiteral("Recorded")); });

    // The refund policy is a web page of the site, not an API page.
    if (pages.contains("refund-policy")) {
        const Json refund = pages.at("refund-policy");
        // Registered on the server directly, as api() would put it below /api/.
        m_server->route("GET", QStringLiteral("/refund-policy"), [refund](const RouteRequest &) {
            const QByteArray html = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>"
                + QByteArray::fromStdString(refund.value("title", "")) + "</title></head><body>"
                + QByteArray::fromStdString(refund.value("description", "")) + "</body></html>";
            return RouteResponse::bytes(html, "text/html; charset=utf-8");
        });
    }

    // Generated media, public like the backend's storage.
    m_server->routePrefix("GET", QStringLiteral("/storage/"), [this](const RouteRequest &r) {
        // Looked up on each request, so a profile photo uploaded after the start is served as
        // well.
        const auto found = m_media.constFind(r.path);
        if (found == m_media.constEnd())
            return RouteResponse::bytes("Not found", "text/plain", 404);
        return RouteResponse::bytes(*found, mediaType(r.path));
    });
    // Video lessons, from the cache folder (the longer prefix answers first).
    m_server->routePrefix(
        "GET", QStringLiteral("/storage/lessons/"), [this](const RouteRequest &r) { return m_lessons.media(r); });
    SampleCourses::addRoutes(*this);
    SampleCheckout::addRoutes(*this);
    SampleEbooks::install(*this);
    SampleSignUp::addRoutes(*this);
    // Drops the trailing slash of the base address.
    SampleSocial::install(*m_server, baseUrl().chopped(1));
    QByteArray samplePdf;
    // Takes the first PDF it meets and stops; samplePdf stays empty when the fixtures name none.
    for (auto it = m_media.constBegin(); it != m_media.constEnd() && samplePdf.isEmpty(); ++it) {
        if (it.key().endsWith(QLatin1String(".pdf")))
            samplePdf = it.value();
    }
    // The intro video is fetched through m_lessons by a request made up here, each time the
    // callback runs, so its bytes are not held twice. A status other than 200 becomes an empty
    // array.
    SampleDownloads::addRoutes(*m_server, samplePdf, [this] {
        RouteRequest intro;
        intro.method = "GET";
        intro.path = QStringLiteral("/storage/") + SampleLessons::mp4Name();
        const RouteResponse found = m_lessons.media(intro);
        return found.status == 200 ? found.body : QByteArray();
    });

    m_results = std::make_unique<SampleResults>(m_fixtures.value(QStringLiteral("results")), number(profile(), "id"), text(profile(), "name"));
    // Passes true for the token, so every route that m_results adds needs a signed-in student; the
    // test routes below are wrapped the same way.
    m_results->addRoutes([this](const QByteArray &method, const QString &path, RouteServer::Handler handler) {
        api(method, path, true, std::move(handler));
    });

    m_tests = std::make_unique<SampleTests>(m_fixtures, baseUrl() + QStringLiteral("storage/"), number(profile(), "id"));
    // Asks at the time of the call, so a package bought while the server runs counts at once.
    m_tests->setBoughtCheck([this](qint64 packageId) { return hasBought(packageId); });
    // Needs both objects to exist, which is why it waits until m_tests is made. The pointer is not
    // owning: replacing m_tests would require handing over the new one.
    m_results->useAttemptsOf(m_tests.get());
    m_tests->addRoutes([this](const QByteArray &method, const QString &path,
                           RouteServer::Handler handler) { api(method, path, true, std::move(handler)); },
        *m_server);
    SampleTestSeries::addRoutes([this](const QByteArray &method, const QString &path,
                                    RouteServer::Handler handler) { api(method, path, true, std::move(handler)); },
        m_fixtures.value(QStringLiteral("packages")), m_fixtures.value(QStringLiteral("courses")));
}

// Gives 0 when the profile has no id. Purchases are filed under this number, so it must not change
// while the server runs.
qint64 SampleAcademy::studentId() const
{
    return number(m_fixtures.value(QStringLiteral("student")).value("profile", Json::object()), "id");
}

void SampleAcademy::recordBought(qint64 itemId)
{
    // The first purchase creates the student's set, and buying the same item again changes
    // nothing.
    m_bought[studentId()].insert(itemId);
}

bool SampleAcademy::hasBought(qint64 itemId) const
{
    // value() returns an empty set for a student without purchases and, unlike the brackets above,
    // adds no entry.
    return m_bought.value(studentId()).contains(itemId);
}

// Changes the value it is given, so callers pass the copy meant for the reply. With nothing
// bought, the walk through the whole value is skipped.
void SampleAcademy::dressBought(Json &value) const
{
    const QSet<qint64> bought = m_bought.value(studentId());
    if (!bought.isEmpty())
        markBought(value, bought);
}

RouteResponse SampleAcademy::login(const RouteRequest &request)
{
    const Json body = request.jsonObject();
    const QString email = text(body, "email");
    const QString mobile = text(body, "mobile");
    const QString password = text(body, "password");
    if ((email.isEmpty() && mobile.isEmpty()) || password.isEmpty())
        return refuse(422, QStringLiteral("The email or mobile and password fields are required."));
    const Json &student = m_fixtures[QStringLiteral("student")];
    const Json credentials = student.value("credentials", Json::object());
    // The mobile number counts only when no email was sent. The email is compared ignoring case,
    // the number exactly.
    const bool known = email.isEmpty() ? mobile == text(credentials, "mobile")
                                       : email.compare(text(credentials, "email"), Qt::CaseInsensitive) == 0;
    // An unknown account and a wrong password get the same answer, so the reply does not tell
    // which of the two was wrong.
    if (!known || request.jsonObject().value("password", "") != toStdString(m_password))
        return refuse(401, QStringLiteral("Invalid credentials. Please check your email or mobile and password."));
    // Each sign-in adds a new token and leaves earlier ones valid, so several clients can be
    // signed in together.
    return signedIn(toStdString(issueToken()), student.value("user", Json::object()), QStringLiteral("Login successful"));
}

RouteResponse SampleAcademy::sendOtp(const RouteRequest &request)
{
    const Json body = request.jsonObject();
    const QString mobile = text(body, "mobile");
    if (mobile.isEmpty())
        return refuse(422, QStringLiteral("The mobile field is required."));
    if (mobile != text(m_fixtures[QStringLiteral("student")].value("credentials", Json::object()), "mobile"))
        return refuse(404, QStringLiteral("This mobile number is not registered with us."));
    // No message goes out; the number is only noted as waiting, and the code to enter is the one
    // in the fixture. verifyOtp refuses a number that is not noted here.
    m_otpPending.insert(mobile);
    if (text(body, "type") == QLatin1String("forgot"))
        return ok(Json::object(), QStringLiteral("A password reset OTP has been sent to your mobile number."));
    return ok(Json::object(), QStringLiteral("OTP sent successfully"));
}

RouteResponse SampleAcademy::verifyOtp(const RouteRequest &request)
{
    const Json body = request.jsonObject();
    const QString mobile = text(body, "mobile");
    const QString code = text(body, "otp");
    if (mobile.isEmpty() || code.isEmpty())
        return refuse(422, QStringLiteral("The mobile and otp fields are required."));
    const Json &student = m_fixtures[QStringLiteral("student")];
    // Asked before the code is compared, so even the right code is refused until an OTP has been
    // requested.
    if (!m_otpPending.contains(mobile))
        return refuse(422, QStringLiteral("Please request an OTP first."));
    if (code != text(student.value("credentials", Json::object()), "otp"))
        return refuse(422, QStringLiteral("Invalid OTP"));
    // Removed only on success: a wrong code can be tried again, while a used one needs a new
    // request first.
    m_otpPending.remove(mobile);
    return signedIn(
        toStdString(issueToken()), student.value("user", Json::object()), QStringLiteral("OTP verified successfully"));
}

RouteResponse SampleAcademy::setPassword(const RouteRequest &request)
{
    // text() trims first, so spaces around the password do not count towards the 6 characters.
    // Tokens issued earlier stay valid after the change.
    const QString password = text(request.jsonObject(), "password");
    if (password.size() < 6)
        return refuse(422, QStringLiteral("The password must be at least 6 characters."));
    m_password = password;
    return ok(Json::object(), QStringLiteral("Password updated successfully"));
}

RouteResponse SampleAcademy::notifications(const RouteRequest &request) const
{
    const Json items = m_fixtures.value(QStringLiteral("notifications"));
    return ok(pageOf(items, pageNumber(request), 10, apiBase() + QStringLiteral("notification-get")),
        QStringLiteral("Notifications"));
}

RouteResponse SampleAcademy::purchases(const RouteRequest &request) const
{
    const Json items = m_fixtures.value(QStringLiteral("purchases"));
    return ok(pageOf(items, pageNumber(request), 10, apiBase() + QStringLiteral("all-purchase-history")),
        QStringLiteral("Purchase history"));
}

// Returns a reference into m_fixtures, so what callers write shows in every later profile reply. A
// missing or malformed profile is first replaced by an empty object, so callers can set fields
// without checking.
Json &SampleAcademy::profile()
{
    Json &student = m_fixtures[QStringLiteral("student")];
    if (!student["profile"].is_object())
        student["profile"] = Json::object();
    return student["profile"];
}

RouteResponse SampleAcademy::favourites(const RouteRequest &request) const
{
    const QString kind = text(request.jsonObject(), "type");
    // An unknown type gives null, which dressBought passes over and the array test below then
    // refuses.
    Json saved = m_fixtures.value(QStringLiteral("favourites")).value(toStdString(kind), Json());
    dressBought(saved);
    if (kind.isEmpty() || !saved.is_array())
        return refuse(422, QStringLiteral("The selected type is invalid."));
    if (kind == QLatin1String("ebook"))
        return ok(pageOf(saved, 1, 50, apiBase() + QStringLiteral("favourite-list")), QStringLiteral("Favourite list"));
    return ok(saved, QStringLiteral("Favourite list"));
}

RouteResponse SampleAcademy::updateProfile(const RouteRequest &request)
{
    // The apps send a multipart form; a JSON body is taken as well.
    QHash<QString, QString> fields = formTexts(request.formParts());
    // formParts() is empty for a body that is not multipart, which leads to the JSON reading. Only
    // fields present in the body are taken, so absent ones are not mistaken for cleared ones.
    if (fields.isEmpty()) {
        const Json body = request.jsonObject();
        for (const char *key : { "name", "dob", "gender", "state", "city", "pin_code", "address", "father_name" }) {
            if (body.contains(key))
                fields.insert(QString::fromLatin1(key), text(body, key));
        }
    }
    // The name is required on every update, even one that changes only another field.
    if (fields.value(QStringLiteral("name")).isEmpty())
        return refuse(422, QStringLiteral("The name field is required."));
    const QString pinCode = fields.value(QStringLiteral("pin_code"));
    static const QRegularExpression sixDigits(QStringLiteral("^[0-9]{6}$"));
    // An empty pin code passes, which lets the student clear it.
    if (!pinCode.isEmpty() && !sixDigits.match(pinCode).hasMatch())
        return refuse(422, QStringLiteral("The pin code must be 6 digits."));
    const QString gender = fields.value(QStringLiteral("gender")).toLower();
    if (!gender.isEmpty() && gender != QLatin1String("male") && gender != QLatin1String("female"))
        return refuse(422, QStringLiteral("The selected gender is invalid."));
    QString dob = fields.value(QStringLiteral("dob"));
    if (!dob.isEmpty()) {
        // Stored in ISO form whichever form was sent, and refused when it is no date. An empty
        // date skips this and clears the field.
        dob = isoDate(dob);
        if (dob.isEmpty())
            return refuse(422, QStringLiteral("The dob is not a valid date."));
        fields.insert(QStringLiteral("dob"), dob);
    }
    // Puts the lowered form back, so "Male" is stored as "male".
    if (!gender.isEmpty())
        fields.insert(QStringLiteral("gender"), gender);

    // Only the editable details change; sign-in data stays as it is.
    Json &student = m_fixtures[QStringLiteral("student")];
    // Reached only after all checks have passed, so a refused request leaves the profile
    // untouched. Fields outside this list are ignored, even if the form carries them.
    for (const char *key : { "name", "dob", "gender", "state", "city", "pin_code", "address", "father_name" }) {
        const QString name = QString::fromLatin1(key);
        if (!fields.contains(name))
            continue;
        // Written to the profile and to the user record, because profile replies come from the
        // first and sign-in replies from the second.
        profile()[key] = toStdString(fields.value(name));
        if (student["user"].is_object())
            student["user"][key] = toStdString(fields.value(name));
    }
    return ok(profile(), QStringLiteral("Profile updated successfully"));
}

RouteResponse SampleAcademy::updateProfileImage(const RouteRequest &request)
{
    const QList<FormPart> parts = request.formParts();
    // A part counts only if it is named "profile" and has a file name; a text field of that name
    // is passed over.
    const auto photo = std::find_if(parts.cbegin(), parts.cend(),
        [](const FormPart &part) { return part.name == QLatin1String("profile") && !part.fileName.isEmpty(); });
    if (photo == parts.cend() || photo->data.isEmpty())
        return refuse(422, QStringLiteral("The profile field is required."));
    // Judged by content, not by the name the client gives it.
    QString suffix;
    // A PNG file begins with these eight bytes, a JPEG with the three tested below. The suffix
    // chosen here later decides the content type in mediaType().
    if (photo->data.startsWith("\x89PNG\r\n\x1a\n"))
        suffix = QStringLiteral("png");
    else if (photo->data.startsWith("\xff\xd8\xff"))
        suffix = QStringLiteral("jpg");
    else
        return refuse(422, QStringLiteral("The profile must be a file of type: jpg, jpeg, png."));
    // The limit is 2097152 bytes, and a photo of exactly that size is accepted.
    if (photo->data.size() > 2048 * 1024)
        return refuse(422, QStringLiteral("The profile may not be greater than 2048 kilobytes."));

    // A new name for every upload, so no client shows a cached older photo.
    const QString path = QStringLiteral("images/profile-upload-%1.%2").arg(++m_uploads).arg(suffix);
    // Stored under the path the storage route looks up, so the photo can be fetched as soon as the
    // reply is out. Earlier uploads stay available under their own names.
    m_media.insert(QStringLiteral("/storage/") + path, photo->data);
    // A full address, not a media mark: marks are replaced only once, in start(), and one written
    // now would reach the client as it stands.
    const std::string address = toStdString(baseUrl() + QStringLiteral("storage/") + path);
    profile()["profile"] = address;
    Json &student = m_fixtures[QStringLiteral("student")];
    if (student["user"].is_object())
        student["user"]["profile"] = address;
    return ok(profile(), QStringLiteral("Profile image updated successfully"));
}
