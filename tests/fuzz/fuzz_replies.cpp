// The named reply rules, the single-result readers and the screens' readers of whole replies, with
// the promises their headers make checked against each other.
#include "fuzz_support.h"

#include "app/desktop/course_detail/lesson_progress.h"
#include "app/desktop/doubts/doubt_thread_rules.h"
#include "app/desktop/live_classes/desktop_live_class_rules.h"
#include "app/desktop/notifications/notification_page_rules.h"
#include "app/desktop/online_tests/result/result_rank_rules.h"
#include "app/desktop/online_tests/test_detail_rules.h"
#include "app/desktop/policy/policy_page_rules.h"
#include "app/desktop/reviews/review_replies.h"
#include "app/restapi/api_envelope.h"
#include "app/restapi/body_checks.h"
#include "app/restapi/replies/api_replies.h"
#include "app/restapi/replies/reply_rules.h"
#include "app/restapi/replies/test_submission_reply.h"
#include "app/screen/access_forms/access_form_rules.h"
#include "app/screen/auth/auth_replies.h"
#include "app/screen/doubts/doubt_thread_rules.h"
#include "app/screen/home/dashborad_rules.h"
#include "app/screen/home/drawer_menu_service.h"
#include "app/screen/paid_test_series_list/test_password_rules.h"
#include "app/screen/live_classes/live_class_rules.h"
#include "app/screen/result/result_rules.h"
#include "app/screen/review/review_rules.h"
#include "platform/json/json.h"
#include "platform/json/json_values.h"

#include <QBuffer>
#include <QByteArray>

#include <stdexcept>

namespace {

// Checks that compare against this value cannot tell a real message of "fallback" from the
// default, so they accept it in either case.
const QString kFallback = QStringLiteral("fallback");

// The yardstick for the strict rule: it reads the value through the JSON layer and not through
// ReplyRules, so the two can disagree.
bool isInteger200(const Json &value)
{
    return jsonInteger(value) == 200;
}

// Takes the strict rule as the base and holds the looser ones to it both ways. A strict 200 has to
// satisfy the looser rules, and a looser rule that says 200 has to be explained by the field's own
// value.
void statusRules(const Json &envelope)
{
    using namespace ReplyRules;
    const Json &code = JsonRecord::field(envelope, "status_code");
    const bool is200 = statusCodeIs200(envelope);
    fuzzCheck(is200 == isInteger200(code), "statusCodeIs200 accepts only the integer 200");
    // There is no return after this block: the rules further down also run on arrays, plain values
    // and null, so they have to cope with a value that has no fields.
    if (!envelope.is_object()) {
        fuzzCheck(!is200 && !statusCodeIs200OrStatusTrue(envelope) && !statusCodeOrStatusReads200OrSuccessTrue(envelope)
                && !statusCodeTextIs200(envelope),
            "a value that is not an object is never accepted");
    }
    // These implications run one way only. A code of "200" as text may pass the text rule while
    // is200 is false, so the reverse must not be added here.
    if (is200) {
        fuzzCheck(statusCodeIs200OrStatusTrue(envelope), "200 implies 200-or-status-true");
        fuzzCheck(statusCodeTextIs200(envelope), "200 implies text 200");
        fuzzCheck(statusCodeIsNumber200(envelope), "200 implies number 200");
        fuzzCheck(statusCodeOrStatusReads200OrSuccessTrue(envelope), "200 implies reads 200");
        fuzzCheck(statusCodeText(envelope) == QStringLiteral("200"), "200 has the text 200");
        fuzzCheck(statusCodeAsInteger(envelope, 0) == 200, "200 reads as the integer 200");
    }
    // A text code counts if parseIntegerText reads 200 from it. The number 200 is explained by
    // is200, the text "200" by the second half of the condition.
    const int fromIntegerOrText = statusCodeFromIntegerOrText(envelope);
    if (fromIntegerOrText == 200) {
        fuzzCheck(is200 || (code.is_string() && parseIntegerText(jsonTextForm(code)) == 200),
            "statusCodeFromIntegerOrText gives 200 only for 200");
    }
    // Tighter than the check before it: the text has to be exactly "200", so accepting "0200" here
    // would stop the run.
    if (statusCodeTextIs200(envelope))
        fuzzCheck(is200 || code == Json("200"), "statusCodeTextIs200 only for 200 or \"200\"");
    // The comparison is by numeric value, so both 200 and 200.0 satisfy it.
    if (statusCodeIsNumber200(envelope))
        fuzzCheck(jsonNumber(code) == 200.0, "statusCodeIsNumber200 only for a number equal to 200");
    // The results of these three calls are dropped. They run so that a crash or a sanitizer report
    // on odd input shows up, and no promise is checked.
    statusCodeIsNumber(envelope, 401);
    statusCodeIsNumberOrHttp200(envelope, 200);
    statusCodeTextOrHttpIs200(envelope, 404);
    // The default is -1 so that a result of 200 has to come from the field. With 200 as the
    // default, a null code would break the check below.
    const qint64 asInteger = statusCodeAsInteger(envelope, -1);
    if (asInteger == 200)
        fuzzCheck(!code.is_null() && !code.is_boolean(), "statusCodeAsInteger gives 200 only for a value of 200");
    // Repeats the choice between the two spellings with the same key order the check expects,
    // status_code first, then compares the text form of the chosen value.
    if (statusCodeOrCamelCaseFromText(envelope) == 200) {
        const Json &chosen = JsonRecord::firstPresent(envelope, { "status_code", "statusCode" });
        fuzzCheck(jsonTextForm(chosen) == QStringLiteral("200"), "statusCodeOrCamelCaseFromText gives 200 only for 200");
    }
}

// Pins down how null, text and other types differ. A null message gives none, an empty messageText
// and the fallback from messageTextOr. An empty text is present and stays empty. A message of 7 is
// present, but messageIfText gives none and messageTextOrThrow has to throw.
void messageRules(const Json &envelope)
{
    using namespace ReplyRules;
    const Json &message = JsonRecord::field(envelope, "message");
    const QString text = messageText(envelope);
    const std::optional<QString> present = messageTextIfPresent(envelope);
    fuzzCheck(present.has_value() == !message.is_null(), "messageTextIfPresent is none only for null");
    fuzzCheck(present.value_or(QString()) == text, "messageText and messageTextIfPresent agree");
    fuzzCheck(messageTextOr(envelope, kFallback) == (present ? text : kFallback), "messageTextOr falls back on null only");
    const std::optional<QString> ifText = messageIfText(envelope);
    fuzzCheck(ifText.has_value() == message.is_string(), "messageIfText only for text");
    if (ifText)
        fuzzCheck(*ifText == text, "messageIfText is the text");
    // Both outcomes are checked, so letting a wrong type through fails as surely as throwing for a
    // good one. fuzzCheck aborts and does not throw, so this catch cannot swallow a broken rule,
    // and an exception of another type leaves the function.
    try {
        const QString strict = messageTextOrThrow(envelope);
        fuzzCheck(message.is_null() || message.is_string(), "messageTextOrThrow refuses other types");
        fuzzCheck(strict == text, "messageTextOrThrow is the text");
    } catch (const RecordReadError &) {
        fuzzCheck(!message.is_null() && !message.is_string(), "messageTextOrThrow throws only for other types");
    }
    // The fallback is accepted whatever the message was. Any other result has to be the trimmed
    // text and not empty: "  hi " may give "hi", while a message of spaces can only give the
    // fallback.
    const QString trimmed = trimmedMessageOr(envelope, kFallback);
    fuzzCheck(trimmed == kFallback || (!trimmed.isEmpty() && trimmed == text.trimmed()), "trimmedMessageOr");
}

// Readers that return an optional are checked only when they return something; when they should
// refuse a reply is not tested here.
void singleResults(const Json &envelope)
{
    if (auto map = ApiReplies::dataMap(envelope))
        fuzzCheck(map->is_object(), "dataMap is an object");
    if (auto object = ApiReplies::dataObject(envelope))
        fuzzCheck(object->is_object(), "dataObject is an object");
    // A text made only of spaces has to be dropped by the reader, because trimming would leave it
    // empty.
    for (const QString &text : ApiReplies::marqueeTexts(envelope))
        fuzzCheck(!text.isEmpty() && text == text.trimmed(), "marquee texts are trimmed and not empty");
    if (auto positions = ApiReplies::videoPositions(envelope)) {
        for (qint64 seconds : *positions)
            fuzzCheck(seconds > 0, "a watched position is above 0");
    }
    ApiReplies::resumePosition(envelope);
    // The result is held to the strict rule, so its status_code has to be the integer 200 however
    // the incoming reply spelled its success.
    if (auto pin = ApiReplies::normalisePostOfficePincodePayload(envelope, QStringLiteral("600001")))
        fuzzCheck(ReplyRules::statusCodeIs200(*pin), "the PIN-code reply is a 200 envelope");
    ResultRules::maximumReached(envelope);
    // The unread summary of the phone shell's badges.
    const Json &summary = JsonRecord::field(envelope, "data");
    // The two calls are chained, so whatever summaryFigure makes of a missing or oddly typed
    // figure also reaches the badge text. The summary itself may be any JSON value.
    for (const char *key : { "chat_unread", "notification_unread" })
        DashboradRules::chatBadgeText(DashboradRules::summaryFigure(summary, key));
}

// The submission reply is read once and every screen asks its record; the record must say what the
// rules say of the body itself.
void submissionReply(const Json &envelope)
{
    const TestSubmissionReply reply = TestSubmissionReply::fromJson(envelope);
    fuzzCheck(reply.statusCodeTextIs200() == ReplyRules::statusCodeTextIs200(envelope), "submission: text 200");
    // One method of the record stands against two rules: 200 has a rule of its own, other codes go
    // through the general one, and 403 samples those.
    fuzzCheck(reply.statusCodeIsNumber(200) == ReplyRules::statusCodeIsNumber200(envelope), "submission: number 200");
    fuzzCheck(reply.statusCodeIsNumber(403) == ReplyRules::statusCodeIsNumber(envelope, 403), "submission: number 403");
    fuzzCheck(reply.statusCode == ReplyRules::statusCodeText(envelope), "submission: status text");
    fuzzCheck(reply.messageOr(kFallback) == ReplyRules::messageTextOr(envelope, kFallback), "submission: message");
    fuzzCheck(reply.trimmedMessageOr(kFallback) == ReplyRules::trimmedMessageOr(envelope, kFallback),
        "submission: trimmed message");
    // One way only: a reply may be neither a refusal nor a text 200.
    if (reply.isRefusal())
        fuzzCheck(!reply.statusCodeTextIs200(), "a refusal is never an acceptance");
    // Two overloads of one rule, one on the record and one on the body. A field the body version
    // comes to need also has to be kept in the record, or they drift apart here.
    fuzzCheck(
        ResultRules::maximumReached(reply) == ResultRules::maximumReached(envelope), "submission: maximum reached");
}

// The phone screens' readers of whole replies.
void phoneReplies(const Json &envelope)
{
    // The same envelope is read under a success and a failure status, so the body and the HTTP
    // status can also contradict each other.
    for (int http : { 200, 422 }) {
        const TestPasswordRules::Reading reading = TestPasswordRules::readReply(envelope, http);
        // A verified reading carries this fixed text, whatever message the server sent. For a
        // refusal the test is isNull, so an empty notice passes and a null one does not.
        if (reading.verified)
            fuzzCheck(reading.message == QStringLiteral("Password verified"), "a verified password says so");
        else
            fuzzCheck(!reading.message.isNull(), "a refused password has a notice");
    }
    // An empty list is allowed for any reply, a 200 included; only entries from a reply that is
    // not 200 break the rule.
    const QList<DrawerMenuService::MenuItem> entries = DrawerMenuService::entriesOf(envelope);
    if (!entries.isEmpty())
        fuzzCheck(ReplyRules::statusCodeIs200(envelope), "menu entries only from a 200 reply");
    for (const DrawerMenuService::MenuItem &item : entries) {
        // The strict status rule says nothing about the items inside, so each entry is checked
        // too: an entry without a usable title, colour or section has to be dropped or given valid
        // values by the reader.
        fuzzCheck(!item.title.trimmed().isEmpty(), "a menu entry has a title");
        fuzzCheck(item.color.isValid() && item.color.alpha() == 255, "a menu entry has an opaque colour");
        fuzzCheck(item.section == QLatin1String("learning") || item.section == QLatin1String("account")
                || item.section == QLatin1String("help"),
            "a menu entry is in one of the three sections");
    }
}

// The screens' readers of whole replies: each hands its screen records, or throws what it says it
// throws, whatever the reply holds.
void screenReaders(const Json &envelope, QByteArrayView body)
{
    // Built once and shared, since some readers below take this reply and others the bare
    // envelope.
    const EnvelopeReply reply = EnvelopeReply::fromEnvelope(envelope);
    // Only std::runtime_error and its subclasses are forgiven. A std::logic_error such as
    // out_of_range still ends the run, and so does a broken fuzzCheck, which aborts. Readers
    // called outside this wrapper must not throw at all.
    const auto tolerated = [](const auto &read) {
        try {
            read();
        } catch (const std::runtime_error &) {
            // RecordReadError is one too: a reader's way of saying the reply is unreadable.
        }
    };
    tolerated([&] { LiveClassRules::readClasses(envelope); });
    tolerated([&] {
        const LiveClassRules::JoinReply join = LiveClassRules::readJoin(reply);
        fuzzCheck(join.accepted || !join.message.isNull(), "a refused join has a notice");
    });
    // Called without the wrapper: this reader has to report trouble through the failure field. No
    // failure and no classes is a valid result.
    const DesktopLiveClassReplies::ClassList classes = DesktopLiveClassReplies::readClasses(reply);
    fuzzCheck(!classes.failure || classes.classes.isEmpty(), "a failed class list holds no classes");
    for (const _LiveClass &liveClass : classes.classes)
        fuzzCheck(liveClass.id > 0 && !liveClass.title.isEmpty(), "a class has an id and a title");
    const DesktopLiveClassReplies::Join join = DesktopLiveClassReplies::readJoin(reply, kFallback);
    // An accepted join with an empty address passes only if it also carries a message, so the user
    // is not left without an explanation.
    fuzzCheck((join.accepted && !join.address.isEmpty()) || !join.message.isNull(), "a join opens or says why not");
    PolicyPageRules::readDescription(reply);
    tolerated([&] { NotificationPageRules::readPage(reply); });
    tolerated([&] { TestDetailRules::readPackage(reply); });
    // Takes only the data part, which may be null or of any type, and not the whole reply.
    const TestDetailRules::Board board = TestDetailRules::readBoard(JsonRecord::field(envelope, "data"));
    fuzzCheck(board.rows.size() <= 20, "the leaderboard panel shows twenty rows at most");
    ResultRank::values(envelope, QStringLiteral("Asha"));
    fuzzCheck(ResultRank::leaderRows(envelope, QStringLiteral("1")).size() <= 10, "the top ten");
    ResultRank::reportInputs(envelope);
    ResultRank::readReply(reply);
    const ReviewReplies::ReviewList reviews = ReviewReplies::readReviews(reply);
    fuzzCheck(!reviews.failure || reviews.reviews.isEmpty(), "a failed review list holds no reviews");
    ReviewReplies::readSubmitted(reply);
    tolerated([&] { ReviewRules::readSubmitted(reply); });
    MyReviewStatus::fromAnswer(envelope);
    // This reader takes raw bytes, so it is skipped when the caller has only an envelope to give.
    if (!body.isEmpty())
        tolerated([&] { AccessFormRules::readSubmitted(body.toByteArray(), 200); });
    tolerated([&] {
        const AuthReplies::Account account = AuthReplies::readAccount(reply);
        // A 200 that is not accepted is allowed; an accepted account with another code is not.
        fuzzCheck(!account.accepted || account.statusCode == 200, "an account reply is accepted on 200 only");
        fuzzCheck(!account.user || account.token, "a user is read only with a token");
    });
    fuzzCheck(!AuthReplies::registrationRefusal(envelope).isEmpty(), "a refused registration says why");
    AuthReplies::readPinReply(envelope);
    AuthReplies::readStatsPairs(envelope);
    DoubtThreadRules::messagesOf(envelope);
    DesktopDoubtThreadRules::messagesOf(envelope);
    // The whole envelope stands in the place of a lesson record, so the range has to hold for any
    // fields and types, not just for plausible ones.
    const DesktopCourseDetail::LessonProgress progress = DesktopCourseDetail::LessonProgress::fromRecord(envelope);
    fuzzCheck(progress.percent() >= 0 && progress.percent() <= 100, "a lesson's progress is a percentage");
}

} // namespace

// Runs the envelope checks first, then those that compare raw bytes with the envelope. An empty
// body means the caller has no bytes that decode to this envelope, and the second half is left
// out.
void fuzzReplyRules(const Json &envelope, QByteArrayView body)
{
    statusRules(envelope);
    messageRules(envelope);
    singleResults(envelope);
    submissionReply(envelope);
    phoneReplies(envelope);
    screenReaders(envelope, body);
    if (body.isEmpty())
        return;
    // The envelope is these bytes decoded (null when they are not JSON).
    const QByteArray bytes = body.toByteArray();
    // A saved body without a length: whatever its bytes, the rule answers without reading past them.
    QBuffer saved;
    // The data has to be set before open, because QBuffer ignores setData on an open buffer.
    saved.setData(bytes);
    saved.open(QIODevice::ReadOnly);
    BodyChecks::BodyEnd end;
    // Only the received count is filled in, so a verdict of whole has to rest on the content. The
    // check is one way: a body that carries a proof may still be judged not whole.
    end.received = bytes.size();
    const bool whole = BodyChecks::provenWhole(end, saved);
    fuzzCheck(!whole || BodyChecks::isoMediaBoxesWhole(saved) || BodyChecks::pdfEndsWithMarker(saved),
        "a body proven whole by its content carries one of the proofs");
    // For bytes holding {"a":1} the result has to equal the envelope; for [1], plain values or
    // bytes that are not JSON it has to be none.
    const std::optional<Json> object = ApiReplies::objectIn(bytes);
    fuzzCheck(object == (envelope.is_object() ? std::optional<Json>(envelope) : std::nullopt), "objectIn");
    // Bodies of 1024 bytes or more skip both text readers.
    if (bytes.size() < 1024) {
        ApiReplies::valueFromText(QString::fromUtf8(bytes));
        // The text form reads as the bytes do (none when they are not JSON).
        const std::optional<TestSubmissionReply> fromText = TestSubmissionReply::fromText(QString::fromUtf8(bytes));
        // fromUtf8 replaces invalid sequences, so the text can differ from the bytes. The two are
        // compared only when the bytes themselves parse, and a refusal by fromText is accepted.
        if (const std::optional<Json> decoded = parseJson(bytes))
            fuzzCheck(!fromText || *fromText == TestSubmissionReply::fromJson(*decoded), "submission reply from text");
    }
}
