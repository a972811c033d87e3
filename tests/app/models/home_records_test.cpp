/*
 * Checks how JSON records for the home screen are read and written. A table row names a record
 * type, gives its JSON text and states either the expected values or "fails". The type name picks
 * a function from views(), which parses the JSON with fromJson and turns the result back into Json
 * for comparison. Some types are shown through their own toJson, while cards, showcases and
 * student reviews are shown through hand-built objects with selected fields. The reading and
 * writing tests share that one map, so a new type needs an entry there before a row can name it.
 */
#include "app/models/home/home_model.h"
#include "app/models/review/reviewmodel.h"
#include "record_table_support.h"
#include "test_registry.h"

#include <QTest>

namespace {

Json cardView(const VideoPackageList &c)
{
    // Fields passed without optionalJson have a plain default: an empty record shows totalPdf 0,
    // totalReview 0 and purchaseRestricted false, while the others show null.
    return Json { { "id", optionalJson(c.id) }, { "sequence", optionalJson(c.sequence) },
        { "title", optionalJson(c.title) }, { "image", optionalJson(c.image) },
        { "showPrice", optionalJson(c.showPrice) }, { "totalAssignVideo", optionalJson(c.totalAssignVideo) },
        { "totalPdf", c.totalPdf }, { "avgRating", optionalJson(c.avgRating) }, { "totalReview", c.totalReview },
        { "purchaseOrNot", optionalJson(c.purchaseOrNot) }, { "purchaseRestricted", c.purchaseRestricted },
        { "purchaseRestrictionMessage", optionalJson(c.purchaseRestrictionMessage) } };
}

// A narrow view: fields such as schedule are read by fromJson but not shown here, so rows about
// them can only expect "fails".
Json testCardView(const TestPackageList &c)
{
    return Json { { "id", optionalJson(c.id) }, { "totalAssignTest", optionalJson(c.totalAssignTest) },
        { "totalPdf", c.totalPdf }, { "totalReview", c.totalReview }, { "purchaseRestricted", c.purchaseRestricted } };
}

// The ids of a showcase's cards in order, or null when the showcase has no card list.
template <class Card> Json cardIds(const std::optional<QList<Card>> &cards)
{
    // A missing list gives null and an empty one gives [], so the rows can tell the two apart.
    if (!cards)
        return nullptr;
    // Must start as an array: a default Json is null, so an empty card list would otherwise look
    // like a missing one.
    Json out = Json::array();
    for (const Card &card : *cards)
        out.push_back(optionalJson(card.id));
    return out;
}

// Built once, on first use. The keys must match the type names in the second argument of
// addRecordRow.
const RecordViews &views()
{
    static const RecordViews table = {
        { "HomePageCategory", [](const Json &j) { return HomePageCategory::fromJson(j).toJson(); } },
        { "Banner", [](const Json &j) { return Banner::fromJson(j).toJson(); } },
        { "HomePopup",
            [](const Json &j) {
                // Adds two computed values to the written record, so one row can check the stored
                // fields as well as hasImage() and displayKey().
                const auto popup = HomePopup::fromJson(j);
                Json out = popup.toJson();
                out["hasImage"] = popup.hasImage();
                out["displayKey"] = popup.displayKey().toStdString();
                return out;
            } },
        { "Announcement", [](const Json &j) { return Announcement::fromJson(j).toJson(); } },
        { "StudentReview",
            [](const Json &j) {
                const auto r = StudentReview::fromJson(j);
                return Json { { "studentName", optionalJson(r.studentName) },
                    { "studentPhoto", optionalJson(r.studentPhoto) }, { "courseTitle", optionalJson(r.courseTitle) },
                    { "rating", r.rating }, { "review", optionalJson(r.review) },
                    { "verifiedLabel", optionalJson(r.verifiedLabel) } };
            } },
        { "VideoPackageList", [](const Json &j) { return cardView(VideoPackageList::fromJson(j)); } },
        { "TestPackageList", [](const Json &j) { return testCardView(TestPackageList::fromJson(j)); } },
        { "VideoPackage",
            [](const Json &j) {
                // Cards are cut down to their ids, which is enough to show that the list was read
                // and kept its order.
                const auto s = home_model::VideoPackage::fromJson(j);
                return Json { { "showCase", optionalJson(s.showCase) }, { "sequence", s.sequence },
                    { "cards", cardIds(s.videoPackage) } };
            } },
        { "TestPackage",
            [](const Json &j) {
                const auto s = TestPackage::fromJson(j);
                return Json { { "showCase", optionalJson(s.showCase) }, { "sequence", s.sequence },
                    { "cards", cardIds(s.testPackage) } };
            } },
        { "ReviewModel", [](const Json &j) { return ReviewModel::fromJson(j).toJson(); } },
    };
    return table;
}

} // namespace

// Qt Test pairs the slots by name: reads_data() fills the table, then reads() runs once per row,
// and likewise for writes.
class HomeRecordsTest : public QObject
{
    Q_OBJECT
private slots:
    // An expected object may name just some of the view's keys: "popup blank image" lists only
    // hasImage, although that view always sets displayKey too.
    void reads_data()
    {
        addRecordColumns();
        addRecordRow("tile id as text", "HomePageCategory", R"({"id":"1"})", "fails");
        // In a raw string the escapes stay as typed, so it is the JSON parser that turns each one
        // into a slash.
        addRecordRow("tile redirect", "HomePageCategory", R"({"redirect_url":"https:\u002f\u002fa","sequence":2})",
            R"({"redirect_url":"https:\u002f\u002fa","sequence":2})");
        // Unlike the tile above, a banner converts mismatched types: " 7 " is trimmed to 7, 3.7 is
        // cut to 3, and 5 and true become text.
        addRecordRow("banner lenient", "Banner", R"({"id":" 7 ","image":5,"link_id":3.7,"link_type":true})",
            R"({"id":7,"image":"5","link_id":3,"link_type":"true"})");
        addRecordRow("banner blank ids", "Banner", R"({"id":"","link_id":"  "})", R"({"id":null,"link_id":null})");
        // Text that is no number gives a null id and does not refuse the whole banner.
        addRecordRow("banner bad id", "Banner", R"({"id":"x"})", R"({"id":null})");
        // The key joins image, link type, link id and link url with "|". Absent parts stay empty
        // but keep their separators, hence the three trailing bars.
        addRecordRow("popup image only", "HomePopup", R"({"image":"https:\u002f\u002fa/p.png"})",
            R"({"hasImage":true,"displayKey":"https:\u002f\u002fa/p.png|||"})");
        addRecordRow("popup full key", "HomePopup",
            R"({"image":"i","link_type":"course","link_id":"12","link_url":"u"})", R"({"displayKey":"i|course|12|u"})");
        // An image of spaces only counts as no image.
        addRecordRow("popup blank image", "HomePopup", R"({"image":"  "})", R"({"hasImage":false})");
        addRecordRow("popup no image", "HomePopup", "{}", R"({"hasImage":false,"displayKey":"|||"})");
        addRecordRow("announcement name number", "Announcement", R"({"name":1})", "fails");
        addRecordRow("student review lenient", "StudentReview",
            R"({"id":"x","package_type":[1],"rating":"4","student_name":7,"verified_label":null})",
            R"({"rating":4,"studentName":"7","verifiedLabel":null})");
        // Cut, not rounded: 4.9 becomes 4.
        addRecordRow("student review real rating", "StudentReview", R"({"rating":4.9})", R"({"rating":4})");

        // With no total_pdf, the count comes from total_assign_pdf, here the text "12".
        addRecordRow(
            "card pdf from assigned", "VideoPackageList", R"({"total_assign_pdf":"12"})", R"({"totalPdf":12})");
        addRecordRow("card pdf none", "VideoPackageList", "{}",
            R"({"totalPdf":0,"totalReview":0,"purchaseRestricted":false,"purchaseOrNot":null})");
        addRecordRow("card lenient", "VideoPackageList",
            R"({"total_review":"7","avg_rating":4.5,"purchase_restricted":"Yes"})",
            R"({"totalReview":7,"avgRating":"4.5","purchaseRestricted":true})");
        // Leniency is set per field: purchase_restricted above accepts "Yes", but purchase_or_not
        // refuses even the number 1.
        addRecordRow("card purchased as 1", "VideoPackageList", R"({"purchase_or_not":1})", "fails");
        addRecordRow("card show case id as text", "VideoPackageList", R"({"show_case_id":"3"})", "fails");
        addRecordRow("card expiry as text", "VideoPackageList", R"({"expiry_days":"3"})", "fails");
        addRecordRow("test card schedule number", "TestPackageList", R"({"schedule":5})", "fails");
        addRecordRow("test card message number", "TestPackageList", R"({"purchase_restriction_message":5})", "fails");
        // The two counts follow different rules: a real total_pdf of 2.0 gives 0, while a
        // total_review of 1.5 is cut to 1.
        addRecordRow("test card", "TestPackageList", R"({"total_assign_test":9,"total_pdf":2.0,"total_review":1.5})",
            R"({"totalAssignTest":9,"totalPdf":0,"totalReview":1})");

        addRecordRow("showcase real sequence", "VideoPackage", R"({"sequence":7.5,"show_case":"Top"})",
            R"({"sequence":7,"showCase":"Top","cards":null})");
        addRecordRow("showcase empty list", "VideoPackage", R"({"video_package":[]})", R"({"cards":[]})");
        // Ids 2 and 1 stay in input order; the cards are not sorted.
        addRecordRow("showcase cards in order", "VideoPackage", R"({"video_package":[{"id":2},{"id":1}]})",
            R"({"cards":[2,1]})");
        // One unreadable card refuses the whole showcase; it is not skipped.
        addRecordRow("showcase bad card", "VideoPackage", R"({"video_package":[{"id":"2"}]})", "fails");
        addRecordRow("showcase card not object", "VideoPackage", R"({"video_package":[3]})", "fails");
        addRecordRow("showcase id as text", "VideoPackage", R"({"id":"1"})", "fails");
        addRecordRow("test showcase", "TestPackage", R"({"sequence":"3","test_package":[{"id":5}]})",
            R"({"sequence":3,"cards":[5]})");

        // Reviews
        addRecordRow("rating number", "ReviewModel", R"({"rating":4})", R"({"rating":4})");
        addRecordRow("rating digit text", "ReviewModel", R"({"rating":"4"})", R"({"rating":4})");
        // The outcome depends on the JSON type: the text "4.5" gives a null rating, while the real
        // 4.5 in the next row refuses the record.
        addRecordRow("rating fraction text", "ReviewModel", R"({"rating":"4.5"})", R"({"rating":null})");
        addRecordRow("rating real", "ReviewModel", R"({"rating":4.5})", "fails");
        addRecordRow("rating boolean", "ReviewModel", R"({"rating":true})", "fails");
        addRecordRow("user id as text", "ReviewModel", R"({"user_id":"3"})", "fails");
        addRecordRow("author bad id", "ReviewModel", R"({"user":{"id":"3"}})", "fails");
        addRecordRow("author as list", "ReviewModel", R"({"user":[]})", "fails");
    }
    void reads() { verifyReadRow(views()); }

    // Inputs list their keys in the reverse of the expected order, so merely echoing the input
    // would not give the expected text.
    void writes_data()
    {
        addRecordColumns();
        addRecordRow("tile", "HomePageCategory",
            R"({"redirect_url":"r","status":"1","sequence":2,"icon":"i","title":"t","slug":"s","id":1})",
            R"({"id":1,"slug":"s","title":"t","icon":"i","sequence":2,"status":"1","redirect_url":"r"})");
        addRecordRow("banner", "Banner", R"({"link_url":"u","link_id":"4","link_type":"course","image":"i","id":1})",
            R"({"id":1,"image":"i","link_type":"course","link_id":4,"link_url":"u"})");
        // The last two keys are added by the view in views(), not by the popup's toJson().
        addRecordRow("popup", "HomePopup", R"({"link_url":"u","link_id":4,"link_type":"t","image":"i"})",
            R"({"image":"i","link_type":"t","link_id":4,"link_url":"u","hasImage":true,"displayKey":"i|t|4|u"})");
        addRecordRow("announcement", "Announcement",
            R"({"updated_at":"u","created_at":"c","status":"1","name":"n","slug":"s","id":1})",
            R"({"id":1,"slug":"s","name":"n","status":"1","created_at":"c","updated_at":"u"})");
        addRecordRow("review", "ReviewModel",
            R"({"user":{"name":"Anu","id":3},"updated_at":"u","created_at":"c","status":"1","review":"Good",)"
            R"("rating":"5","type":"Video Package","ref_id":8,"user_id":3,"id":1})",
            R"({"id":1,"user_id":3,"ref_id":8,"type":"Video Package","rating":5,"review":"Good","status":"1",)"
            R"("created_at":"c","updated_at":"u","user":{"id":3,"name":"Anu"}})");
        // Absent plain fields are written as null, but an absent author leaves out the "user" key
        // altogether.
        addRecordRow("review without author", "ReviewModel", R"({"user":null,"id":1})",
            R"({"id":1,"user_id":null,"ref_id":null,"type":null,"rating":null,"review":null,"status":null,)"
            R"("created_at":null,"updated_at":null})");
    }
    void writes() { verifyWriteRow(views()); }
};

// The moc include that follows is needed because the Q_OBJECT class is defined in a .cpp file.
KESTOVAR_TEST(HomeRecordsTest)
#include "home_records_test.moc"
