/*
 * Checks how account, settings, splash and notification records are read from server JSON and
 * written back as JSON. A table maps a view name to a function that parses the input into a record
 * and returns what the record gives out; a row then holds a view name, an input and the expected
 * output, or the word fails where the input has to be refused. The read rows pin down how odd
 * values are treated field by field, and the write rows pin down whole objects. A last check,
 * outside the tables, makes sure that secrets in a reply do not come out again.
 */
#include "app/models/noti/notificationmodel.h"
#include "app/models/other/appdetailsmodel.h"
#include "app/models/other/profilemodel.h"
#include "app/models/other/splashmodel.h"
#include "record_table_support.h"
#include "test_registry.h"

#include <QTest>

namespace {

// The first text of an entry is the name the rows use in their second argument, so renaming a view
// means changing its rows too.
const RecordViews &views()
{
    // A function-local static, built at the first call and then shared by the rows of both table
    // tests.
    static const RecordViews table = {
        { "Profile", [](const Json &j) { return Profile::fromJson(j).toJson(); } },
        { "UserData", [](const Json &j) { return UserData::fromJson(j).toJson(); } },
        { "User",
            [](const Json &j) {
                // The row's JSON is only the inner user, so the reply around it is put together by
                // hand. The message stays unset, which is why the sign-in row expects a null
                // message after the user.
                User user;
                user.statusCode = 200;
                user.user = UserData::fromJson(j);
                return user.toJson();
            } },
        { "User unset", [](const Json &) { return User().toJson(); } },
        { "AppDetailsModel", [](const Json &j) { return AppDetailsModel::fromJson(j).toJson(); } },
        { "Data", [](const Json &j) { return appdetailsmodel::Data::fromJson(j).toJson(); } },
        { "AppData", [](const Json &j) { return AppData::fromJson(j).toJson(); } },
        { "SplashModel", [](const Json &j) { return SplashModel::fromJson(j).toJson(); } },
        { "NotifyModel", [](const Json &j) { return NotifyModel::fromJson(j).toJson(); } },
        { "Payload", [](const Json &j) { return NotifyModel::fromJson(j).toNotificationPayload(); } },
    };
    // Returning a reference is fine because the static table lives until the program ends.
    return table;
}

} // namespace

// Qt Test pairs a slot with the one of the same name plus _data: it runs the _data slot first,
// then calls the test slot once for each row.
class AccountRecordsTest : public QObject
{
    Q_OBJECT
private slots:
    // Expected objects here list only the keys a row is about, for example just the id out of a
    // whole profile. The full objects are in writes_data.
    void reads_data()
    {
        // Qt Test needs the columns before the first row is added.
        addRecordColumns();
        // Profile
        addRecordRow("profile id text", "Profile", R"({"id":"42"})", R"({"id":42})");
        // A profile id that cannot be read as a whole number becomes null and the profile is still
        // read. The sign-in user below is stricter: its id "x" fails.
        addRecordRow("profile id bad text", "Profile", R"({"id":"4x"})", R"({"id":null})");
        addRecordRow("profile id number", "Profile", R"({"id":42})", R"({"id":42})");
        // 42.0 is a real number in JSON, and the id does not take it even though its value is
        // whole.
        addRecordRow("profile id real", "Profile", R"({"id":42.0})", R"({"id":null})");
        // Each value is raw JSON, so the texts carry their own quotes. They show that the flag
        // ignores case and surrounding spaces: " Yes " and "1 " both count as true.
        for (const char *value : { "\" Yes \"", "\"TRUE\"", "1", "true", "\"1 \"" }) {
            const std::string input = std::string(R"({"email_is_verified":)") + value + "}";
            // The value is part of the row name, so a failing row tells which spelling broke.
            QTest::addRow("verified %s", value) << QStringLiteral("Profile") << QString::fromStdString(input)
                                                << QStringLiteral(R"({"email_is_verified":true})");
        }
        // What is not an accepted yes reads as false instead of failing, including null and the
        // number 2.
        for (const char *value : { "\"no\"", "0", "\"0\"", "null", "2", "false" }) {
            const std::string input = std::string(R"({"email_is_verified":)") + value + "}";
            QTest::addRow("not verified %s", value) << QStringLiteral("Profile") << QString::fromStdString(input)
                                                    << QStringLiteral(R"({"email_is_verified":false})");
        }
        addRecordRow("not verified missing", "Profile", "{}", R"({"email_is_verified":false,"pin_code":null})");
        // Numbers are turned into text here, so 600001 comes out as "600001". The name and city in
        // the next rows get no such help.
        addRecordRow("pin code number", "Profile", R"({"pin_code":600001,"otp_verify":1})",
            R"({"pin_code":"600001","otp_verify":"1"})");
        addRecordRow("profile name number", "Profile", R"({"name":5})", "fails");
        addRecordRow("profile city list", "Profile", R"({"city":[]})", "fails");

        // Sign-in user
        addRecordRow("user id text", "UserData", R"({"id":"17","is_staff":"0"})", R"({"id":17,"is_staff":0})");
        addRecordRow("user id bad text", "UserData", R"({"id":"x"})", "fails");
        // An empty text is not taken as 0 for is_staff, while "0" in the row further up is.
        addRecordRow("user staff bad text", "UserData", R"({"is_staff":""})", "fails");
        addRecordRow("user id real", "UserData", R"({"id":1.5})", "fails");
        // These fields accept a number or a boolean and keep it as text, so true becomes "true".
        // The profile's name refuses the same number 5.
        addRecordRow("user texts any", "UserData", R"({"name":5,"mobile":9876543210,"status":true})",
            R"({"name":"5","mobile":"9876543210","status":"true"})");

        // Settings
        addRecordRow("both key spellings", "Data", R"({"razorpay_key":"rzp_a","rozarpay_key":"rzp_b"})",
            R"({"rozarpay_key":"rzp_a"})");
        // The razorpay_key spelling wins when both are present, and a null there falls through to
        // rozarpay_key. The writer uses only the rozarpay_key spelling.
        addRecordRow("old key spelling", "Data", R"({"razorpay_key":null,"rozarpay_key":"rzp_b"})",
            R"({"rozarpay_key":"rzp_b"})");
        // The flat record does not look at razorpay_key, so the value is ignored and the key comes
        // out as an empty text.
        addRecordRow(
            "flat data reads old spelling only", "AppData", R"({"razorpay_key":"rzp_a"})", R"({"rozarpay_key":""})");
        // The same missing field gives null in the nested record and an empty text in the flat
        // one. Code that tests for a missing email has to know which record it holds.
        addRecordRow("missing support email", "Data", "{}", R"({"support_email":null})");
        addRecordRow("missing support email flat", "AppData", "{}", R"({"support_email":""})");
        addRecordRow("flat link as number", "AppData", R"({"youtube_link":5})", "fails");
        addRecordRow("recording as boolean", "Data", R"({"screen_recording":true})", "fails");
        addRecordRow("recording as text", "Data", R"({"screen_recording":"yes"})", R"({"screen_recording":"yes"})");
        addRecordRow("settings without data", "AppDetailsModel", R"({"status_code":200})", "{}");
        // A null data counts as absent, but a list in its place is an error.
        addRecordRow("settings data null", "AppDetailsModel", R"({"data":null})", "{}");
        addRecordRow("settings data list", "AppDetailsModel", R"({"data":[]})", "fails");
        // One bad field inside data makes the whole reply fail, not just that field.
        addRecordRow("settings bad field inside", "AppDetailsModel", R"({"data":{"app_link":1}})", "fails");
        addRecordRow("splash id text", "SplashModel", R"({"id":"1"})", "fails");

        // Notifications
        for (const char *value : { "\"TRUE\"", "1", "true", "1.0" }) {
            // read_at is sent empty so that it cannot mark the notification as read, which leaves
            // is_read alone to decide.
            const std::string input = std::string(R"({"read_at":"","is_read":)") + value + "}";
            QTest::addRow("read %s", value) << QStringLiteral("NotifyModel") << QString::fromStdString(input)
                                            << QStringLiteral(R"({"is_read":true})");
        }
        // Unlike email_is_verified, this flag is not trimmed and does not know "yes", so " true"
        // with its leading space stays unread.
        for (const char *value : { "\" true\"", "\"yes\"", "0", "false" }) {
            const std::string input = std::string(R"({"read_at":"","is_read":)") + value + "}";
            QTest::addRow("unread %s", value) << QStringLiteral("NotifyModel") << QString::fromStdString(input)
                                              << QStringLiteral(R"({"is_read":false})");
        }
        // A date in read_at overrides is_read false.
        addRecordRow("read by date", "NotifyModel", R"({"is_read":false,"read_at":"2024-01-01 10:00"})",
            R"({"is_read":true,"read_at":"2024-01-01 10:00"})");
        // The text "null" does not count as a date, though it is kept as it came.
        addRecordRow("read at text null", "NotifyModel", R"({"is_read":false,"read_at":"null"})",
            R"({"is_read":false,"read_at":"null"})");
        // The number 0 becomes the text "0", which is neither empty nor "null", so the
        // notification counts as read.
        addRecordRow("read at number", "NotifyModel", R"({"read_at":0})", R"({"is_read":true,"read_at":"0"})");
        addRecordRow("action type from type", "NotifyModel", R"({"type":"test_series","screen":"x"})",
            R"({"action_type":"test_series"})");
        // The null action_type falls back to type, and the fallback is just as strict: the number
        // 5 fails.
        addRecordRow("action type number", "NotifyModel", R"({"action_type":null,"type":5})", "fails");
        addRecordRow("action url from url", "NotifyModel", R"({"action_url":null,"url":"addr-a"})",
            R"({"action_url":"addr-a"})");
        addRecordRow("no action type", "Payload", "{}",
            R"({"type":"notification","screen":"notification","id":"","notification_id":"","image":"","url":""})");
        // In the payload, id is the action's id and notification_id is the record's own: 15 goes
        // to notification_id and 7 to id.
        addRecordRow("id as text", "Payload", R"({"id":"15","action_id":7})", R"({"notification_id":"15","id":"7"})");
        // Ids that cannot be used turn into empty texts here and do not fail, both for the text
        // "x" and for the real 3.0.
        addRecordRow("id as bad text", "Payload", R"({"id":"x","action_id":3.0})", R"({"notification_id":"","id":""})");
        // Metadata may arrive as a JSON object packed into a text, and is then parsed once more.
        addRecordRow(
            "metadata as text", "NotifyModel", "{\"metadata\":\"{\\\"ref_id\\\":4}\"}", R"({"metadata":{"ref_id":4}})");
        // Only an object is kept. A list, broken JSON or a number gives an empty object, so bad
        // metadata does not cost the notification.
        addRecordRow("metadata list text", "NotifyModel", R"({"metadata":"[1]"})", R"({"metadata":{}})");
        addRecordRow("metadata not json", "NotifyModel", R"({"metadata":"oops"})", R"({"metadata":{}})");
        addRecordRow("metadata number", "NotifyModel", R"({"metadata":5})", R"({"metadata":{}})");
        // Metadata keys are laid flat into the payload, but the record's own type wins: "x" is
        // replaced by "test_series".
        addRecordRow("metadata into payload", "Payload",
            R"({"action_type":"test_series","metadata":{"type":"x","ref_id":"12","event":"test_started"}})",
            R"({"type":"test_series","ref_id":"12","event":"test_started"})");
        addRecordRow("open count absent", "NotifyModel", "{}", R"({"open_count":0,"metadata":{}})");
        addRecordRow("open count text", "NotifyModel", R"({"open_count":"3"})", R"({"open_count":3})");
        addRecordRow("title as number", "NotifyModel", R"({"title":5})", "fails");
        addRecordRow("image as number", "NotifyModel", R"({"image":5})", "fails");
    }
    void reads() { verifyReadRow(views()); }

    // Inputs give their keys in a different order from the expected text, so the expected order
    // comes from the writer and not from the reply.
    void writes_data()
    {
        addRecordColumns();
        addRecordRow("profile", "Profile",
            R"({"otp_verify":"1","father_name":"F","address":"A","pin_code":600001,"status":"active",)"
            R"("app_version":"1.5","dob":"2000-01-01","gender":"M","state":"TN","city":"Chennai",)"
            R"("profile":"p.png","show_password":"secret","email_is_verified":"1","email_verified_at":null,)"
            R"("mobile":"98","email":"e@x","name":"N","id":7})",
            R"({"id":7,"name":"N","email":"e@x","mobile":"98","email_verified_at":null,)"
            R"("email_is_verified":true,"profile":"p.png","city":"Chennai","state":"TN","gender":"M",)"
            R"("dob":"2000-01-01","app_version":"1.5","status":"active","pin_code":"600001","address":"A",)"
            R"("father_name":"F","otp_verify":"1"})");
        // password, show_password, remember_token and otp are in the input and absent from the
        // output, while fcm_token is written.
        addRecordRow("sign-in user", "User",
            R"({"father_name":"F","otp_verify":"1","otp":"1234","updated_at":"u","created_at":"c",)"
            R"("pin_code":"6","address":"A","is_staff":0,"remember_token":"r","status":"1","app_version":"v",)"
            R"("dob":"d","gender":"g","state":"s","city":"c","profile":"p","fcm_token":"f",)"
            R"("show_password":"x","password":"hash","email_is_verified":1,"email_verified_at":"e",)"
            R"("mobile":"m","email":"e","name":"n","slug":"sl","id":3})",
            R"({"status_code":200,"user":{"id":3,"slug":"sl","name":"n","email":"e","mobile":"m",)"
            R"("email_verified_at":"e","email_is_verified":true,"fcm_token":"f","profile":"p","city":"c",)"
            R"("state":"s","gender":"g","dob":"d","app_version":"v","status":"1","is_staff":0,"address":"A",)"
            R"("pin_code":"6","created_at":"c","updated_at":"u","otp_verify":"1","father_name":"F"},)"
            R"("message":null})");
        // An unset user is left out entirely, whereas an unset status_code or message is written
        // as null.
        addRecordRow("sign-in user unset", "User unset", "{}", R"({"status_code":null,"message":null})");
        addRecordRow("settings", "AppDetailsModel",
            R"({"data":{"firebase_server_key":"fsk","rozarpay_secret":"sec","default_pdf_icon":"dp",)"
            R"("default_course_thumbnail":"dc","default_subtopic_icon":"ds","screen_recording":"1",)"
            R"("app_link":"al","app_version":"av","rozarpay_key":"rk","support_mobile":"sm","address":"ad",)"
            R"("support_email":"se","whatsapp_link":"wl","twiter_link":"tl","youtube_link":"yl",)"
            R"("instagram_link":"il","facebook_link":"fl"}})",
            R"({"data":{"facebook_link":"fl","instagram_link":"il","youtube_link":"yl","twiter_link":"tl",)"
            R"("whatsapp_link":"wl","support_email":"se","address":"ad","support_mobile":"sm",)"
            R"("rozarpay_key":"rk","app_version":"av","app_link":"al","screen_recording":"1",)"
            R"("default_subtopic_icon":"ds","default_course_thumbnail":"dc","default_pdf_icon":"dp"}})");
        // The flat writer also leaves out support_mobile and screen_recording, which the nested
        // one writes. Links that were not sent come out as empty texts.
        addRecordRow("settings flat", "AppData",
            R"({"firebase_server_key":"fsk","rozarpay_secret":"sec","default_pdf_icon":"dp",)"
            R"("support_mobile":"sm","screen_recording":"1","rozarpay_key":"rk","facebook_link":"fl"})",
            R"({"facebook_link":"fl","instagram_link":"","youtube_link":"","twiter_link":"",)"
            R"("whatsapp_link":"","support_email":"","address":"","rozarpay_key":"rk","app_version":"",)"
            R"("app_link":"","default_subtopic_icon":"","default_course_thumbnail":"","default_pdf_icon":"dp"})");
        addRecordRow("splash", "SplashModel", R"({"image":"i","description":"d","title":"t","id":1})",
            R"({"id":1,"title":"t","description":"d","image":"i"})");
        // The reply's type and url are written as action_type and action_url, and action_id "5"
        // comes out as the number 5.
        addRecordRow("notification", "NotifyModel",
            R"({"open_count":2,"opened_at":"o","read_at":null,"is_read":1,"metadata":{"k":"v"},)"
            R"("url":"addr-a","type":"course","action_id":"5","date_time":"dt","short_desc":"sd",)"
            R"("title":"t","image":"i","id":9})",
            R"({"id":9,"image":"i","title":"t","short_desc":"sd","date_time":"dt","action_type":"course",)"
            R"("action_id":5,"action_url":"addr-a","metadata":{"k":"v"},"is_read":true,"read_at":null,)"
            R"("opened_at":"o","open_count":2})");
        // Metadata keys come first in their own order. The record's url replaces "old" in its
        // place, second, and the keys that metadata lacks follow at the end.
        addRecordRow("payload keeps metadata order", "Payload",
            R"({"id":9,"image":"i","action_type":"test","action_id":4,"url":"addr-a",)"
            R"("metadata":{"ref_id":"12","url":"old","test_id":"3"}})",
            R"({"ref_id":"12","url":"addr-a","test_id":"3","type":"test","screen":"test","id":"4",)"
            R"("notification_id":"9","image":"i"})");
    }
    void writes() { verifyWriteRow(views()); }

    void secretsNeverWritten()
    {
        // One reply carries the secrets of all the records, so the same text can be fed to each of
        // them.
        const Json reply = Json::parse(R"({"password":"p","show_password":"p","remember_token":"r","otp":"1",
            "rozarpay_secret":"s","firebase_server_key":"k","id":1})");
        User user;
        user.user = UserData::fromJson(reply);
        AppDetailsModel settings;
        settings.data = appdetailsmodel::Data::fromJson(reply);
        // The four outputs are joined so that a single search per key covers them.
        const std::string written = Profile::fromJson(reply).toJson().dump() + user.toJson().dump()
            + settings.toJson().dump() + AppData::fromJson(reply).toJson().dump();
        // Searching for password also catches show_password. The quotes around otp are needed
        // because otp_verify is a key that may be written.
        for (const char *key : { "password", "remember_token", "\"otp\"", "rozarpay_secret", "firebase_server_key" })
            QVERIFY2(written.find(key) == std::string::npos, key);
    }
};

// The class with Q_OBJECT is defined in a source file, so the moc output has to be included after
// it.
KESTOVAR_TEST(AccountRecordsTest)
#include "account_records_test.moc"
