/*
 * Shows the student's profile in five cards and lets them edit the details, change the photo and
 * sign out. The profile belongs to the user controller; the page watches it, and _refresh() pushes
 * it into the widgets together with the editing, saving and uploading flags. Code that changes a
 * flag therefore calls _refresh() afterwards. Saving and uploading are coroutines that set their
 * flag, send, fetch the profile again on success and clear the flag. The constructor creates the
 * cards and _arrange() moves them between one and two columns; the help card alone is replaced
 * when its contacts change.
 */
#include "desktop_profile_page.h"

#include "app/controller/cmscontroller.h"
#include "app/controller/homecontroller/usercontroller.h"

#include "app/desktop/kit/desktop_buttons.h"
#include "app/desktop/kit/desktop_choosers.h"
#include "app/desktop/kit/desktop_dialog.h"
#include "app/desktop/kit/desktop_indicators.h"
#include "app/desktop/kit/desktop_net_image.h"
#include "app/desktop/kit/desktop_theme.h"
#include "app/desktop/policy/desktop_policy_screen.h"
#include "app/desktop/shell/components/catalog_values.h"
#include "app/desktop/shell/components/desktop_screen_parts.h"
#include "app/desktop/shell/components/purchase_routing.h"
#include "app/desktop/shell/components/shell_page_components.h"
#include "app/desktop/update/desktop_update_panels.h"
#include "app/restapi/api_services.h"
#include "app/restapi/api_url.h"
#include "app/restapi/replies/reply_rules.h"
#include "app/widget/kit/body_slot.h"
#include "app/widget/kit/kit_icon.h"
#include "app/widget/kit/label.h"
#include "app/widget/kit/spinner.h"
#include "platform/json/json_values.h"
#include "platform/launcher/external_opener.h"
#include "platform/pickers/date_picker.h"
#include "platform/pickers/file_picker.h"
#include "platform/state/controller_registry.h"
#include "platform/navigation/navigator.h"
#include "platform/storage/standard_folders.h"

#include <QAbstractButton>
#include <QAction>
#include <QDate>
#include <QDateTime>
#include <QDebug>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <array>

namespace {

const QString couldNotReach = QStringLiteral("Could not reach the server. Check your internet connection.");

// Makes a missing value and one of blanks look the same, so callers can test isEmpty() alone.
QString trimmedOrEmpty(const std::optional<QString> &value)
{
    return value ? value->trimmed() : QString();
}

// The accessible name is set with the text, so a screen reader gets "Saving..." when the button
// shows it.
void setButtonText(QPushButton *button, const QString &text)
{
    button->setText(text);
    button->setAccessibleName(text);
}

} // namespace

// ---------------------------------------------------------------------------------------------------
// The page.

DesktopProfilePage::DesktopProfilePage(std::function<void()> signOut, QWidget *parent)
    : QWidget(parent)
    , m_signOut(std::move(signOut))
{
    setObjectName(QStringLiteral("desktopProfilePage"));
    setAccessibleName(QStringLiteral("Profile"));
    // Without a registered controller m_user stays null; the header then falls back to "Student",
    // and the uses of m_user below check for null.
    if (ControllerRegistry::instance().isRegistered<UserController>())
        m_user = ControllerRegistry::instance().find<UserController>();

    m_spinnerTimer = new QTimer(this);
    // Twelve phases of 60 ms make one round of 720 ms. The timer runs during an upload alone;
    // _refresh() starts and stops it.
    m_spinnerTimer->setInterval(60);
    connect(m_spinnerTimer, &QTimer::timeout, this, [this] { _tickUploadSpinner(); });

    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    ShellPage::floatScrollBar(m_scroll);

    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("profileContent"));
    auto *outer = new QVBoxLayout(content);
    outer->setContentsMargins(ShellPage::pageInset, 24, ShellPage::pageInset, 24);
    auto *columns = new QHBoxLayout;
    columns->setSpacing(cardGap);
    auto *leftColumn = new QWidget;
    m_rightColumn = new QWidget;
    // Ignored widths make the columns share the row exactly 3 : 2, whatever their contents ask for.
    for (QWidget *column : { leftColumn, m_rightColumn }) {
        QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        column->setSizePolicy(policy);
    }
    m_leftLayout = new QVBoxLayout(leftColumn);
    m_rightLayout = new QVBoxLayout(m_rightColumn);
    for (QVBoxLayout *layout : { m_leftLayout, m_rightLayout }) {
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(cardGap);
    }
    columns->addWidget(leftColumn, 3);
    columns->addWidget(m_rightColumn, 2);
    outer->addLayout(columns);
    outer->addStretch();
    setScrollBody(m_scroll, content);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scroll);

    // The builders set the member pointers that _fill(), _arrange() and _refresh() use, so they
    // come first. _arrange() has to precede _refresh(), which may look up the help card's place in
    // its layout.
    m_headerCard = _header();
    m_detailsCard = _details();
    m_signInCard = _contactCard();
    m_updateCard = new DesktopAppUpdateCard;
    m_helpCard = new DesktopProfile::HelpCard;

    _fill(_profile());
    _arrange(width() >= twoColumnMinWidth);
    _refresh();

    // Watching starts last, when the widgets that _refresh() writes to exist.
    if (m_user)
        m_user->userProfile.watch(this, [this] { _refresh(); });
}

// An empty result stands for both no controller and no profile held, so callers treat the two
// alike.
std::optional<Profile> DesktopProfilePage::_profile() const
{
    return m_user ? m_user->userProfile.value() : std::nullopt;
}

// QList::value() gives null for an index outside the list, so asking before the form is built, or
// for an unknown field, ends in null rather than a crash.
QLineEdit *DesktopProfilePage::field(Field which) const
{
    return m_fields.value(int(which)) ? m_fields.value(int(which))->edit : nullptr;
}

QString DesktopProfilePage::fieldError(Field which) const
{
    return m_fields.value(int(which)) ? m_fields.value(int(which))->error() : QString();
}

// Adding a card to a column's layout makes that column its parent, so the parent tells where
// _arrange() last put it.
bool DesktopProfilePage::inRightColumn(const QWidget *card) const
{
    return card && card->parentWidget() == m_rightColumn;
}

void DesktopProfilePage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    _arrange(width() >= twoColumnMinWidth);
}

void DesktopProfilePage::_arrange(bool twoColumns)
{
    // m_arranged lets the first call through even when the wanted layout equals the initial value
    // of m_twoColumn; without it the cards might not be placed at all.
    if (m_arranged && twoColumns == m_twoColumn)
        return;
    m_arranged = true;
    m_twoColumn = twoColumns;
    for (QVBoxLayout *layout : { m_leftLayout, m_rightLayout }) {
        // Deleting a layout item leaves its widget alive, so the cards survive and are added again
        // below. The stretches go too, or each rearrangement would leave one more behind.
        while (QLayoutItem *item = layout->takeAt(0))
            delete item;
    }
    m_leftLayout->addWidget(m_headerCard);
    m_leftLayout->addWidget(m_detailsCard);
    QVBoxLayout *side = twoColumns ? m_rightLayout : m_leftLayout;
    side->addWidget(m_signInCard);
    side->addWidget(m_updateCard);
    side->addWidget(m_helpCard);
    // Cards that changed column were hidden by the move.
    for (QWidget *card : { m_signInCard, m_updateCard, static_cast<QWidget *>(m_helpCard) })
        card->show();
    m_leftLayout->addStretch();
    m_rightLayout->addStretch();
    // A hidden column takes no share of the row, so in the narrow layout the left one gets the
    // full width.
    m_rightColumn->setVisible(twoColumns);
}

QWidget *DesktopProfilePage::_header()
{
    auto *card = new DesktopDecoratedBox(desktopCard());
    card->setObjectName(QStringLiteral("profileHeaderCard"));
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *top = new DesktopProfile::HeaderTop;
    // Fixed, so the header keeps its height whether or not there is a location line.
    top->setFixedHeight(bannerHeight + 90);
    m_avatarSlot = top->avatarSlot();
    auto *topColumn = new QVBoxLayout(top);
    topColumn->setContentsMargins(0, 0, 0, 0);
    topColumn->setSpacing(0);
    topColumn->addSpacing(bannerHeight);
    auto *row = new QHBoxLayout;
    // The left margin clears the avatar ring and leaves 16 pixels between it and the name.
    row->setContentsMargins(
        DesktopProfile::HeaderTop::avatarLeft + DesktopProfile::HeaderTop::ringSide + 16, 14, 20, 18);
    row->setSpacing(16);
    auto *identity = new QVBoxLayout;
    identity->setSpacing(6);
    m_nameLabel = new KitLabel(QStringLiteral("Student"), DesktopText::sectionTitle().withSize(20));
    m_nameLabel->setObjectName(QStringLiteral("profileName"));
    m_nameLabel->setMinimumWidth(60);
    identity->addWidget(m_nameLabel);
    m_locationSlot = new QHBoxLayout;
    m_locationSlot->setContentsMargins(0, 0, 0, 0);
    identity->addLayout(m_locationSlot);
    identity->addStretch();
    row->addLayout(identity, 1);
    m_photoButton = DesktopButtons::make(QStringLiteral("Change photo"), DesktopButtons::small(false));
    m_photoButton->setObjectName(QStringLiteral("changePhotoButton"));
    m_photoButton->setIcon(KitIcon(IconName::photoCamera).toQIcon(QColor::fromRgba(DesktopColors::ink), 16));
    m_photoButton->setIconSize(QSize(16, 16));
    connect(m_photoButton, &QPushButton::clicked, this, [this] { _changePhoto(); });
    row->addWidget(m_photoButton, 0, Qt::AlignTop);
    topColumn->addLayout(row);
    // Comes after the row has been added, because Qt stacks widgets that join a parent later above
    // the earlier ones.
    top->raiseRing();
    column->addWidget(top);
    return card;
}

QWidget *DesktopProfilePage::_details()
{
    auto *body = new QWidget;
    auto *stack = new QVBoxLayout(body);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);

    m_viewRows = new QWidget;
    auto *rows = new QVBoxLayout(m_viewRows);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    // The order is a contract with _refresh(), which sets the values by position; a label added or
    // moved here needs the same change in its list. The labels must also differ from each other,
    // as the last row is recognised by its text.
    const QStringList labels { QStringLiteral("Name"), QStringLiteral("Father's name"), QStringLiteral("Date of birth"),
        QStringLiteral("Gender"), QStringLiteral("Address"), QStringLiteral("City"), QStringLiteral("State"),
        QStringLiteral("PIN code") };
    for (const QString &label : labels) {
        auto *row = new DetailRow(label, label == labels.last());
        m_detailRows << row;
        rows->addWidget(row);
    }
    stack->addWidget(m_viewRows);

    m_form = _editForm();
    stack->addWidget(m_form);

    m_editButton = DesktopButtons::make(QStringLiteral("Edit"), DesktopButtons::small(false));
    m_editButton->setObjectName(QStringLiteral("editProfileButton"));
    m_editButton->setIcon(KitIcon(IconName::edit).toQIcon(QColor::fromRgba(DesktopColors::ink), 16));
    m_editButton->setIconSize(QSize(16, 16));
    connect(m_editButton, &QPushButton::clicked, this, [this] { _setEditing(true); });
    auto *card = new ShellPage::SectionCard(QStringLiteral("Personal details"), QString(), body, false, m_editButton);
    card->setObjectName(QStringLiteral("profileDetailsCard"));
    return card;
}

QWidget *DesktopProfilePage::_editForm()
{
    auto *form = new QWidget;
    form->setObjectName(QStringLiteral("profileEditForm"));
    auto *grid = new QGridLayout(form);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(14);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);

    // The list is indexed with the Field values, so its order has to match that enum: name,
    // father's name, date of birth, address, city, state, PIN code. Gender has no entry because it
    // lives in m_genderSegments and m_gender, and so _validate() does not visit it.
    m_fields = { new FormField(QStringLiteral("Name")), new FormField(QStringLiteral("Father's name")),
        new FormField(QStringLiteral("Date of birth"), QStringLiteral("Choose a date")),
        new FormField(QStringLiteral("Address")), new FormField(QStringLiteral("City")),
        new FormField(QStringLiteral("State")), new FormField(QStringLiteral("PIN code")) };
    m_fields[int(Field::dob)]->makeTapTarget(KitIcon(IconName::calendarToday), [this] { _pickDob(); });

    auto *gender = new QWidget;
    auto *genderColumn = new QVBoxLayout(gender);
    genderColumn->setContentsMargins(0, 0, 0, 0);
    genderColumn->setSpacing(6);
    genderColumn->addWidget(new KitLabel(QStringLiteral("Gender"), DesktopText::label()));
    m_genderSegments = new DesktopSegmented({ QStringLiteral("Male"), QStringLiteral("Female") }, 0);
    m_genderSegments->setObjectName(QStringLiteral("genderSegments"));
    m_genderSegments->setAccessibleName(QStringLiteral("Gender"));
    // Index 0 is male and 1 is female; _refresh() maps m_gender back with the same numbers.
    connect(m_genderSegments, &DesktopSegmented::changed, this,
        [this](int index) { _setGender(index == 1 ? QStringLiteral("female") : QStringLiteral("male")); });
    genderColumn->addWidget(m_genderSegments, 0, Qt::AlignLeft);
    genderColumn->addStretch();

    grid->addWidget(m_fields[int(Field::name)], 0, 0, Qt::AlignTop);
    grid->addWidget(m_fields[int(Field::fatherName)], 0, 1, Qt::AlignTop);
    grid->addWidget(m_fields[int(Field::dob)], 1, 0, Qt::AlignTop);
    grid->addWidget(gender, 1, 1, Qt::AlignTop);
    grid->addWidget(m_fields[int(Field::address)], 2, 0, 1, 2, Qt::AlignTop);
    grid->addWidget(m_fields[int(Field::city)], 3, 0, Qt::AlignTop);
    grid->addWidget(m_fields[int(Field::state)], 3, 1, Qt::AlignTop);
    grid->addWidget(m_fields[int(Field::pinCode)], 4, 0, Qt::AlignTop);

    auto *actions = new QHBoxLayout;
    actions->setContentsMargins(0, 6, 0, 0);
    actions->setSpacing(8);
    m_saveButton = DesktopButtons::make(QStringLiteral("Save changes"), DesktopButtons::small(true));
    m_saveButton->setObjectName(QStringLiteral("saveProfileButton"));
    connect(m_saveButton, &QPushButton::clicked, this, [this] { _save(); });
    m_cancelButton
        = DesktopButtons::make(QStringLiteral("Cancel"), DesktopButtonStyle::themed(DesktopButtonKind::text));
    m_cancelButton->setObjectName(QStringLiteral("cancelEditButton"));
    connect(m_cancelButton, &QPushButton::clicked, this, [this] { _cancelEdit(); });
    actions->addWidget(m_saveButton);
    actions->addWidget(m_cancelButton);
    actions->addStretch();
    grid->addLayout(actions, 5, 0, 1, 2);
    return form;
}

QWidget *DesktopProfilePage::_contactCard()
{
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // _refresh() addresses these rows by number: 0 is the mobile number, 1 the email.
    m_contactRows = { new DetailRow(QStringLiteral("Mobile number"), false, true),
        new DetailRow(QStringLiteral("Email"), true, true) };
    for (DetailRow *row : std::as_const(m_contactRows))
        column->addWidget(row);
    column->addSpacing(10);
    auto *note = new KitLabel(QStringLiteral("To change your mobile number or email, use the Kestovar mobile app. "
                                                 "It asks for a one-time code to confirm."),
        DesktopText::small());
    note->setMaxLines(4);
    note->setSizePolicy(ShellPage::wrappingPolicy());
    column->addWidget(note);
    column->addSpacing(14);
    DesktopButtonStyle danger = DesktopButtons::small(false);
    danger.foreground = QColor::fromRgba(DesktopColors::danger);
    danger.borderColor = DesktopColors::withOpacity(DesktopColors::danger, 0.55);
    auto *signOut = DesktopButtons::make(QStringLiteral("Sign out"), danger);
    signOut->setObjectName(QStringLiteral("signOutButton"));
    signOut->setIcon(KitIcon(IconName::logout).toQIcon(QColor::fromRgba(DesktopColors::danger), 16));
    signOut->setIconSize(QSize(16, 16));
    connect(signOut, &QPushButton::clicked, this, [this] {
        // Calling an empty std::function throws, so a page made without a handler ignores the
        // click.
        if (m_signOut)
            m_signOut();
    });
    column->addWidget(signOut, 0, Qt::AlignLeft);
    auto *card = new ShellPage::SectionCard(QStringLiteral("Sign-in details"), QString(), body);
    card->setObjectName(QStringLiteral("profileSignInCard"));
    return card;
}

void DesktopProfilePage::_fill(const std::optional<Profile> &profile)
{
    // Takes a pointer to a Profile member, so one lambda serves all the fields; a missing profile
    // and a missing value both give an empty string.
    auto value = [&profile](const std::optional<QString> Profile::*member) {
        return profile && (*profile.*member) ? *(*profile.*member) : QString();
    };
    m_fields[int(Field::name)]->edit->setText(value(&Profile::name));
    m_fields[int(Field::fatherName)]->edit->setText(value(&Profile::fatherName));
    m_fields[int(Field::dob)]->edit->setText(value(&Profile::dob));
    m_fields[int(Field::address)]->edit->setText(value(&Profile::address));
    m_fields[int(Field::city)]->edit->setText(value(&Profile::city));
    m_fields[int(Field::state)]->edit->setText(value(&Profile::state));
    m_fields[int(Field::pinCode)]->edit->setText(value(&Profile::pinCode));
    // m_gender ends up as one of two words: "Female" becomes "female", and anything else, a
    // missing value included, becomes "male".
    m_gender = value(&Profile::gender).toLower() == QLatin1String("female") ? QStringLiteral("female")
                                                                            : QStringLiteral("male");
}

void DesktopProfilePage::_refresh()
{
    const std::optional<Profile> profile = _profile();
    // While the form is open the student's edits win over profile updates. Otherwise the hidden
    // fields follow every change of the profile, not just of the name, so the form never opens on
    // values that a newer profile has replaced.
    if (!m_editing)
        _fill(profile);

    // Header.
    const QString name = profile ? trimmedOrEmpty(profile->name) : QString();
    m_nameLabel->setText(name.isEmpty() ? QStringLiteral("Student") : name);
    const QString avatarName = profile && profile->name ? *profile->name : QString();
    const QString avatarUrl = profile && profile->profile ? *profile->profile : QString();
    // The avatar is rebuilt just when its name or image address changes, as _refresh() also runs
    // for flag changes and would otherwise create a new one each time. Deleting it takes it out of
    // the slot; on the first call m_avatar is null and the delete does nothing.
    if (!m_avatar || avatarName != m_avatarName || avatarUrl != m_avatarUrl) {
        delete m_avatar;
        m_avatarName = avatarName;
        m_avatarUrl = avatarUrl;
        m_avatar = new DesktopAvatar(avatarName, avatarUrl, avatarSize);
        m_avatar->setObjectName(QStringLiteral("profileAvatar"));
        m_avatarSlot->addWidget(m_avatar);
    }
    QStringList places;
    // Blank parts are left out before joining: Pune and Maharashtra give "Pune, Maharashtra", the
    // state alone gives "Maharashtra" without a stray comma.
    for (const QString &place :
        { profile ? trimmedOrEmpty(profile->city) : QString(), profile ? trimmedOrEmpty(profile->state) : QString() }) {
        if (!place.isEmpty())
            places << place;
    }
    const QString location = places.join(QStringLiteral(", "));
    if (location != m_locationText || (!m_location && !location.isEmpty())) {
        delete m_location;
        m_location = nullptr;
        m_locationText = location;
        if (!location.isEmpty()) {
            m_location = new DesktopMeta(KitIcon(IconName::locationOn), location);
            m_location->setObjectName(QStringLiteral("profileLocation"));
            m_locationSlot->addWidget(m_location);
        }
    }
    setButtonText(m_photoButton, m_uploading ? QStringLiteral("Uploading...") : QStringLiteral("Change photo"));
    m_photoButton->setEnabled(!m_uploading);
    if (m_uploading) {
        // _refresh() can run several times in one upload. Starting an active QTimer again would
        // restart its interval, so it is started once, and the direct call shows the first frame
        // without waiting 60 ms.
        if (!m_spinnerTimer->isActive()) {
            m_spinnerTimer->start();
            _tickUploadSpinner();
        }
    } else {
        m_spinnerTimer->stop();
        m_photoButton->setIcon(KitIcon(IconName::photoCamera).toQIcon(QColor::fromRgba(DesktopColors::ink), 16));
    }

    // Personal details.
    auto text = [&profile](const std::optional<QString> Profile::*member) -> std::optional<QString> {
        // A missing value stays nullopt here, unlike in _fill(), so the rows receive the
        // difference between missing and empty.
        return profile ? *profile.*member : std::nullopt;
    };
    std::optional<QString> gender = text(&Profile::gender);
    // The check for blanks also guards the access to the first character below. "female" is shown
    // as "Female".
    if (gender && !gender->trimmed().isEmpty()) {
        QString shown = gender->trimmed();
        shown[0] = shown[0].toUpper();
        gender = shown;
    }
    const std::optional<QString> dob = text(&Profile::dob);
    // Same order as the labels in _details(). A shorter list would leave the remaining rows
    // without a value, since value() gives nullopt past the end.
    const QList<std::optional<QString>> values { text(&Profile::name), text(&Profile::fatherName),
        dob ? DesktopProfile::prettyDate(*dob) : std::nullopt, gender, text(&Profile::address), text(&Profile::city),
        text(&Profile::state), text(&Profile::pinCode) };
    for (int i = 0; i < m_detailRows.size(); ++i)
        m_detailRows[i]->setValue(values.value(i));
    m_editButton->setVisible(!m_editing);
    m_viewRows->setVisible(!m_editing);
    m_form->setVisible(m_editing);
    const int genderIndex = m_gender == QLatin1String("female") ? 1 : 0;
    // A change made in code may come back through changed and _setGender() into this method.
    // Setting the index only on a difference ends that round.
    if (m_genderSegments->selectedIndex() != genderIndex)
        m_genderSegments->setSelectedIndex(genderIndex);
    setButtonText(m_saveButton, m_saving ? QStringLiteral("Saving...") : QStringLiteral("Save changes"));
    m_saveButton->setEnabled(!m_saving);
    m_cancelButton->setEnabled(!m_saving);

    // Sign-in details.
    m_contactRows[0]->setValue(text(&Profile::mobile));
    m_contactRows[1]->setValue(text(&Profile::email));

    _refreshHelpCard();
}

void DesktopProfilePage::_refreshHelpCard()
{
    // The card shows the settings held when it is built; it is built again only when they changed.
    if (DesktopProfile::HelpCard::supportContacts() == m_helpCard->contacts())
        return;
    auto *fresh = new DesktopProfile::HelpCard;
    QVBoxLayout *owner = inRightColumn(m_helpCard) ? m_rightLayout : m_leftLayout;
    // The new card takes the old one's place. In the right column the old card is at index 2; the
    // new one goes in at 2, pushes it to 3, and the old one is then removed.
    owner->insertWidget(owner->indexOf(m_helpCard), fresh);
    owner->removeWidget(m_helpCard);
    // Hidden now, since deleteLater() waits for the event loop. m_helpCard has to move on to the
    // new card, because _arrange() and the next comparison use it.
    m_helpCard->hide();
    m_helpCard->deleteLater();
    m_helpCard = fresh;
}

void DesktopProfilePage::_tickUploadSpinner()
{
    // The phase runs from 0 to 11 and wraps, so the fraction passed on ends at 11/12 and stays
    // below 1.
    m_spinnerPhase = (m_spinnerPhase + 1) % 12;
    m_photoButton->setIcon(Spinner::frameIcon(m_spinnerPhase / 12.0, QColor::fromRgba(DesktopColors::mutedText)));
}

void DesktopProfilePage::_setEditing(bool editing)
{
    if (editing == m_editing)
        return;
    // Set before _refresh(), which on opening then leaves the fields alone; they already hold the
    // latest profile from its earlier calls.
    m_editing = editing;
    for (FormField *field : std::as_const(m_fields))
        field->setError(std::nullopt);
    _refresh();
}

void DesktopProfilePage::_cancelEdit()
{
    // A save under way is not called back, so the click is ignored until it has ended.
    if (m_saving)
        return;
    m_editing = false;
    _fill(_profile());
    for (FormField *field : std::as_const(m_fields))
        field->setError(std::nullopt);
    _refresh();
}

// Changes the form's choice alone; the server gets it with _save(). With the form open _refresh()
// does not call _fill(), which would overwrite the choice.
void DesktopProfilePage::_setGender(const QString &gender)
{
    m_gender = gender;
    _refresh();
}

bool DesktopProfilePage::_validate()
{
    bool valid = true;
    // Goes through all the fields instead of stopping at the first error, so the student sees
    // every message at once; a nullopt clears an earlier one. The PIN code has a check of its own,
    // the others go through requiredError().
    for (int i = 0; i < m_fields.size(); ++i) {
        FormField *field = m_fields[i];
        const std::optional<QString> error = i == int(Field::pinCode)
            ? DesktopProfile::pinCodeError(field->edit->text())
            : DesktopProfile::requiredError(field->label, field->edit->text());
        field->setError(error);
        valid = valid && !error;
    }
    return valid;
}

QCoro::Task<> DesktopProfilePage::_save()
{
    if (m_saving || !_validate())
        co_return;
    // Set before the first wait, so a second click during the request returns at the check above.
    m_saving = true;
    _refresh();
    // Page and controller can both be destroyed during a wait; these pointers turn null then. self
    // is tested after each wait before a member is touched.
    QPointer<DesktopProfilePage> self(this);
    QPointer<UserController> user = m_user;
    auto value = [this](Field which) { return m_fields[int(which)]->edit->text().trimmed(); };
    try {
        // The arguments are read from the fields before the coroutine waits, so later typing does
        // not alter what is sent.
        auto sending = ApiServices::updateProfile(value(Field::name), value(Field::dob), m_gender, value(Field::state),
            value(Field::city), value(Field::pinCode), value(Field::address), value(Field::fatherName));
        const Json reply = co_await std::move(sending);
        if (!self)
            co_return;
        if (ReplyRules::statusCodeTextIs200(reply)) {
            if (user) {
                // The profile is fetched while m_editing is still true, so the form keeps its text
                // until the new values are there. Closing it first would show the old details for
                // a moment.
                auto refreshing = user->fetchProfile(true);
                co_await std::move(refreshing);
            }
            if (!self)
                co_return;
            m_editing = false;
            _refresh();
            _toast(QStringLiteral("Profile saved"), QStringLiteral("Your details have been updated."));
        } else {
            // m_editing stays true, so the student's input remains for another try.
            _toast(QStringLiteral("Not saved"), DesktopCatalog::apiMessage(reply, QStringLiteral("Please try again.")));
        }
    } catch (const std::exception &error) {
        qDebug().noquote() << "[DesktopProfile] save failed:" << error.what();
        if (self)
            _toast(QStringLiteral("Not saved"), couldNotReach);
    }
    if (!self)
        co_return;
    // Reached after success, refusal and exception alike, so the buttons come back in each case.
    m_saving = false;
    _refresh();
}

QCoro::Task<> DesktopProfilePage::_changePhoto()
{
    if (m_uploading)
        co_return;
    QPointer<DesktopProfilePage> self(this);
    QPointer<UserController> user = m_user;
    std::optional<QString> path;
    try {
        auto picking = FilePicker::instance()->pickFile(QStringLiteral("Choose a profile photo"),
            { QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png") }, StandardFolders::pictures());
        path = co_await std::move(picking);
    } catch (const std::exception &error) {
        qDebug().noquote() << "[DesktopProfile] file dialog failed:" << error.what();
    }
    // A cancelled dialog and a failed one both end here, before m_uploading is set, so the button
    // does not change for them.
    if (!self || !path || path->isEmpty())
        co_return;
    m_uploading = true;
    _refresh();
    // The notice goes to the window's notice host, so it still shows when the page has been left.
    try {
        auto sending = ApiServices::updateProfileImg(*path);
        const Json reply = co_await std::move(sending);
        if (ReplyRules::statusCodeTextIs200(reply)) {
            // The controller is reached through its own pointer, so the profile is renewed for
            // whoever else watches it even if this page is gone.
            if (user) {
                auto refreshing = user->fetchProfile(true);
                co_await std::move(refreshing);
            }
            desktopSnack(QStringLiteral("Photo updated"), QStringLiteral("Your new profile photo is saved."), { .duration = std::chrono::seconds(4) });
        } else {
            desktopSnack(QStringLiteral("Photo not updated"),
                DesktopCatalog::apiMessage(reply, QStringLiteral("Use a JPG or PNG under 2 MB.")), { .duration = std::chrono::seconds(4) });
        }
    } catch (const std::exception &error) {
        qDebug().noquote() << "[DesktopProfile] photo upload failed:" << error.what();
        desktopSnack(QStringLiteral("Photo not updated"), couldNotReach, { .duration = std::chrono::seconds(4) });
    }
    if (!self)
        co_return;
    m_uploading = false;
    _refresh();
}

QCoro::Task<> DesktopProfilePage::_pickDob()
{
    // With a current year of 2025 the range goes from the start of 1955 to the start of 2015, and
    // the calendar opens at 2005.
    const int year = QDate::currentDate().year();
    DatePickerRequest request;
    request.first = QDate(year - 70, 1, 1);
    request.initial = QDate(year - 20, 1, 1);
    request.last = QDate(year - 10, 1, 1);
    // Receives the title, calendar and buttons and returns the panel built around them. It
    // captures nothing, so it does not depend on the page staying alive.
    request.frame = [](const QString &title, QWidget *calendar, const QList<QPushButton *> &actions) -> QWidget * {
        QList<QWidget *> buttons;
        for (QPushButton *button : actions)
            buttons << button;
        // The month arrows in the desktop glyphs instead of the toolkit's coloured ones.
        const QList<QPair<QString, IconName>> arrows { { QStringLiteral("qt_calendar_prevmonth"), IconName::arrowBack },
            { QStringLiteral("qt_calendar_nextmonth"), IconName::arrowForward } };
        // The names are those Qt gives its own calendar buttons; where one is not found, nothing
        // is changed.
        for (const auto &[name, glyph] : arrows) {
            if (auto *arrow = calendar->findChild<QToolButton *>(name))
                arrow->setIcon(KitIcon(glyph).toQIcon(Qt::white, 18));
        }
        // The month bar and the chosen day in the brand colour. Below the app's style sheet no palette
        // reaches the calendar's parts from above: left alone they take the toolkit's default blue.
        QList<QWidget *> parts = calendar->findChildren<QWidget *>();
        parts << calendar;
        for (QWidget *part : parts) {
            QPalette palette = part->palette();
            palette.setColor(QPalette::Highlight, QColor::fromRgba(DesktopColors::brand));
            part->setPalette(palette);
        }
        return new DesktopDialogPanel(title, calendar, buttons);
    };
    QPointer<DesktopProfilePage> self(this);
    std::optional<QDate> picked;
    try {
        auto picking = DatePicker::instance()->pickDate(request);
        picked = co_await std::move(picking);
    } catch (const std::exception &error) {
        qDebug().noquote() << "[DesktopProfile] date picker failed:" << error.what();
    }
    if (!self || !picked)
        co_return;
    // Day and month get no leading zero, the year has at least four digits: day 5, month 3, year
    // 2005 gives "5-3-2005".
    m_fields[int(Field::dob)]->edit->setText(QStringLiteral("%1-%2-%3")
                                                 .arg(picked->day())
                                                 .arg(picked->month())
                                                 .arg(picked->year(), 4, 10, QLatin1Char('0')));
    // With the form open the refresh leaves the picked date in the field. If the form was closed
    // while the picker was up, it puts the profile's date back.
    _refresh();
}

void DesktopProfilePage::_toast(const QString &title, const QString &message)
{
    desktopSnack(title, message, { .duration = std::chrono::seconds(4) });
}
