/*
 * Builds the topics, sub-topics and lessons of any package from one shared template, so packages
 * differ only in their ids. Each id contains the id of its parent, which lets a handler find its
 * template entry by division and remainder instead of a lookup table. The list builders depend
 * only on their arguments, while the route handlers read the fixtures on each request and add
 * paging and ownership. Lesson kinds repeat every six lessons, and the totals shown on topics and
 * sub-topics rely on the same cycle.
 */
#include "sample_courses.h"

#include "sample_academy.h"

#include <QString>

namespace {

// A field that is missing or not a JSON number gives 0, and so does a number sent as text. No
// topic or sub-topic has the id 0, so the lists come out empty.
qint64 number(const Json &body, const char *key)
{
    const auto found = body.find(key);
    if (found == body.end() || !found->is_number())
        return 0;
    return found->get<qint64>();
}

RouteResponse ok(const Json &data, const char *message)
{
    return RouteResponse::json(
        Json { { "status", true }, { "status_code", 200 }, { "message", message }, { "data", data } });
}

std::string media(const Json &courses, const char *name)
{
    return courses.value("media", Json::object()).value(name, "");
}

// The topic template of a topic id, or null.
const Json *topicTemplate(const Json &courses, qint64 topicId)
{
    // The last two digits are the topic's place counted from 1: topic 703 gives index 2, the third
    // template. 700 gives index -1 and is refused, as is an id below 100, which has no package
    // part. The result points into courses, which must outlive it.
    const Json &topics = courses.at("topics");
    const qint64 index = topicId % 100 - 1;
    if (topicId < 100 || index < 0 || index >= static_cast<qint64>(topics.size()))
        return nullptr;
    return &topics.at(static_cast<size_t>(index));
}

int lessonCount(const Json &courses, qint64 subTopicId)
{
    // Sub-topic 70302 splits into topic 703 and place 02, so index 1 of that topic's sub-topics.
    // An id that matches no template has 0 lessons.
    const Json *topic = topicTemplate(courses, subTopicId / 100);
    if (!topic)
        return 0;
    const Json &subTopics = topic->at("sub_topics");
    const qint64 index = subTopicId % 100 - 1;
    if (index < 0 || index >= static_cast<qint64>(subTopics.size()))
        return 0;
    return subTopics.at(static_cast<size_t>(index)).value("lessons", 0);
}

// Counts by kind over a run of lessons: every sixth kind is a video with notes.
void countKinds(int lessons, int &videos, int &pdfs)
{
    // The counts start again on each call, so a caller that wants a sum over several sub-topics
    // must add them up itself.
    videos = 0;
    pdfs = 0;
    for (int i = 0; i < lessons; ++i) {
        // These kinds must agree with the switch in lessonsOf, or the totals will not match the
        // lessons listed. Kind 5 counts as both a video and a PDF, and kind 4 as neither: 12
        // lessons give 8 videos and 4 PDFs.
        const int kind = i % 6;
        videos += kind == 0 || kind == 1 || kind == 2 || kind == 5;
        pdfs += kind == 3 || kind == 5;
    }
}

// A course or test batch of the package fixture by id, else a bare record.
Json packageRecord(const Json &packages, qint64 packageId)
{
    // The lists are searched in this order and the first match wins.
    for (const char *kind : { "video_courses", "test_batches", "free_video_courses" })
        for (const Json &package : packages.value(kind, Json::array()))
            if (package.value("id", qint64(0)) == packageId)
                return package;
    // An unknown id still gets a record, so the details reply has the same shape for it.
    return Json { { "id", packageId }, { "title", "Course" } };
}

bool isFreeCourse(const Json &packages, qint64 packageId)
{
    for (const Json &package : packages.value("free_video_courses", Json::array()))
        if (package.value("id", qint64(0)) == packageId)
            return true;
    return false;
}

// A purchase of the package in the history that has not run out (the store's purchases included).
bool boughtAndRunning(const Json &purchases, qint64 packageId)
{
    for (const Json &row : purchases) {
        // E-book rows are skipped so that a book with the same number as a package does not unlock
        // the package.
        if (!row.is_object() || row.value("test_video_id", Json()) != Json(packageId)
            || row.value("purchase_type", "") == std::string("Ebook"))
            continue;
        // A row without a whole number of days left counts as still running, and 0 is still
        // running too. A negative value means this row has run out, but the search goes on, since
        // a later row for the same package may still be valid.
        const Json daysLeft = row.value("day_diff", Json());
        if (!daysLeft.is_number_integer() || daysLeft.get<qint64>() >= 0)
            return true;
    }
    return false;
}

bool testPackageOwned(const Json &packages, qint64 packageId)
{
    // A free series is owned whatever its flag says, a paid one only when its flag is set. An id
    // found in neither list is not owned.
    for (const char *kind : { "paid_test_series", "free_test_series" })
        for (const Json &package : packages.value(kind, Json::array()))
            if (package.value("id", qint64(0)) == packageId)
                return package.value("purchase_or_not", false) || std::string(kind) == "free_test_series";
    return false;
}

} // namespace

Json SampleCourses::topicsOf(const Json &courses, qint64 packageId)
{
    Json list = Json::array();
    const Json &topics = courses.at("topics");
    for (size_t i = 0; i < topics.size(); ++i) {
        // Package 7 gets topics 701, 702 and so on. The place has two digits, so a template list
        // may hold at most 99 topics; a hundredth would get 800, which reads as package 8.
        const qint64 id = packageId * 100 + static_cast<qint64>(i) + 1;
        int videos = 0, pdfs = 0, allVideos = 0, allPdfs = 0;
        for (const Json &sub : topics.at(i).at("sub_topics")) {
            // countKinds overwrites videos and pdfs for each sub-topic, hence the separate running
            // totals.
            countKinds(sub.value("lessons", 0), videos, pdfs);
            allVideos += videos;
            allPdfs += pdfs;
        }
        list.push_back(Json { { "id", id }, { "title", topics.at(i).value("title", "") }, { "status", "active" },
            { "total_video", allVideos }, { "total_pdf", allPdfs } });
    }
    return list;
}

Json SampleCourses::subTopicsOf(const Json &courses, qint64 topicId)
{
    Json list = Json::array();
    const Json *topic = topicTemplate(courses, topicId);
    // An unknown topic gives an empty list, not an error.
    if (!topic)
        return list;
    const Json &subTopics = topic->at("sub_topics");
    for (size_t i = 0; i < subTopics.size(); ++i) {
        int videos = 0, pdfs = 0;
        countKinds(subTopics.at(i).value("lessons", 0), videos, pdfs);
        const Json &sub = subTopics.at(i);
        Json item { { "id", topicId * 100 + static_cast<qint64>(i) + 1 }, { "topic_id", topicId },
            { "title", sub.value("title", "") }, { "total_video", videos }, { "total_pdf", pdfs },
            { "is_direct_content", sub.value("direct", false) } };
        // The notice keys are left out altogether when the sub-topic has no notice.
        if (sub.contains("notice")) {
            item["notice"] = sub.value("notice", "");
            item["notice_color"] = sub.value("notice_color", "");
        }
        list.push_back(std::move(item));
    }
    return list;
}

Json SampleCourses::lessonsOf(const Json &courses, qint64 packageId, qint64 subTopicId)
{
    Json list = Json::array();
    // The package is what remains above the last four digits: 70302 belongs to package 7. Without
    // this check a sub-topic of one package could be listed under another, with that other
    // package's ownership applied to it.
    if (subTopicId / 10000 != packageId)
        return list;
    const int count = lessonCount(courses, subTopicId);
    const Json &titles = courses.at("lesson_titles");
    for (int i = 0; i < count; ++i) {
        // Titles are reused from the start when there are more lessons than titles: with 5 titles,
        // lesson 6 takes the first again. The title list must not be empty once a sub-topic has
        // lessons, as its size is the divisor.
        const std::string title = "Lesson " + std::to_string(i + 1) + ": "
            + titles.at(static_cast<size_t>(i) % titles.size()).get<std::string>();
        // Lesson ids add three digits to the sub-topic: the first lesson of 70302 is 70302001. The
        // thumbnail set here is the default, which the kinds without a video blank out below.
        Json lesson { { "id", subTopicId * 1000 + i + 1 }, { "sub_topic_id", subTopicId }, { "title", title },
            { "thumbnail", media(courses, "thumbnail") } };
        // The place in the list alone decides the kind, so a sub-topic needs six lessons to show
        // them all. A change of order here must be made in countKinds as well.
        switch (i % 6) {
        case 0: // a direct MP4 in every download quality
            lesson["video_link"] = media(courses, "mp4");
            lesson["video_link_download"] = media(courses, "mp4");
            lesson["second_p_video_download"] = media(courses, "mp4");
            lesson["third_p_video_download"] = media(courses, "mp4");
            lesson["for_p_video_download"] = media(courses, "mp4");
            lesson["five_p_video_download"] = media(courses, "mp4");
            lesson["six_p_video_download"] = media(courses, "mp4");
            // The time takes a different form from kind to kind: a bare number here, such as 390
            // for i = 6, and parts split by colons in others.
            lesson["time"] = std::to_string(30 + i * 60);
            break;
        case 1: // a stream playlist without a file to save
            lesson["video_link"] = media(courses, "hls");
            lesson["time"] = "12:30";
            break;
        case 2: // a hosted video
            lesson["video_link"] = courses.value("hosted", "");
            lesson["video_platform"] = "youtube";
            lesson["time"] = "3600";
            break;
        case 3: // notes only
            lesson["pdf_file"] = media(courses, "notes");
            lesson["thumbnail"] = "";
            break;
        case 4: // a page outside the academy, every other time a PDF to keep
            // Kind 4 falls on i = 4, 10, 16 and so on; 4 and 16 leave remainder 4 and become
            // links, while 10 becomes a PDF.
            if (i % 12 == 4) {
                lesson["url"] = courses.value("link", "");
                lesson["button_name"] = "Open link";
            } else {
                lesson["url"] = media(courses, "notes");
                lesson["button_name"] = "Save PDF";
            }
            lesson["thumbnail"] = "";
            break;
        default: // a video with notes, whose saved copy arrives slowly (a running download shows)
            lesson["video_link"] = media(courses, "mp4");
            lesson["pdf_file"] = media(courses, "notes");
            lesson["five_p_video_download"] = media(courses, "slow_mp4");
            lesson["time"] = "1:02:03";
            break;
        }
        list.push_back(std::move(lesson));
    }
    return list;
}

void SampleCourses::addRoutes(SampleAcademy &academy)
{
    // The return type is spelled out so that the lambda hands back a reference; without it each
    // call would copy the whole fixture.
    const auto courses = [&academy]() -> const Json & { return academy.m_fixtures[QStringLiteral("courses")]; };
    const auto topics = [courses](const RouteRequest &r) {
        return ok(topicsOf(courses(), number(r.jsonObject(), "package_id")), "Topics");
    };
    const auto subTopics = [courses](const RouteRequest &r) {
        return ok(subTopicsOf(courses(), number(r.jsonObject(), "topic_id")), "Sub-topics");
    };
    const auto lessons = [courses, &academy](const RouteRequest &r) {
        const Json body = r.jsonObject();
        const qint64 packageId = number(body, "id");
        const Json all = lessonsOf(courses(), packageId, number(body, "sub_topic_id"));
        // Twelve lessons make a page unless the fixture sets another size.
        const int size = courses().value("page_size", 12);
        // A missing or unreadable page converts to 0 and is raised to 1, as are negative pages.
        const int page = std::max(1, r.queryItem(QStringLiteral("page")).toInt());
        // The package's own record: a test batch's details screen reads it from the same endpoint.
        const Json &packages = academy.m_fixtures[QStringLiteral("packages")];
        Json detail = packageRecord(packages, packageId);
        // This comes before purchase_or_not is read below, so that whatever it writes into the
        // record counts towards ownership.
        academy.dressBought(detail);
        // Every lesson carries whether the student owns its package, as the backend sends it: the
        // lesson lists unlock by it. A free course is open to everyone.
        const bool owned = detail.value("purchase_or_not", false) || isFreeCourse(packages, packageId)
            || boughtAndRunning(academy.m_fixtures[QStringLiteral("purchases")], packageId);
        Json pageItems = Json::array();
        // With 12 a page, page 2 covers indexes 12 to 23. A page past the end is an empty list,
        // while total still counts all the lessons of the sub-topic.
        for (size_t i = static_cast<size_t>((page - 1) * size); i < all.size() && pageItems.size() < size_t(size); ++i) {
            Json lesson = all.at(i);
            lesson["purchase_or_not"] = owned;
            pageItems.push_back(std::move(lesson));
        }
        return ok(Json { { "package_detail", detail },
                      { "playlist",
                          Json { { "current_page", page }, { "data", pageItems }, { "total", all.size() },
                              { "per_page", size } } } },
            "Lessons");
    };
    academy.api("POST", QStringLiteral("topic-get"), true, topics);
    academy.api("POST", QStringLiteral("test-batch-topic-get"), true, topics);
    academy.api("POST", QStringLiteral("sub-topic-get"), true, subTopics);
    academy.api("POST", QStringLiteral("test-batch-sub-topic-get"), true, subTopics);
    academy.api("POST", QStringLiteral("video-package-detail-get"), true, lessons);
    // The course leaderboard: lessons completed per student.
    academy.api("POST", QStringLiteral("leaderboard/course"), true, [](const RouteRequest &) {
        Json rows = Json::array();
        const char *names[] = { "Meera Iyer", "Rahul Das", "Asha Verma", "Kiran Rao", "Farhan Ali" };
        // Completed videos fall by 7 a row: 40, 33, 26, 19, 12.
        for (int i = 0; i < 5; ++i)
            rows.push_back(Json { { "rank", i + 1 }, { "name", names[i] }, { "completed_videos", 40 - i * 7 },
                { "total_videos", 64 } });
        // The student is always the third row, and the totals are fixed figures, not sums over the
        // five rows.
        return ok(Json { { "leaderboard", rows }, { "my_rank", rows.at(2) }, { "total_participants", 128 },
                      { "total_completed_users", 9 }, { "total_videos", 64 } },
            "Leaderboard");
    });
    academy.api("POST", QStringLiteral("test-batch-video-package-detail-get"), true, lessons);

    // A test package's sub-topics and their contents (all at once), by ids in the path.
    const auto guarded = [&academy](RouteServer::Handler handler) {
        // The handler is copied into the returned lambda, which lives on in the server after this
        // call. It runs only once the token has been accepted.
        return [&academy, handler](const RouteRequest &r) {
            if (!academy.hasValidToken(r))
                return RouteResponse::json(Json { { "status", false }, { "status_code", 401 },
                                               { "error_code", "SESSION_EXPIRED" },
                                               { "message", "Your session has expired. Please sign in again." },
                                               { "data", Json::object() } },
                    401);
            return handler(r);
        };
    };
    // The number between a prefix and a suffix of the path, 0 when there is none.
    const auto idIn = [](const QString &path, const QString &prefix, const QString &suffix) {
        // For /api/topic/703/sub-topics the part in between is 703. Text there that is not a
        // number also gives 0.
        if (!path.startsWith(prefix) || !path.endsWith(suffix))
            return qint64(0);
        return path.mid(prefix.size(), path.size() - prefix.size() - suffix.size()).toLongLong();
    };
    academy.m_server->routePrefix("GET", QStringLiteral("/api/topic/"), guarded([courses, idIn](const RouteRequest &r) {
        // An id of 0 finds no template, so a malformed path answers with an empty list and not
        // with an error.
        const qint64 topicId = idIn(r.path, QStringLiteral("/api/topic/"), QStringLiteral("/sub-topics"));
        return ok(subTopicsOf(courses(), topicId), "Sub-topics");
    }));
    academy.m_server->routePrefix(
        "GET", QStringLiteral("/api/sub-topic/"), guarded([courses, idIn, &academy](const RouteRequest &r) {
            const qint64 subTopicId = idIn(r.path, QStringLiteral("/api/sub-topic/"), QStringLiteral("/contents"));
            // The path names only the sub-topic, so the package comes from the query. If it is
            // missing or does not match the sub-topic, lessonsOf returns nothing.
            const qint64 packageId = r.queryItem(QStringLiteral("package_id")).toLongLong();
            const bool owned = testPackageOwned(academy.m_fixtures[QStringLiteral("packages")], packageId)
                || academy.hasBought(packageId)
                || boughtAndRunning(academy.m_fixtures[QStringLiteral("purchases")], packageId);
            Json all = lessonsOf(courses(), packageId, subTopicId);
            for (Json &lesson : all)
                lesson["purchase_or_not"] = owned;
            return ok(all, "Contents");
        }));
    // Download pre-flights of the lesson files: the type and size without the bytes.
    academy.m_server->routePrefix("HEAD", QStringLiteral("/storage/lessons/"), [&academy](const RouteRequest &r) {
        // The full answer is built first so that type, status and headers are those of the file
        // itself; only the body is then left out.
        RouteResponse whole = academy.m_lessons.media(r);
        RouteResponse head = RouteResponse::bytes({}, whole.contentType, whole.status);
        head.headers = whole.headers;
        return head;
    });
}
