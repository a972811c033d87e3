// Every record reader of the app on one decoded value, then the phone screens' rules on what was read.
#include "fuzz_support.h"

#include "app/models/access_form/access_form_models.h"
#include "app/models/allfreetestmodel/alltestmodel.h"
#include "app/models/allfreetestmodel/freetestdetailsmodel.h"
#include "app/models/chat/chatmodels.h"
#include "app/models/community/community_models.h"
#include "app/models/content_library/content_library_model.h"
#include "app/models/ebook/ebookmodel.h"
#include "app/models/ebook/ebookpurchasesmodel.h"
#include "app/models/favourite/favouritemodels.h"
#include "app/models/home/home_model.h"
#include "app/models/noti/notificationmodel.h"
#include "app/models/other/appdetailsmodel.h"
#include "app/models/other/profilemodel.h"
#include "app/models/other/searchmodel.h"
#include "app/models/other/splashmodel.h"
#include "app/models/paidcourses/categorymodel.h"
#include "app/models/paidcourses/package_video_details.h"
#include "app/models/paidcourses/subjectdata.h"
#include "app/models/paidcourses/subtopicmodel.h"
#include "app/models/paidcourses/videocoursesmodel.h"
#include "app/models/paidtestmodel/paidalltestmodel.h"
#include "app/models/purchase/purchasesmodel.h"
#include "app/models/review/reviewmodel.h"
#include "app/models/testmodel/package_leaderboard.h"
#include "app/models/testmodel/questionmodel.h"
#include "app/models/testmodel/solutionmodel.h"
#include "app/models/testmodel/testrankmodel.h"
#include "app/restapi/replies/server_text.h"
#include "app/screen/chat/live_chat_rules.h"
#include "app/screen/community/community_text.h"
#include "app/screen/home/dashborad_rules.h"
#include "app/screen/home/home_rules.h"
#include "app/screen/live_classes/live_class_rules.h"
#include "app/screen/purchases_course_list/purchase_dates.h"
#include "app/screen/result/result_rules.h"
#include "platform/cloud/firestore_value.h"
#include "platform/json/json.h"
#include "platform/json/json_values.h"

#include <QRegularExpression>

#include <optional>

namespace {

// A record that reads is written back and read again: what toJson gives must read as well (records
// are kept in caches and preferences in that form).
template <class T> std::optional<T> readAs(const Json &value)
{
    // Declared outside the try block so that the record is still there for the write-back check
    // and for the caller.
    std::optional<T> record;
    try {
        record = T::fromJson(value);
    } catch (const RecordReadError &) {
        // Refusing a value of the wrong shape with RecordReadError is a normal outcome. Any other
        // exception is not caught here and leaves the function.
        return std::nullopt;
    }
    // Decided at compile time for each record type: one without toJson skips the write-back and is
    // only read.
    if constexpr (requires { record->toJson(); }) {
        const Json written = record->toJson();
        // The text is dropped; the call is made to see that whatever the record wrote can be
        // serialized.
        dumpJson(written);
        try {
            // The second reading only has to succeed. Its fields are not compared with the first
            // record, so a change in value between the two goes unreported.
            T::fromJson(written);
        } catch (const RecordReadError &error) {
            fuzzFailure("record does not read back", error.what());
        }
    }
    return record;
}

// Offers the same value to each home reader in turn. The attempts are independent, so one value
// may read as several kinds of record, and each kind that reads is passed on to the rules that use
// it.
void homeFeed(const Json &value)
{
    if (auto row = readAs<VideoPackageList>(value)) {
        HomeRules::videoCard(*row);
        HomeRules::batchCard(*row);
        HomeRules::videoCardDestination(*row);
        HomeRules::batchCardDestination(*row);
    }
    if (auto row = readAs<TestPackageList>(value)) {
        HomeRules::testCard(*row);
        HomeRules::testCardDestination(*row);
    }
    if (auto category = readAs<HomePageCategory>(value)) {
        // The rule takes a list, so the single category is wrapped in one.
        HomeRules::visibleCategories({ *category });
        HomeRules::categoryDestination(*category, QStringLiteral("api.kestovar.example"));
    }
    if (auto banner = readAs<Banner>(value))
        HomeRules::destinationFor(banner->linkId, banner->linkType, banner->linkUrl);
    if (auto popup = readAs<HomePopup>(value)) {
        popup->hasImage();
        popup->displayKey();
        HomeRules::destinationFor(popup->linkId, popup->linkType, popup->linkUrl);
    }
    readAs<Announcement>(value);
    readAs<StudentReview>(value);
    auto videos = readAs<home_model::VideoPackage>(value);
    auto tests = readAs<TestPackage>(value);
    // The rail order needs both kinds of package, so it runs only for a value that reads as each
    // of them. The same video package fills the first and the third list.
    if (videos && tests)
        HomeRules::railOrder({ *videos }, { *tests }, { *videos });
    if (value.is_string())
        ServerText::removeHtmlTags(QString::fromStdString(value.get<std::string>()));
}

// Runs the result rules on rank and solution replies, then tries the remaining result records on
// the same value.
void results(const Json &value)
{
    // This rule takes the raw JSON, so it runs on every value, including those no record reader
    // accepts.
    ResultRules::maximumReached(value);
    // A reply can read well and still have no data, so both are tested before the detail is
    // dereferenced.
    if (auto rank = readAs<TestRankModel>(value); rank && rank->data) {
        const auto &detail = rank->data->my_detail;
        ResultRules::score(detail);
        ResultRules::accuracyPercent(detail);
        // The sorted rows feed both the participant count and the search for the user's own image.
        const QList<Leaderboard> sorted = ResultRules::sortedRows(rank->data->leaderboard);
        ResultRules::participants(detail, sorted.size());
        ResultRules::ownImage(sorted, detail, QString());
    }
    if (auto solution = readAs<SolutionModel>(value); solution && solution->data) {
        // A missing question list is treated as an empty one, so the section and count rules also
        // meet the case of no questions.
        const QList<AllQuestionList> questions = solution->data->all_question_list.value_or(QList<AllQuestionList>());
        ResultRules::sectionRows(questions);
        ResultRules::countStatuses(questions);
        // Each question goes through every per-question rule, with fixed option letters standing
        // for the user's choice.
        for (const AllQuestionList &question : questions) {
            ResultRules::resultStatus(question);
            ResultRules::optionState(QStringLiteral("a"), question);
            ResultRules::timeTakenLabel(question, {});
            ResultRules::markValue(question);
            ResultRules::markChipText(question);
            ResultRules::practiceCorrect(QStringLiteral("b"), question);
            ResultRules::singlePractice(1, question, QStringLiteral("c"));
        }
        if (solution->data->attend_detail) {
            ResultRules::formatScoreText(solution->data->attend_detail->marks);
            ResultRules::formatScoreText(solution->data->attend_detail->negative_mark);
        }
    }
    // The inner records are also read directly from the value. An input shaped like a single
    // leaderboard row then reaches its reader without needing a whole valid reply around it.
    readAs<TestDetail>(value);
    readAs<Leaderboard>(value);
    readAs<MyDetail>(value);
    readAs<testrankmodel::Data>(value);
    readAs<AttendDetail>(value);
    readAs<AllQuestionList>(value);
    readAs<solutionmodel::Data>(value);
    readAs<QuestionData>(value);
    readAs<PackageLeaderboardRow>(value);
    readAs<PackageLeaderboard>(value);
}

// Tries every record type on one value. Most results are dropped because readAs itself does the
// checking; only records with rules of their own are kept and used further.
void everyRecord(const Json &value)
{
    homeFeed(value);
    results(value);
    readAs<AccessFormFieldModel>(value);
    readAs<AccessGateForm>(value);
    readAs<AccessFormCheckResult>(value);
    readAs<AllTestData>(value);
    readAs<PackageDetail>(value);
    readAs<TestSeries>(value);
    readAs<freetestdetailsmodel::Data>(value);
    readAs<FreeTestDetailsModel>(value);
    readAs<ChatListModel>(value);
    readAs<ChatDetailModel>(value);
    readAs<CommunityChannel>(value);
    readAs<CommunityComment>(value);
    readAs<CommunityPost>(value);
    readAs<ContentLibrarySummary>(value);
    readAs<ContentLibraryFolder>(value);
    readAs<ContentLibraryResource>(value);
    readAs<ContentLibraryItem>(value);
    readAs<ContentLibraryPageData>(value);
    readAs<EbookModel>(value);
    readAs<FileList>(value);
    readAs<EbookPurchasesModel>(value);
    readAs<VideoFavModel>(value);
    readAs<TestFavData>(value);
    readAs<EbookFavModel>(value);
    readAs<NotifyModel>(value);
    readAs<appdetailsmodel::Data>(value);
    readAs<AppDetailsModel>(value);
    readAs<AppData>(value);
    if (auto profile = readAs<Profile>(value)) {
        HomeRules::profileReminder(*profile);
        // The chat document's id comes from the profile: only the characters a document id may hold.
        static const QRegularExpression documentId(QStringLiteral("^user_[A-Za-z0-9_@.-]+$"));
        // An id such as "user_42" passes. One with a slash, "user_4/2", fails, and so does a bare
        // "user_", because the pattern needs at least one character after the underscore.
        const QString chatId = LiveChatRules::chatId(LiveChatRules::userId(profile, 1));
        fuzzCheck(documentId.match(chatId).hasMatch(), "a chat id holds only safe characters");
        // Having no badge id is an accepted answer; only an id that is given has to match.
        if (const auto badgeId = DashboradRules::liveChatDocumentId(profile))
            fuzzCheck(documentId.match(*badgeId).hasMatch(), "a badge document id holds only safe characters");
    }
    readAs<UserData>(value);
    readAs<SearchModel>(value);
    readAs<VideoCourse>(value);
    readAs<SplashModel>(value);
    readAs<CategoryData>(value);
    readAs<Category>(value);
    readAs<categorymodel::VideoPackage>(value);
    readAs<categorymodel::Data>(value);
    readAs<PackageVideoDetails>(value);
    readAs<CategoryWiseData>(value);
    readAs<Faculty>(value);
    readAs<CourseIcon>(value);
    readAs<SubTopicModel>(value);
    readAs<videocoursesmodel::Data>(value);
    readAs<AllPaidTestData>(value);
    readAs<PurchasesModel>(value);
    readAs<ReviewUser>(value);
    readAs<ReviewModel>(value);
    readAs<_LiveClassItem>(value);
}

} // namespace

// Feeds one text to the rules and parsers that take plain strings. Only the expiry date and the
// stripped post have a property checked; the other calls just have to return.
void fuzzTexts(const QString &text)
{
    ServerText::removeHtmlTags(text);
    HomeRules::contentLibrarySlug(text, QStringLiteral("api.kestovar.example"));
    // The second price is the first half of the same text, so the two differ but share a
    // beginning: "1499" comes with "14". Empty text gives two empty prices.
    HomeRules::priceParts(text, text.left(text.size() / 2));
    HomeRules::cardRating(text);
    _decodeEntities(text);
    _LiveClassItem::_stripTags(text);
    ResultRules::formatScoreText(text);
    FirestoreCodec::parseTimestamp(text);
    // Text that is no date may yield nothing, but a returned date must exist in the calendar: 31
    // February may not come back as an invalid QDate.
    if (const std::optional<QDate> expiry = PurchaseRules::_parseDate(text))
        fuzzCheck(expiry->isValid(), "an expiry date read is a real date");
    const QString plain = CommunityText::_stripHtml(text);
    // Empty text satisfies both conditions, so a post consisting only of tags may strip down to
    // nothing.
    fuzzCheck(plain == plain.trimmed() && !plain.contains(QStringLiteral("  ")),
        "a post reads as trimmed single-spaced text");
}

// For {"data": [r1, r2]} the readers run on the whole object, then on the list, then on r1.
void fuzzRecords(const Json &value)
{
    // Replies carry their records as the value itself, under data, or in a list under either; the
    // first element of a list stands for the rest (the seeds hold the others as values of their own).
    const Json &data = JsonRecord::field(value, "data");
    // Pointers avoid copying the JSON, and comparing addresses below tells which of the two is
    // being handled.
    for (const Json *holder : { &value, &data }) {
        // A null data is skipped, while a null value itself still goes through all the readers.
        if (holder == &data && data.is_null())
            continue;
        everyRecord(*holder);
        // front() is undefined on an empty array, so emptiness is tested first.
        if (holder->is_array() && !holder->empty())
            everyRecord(holder->front());
    }
}
