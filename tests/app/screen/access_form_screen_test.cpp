// The access-form screen's submission against the recording fake: what it checks before sending, the
// multipart request it sends, how it reads the reply, and what it allows while a submission runs.

#include "layout_checks.h"
#include "phone_grab_scope.h"
#include "shell_fixture.h"
#include "test_helpers.h"
#include "test_registry.h"

#include "app/screen/access_forms/access_form_gate.h"
#include "app/screen/access_forms/access_form_gate_screen.h"
#include "app/screen/profile/account_widgets.h"
#include "app/theme/app_color.h"
#include "app/widget/kit/label.h"
#include "platform/pickers/fake_pickers.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QScrollArea>
#include <QTest>

namespace {

// Runs the access-form screen inside a real shell against a fake backend and a fake file picker.
// FormHost starts the gate as a coroutine, the scripted check reply makes it open the form, and
// the tests then type, pick, choose and submit through the widgets. What was sent is read from the
// recorded requests, with multipartParts splitting the body. The outcome is read from the notice,
// the screen's state, and two values on the host: how often the gate let the student on, and
// whether it has finished. A test has to wait for the screen before it uses the helpers that look
// inside it.
const QString kUnableToSubmit = QStringLiteral("Unable to submit details. Please try again.");
const QString kSubmitPath = QStringLiteral("/api/access-form/submit");

// Builds one form field as the check reply lists it. Only the dropdown passes options; the other
// fields get an empty array, so the key is present in each of them.
Json field(const char *key, const char *label, const char *type, bool required, Json options = Json::array())
{
    return Json { { "field_key", key }, { "label", label }, { "type", type }, { "is_required", required },
        { "options", options } };
}

// Name (required text), Photo (required image), City (optional text), Board (required dropdown),
// ID card (optional document): the uploads are drawn in their own section but checked in form order.
Json blockingForm(bool submitted = false)
{
    // form_id is null here while id is 5, and the submission is expected to carry 5 as
    // access_form_id, so this form also covers the case where only id has a value.
    return Json { { "form_id", nullptr }, { "id", 5 }, { "title", "Student details" },
        { "success_message", "Thanks, we will check it" }, { "submitted", submitted }, { "can_continue", false },
        { "fields",
            Json::array({ field("name", "Name", "text", true), field("photo", "Photo", "file_image", true),
                field("city", "City", "text", false), field("board", "Board", "dropdown", true, { "State", "CBSE" }),
                field("idcard", "ID card", "file_document", false) }) } };
}

// One part of a multipart body.
struct Part {
    // Header values are kept whole with the blanks around them trimmed, so a test can compare the
    // full disposition, name and filename included. contentType stays empty for a part without
    // that header.
    QByteArray disposition;
    QByteArray contentType;
    QByteArray body;
};

// Splits a recorded body at its boundary and returns the parts in the order sent. Without a
// boundary in the content type the list is empty, so a test that compares the part count fails
// there before it indexes into the list.
QList<Part> multipartParts(const RecordedRequest &request)
{
    QList<Part> parts;
    // The boundary may stand with or without quotes; the capture leaves the quotes out, since the
    // delimiter lines in the body carry none.
    static const QRegularExpression boundaryPattern(QStringLiteral("boundary=\"?([^\";]+)\"?"));
    const auto match = boundaryPattern.match(QString::fromLatin1(request.header("content-type")));
    if (!match.hasMatch())
        return parts;
    const QByteArray delimiter = "--" + match.captured(1).toLatin1();
    qsizetype pos = request.body.indexOf(delimiter);
    while (pos >= 0) {
        pos += delimiter.size();
        // Two dashes straight after the delimiter mark the closing one, so no part follows.
        if (request.body.mid(pos, 2) == "--")
            break;
        // Skips the line break after the delimiter, which puts pos on the first header of the
        // part.
        pos += 2;
        // The line break before a delimiter belongs to the delimiter and not to the part, so it is
        // searched for together with it. Line breaks inside a file's bytes therefore do not end
        // the part.
        const qsizetype next = request.body.indexOf("\r\n" + delimiter, pos);
        if (next < 0)
            break;
        const QByteArray chunk = request.body.mid(pos, next - pos);
        // The first empty line ends the headers. Everything after its four characters is the body,
        // even when the body holds empty lines of its own.
        const qsizetype split = chunk.indexOf("\r\n\r\n");
        Part part;
        // Splitting at the line feed leaves a carriage return at the end of each line, which
        // trimmed() removes. Names are lower-cased because header names ignore case.
        for (const QByteArray &line : chunk.left(split).split('\n')) {
            const qsizetype colon = line.indexOf(':');
            const QByteArray name = line.left(colon).trimmed().toLower();
            if (name == "content-disposition")
                part.disposition = line.mid(colon + 1).trimmed();
            else if (name == "content-type")
                part.contentType = line.mid(colon + 1).trimmed();
        }
        part.body = chunk.mid(split + 4);
        parts.append(part);
        // next points at the line break before the delimiter, so two further is the delimiter
        // itself, where the loop expects pos to be.
        pos = next + 2;
    }
    return parts;
}

// The test detail with the gate run over it; the check answers with the blocking form.
struct FormHost : ShellFixture {
    FakeFilePicker picker;
    // A count and not a flag, so that a callback run twice would show up as 2 where the tests
    // expect 1.
    int allowedCount = 0;
    // Set once the awaited gate has returned, whether or not the student was let on; allowedCount
    // tells the two apart.
    bool gateDone = false;

    // Sets up token, page and check reply before the gate starts, because the gate's request needs
    // all of them. The form passed in is the only one in the reply, so a test picks the starting
    // state through it.
    explicit FormHost(const Json &form = blockingForm())
    {
        storeToken(QStringLiteral("tok-9"));
        show(new QLabel(QStringLiteral("Test detail")), QStringLiteral("/detail"));
        backend.onJson("POST", "/api/access-form/check",
            envelope(200,
                Json { { "requires_form", true }, { "can_continue", false }, { "forms", Json::array({ form }) } }));
        // The lambda captures nothing and takes the host as a parameter. A coroutine keeps its
        // parameters in its own frame, whereas captures live in the lambda object, which is gone
        // when this constructor returns and the gate is still waiting.
        auto run = [](FormHost *host) -> QCoro::Task<> {
            auto gate = AccessFormGate::openIfAllowed(
                [host] { ++host->allowedCount; }, 42, QStringLiteral("test_series"), QStringLiteral("test"));
            co_await std::move(gate);
            host->gateDone = true;
        };
        // The returned task is dropped on purpose: a QCoro task starts at once and runs on without
        // its handle. The tests follow it through gateDone.
        run(this);
    }

    // Null whenever another page is on top, which is how the tests see that the form has closed.
    // The helpers that look up fields use the result directly, so they need the form to be open.
    AccessFormGateScreen *screen() const { return qobject_cast<AccessFormGateScreen *>(nav->currentPage()); }
    // Polls for up to five seconds. qWait runs the event loop between looks, which the gate needs
    // to receive the check reply and open its screen. The result goes to QVERIFY so that a test
    // stops here when no form appears.
    bool waitForScreen()
    {
        QElapsedTimer timer;
        timer.start();
        while (!screen() && timer.elapsed() < 5000)
            QTest::qWait(10);
        return screen() != nullptr;
    }
    QLineEdit *edit(const QString &key) const
    {
        return screen()->findChild<QLineEdit *>(QStringLiteral("field_") + key);
    }
    void type(const QString &key, const QString &text) const
    {
        QLineEdit *line = edit(key);
        QVERIFY(line);
        // With the old text selected, the first key typed replaces it, so a second call for the
        // same field does not append.
        line->selectAll();
        QTest::keyClicks(line, text);
    }
    void choose(const QString &key, int index) const
    {
        auto *combo = screen()->findChild<QComboBox *>(QStringLiteral("field_") + key);
        QVERIFY(combo);
        combo->setCurrentIndex(index);
        // setCurrentIndex does not emit activated, which Qt keeps for a choice made by the user,
        // so it is emitted by hand. This also covers choosing the index that is already current,
        // where setCurrentIndex changes nothing.
        emit combo->activated(index);
    }
    // Picks path for an upload field through the screen's own picker call.
    void pick(const QString &key, const QString &path)
    {
        // The answer has to be in place before the tap, as the tap is what makes the screen ask
        // the picker.
        picker.answer = path;
        clickWidget(screen()->findChild<QWidget *>(QStringLiteral("upload_") + key));
        // Waiting until the screen holds the path keeps picks in sequence: the next call cannot
        // change the answer while this one is still under way.
        QTRY_COMPARE(screen()->pickedPath(key), path);
    }
    // Null once the screen has closed, and also on the pending card, which has no submit button.
    // Tests use that to tell the card from the form.
    NavyCta *cta() const { return screen() ? screen()->findChild<NavyCta *>() : nullptr; }
    void submit() const { clickWidget(cta()); }
    // A file in the fixture's folder.
    QString file(const QString &name, const QByteArray &bytes) const
    {
        const QString path = dir.filePath(name);
        QFile out(path);
        if (out.open(QIODevice::WriteOnly))
            out.write(bytes);
        return path;
    }
    // Everything required answered, nothing optional.
    void fillRequired()
    {
        type(QStringLiteral("name"), QStringLiteral("Asha"));
        pick(QStringLiteral("photo"), file(QStringLiteral("me.png"), "png-bytes"));
        // Index 1 is CBSE: the options start at 0 with State, with no placeholder item in front.
        choose(QStringLiteral("board"), 1);
    }
};

} // namespace

class AccessFormScreenTest : public QObject
{
    Q_OBJECT
private slots:
    // The first missing required field in form order (not section order) names the notice, and
    // nothing is sent.
    void validatesInFormOrder_data()
    {
        // An empty name, false and -1 each mean that the field is left untouched; the test
        // performs only the steps that a row asks for.
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("photo");
        QTest::addColumn<int>("board");
        QTest::addColumn<QString>("notice");
        QTest::newRow("nothing") << QString() << false << -1 << QStringLiteral("Please enter Name");
        // Photo and board are answered here, so the notice can only come from the name: blanks
        // count as no answer.
        QTest::newRow("blanks only") << QStringLiteral("   ") << true << 0 << QStringLiteral("Please enter Name");
        // Photo and board are both missing. The screen draws uploads in a section of their own, so
        // a check that followed the drawing would not reliably name Photo first.
        QTest::newRow("upload before the dropdown")
            << QStringLiteral("Asha") << false << -1 << QStringLiteral("Please upload Photo");
        QTest::newRow("dropdown") << QStringLiteral("Asha") << true << -1 << QStringLiteral("Please enter Board");
    }
    void validatesInFormOrder()
    {
        QFETCH(QString, name);
        QFETCH(bool, photo);
        QFETCH(int, board);
        QFETCH(QString, notice);
        FormHost h;
        QVERIFY(h.waitForScreen());
        if (!name.isEmpty())
            h.type(QStringLiteral("name"), name);
        if (photo)
            h.pick(QStringLiteral("photo"), h.file(QStringLiteral("me.png"), "png"));
        if (board >= 0)
            h.choose(QStringLiteral("board"), board);
        h.submit();
        QVERIFY(h.waitForNotice(notice));
        QVERIFY(!h.screen()->busy());
        // Leaves time for a request that starts late; without the wait the check for no requests
        // could pass too early.
        QTest::qWait(100);
        QVERIFY(h.backend.requestsTo(kSubmitPath).isEmpty());
    }

    // Parts in order with the headers: ids, the trimmed answers without blanks, then every picked file
    // in the order its field first got one (a second pick replaces the first, keeping its place).
    void sendsThePartsInOrder()
    {
        FormHost h;
        h.backend.onJson(
            "POST", kSubmitPath, envelope(200, Json { { "can_continue", true } }, QStringLiteral("Welcome")));
        QVERIFY(h.waitForScreen());
        h.type(QStringLiteral("name"), QStringLiteral("  Asha Raman "));
        h.type(QStringLiteral("city"), QStringLiteral("   "));
        // The photo gets its first file before the ID card and its second one after it. The file
        // part must then carry me.png and still come before card.pdf.
        h.pick(QStringLiteral("photo"), h.file(QStringLiteral("first.png"), "first"));
        h.pick(QStringLiteral("idcard"), h.file(QStringLiteral("card.pdf"), "%PDF-card"));
        // The length is given because the bytes hold a zero, at which a plain C string would end:
        // 12 is 1 + 3 + 2 + 1 + 5. The line break and the zero check that file content is sent
        // unchanged.
        h.pick(QStringLiteral("photo"), h.file(QStringLiteral("me.png"), QByteArray("\x89PNG\r\n\0bytes", 12)));
        h.choose(QStringLiteral("board"), 0);
        // Three picks, three picker calls. The first was for the photo and offers images only; the
        // second was for the ID card, a document field, and offers PDF as well.
        QCOMPARE(h.picker.requests.size(), 3);
        QCOMPARE(h.picker.requests[0].extensions, QStringList({ "jpg", "jpeg", "png", "webp" }));
        QCOMPARE(h.picker.requests[1].extensions, QStringList({ "pdf", "jpg", "jpeg", "png", "webp" }));
        h.submit();
        QTRY_VERIFY(h.gateDone);

        const auto sent = h.backend.requestsTo(kSubmitPath);
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent[0].header("authorization"), QByteArray("Bearer tok-9"));
        QCOMPARE(sent[0].header("accept"), QByteArray("application/json"));
        QVERIFY(sent[0].header("content-type").startsWith("multipart/form-data"));
        const QList<Part> parts = multipartParts(sent[0]);
        // Four text parts and two files. City was typed as blanks and appears nowhere, neither as
        // a part nor in the answers.
        QCOMPARE(parts.size(), 6);
        const QList<QByteArray> names { "access_form_id", "package_type", "package_id", "answers" };
        // The package values are those given to openIfAllowed. The answers are compared as text,
        // so their order counts too: name before board, as in the form, with the name trimmed.
        const QList<QByteArray> values { "5", "test_series", "42", "{\"name\":\"Asha Raman\",\"board\":\"State\"}" };
        for (int i = 0; i < names.size(); ++i) {
            QCOMPARE(parts[i].disposition, "form-data; name=\"" + names[i] + "\"");
            QCOMPARE(parts[i].body, values[i]);
        }
        QCOMPARE(parts[4].disposition, QByteArray("form-data; name=\"files[photo]\"; filename=\"me.png\""));
        // The type is the generic one even for a .png, so it does not depend on the file's
        // extension.
        QCOMPARE(parts[4].contentType, QByteArray("application/octet-stream"));
        QCOMPARE(parts[4].body, QByteArray("\x89PNG\r\n\0bytes", 12));
        QCOMPARE(parts[5].disposition, QByteArray("form-data; name=\"files[idcard]\"; filename=\"card.pdf\""));
        QCOMPARE(parts[5].body, QByteArray("%PDF-card"));

        QVERIFY(h.waitForNotice(QStringLiteral("Welcome")));
        QCOMPARE(h.allowedCount, 1);
        QVERIFY(!h.screen());
    }

    // The reply decides: close with true, the pending copy, or a failure that keeps the form.
    void readsTheReply_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("outcome"); // "closed", "pending" or "kept"
        QTest::addColumn<QString>("notice");
        auto row = [](const char *name, const QByteArray &body, int status, const char *outcome,
                       const QString &notice) { QTest::newRow(name) << body << status << outcome << notice; };
        auto json = [](const Json &value) { return QByteArray::fromStdString(value.dump()); };
        row("may continue", json(envelope(200, Json { { "can_continue", true } }, QStringLiteral("Approved"))), 200,
            "closed", QStringLiteral("Approved"));
        // The reply carries its code as "200" and its flag as "1", both text, and still has to
        // count as accepted and allowed. It has no message, so the notice falls back to the form's
        // success_message.
        row("code and flag as text",
            json(Json { { "status_code", "200" }, { "data", Json { { "can_continue", "1" } } } }), 200, "closed",
            QStringLiteral("Thanks, we will check it"));
        row("accepted without continuing", json(envelope(200, Json { { "can_continue", false } })), 200, "pending",
            QStringLiteral("Thanks, we will check it"));
        // A page or any body that is no envelope accepted nothing, whatever its HTTP status.
        row("page that is not JSON", QByteArray("<html>ok</html>"), 200, "kept", kUnableToSubmit);
        // Valid JSON, but not an object, so there is no code to read and the submission counts as
        // failed.
        row("list instead of an envelope", QByteArray("[1]"), 200, "kept", kUnableToSubmit);
        row("accepted in a 201 body", json(envelope(200, nullptr, QStringLiteral("Queued"))), 201, "pending",
            QStringLiteral("Queued"));
        row("refused with a message", json(envelope(422, nullptr, QStringLiteral("Photo is unclear"))), 422, "kept",
            QStringLiteral("Photo is unclear"));
        // The code inside the body outranks the HTTP status: 403 in a 200 reply is a refusal, and
        // its message is shown.
        row("refused inside a 200", json(envelope(403, nullptr, QStringLiteral("Closed"))), 200, "kept",
            QStringLiteral("Closed"));
        row("server error without a message", json(Json { { "status" , false } }), 500, "kept", kUnableToSubmit);
    }
    void readsTheReply()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(QString, outcome);
        QFETCH(QString, notice);
        FormHost h;
        // Every row is served as application/json, the HTML page included, so that row has to be
        // recognised by its body and not by its content type.
        FakeResponse reply = FakeResponse::text(body, status, "application/json");
        h.backend.on("POST", kSubmitPath, reply);
        QVERIFY(h.waitForScreen());
        // Kept to check later that the same page is still on top and was not replaced by a new
        // one. It is not used in the closed case, where the screen has gone.
        AccessFormGateScreen *screen = h.screen();
        h.fillRequired();
        h.submit();
        QVERIFY(h.waitForNotice(notice));
        if (outcome == QLatin1String("closed")) {
            QTRY_VERIFY(h.gateDone);
            QCOMPARE(h.allowedCount, 1);
            return;
        }
        QTRY_VERIFY(!screen->busy());
        QCOMPARE(h.screen(), screen);
        QCOMPARE(h.allowedCount, 0);
        const QStringList texts = visibleTexts(screen);
        if (outcome == QLatin1String("pending")) {
            QVERIFY(screen->isPendingApproval());
            QVERIFY(texts.contains(QStringLiteral("Details submitted")));
            QVERIFY(!h.cta());
            QVERIFY(!texts.contains(QStringLiteral("YOUR DETAILS")));
        } else {
            // The answers and picks stay and the student can send again.
            QVERIFY(!screen->isPendingApproval());
            QCOMPARE(h.edit(QStringLiteral("name"))->text(), QStringLiteral("Asha"));
            QVERIFY(!screen->pickedPath(QStringLiteral("photo")).isEmpty());
            QVERIFY(h.cta()->reacts());
            h.submit();
            // A second recorded request proves that the button really works again, beyond merely
            // looking enabled.
            QTRY_COMPARE(h.backend.requestsTo(kSubmitPath).size(), 2);
        }
        // Back leaves without letting the student on.
        QVERIFY(h.nav->back());
        // Going back must also end the gate's coroutine; a gate left waiting would never set
        // gateDone.
        QTRY_VERIFY(h.gateDone);
        QCOMPARE(h.allowedCount, 0);
    }

    // While a submission runs the button ignores taps and the fields stay usable; leaving the screen
    // meanwhile is safe.
    void busyWhileSending()
    {
        FormHost h;
        FakeResponse held = FakeResponse::json(envelope(422, nullptr, QStringLiteral("Try later")), 422);
        // A held reply stays unanswered until releaseHeld, which freezes the submission while the
        // busy state is checked. It is a refusal, so the form stays open afterwards and can be
        // sent a second time.
        held.hold = true;
        h.backend.on("POST", kSubmitPath, held);
        QVERIFY(h.waitForScreen());
        h.fillRequired();
        h.submit();
        QTRY_COMPARE(h.backend.heldCount(), 1);
        QVERIFY(h.screen()->busy());
        QVERIFY(h.cta()->busy());
        QVERIFY(!h.cta()->reacts());
        // This tap must do nothing. The request count further down, still 1 after a wait, is what
        // shows it.
        h.submit();
        h.type(QStringLiteral("city"), QStringLiteral("Madurai"));
        QCOMPARE(h.edit(QStringLiteral("city"))->text(), QStringLiteral("Madurai"));
        QVERIFY(h.edit(QStringLiteral("name"))->isEnabled());
        h.pick(QStringLiteral("idcard"), h.file(QStringLiteral("card.pdf"), "pdf"));
        QTest::qWait(100);
        QCOMPARE(h.backend.requestsTo(kSubmitPath).size(), 1);
        h.backend.releaseHeld();
        QVERIFY(h.waitForNotice(QStringLiteral("Try later")));
        QTRY_VERIFY(!h.screen()->busy());
        QVERIFY(h.cta()->reacts());

        // Gone before the reply: nothing touches the closed screen.
        h.submit();
        QTRY_COMPARE(h.backend.heldCount(), 1);
        QVERIFY(h.nav->back());
        QTRY_VERIFY(h.gateDone);
        h.backend.releaseHeld();
        // Gives the released reply time to arrive after the screen has closed, so that a handler
        // still tied to the screen would run within this test.
        QTest::qWait(200);
        QCOMPARE(h.allowedCount, 0);
    }

    // A picked file that is gone by the time of sending fails the submission without a request.
    void unreadableFileFails()
    {
        FormHost h;
        // The backend would accept the form, so if a request went out after all the screen would
        // close. The failure can therefore only come from the missing file.
        h.backend.onJson("POST", kSubmitPath, envelope(200, Json { { "can_continue", true } }));
        QVERIFY(h.waitForScreen());
        h.fillRequired();
        QVERIFY(QFile::remove(h.screen()->pickedPath(QStringLiteral("photo"))));
        h.submit();
        QVERIFY(h.waitForNotice(kUnableToSubmit));
        QTRY_VERIFY(!h.screen()->busy());
        QVERIFY(h.backend.requestsTo(kSubmitPath).isEmpty());
        QCOMPARE(h.allowedCount, 0);
    }

    // Rebuilt after a pick under the app's style sheet, the form still lies on the screen's colour:
    // beside the footnote is the theme's background, not Qt's default grey.
    void keepsTheScreenColourAfterARebuild_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void keepsTheScreenColourAfterARebuild()
    {
        QFETCH(bool, dark);
        FormHost h;
        PhoneGrabScope scope(h.root.get(), dark);
        QVERIFY(h.waitForScreen());
        // The pick comes before the footnote is looked up, because the rebuild replaces the form's
        // labels and one found earlier could be gone.
        h.pick(QStringLiteral("photo"), h.file(QStringLiteral("me.png"), "png-bytes"));
        KitLabel *footnote = nullptr;
        for (KitLabel *label : h.screen()->findChildren<KitLabel *>()) {
            if (label->accessibleName().startsWith(QStringLiteral("Your name, mobile and email")))
                footnote = label;
        }
        QVERIFY(footnote);
        // The sample point lies 4 pixels left of the footnote, so the label needs more than that
        // to its left. Waiting also lets the rebuilt layout settle.
        QTRY_VERIFY(footnote->isVisible() && footnote->x() > 4);
        // Scrolls first and maps afterwards: scrolling moves the footnote, and the grab shows only
        // what is inside the visible area.
        h.screen()->findChild<QScrollArea *>()->ensureWidgetVisible(footnote);
        const QPoint beside = footnote->mapTo(h.screen(), QPoint(-4, footnote->height() / 2));
        const QImage picture = h.screen()->grab().toImage();
        // name() gives the colour as #rrggbb without alpha, so only the visible colour is
        // compared.
        QCOMPARE(picture.pixelColor(beside).name(), AppColor::screenBackground().name());
    }

    // A screen reader names every button of the form, the icon-only ones included, and passes over the
    // icons that only decorate.
    void everyButtonHasAName()
    {
        FormHost h;
        QVERIFY(h.waitForScreen());
        QTest::qWait(20);
        QVERIFY2(LayoutChecks::unnamedButtons(h.screen()).isEmpty(),
            qPrintable(LayoutChecks::unnamedButtons(h.screen()).join(QStringLiteral(", "))));
    }

    // Checked as submitted and awaiting approval: only the pending card, from the start.
    void opensOnThePendingCard()
    {
        // submitted is true while can_continue is false. With these two the screen opens on the
        // card and builds no form, so neither the button nor the name field can be found.
        FormHost h(blockingForm(true));
        QVERIFY(h.waitForScreen());
        QVERIFY2(LayoutChecks::unnamedButtons(h.screen()).isEmpty(),
            qPrintable(LayoutChecks::unnamedButtons(h.screen()).join(QStringLiteral(", "))));
        QVERIFY(h.screen()->isPendingApproval());
        const QStringList texts = visibleTexts(h.screen());
        QVERIFY(texts.contains(QStringLiteral("Details submitted")));
        QVERIFY(texts.contains(QStringLiteral("Student details")));
        QVERIFY(!h.cta());
        QVERIFY(!h.edit(QStringLiteral("name")));
    }
};

// The class is declared in a .cpp file, so the .moc include that follows is needed to bring in the
// meta-object code for its Q_OBJECT and slots.
KESTOVAR_TEST(AccessFormScreenTest)
#include "access_form_screen_test.moc"
