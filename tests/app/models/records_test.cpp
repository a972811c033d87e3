/*
 * Feeds JSON text through the readers of the app's records and compares what comes out, as text,
 * with a literal. Records with a writer are read and written back, while the others are rendered
 * by the local show functions. A table from record name to function joins both kinds, so one
 * data-driven test can run every row, and a RecordReadError is turned into a plain text that a row
 * can expect. A separate test covers the address built from a relative attachment path, which is
 * checked against the app's own URL resolver instead of a literal.
 */
#include "app/models/access_form/access_form_models.h"
#include "app/models/allfreetestmodel/alltestmodel.h"
#include "app/models/allfreetestmodel/freetestdetailsmodel.h"
#include "app/models/chat/chatmodels.h"
#include "app/models/community/community_models.h"
#include "app/models/content_library/content_library_model.h"
#include "app/models/ebook/ebookmodel.h"
#include "app/models/ebook/ebookpurchasesmodel.h"
#include "app/models/favourite/favouritemodels.h"
#include "app/models/paidtestmodel/paidalltestmodel.h"
#include "app/models/purchase/purchasesmodel.h"
#include "app/models/testmodel/questionmodel.h"
#include "app/models/testmodel/solutionmodel.h"
#include "app/models/testmodel/testrankmodel.h"
#include "app/restapi/api_url.h"
#include "platform/json/json.h"
#include "platform/json/json_values.h"
#include "test_registry.h"

#include <QTest>

#include <functional>
#include <map>

namespace {

// None becomes JSON null, which keeps a missing value apart from an empty text, 0 or false in the
// output. QString has its own branch because Json is given UTF-8 std::string; if constexpr drops
// the other branch for each type, so neither has to compile for values it does not fit.
template <typename T> Json opt(const std::optional<T> &value)
{
    if (!value)
        return nullptr;
    if constexpr (std::is_same_v<T, QString>)
        return value->toStdString();
    else
        return *value;
}
Json str(const QString &value)
{
    return value.toStdString();
}

// Reader-only records are shown through the fields that their readers decide.
Json show(const AllPaidTestData &r)
{
    // The order of the pairs here is the order of the keys in the dumped text, and rows compare
    // bytes. Adding, removing or moving a field therefore means changing the expected text of each
    // row for this record. Fields without opt are plain values, so a missing key shows up as their
    // default, such as 0 or false, and not as null.
    return Json { { "id", opt(r.id) }, { "sequence", opt(r.sequence) }, { "total_pdf", r.total_pdf },
        { "avg_rating", opt(r.avg_rating) }, { "purchase_restricted", r.purchase_restricted },
        { "show_price", opt(r.show_price) } };
}

Json show(const TestSeries &r)
{
    return Json { { "id", opt(r.id) }, { "marks", opt(r.marks) }, { "per_question_mark", opt(r.per_question_mark) },
        { "negative_mark", opt(r.negative_mark) }, { "password_required", r.password_required },
        { "is_free_preview", r.is_free_preview }, { "my_marks", opt(r.my_marks) }, { "my_rank", opt(r.my_rank) },
        { "my_attempted_at", opt(r.my_attempted_at) } };
}

Json show(const FreeTestDetailsModel &r)
{
    // Returns early because the nested fields can only be read when data is present. The reply's
    // status_code and message are not shown, so rows for this record say nothing about them.
    if (!r.data)
        return Json { { "data", nullptr } };
    Json data = Json::object();
    // This part does have a writer, so its full output is nested here; the empty Json stands for
    // null.
    data["package_detail"] = r.data->package_detail ? r.data->package_detail->toJson() : Json();
    // Keeps two cases apart: a list that was not sent prints null, while a list that was sent
    // empty prints []. Looping over a defaulted list would merge them.
    if (r.data->test_series) {
        Json tests = Json::array();
        for (const TestSeries &test : *r.data->test_series)
            tests.push_back(show(test));
        data["test_series"] = tests;
    } else {
        data["test_series"] = nullptr;
    }
    return Json { { "data", data } };
}

Json show(const QuestionData &r)
{
    return Json { { "id", opt(r.id) }, { "question_hindi", opt(r.question_hindi) }, { "hindi_ans", opt(r.hindi_ans) },
        { "marks", opt(r.marks) }, { "subject_name", opt(r.subject_name) } };
}

Json show(const CommunityComment &r)
{
    return Json { { "comment", str(r.comment) }, { "user_name", str(r.user_name) },
        { "created_at", str(r.created_at) } };
}

Json show(const CommunityPost &r)
{
    Json comments = Json::array();
    for (const CommunityComment &comment : r.comments)
        comments.push_back(show(comment));
    // comments_count is printed from its own field and not from the size of the list, so a row can
    // show that the two are independent.
    return Json { { "id", r.id }, { "title", str(r.title) }, { "allow_comments", r.allow_comments },
        { "is_pinned", r.is_pinned }, { "comments_count", r.comments_count }, { "comments", comments } };
}

Json show(const CommunityChannel &r)
{
    return Json { { "id", r.id }, { "name", str(r.name) }, { "is_joined", r.is_joined },
        { "members_count", r.members_count }, { "posts_count", r.posts_count } };
}

Json show(const ContentLibraryPageData &r)
{
    Json folders = Json::array();
    for (const ContentLibraryFolder &folder : r.folders)
        folders.push_back(Json { { "id", folder.id }, { "title", str(folder.title) } });
    Json items = Json::array();
    for (const ContentLibraryItem &item : r.items) {
        Json resources = Json::array();
        for (const ContentLibraryResource &resource : item.resources)
            resources.push_back(Json { { "type", str(resource.type) }, { "url", str(resource.url) },
                { "allow_device_download", resource.allow_device_download } });
        items.push_back(Json { { "title", str(item.title) }, { "resources", resources } });
    }
    // Library and folder are cut down to one telling value each, the title and the id. A null
    // folder means the reply had none, which is the top level of the library.
    return Json { { "library", str(r.library.title) }, { "folder", r.folder ? Json(r.folder->id) : Json() },
        { "folders", folders }, { "items", items } };
}

Json show(const AccessFormCheckResult &r)
{
    Json forms = Json::array();
    for (const AccessGateForm &form : r.forms) {
        Json fields = Json::array();
        for (const AccessFormFieldModel &field : form.fields) {
            Json options = Json::array();
            for (const QString &option : field.options)
                options.push_back(str(option));
            // The upload key has no counterpart in the input: it shows the answer of isUpload(),
            // so rows can check that decision next to the type it is based on.
            fields.push_back(Json { { "label", str(field.label) }, { "type", str(field.type) }, { "options", options },
                { "is_required", field.is_required }, { "max_size_mb", field.max_size_mb },
                { "upload", field.isUpload() } });
        }
        forms.push_back(Json { { "form_id", form.form_id }, { "title", str(form.title) },
            { "submit_button_text", str(form.submit_button_text) }, { "submitted", form.submitted },
            { "can_continue", form.can_continue }, { "fields", fields } });
    }
    // The form that blocks is worked out by the record from its forms, not read from the reply.
    // Only its id is printed, or null when there is none.
    const std::optional<AccessGateForm> blocking = r.blockingForm();
    return Json { { "requires_form", r.requires_form }, { "can_continue", r.can_continue },
        { "blocking", blocking ? Json(blocking->form_id) : Json() }, { "forms", forms } };
}

// Works for record types with a static fromJson and a toJson. The output shows reader and writer
// together, so a failing row alone does not tell which of them changed.
template <typename Record> Json written(const Json &json)
{
    return Record::fromJson(json).toJson();
}
// Picks the show overload by the type that fromJson returns. New overloads belong above this
// template: they live in the unnamed namespace, which is not searched through the arguments of a
// global record type, so one declared further down would not be found.
template <typename Record> Json shown(const Json &json)
{
    return show(Record::fromJson(json));
}

// Every record by name: read the input, then write it (or show it, for reader-only records).
const std::map<QString, std::function<Json(const Json &)>> &records()
{
    // Built once, on the first call, and returned by reference. The test calls records()
    // separately for find and for end, and comparing those iterators is only valid because both
    // come from this same map. A new record needs an entry here before a row can name it.
    static const std::map<QString, std::function<Json(const Json &)>> table = {
        { "AllTestData", written<AllTestData> },
        { "AllPaidTestData", shown<AllPaidTestData> },
        { "PackageDetail", written<PackageDetail> },
        { "FreeTestDetailsModel", shown<FreeTestDetailsModel> },
        { "QuestionData", shown<QuestionData> },
        { "SolutionModel", written<SolutionModel> },
        { "AttendDetail", written<AttendDetail> },
        { "AllQuestionList", written<AllQuestionList> },
        { "TestRankModel", written<TestRankModel> },
        { "MyDetail", written<MyDetail> },
        { "PurchasesModel", written<PurchasesModel> },
        { "EbookModel", written<EbookModel> },
        { "EbookPurchasesModel", written<EbookPurchasesModel> },
        { "VideoFavModel", written<VideoFavModel> },
        { "TestFavData", written<TestFavData> },
        { "EbookFavModel", written<EbookFavModel> },
        { "CommunityChannel", shown<CommunityChannel> },
        { "CommunityPost", shown<CommunityPost> },
        { "ContentLibraryPageData", shown<ContentLibraryPageData> },
        { "AccessFormCheckResult", shown<AccessFormCheckResult> },
        { "ChatListModel", written<ChatListModel> },
        { "ChatDetailModel", written<ChatDetailModel> },
    };
    return table;
}

} // namespace

// Qt Test pairs the two slots by name: readAndWrite_data fills the table, then readAndWrite runs
// once per row. The class is declared in a source file, so its moc output has to be included at
// the end of that file.
class RecordsTest : public QObject
{
    Q_OBJECT
private slots:
    // One row per behaviour: the record, its input, and what it writes back ("RecordReadError" when
    // the reader must refuse the input). Outputs compare byte for byte, so key order is checked too.
    void readAndWrite_data()
    {
        // The column types must match both the values streamed into a row and the types in QFETCH.
        // A bare string literal is streamed as QString, which suits the record name; input and
        // expected are therefore wrapped in QByteArray, which keeps their UTF-8 bytes as they are
        // for the comparison.
        QTest::addColumn<QString>("record");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QByteArray>("expected");

        // Free and paid test packages.
        QTest::newRow("free package: writer order, none as null, rating as text")
            << "AllTestData"
            << QByteArray(R"({"total_review":3,"avg_rating":4.5,"purchase_or_not":false,"title":"தமிழ் தேர்வு","id":7})")
            << QByteArray(
                   R"({"id":7,"sequence":null,"title":"தமிழ் தேர்வு","short_desc":null,"desc":null,"image":null,"price":null,"offer_price":null,"category_name":null,"total_assign_test":null,"purchase_or_not":false,"avg_rating":"4.5","total_review":3})");
        // The JSON value 3.0 is a real number, and this reader wants an integer, so it refuses the
        // value although it is whole. PackageDetail is looser: there an id of "12" is read as 12.
        QTest::newRow("free package: real id fails")
            << "AllTestData" << QByteArray(R"({"id":3.0})") << QByteArray("RecordReadError");
        // Price must be text in this record, while PackageDetail turns the same number 99 into
        // "99". The two readers cannot be swapped for one another.
        QTest::newRow("free package: numeric price fails")
            << "AllTestData" << QByteArray(R"({"price":99})") << QByteArray("RecordReadError");
        // With the pdf keys missing the count is 0, not null. An explicit null rating stays none
        // and is not turned into the text "null".
        QTest::newRow("paid package: no pdf keys")
            << "AllPaidTestData" << QByteArray(R"({"id":1,"avg_rating":null})")
            << QByteArray(
                   R"({"id":1,"sequence":null,"total_pdf":0,"avg_rating":null,"purchase_restricted":false,"show_price":null})");
        // A total_pdf of null counts as not given, so the reader goes on to total_assign_pdf and
        // reads "4" as 4. The flag accepts "Yes" with a capital letter, and a rating of true is
        // kept as the text "true".
        QTest::newRow("paid package: total_pdf null falls back")
            << "AllPaidTestData"
            << QByteArray(R"({"total_pdf":null,"total_assign_pdf":"4","purchase_restricted":"Yes","avg_rating":true})")
            << QByteArray(
                   R"({"id":null,"sequence":null,"total_pdf":4,"avg_rating":"true","purchase_restricted":true,"show_price":null})");
        QTest::newRow("paid package: text sequence fails")
            << "AllPaidTestData" << QByteArray(R"({"sequence":"1"})") << QByteArray("RecordReadError");
        // The expiry date does not appear in the shown fields, so a refusal is the only visible
        // sign that the reader still checks its type.
        QTest::newRow("paid package: dropped key still typed")
            << "AllPaidTestData" << QByteArray(R"({"expiry_date":20260101})") << QByteArray("RecordReadError");
        // Each field has its own leniency here. The text "NULL" counts as no title, 2.9 is cut to
        // 2, and 99 and 1 become texts. The long key names fill desc and short_desc, and
        // total_assign_video "5" fills total_assign_test, since the row sends no
        // total_assign_test.
        QTest::newRow("package detail: alternates, lenient fields")
            << "PackageDetail"
            << QByteArray(
                   R"({"id":"12","sequence":2.9,"title":"NULL","description":"About","short_description":"Short","total_assign_video":"5","payment_status":1,"minutes_per_test":45,"purchase_or_not":"1","price":99})")
            << QByteArray(
                   R"({"id":12,"sequence":2,"title":null,"short_desc":"Short","desc":"About","image":null,"schedule":null,"price":"99","offer_price":null,"category_name":null,"total_assign_test":5,"show_price":null,"payment_status":"1","minutes_per_test":45,"purchase_or_not":true,"purchase_restricted":false,"purchase_restriction_message":null})");
        // With both keys present, desc gives "D" and the "X" of description is ignored. An empty
        // title stays "", so only the absent, null or "NULL" title ends as none in these rows.
        QTest::newRow("package detail: first alternate wins, empty title kept")
            << "PackageDetail" << QByteArray(R"({"desc":"D","description":"X","title":"","minutes_per_test":"45"})")
            << QByteArray(
                   R"({"id":null,"sequence":null,"title":"","short_desc":null,"desc":"D","image":null,"schedule":null,"price":null,"offer_price":null,"category_name":null,"total_assign_test":null,"show_price":null,"payment_status":null,"minutes_per_test":45,"purchase_or_not":false,"purchase_restricted":false,"purchase_restriction_message":null})");
        // Three inputs share one expected output because each falls back to 60 minutes. They are
        // raw JSON fragments, hence the inner quotes on the text one. Note 45.0: the sequence of
        // this same record accepts a real and cuts it, but minutes do not, while 45 and "45" are
        // both read as 45.
        for (const char *minutes : { "null", "45.0", "\"45 min\"" }) {
            QTest::addRow("package detail: minutes %s gives 60", minutes)
                << "PackageDetail" << QByteArray("{\"minutes_per_test\":") + minutes + "}"
                << QByteArray(
                       R"({"id":null,"sequence":null,"title":null,"short_desc":null,"desc":null,"image":null,"schedule":null,"price":null,"offer_price":null,"category_name":null,"total_assign_test":null,"show_price":null,"payment_status":null,"minutes_per_test":60,"purchase_or_not":false,"purchase_restricted":false,"purchase_restriction_message":null})");
        }
        // Test fields convert in different directions: per_question_mark "2" becomes the real 2.0,
        // my_rank "3" the integer 3, and my_attempted_at turns from a number into text, while
        // negative_mark stays the text it was. The flags read "yes" as true and 0 as false. The
        // package detail sends only an id, so its minutes show the default 60.
        QTest::newRow("details: envelope with tests")
            << "FreeTestDetailsModel"
            << QByteArray(
                   R"({"status_code":200,"message":"ok","data":{"package_detail":{"id":1},"test_series":[{"id":5,"marks":100,"per_question_mark":"2","negative_mark":"0.5","sequence":"1","password_required":"yes","is_free_preview":0,"my_marks":"41.5","my_rank":"3","my_attempted_at":20260101}]}})")
            << QByteArray(
                   R"({"data":{"package_detail":{"id":1,"sequence":null,"title":null,"short_desc":null,"desc":null,"image":null,"schedule":null,"price":null,"offer_price":null,"category_name":null,"total_assign_test":null,"show_price":null,"payment_status":null,"minutes_per_test":60,"purchase_or_not":false,"purchase_restricted":false,"purchase_restriction_message":null},"test_series":[{"id":5,"marks":100,"per_question_mark":2.0,"negative_mark":"0.5","password_required":true,"is_free_preview":false,"my_marks":41.5,"my_rank":3,"my_attempted_at":"20260101"}]}})");
        QTest::newRow("details: no test_series is none, not empty")
            << "FreeTestDetailsModel" << QByteArray(R"({"data":{"package_detail":null}})")
            << QByteArray(R"({"data":{"package_detail":null,"test_series":null}})");
        // The first test in the list is valid, yet the whole reply is refused: one bad element is
        // neither skipped nor dropped. The sequence has to be text here, as the "1" in the
        // envelope row is.
        QTest::newRow("details: numeric test sequence fails the reply")
            << "FreeTestDetailsModel" << QByteArray(R"({"data":{"test_series":[{"id":1},{"sequence":2}]}})")
            << QByteArray("RecordReadError");
        QTest::newRow("details: test element not an object fails")
            << "FreeTestDetailsModel" << QByteArray(R"({"data":{"test_series":[1]}})") << QByteArray("RecordReadError");
        // An array where an object belongs is refused, unlike in AccessFormCheckResult, which
        // answers the same mistake with its defaults.
        QTest::newRow("details: data not an object fails")
            << "FreeTestDetailsModel" << QByteArray(R"({"data":[]})") << QByteArray("RecordReadError");

        // Questions, solutions and ranks.
        QTest::newRow("question: Tamil text kept")
            << "QuestionData"
            << QByteArray(
                   R"({"id":9,"question_hindi":"கேள்வி","hindi_ans":"b","marks":"2","explanation":null,"category_name":"GK","subject_name":"Maths"})")
            << QByteArray(R"({"id":9,"question_hindi":"கேள்வி","hindi_ans":"b","marks":"2","subject_name":"Maths"})");
        // Marks sent as a number are refused here but accepted by AllQuestionList, where 1 becomes
        // "1".
        QTest::newRow("question: numeric marks fails")
            << "QuestionData" << QByteArray(R"({"id":9,"marks":2})") << QByteArray("RecordReadError");
        QTest::newRow("question: dropped explanation still typed")
            << "QuestionData" << QByteArray(R"({"explanation":1})") << QByteArray("RecordReadError");
        // Missing marks are written as the quoted text "null", whereas a missing time is a real
        // JSON null. Byte comparison is what keeps these two apart. The real 12.5 becomes the text
        // "12.5".
        QTest::newRow("attend detail: marks null text and real")
            << "AttendDetail" << QByteArray(R"({"negative_mark":12.5,"correct":3,"status":"pass"})")
            << QByteArray(
                   R"({"total_attend_question":null,"total_not_answer_question":null,"correct":3,"in_correct":null,"marks":"null","negative_mark":"12.5","time":null,"attend_time":null,"status":"pass"})");
        // The conversions run in opposite directions: is_reattempt goes from the text "12" to the
        // number 12, and time_taken from the number 30 to the text "30". Missing marks are a real
        // null here, unlike in AttendDetail.
        QTest::newRow("solved question: reattempt text, marks none")
            << "AllQuestionList" << QByteArray(R"({"is_reattempt":"12","time_taken":30,"attend":true})")
            << QByteArray(
                   R"({"id":null,"test_category_subject_id":null,"explanation":null,"question_hindi":null,"option_hindi_a":null,"option_hindi_b":null,"option_hindi_c":null,"option_hindi_d":null,"hindi_ans":null,"marks":null,"question_english":null,"option_english_a":null,"option_english_b":null,"option_english_c":null,"option_english_d":null,"subject_name":null,"category_name":null,"attend":true,"user_selected_ans":null,"is_reattempt":12,"time_taken":"30"})");
        // A boolean is not taken as 1: is_reattempt true gives none, without refusing the record.
        QTest::newRow("solved question: reattempt true is none")
            << "AllQuestionList" << QByteArray(R"({"is_reattempt":true,"marks":1})")
            << QByteArray(
                   R"({"id":null,"test_category_subject_id":null,"explanation":null,"question_hindi":null,"option_hindi_a":null,"option_hindi_b":null,"option_hindi_c":null,"option_hindi_d":null,"hindi_ans":null,"marks":"1","question_english":null,"option_english_a":null,"option_english_b":null,"option_english_c":null,"option_english_d":null,"subject_name":null,"category_name":null,"attend":null,"user_selected_ans":null,"is_reattempt":null,"time_taken":null})");
        // An absent data leaves its key out altogether instead of writing null. The input has
        // message first, so the output also proves that the writer sets the order.
        QTest::newRow("solution: data left out when absent")
            << "SolutionModel" << QByteArray(R"({"message":"ok","status_code":200})")
            << QByteArray(R"({"status_code":200,"message":"ok"})");
        QTest::newRow("solution: nested writers")
            << "SolutionModel" << QByteArray(R"({"status_code":200,"data":{"all_question_list":[]},"message":null})")
            << QByteArray(R"({"status_code":200,"data":{"all_question_list":[]},"message":null})");
        QTest::newRow("solution: question list as object fails")
            << "SolutionModel" << QByteArray(R"({"data":{"all_question_list":{"id":1}}})")
            << QByteArray("RecordReadError");
        // The key time means a different type in each part: my_detail writes 95 as the text "95",
        // and test_detail writes "45" as the number 45. The output also puts test_detail before
        // my_detail, against the order of the input.
        QTest::newRow("rank: no leaderboard key stays out")
            << "TestRankModel"
            << QByteArray(
                   R"({"status_code":200,"data":{"my_detail":{"my_rank":4,"time":95},"test_detail":{"title":"T","time":"45"}},"message":"ok"})")
            << QByteArray(
                   R"({"status_code":200,"data":{"test_detail":{"title":"T","no_of_question":null,"marks":"null","time":45},"my_detail":{"id":null,"user_id":null,"test_id":null,"total_attend_question":null,"total_not_answer_question":null,"correct":null,"in_correct":null,"marks":"null","negative_mark":"null","time":"95","status":null,"total_join_user":null,"my_rank":4}},"message":"ok"})");
        // Text that is not wholly a number gives no time, so "45 min" becomes null and not 45.
        // Here my_detail is the absent part and its key is left out, while the missing status_code
        // and message are written as null.
        QTest::newRow("rank: leaderboard rows and a non-numeric time")
            << "TestRankModel"
            << QByteArray(
                   R"({"data":{"test_detail":{"time":"45 min","marks":50},"leaderboard":[{"rank":1,"marks":"48.5","user_name":"அ"}]}})")
            << QByteArray(
                   R"({"status_code":null,"data":{"test_detail":{"title":null,"no_of_question":null,"marks":"50","time":null},"leaderboard":[{"id":null,"user_id":null,"test_id":null,"marks":"48.5","rank":1,"user_name":"அ","user_mobile":null,"user_image":null}]},"message":null})");
        // A rank inside the leaderboard must be a number; the my_rank of a TestSeries, by
        // contrast, is read from the text "3".
        QTest::newRow("rank: text rank fails")
            << "TestRankModel" << QByteArray(R"({"data":{"leaderboard":[{"rank":"1"}]}})")
            << QByteArray("RecordReadError");

        // Purchases, e-books and favourites.
        QTest::newRow("purchase: lenient numbers")
            << "PurchasesModel"
            << QByteArray(
                   R"({"id":1,"progress":" 42.5 ","completed_items":"12","total_items":12.0,"total_assign_video":"twelve","total_pdf":3,"total_assign_test":4})")
            << QByteArray(
                   R"({"id":1,"user_id":null,"slug":null,"coupon_code":null,"total_amount":null,"amount":null,"order_id":null,"paying_id":null,"paying_status":null,"method":null,"test_video_id":null,"purchase_type":null,"expiry_date":null,"created_at":null,"updated_at":null,"start_date":null,"day_diff":null,"title":null,"image":null,"description":null,"short_desc":null,"pdf_file":null,"progress":42.5,"completed_items":12,"total_items":null,"total_assign_video":null,"total_assign_pdf":3,"total_assign_test":4})");
        // Progress is held as a real, so the integer 42 is written as 42.0. When both pdf keys are
        // sent, total_assign_pdf wins and gives 2, not 9; the row before sends only total_pdf and
        // gets its 3.
        QTest::newRow("purchase: integer progress, both pdf keys")
            << "PurchasesModel" << QByteArray(R"({"progress":42,"total_assign_pdf":"2","total_pdf":9,"amount":"499"})")
            << QByteArray(
                   R"({"id":null,"user_id":null,"slug":null,"coupon_code":null,"total_amount":null,"amount":"499","order_id":null,"paying_id":null,"paying_status":null,"method":null,"test_video_id":null,"purchase_type":null,"expiry_date":null,"created_at":null,"updated_at":null,"start_date":null,"day_diff":null,"title":null,"image":null,"description":null,"short_desc":null,"pdf_file":null,"progress":42.0,"completed_items":null,"total_items":null,"total_assign_video":null,"total_assign_pdf":2,"total_assign_test":null})");
        // Unreadable numbers become none instead of refusing the purchase. The text "5.0" does not
        // pass as a whole number, just as the real 12.0 does not in the first purchase row.
        QTest::newRow("purchase: unreadable progress is none")
            << "PurchasesModel" << QByteArray(R"({"progress":"n/a","completed_items":"5.0"})")
            << QByteArray(
                   R"({"id":null,"user_id":null,"slug":null,"coupon_code":null,"total_amount":null,"amount":null,"order_id":null,"paying_id":null,"paying_status":null,"method":null,"test_video_id":null,"purchase_type":null,"expiry_date":null,"created_at":null,"updated_at":null,"start_date":null,"day_diff":null,"title":null,"image":null,"description":null,"short_desc":null,"pdf_file":null,"progress":null,"completed_items":null,"total_items":null,"total_assign_video":null,"total_assign_pdf":null,"total_assign_test":null})");
        // Leniency in this record ends at the counters and progress: an amount of "499" is kept,
        // but the number 499 refuses the whole purchase.
        QTest::newRow("purchase: numeric amount fails")
            << "PurchasesModel" << QByteArray(R"({"amount":499})") << QByteArray("RecordReadError");
        QTest::newRow("ebook: writer order")
            << "EbookModel" << QByteArray(R"({"purchase_or_not":true,"price":"99","id":4})")
            << QByteArray(
                   R"({"id":4,"slug":null,"short_desc":null,"desc":null,"image":null,"price":"99","offer_price":null,"status":null,"payment_status":null,"subject":null,"purchase_or_not":true})");
        QTest::newRow("ebook: numeric price fails")
            << "EbookModel" << QByteArray(R"({"price":99})") << QByteArray("RecordReadError");
        // Together with the next row this fixes that the writer tells an absent list from an empty
        // one. Writing null or [] for an absent list would fail here, and dropping empty lists
        // would fail there.
        QTest::newRow("purchased ebook: no file_list stays out")
            << "EbookPurchasesModel" << QByteArray(R"({"id":2})")
            << QByteArray(R"({"id":2,"image":null,"short_desc":null,"desc":null})");
        QTest::newRow("purchased ebook: empty file_list kept")
            << "EbookPurchasesModel" << QByteArray(R"({"file_list":[]})")
            << QByteArray(R"({"id":null,"image":null,"short_desc":null,"desc":null,"file_list":[]})");
        // The order of the files follows the input, but the keys within each file follow the
        // writer, title first. A file without its name is kept and gets null.
        QTest::newRow("purchased ebook: files in order")
            << "EbookPurchasesModel" << QByteArray(R"({"file_list":[{"file":"a.pdf","title":"A"},{"title":"B"}]})")
            << QByteArray(
                   R"({"id":null,"image":null,"short_desc":null,"desc":null,"file_list":[{"title":"A","file":"a.pdf"},{"title":"B","file":null}]})");
        QTest::newRow("purchased ebook: file element not an object fails")
            << "EbookPurchasesModel" << QByteArray(R"({"file_list":["a.pdf"]})") << QByteArray("RecordReadError");
        QTest::newRow("video favourite: writer order")
            << "VideoFavModel" << QByteArray(R"({"total_assign_video":3,"id":1})")
            << QByteArray(
                   R"({"id":1,"sequence":null,"title":null,"short_desc":null,"desc":null,"image":null,"price":null,"offer_price":null,"category_name":null,"total_assign_video":3,"purchase_or_not":null})");
        // The flag must be a JSON boolean in a favourite, although PackageDetail reads "1" under
        // the same key as true.
        QTest::newRow("test favourite: numeric flag fails")
            << "TestFavData" << QByteArray(R"({"purchase_or_not":1})") << QByteArray("RecordReadError");
        QTest::newRow("test favourite: writer order")
            << "TestFavData" << QByteArray(R"({"total_assign_test":3,"purchase_or_not":false})")
            << QByteArray(
                   R"({"id":null,"sequence":null,"title":null,"short_desc":null,"desc":null,"image":null,"price":null,"offer_price":null,"category_name":null,"total_assign_test":3,"purchase_or_not":false})");
        QTest::newRow("ebook favourite: writer order")
            << "EbookFavModel" << QByteArray(R"({"subject":"GK","created_at":"2026-01-01"})")
            << QByteArray(
                   R"({"id":null,"slug":null,"short_desc":null,"desc":null,"image":null,"price":null,"offer_price":null,"status":null,"created_at":"2026-01-01","updated_at":null,"subject":"GK","purchase_or_not":null})");

        // Community, content library and access forms: lenient, defaults.
        QTest::newRow("channel: lenient")
            << "CommunityChannel"
            << QByteArray(R"({"id":"7","name":12,"is_joined":1.0,"members_count":9.9,"is_default":true})")
            << QByteArray(R"({"id":7,"name":"12","is_joined":true,"members_count":9,"posts_count":0})");
        // A flag of 2 is not true for a post, while 1.0 is true for a channel. The stray 5 in the
        // list is skipped, not refused. The count stays 0 although two comments are kept, because
        // it comes from its own missing key. A missing user name becomes "Student", but one sent
        // empty stays empty.
        QTest::newRow("post: pinned 2 is false, comments from objects only")
            << "CommunityPost"
            << QByteArray(
                   R"({"id":3,"is_pinned":2,"allow_comments":"YES","comments":[{"comment":"hi"},5,{"comment":"x","user_name":""}]})")
            << QByteArray(
                   R"({"id":3,"title":"","allow_comments":true,"is_pinned":false,"comments_count":0,"comments":[{"comment":"hi","user_name":"Student","created_at":""},{"comment":"x","user_name":"","created_at":""}]})");
        // The flag text is compared without trimming, so the leading space makes " yes" false,
        // although "YES" passes in the row before. An object in place of the comment list gives an
        // empty list.
        QTest::newRow("post: untrimmed yes and comments not a list")
            << "CommunityPost" << QByteArray(R"({"allow_comments":" yes","comments":{"a":1},"comments_count":"4"})")
            << QByteArray(
                   R"({"id":0,"title":"","allow_comments":false,"is_pinned":false,"comments_count":4,"comments":[]})");
        // The entry "x" is skipped, but the folder with id 12.0 is kept with id 0, since a real is
        // not read as an id here. The resource type is lowered to "pdf". The download flag knows
        // "1" but not "True", so it is stricter than the yes and no texts of other records.
        QTest::newRow("library: top level")
            << "ContentLibraryPageData"
            << QByteArray(
                   R"({"library":{"title":"Notes"},"folders":[{"id":"12","title":"A"},{"id":12.0},"x"],"items":[{"title":"I","resources":[{"type":"PDF","url":"u","allow_device_download":"True"},{"type":"video","allow_device_download":"1"}]}]})")
            << QByteArray(
                   R"({"library":"Notes","folder":null,"folders":[{"id":12,"title":"A"},{"id":0,"title":""}],"items":[{"title":"I","resources":[{"type":"pdf","url":"u","allow_device_download":false},{"type":"video","url":"","allow_device_download":true}]}]})");
        QTest::newRow("library: folder reply, missing lists")
            << "ContentLibraryPageData" << QByteArray(R"({"library":null,"folder":{"id":3},"folders":null})")
            << QByteArray(R"({"library":"","folder":3,"folders":[],"items":[]})");
        // A null or missing list is read as empty, but a value of another kind is refused.
        // Community posts forgive an object in place of their list, so the two readers differ on
        // purpose in these expectations.
        QTest::newRow("library: items as object fails")
            << "ContentLibraryPageData" << QByteArray(R"({"items":{}})") << QByteArray("RecordReadError");
        QTest::newRow("library: library as text fails")
            << "ContentLibraryPageData" << QByteArray(R"({"library":"x"})") << QByteArray("RecordReadError");
        QTest::newRow("library: resources as text fails")
            << "ContentLibraryPageData" << QByteArray(R"({"items":[{"resources":"none"}]})")
            << QByteArray("RecordReadError");
        // Form 4 takes its id from the id key; form 5 sends both keys, and form_id wins over the
        // 9. Form 4 may continue, so blocking is 5. A submitted of 2 counts as true here, unlike
        // is_pinned in a post. The title " " is kept, as only a missing title gets the default.
        // The upload check is case-sensitive: file_image passes and FILE_IMAGE does not, and a
        // null option becomes the text "null".
        QTest::newRow("access: second form blocks")
            << "AccessFormCheckResult"
            << QByteArray(
                   R"({"status_code":200,"data":{"requires_form":1,"forms":[{"id":4,"can_continue":"true"},{"form_id":5,"id":9,"title":" ","submitted":2,"fields":[{"type":"file_image","options":["a",1,null],"is_required":"yes","max_size_mb":"5"},{"type":"FILE_IMAGE","label":""}]}]}})")
            << QByteArray(
                   R"({"requires_form":true,"can_continue":false,"blocking":5,"forms":[{"form_id":4,"title":"Verification Required","submit_button_text":"Submit Details","submitted":false,"can_continue":true,"fields":[]},{"form_id":5,"title":" ","submit_button_text":"Submit Details","submitted":true,"can_continue":false,"fields":[{"label":"Upload","type":"file_image","options":["a","1","null"],"is_required":true,"max_size_mb":5,"upload":true},{"label":"Upload","type":"FILE_IMAGE","options":[],"is_required":false,"max_size_mb":0,"upload":false}]}]})");
        // Even when no form holds the user back, blockingForm() returns the first one, so blocking
        // is 1 and not null. A blocking id alone therefore does not prove that continuing is
        // denied. The outer can_continue is false because data has no such key; it is not derived
        // from the forms.
        QTest::newRow("access: all may continue gives the first")
            << "AccessFormCheckResult"
            << QByteArray(R"({"data":{"forms":[{"id":1,"can_continue":true},{"id":2,"can_continue":1}]}})")
            << QByteArray(
                   R"({"requires_form":false,"can_continue":false,"blocking":1,"forms":[{"form_id":1,"title":"Verification Required","submit_button_text":"Submit Details","submitted":false,"can_continue":true,"fields":[]},{"form_id":2,"title":"Verification Required","submit_button_text":"Submit Details","submitted":false,"can_continue":true,"fields":[]}]})");
        // Without any forms there is nothing to fall back to, so blocking is null.
        QTest::newRow("access: data not an object")
            << "AccessFormCheckResult" << QByteArray(R"({"data":[1,2]})")
            << QByteArray(R"({"requires_form":false,"can_continue":false,"blocking":null,"forms":[]})");

        // Support threads: lenient texts and whole numbers, attachment fallbacks.
        QTest::newRow("thread row: texts of any value, writer order")
            << "ChatListModel"
            << QByteArray(
                   R"({"type":"Course Doubt","unread_count":"3","ref_id":42.0,"name":7,"context_title":null,"time":true})")
            << QByteArray(
                   R"({"ref_id":null,"name":"7","context_title":null,"participant_name":null,"profile_image":null,"last_message":null,"time":"true","created_at":null,"unread_count":3,"type":"Course Doubt"})");
        // Each attachment field takes the first candidate that is not blank: the attachment_url of
        // two spaces is passed over for media_url, and the empty attachment_type for media_type.
        // Surrounding spaces are trimmed from the chosen url and path. An is_read of true gives
        // null because it is read as a whole number, while is_mine accepts the text "TRUE".
        QTest::newRow("message: first non-empty attachment, trimmed")
            << "ChatDetailModel"
            << QByteArray("{\"id\":\"5\",\"is_read\":true,\"is_mine\":\"TRUE\",\"attachment_url\":\"  "
                          "\",\"media_url\":\" https://cdn.example/a.png \",\"media_path\":\" p.png "
                          "\",\"attachment_type\":\"\",\"media_type\":\"image\"}")
            << QByteArray(
                   "{\"id\":5,\"message\":null,\"sender_id\":null,\"receiver_id\":null,\"ref_id\":null,\"type\":null,"
                   "\"is_read\":null,\"is_mine\":true,\"attachment_path\":\"p.png\",\"attachment_url\":\"https://"
                   "cdn.example/a.png\",\"attachment_type\":\"image\",\"created_at\":null,\"updated_at\":null}");
        // These values all read as false, not as none, even though "yes" is true for the flags of
        // other records. With no attachment at all the path is null but the URL is an empty text,
        // as the two fields have different types.
        for (const char *mine : { "\"yes\"", "2", "null" }) {
            QTest::addRow("message: is_mine %s is not mine", mine)
                << "ChatDetailModel" << QByteArray("{\"is_mine\":") + mine + "}"
                << QByteArray(
                       R"({"id":null,"message":null,"sender_id":null,"receiver_id":null,"ref_id":null,"type":null,"is_read":null,"is_mine":false,"attachment_path":null,"attachment_url":"","attachment_type":null,"created_at":null,"updated_at":null})");
        }
    }

    void readAndWrite()
    {
        QFETCH(QString, record);
        QFETCH(QByteArray, input);
        QFETCH(QByteArray, expected);
        const auto reader = records().find(record);
        // Stops the row on a name that is not in the table, since the iterator is dereferenced
        // below.
        QVERIFY2(reader != records().end(), qPrintable(record));
        // Parsed before the try block, so a typo in a row's JSON cannot pass as an expected
        // refusal.
        const Json json = Json::parse(input.toStdString());
        QByteArray actual;
        try {
            // Reading, writing and dumping happen inside the try, but only RecordReadError is
            // caught; another exception type is not taken for a refusal.
            actual = QByteArray::fromStdString(reader->second(json).dump());
        } catch (const RecordReadError &) {
            // This text cannot be confused with real output: it has no quotes, so it is not JSON
            // that dump() could produce.
            actual = "RecordReadError";
        }
        QCOMPARE(actual, expected);
    }

    // A message with only a relative file path gets it as its path and its backend address as its URL.
    void messageAttachmentFromRelativePath()
    {
        // The empty attachment_url must not stop the search, and the spaces around file_path must
        // be gone before the address is built from it.
        const ChatDetailModel message
            = ChatDetailModel::fromJson(Json::parse(R"({"attachment_url":"","file_path":" storage/chat/a.png "})"));
        QCOMPARE(message.attachment_path, std::optional<QString>("storage/chat/a.png"));
        // Compared with the resolver's own result, so the test does not depend on which backend
        // address is set.
        QCOMPARE(message.attachment_url, ApiUrl::resolveMediaUrl(QStringLiteral("storage/chat/a.png")));
        // The resolver alone would agree with itself even if it returned the path unchanged. These
        // two checks add that the path is joined with a slash and that the address is absolute;
        // "http" also matches https.
        QVERIFY(message.attachment_url.endsWith("/storage/chat/a.png"));
        QVERIFY(message.attachment_url.startsWith("http"));
    }
};

KESTOVAR_TEST(RecordsTest)
#include "records_test.moc"
