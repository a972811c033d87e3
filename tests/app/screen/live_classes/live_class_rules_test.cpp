// How a live class is read and shown (numbers, the live rule, status and schedule texts), the meeting
// web-client address built from a join link, its form encoding, and which join links open in the app.

#include "test_registry.h"

#include "app/screen/live_classes/live_class_rules.h"
#include "platform/json/json.h"

#include <QTest>

namespace {

// Takes raw JSON text so that a test row can tell true, 1 and "true" apart, which is what many of
// the rules here turn on.
_LiveClassItem read(const char *json)
{
    return _LiveClassItem::fromJson(Json::parse(json));
}

// Sets an environment variable for one scope.
struct EnvScope {
    QByteArray name;
    QByteArray previous;
    // qgetenv() gives an empty array both for an unset variable and for an empty one, so this flag
    // is needed to put back the right one of the two.
    bool had;
    // The old value and the flag are read in the initialiser list, before the body changes the
    // variable. An empty value means unset, so a test row can ask for the default with "".
    EnvScope(const char *variable, const QString &value)
        : name(variable)
        , previous(qgetenv(variable))
        , had(qEnvironmentVariableIsSet(variable))
    {
        if (value.isEmpty())
            qunsetenv(variable);
        else
            qputenv(variable, value.toUtf8());
    }
    // Runs on every way out of the scope, including the early return of a failed QCOMPARE, so one
    // failing row cannot change the setting for the next.
    ~EnvScope()
    {
        if (had)
            qputenv(name.constData(), previous);
        else
            qunsetenv(name.constData());
    }
};

} // namespace

// Data-driven checks of pure rules: no widget, backend or fixture is involved. Each _data()
// function feeds the test of the same name, and apart from meetingHost, which sets an environment
// variable, a row depends on nothing but its own columns.
class LiveClassRulesTest : public QObject
{
    Q_OBJECT
private slots:
    // The first column is JSON text, so the inner quotes matter: 45 is a number while "\"-3\"" is
    // a string. An expected 60 means the value was refused and the fallback used.
    void asInt_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<qint64>("expected");
        QTest::newRow("integer") << "45" << qint64(45);
        QTest::newRow("negative text") << "\"-3\"" << qint64(-3);
        QTest::newRow("text with spaces") << "\" 90 \"" << qint64(90);
        // A real number is refused, not rounded or cut to 45.
        QTest::newRow("real with fraction") << "45.5" << qint64(60);
        // Even a real with no fraction falls back: 90.0 gives 60, while the integer or the text 90
        // would give 90.
        QTest::newRow("whole real") << "90.0" << qint64(60);
        QTest::newRow("word") << "\"abc\"" << qint64(60);
        QTest::newRow("hex text") << "\"0x10\"" << qint64(60);
        QTest::newRow("boolean") << "true" << qint64(60);
        QTest::newRow("null") << "null" << qint64(60);
        // Twenty digits exceed the largest signed 64-bit value, which has nineteen. The result is
        // the fallback, not a wrapped or clamped number.
        QTest::newRow("too long for 64 bits") << "\"99999999999999999999\"" << qint64(60);
    }
    void asInt()
    {
        QFETCH(QString, json);
        QFETCH(qint64, expected);
        QCOMPARE(_LiveClassItem::_asInt(Json::parse(json.toStdString()), 60), expected);
        // The duration reads with the same rule and its fallback of 60.
        QCOMPARE(read(("{\"duration_minutes\": " + json.toStdString() + "}").c_str()).durationMinutes, expected);
    }

    // A class is live if is_live_now is the boolean true or if the status is exactly "live". The
    // label comes from the status alone, so the two columns can disagree.
    void liveRule_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<bool>("live");
        QTest::addColumn<QString>("label");
        // The flag makes the class live, yet the label still reads "Scheduled" because the status
        // does.
        QTest::newRow("flag") << "{\"is_live_now\": true, \"status\": \"scheduled\"}" << true << "Scheduled";
        QTest::newRow("status live") << "{\"is_live_now\": false, \"status\": \"live\"}" << true << "Live";
        // The comparison is case-sensitive: "Live" gives the same label as "live" but does not
        // make the class live.
        QTest::newRow("status Live") << "{\"is_live_now\": false, \"status\": \"Live\"}" << false << "Live";
        QTest::newRow("flag as 1") << "{\"is_live_now\": 1}" << false << "Scheduled";
        QTest::newRow("flag as text") << "{\"is_live_now\": \"true\", \"status\": \"completed\"}" << false << "Completed";
        QTest::newRow("status blank") << "{\"status\": \"  \"}" << false << "Scheduled";
        // Only the first letter is raised, so "in progress" becomes "In progress" and not "In
        // Progress".
        QTest::newRow("status words") << "{\"status\": \"in progress\"}" << false << "In progress";
    }
    void liveRule()
    {
        QFETCH(QString, json);
        QFETCH(bool, live);
        QFETCH(QString, label);
        const _LiveClassItem item = read(json.toUtf8().constData());
        QCOMPARE(item.isLive(), live);
        QCOMPARE(item.statusLabel(), label);
    }

    void statusLabelOfAnEmptyStatus()
    {
        // Built directly, not through fromJson(), which would have filled in "scheduled" for the
        // missing status.
        _LiveClassItem item;
        QCOMPARE(item.statusLabel(), QStringLiteral("Scheduled"));
    }

    // Joining needs the JSON boolean true. Numbers and texts that look true are refused, and so is
    // a missing key, so an oddly typed reply never opens a class.
    void canJoinOnlyForTrue()
    {
        QVERIFY(read("{\"can_join\": true}").canJoin);
        QVERIFY(!read("{\"can_join\": 1}").canJoin);
        QVERIFY(!read("{\"can_join\": \"true\"}").canJoin);
        QVERIFY(!read("{\"can_join\": \"1\"}").canJoin);
        QVERIFY(!read("{}").canJoin);
    }

    void texts()
    {
        // One row with several odd types: the id is text and is read as a number, the meeting id
        // is a number and is read as text, and a title of spaces counts as missing.
        const _LiveClassItem blank = read("{\"id\": \"12\", \"title\": \"   \", \"meeting_id\": 8123, "
                                          "\"description\": \"<p>A &amp; B</p>\\n<br/>  &amp;lt;tag&gt; &#39;x&#39;&nbsp;\"}");
        QCOMPARE(blank.id, 12);
        QCOMPARE(blank.title, QStringLiteral("Live Class"));
        QCOMPARE(blank.meetingId, QStringLiteral("8123"));
        // The order of the cleaning steps shows here. Tags go before entities are decoded, or the
        // decoded <tag> would be removed too. The ampersand is decoded before the angle brackets,
        // so &amp;lt; becomes &lt; and then <. The line break and the spaces around <br/> shrink
        // to one space, and the closing &nbsp; stays as a space at the end.
        QCOMPARE(blank.description, QStringLiteral("A & B <tag> 'x' "));
        // An empty object is valid input and gives usable defaults for each field checked here.
        const _LiveClassItem empty = read("{}");
        QCOMPARE(empty.id, 0);
        QCOMPARE(empty.durationMinutes, 60);
        QCOMPARE(empty.description, QString());
        QCOMPARE(empty.status, QStringLiteral("scheduled"));
    }

    // Dates read as day-month-year with a 12-hour clock: the hour has no leading zero, the minutes
    // do.
    void schedule_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("expected");
        // Hour 0 is shown as 12 AM and hour 12 as 12 PM, the two places where taking the hour
        // modulo 12 would print 0.
        QTest::newRow("after midnight") << "{\"starts_at\": \"2025-03-07T00:30:00\"}" << "07-03-2025, 12:30 AM";
        QTest::newRow("noon") << "{\"starts_at\": \"2025-03-07T12:00:00\"}" << "07-03-2025, 12:00 PM";
        QTest::newRow("evening, space form") << "{\"starts_at\": \" 2025-03-07 18:05:00 \"}" << "07-03-2025, 6:05 PM";
        QTest::newRow("last minute") << "{\"starts_at\": \"2025-12-31T23:59:00\"}" << "31-12-2025, 11:59 PM";
        // The timezone is only a fallback text. Once starts_at can be read it is neither shown nor
        // used to shift the time.
        QTest::newRow("zone text not shown") << "{\"starts_at\": \"2025-03-07T09:05:00\", \"timezone\": \"IST\"}"
                                             << "07-03-2025, 9:05 AM";
        // With no readable date the timezone text takes its place, trimmed. The fixed sentence in
        // the next rows appears only when that is missing or blank as well.
        QTest::newRow("unreadable, timezone") << "{\"starts_at\": \"soon\", \"timezone\": \" Every Sunday \"}"
                                              << "Every Sunday";
        QTest::newRow("none") << "{\"starts_at\": null}" << "Schedule will be updated";
        QTest::newRow("blank") << "{\"starts_at\": \"  \", \"timezone\": \"\"}" << "Schedule will be updated";
    }
    void schedule()
    {
        QFETCH(QString, json);
        QFETCH(QString, expected);
        QCOMPARE(read(json.toUtf8().constData()).scheduleText(), expected);
    }

    // A space becomes a plus and a real plus becomes %2B, so the two stay apart when the query is
    // read back.
    void formEncoder_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("space") << "Asha K" << "Asha+K";
        QTest::newRow("unreserved") << "a-b.c_d~e09" << "a-b.c_d~e09";
        QTest::newRow("base64 signs") << "w78/Pg==+" << "w78%2FPg%3D%3D%2B";
        // The percent sign is itself encoded to %25, so text that already looks encoded is encoded
        // again rather than passed through.
        QTest::newRow("others") << "*!'()&?#%" << "%2A%21%27%28%29%26%3F%23%25";
        // Encoding works on the UTF-8 bytes: U+0101 is the two bytes C4 81, hence two escapes for
        // one letter.
        QTest::newRow("utf-8") << QStringLiteral("Priy\u0101") << "Priy%C4%81";
        QTest::newRow("empty") << "" << "";
    }
    void formEncoder()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(LiveClassRules::formEncode(text), expected);
    }

    // The address becomes /wc/<id>/join with the query rebuilt: uname is the name form-encoded, un
    // is the Base64 of its UTF-8 bytes, then encoded as well. "Asha K" has six bytes and needs no
    // padding, while "Ravi" has four and ends in ==, seen as %3D%3D.
    void webClientAddress_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("meetingId");
        QTest::addColumn<QString>("passcode");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        QTest::newRow("join link") << "https://us05web.zoom.us/j/123456" << "123456" << "" << "Asha K"
                                   << "https://us05web.zoom.us/wc/123456/join?uname=Asha+K&un=QXNoYSBL&prefer=1";
        QTest::newRow("link passcode kept") << " https://zoom.us/j/99?pwd=abc " << "99" << "" << "Ravi"
                                            << "https://zoom.us/wc/99/join?pwd=abc&uname=Ravi&un=UmF2aQ%3D%3D&prefer=1";
        // A passcode from the reply replaces the one in the link at the same place in the query.
        // With an empty passcode, as in the row before, the link's own pwd is left alone.
        QTest::newRow("reply passcode wins") << "https://zoom.us/j/99?pwd=abc" << "99" << "x y" << "Ravi"
                                             << "https://zoom.us/wc/99/join?pwd=x+y&uname=Ravi&un=UmF2aQ%3D%3D&prefer=1";
        // A repeated key keeps its first position and its last value, so a=1&b=2&a=3 becomes
        // a=3&b=2. The old uname is overwritten where it stands, missing keys are appended, and
        // the fragment stays last. The given id 77 wins over the 5 in the path. The name's bytes
        // C3 BF 3F 3E were picked to give a slash and padding in Base64.
        QTest::newRow("repeated keys, fragment")
            << "https://zoom.us/j/5?a=1&b=2&a=3&uname=old#top" << "77" << "p" << QStringLiteral("\u00ff?>")
            << "https://zoom.us/wc/77/join?a=3&b=2&uname=%C3%BF%3F%3E&pwd=p&un=w78%2FPg%3D%3D&prefer=1#top";
        // With no id given, the one in the path is used. The plus in x=a+b is read as a space and
        // written back as a plus; taken literally it would have come out as %2B.
        QTest::newRow("id from j path") << "https://zoom.us/j/4455?x=a+b" << "" << "" << "A"
                                        << "https://zoom.us/wc/4455/join?x=a+b&uname=A&un=QQ%3D%3D&prefer=1";
        // Scheme and port are kept, and whatever follows the id in the path is replaced by join.
        QTest::newRow("id from wc path") << "http://zoom.localhost:8787/wc/777/start" << "" << "" << "A"
                                         << "http://zoom.localhost:8787/wc/777/join?uname=A&un=QQ%3D%3D&prefer=1";
        // Without an id no client address can be built, so the link comes back as it was. The next
        // two rows do the same for another host and for text that is no valid URL.
        QTest::newRow("no id anywhere") << "https://zoom.us/meeting" << "" << "" << "A" << "https://zoom.us/meeting";
        QTest::newRow("not the meeting service") << "https://meet.example.com/j/5" << "5" << "" << "A"
                                                 << "https://meet.example.com/j/5";
        QTest::newRow("does not parse") << "http://[bad" << "5" << "" << "A" << "http://[bad";
    }
    void webClientAddress()
    {
        QFETCH(QString, link);
        QFETCH(QString, meetingId);
        QFETCH(QString, passcode);
        QFETCH(QString, name);
        QFETCH(QString, expected);
        QCOMPARE(LiveClassRules::_zoomWebClientUrl(link, meetingId, passcode, name), expected);
    }

    // The id is the path segment after j or wc. Another leading segment, or a j with nothing after
    // it, gives an empty string.
    void meetingIdFromUrl()
    {
        QCOMPARE(LiveClassRules::_meetingIdFromUrl(QUrl(QStringLiteral("https://zoom.us/j/123"))), QStringLiteral("123"));
        QCOMPARE(LiveClassRules::_meetingIdFromUrl(QUrl(QStringLiteral("https://zoom.us/wc/123/join"))), QStringLiteral("123"));
        QCOMPARE(LiveClassRules::_meetingIdFromUrl(QUrl(QStringLiteral("https://zoom.us/s/123"))), QString());
        QCOMPARE(LiveClassRules::_meetingIdFromUrl(QUrl(QStringLiteral("https://zoom.us/j"))), QString());
    }

    // The query carries the passcode and the student's name, so it is cut off together with the
    // fragment.
    void redactedDropsQuery()
    {
        QCOMPARE(LiveClassRules::redacted(QUrl(QStringLiteral("https://zoom.us/wc/1/join?pwd=s&uname=Asha#x"))),
            QStringLiteral("https://zoom.us/wc/1/join"));
    }

    // An empty domain column leaves the override unset, so the built-in meeting domain applies.
    // The last column tells whether the link opens in the app.
    void meetingHost_data()
    {
        QTest::addColumn<QString>("domain");
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("inApp");
        QTest::newRow("domain") << "" << "https://zoom.us/j/1" << true;
        QTest::newRow("sub-domain, any case") << "" << "https://US05WEB.Zoom.us/j/1" << true;
        QTest::newRow("http") << "" << "http://zoom.us/j/1" << false;
        // The host must equal the domain or end in a dot followed by it. Finding the name at the
        // start, inside a longer label or as the end of another name is not enough.
        QTest::newRow("look-alike suffix") << "" << "https://zoom.us.evil.example/j/1" << false;
        QTest::newRow("look-alike prefix") << "" << "https://notzoom.us/j/1" << false;
        QTest::newRow("contains the name") << "" << "https://zoom.example.com/j/1" << false;
        QTest::newRow("user info") << "" << "https://me@zoom.us/j/1" << false;
        QTest::newRow("other scheme") << "" << "zoommtg://zoom.us/join?confno=1" << false;
        // Plain http is accepted only together with a loopback override; the row "http" above
        // shows it refused for the real domain.
        QTest::newRow("loopback domain over http") << "zoom.localhost" << "http://zoom.localhost:8787/j/1" << true;
        QTest::newRow("loopback domain over https") << "zoom.localhost" << "https://a.zoom.localhost/j/1" << true;
        // A loopback override replaces the built-in domain instead of adding to it, so the real
        // one no longer matches.
        QTest::newRow("loopback domain, real one refused") << "zoom.localhost" << "https://zoom.us/j/1" << false;
        // An override outside loopback has no effect at all: its own host is refused, and the next
        // row shows the built-in domain still in force.
        QTest::newRow("override not loopback: ignored") << "zoom.evil.example" << "https://zoom.evil.example/j/1" << false;
        QTest::newRow("override not loopback: build setting stays") << "zoom.evil.example" << "https://zoom.us/j/1" << true;
    }
    void meetingHost()
    {
        QFETCH(QString, domain);
        QFETCH(QString, link);
        QFETCH(bool, inApp);
        // Must stand before the check, which reads the variable at the time of the call. The
        // object has to be named, since a temporary would restore the variable at once.
        EnvScope scope("KESTOVAR_MEETING_DOMAIN", domain);
        QCOMPARE(MeetingDomain::isMeetingLink(QUrl(link)), inApp);
    }
};

KESTOVAR_TEST(LiveClassRulesTest)
#include "live_class_rules_test.moc"
