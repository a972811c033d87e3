// The access-form gate against the recording fake: what it sends, and when it lets the student on.

#include "shell_fixture.h"
#include "test_helpers.h"
#include "test_registry.h"

#include "app/screen/access_forms/access_form_gate.h"
#include "app/screen/access_forms/access_form_gate_screen.h"

#include <QLabel>
#include <QTest>

namespace {

// Expected word for word both when the package id is not positive and when a refusal carries no
// message of its own.
const QString kUnable = QStringLiteral("Unable to verify required details. Please try again.");

// Builds one entry of the reply's forms list. With canContinue false the form blocks, which is
// what makes the gate show it.
Json form(qint64 id, const char *title, bool canContinue)
{
    return Json { { "form_id", id }, { "title", title }, { "can_continue", canContinue },
        { "fields",
            Json::array({ Json { { "label", "Photo" }, { "field_key", "photo" }, { "type", "file_image" } } }) } };
}

// A started gate call and what it did.
struct GateRun {
    // A count and not a flag, so a callback that fires twice fails the comparison with 1.
    int allowedCount = 0;
    // Set once the gate call has returned. Tests wait for it before reading allowedCount, since a
    // count of 0 proves nothing while the gate still runs.
    bool done = false;
};

// Returns as soon as the gate first suspends, so run must stay alive until done is set.
void startGate(GateRun &run, qint64 packageId, const QString &type = QStringLiteral("test_series"),
    const QString &scope = QStringLiteral("package"))
{
    // The lambda captures nothing because its closure is gone when startGate returns, while the
    // coroutine may still be suspended. Parameters are copied into the coroutine frame, so the
    // strings are taken by value and run as a pointer.
    auto wrapper = [](GateRun *run, qint64 id, QString type, QString scope) -> QCoro::Task<> {
        auto gate = AccessFormGate::openIfAllowed([run] { ++run->allowedCount; }, id, type, scope);
        co_await std::move(gate);
        run->done = true;
    };
    // Dropping the returned task does not cancel the coroutine; QCoro lets it run to its end.
    wrapper(&run, packageId, type, scope);
}

struct GateHost : ShellFixture {
    GateHost()
    {
        storeToken(QStringLiteral("tok-9"));
        show(new QLabel(QStringLiteral("Test detail")), QStringLiteral("/detail"));
    }
    // Null while the current page is something else, such as the plain label shown at the start.
    AccessFormGateScreen *screen() const { return qobject_cast<AccessFormGateScreen *>(nav->currentPage()); }
};

} // namespace

// Qt Test runs each private slot as a test and feeds it the rows of the slot with the same name
// plus _data. Q_OBJECT in a .cpp file also needs the .moc include at the end.
class AccessFormGateTest : public QObject
{
    Q_OBJECT
private slots:
    void refusesWithoutPackage_data()
    {
        QTest::addColumn<qint64>("packageId");
        QTest::newRow("zero") << qint64(0);
        QTest::newRow("negative") << qint64(-4);
    }
    void refusesWithoutPackage()
    {
        QFETCH(qint64, packageId);
        GateHost h;
        GateRun run;
        startGate(run, packageId);
        QTRY_VERIFY(run.done);
        QVERIFY(h.waitForNotice(kUnable));
        QCOMPARE(run.allowedCount, 0);
        // The refusal comes before any network traffic, so the backend must have seen no check at
        // all.
        QVERIFY(h.backend.requestsTo(QStringLiteral("/api/access-form/check")).isEmpty());
    }

    void sendsTheCheckWithTheBearerToken()
    {
        GateHost h;
        // can_continue is false here, yet the student goes on, because no form is required.
        h.backend.onJson("POST", "/api/access-form/check",
            envelope(200, Json { { "requires_form", false }, { "can_continue", false } }));
        GateRun run;
        startGate(run, 42, QStringLiteral("test_series"), QStringLiteral("test"));
        QTRY_VERIFY(run.done);
        QCOMPARE(run.allowedCount, 1);
        const auto sent = h.backend.requestsTo(QStringLiteral("/api/access-form/check"));
        QCOMPARE(sent.size(), 1);
        // Compared byte for byte, so key order counts: package_type comes before package_id, which
        // sorted keys would reverse.
        QCOMPARE(sent[0].body, QByteArray(R"({"package_type":"test_series","package_id":42,"trigger_scope":"test"})"));
        QCOMPARE(sent[0].header("authorization"), QByteArray("Bearer tok-9"));
        QVERIFY(sent[0].header("content-type").startsWith("application/json"));
    }

    // Replies that end the gate without a form: whether the student goes on, and the notice.
    void decidesWithoutAForm_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("allowed");
        QTest::addColumn<QString>("notice");
        // Replies travel as bytes, a type QTest columns take without registration, and are parsed
        // again in the test. An empty notice means that none may appear.
        auto row = [](const char *name, const Json &reply, bool allowed, const QString &notice = {}) {
            QTest::newRow(name) << QByteArray::fromStdString(reply.dump()) << allowed << notice;
        };
        // A blocking form, so rows that pass with it show that the other reply fields decided.
        const Json oneForm = Json::array({ form(3, "Photo check", false) });
        row("refused with message", envelope(403, nullptr, QStringLiteral("Blocked for now")), false,
            QStringLiteral("Blocked for now"));
        row("refused without message", envelope(500), false, kUnable);
        row("code as text", Json { { "status_code", "200" }, { "data", Json { { "requires_form", false } } } }, true);
        // "ok" gives no number, so the code counts as 200, and null data then asks for no form.
        row("code unreadable falls back to 200", Json { { "status_code", "ok" }, { "data", nullptr } }, true);
        row("may continue although a form is required",
            envelope(200, Json { { "requires_form", true }, { "can_continue", true }, { "forms", oneForm } }), true);
        row("required but no forms", envelope(200, Json { { "requires_form", "yes" }, { "forms", Json::array() } }),
            true);
        row("required but forms not a list", envelope(200, Json { { "requires_form", 1 }, { "forms", "x" } }), true);
        // "maybe" does not count as true, so even a blocking form is not shown.
        row("requires_form as other text", envelope(200, Json { { "requires_form", "maybe" }, { "forms", oneForm } }),
            true);
    }
    void decidesWithoutAForm()
    {
        QFETCH(QByteArray, reply);
        QFETCH(bool, allowed);
        QFETCH(QString, notice);
        GateHost h;
        h.backend.on("POST", "/api/access-form/check", FakeResponse::json(Json::parse(reply.toStdString())));
        GateRun run;
        startGate(run, 7);
        QTRY_VERIFY(run.done);
        QCOMPARE(run.allowedCount, allowed ? 1 : 0);
        QVERIFY(!h.screen());
        if (!notice.isEmpty())
            QVERIFY(h.waitForNotice(notice));
        else
            QCOMPARE(h.notice(), QString());
    }

    // " TRUE " counts as true despite its spaces and capitals. Of the three entries, form 1 may
    // continue and 12 is not an object, so form 2 is shown.
    void showsTheBlockingFormAndStaysOnBack()
    {
        GateHost h;
        h.backend.onJson("POST", "/api/access-form/check",
            envelope(200,
                Json { { "requires_form", " TRUE " }, { "can_continue", false },
                    { "forms", Json::array({ form(1, "Open form", true), 12, form(2, "Blocking form", false) }) } }));
        GateRun run;
        startGate(run, 7);
        QTRY_VERIFY(h.screen());
        QCOMPARE(h.screen()->form().title, QStringLiteral("Blocking form"));
        QCOMPARE(h.screen()->form().form_id, qint64(2));
        // The gate call stays suspended while its form is open; going back ends it without calling
        // the callback.
        QVERIFY(!run.done);
        QVERIFY(h.nav->back());
        QTRY_VERIFY(run.done);
        QCOMPARE(run.allowedCount, 0);
        // Gives a late notice time to appear; checking at once could pass too early.
        QTest::qWait(50);
        QCOMPARE(h.notice(), QString());
    }

    // The expected -1 is the fallback handed to _intValue. A real number is cut, 7.9 to 7, but the
    // text "5.5" is not a whole number and gives the fallback.
    void readsCodesLeniently_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<qint64>("expected");
        QTest::newRow("integer") << QByteArray("403") << qint64(403);
        QTest::newRow("real truncated") << QByteArray("7.9") << qint64(7);
        QTest::newRow("text") << QByteArray("\"200\"") << qint64(200);
        QTest::newRow("text with fraction") << QByteArray("\"5.5\"") << qint64(-1);
        QTest::newRow("null") << QByteArray("null") << qint64(-1);
        QTest::newRow("word") << QByteArray("\"ok\"") << qint64(-1);
    }
    void readsCodesLeniently()
    {
        QFETCH(QByteArray, value);
        QFETCH(qint64, expected);
        QCOMPARE(AccessFormGate::_intValue(Json::parse(value.toStdString()), -1), expected);
    }

    // Valid JSON that is not an object and text that is not JSON both give an empty object, with
    // no exception reaching the caller.
    void decodesOnlyObjects()
    {
        QVERIFY(AccessFormGate::_decodedMap("{\"a\":1}") == Json({ { "a", 1 } }));
        QVERIFY(AccessFormGate::_decodedMap("[1,2]") == Json::object());
        QVERIFY(AccessFormGate::_decodedMap("<html>") == Json::object());
    }
};

KESTOVAR_TEST(AccessFormGateTest)
#include "access_form_gate_test.moc"
