/*
 * Exercises the date, file and image pickers without a person at the screen. The calendar is
 * driven through real widgets: a coroutine awaits the dialog and stores the answer while the test
 * clicks buttons between turns of the event loop. The image picker gets its path from a fake file
 * picker that replaces the global one for as long as it lives, so each fake sits in its own block.
 * The files it offers are made on the spot, with names that contradict their content.
 */
#include "test_helpers.h"
#include "test_registry.h"

#include "platform/pickers/date_picker.h"
#include "platform/pickers/fake_pickers.h"
#include "platform/pickers/file_picker.h"
#include "platform/pickers/image_picker.h"
#include "platform/navigation/navigator.h"

#include <QCalendarWidget>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>
#include <QPushButton>
#include <QTest>

namespace {

// Hidden buttons are passed over, so one left in the tree with the same text is not clicked by
// mistake. Returns null when nothing matches, so callers first wait for the dialog to open.
QPushButton *button(QWidget *root, const QString &text)
{
    for (QPushButton *candidate : root->findChildren<QPushButton *>()) {
        if (candidate->text() == text && candidate->isVisible())
            return candidate;
    }
    return nullptr;
}

// Parameters live in the coroutine's frame, so the await outlives this call's statement.
QCoro::Task<> pickInto(DatePickerRequest request, std::optional<std::optional<QDate>> *answer)
{
    // The two optionals mean different things: the outer one is empty until the dialog has
    // answered, the inner one is empty when the answer is "no date". The pointer must stay valid
    // until the await is over.
    auto task = DatePicker::instance()->pickDate(std::move(request));
    *answer = co_await std::move(task);
}

} // namespace

class PickersTest : public QObject
{
    Q_OBJECT
private slots:
    void nameFilter()
    {
        // Three spellings of an extension give one pattern form: "jpg" becomes *.jpg, ".jpeg" does
        // not gain a second dot, and " png " loses its spaces.
        QCOMPARE(FilePicker::nameFilter({ "jpg", ".jpeg", " png " }), QStringLiteral("Files (*.jpg *.jpeg *.png)"));
        QCOMPARE(FilePicker::nameFilter({}), QStringLiteral("All files (*)"));
    }

    // The calendar is a dialog route: the caller awaits it while the event loop runs on.
    void calendarDialog()
    {
        QWidget root;
        root.resize(900, 700);
        root.show();
        Navigator navigator(&root);
        navigator.push(new QWidget, QStringLiteral("/Home"));

        DatePickerRequest request;
        request.first = QDate(1956, 1, 1);
        request.initial = QDate(2006, 1, 1);
        request.last = QDate(2016, 1, 1);
        bool framed = false;
        // Replaces the dialog's look: it receives the ready-made calendar and action buttons and
        // returns the panel holding them. Capturing framed by reference is fine because the flag
        // lives as long as the test function.
        request.frame = [&framed](const QString &title, QWidget *calendar, const QList<QPushButton *> &actions) {
            framed = true;
            auto *panel = new QWidget;
            panel->setAccessibleName(title);
            calendar->setParent(panel);
            for (QPushButton *action : actions)
                action->setParent(panel);
            // The panel has no layout, so the two buttons are placed by hand, side by side below
            // the calendar; otherwise they would lie on top of each other.
            actions[0]->move(0, 260);
            actions[1]->move(100, 260);
            panel->setMinimumSize(340, 300);
            return panel;
        };

        // OK answers the selected date.
        std::optional<std::optional<QDate>> answer;
        // The request is copied into the coroutine, so the same one can be changed and used again
        // for the later dialogs.
        auto running = pickInto(request, &answer);
        QTRY_VERIFY(navigator.isDialogOpen());
        QVERIFY(framed);
        auto *calendar = root.findChild<QCalendarWidget *>(QStringLiteral("datePickerCalendar"));
        QVERIFY(calendar);
        QCOMPARE(calendar->minimumDate(), request.first);
        QCOMPARE(calendar->maximumDate(), request.last);
        QCOMPARE(calendar->selectedDate(), request.initial);
        calendar->setSelectedDate(QDate(2004, 3, 5));
        button(&root, QStringLiteral("OK"))->click();
        QTRY_VERIFY(answer.has_value());
        QCOMPARE(*answer, std::optional<QDate>(QDate(2004, 3, 5)));
        QVERIFY(!navigator.isDialogOpen());

        // Cancel and going back answer nothing.
        answer.reset();
        // With no frame function the dialog falls back to its own arrangement, so the Cancel and
        // back cases cover that path too.
        request.frame = {};
        auto cancelled = pickInto(request, &answer);
        QTRY_VERIFY(navigator.isDialogOpen());
        button(&root, QStringLiteral("Cancel"))->click();
        QTRY_VERIFY(answer.has_value());
        // Answered, but with no date: the outer optional holds a value and the inner one is empty.
        QCOMPARE(*answer, std::optional<QDate>());

        answer.reset();
        auto dismissed = pickInto(request, &answer);
        QTRY_VERIFY(navigator.isDialogOpen());
        // Going back closes the dialog without any button, and the awaiting coroutine must still
        // be resumed, not left hanging.
        QVERIFY(navigator.back());
        QTRY_VERIFY(answer.has_value());
        QCOMPARE(*answer, std::optional<QDate>());
    }

    // A photo is judged by its content: a text file named as a picture is refused with a clear
    // message, a picture named as text is taken (re-encoded as JPEG).
    void picturesAreCheckedByContent()
    {
        QTemporaryDir dir;
        const QString fake = dir.filePath(QStringLiteral("x.png"));
        QFile text(fake);
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("not a picture at all\n");
        text.close();
        const QString real = dir.filePath(QStringLiteral("photo.txt"));
        QImage picture(40, 20, QImage::Format_RGB32);
        picture.fill(Qt::darkGreen);
        // The format is named explicitly because QImage would otherwise choose it from the file
        // suffix, and .txt stands for no image format.
        QVERIFY(picture.save(real, "PNG"));
        QtImagePicker picker;
        {
            // Creating the fake is enough to install it, so the image picker is handed this path
            // without being told about the fake.
            FakeFilePicker files(fake);
            QString error;
            try {
                runTask(picker.pickImage(80, 800));
            } catch (const std::exception &failure) {
                // The refusal comes as an exception whose text is the user's message; if nothing
                // were thrown, error would stay empty and the comparison would fail.
                error = QString::fromUtf8(failure.what());
            }
            QCOMPARE(error, QString::fromUtf8(kNotAPicture));
        }
        {
            FakeFilePicker files(real);
            const auto picked = runTask(picker.pickImage(80, 800));
            QVERIFY(picked && *picked);
            // The result must be a different file: the original is a PNG, while the picked one is
            // read back as JPEG.
            QVERIFY(**picked != real);
            QCOMPARE(QImageReader(**picked).format(), QByteArray("jpeg"));
        }
    }

    void fakesInstallThemselves()
    {
        auto *system = FilePicker::instance();
        {
            FakeFilePicker fake(QStringLiteral("/tmp/a.png"));
            QCOMPARE(FilePicker::instance(), &fake);
            // Asked twice to show that the prepared answer is not used up by the first pick.
            for (int i = 0; i < 2; ++i) {
                auto picked = runTask(fake.pickFile(QStringLiteral("Pick"), { "png" }, QString()));
                QCOMPARE(picked.value_or(std::nullopt), std::optional<QString>(QStringLiteral("/tmp/a.png")));
            }
        }
        // Leaving the block destroys the fake, which puts back the picker that was installed
        // before it.
        QCOMPARE(FilePicker::instance(), system);
    }
};

KESTOVAR_TEST(PickersTest)

#include "pickers_test.moc"
