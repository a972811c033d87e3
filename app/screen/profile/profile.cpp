/*
 * Shows the student's stored profile as an editable form under a gradient header and sends the
 * changes back. The record in UserController drives it: a change there runs _rebuild, which
 * chooses between a spinner, an empty card and the form, and replaces widgets only when that
 * choice differs. The fields themselves are filled by updateControllers once loadProfileData has a
 * record, so later refreshes leave unsaved typing alone. The network steps are coroutines that can
 * outlive the screen, so they keep guarded pointers or local copies across each wait. Saving
 * checks the required fields, uploads a newly picked photo, sends the texts and then fetches the
 * record again.
 */
#include "app/screen/profile/profile.h"

#include "app/screen/common/phone_parts.h"
#include "app/controller/homecontroller/usercontroller.h"
#include "app/restapi/api_services.h"
#include "app/restapi/replies/reply_rules.h"
#include "app/screen/auth/auth_checks.h"
#include "app/screen/auth/auth_profile/profile_form_parts.h"
#include "app/screen/common/home_style.h"
#include "app/screen/paid_courses/learn_widgets.h"
#include "app/screen/paid_test_series_list/test_widgets_cards.h"
#include "app/screen/profile/account_widgets.h"
#include "app/theme/app_color.h"
#include "app/theme/phone_palette.h"
#include "app/widget/kit/label.h"
#include "app/widget/kit/spinner.h"
#include "app/widget/notices.h"
#include "platform/async/clock.h"
#include "platform/json/json.h"
#include "platform/pickers/date_picker.h"
#include "platform/state/app_foreground.h"
#include "platform/state/controller_registry.h"
#include "platform/navigation/navigator.h"

#include <QAbstractButton>
#include <QEvent>
#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QTextBlock>
#include <QTextLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QVBoxLayout>

namespace phone {

namespace {

using PhoneParts::scaled;

// The positions match the segments of the gender toggle: 0 is male, 1 is female. The values are
// lower case, so a gender from the record is lowered before it is looked up here.
const QStringList kGenders { QStringLiteral("male"), QStringLiteral("female") };

// An absent value reads as an empty string, so callers can trim, compare and fill without a null
// case.
QString text(const std::optional<QString> &value)
{
    return value.value_or(QString());
}

// The editor loses its own border, background and padding because the AccountInputField around it
// draws the outline and the fill.
void styleEditor(QWidget *editor, const QWidget *context)
{
    editor->setFont(accountInputText(context).font());
    editor->setStyleSheet(QStringLiteral("border: none; background: transparent; padding: 0;"));
}

// Hands back the edit it was given, so it can wrap the call that creates it. For a length of 6 the
// pattern is [0-9]{0,6}. The validator limits what is typed or pasted, while the input hint merely
// asks an on-screen keyboard for digits.
QLineEdit *digitsOnly(QLineEdit *edit, int maxLength)
{
    edit->setMaxLength(maxLength);
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,%1}").arg(maxLength)), edit));
    edit->setInputMethodHints(Qt::ImhDigitsOnly);
    return edit;
}

// The e-mail pattern of the verification mail, written for Qt's engine.
const QRegularExpression &mailPattern()
{
    // Static, so the pattern is compiled once, at the first call. A named domain needs a dot and
    // at least two letters after the last one: x.yz is accepted as a domain, x and x.y are not.
    static const QRegularExpression pattern(QStringLiteral(
        "^(([^<>()\\[\\]\\\\.,;:\\s@\"]+(\\.[^<>()\\[\\]\\\\.,;:\\s@\"]+)*)|(\".+\"))@((\\[[0-9]{1,3}\\.[0-9]{1,3}\\.[0-9]{1,3}\\.[0-9]{1,3}\\])|(([a-zA-Z\\-0-9]+\\.)+[a-zA-Z]{2,}))$"));
    return pattern;
}

// The address editor: three lines in view, measured in the font it ends up with (the field frame sets
// it after the style sheet) and with its own line spacing, which is taller than the kit's line height.
class AddressEdit : public QPlainTextEdit
{
public:
    AddressEdit()
    {
        // Tab moves on to the next field instead of putting a tab character into the address.
        setTabChangesFocus(true);
        _fit();
        // A line's height is known once the document is laid out (a fallback family may make it taller).
        connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this, [this] { _fit(); });
    }

protected:
    void changeEvent(QEvent *event) override
    {
        // The base class takes in the change first, so that _fit measures with the new font.
        QPlainTextEdit::changeEvent(event);
        if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
            _fit();
    }

private:
    // Takes the larger of the font's line spacing and the height of the first laid-out line.
    // Before the layout has a line, the font's value alone decides.
    void _fit()
    {
        qreal line = QFontMetricsF(font()).lineSpacing();
        const QTextBlock first = document()->firstBlock();
        if (first.isValid() && first.layout() && first.layout()->lineCount() > 0)
            line = std::max(line, first.layout()->lineAt(0).height());
        // With a line of 20, a document margin of 4 and no frame this gives 20 * 3 + 2 * 4 + 0 =
        // 68, plus 1, so 69 pixels.
        setFixedHeight(qCeil(line * 3 + 2 * document()->documentMargin() + 2 * frameWidth()) + 1);
    }
};

} // namespace

Profile::Profile(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("Profile"));
    // Without a registered controller there is neither a load nor a record, and _rebuild settles
    // on the empty body.
    if (ControllerRegistry::instance().isRegistered<UserController>())
        m_user = ControllerRegistry::instance().find<UserController>();
    setAutoFillBackground(true);
    QPalette palette; // only the roles set here; the rest follow the theme
    palette.setColor(QPalette::Window, AppColor::screenBackground(this));
    setPalette(palette);
    // Stays hidden; fetchUpdateProfile sends its text as the third value of the save.
    m_otp = new QLineEdit(this);
    m_otp->hide();

    auto *content = new QWidget;
    content->setAutoFillBackground(true);
    content->setPalette(palette);
    m_column = new QVBoxLayout(content);
    m_column->setContentsMargins(0, 0, 0, scaled(24));
    m_column->setSpacing(0);
    auto *scroll = new QScrollArea;
    scroll->setWidget(content);
    // The content takes the width of the viewport, which matters because the horizontal scroll bar
    // is switched off.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(true);
    scroll->viewport()->setPalette(palette);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);

    // A controller change and a new record both end in _rebuild. It may run more often than
    // needed, which costs little because it swaps widgets only when their state differs.
    if (m_user) {
        connect(m_user, &Controller::changed, this, [this] { _rebuild(); });
        m_user->userProfile.watch(this, [this] { _rebuild(); });
        // Read before the first _rebuild, because _buildBody picks the toggle's starting segment
        // from m_gender. A record without a gender counts as male.
        if (const std::optional<::Profile> &record = m_user->userProfile.value(); record)
            m_gender = record->gender ? record->gender->toLower() : QStringLiteral("male");
    }
    // A return from the mail app refreshes the e-mail state silently.
    connect(&AppForeground::instance(), &AppForeground::resumed, this, [this] { _refreshProfileAfterEmailLink(); });
    // The order matters: _rebuild puts the form in place when a record is already there, and
    // loadProfileData then fills it. The other way round updateControllers would find no form and
    // return.
    _rebuild();
    loadProfileData();
}

Profile::~Profile() = default;

// False for an absent name, a blank one, and the literal text "null" that can stand in for a
// missing value. Outer spaces are cut first, so " null " is refused as well.
bool Profile::usableFatherName(const std::optional<QString> &name)
{
    if (!name)
        return false;
    const QString trimmed = name->trimmed();
    return !trimmed.isEmpty() && trimmed != QLatin1String("null");
}

// Judges the stored record, not the text in the field: typing a father's name is not enough, it
// has to be saved and fetched again. With no record the student is not held, so a failed load does
// not trap anyone on this screen.
bool Profile::leavingBlocked() const
{
    const std::optional<::Profile> record = m_user ? m_user->userProfile.value() : std::nullopt;
    return record && !usableFatherName(record->fatherName);
}

// The answer for the navigator's back guard: false keeps the screen open, and the toast says why.
bool Profile::_tryLeave()
{
    if (leavingBlocked()) {
        errorToast(QStringLiteral("Please enter Father's Name to continue"));
        return false;
    }
    return true;
}

void Profile::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_guarded)
        return;
    // The guard can be set only once the navigator holds this screen, which need not be so at the
    // first show. m_guarded is set only on success, so a later show tries again and a successful
    // one is not repeated.
    if (Navigator *navigator = Navigator::instance(); navigator && navigator->contains(this)) {
        m_guarded = true;
        QPointer<Profile> self(this);
        // The navigator keeps this function, so it holds a guarded pointer; when the screen is
        // gone it lets the step back happen.
        navigator->setBackGuard(this, [self] { return !self || self->_tryLeave(); });
    }
}

// The verification belongs to the stored address, so the typed one must match it, ignoring case
// and outer spaces. Changing a single letter turns the badge to "Not verified", and typing the old
// address again turns it back.
bool Profile::_isEmailVerified() const
{
    const std::optional<::Profile> record = m_user ? m_user->userProfile.value() : std::nullopt;
    if (!record || !m_email)
        return false;
    const QString typed = m_email->text().trimmed().toLower();
    const QString stored = text(record->email).trimmed().toLower();
    if (typed.isEmpty() || typed != stored)
        return false;
    if (record->emailIsVerified)
        return true;
    // Without the flag, the time stamp decides. An absent or blank stamp, "null" and "0" mean not
    // verified; other text counts as verified.
    const QString at = text(record->emailVerifiedAt).trimmed();
    return !at.isEmpty() && at != QLatin1String("null") && at != QLatin1String("0");
}

// Brings header, body, refresh spinner and e-mail badge in line with the controller. It can be
// called at any moment and does not write to the text fields.
void Profile::_rebuild()
{
    const std::optional<::Profile> record = m_user ? m_user->userProfile.value() : std::nullopt;
    const bool loading = m_user && m_user->isLoading;
    // A record wins over a running load: loading without a record gives the spinner, no load and
    // no record the empty card, and a record the form, even while it is being fetched again.
    const BodyState wanted = loading && !record ? BodyState::loading : (!record ? BodyState::empty : BodyState::form);
    // The header's back button follows the father's-name block.
    const bool showBack = !leavingBlocked();
    // HeroHeader takes the back button as a constructor argument, so a change of the block needs a
    // new header. The property remembers which kind the present one is.
    if (!m_header || m_header->property("showBack").toBool() != showBack) {
        auto *summary = new QWidget;
        auto *column = new QVBoxLayout(summary);
        column->setContentsMargins(scaled(16), scaled(4), scaled(16), scaled(20));
        column->setSpacing(scaled(6));
        auto *photoHolder = new QWidget;
        const int side = scaled(92);
        // The holder is a little larger than the circle so that the camera badge can sit over its
        // lower right edge. At a scale of 1 the holder is 98 wide and the badge of 30 starts at
        // 68, 68.
        photoHolder->setFixedSize(side + scaled(6), side + scaled(6));
        m_photo = new ProfilePhotoCircle(side, LearnColors::navy, PhonePalette::brandTint, photoHolder);
        QWidget *camera = ProfileParts::cameraBadge(scaled(30), [this] { pickImage(); }, photoHolder);
        camera->move(photoHolder->width() - scaled(30), photoHolder->height() - scaled(30));
        column->addWidget(photoHolder, 0, Qt::AlignHCenter);
        m_nameLine = new KitLabel(QString(), homeFont(700, Qt::white, 18 * learnScale()));
        m_nameLine->setAlignment(Qt::AlignCenter);
        column->addWidget(m_nameLine);
        m_contactLine = new KitLabel(QString(), homeFont(500, QColor(255, 255, 255, 200), 12.5 * learnScale()));
        m_contactLine->setAlignment(Qt::AlignCenter);
        column->addWidget(m_contactLine);
        auto *hero = new HeroHeader(QStringLiteral("My profile"), summary, showBack);
        hero->setProperty("showBack", showBack);
        hero->setObjectName(QStringLiteral("profileHero"));
        if (m_header) {
            // replaceWidget hands back the layout item of the old header, which the caller must
            // delete. The widget itself is not freed by that and goes separately, once control is
            // back in the event loop.
            delete m_column->replaceWidget(m_header, hero);
            m_header->deleteLater();
        } else {
            m_column->insertWidget(0, hero);
        }
        m_header = hero;
    }
    // Needed on each pass: a header just built has blank lines, and the record behind an old one
    // may have changed.
    _refreshHeader();
    // The form stays the same widget while the state stays the same, which is what keeps the typed
    // text through repeated calls.
    if (wanted != m_bodyState) {
        QWidget *body = nullptr;
        if (wanted == BodyState::loading) {
            body = new QWidget;
            auto *row = new QVBoxLayout(body);
            row->setContentsMargins(0, scaled(40), 0, 0);
            row->addWidget(new Spinner, 0, Qt::AlignHCenter);
        } else if (wanted == BodyState::empty) {
            body = new QWidget;
            auto *row = new QVBoxLayout(body);
            row->setContentsMargins(scaled(16), scaled(16), scaled(16), 0);
            row->addWidget(new LearnEmptyCard(KitIcon(IconName::person), QStringLiteral("Profile not found"),
                QStringLiteral("Please go back and try again.")));
        } else {
            body = _buildBody();
        }
        if (m_body) {
            delete m_column->replaceWidget(m_body, body);
            m_body->hide();
            m_body->deleteLater();
        } else {
            // The first body brings the stretch that holds short content at the top. Later bodies
            // take over the slot of the old one, so no second stretch is added.
            m_column->addWidget(body);
            m_column->addStretch(1);
        }
        m_body = body;
        m_bodyState = wanted;
    }
    // A later load shows the spinner too; the form waits hidden beneath it with what was typed.
    const bool refreshing = loading && m_bodyState == BodyState::form;
    // Built at the first refresh and then kept, with only its visibility changing. Inserting at
    // the body's index puts it between the header and the form.
    if (refreshing && !m_refreshSpinner) {
        m_refreshSpinner = new QWidget;
        m_refreshSpinner->setObjectName(QStringLiteral("profileLoading"));
        auto *row = new QVBoxLayout(m_refreshSpinner);
        row->setContentsMargins(0, scaled(40), 0, 0);
        row->addWidget(new Spinner, 0, Qt::AlignHCenter);
        m_column->insertWidget(m_column->indexOf(m_body), m_refreshSpinner);
    }
    if (m_refreshSpinner)
        m_refreshSpinner->setVisible(refreshing);
    if (m_body)
        m_body->setVisible(!refreshing);
    // Comes last because it looks at m_bodyState and at widgets that _buildBody may have created
    // just above.
    _refreshEmail();
}

// Name, mobile and e-mail come from the stored record, so edits in the form do not show here
// before they are saved. A picked photo does show at once, through m_photoPath.
void Profile::_refreshHeader()
{
    const std::optional<::Profile> record = m_user ? m_user->userProfile.value() : std::nullopt;
    m_photo->setPhoto(m_photoPath, record ? text(record->profile) : QString());
    m_nameLine->setText(record && record->name ? *record->name : QStringLiteral("Your name"));
    QStringList contact;
    for (const QString &value : { record ? text(record->mobile).trimmed() : QString(), record ? text(record->email).trimmed() : QString() })
        if (!value.isEmpty())
            contact << value;
    // With both values the line reads mobile · e-mail. With one of them it has no separator, and
    // with none it is hidden and takes no room.
    m_contactLine->setText(contact.join(QStringLiteral(" · ")));
    m_contactLine->setVisible(!contact.isEmpty());
}

// Puts the editor into a frame and the frame into a holder. The holder keeps its place in the form
// while _setError exchanges the frame inside it; hint and read-only state are stored on the editor
// because each new frame needs them again.
QWidget *Profile::_markable(Field field, QWidget *editor, const QString &hint, bool readOnly, QWidget *suffix)
{
    auto *holder = new QWidget;
    auto *row = new QVBoxLayout(holder);
    row->setContentsMargins(0, 0, 0, 0);
    editor->setProperty("hint", hint);
    editor->setProperty("readOnlyField", readOnly);
    if (suffix)
        m_suffixes.insert(int(field), suffix);
    row->addWidget(new AccountInputField(editor, accountInput(this, hint, false, {}, readOnly, suffix)));
    m_holders.insert(int(field), holder);
    m_editors.insert(int(field), editor);
    return holder;
}

// A frame gets its look when it is constructed, so marking or clearing a field means building a
// new frame around the same editor, which keeps its text and connections.
void Profile::_setError(Field field, bool error)
{
    // A field that was never marked reads as false, so clearing it does nothing and the frame
    // stays.
    if (m_errors.value(int(field)) == error)
        return;
    m_errors.insert(int(field), error);
    QWidget *holder = m_holders.value(int(field));
    QWidget *editor = m_editors.value(int(field));
    if (!holder || !editor)
        return;
    // Looked up before the new frame joins the holder, while the old one is the only direct child
    // of this type.
    auto *old = holder->findChild<AccountInputField *>(QString(), Qt::FindDirectChildrenOnly);
    // The editor (and what it holds) moves into a frame of the new look.
    const QString hint = editor->property("hint").toString();
    QWidget *suffix = m_suffixes.value(int(field));
    // Editor and suffix must leave the old frame before it is deleted, since a widget takes its
    // children with it. The suffix is hidden first because a visible widget without a parent would
    // be a window of its own.
    editor->setParent(nullptr);
    if (suffix) {
        suffix->hide();
        suffix->setParent(nullptr);
    }
    auto *frame = new AccountInputField(
        editor, accountInput(this, hint, error, {}, editor->property("readOnlyField").toBool(), suffix));
    holder->layout()->addWidget(frame);
    // The suffix returns only when the mark is cleared. The pin spinner has a further condition:
    // it appears only while a lookup is running.
    if (suffix && !error && (suffix != m_pinSpinner || m_pinLoading))
        suffix->show();
    if (old) {
        holder->layout()->removeWidget(old);
        old->deleteLater();
    }
}

// Creates the editors and keeps them in members for the other methods. The text fields start
// blank; updateControllers brings in the record. Fields wrapped by _markable are the ones
// fetchUpdateProfile can mark as missing.
QWidget *Profile::_buildBody()
{
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(scaled(16), scaled(16), scaled(16), 0);
    column->setSpacing(scaled(14));
    auto line = [this](const QString &hint, const QString &name) {
        auto *edit = new QLineEdit;
        edit->setObjectName(name);
        edit->setPlaceholderText(hint);
        edit->setAccessibleName(hint);
        edit->setProperty("hint", hint);
        styleEditor(edit, this);
        return edit;
    };
    auto labelled = [](const QString &label, bool required, QWidget *input, StatusBadge *badge = nullptr) {
        auto *box = new QWidget;
        auto *col = new QVBoxLayout(box);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(scaled(6));
        col->addWidget(new FieldLabel(label, required, badge));
        col->addWidget(input);
        return box;
    };

    m_name = line(QStringLiteral("Enter your full name"), QStringLiteral("profileName"));
    m_fatherName = line(QStringLiteral("Enter father's name"), QStringLiteral("profileFatherName"));
    m_dob = line(QStringLiteral("Select date of birth"), QStringLiteral("profileDob"));
    auto *expand = new QLabel;
    expand->setTextFormat(Qt::PlainText);
    expand->setObjectName(QStringLiteral("profileDobPicker"));
    expand->setPixmap(KitIcon(IconName::expandMore).pixmap(scaled(20), AppColor::textMutedColor(this), devicePixelRatioF()));
    ProfileParts::makeDateField(m_dob, expand, QStringLiteral("Choose date of birth"), [this] { _selectDate(); });
    // indexOf gives -1 for a value outside kGenders, and max turns that into 0, so the toggle
    // starts on Male. m_gender itself keeps its value until a segment is tapped.
    m_genderToggle = new TestLangToggle({ QStringLiteral("Male"), QStringLiteral("Female") },
        std::max<qsizetype>(0, kGenders.indexOf(m_gender)), [this](int index) {
            m_gender = kGenders.value(index);
            m_genderToggle->setSelectedIndex(index);
        });
    m_genderToggle->setObjectName(QStringLiteral("profileGender"));
    column->addWidget(new FormSection(KitIcon(IconName::person), QStringLiteral("Personal information"),
        { labelled(QStringLiteral("Full name"), true, _markable(Field::name, m_name, m_name->placeholderText())),
            labelled(QStringLiteral("Father's name"), true,
                _markable(Field::fatherName, m_fatherName, m_fatherName->placeholderText())),
            labelled(QStringLiteral("Date of birth"), true, _markable(Field::dob, m_dob, m_dob->placeholderText(), true, expand)),
            labelled(QStringLiteral("Gender"), false, m_genderToggle) }));

    m_email = line(QStringLiteral("Email address"), QStringLiteral("profileEmail"));
    m_email->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    // Each edit judges the address again, as the badge and the verify button depend on the typed
    // text.
    connect(m_email, &QLineEdit::textChanged, this, [this] { _refreshEmail(); });
    m_emailBadgeHolder = new QWidget;
    auto *emailBox = new QWidget;
    auto *emailColumn = new QVBoxLayout(emailBox);
    emailColumn->setContentsMargins(0, 0, 0, 0);
    emailColumn->setSpacing(scaled(6));
    auto *emailHead = new QHBoxLayout;
    emailHead->setContentsMargins(0, 0, 0, 0);
    emailHead->addWidget(new FieldLabel(QStringLiteral("Email address"), false), 1);
    auto *badgeRow = new QHBoxLayout(m_emailBadgeHolder);
    badgeRow->setContentsMargins(0, 0, 0, 0);
    emailHead->addWidget(m_emailBadgeHolder);
    emailColumn->addLayout(emailHead);
    // Framed directly and not through _markable, because an empty e-mail does not stop a save and
    // so needs no error mark.
    emailColumn->addWidget(new AccountInputField(m_email, accountInput(this, QStringLiteral("Email address"), false, KitIcon(IconName::mail))));
    m_verifyBox = new QWidget;
    auto *verifyColumn = new QVBoxLayout(m_verifyBox);
    verifyColumn->setContentsMargins(0, scaled(4), 0, 0);
    verifyColumn->setSpacing(scaled(8));
    auto *why = new KitLabel(QStringLiteral("Verify this email to receive account and course updates."),
        homeFont(500, AppColor::textSecondaryColor(this), 12.5 * learnScale()));
    why->setMaxLines(3);
    // The ignored width keeps the long sentence from widening the form; it wraps within the width
    // it is given instead.
    why->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    verifyColumn->addWidget(why);
    // The last two arguments make the button start idle and outlined. _refreshEmail switches its
    // busy state later.
    m_verifyButton = new NavyCta(QStringLiteral("Verify email"), [this] { _sendEmailVerification(); },
        KitIcon(IconName::mail), false, true);
    m_verifyButton->setObjectName(QStringLiteral("verifyEmail"));
    verifyColumn->addWidget(m_verifyButton);
    emailColumn->addWidget(m_verifyBox);
    m_mobile = digitsOnly(line(QStringLiteral("Registered mobile number"), QStringLiteral("profileMobile")), 10);
    // The number cannot be edited here, but its text is still sent with each save.
    m_mobile->setReadOnly(true);
    auto *lock = new QLabel;
    lock->setTextFormat(Qt::PlainText);
    lock->setPixmap(KitIcon(IconName::lock).pixmap(scaled(18), AppColor::textMutedColor(this), devicePixelRatioF()));
    auto *mobileField = new AccountInputField(m_mobile,
        accountInput(this, QStringLiteral("Registered mobile number"), false, KitIcon(IconName::smartphone), true, lock));
    column->addWidget(new FormSection(KitIcon(IconName::supportAgent), QStringLiteral("Contact details"),
        { emailBox, labelled(QStringLiteral("Mobile number"), false, mobileField, new StatusBadge(QStringLiteral("Registered"), true)) }));

    m_address = new AddressEdit;
    m_address->setObjectName(QStringLiteral("profileAddress"));
    m_address->setPlaceholderText(QStringLiteral("House no, street, area, landmark"));
    m_address->setProperty("hint", m_address->placeholderText());
    m_address->setAccessibleName(QStringLiteral("Address"));
    m_address->setAccessibleDescription(m_address->placeholderText());
    styleEditor(m_address, this);
    m_city = line(QStringLiteral("City"), QStringLiteral("profileCity"));
    m_pinCode = digitsOnly(line(QStringLiteral("6 digits"), QStringLiteral("profilePinCode")), 6);
    m_pinSpinner = new Spinner(LearnColors::navy, 2, scaled(16));
    m_pinSpinner->setObjectName(QStringLiteral("pinSpinner"));
    m_pinSpinner->hide();
    // The lookup starts as soon as the sixth digit is in, without a button. textChanged also fires
    // for text set by code, which is why updateControllers blocks it while filling.
    connect(m_pinCode, &QLineEdit::textChanged, this, [this](const QString &value) {
        if (value.size() == 6)
            _lookupPincode(value);
    });
    m_state = line(QStringLiteral("State"), QStringLiteral("profileState"));
    auto *pair = new QWidget;
    auto *pairRow = new QHBoxLayout(pair);
    pairRow->setContentsMargins(0, 0, 0, 0);
    pairRow->setSpacing(scaled(10));
    pairRow->addWidget(labelled(QStringLiteral("City / District"), true, _markable(Field::city, m_city, m_city->placeholderText())), 1);
    pairRow->addWidget(labelled(QStringLiteral("Pin code"), true,
                           _markable(Field::pinCode, m_pinCode, m_pinCode->placeholderText(), false, m_pinSpinner)),
        1);
    column->addWidget(new FormSection(KitIcon(IconName::home), QStringLiteral("Address details"),
        { labelled(QStringLiteral("Address"), true, _markable(Field::address, m_address, m_address->placeholderText())),
            pair, labelled(QStringLiteral("State"), true, _markable(Field::state, m_state, m_state->placeholderText())) }));

    auto *save = new TestCta(QStringLiteral("Save changes"), [this] { fetchUpdateProfile(); }, KitIcon(IconName::save));
    save->setObjectName(QStringLiteral("saveProfile"));
    column->addWidget(save);
    return body;
}

// Makes the badge anew, since its text and colours are given at construction, and shows the verify
// box only while the typed address is unverified.
void Profile::_refreshEmail()
{
    // The e-mail widgets belong to the form, so with the spinner or the empty card in place there
    // is nothing to update.
    if (m_bodyState != BodyState::form || !m_emailBadgeHolder)
        return;
    const bool verified = _isEmailVerified();
    QLayout *row = m_emailBadgeHolder->layout();
    // takeAt passes ownership of the layout item to the caller, and deleting the item does not
    // delete its widget. Both have to be disposed of, or old badges would pile up beside the new
    // one.
    while (QLayoutItem *item = row->takeAt(0)) {
        if (item->widget())
            item->widget()->deleteLater();
        delete item;
    }
    auto *badge = new StatusBadge(verified ? QStringLiteral("Verified") : QStringLiteral("Not verified"), verified);
    badge->setObjectName(QStringLiteral("emailBadge"));
    row->addWidget(badge);
    m_verifyBox->setVisible(!verified);
    m_verifyButton->setBusy(m_sendingVerification);
}

// Overwrites the fields with the record. _rebuild deliberately leaves this out, because a refresh
// on return to the app would otherwise wipe unsaved changes.
void Profile::updateControllers()
{
    const std::optional<::Profile> record = m_user ? m_user->userProfile.value() : std::nullopt;
    if (!record || m_bodyState != BodyState::form)
        return;
    m_name->setText(text(record->name));
    m_email->setText(text(record->email));
    m_mobile->setText(text(record->mobile));
    m_dob->setText(text(record->dob));
    m_gender = record->gender ? record->gender->toLower() : QStringLiteral("male");
    m_genderToggle->setSelectedIndex(std::max<qsizetype>(0, kGenders.indexOf(m_gender)));
    m_state->setText(text(record->state));
    m_city->setText(text(record->city));
    {
        // Filling from the record is not a lookup.
        const QSignalBlocker quiet(m_pinCode);
        // With signals on, a stored code of six digits would start _lookupPincode, and its reply
        // could replace the stored city and state. The blocker ends with this scope, so later
        // typing is heard again.
        m_pinCode->setText(text(record->pinCode));
    }
    m_address->setPlainText(text(record->address));
    m_fatherName->setText(text(record->fatherName));
    _refreshEmail();
}

// Fetches only when the controller has no record yet, then fills the form. If the fetch brings
// none, updateControllers finds no record and leaves everything as it is.
QCoro::Task<> Profile::loadProfileData()
{
    QPointer<Profile> self(this);
    QPointer<UserController> user = m_user;
    if (!user)
        co_return;
    if (!user->userProfile.value()) {
        auto fetching = user->fetchProfile();
        co_await std::move(fetching);
        if (!self)
            co_return;
        // Builds the form for the record that has arrived; updateControllers below fills fields
        // only when the form is in place.
        _rebuild();
    }
    updateControllers();
}

// Runs on each return to the app and for the dialog's "Refresh status". Unlike loadProfileData it
// fetches even when a record is there, and it does not call updateControllers.
QCoro::Task<> Profile::_refreshProfileAfterEmailLink()
{
    QPointer<Profile> self(this);
    QPointer<UserController> user = m_user;
    if (!user)
        co_return;
    // Only the e-mail state follows the fresh record; what the student typed stays.
    auto fetching = user->fetchProfile(true);
    co_await std::move(fetching);
    if (self)
        _rebuild();
}

QCoro::Task<> Profile::_sendEmailVerification()
{
    // One mail at a time: the flag is raised before the first wait, so a second tap finds it set
    // and ends here.
    if (m_sendingVerification || !m_email)
        co_return;
    const QString email = m_email->text().trimmed();
    if (!mailPattern().match(email).hasMatch()) {
        errorToast(QStringLiteral("Please enter a valid email address"));
        co_return;
    }
    QPointer<Profile> self(this);
    m_sendingVerification = true;
    _refreshEmail();
    auto sending = ApiServices::sendEmailVerification(email);
    const Json reply = co_await std::move(sending);
    if (!self)
        co_return;
    // Lowered before the reply is judged, so the button leaves its busy state after a refusal as
    // well as after a success.
    m_sendingVerification = false;
    _refreshEmail();
    if (ReplyRules::statusCodeIs200(reply)) {
        successToast(ReplyRules::messageTextOr(reply, QStringLiteral("Verification link sent")));
        _showEmailVerificationDialog();
    } else {
        errorToast(ReplyRules::messageTextOr(reply, QStringLiteral("Unable to send verification email")));
    }
}

// Both buttons close the dialog through the navigator with a word as the result, and that word
// comes back as the awaited choice. Only "refresh" leads on; "ok" or any other result ends the
// method.
QCoro::Task<> Profile::_showEmailVerificationDialog()
{
    QPointer<Profile> self(this);
    const QString email = m_email ? m_email->text().trimmed() : QString();
    auto showing = showTestDialog(QStringLiteral("OK"),
        QStringLiteral("We sent a secure verification link to ") + email
            + QStringLiteral(". Open the link from your email, then return to the app. No OTP is needed; if the badge "
                             "does not change, tap Refresh status."),
        [] {
            if (Navigator *navigator = Navigator::instance())
                navigator->back(QStringLiteral("ok"));
        },
        [] {
            if (Navigator *navigator = Navigator::instance())
                navigator->back(QStringLiteral("refresh"));
        },
        QStringLiteral("Refresh status"), QStringLiteral("Check your email"));
    const QVariant choice = co_await std::move(showing);
    if (!self || choice.toString() != QLatin1String("refresh"))
        co_return;
    showProgress();
    auto refreshing = _refreshProfileAfterEmailLink();
    co_await std::move(refreshing);
    if (!self)
        co_return;
    // The progress display is closed and awaited before the toast. The screen is checked again
    // after this wait, because it may go away during each one.
    auto closing = closeProgress();
    co_await std::move(closing);
    if (!self)
        co_return;
    // Compares the fresh record with the address in the field, so success is reported only when
    // the verified address is the typed one.
    if (_isEmailVerified())
        successToast(QStringLiteral("Email verified successfully"));
    else
        errorToast(QStringLiteral("Email is not verified yet"));
}

QCoro::Task<> Profile::_selectDate()
{
    QPointer<Profile> self(this);
    auto picking = ProfileParts::pickBirthDate(QDate(1980, 1, 1), QStringLiteral("Date of birth"));
    const std::optional<QString> picked = co_await std::move(picking);
    // No picked date leaves the field as it was.
    if (self && picked && m_dob)
        m_dob->setText(*picked);
}

// The code is taken by value because the coroutine compares it after the wait, when the string
// from the textChanged signal may be gone.
QCoro::Task<> Profile::_lookupPincode(QString pin)
{
    if (m_pinLoading)
        co_return;
    QPointer<Profile> self(this);
    m_pinLoading = true;
    // A marked field hides its spinner (it is out of the frame then).
    if (m_pinSpinner->parentWidget())
        m_pinSpinner->show();
    auto request = ApiServices::lookupPincode(pin);
    const Json reply = co_await std::move(request);
    if (!self)
        co_return;
    m_pinLoading = false;
    if (m_pinSpinner)
        m_pinSpinner->hide();
    // A reply for a code the field no longer holds is dropped.
    if (!m_pinCode || m_pinCode->text() != pin)
        co_return;
    const ProfileParts::PinFill fill = ProfileParts::readPinReply(reply);
    if (fill.ok) {
        if (m_city)
            m_city->setText(fill.city);
        if (m_state)
            m_state->setText(fill.state);
        // A successful lookup fills city and state, so their marks are cleared along with the pin
        // code's.
        _setError(Field::city, false);
        _setError(Field::state, false);
        _setError(Field::pinCode, false);
    } else {
        // The code is filled in, so its "missing" mark goes even though the lookup failed. City
        // and state keep their text and their marks, and the student can type them.
        _setError(Field::pinCode, false);
        errorToast(fill.message);
    }
}

// Only remembers the file and shows it in the header; the upload waits for fetchUpdateProfile.
QCoro::Task<> Profile::pickImage()
{
    QPointer<Profile> self(this);
    auto picking = ProfileParts::pickPhoto(true);
    const std::optional<QString> path = co_await std::move(picking);
    if (!self || !path)
        co_return;
    m_photoPath = *path;
    _refreshHeader();
}

// Validates, uploads the photo if one was picked, saves the texts, fetches the record and opens
// the signed-in start screen. Each failure path closes the progress display and tells the student.
QCoro::Task<> Profile::fetchUpdateProfile()
{
    if (m_bodyState != BodyState::form)
        co_return;
    const std::pair<Field, QString> required[] = { { Field::name, m_name->text() },
        { Field::fatherName, m_fatherName->text() }, { Field::dob, m_dob->text() }, { Field::state, m_state->text() },
        { Field::city, m_city->text() }, { Field::pinCode, m_pinCode->text() },
        { Field::address, m_address->toPlainText() } };
    bool missing = false;
    // Goes through the whole list without stopping at the first gap, so one tap marks all the
    // missing fields and clears those filled since. Spaces alone count as empty.
    for (const auto &[field, value] : required) {
        const bool empty = value.trimmed().isEmpty();
        _setError(field, empty);
        missing = missing || empty;
    }
    if (missing) {
        errorToast(QStringLiteral("Please fill all required fields"));
        co_return;
    }
    QPointer<Profile> self(this);
    QPointer<UserController> user = m_user;
    const QString photo = m_photoPath;
    // Copied before the first wait, so the rest works on local values even if the screen goes away
    // meanwhile. The order must match the arguments of updateProfileMain below: index 4 is the
    // gender, for example, and index 10 the father's name.
    const QStringList parts { m_name->text().trimmed(), m_mobile->text().trimmed(), m_otp->text(), m_dob->text().trimmed(),
        m_gender, m_email->text().trimmed(), m_state->text().trimmed(), m_city->text().trimmed(),
        m_pinCode->text().trimmed(), m_address->toPlainText().trimmed(), m_fatherName->text().trimmed() };
    showProgress();
    std::optional<QString> failure;
    try {
        // The photo goes first. A refused upload throws, so the texts are not sent in that case.
        if (!photo.isEmpty()) {
            auto uploading = ApiServices::updateProfileImg(photo);
            const Json upload = co_await std::move(uploading);
            if (!ReplyRules::statusCodeIs200(upload))
                throw std::runtime_error("Something went wrong");
            if (user) {
                auto refreshing = user->fetchProfile();
                co_await std::move(refreshing);
            }
        }
        auto saving = ApiServices::updateProfileMain(parts[0], parts[1], parts[2], parts[3], parts[4], parts[5],
            parts[6], parts[7], parts[8], parts[9], parts[10]);
        const Json reply = co_await std::move(saving);
        if (ReplyRules::statusCodeIs200(reply)) {
            // leavingBlocked reads the controller's record, so this fetch is what makes a newly
            // saved father's name count.
            if (user) {
                auto refreshing = user->fetchProfile();
                co_await std::move(refreshing);
            }
            auto closing = closeProgress();
            co_await std::move(closing);
            successToast(ReplyRules::messageTextOr(reply, QStringLiteral("Profile updated successfully")));
            AuthChecks::openSignedInRoot();
        } else {
            auto telling = AuthChecks::closeProgressAndTell(ReplyRules::messageTextOr(reply, QStringLiteral("Update failed")));
            co_await std::move(telling);
        }
    } catch (const std::exception &) {
        // C++ does not allow co_await inside a catch handler, so the message is kept here and
        // shown after the block.
        failure = QStringLiteral("Something went wrong");
    }
    if (failure) {
        auto telling = AuthChecks::closeProgressAndTell(*failure);
        co_await std::move(telling);
    }
}

} // namespace phone
