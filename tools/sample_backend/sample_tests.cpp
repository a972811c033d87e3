/*
 * Serves package details, questions, a leaderboard, an access form and test submissions from JSON
 * fixtures, together with two diagrams drawn at start. Requests find a test through its id alone:
 * testById splits it into package and place, takes the record from testsOf and lays the student's
 * progress over a copy, so the fixtures never change. submit writes that progress, and
 * packageDetail, attempt and testById read it back. Question ids are derived from test ids in the
 * same way, which lets stored answers be matched to questions without a lookup table.
 */
#include "sample_tests.h"

#include "sample_test_series.h"

#include <QBuffer>
#include <QDebug>
#include <QFont>
#include <QImage>
#include <QPainter>

namespace {

// The status is true for 200 alone. Handlers pass just this object to RouteResponse::json, so a
// 404 or 422 reaches the client as status_code in the body.
Json envelope(const Json &data, const char *message, int status = 200)
{
    return Json { { "status", status == 200 }, { "status_code", status }, { "message", message }, { "data", data } };
}

// Accepts ids written as numbers or as text, so 12 and " 12 " both give 12. Text that is not a
// whole number, and every other JSON type, gives 0.
qint64 numberOf(const Json &value)
{
    if (value.is_number_integer())
        return value.get<qint64>();
    if (value.is_string())
        return toQString(value.get<std::string>()).trimmed().toLongLong();
    return 0;
}

qint64 numberIn(const Json &body, const char *key)
{
    const auto found = body.find(key);
    return found == body.end() ? 0 : numberOf(*found);
}

QByteArray png(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A right-angled triangle with its sides named.
QByteArray triangle()
{
    QImage image(360, 220, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0x31, 0x32, 0x8F), 3));
    const QPointF a(60, 30), b(60, 190), c(300, 190);
    painter.drawPolygon(QPolygonF { a, b, c });
    // The small square sits in the corner at B, (60, 190), and marks the right angle between the
    // sides labelled 6 and 8.
    painter.drawRect(QRectF(60, 170, 20, 20));
    QFont font;
    font.setPixelSize(18);
    painter.setFont(font);
    painter.setPen(QColor(0x1B, 0x1F, 0x2E));
    painter.drawText(QPointF(38, 28), QStringLiteral("A"));
    painter.drawText(QPointF(38, 208), QStringLiteral("B"));
    painter.drawText(QPointF(306, 208), QStringLiteral("C"));
    painter.drawText(QPointF(22, 115), QStringLiteral("6"));
    painter.drawText(QPointF(172, 214), QStringLiteral("8"));
    painter.drawText(QPointF(190, 100), QStringLiteral("?"));
    return png(image);
}

// Sales by month as bars; April is the tallest.
QByteArray bars()
{
    QImage image(360, 220, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const int values[] = { 90, 120, 70, 150 };
    const char *months[] = { "Jan", "Feb", "Mar", "Apr" };
    QFont font;
    font.setPixelSize(14);
    painter.setFont(font);
    painter.setPen(QColor(0xCD, 0xD2, 0xDE));
    painter.drawLine(30, 190, 340, 190);
    for (int i = 0; i < 4; ++i) {
        // The y axis points down, so a bar starts at the baseline 190 less its value: April, 150,
        // runs from y 40 to 190. Its left edge is 50 + 3 * 75 = 275, which keeps it within the
        // axis ending at 340.
        const QRectF bar(50 + i * 75, 190 - values[i], 44, values[i]);
        painter.fillRect(bar, QColor(0x31, 0x32, 0x8F).lighter(100 + i * 20));
        painter.setPen(QColor(0x1B, 0x1F, 0x2E));
        painter.drawText(QRectF(bar.left() - 10, 194, 64, 20), Qt::AlignCenter, QString::fromLatin1(months[i]));
    }
    return png(image);
}

} // namespace

// Copies the three fixtures out of the hash. Each has to be a JSON object, because the later
// value() lookups throw on null, which is what a missing name would leave here.
SampleTests::SampleTests(const QHash<QString, Json> &fixtures, const QString &mediaBase, qint64 studentId)
    : m_packages(fixtures.value(QStringLiteral("packages")))
    , m_tests(fixtures.value(QStringLiteral("tests")))
    , m_phoneTests(fixtures.value(QStringLiteral("phone_tests")))
    , m_mediaBase(mediaBase)
    , m_studentId(studentId)
{ }

// Searches paid series before free ones and returns a copy of the first match, so callers may
// change it without touching the fixture.
std::optional<Json> SampleTests::packageById(qint64 id) const
{
    for (const char *list : { "paid_test_series", "free_test_series" }) {
        for (const Json &item : m_packages.value(list, Json::array())) {
            if (numberIn(item, "id") == id)
                return item;
        }
    }
    return std::nullopt;
}

// The shared tests must come first: isPhoneTest tells the two kinds apart by place, and the ids of
// shared tests then end in the same digit in every package.
Json SampleTests::testsOf(qint64 packageId) const
{
    Json tests = m_tests.value("tests", Json::array());
    for (const Json &id : m_phoneTests.value("package_ids", Json::array())) {
        if (numberOf(id) == packageId) {
            for (const Json &test : m_phoneTests.value("tests", Json::array()))
                tests.push_back(test);
        }
    }
    return tests;
}

// With five shared tests, id 125 is place 5 and shared, while 126 is place 6 and comes from the
// phone tests. It does not check that the test exists; questionList does so beforehand.
bool SampleTests::isPhoneTest(qint64 testId) const
{
    return testId % 10 > qint64(m_tests.value("tests", Json::array()).size());
}

// Test ids are the package id times ten plus the test's place (1..9).
std::optional<Json> SampleTests::testById(qint64 testId) const
{
    const Json tests = testsOf(testId / 10);
    // Id 123 is place 3 of package 12, found at index 2. A package can hold nine tests at most,
    // since a tenth would get id 130, which reads as place 0 of package 13.
    const qint64 place = testId % 10;
    if (place < 1 || place > qint64(tests.size()) || !packageById(testId / 10))
        return std::nullopt;
    Json test = tests.at(size_t(place - 1));
    test["id"] = testId;
    // Progress is kept by full test id, so finishing a shared test in one package leaves the same
    // test open in the others.
    if (m_submitted.contains(testId)) {
        test["attend"] = true;
        test["attend_status"] = "Completed";
    }
    return test;
}

RouteResponse SampleTests::packageDetail(const RouteRequest &request) const
{
    const qint64 id = numberIn(request.jsonObject(), "id");
    std::optional<Json> package = packageById(id);
    if (!package)
        return RouteResponse::json(envelope(Json::object(), "Test package not found", 404));
    // Has to happen before the fields are copied and before dress runs, as both read
    // purchase_or_not from this record. Without a bought check the fixture's own value stands.
    if (m_bought && m_bought(id))
        (*package)["purchase_or_not"] = true;
    Json detail = Json::object();
    for (const char *key : { "id", "title", "image", "category_name", "purchase_or_not", "price", "offer_price" }) {
        if (package->contains(key))
            detail[key] = package->at(key);
    }
    Json series = Json::array();
    // The result is dereferenced unchecked: the package is known to exist and the place is within
    // its list, which holds as long as the package has no more than nine tests.
    for (qint64 place = 1; place <= qint64(testsOf(id).size()); ++place)
        series.push_back(*testById(id * 10 + place));
    SampleTestSeries::dress(*package, detail, series, m_mediaBase);
    // Each official submission is one more attempt used.
    for (Json &test : series) {
        // Runs after dress, which would otherwise overwrite the count for tests with a fixed
        // state. A test that starts at 1 attempt and was submitted twice shows 3; one without
        // submissions reads 0 here and is left alone.
        if (const qint64 submitted = m_submissions.value(test.value("id", qint64(0)))) {
            test["attend"] = true;
            test["user_attend_time"] = test.value("user_attend_time", qint64(0)) + submitted;
        }
    }
    return RouteResponse::json(
        envelope(Json { { "package_detail", detail }, { "test_series", series } }, "Test package detail"));
}

Json SampleTests::questionList(qint64 testId) const
{
    Json list = Json::array();
    if (!testById(testId))
        return list;
    qint64 number = 0;
    const QString images = m_mediaBase + QStringLiteral("tests");
    const Json &source = isPhoneTest(testId) ? m_phoneTests : m_tests;
    for (Json question : source.value("questions", Json::array())) {
        // Question 7 of test 123 gets id 12307. Two digits are reserved for the number, so a test
        // may have up to 99 questions before ids run into those of the next test.
        question["id"] = testId * 100 + (++number);
        for (const char *key : { "question_english", "question_hindi", "option_english_a", "option_english_b",
                 "option_english_c", "option_english_d", "option_hindi_a", "option_hindi_b", "option_hindi_c",
                 "option_hindi_d" }) {
            if (!question.contains(key))
                continue;
            QString html = toQString(question.value(key, std::string()));
            // The media address must end in a slash, since "tests" is appended directly. A picture
            // written as ${IMAGES}/bars.png then points at the prefix route registered in
            // addRoutes.
            html.replace(QStringLiteral("${IMAGES}"), images);
            question[key] = html.toStdString();
        }
        list.push_back(question);
    }
    return list;
}

std::optional<SampleTests::Attempt> SampleTests::attempt(qint64 testId) const
{
    const auto found = m_attempts.constFind(testId);
    if (found == m_attempts.constEnd())
        return std::nullopt;
    return *found;
}

RouteResponse SampleTests::questions(const RouteRequest &request) const
{
    const qint64 testId = numberIn(request.jsonObject(), "test_series_id");
    if (!testById(testId))
        return RouteResponse::json(envelope(Json::array(), "Test not found", 404));
    return RouteResponse::json(envelope(questionList(testId), "Questions"));
}

RouteResponse SampleTests::verifyPassword(const RouteRequest &request) const
{
    const Json body = request.jsonObject();
    const QString password = toQString(body.value("password", std::string()));
    // The comparison is exact, including case and spaces, and uses the one password in the fixture
    // whichever test is being opened.
    if (password == toQString(m_tests.value("password", std::string())))
        return RouteResponse::json(envelope(Json { { "verified", true } }, "Password verified"));
    return RouteResponse::json(envelope(Json { { "verified", false } }, "Invalid test password", 422));
}

RouteResponse SampleTests::leaderboard(const RouteRequest &request) const
{
    if (!packageById(numberIn(request.jsonObject(), "package_id")))
        return RouteResponse::json(envelope(Json::object(), "Package not found", 404));
    Json rows = Json::array();
    qint64 rank = 0;
    for (Json row : m_tests.value("leaderboard", Json::array())) {
        row["rank"] = ++rank;
        rows.push_back(row);
        // The student's row slips in after the third one and takes rank 4 through the same
        // counter, so the next fixture row gets 5. The fixed my_rank below matches this only while
        // the fixture has at least three rows.
        if (rank == 3)
            rows.push_back(Json {
                { "rank", ++rank }, { "user_id", m_studentId }, { "name", "Asha Verma" }, { "total_score", "8.5" } });
    }
    return RouteResponse::json(envelope(Json { { "leaderboard", rows }, { "my_rank", 4 } }, "Leaderboard"));
}

RouteResponse SampleTests::accessFormCheck(const RouteRequest &request) const
{
    const qint64 id = numberIn(request.jsonObject(), "package_id");
    for (const Json &gated : m_tests.value("gated_package_ids", Json::array())) {
        // A package stops being gated once accessFormSubmit has recorded its form; packages not
        // listed as gated fall through to the answer below.
        if (numberOf(gated) == id && !m_formsDone.contains(id)) {
            return RouteResponse::json(
                envelope(Json { { "can_continue", false }, { "requires_form", true },
                             { "forms", Json::array({ m_tests.value("access_form", Json::object()) }) } },
                    "Please complete the form"));
        }
    }
    return RouteResponse::json(envelope(Json { { "can_continue", true } }, "You may continue"));
}

// The form's answers arrive as multipart parts; every required field must have an answer or a file.
// Accepted forms are approved at once.
RouteResponse SampleTests::accessFormSubmit(const RouteRequest &request)
{
    const Json form = m_tests.value("access_form", Json::object());
    QHash<QString, QString> texts;
    QSet<QString> files;
    for (const FormPart &part : request.formParts()) {
        // Upload parts carry the field key in brackets: "files[photo]" has 12 characters, so 5 are
        // taken from position 6, giving "photo". Other parts that have a file name are ignored.
        if (part.name.startsWith(QLatin1String("files[")) && part.name.endsWith(QLatin1Char(']')))
            files.insert(part.name.mid(6, part.name.size() - 7));
        else if (part.fileName.isEmpty())
            texts.insert(part.name, QString::fromUtf8(part.data));
    }
    const qint64 packageId = texts.value(QStringLiteral("package_id")).toLongLong();
    if (texts.value(QStringLiteral("access_form_id")).toLongLong() != numberIn(form, "id"))
        return RouteResponse::json(envelope(Json::object(), "This form does not exist.", 422));
    const std::optional<Json> answers = [&]() -> std::optional<Json> {
        // With exceptions switched off, broken JSON yields a discarded value instead of a throw.
        // That is not an object, so it ends in the same 422 as a list or a bare number.
        const Json parsed = Json::parse(texts.value(QStringLiteral("answers")).toStdString(), nullptr, false);
        return parsed.is_object() ? std::optional<Json>(parsed) : std::nullopt;
    }();
    if (!answers)
        return RouteResponse::json(envelope(Json::object(), "The answers could not be read.", 422));
    for (const Json &field : form.value("fields", Json::array())) {
        if (!field.value("is_required", false))
            continue;
        const std::string key = field.value("field_key", "");
        const bool upload = field.value("type", "") == "file_image" || field.value("type", "") == "file_document";
        // Upload fields are satisfied by a file part with their key, all others by a non-empty
        // string in the answers object. The first required field that fails ends the request, so
        // one is reported at a time.
        const bool given = upload ? files.contains(toQString(key)) : !answers->value(key, std::string()).empty();
        if (!given) {
            const std::string message = "Please provide " + field.value("label", key) + ".";
            return RouteResponse::json(envelope(Json::object(), message.c_str(), 422));
        }
    }
    // Reached only after every check has passed, so a rejected form leaves the package gated.
    m_formsDone.insert(packageId);
    qDebug().noquote() << "[SampleBackend] access form of package" << packageId << "accepted with" << files.size()
                       << "file(s)";
    return RouteResponse::json(envelope(Json { { "can_continue", true } }, "Details saved"));
}

RouteResponse SampleTests::submit(const RouteRequest &request)
{
    const Json body = request.jsonObject();
    const qint64 testId = numberIn(body, "test_id");
    if (!testById(testId))
        return RouteResponse::json(envelope(Json::object(), "This test does not exist.", 422));
    const bool practice = body.value("is_practice", false);
    // A practice never replaces the attempt the result and rank are worked out from.
    if (practice)
        return m_practice.submit(testId, body);
    // The set makes testById report the test as completed, while the counter feeds the used
    // attempts in packageDetail. Both change only for official submissions, as practice has
    // already returned.
    m_submitted.insert(testId);
    ++m_submissions[testId];
    // The results and solutions of this test are worked out from what was sent.
    Attempt attempt;
    attempt.practice = practice;
    attempt.elapsedSeconds = numberIn(body, "time_taken");
    const auto answered = body.find("all_attend_question");
    // A missing or malformed list is not an error: the attempt is still stored, with no answers.
    if (answered != body.end() && answered->is_array()) {
        for (const Json &row : *answered) {
            if (!row.is_object())
                continue;
            const qint64 questionId = numberIn(row, "question_id");
            const QString letter = toQString(row.value("user_selected_ans", std::string())).trimmed().toLower();
            // Rows without a chosen letter are dropped along with their time, so the maps hold
            // answered questions only. Letters are stored trimmed and in lower case, " B " as "b",
            // and a repeated question id keeps its last row.
            if (questionId <= 0 || letter.isEmpty())
                continue;
            attempt.answers.insert(questionId, letter);
            attempt.seconds.insert(questionId, numberIn(row, "time_taken"));
        }
    }
    // Replaces the previous attempt at this test, so only the latest answers remain although the
    // counter keeps growing.
    m_attempts.insert(testId, attempt);
    qDebug().noquote() << "[SampleBackend] attempt of test" << testId << (practice ? "(practice)" : "(official)")
                       << "answered" << toQString(body.value("total_attend_question", std::string()));
    return RouteResponse::json(envelope(Json { { "test_id", testId } }, "Test submitted successfully"));
}

// The handlers hold a pointer to this object, so it must stay alive and in place for as long as
// the routes can be called.
void SampleTests::addRoutes(const Register &api, RouteServer &server)
{
    api("POST", QStringLiteral("test-package-detail-get"), [this](const RouteRequest &r) { return packageDetail(r); });
    api("POST", QStringLiteral("question-list-get"), [this](const RouteRequest &r) { return questions(r); });
    api("POST", QStringLiteral("test-series-password-verify"),
        [this](const RouteRequest &r) { return verifyPassword(r); });
    api("POST", QStringLiteral("leaderboard/test-series"), [this](const RouteRequest &r) { return leaderboard(r); });
    api("POST", QStringLiteral("access-form/check"), [this](const RouteRequest &r) { return accessFormCheck(r); });
    api("POST", QStringLiteral("access-form/submit"), [this](const RouteRequest &r) { return accessFormSubmit(r); });
    api("POST", QStringLiteral("student-attend-test-series-store-data"),
        [this](const RouteRequest &r) { return submit(r); });
    // Drawn once here and shared by later requests. Drawing text needs a running QGuiApplication,
    // so the routes have to be added after it is created.
    const QByteArray triangleImage = triangle();
    const QByteArray barsImage = bars();
    // Registered on the server itself, not through `api`. Only the end of the path is compared,
    // and any other name under the prefix gets a plain 404.
    server.routePrefix("GET", QStringLiteral("/storage/tests/"), [triangleImage, barsImage](const RouteRequest &r) {
        if (r.path.endsWith(QLatin1String("/triangle.png")))
            return RouteResponse::bytes(triangleImage, "image/png");
        if (r.path.endsWith(QLatin1String("/bars.png")))
            return RouteResponse::bytes(barsImage, "image/png");
        return RouteResponse::bytes("Not found", "text/plain", 404);
    });
}
