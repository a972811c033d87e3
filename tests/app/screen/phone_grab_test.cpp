// Pictures of the phone widgets for a look by eye (KESTOVAR_GRAB_DIR): the access form empty, filled and
// pending, both leaderboard kinds, and every learn and account kit widget, light and dark at 375 x 812.

#include "phone_grab_scope.h"
#include "shell_fixture.h"
#include "test_helpers.h"
#include "test_registry.h"

#include "app/screen/access_forms/access_form_gate_screen.h"
#include "app/screen/leaderboard/leaderboard_screen.h"
#include "app/screen/paid_courses/learn_widgets.h"
#include "app/screen/profile/account_widgets.h"
#include "app/theme/app_color.h"
#include "app/theme/lms_theme.h"
#include "platform/pickers/fake_pickers.h"

#include <QComboBox>
#include <QFile>
#include <QScrollBar>
#include <QLineEdit>
#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>

namespace {

// Draws the app's phone screens and widgets offscreen from code and saves them as PNG files for a
// person to look at. Nothing compares the pictures: a slot fails only when a wait runs out or a
// file can't be saved. The helpers build canned forms and phone-sized pages, and the slots repeat
// their work in light and dark. Whole screens run inside a ShellFixture and are grabbed from its
// root, while loose kit widgets are put on a page() and go through save(). In both cases the
// PhoneGrabScope has to exist before the widgets are built, and the grab folder has to be set.
const QSize kPhone = PhoneGrabScope::kSize;

// The phone size and a theme for one picture; the light theme and the previous size come back after.
QString suffix(bool dark)
{
    // The ending keeps the two passes apart, so access_form_empty_light.png and
    // access_form_empty_dark.png land side by side and neither overwrites the other.
    return dark ? QStringLiteral("_dark") : QStringLiteral("_light");
}

// A phone-sized page on the screen colour holding the widgets in a column.
QWidget *page(const QList<QWidget *> &children)
{
    // The layout makes each child a child of the page, so deleting the page deletes them too. The
    // caller owns the returned page, which has no parent yet.
    auto *content = new QWidget;
    // A plain QWidget does not paint its own palette background as a child, so without this the
    // screen colour could be missing when the page sits inside a scroll area.
    content->setAutoFillBackground(true);
    QPalette palette = content->palette();
    // The colour is read at the moment of the call, which is why callers set up the theme scope
    // first.
    palette.setColor(QPalette::Window, AppColor::screenBackground());
    content->setPalette(palette);
    auto *column = new QVBoxLayout(content);
    // There is no side margin, so app bars and headers reach both edges. Widgets that need a gap
    // are wrapped in inset() or rowOf().
    column->setContentsMargins(0, 0, 0, 16);
    column->setSpacing(12);
    for (QWidget *child : children)
        column->addWidget(child);
    // The stretch takes the spare height, which keeps the widgets packed at the top instead of
    // spread over the page.
    column->addStretch(1);
    return content;
}

// A child inset by 16 on both sides.
QWidget *inset(QWidget *child)
{
    auto *holder = new QWidget;
    auto *row = new QHBoxLayout(holder);
    row->setContentsMargins(16, 0, 16, 0);
    row->addWidget(child);
    return holder;
}

// Lays the children side by side with the same 16 side margins as inset(), and the closing stretch
// keeps them to the left at their natural width.
QWidget *rowOf(const QList<QWidget *> &children)
{
    auto *holder = new QWidget;
    auto *row = new QHBoxLayout(holder);
    row->setContentsMargins(16, 0, 16, 0);
    row->setSpacing(8);
    for (QWidget *child : children)
        row->addWidget(child);
    row->addStretch(1);
    return holder;
}

// Shows a top-level widget at phone size, grabs it and writes the PNG. It returns false when the
// file can't be written, so callers wrap it in QVERIFY. The theme comes from LmsTheme::active(),
// so the scope must still be alive.
bool save(QWidget *widget, const QString &name)
{
    // Dressed as the program dresses its window, in the theme the scope chose.
    const LmsThemeData theme = LmsTheme::active();
    LmsTheme::applyTo(widget, theme);
    widget->resize(kPhone);
    widget->show();
    // Runs the event loop for a moment so that layout, polish and first paint are done before the
    // grab.
    QTest::qWait(250);
    // An empty folder would turn the path into one at the file system root, so each slot checks
    // grabFolder() before it gets here.
    return widget->grab().save(grabFolder() + QLatin1Char('/') + name + QStringLiteral(".png"));
}

// One form serves all three access pictures, and only the submitted flag differs between them. It
// mixes text, number, e-mail, dropdown and two file types, with required and optional fields, so
// the labels show both forms.
Json gateForm(bool submitted)
{
    auto field = [](const char *key, const char *label, const char *type, bool required) {
        return Json { { "field_key", key }, { "label", label }, { "type", type }, { "is_required", required } };
    };
    Json board = field("board", "Board", "dropdown", true);
    board["options"] = Json::array({ "State board", "CBSE", "ICSE" });
    Json email = field("email", "Parent e-mail", "email", false);
    email["help_text"] = "We send the approval here.";
    return Json { { "form_id", 5 }, { "title", "Verify your school details" }, { "submitted", submitted },
        { "fields",
            Json::array({ field("school", "School name", "text", true), field("roll", "Roll number", "number", true),
                email, board, field("photo", "Passport photo", "file_image", true),
                field("idcard", "School ID card", "file_document", false) }) } };
}

// Wraps the form in the same data envelope that fromJson() parses, so the screen is fed through
// the parser and not from a hand-built result.
AccessFormCheckResult checkOf(const Json &form)
{
    return AccessFormCheckResult::fromJson(
        Json { { "data", Json { { "requires_form", true }, { "forms", Json::array({ form }) } } } });
}

} // namespace

// Qt Test runs each private slot as its own test. The class is declared in a .cpp file with
// Q_OBJECT, so the moc include at the end of the file has to stay.
class PhoneGrabTest : public QObject
{
    Q_OBJECT
private slots:
    void accessForm()
    {
        // QSKIP leaves the slot at once, before any widget is made, so an ordinary run without the
        // folder writes nothing.
        if (grabFolder().isEmpty())
            QSKIP("KESTOVAR_GRAB_DIR not set");
        for (const bool dark : { false, true }) {
            ShellFixture f;
            PhoneGrabScope scope(f.root.get(), dark);
            // The pointer is kept because the same screen is grabbed twice, first untouched and
            // then filled in.
            auto *empty = new AccessFormGateScreen(QStringLiteral("test_series"), 42, checkOf(gateForm(false)));
            f.show(empty, QStringLiteral("/form"));
            QTest::qWait(250);
            QVERIFY(f.root->grab().save(grabFolder() + QStringLiteral("/access_form_empty") + suffix(dark) + ".png"));

            FakeFilePicker picker;
            QTest::keyClicks(empty->findChild<QLineEdit *>(QStringLiteral("field_school")), QStringLiteral("Kestovar High"));
            QTest::keyClicks(empty->findChild<QLineEdit *>(QStringLiteral("field_roll")), QStringLiteral("2041"));
            auto *combo = empty->findChild<QComboBox *>(QStringLiteral("field_board"));
            combo->setCurrentIndex(1);
            // setCurrentIndex() does not emit activated(), which Qt keeps for a choice made by the
            // user, so the signal is sent by hand to imitate that choice.
            emit combo->activated(1);
            const QString photo = f.dir.filePath(QStringLiteral("asha-photo.png"));
            // Opening for writing creates the file, and the temporary closes it at the end of the
            // statement. The path then exists, but the file holds no bytes.
            QFile(photo).open(QIODevice::WriteOnly);
            // The answer must be set before the click, since the click is what asks for a file.
            picker.answer = photo;
            clickWidget(empty->findChild<QWidget *>(QStringLiteral("upload_photo")));
            // Polls until the path arrives, so the test does not depend on the pick finishing
            // within the click itself.
            QTRY_COMPARE(empty->pickedPath(QStringLiteral("photo")), photo);
            auto *scroll = empty->findChild<QScrollArea *>();
            // The filled form is grabbed from its lower end, and the wait that follows lets the
            // scrolled view repaint.
            scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
            QTest::qWait(250);
            QVERIFY(f.root->grab().save(grabFolder() + QStringLiteral("/access_form_filled") + suffix(dark) + ".png"));

            // The same form with submitted set to true gives the pending picture. The earlier
            // screen is not touched after this.
            f.show(new AccessFormGateScreen(QStringLiteral("test_series"), 42, checkOf(gateForm(true))),
                QStringLiteral("/pending"));
            QTest::qWait(250);
            QVERIFY(
                f.root->grab().save(grabFolder() + QStringLiteral("/access_form_pending") + suffix(dark) + ".png"));
        }
    }

    void leaderboards()
    {
        if (grabFolder().isEmpty())
            QSKIP("KESTOVAR_GRAB_DIR not set");
        const QStringList names { "Karthik Subramanian", "Meena Lakshmi", "Rahul Verma", "Asha Verma", "Divya Nair",
            "Arjun Pillai" };
        for (const bool dark : { false, true }) {
            for (const QString &kind : { QStringLiteral("course"), QStringLiteral("test_series") }) {
                // A new shell for each of the four pictures keeps the stored token and the canned
                // reply of one kind out of the next.
                ShellFixture f;
                PhoneGrabScope scope(f.root.get(), dark);
                f.storeToken(QStringLiteral("tok-1"));
                Json rows = Json::array();
                for (int i = 0; i < names.size(); ++i) {
                    // Values fall with the index and stay above zero. For i = 3 the row has rank
                    // 4, 40 - 15 = 25 videos, a score of 92.5 - 21 = 71.5 and accuracy 88 - 12 =
                    // 76, which match my_rank below. Keep them in step when changing either.
                    rows.push_back(Json { { "rank", i + 1 }, { "user_id", i == 3 ? 1042 : 100 + i },
                        { "name", names[i].toStdString() }, { "completed_videos", 40 - i * 5 },
                        { "total_videos", 40 }, { "total_score", 92.5 - i * 7 }, { "tests_attempted", 6 - i % 3 },
                        { "total_tests", 6 }, { "accuracy", 88 - i * 4 } });
                }
                // The one reply carries both video and test figures, so it serves both kinds.
                const Json data { { "leaderboard", rows }, { "total_participants", 128 }, { "total_tests", 6 },
                    { "total_videos", 40 },
                    { "my_rank", Json { { "rank", 4 }, { "name", "Asha Verma" }, { "completed_videos", 25 },
                                     { "total_score", 71.5 }, { "tests_attempted", 5 }, { "accuracy", 76 } } } };
                // The kind is spelt with an underscore but the path with a hyphen, so the path
                // can't be made from the kind.
                const QString path = kind == QLatin1String("course") ? QStringLiteral("/api/leaderboard/course")
                                                                     : QStringLiteral("/api/leaderboard/test-series");
                // The reply is registered before the screen is created, so it is ready whenever
                // loading starts.
                f.backend.onJson("POST", path, Json { { "status_code", 200 }, { "data", data } });
                // As a host's "Leaderboard" tab holds it: inset and scrolling with the host.
                auto *view = new LeaderboardScreen(31, QStringLiteral("SBI PO Mock Test Series 2026"), kind);
                auto *scroll = new QScrollArea;
                scroll->setFrameShape(QFrame::NoFrame);
                // Lets the page follow the viewport's width, as it would in a host's tab, instead
                // of keeping its own size.
                scroll->setWidgetResizable(true);
                QWidget *tab = page({ inset(view) });
                // Replaces the margins set by page() to add 16 at the top. The side gaps still
                // come from inset().
                tab->layout()->setContentsMargins(0, 16, 0, 16);
                scroll->setWidget(tab);
                f.root->resize(kPhone);
                f.show(scroll, QStringLiteral("/leaderboard"));
                // Waits for the reply to be handled, so the picture shows rows and not the loading
                // state. The slot fails if loading never ends.
                QTRY_VERIFY(!view->isLoading());
                QTest::qWait(250);
                QVERIFY(f.root->grab().save(
                    grabFolder() + QStringLiteral("/leaderboard_") + kind + suffix(dark) + QStringLiteral(".png")));
            }
        }
    }

    void learnKit()
    {
        if (grabFolder().isEmpty())
            QSKIP("KESTOVAR_GRAB_DIR not set");
        for (const bool dark : { false, true }) {
            // There is no shell root here, so the scope gets a null pointer and save() does the
            // sizing of each page.
            PhoneGrabScope scope(nullptr, dark);
            const QColor blueTint = QColor::fromRgba(0xFFE0ECFF), blue = QColor::fromRgba(0xFF2563EB);
            const QColor greenTint = QColor::fromRgba(0xFFDCFCE7), green = QColor::fromRgba(0xFF16A34A);
            QList<QWidget *> badges;
            // Six indexes in a row and then a jump to 9, followed by one badge with its flag set.
            // That makes eight, shown below as two rows of four.
            for (const int index : { 0, 1, 2, 3, 4, 5, 9 })
                badges << new LearnNumberBadge(index, false, 42);
            badges << new LearnNumberBadge(2, true, 42);
            QList<QWidget *> bars;
            // Covers an empty bar, a middle value, one just short of 1 and one beyond it, to show
            // how the ends are drawn.
            for (const double value : { 0.0, 0.35, 0.999, 1.5 })
                bars << new LearnBar(value, 8);
            auto *barColumn = new QWidget;
            auto *barLayout = new QVBoxLayout(barColumn);
            barLayout->setContentsMargins(16, 0, 16, 0);
            for (QWidget *bar : bars)
                barLayout->addWidget(bar);
            barLayout->addWidget(new LearnBar(0.6, 8, QColor::fromRgba(0xFFFACD12)));
            // The page owns everything placed in it. It is declared after the scope, so it is
            // destroyed while the scope is still alive.
            std::unique_ptr<QWidget> first(page({
                new LearnAppBar(QStringLiteral("Quantitative Aptitude"), QStringLiteral("24 lessons · 6 h 20 min"),
                    { new LearnBarIcon(KitIcon(IconName::search), QStringLiteral("Search"), {}),
                        new LearnBarIcon(KitIcon(IconName::notifications), QStringLiteral("Alerts"), {}, std::nullopt,
                            QStringLiteral("3")) }),
                new LearnAppBar(QStringLiteral("Title alone, no back"), QStringLiteral("   "), {}, {}, false),
                inset(new LearnEmptyCard(KitIcon(IconName::menuBook), QStringLiteral("No lessons yet"),
                    QStringLiteral("Lessons appear here once the course starts."))),
                rowOf({ learnChip(KitIcon(IconName::playCircle), QStringLiteral("24 videos"), blueTint, blue),
                    learnChip(KitIcon(IconName::checkCircle), QStringLiteral("Enrolled"), greenTint, green),
                    learnTag(QStringLiteral("NEW"), blueTint, blue), learnTag(QStringLiteral("FREE"), greenTint, green) }),
                barColumn,
                rowOf({ new LearnRating(QStringLiteral("4.56"), 0), new LearnRating(QStringLiteral("3"), 128),
                    new LearnRating(QStringLiteral("0"), 5) }),
                rowOf(badges.mid(0, 4)), rowOf(badges.mid(4)),
                inset(new LearnSegment({ QStringLiteral("Lessons"), QStringLiteral("Notes"), QStringLiteral("Tests") },
                    1, {})),
                new LearnTabs({ QStringLiteral("All"), QStringLiteral("Quant"), QStringLiteral("Reasoning"),
                                  QStringLiteral("English"), QStringLiteral("General awareness"),
                                  QStringLiteral("Computer") },
                    1, {}),
            }));
            QVERIFY(save(first.get(), QStringLiteral("learn_kit") + suffix(dark)));

            // A blank page serves as the backdrop. The panel is its child but is in no layout, so
            // its size and place are set by hand.
            std::unique_ptr<QWidget> dialog(page({ new QWidget }));
            auto *panel = new LearnInfoDialog(QStringLiteral("Locked"),
                QStringLiteral("Finish the previous lesson to open this one."), KitIcon(IconName::lock),
                QColor::fromRgba(0xFFDC2626), QStringLiteral("OK"), dialog.get());
            // The width is 375 - 64 = 311, and with x = 32 that leaves 32 free on each side. It
            // must be fixed before adjustSize(), so that the height fits the text at this width.
            panel->setFixedWidth(375 - 64);
            panel->adjustSize();
            panel->move(32, 240);
            // The panel was added before save() shows the page, so it appears along with its
            // parent.
            QVERIFY(save(dialog.get(), QStringLiteral("learn_info_dialog") + suffix(dark)));
        }
    }

    void accountKit()
    {
        if (grabFolder().isEmpty())
            QSKIP("KESTOVAR_GRAB_DIR not set");
        for (const bool dark : { false, true }) {
            PhoneGrabScope scope(nullptr, dark);
            auto *name = new QLineEdit(QStringLiteral("Asha Verma"));
            // The unfinished address goes with the one accountInput() call below that passes true
            // as its third argument.
            auto *wrong = new QLineEdit(QStringLiteral("asha@"));
            auto *empty = new QLineEdit;
            auto *city = new QComboBox;
            city->addItems({ QStringLiteral("Pune"), QStringLiteral("Chennai") });
            // Filling an empty combo box selects its first entry, so the index is cleared after
            // addItems() to show the field with nothing chosen.
            city->setCurrentIndex(-1);
            auto *section = new FormSection(KitIcon(IconName::editNote), QStringLiteral("Your details"),
                { new FieldLabel(QStringLiteral("Full name"), true),
                    new AccountInputField(name, accountInput(nullptr, QStringLiteral("Enter full name"), false,
                                                    KitIcon(IconName::person))),
                    new FieldLabel(QStringLiteral("E-mail"), false, new StatusBadge(QStringLiteral("Verified"), true)),
                    new AccountInputField(wrong, accountInput(nullptr, QStringLiteral("Enter e-mail"), true)),
                    new FieldLabel(QStringLiteral("Mobile"), false, new StatusBadge(QStringLiteral("Pending"), false)),
                    new AccountInputField(empty, accountInput(nullptr, QStringLiteral("Enter mobile"))),
                    new AccountInputField(city, accountInput(nullptr, QStringLiteral("Select city"))) });
            // One box is still waiting for a file and the other already carries a file name, so
            // both states are in the picture.
            auto *documents = new FormSection(KitIcon(IconName::uploadFile), QStringLiteral("Documents"),
                { new UploadBox(QStringLiteral("Choose a photo"), QStringLiteral("JPG, PNG or WEBP up to 5 MB"), {}, false),
                    new UploadBox(QStringLiteral("asha-id-card.pdf"), QStringLiteral("PDF, JPG, PNG or WEBP up to 10 MB"),
                        {}, true) });
            std::unique_ptr<QWidget> form(page({ new HeroHeader(QStringLiteral("Edit profile"), nullptr, true),
                inset(section), inset(documents) }));
            QVERIFY(save(form.get(), QStringLiteral("account_kit_form") + suffix(dark)));

            // Shows the button variants one below the other. Nothing is clicked, so the actions do
            // nothing, and the last button is given an empty action to show how it looks without
            // one.
            std::unique_ptr<QWidget> actions(page({ new HeroHeader(QStringLiteral("Rate this course"), nullptr, false),
                inset(new SectionHeader(QStringLiteral("Your rating"), QStringLiteral("See all"), [] { })),
                inset(new SectionHeader(QStringLiteral("Plain heading"), QStringLiteral("3 of 5"))),
                inset(new StarPicker(3, {})),
                inset(new NavyCta(QStringLiteral("Submit Details"), [] { }, KitIcon(IconName::send))),
                inset(new NavyCta(QStringLiteral("Submit Details"), [] { }, KitIcon(IconName::send), true)),
                inset(new NavyCta(QStringLiteral("Not now"), [] { }, {}, false, true)),
                inset(new NavyCta(QStringLiteral("No action"), {})) }));
            QVERIFY(save(actions.get(), QStringLiteral("account_kit_actions") + suffix(dark)));
        }
    }
};

KESTOVAR_TEST(PhoneGrabTest)
#include "phone_grab_test.moc"
