/*
 * Checks how catalogue records such as categories, packages, search results, subjects, sub-topics
 * and lessons are read from server JSON and what they write back. Rows name a view from a shared
 * table, which parses the input and returns either the record's own JSON or a few fields picked by
 * hand where the writer does not show them. The read rows cover fallback keys, tolerant and strict
 * fields, and values worked out from others, such as a lesson's platform or a sub-topic's summary.
 * The write rows spell out whole objects, and the last test fills a lesson without any JSON.
 */
#include "app/models/other/searchmodel.h"
#include "app/models/paidcourses/categorymodel.h"
#include "app/models/paidcourses/package_video_details.h"
#include "app/models/paidcourses/subjectdata.h"
#include "app/models/paidcourses/subtopicmodel.h"
#include "app/models/paidcourses/videocoursesmodel.h"
#include "record_table_support.h"
#include "test_registry.h"

#include <QTest>

namespace {

// Lays a lesson's fields out as JSON so that rows can compare them. Only fields listed here can be
// checked by value; a row about another field, such as sequence, can only check that reading
// fails. A new lesson field needs a line here before a row can name it.
Json lessonView(const videocoursesmodel::Data &d)
{
    Json out = Json::object();
    out["id"] = optionalJson(d.id);
    out["slug"] = optionalJson(d.slug);
    out["sub_topic_id"] = optionalJson(d.sub_topic_id);
    out["title"] = optionalJson(d.title);
    out["notice"] = optionalJson(d.notice);
    out["notice_color"] = optionalJson(d.notice_color);
    // This flag and is_coming_soon are plain booleans, so they are never null in the view, unlike
    // the optional fields around them.
    out["watermark_enabled"] = d.watermark_enabled;
    out["video_link"] = optionalJson(d.video_link);
    out["video_link_download"] = optionalJson(d.video_link_download);
    out["second_p_video_download"] = optionalJson(d.second_p_video_download);
    out["third_p_video_download"] = optionalJson(d.third_p_video_download);
    out["for_p_video_download"] = optionalJson(d.for_p_video_download);
    out["five_p_video_download"] = optionalJson(d.five_p_video_download);
    out["six_p_video_download"] = optionalJson(d.six_p_video_download);
    out["pdf_file"] = optionalJson(d.pdf_file);
    out["thumbnail"] = optionalJson(d.thumbnail);
    out["time"] = optionalJson(d.time);
    out["video_platform"] = optionalJson(d.video_platform);
    out["url"] = optionalJson(d.url);
    out["first_p_video"] = optionalJson(d.first_p_video);
    out["purchase_or_not"] = optionalJson(d.purchase_or_not);
    out["button_name"] = optionalJson(d.button_name);
    out["content_type"] = optionalJson(d.content_type);
    out["is_coming_soon"] = d.is_coming_soon;
    // Not a stored field but the answer of a method, added so that rows can check the rule behind
    // it.
    out["hasPersonalizedPdf"] = d.hasPersonalizedPdf();
    return out;
}

// The unnamed namespace keeps this function apart from the one of the same name in the account
// tests.
const RecordViews &views()
{
    // View names are local to this table: Data here is the category reply, while the lesson type
    // that is also called Data goes by the name Lesson.
    static const RecordViews table = {
        { "CategoryData", [](const Json &j) { return CategoryData::fromJson(j).toJson(); } },
        { "Category", [](const Json &j) { return Category::fromJson(j).toJson(); } },
        { "Data", [](const Json &j) { return categorymodel::Data::fromJson(j).toJson(); } },
        { "VideoPackage", [](const Json &j) { return categorymodel::VideoPackage::fromJson(j).toJson(); } },
        { "VideoPackage kept",
            [](const Json &j) {
                // These two fields are read but not written by toJson, so the view takes them
                // straight from the record.
                const auto package = categorymodel::VideoPackage::fromJson(j);
                return Json { { "expiry_days", optionalJson(package.expiry_days) },
                    { "package_id", optionalJson(package.package_id) } };
            } },
        // Written, then read back: what the writer leaves out is gone.
        { "VideoPackage again",
            [](const Json &j) {
                // The id is returned along with the two dropped fields, to show that the trip
                // itself worked and only those two were lost.
                const auto again
                    = categorymodel::VideoPackage::fromJson(categorymodel::VideoPackage::fromJson(j).toJson());
                return Json { { "id", optionalJson(again.id) }, { "expiry_days", optionalJson(again.expiry_days) },
                    { "package_id", optionalJson(again.package_id) } };
            } },
        { "SearchModel", [](const Json &j) { return SearchModel::fromJson(j).toJson(); } },
        { "VideoCourse", [](const Json &j) { return VideoCourse::fromJson(j).toJson(); } },
        { "CategoryWiseData", [](const Json &j) { return CategoryWiseData::fromJson(j).toJson(); } },
        { "Faculty", [](const Json &j) { return Faculty::fromJson(j).toJson(); } },
        { "CourseIcon", [](const Json &j) { return CourseIcon::fromJson(j).toJson(); } },
        { "SubTopicModel", [](const Json &j) { return SubTopicModel::fromJson(j).toJson(); } },
        { "SubTopic summary",
            [](const Json &j) {
                const auto topic = SubTopicModel::fromJson(j);
                Json out = topic.toJson();
                // The summary is not part of the record's JSON, so it is added under a key of its
                // own.
                out["summary"] = topic.contentSummary().toStdString();
                return out;
            } },
        { "Lesson", [](const Json &j) { return lessonView(videocoursesmodel::Data::fromJson(j)); } },
        { "PackageVideoDetails",
            [](const Json &j) {
                // Only the title is shown. For the other header fields the rows can tell just
                // whether a value is tolerated or makes the read fail.
                return Json { { "title", optionalJson(PackageVideoDetails::fromJson(j).title) } };
            } },
    };
    return table;
}

} // namespace

class CatalogueRecordsTest : public QObject
{
    Q_OBJECT
private slots:
    // As the expected objects name only the keys of interest, a row here says nothing about the
    // other keys of the record.
    void reads_data()
    {
        addRecordColumns();
        // Categories
        addRecordRow("category", "CategoryData", R"({"id":3,"title":"TNPSC","icon":"a.png","x":1})",
            R"({"id":3,"title":"TNPSC","icon":"a.png"})");
        // Category ids have to be numbers. There is no conversion from text as there is for the
        // profile id.
        addRecordRow("category id as text", "CategoryData", R"({"id":"3"})", "fails");
        addRecordRow("listed category title as number", "Category", R"({"title":5})", "fails");
        // A missing list and an empty list are different things: the empty video_package is
        // written back as an empty list, and the missing category is not written.
        addRecordRow("reply data without category", "Data", R"({"video_package":[]})", R"({"video_package":[]})");
        addRecordRow("reply data category element not object", "Data", R"({"category":[1]})", "fails");
        addRecordRow("reply data package list not a list", "Data", R"({"video_package":{}})", "fails");
        // The number in price is refused by the package, and that refusal fails the whole reply,
        // not only the one element.
        addRecordRow("reply data bad package inside", "Data", R"({"video_package":[{"price":499}]})", "fails");

        // Catalogue package
        addRecordRow("package without image", "VideoPackage", "{}",
            R"({"image":"null","total_pdf":0,"purchase_restricted":false,"avg_rating":null})");
        // The image is turned into text, so 17 becomes "17". A missing image becomes the text
        // "null", as the row above shows, so a check for an unset image would not catch it.
        addRecordRow("package image as number", "VideoPackage", R"({"image":17})", R"({"image":"17"})");
        // A null total_pdf falls back to total_assign_pdf, which may be a text: "3" gives the
        // number 3.
        addRecordRow("pdf count from assigned", "VideoPackage", R"({"total_pdf":null,"total_assign_pdf":"3"})",
            R"({"total_pdf":3})");
        // The fallback is used only when the own count is missing or null, so 2 stands and 5 is
        // ignored.
        addRecordRow(
            "pdf count own wins", "VideoPackage", R"({"total_pdf":2,"total_assign_pdf":5})", R"({"total_pdf":2})");
        // Price takes text only, while the rating below takes numbers and turns them into text.
        addRecordRow("price as number", "VideoPackage", R"({"price":499})", "fails");
        addRecordRow("price as text", "VideoPackage", R"({"price":"499"})", R"({"price":"499"})");
        addRecordRow("rating integer", "VideoPackage", R"({"avg_rating":4})", R"({"avg_rating":"4"})");
        addRecordRow("rating real", "VideoPackage", R"({"avg_rating":4.5})", R"({"avg_rating":"4.5"})");
        // The point must survive: 3.0 becomes "3.0" and not "3", while the integer 4 above stays
        // "4".
        addRecordRow("rating 3.0 keeps point", "VideoPackage", R"({"avg_rating":3.0})", R"({"avg_rating":"3.0"})");
        addRecordRow(
            "restricted yes", "VideoPackage", R"({"purchase_restricted":"yes"})", R"({"purchase_restricted":true})");
        // purchase_or_not takes a real boolean only. purchase_restricted is looser and also
        // accepts "yes" or 1.
        addRecordRow("purchased as 1", "VideoPackage", R"({"purchase_or_not":1})", "fails");
        addRecordRow("expiry as text", "VideoPackage", R"({"expiry_days":"30"})", "fails");
        // Read through the field view, because the package's JSON would not show either value.
        addRecordRow("package id kept", "VideoPackage kept", R"({"expiry_days":30,"package_id":8})",
            R"({"expiry_days":30,"package_id":8})");
        // Whoever stores a package as JSON and reads it back loses both values: 30 and 8 come back
        // as null, and only the id remains.
        addRecordRow("writer drops expiry and package id", "VideoPackage again",
            R"({"id":1,"expiry_days":30,"package_id":8})", R"({"id":1,"expiry_days":null,"package_id":null})");

        // Search
        addRecordRow("search image strict", "SearchModel", R"({"image":17})", "fails");
        // The restriction flag ignores case and surrounding spaces, so " TRUE " reads as true, and
        // the count is found under its other key as text.
        addRecordRow("search lenient fields", "SearchModel",
            R"({"total_assign_pdf":"4","avg_rating":4.5,"purchase_restricted":" TRUE "})",
            R"({"total_pdf":4,"avg_rating":"4.5","purchase_restricted":true})");
        // A search result does not read payment_status, so even a number there is harmless. The
        // video course in the next row does read it and refuses the number.
        addRecordRow("search payment status not kept", "SearchModel", R"({"payment_status":5})", R"({"total_pdf":0})");
        addRecordRow("video course payment status strict", "VideoCourse", R"({"payment_status":5})", "fails");
        addRecordRow("video course image strict", "VideoCourse", R"({"image":17})", "fails");

        // Subjects, faculty, icons
        addRecordRow("subject alternates", "CategoryWiseData",
            R"({"total_pdf":null,"pdf_count":3,"video_count":4,"status":null,"notice":5,"notice_color":null})",
            R"({"total_pdf":3,"total_video":4,"status":"","notice":"5","notice_color":null})");
        // The subject's own total_video of 1 beats video_count 4, the same rule as for package
        // counts.
        addRecordRow("subject own count wins", "CategoryWiseData", R"({"total_video":1,"video_count":4})",
            R"({"total_video":1})");
        // Subjects want their counts as numbers, whereas a package accepts the text "3" for its
        // PDF count.
        addRecordRow("subject count as text", "CategoryWiseData", R"({"pdf_count":"3"})", "fails");
        // A number becomes text here, and a null status becomes an empty text in the alternates
        // row above.
        addRecordRow("subject status number", "CategoryWiseData", R"({"status":1})", R"({"status":"1"})");
        addRecordRow("faculty package id number", "Faculty", R"({"video_package_id":12})", "fails");
        // Faculty and icon both hold this package id as text, so the number 12 fails above and the
        // text "12" passes here.
        addRecordRow(
            "icon package id text", "CourseIcon", R"({"video_package_id":"12"})", R"({"video_package_id":"12"})");

        // Sub-topics
        addRecordRow("sub-topic empty", "SubTopic summary", "{}",
            R"({"total_video":0,"total_pdf":0,"is_coming_soon":true,"summary":"Coming soon"})");
        // Here counts may be texts: "5" under video_count gives 5, and the null total_pdf falls
        // back to pdf_count 1. The summary joins both parts with a dot.
        addRecordRow("sub-topic alternates", "SubTopic summary",
            R"({"video_count":"5","total_pdf":null,"pdf_count":1,"is_coming_soon":false})",
            R"({"total_video":5,"total_pdf":1,"is_coming_soon":false,"summary":"5 videos • 1 PDF"})");
        // Only the word video has a plural form: one video is "1 video", but three PDFs are still
        // "3 PDF".
        addRecordRow("sub-topic one video", "SubTopic summary", R"({"total_video":1,"total_pdf":3})",
            R"({"summary":"1 video • 3 PDF"})");
        // The part with a zero count is dropped, and the flag sent as true does not put "Coming
        // soon" in place of a real count.
        addRecordRow("sub-topic pdf only", "SubTopic summary",
            R"({"total_video":0,"total_pdf":2,"is_coming_soon":true})", R"({"summary":"2 PDF"})");
        // A count of -1 is not zero, so the topic is not taken as coming soon, and it is not
        // positive either, so it adds no words. The summary ends up empty.
        addRecordRow("sub-topic negative", "SubTopic summary", R"({"total_video":-1,"total_pdf":0})",
            R"({"is_coming_soon":false,"summary":""})");
        // The real 2.9 is cut down to 2, not rounded, and the text "x" counts as 0.
        addRecordRow("sub-topic assigned counts", "SubTopic summary",
            R"({"total_assign_video":2.9,"total_assign_pdf":"x"})",
            R"({"total_video":2,"total_pdf":0,"summary":"2 videos"})");
        // With no flag sent, one video is enough to make is_coming_soon false. The empty sub-topic
        // above, with both counts 0, gets true.
        addRecordRow("direct content TRUE", "SubTopicModel", R"({"is_direct_content":"TRUE","total_video":1})",
            R"({"is_direct_content":true,"is_coming_soon":false})");
        // This flag does not know "yes", in contrast to purchase_restricted on a package.
        addRecordRow(
            "direct content yes", "SubTopicModel", R"({"is_direct_content":"yes"})", R"({"is_direct_content":false})");
        // Topics of a test series send their id under another key, which is used when topic_id is
        // null.
        addRecordRow("sub-topic test series topic", "SubTopicModel", R"({"topic_id":null,"test_series_topic_id":9})",
            R"({"topic_id":9})");
        addRecordRow("sub-topic topic as text", "SubTopicModel", R"({"topic_id":"9"})", "fails");

        // Lessons
        addRecordRow("platform from vimeo link", "Lesson",
            R"({"video_platform":"","video_link":"https:\u002f\u002fvimeo.com/1"})", R"({"video_platform":"vimeo"})");
        addRecordRow("platform given wins", "Lesson",
            R"({"video_platform":"custom","video_link":"https:\u002f\u002fyoutube.com/x"})",
            R"({"video_platform":"custom"})");
        // The short host name has to be recognised as well as the long one, and both lead to the
        // same platform name.
        addRecordRow("platform from short link", "Lesson", R"({"video_link":"https:\u002f\u002fyoutu.be/abc"})",
            R"({"video_platform":"youtube"})");
        addRecordRow("platform from bunny", "Lesson", R"({"video_link":"https:\u002f\u002fiframe.bunny.net/x"})",
            R"({"video_platform":"bunny"})");
        // A host that is not recognised leaves the empty platform as it was sent.
        addRecordRow("platform unknown stays empty", "Lesson",
            R"({"video_platform":"","video_link":"https:\u002f\u002fcdn.example/x.mp4"})", R"({"video_platform":""})");
        // Without a link there is nothing to work the platform out from, so it stays null and
        // reading does not fail.
        addRecordRow("platform without link", "Lesson", "{}", R"({"video_platform":null,"video_link":null})");
        // For the missing video_link, first_p_video is tried before first_video_link, so "A" is
        // taken and "B" is not.
        addRecordRow("links from first video", "Lesson",
            R"({"video_link":null,"first_p_video":"A","first_video_link":"B"})",
            R"({"video_link":"A","first_p_video":"A"})");
        // The fallback fills gaps only: with both sent, neither link overwrites the other.
        addRecordRow("links each their own", "Lesson", R"({"video_link":"C","first_p_video":"A"})",
            R"({"video_link":"C","first_p_video":"A"})");
        // Each download field has a second key to fall back on. The third quality sends both, and
        // its own "d3" beats "no". The fourth is stored as for_p_video_download but arrives under
        // a key that starts with four.
        addRecordRow("download alternates", "Lesson",
            R"({"first_download_video_link":"d1","second_download_video_link":"d2",
                         "third_p_video_download":"d3","third_download_video_link":"no",
                         "four_download_video_link":"d4","five_download_video_link":"d5",
                         "six_download_video_link":"d6","test_series_sub_topic_id":4})",
            R"({"video_link_download":"d1","second_p_video_download":"d2","third_p_video_download":"d3",
                         "for_p_video_download":"d4","five_p_video_download":"d5","six_p_video_download":"d6",
                         "sub_topic_id":4})");
        // The number 754 is accepted under duration and stored as text, while the same number
        // under time fails in the next row.
        addRecordRow("time from duration", "Lesson", R"({"duration":754})", R"({"time":"754"})");
        addRecordRow("time as number", "Lesson", R"({"time":754})", "fails");
        addRecordRow("sequence as text", "Lesson", R"({"sequence":"1"})", "fails");
        // The lesson view does not show this field, but a wrong type in it still makes the whole
        // lesson fail.
        addRecordRow("view address of other quality", "Lesson", R"({"second_video_link":2})", "fails");
        // A list as status does no harm, and content_type turns the number 7 into "7".
        addRecordRow("status of any type", "Lesson", R"({"status":[1],"content_type":7})", R"({"content_type":"7"})");
        addRecordRow("purchased as 1", "Lesson", R"({"purchase_or_not":1})", "fails");
        // The flag alone is not enough for a personalised PDF; there has to be a file too.
        addRecordRow("watermark without pdf", "Lesson", R"({"watermark_enabled":true})",
            R"({"watermark_enabled":true,"hasPersonalizedPdf":false})");
        // The text "1" switches the flag on, and together with this kind of PDF path the answer is
        // true.
        addRecordRow("watermarked pdf", "Lesson",
            R"({"watermark_enabled":"1","pdf_file":"https:\u002f\u002fx/curriculum/watermarked-pdf/9"})",
            R"({"hasPersonalizedPdf":true})");
        // The same path as above, but "yes" is not accepted by this flag, so it stays false and
        // the PDF is not personalised.
        addRecordRow("pdf without watermark flag", "Lesson",
            R"({"watermark_enabled":"yes","pdf_file":"https:\u002f\u002fx/curriculum/watermarked-pdf/9"})",
            R"({"watermark_enabled":false,"hasPersonalizedPdf":false})");

        // Package header of a lesson page
        addRecordRow("header", "PackageVideoDetails",
            R"({"title":"Group 4","total_pdf":"x","avg_rating":[1],"purchase_restricted":{}})",
            R"({"title":"Group 4"})");
        // The header tolerates nonsense in its count, rating and restriction, as the row above
        // shows, but not in this id or in the purchase flag.
        addRecordRow("header show case id as text", "PackageVideoDetails", R"({"show_case_id":"3"})", "fails");
        addRecordRow("header purchased as 1", "PackageVideoDetails", R"({"purchase_or_not":1})", "fails");
    }
    void reads() { verifyReadRow(views()); }

    void writes_data()
    {
        addRecordColumns();
        addRecordRow(
            "category", "Category", R"({"icon":"i","title":"t","id":1})", R"({"id":1,"title":"t","icon":"i"})");
        // Several rules meet here: the PDF count "3" comes from total_assign_pdf, 4.5 turns into
        // text and the restriction 1 into true. package_id and expiry_days are not written.
        addRecordRow("package", "VideoPackage",
            R"({"package_id":9,"expiry_days":30,"purchase_restriction_message":"m","purchase_restricted":1,
                         "purchase_or_not":false,"total_review":2,"avg_rating":4.5,"total_assign_pdf":"3",
                         "total_assign_video":7,"category_name":"c","show_price":1,"payment_status":"paid",
                         "offer_price":"99","price":"199","image":"i","desc":"d","short_desc":"s","title":"t",
                         "sequence":2,"id":1})",
            R"({"id":1,"sequence":2,"title":"t","short_desc":"s","desc":"d","image":"i","price":"199",)"
            R"("show_price":1,"payment_status":"paid","offer_price":"99","category_name":"c",)"
            R"("total_assign_video":7,"total_pdf":3,"avg_rating":"4.5","total_review":2,)"
            R"("purchase_or_not":false,"purchase_restricted":true,"purchase_restriction_message":"m"})");
        // Optional package fields that were not sent are written as null, but image becomes the
        // text "null" and total_pdf 0. Categories come first although the input has them last.
        addRecordRow("package reply data", "Data", R"({"video_package":[{"id":1}],"category":[{"id":2}]})",
            R"({"category":[{"id":2,"title":null,"icon":null}],"video_package":[{"id":1,"sequence":null,)"
            R"("title":null,"short_desc":null,"desc":null,"image":"null","price":null,"show_price":null,)"
            R"("payment_status":null,"offer_price":null,"category_name":null,"total_assign_video":null,)"
            R"("total_pdf":0,"avg_rating":null,"total_review":null,"purchase_or_not":null,)"
            R"("purchase_restricted":false,"purchase_restriction_message":null}]})");
        // Lists that were not sent are left out, neither null nor empty.
        addRecordRow("package reply data empty", "Data", "{}", "{}");
        // The avg_rating sent as null stays null and does not become the text "null".
        addRecordRow("search", "SearchModel",
            R"({"purchase_restriction_message":"m","purchase_restricted":false,"purchase_or_not":true,)"
            R"("total_review":2,"avg_rating":null,"total_pdf":1,"total_assign_test":5,"category_name":"c",)"
            R"("offer_price":"9","price":"19","image":"i","desc":"d","short_desc":"s","title":"t",)"
            R"("sequence":2,"id":1})",
            R"({"id":1,"sequence":2,"title":"t","short_desc":"s","desc":"d","image":"i","price":"19",)"
            R"("offer_price":"9","category_name":"c","total_assign_test":5,"total_pdf":1,"avg_rating":null,)"
            R"("total_review":2,"purchase_or_not":true,"purchase_restricted":false,)"
            R"("purchase_restriction_message":"m"})");
        // Unlike the catalogue package, this record writes expiry_days, and its missing image is a
        // real null.
        addRecordRow("video course", "VideoCourse", R"({"expiry_days":30,"payment_status":"p","id":1})",
            R"({"id":1,"sequence":null,"title":null,"short_desc":null,"desc":null,"image":null,"price":null,)"
            R"("offer_price":null,"payment_status":"p","expiry_days":30,"category_name":null,)"
            R"("total_assign_video":null,"total_pdf":0,"avg_rating":null,"total_review":null,)"
            R"("purchase_or_not":null,"purchase_restricted":false,"purchase_restriction_message":null})");
        // Counts that arrive as video_count and pdf_count are written under total_video and
        // total_pdf only.
        addRecordRow("subject", "CategoryWiseData",
            R"({"video_count":4,"pdf_count":3,"status":"active","icon":"i","notice_color":"#fff",)"
            R"("notice":"n","title":"t","slug":"s","id":1})",
            R"({"id":1,"slug":"s","title":"t","notice":"n","notice_color":"#fff","icon":"i",)"
            R"("status":"active","total_pdf":3,"total_video":4})");
        addRecordRow("faculty", "Faculty", R"({"video_package_id":"5","subject":"s","image":"i","name":"n","id":1})",
            R"({"id":1,"name":"n","image":"i","subject":"s","video_package_id":"5"})");
        addRecordRow("icon", "CourseIcon",
            R"({"video_package_id":"5","description":"d","image":"i","title":"t","id":1})",
            R"({"id":1,"title":"t","image":"i","description":"d","video_package_id":"5"})");
        // No coming-soon flag is sent, so the two zero counts make it true. The id 3 from
        // test_series_topic_id is written as topic_id, and the number 1 switches direct content
        // on.
        addRecordRow("sub-topic", "SubTopicModel",
            R"({"is_direct_content":1,"pdf_count":0,"video_count":0,"pdf_file":"p","icon":"i",)"
            R"("notice_color":null,"notice":null,"title":"t","test_series_topic_id":3,"slug":"s","id":1})",
            R"({"id":1,"slug":"s","topic_id":3,"title":"t","notice":null,"notice_color":null,"icon":"i",)"
            R"("pdf_file":"p","total_video":0,"total_pdf":0,"is_coming_soon":true,"is_direct_content":true})");
    }
    void writes() { verifyWriteRow(views()); }

    // Guards the defaults of a lesson that does not go through fromJson, since nothing else sets
    // the fields left alone here.
    void lessonBuiltFromFields()
    {
        // A saved file is played through a lesson built by hand.
        videocoursesmodel::Data lesson;
        lesson.id = 0;
        lesson.title = QStringLiteral("Saved");
        // Both links get the same path, as the fallback between them works on JSON that is being
        // read.
        lesson.video_link = lesson.first_p_video = QStringLiteral("/tmp/a.mp4");
        // Set by hand because there is no read here that could work the platform out from the
        // link.
        lesson.video_platform = QStringLiteral("direct");
        lesson.purchase_or_not = true;
        // The test does not set this plain boolean, so the check relies on the type giving it a
        // starting value.
        QVERIFY(!lesson.watermark_enabled);
        QVERIFY(!lesson.pdf_file);
        QVERIFY(!lesson.hasPersonalizedPdf());
        // An id of 0 is a set value and must not be confused with an unset one. The optional type
        // is spelled out because QCOMPARE wants the same type on both sides.
        QCOMPARE(lesson.id, std::optional<qint64>(0));
    }
};

KESTOVAR_TEST(CatalogueRecordsTest)
#include "catalogue_records_test.moc"
