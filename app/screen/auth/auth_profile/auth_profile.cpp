/*
 * Builds the profile form shown after sign-up and saves it to the server. The form is rebuilt
 * whenever the window scale changes, so gender, picked photo and the running PIN look-up live on
 * the page and are applied to each new set of widgets. Stored details arrive by an awaited fetch,
 * a full PIN code fills city and state, and saving first checks for gaps, then uploads the photo,
 * sends the details and opens the signed-in root. Page coroutines that touch the form after a wait
 * check first that the page still exists. Leaving clears the stored session and returns to
 * sign-in.
 */
#include "app/screen/auth/auth_profile/auth_profile.h"

#include "app/controller/homecontroller/usercontroller.h"
#include "app/restapi/api_services.h"
#include "app/restapi/replies/reply_rules.h"
#include "app/screen/auth/auth_checks.h"
#include "app/screen/auth/auth_profile/profile_form_parts.h"
#include "app/screen/auth/auth_widgets.h"
#include "app/services/secure_storage_service.h"
#include "app/theme/phone_palette.h"
#include "app/widget/kit/label.h"
#include "app/widget/kit/spinner.h"
#include "app/widget/pressable_accessibility.h"
#include "app/widget/notices.h"
#include "platform/async/clock.h"
#include "platform/json/json.h"
#include "platform/pickers/date_picker.h"
#include "platform/state/controller_registry.h"
#include "platform/navigation/navigator.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// Stands for no gender chosen. No chip carries this text, so selecting it unchecks all three, and
// missingItems() reports the gender as missing while it is set.
const QString kSelectGender = QStringLiteral("Select Gender");

// A filled box with a leading icon around one editor; the outline turns indigo while it has focus.
class BoxField : public QWidget
{
public:
    // The wide left margin keeps the text clear of the icon, which the box paints itself: at scale
    // 1 the icon covers 14 to 34 and the editor starts at 44. The layout makes the editor and the
    // suffix children of the box.
    BoxField(QWidget *editor, const KitIcon &icon, qreal scale, QWidget *suffix = nullptr)
        : m_editor(editor)
        , m_icon(icon)
        , m_scale(scale)
    {
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(qRound(44 * scale), qRound(6 * scale), qRound(12 * scale), qRound(6 * scale));
        row->addWidget(editor, 1);
        if (suffix)
            row->addWidget(suffix, 0, Qt::AlignVCenter);
        // Focus events go to the editor and not to the box, so without this filter the outline
        // would keep its old colour until something else caused a repaint.
        editor->installEventFilter(this);
        setMinimumHeight(qCeil(50 * scale));
    }

    // A button over the leading icon, drawn by the box (nothing of its own is painted).
    QWidget *iconButton()
    {
        // Made on the first call only, since just the date field asks for it; later calls return
        // the same widget. It is placed at once because no resize may follow.
        if (!m_iconButton) {
            m_iconButton = new QWidget(this);
            m_iconButton->setObjectName(QStringLiteral("profileDobPicker"));
            _placeIconButton();
        }
        return m_iconButton;
    }

protected:
    void resizeEvent(QResizeEvent *) override { _placeIconButton(); }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_editor && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
            update();
        // The box only watches: the event is passed on, so the editor still handles its own focus
        // change.
        return QWidget::eventFilter(watched, event);
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool focused = m_editor->hasFocus();
        painter.setPen(QPen(focused ? AuthColors::brand : AuthColors::hairline, focused ? 2 : 1.2));
        painter.setBrush(QColor::fromRgba(0xFFF8FAFC));
        // Inset by one pixel because the focused pen is 2 wide and half of it falls outside the
        // path; without the inset the widget's edge would cut it off.
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 13 * m_scale, 13 * m_scale);
        const qreal icon = 20 * m_scale;
        // The icon is centred in the first 50 scaled pixels rather than in the whole box. At scale
        // 1 the address box is 88 high, yet its icon starts at 25 - 10 = 15, beside the first line
        // of text, and not at 34.
        m_icon.paint(painter, QRectF(14 * m_scale, std::min<qreal>(height(), 50 * m_scale) / 2 - icon / 2, icon, icon),
            icon, AuthColors::muted);
    }

private:
    void _placeIconButton()
    {
        // Every resize of every box comes through here, and most boxes have no button. The width
        // equals the left margin, so the button never covers the text.
        if (m_iconButton)
            m_iconButton->setGeometry(0, 0, qRound(44 * m_scale), std::min(height(), qCeil(50 * m_scale)));
    }

    QWidget *m_editor;
    KitIcon m_icon;
    qreal m_scale;
    QWidget *m_iconButton = nullptr;
};

// Strips the editor of its own frame and background so that the fill and outline of the
// surrounding BoxField show through. The hint doubles as the accessible name, which remains once
// typing hides the placeholder.
void styleEditor(QWidget *editor, const QString &hint, qreal scale)
{
    editor->setFont(_font(500, AuthColors::dark, 14.5 * scale).font());
    editor->setAccessibleName(hint);
    editor->setStyleSheet(QStringLiteral("border: none; background: transparent; padding: 0; color: #0F172A;"));
    QPalette palette = editor->palette();
    // The style sheet sets only the text colour; the placeholder has its own palette role.
    palette.setColor(QPalette::PlaceholderText, AuthColors::muted);
    palette.setColor(QPalette::Text, AuthColors::dark);
    editor->setPalette(palette);
}

// The gradient band: back arrow, the step marker, the heading and its line.
class Hero : public QWidget
{
public:
    Hero(qreal scale, std::function<void()> onBack)
        : m_scale(scale)
    {
        setObjectName(QStringLiteral("authProfileHero"));
        auto *column = new QVBoxLayout(this);
        // The deep bottom margin leaves room for the photo that HeroWithPhoto lays over this band.
        // At scale 1 the photo covers the lowest 50 pixels, so 62 leaves 12 between it and the
        // text.
        column->setContentsMargins(qRound(20 * scale), qRound(16 * scale), qRound(20 * scale), qRound(62 * scale));
        column->setSpacing(0);
        auto *top = new QHBoxLayout;
        auto *back = new AuthBackButton(std::move(onBack), 36 * scale);
        top->addWidget(back);
        top->addStretch(1);
        top->addWidget(new KitLabel(QStringLiteral("Step 2 of 2"), _font(600, AuthColors::paleIndigo, 12.5 * scale)));
        column->addLayout(top);
        column->addSpacing(qRound(14 * scale));
        m_barsTop = 0;
        // An empty widget that only reserves space in the column; paintEvent() draws the two bars
        // at its geometry. It must stay a direct child of the hero, or that geometry would be in
        // another widget's coordinates.
        auto *bars = new QWidget;
        bars->setFixedHeight(qCeil(5 * scale));
        bars->setObjectName(QStringLiteral("authProfileBars"));
        m_bars = bars;
        column->addWidget(bars);
        column->addSpacing(qRound(16 * scale));
        column->addWidget(new KitLabel(QStringLiteral("Almost done"), _font(800, Qt::white, 22 * scale, 1.2)));
        column->addSpacing(qRound(4 * scale));
        auto *line = new KitLabel(QStringLiteral("Complete your profile. Your name appears on results and certificates."),
            _font(400, AuthColors::paleIndigo, 13 * scale, 1.45));
        line->setMaxLines(3);
        // With the width ignored, the long sentence does not force a minimum width on the band and
        // wraps into what it is given.
        line->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        column->addWidget(line);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QLinearGradient gradient(rect().topLeft(), rect().bottomRight());
        gradient.setColorAt(0, PhonePalette::brandNight);
        gradient.setColorAt(0.45, PhonePalette::brandDeep);
        gradient.setColorAt(1, PhonePalette::brand);
        painter.fillRect(rect(), gradient);
        // Two filled progress bars.
        const QRect bars = m_bars->geometry();
        const qreal gap = 6 * m_scale;
        // With 320 pixels and a scale of 1, each bar is (320 - 6) / 2 = 157 wide and the second
        // starts 163 to the right of the first.
        const qreal w = (bars.width() - gap) / 2;
        painter.setPen(Qt::NoPen);
        painter.setBrush(AuthColors::gold);
        for (int i = 0; i < 2; ++i)
            painter.drawRoundedRect(QRectF(bars.left() + i * (w + gap), bars.top(), w, bars.height()), bars.height() / 2.0,
                bars.height() / 2.0);
    }

private:
    qreal m_scale;
    int m_barsTop;
    QWidget *m_bars;
};

// The hero with the photo lifted half over its lower edge.
class HeroWithPhoto : public QWidget
{
public:
    HeroWithPhoto(Hero *hero, QWidget *photo, qreal photoSide)
        : m_hero(hero)
        , m_photo(photo)
        , m_side(photoSide)
    {
        // Both become children without a layout, so their places come from resizeEvent() alone and
        // the height this widget asks for must include the overhanging half of the photo.
        hero->setParent(this);
        photo->setParent(this);
    }
    QSize sizeHint() const override
    {
        return { m_hero->sizeHint().width(), heightForWidth(m_hero->sizeHint().width()) };
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        // QWidget answers -1 when its layout does not depend on the width; the hero's size hint is
        // used then. Either way half the photo's side is added, 50 for a side of 100.
        return m_hero->heightForWidth(width) > 0 ? m_hero->heightForWidth(width) + qCeil(m_side / 2)
                                                   : m_hero->sizeHint().height() + qCeil(m_side / 2);
    }

protected:
    void resizeEvent(QResizeEvent *) override
    {
        // Takes off the same half side that heightForWidth() added. The photo then starts that far
        // above the hero's lower edge, which puts its middle on the edge and its bottom at the
        // bottom of this widget. Change both sums together.
        const int heroHeight = height() - qCeil(m_side / 2);
        m_hero->setGeometry(0, 0, width(), heroHeight);
        m_photo->move((width() - m_photo->width()) / 2, heroHeight - qCeil(m_side / 2));
        m_photo->raise();
    }

private:
    Hero *m_hero;
    QWidget *m_photo;
    qreal m_side;
};

// A white dialog panel of a fixed width: its column, for the caller to fill.
QVBoxLayout *dialogPanel(QWidget *panel, const QString &name)
{
    panel->setObjectName(name);
    panel->setFixedWidth(320);
    // A plain widget does not paint its window colour unless this is set, so the white palette
    // below would have no effect.
    panel->setAutoFillBackground(true);
    QPalette palette = panel->palette();
    palette.setColor(QPalette::Window, Qt::white);
    panel->setPalette(palette);
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(22, 20, 22, 16);
    column->setSpacing(10);
    return column;
}

} // namespace

// The form has to be built before the _fill() at the end, which uses m_photo without a check.
// Loading comes last and is not awaited: the task runs on by itself and fills the entries when the
// reply arrives.
AuthProfile::AuthProfile(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("AuthProfile"));
    // Without a registered controller m_user is not set: nothing is loaded or watched and no
    // stored photo counts, but the form can still be filled in and sent.
    if (ControllerRegistry::instance().isRegistered<UserController>())
        m_user = ControllerRegistry::instance().find<UserController>();
    setAutoFillBackground(true);
    QPalette palette; // only the roles set here; the rest follow the theme
    palette.setColor(QPalette::Window, Qt::white);
    setPalette(palette);

    // The form follows the window's scale; the page's own state (gender, photo, PIN look-up) is put
    // back after each rebuild, the typed entries by the rebuild itself.
    authFollowWindowScale(
        this,
        [this, palette](qreal s) -> QWidget * {
            // The list still names the chips of the previous build; setSelectedGender() must walk
            // only those of the new form.
            m_genderChips.clear();
            auto *content = new QWidget;
            content->setAutoFillBackground(true);
            content->setPalette(palette);
            auto *column = new QVBoxLayout(content);
            column->setContentsMargins(0, 0, 0, qRound(28 * s));
            column->setSpacing(0);

            // The back arrow leaves at once, without the leave question.
            auto *hero = new Hero(s, [this] { _leave(); });
            auto *photoHolder = new QWidget;
            photoHolder->setFixedSize(qCeil(92 * s + 8), qCeil(92 * s + 8));
            m_photo = new ProfilePhotoCircle(92 * s, AuthColors::brand, AuthColors::tile, photoHolder);
            const int badge = qCeil(30 * s);
            QWidget *camera = ProfileParts::cameraBadge(
                badge, [this] { pickImage(); }, photoHolder);
            // At scale 1 the holder is 100 square and the badge 30, so it sits at 68, 68, two
            // pixels in from the lower right corner.
            camera->move(photoHolder->width() - badge - 2, photoHolder->height() - badge - 2);
            column->addWidget(new HeroWithPhoto(hero, photoHolder, 92 * s + 8));
            column->addSpacing(qRound(12 * s));

            auto *form = new QWidget;
            auto *formColumn = new QVBoxLayout(form);
            formColumn->setContentsMargins(qRound(20 * s), 0, qRound(20 * s), 0);
            formColumn->setSpacing(qRound(12 * s));
            auto section = [&](const QString &text) {
                formColumn->addSpacing(qRound(4 * s));
                formColumn->addWidget(new KitLabel(text, _font(700, AuthColors::muted, 11.5 * s)));
            };
            // Adds one boxed line editor to the form and returns it for the caller to keep. The
            // length limit applies only to number fields; other texts ignore maxLength.
            auto line = [&](const QString &hint, const KitIcon &icon, const QString &name, bool isNumber = false,
                            int maxLength = 10, QWidget *suffix = nullptr) {
                auto *edit = new QLineEdit;
                edit->setObjectName(name);
                edit->setPlaceholderText(hint);
                styleEditor(edit, hint, s);
                if (isNumber) {
                    edit->setMaxLength(maxLength);
                    // The pattern also accepts fewer digits and none at all, so a code can be
                    // typed step by step and cleared again. Completeness is judged later, in
                    // missingItems().
                    edit->setValidator(new QRegularExpressionValidator(
                        QRegularExpression(QStringLiteral("[0-9]{0,%1}").arg(maxLength)), edit));
                    edit->setInputMethodHints(Qt::ImhDigitsOnly);
                }
                formColumn->addWidget(new BoxField(edit, icon, s, suffix));
                return edit;
            };
            section(QStringLiteral("ABOUT YOU"));
            m_name = line(QStringLiteral("Full Name"), KitIcon(IconName::person), QStringLiteral("profileName"));
            m_fatherName
                = line(QStringLiteral("Father's Name"), KitIcon(IconName::group), QStringLiteral("profileFatherName"));
            m_email = line(QStringLiteral("Email Id"), KitIcon(IconName::mail), QStringLiteral("profileEmail"));
            m_mobile = line(QStringLiteral("Mobile Number"), KitIcon(IconName::smartphone),
                QStringLiteral("profileMobile"), true, 10);
            m_dob
                = line(QStringLiteral("Date of Birth"), KitIcon(IconName::calendarToday), QStringLiteral("profileDob"));
            // The date can only come from the picker or from the stored profile, so its text is
            // never free typing.
            m_dob->setReadOnly(true);
            // The cast relies on line() having placed the editor directly inside a BoxField.
            // Another widget between the two would make the cast invalid.
            ProfileParts::makeDateField(m_dob, static_cast<BoxField *>(m_dob->parentWidget())->iconButton(),
                QStringLiteral("Choose date of birth"), [this] { _selectDate(); });
            auto *chips = new QWidget;
            auto *chipRow = new QHBoxLayout(chips);
            chipRow->setContentsMargins(0, 0, 0, 0);
            chipRow->setSpacing(qRound(10 * s));
            for (const QString &label :
                { QStringLiteral("Male"), QStringLiteral("Female"), QStringLiteral("Others") }) {
                // The label is more than a caption: it is compared in setSelectedGender(), must
                // match what genderChip() returns, and is sent as the gender when saving.
                auto *chip = new QPushButton(label);
                chip->setObjectName(QStringLiteral("gender") + label);
                chip->setAccessibleName(label);
                chip->setCursor(Qt::PointingHandCursor);
                chip->setCheckable(true);
                chip->setFixedHeight(qCeil(40 * s));
                chip->setFont(_font(600, AuthColors::secondary, 13.5 * s).font());
                chip->setStyleSheet(QStringLiteral(
                    "QPushButton { background: #F8FAFC; color: #475569; border: 1.2px solid #E2E8F0; border-radius: "
                    "%1px; padding: 0 %2px; }"
                    "QPushButton:checked { background: %3; color: %4; border: 2px solid %4; }")
                                        .arg(qRound(12 * s))
                                        .arg(qRound(14 * s))
                                        .arg(PhonePalette::brandTint.name(), PhonePalette::brand.name()));
                // A click has already flipped the chip when this runs. Going through
                // setSelectedGender() unchecks the other two and checks this one again if it was
                // already chosen, so a chosen chip cannot be clicked off.
                connect(chip, &QPushButton::clicked, this, [this, label] { setSelectedGender(label); });
                // Pressed by a screen reader as a tap is: its own Toggle would only flip the check.
                makePressable(chip, [chip] { chip->click(); }, QAccessible::RadioButton);
                chipRow->addWidget(chip, 1);
                m_genderChips.append(chip);
            }
            formColumn->addWidget(chips);
            section(QStringLiteral("ADDRESS"));
            m_address = new QPlainTextEdit;
            m_address->setObjectName(QStringLiteral("profileAddress"));
            m_address->setPlaceholderText(QStringLiteral("Full Address"));
            styleEditor(m_address, QStringLiteral("Full Address"), s);
            // Room for three lines: at scale 1 this is 14.5 * 1.45 * 3 + 12 = 75.075, rounded up
            // to 76.
            m_address->setFixedHeight(qCeil(14.5 * s * 1.45 * 3 + 12));
            // Otherwise Tab would insert a tab character and keyboard users could not move on to
            // the PIN code.
            m_address->setTabChangesFocus(true);
            formColumn->addWidget(new BoxField(m_address, KitIcon(IconName::home), s));
            // Created before the PIN field because line() takes it as the suffix, and hidden
            // explicitly so that it does not appear along with the form.
            m_pinSpinner = new Spinner(AuthColors::brand, 2, qCeil(16 * s));
            m_pinSpinner->hide();
            m_pinCode = line(QStringLiteral("Pin Code"), KitIcon(IconName::locationOn),
                QStringLiteral("profilePinCode"), true, 6, m_pinSpinner);
            // textChanged also fires when the text is set from code, not only on typing, so code
            // that fills this field without wanting a look-up must block its signals.
            connect(m_pinCode, &QLineEdit::textChanged, this, [this](const QString &text) {
                if (text.size() == 6)
                    _lookupPincode(text);
            });
            m_city = line(
                QStringLiteral("City / District"), KitIcon(IconName::locationCity), QStringLiteral("profileCity"));
            m_state = line(QStringLiteral("State"), KitIcon(IconName::locationOn), QStringLiteral("profileState"));
            formColumn->addSpacing(qRound(8 * s));
            auto *start = new AuthPrimaryButton(
                QStringLiteral("Start learning"), [this] { fetchUpdateProfile(); }, s, false, true, true);
            start->setObjectName(QStringLiteral("startLearning"));
            formColumn->addWidget(start);
            column->addWidget(form);
            column->addStretch(1);

            auto *limit = new QWidget;
            auto *limitRow = new QHBoxLayout(limit);
            limitRow->setContentsMargins(0, 0, 0, 0);
            // The scroll area stretches the outer widget to the full viewport, while the content
            // stops growing at 560 and stays centred on wide windows.
            content->setMaximumWidth(560);
            limitRow->addWidget(content);
            auto *scroll = new QScrollArea;
            scroll->setWidget(limit);
            scroll->setWidgetResizable(true);
            scroll->setFrameShape(QFrame::NoFrame);
            scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            return scroll;
        },
        [this] {
            // The new chips start unchecked and the new spinner hidden, so both are set again from
            // the page's state. A look-up begun before the rebuild goes on showing as running.
            setSelectedGender(m_selectedGender);
            if (m_pinSpinner)
                m_pinSpinner->setVisible(m_pinLoading);
            _fill();
        });
    // The avatar follows the student's record as it changes (a photo uploaded, a refresh).
    if (m_user) {
        // Only the photo is refreshed on these signals. The text entries are left alone, so a
        // refresh of the record does not overwrite what is being typed.
        connect(m_user, &Controller::changed, this, [this] { _fill(); });
        m_user->userProfile.watch(this, [this] { _fill(); });
    }
    _fill();
    _loadProfileData();
}

// Installs the back guard once, on the first show at which the navigator already holds this page.
// m_guarded stays false until then, so a show that comes too early is simply tried again at the
// next one.
void AuthProfile::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_guarded)
        return;
    if (Navigator *navigator = Navigator::instance(); navigator && navigator->contains(this)) {
        m_guarded = true;
        QPointer<AuthProfile> self(this);
        navigator->setBackGuard(this, [self] {
            if (self)
                self->_askToLeave();
            // The answer is the same every time because the dialog's reply comes later; on Yes,
            // _askToLeave() leaves by itself.
            return false;
        });
    }
}

// Maps the stored gender to a chip label regardless of case: FEMALE gives Female. Empty or unknown
// text gives kSelectGender, which leaves all chips unchecked.
QString AuthProfile::genderChip(const QString &stored)
{
    const QString lower = stored.toLower();
    if (lower == QLatin1String("male"))
        return QStringLiteral("Male");
    if (lower == QLatin1String("female"))
        return QStringLiteral("Female");
    if (lower == QLatin1String("others"))
        return QStringLiteral("Others");
    return kSelectGender;
}

void AuthProfile::setSelectedGender(const QString &gender)
{
    m_selectedGender = gender;
    for (QAbstractButton *chip : std::as_const(m_genderChips))
        chip->setChecked(chip->text() == gender);
}

// Hands over both the picked file and the stored photo, each empty when there is none. It runs
// after a pick, a rebuild and any change of the record.
void AuthProfile::_fill()
{
    const std::optional<Profile> profile = m_user ? m_user->userProfile.value() : std::nullopt;
    m_photo->setPhoto(m_pickedImagePath, profile ? profile->profile.value_or(QString()) : QString());
}

// Copies the fetched record into the entries. If no profile is there after the fetch, the form
// stays as it was.
QCoro::Task<> AuthProfile::_loadProfileData()
{
    QPointer<AuthProfile> self(this);
    QPointer<UserController> user = m_user;
    if (!user)
        co_return;
    auto fetching = user->fetchProfile();
    co_await std::move(fetching);
    // The editors are read again after the wait: any of them may have gone with the form.
    if (!self || !user || !m_name || !m_email || !m_mobile || !m_dob || !m_state || !m_city || !m_pinCode
        || !m_address || !m_fatherName)
        co_return;
    const std::optional<Profile> profile = user->userProfile.value();
    if (!profile)
        co_return;
    m_name->setText(profile->name.value_or(QString()));
    m_email->setText(profile->email.value_or(QString()));
    m_mobile->setText(profile->mobile.value_or(QString()));
    m_dob->setText(profile->dob.value_or(QString()));
    m_state->setText(profile->state.value_or(QString()));
    m_city->setText(profile->city.value_or(QString()));
    {
        // Filling the PIN code from the profile is not a lookup.
        const QSignalBlocker quiet(m_pinCode);
        // With signals on, a stored six-digit code would start a look-up whose reply replaces the
        // city and state set just above. The block ends with these braces, so later typing is
        // looked up again.
        m_pinCode->setText(profile->pinCode.value_or(QString()));
    }
    m_address->setPlainText(profile->address.value_or(QString()));
    m_fatherName->setText(profile->fatherName.value_or(QString()));
    setSelectedGender(genderChip(profile->gender.value_or(QString())));
    _fill();
}

// Only remembers and shows the chosen file; the upload waits for fetchUpdateProfile(). Cancelling
// keeps an earlier choice.
QCoro::Task<> AuthProfile::pickImage()
{
    QPointer<AuthProfile> self(this);
    auto picking = ProfileParts::pickPhoto(false);
    const std::optional<QString> path = co_await std::move(picking);
    if (!self || !path)
        co_return;
    m_pickedImagePath = *path;
    _fill();
}

// Asks for the city and state of a full PIN code. The running state is kept in m_pinLoading and
// not read from the spinner, because a rebuild replaces the spinner during the wait.
QCoro::Task<> AuthProfile::_lookupPincode(QString pin)
{
    // One at a time; a code typed meanwhile is not looked up later.
    if (m_pinLoading)
        co_return;
    QPointer<AuthProfile> self(this);
    m_pinLoading = true;
    m_pinSpinner->show();
    auto request = ApiServices::lookupPincode(pin);
    const Json reply = co_await std::move(request);
    if (!self)
        co_return;
    // Cleared before the reply is judged: if the early return below came first, a dropped reply
    // would block every later look-up.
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
    } else {
        errorToast(fill.message);
    }
}

// Offers dates from 1 January 1900. A cancelled picker leaves the field alone, and m_dob is
// checked after the wait because the form may have changed meanwhile.
QCoro::Task<> AuthProfile::_selectDate()
{
    QPointer<AuthProfile> self(this);
    auto picking = ProfileParts::pickBirthDate(QDate(1900, 1, 1), QStringLiteral("Date of Birth"));
    const std::optional<QString> picked = co_await std::move(picking);
    if (self && picked && m_dob)
        m_dob->setText(*picked);
}

// Lists the gaps in the order the alert shows them; an empty list lets the save go ahead. Texts
// need only be non-blank, while the PIN code needs six characters, so 11000 is reported as
// missing.
QStringList AuthProfile::missingItems() const
{
    QStringList missing;
    const std::optional<Profile> profile = m_user ? m_user->userProfile.value() : std::nullopt;
    const bool storedPhoto = profile && profile->profile && !profile->profile->isEmpty();
    // Either photo is enough: one picked now or one already on the record.
    if (m_pickedImagePath.isEmpty() && !storedPhoto)
        missing << QStringLiteral("Profile Image");
    const std::pair<QLineEdit *, const char *> texts[] = { { m_name, "Full Name" }, { m_fatherName, "Father's Name" },
        { m_email, "Email Id" }, { m_mobile, "Mobile Number" }, { m_dob, "Date of Birth" } };
    for (const auto &[edit, item] : texts)
        if (edit->text().trimmed().isEmpty())
            missing << QString::fromUtf8(item);
    if (m_selectedGender == kSelectGender)
        missing << QStringLiteral("Gender");
    if (m_address->toPlainText().trimmed().isEmpty())
        missing << QStringLiteral("Address");
    if (m_pinCode->text().trimmed().size() != 6)
        missing << QStringLiteral("Pin Code");
    if (m_state->text().trimmed().isEmpty())
        missing << QStringLiteral("State");
    if (m_city->text().trimmed().isEmpty())
        missing << QStringLiteral("City");
    return missing;
}

// Runs in strict order: check, photo upload, details, refresh, new root. A failed upload throws,
// so the details are not sent.
QCoro::Task<> AuthProfile::fetchUpdateProfile()
{
    const QStringList missing = missingItems();
    if (!missing.isEmpty()) {
        _showValidationAlert(missing);
        co_return;
    }
    QPointer<AuthProfile> self(this);
    QPointer<UserController> user = m_user;
    // Everything is copied before the first wait. The form may be rebuilt or closed while the
    // requests run, and from here on only these copies are used.
    const QString picked = m_pickedImagePath;
    const QString name = m_name->text().trimmed();
    const QString dob = m_dob->text().trimmed();
    const QString gender = m_selectedGender;
    const QString state = m_state->text().trimmed();
    const QString city = m_city->text().trimmed();
    const QString pin = m_pinCode->text().trimmed();
    const QString address = m_address->toPlainText().trimmed();
    const QString fatherName = m_fatherName->text().trimmed();
    showProgress();
    std::optional<QString> failure;
    try {
        if (!picked.isEmpty()) {
            auto uploading = ApiServices::updateProfileImg(picked);
            const Json upload = co_await std::move(uploading);
            // The exception carries the server's text to the handler below, which skips the save.
            // toStdString() writes UTF-8 and fromUtf8() reads it back, so non-Latin messages
            // survive.
            if (!ReplyRules::statusCodeIs200(upload))
                throw std::runtime_error(
                    ReplyRules::trimmedMessageOr(upload, QStringLiteral("Failed to update profile image")).toStdString());
            if (user) {
                auto refreshing = user->fetchProfile();
                co_await std::move(refreshing);
            }
        }
        // E-mail and mobile are required above but not part of this request.
        auto saving = ApiServices::updateProfile(name, dob, gender, state, city, pin, address, fatherName);
        const Json reply = co_await std::move(saving);
        if (ReplyRules::statusCodeIs200(reply)) {
            // Refreshed before the root opens, so the shared record is fetched anew after the save
            // and before the next screens appear.
            if (user) {
                auto refreshing = user->fetchProfile();
                co_await std::move(refreshing);
            }
            auto closing = closeProgress();
            co_await std::move(closing);
            successToast(ReplyRules::messageText(reply));
            // This replaces the whole stack, this page included, so no member of the page may be
            // used after it.
            AuthChecks::openSignedInRoot();
        } else {
            auto telling = AuthChecks::closeProgressAndTell(ReplyRules::messageText(reply));
            co_await std::move(telling);
        }
    } catch (const std::exception &error) {
        failure = QString::fromUtf8(error.what());
    }
    // C++ does not allow co_await inside a catch handler, so the text is carried out of it and the
    // dialog is closed here.
    if (failure) {
        auto telling = AuthChecks::closeProgressAndTell(*failure);
        co_await std::move(telling);
    }
}

// Shows one row per item and does not wait for an answer; the panel closes itself through OK.
// Without a navigator nothing is shown.
void AuthProfile::_showValidationAlert(const QStringList &missing)
{
    Navigator *navigator = Navigator::instance();
    if (!navigator)
        return;
    auto *panel = new QWidget;
    QVBoxLayout *column = dialogPanel(panel, QStringLiteral("requiredFields"));
    auto *head = new QHBoxLayout;
    auto *icon = new QLabel;
    icon->setTextFormat(Qt::PlainText);
    icon->setPixmap(KitIcon(IconName::error, true).pixmap(26, PhonePalette::amber, devicePixelRatioF()));
    head->addWidget(icon);
    head->addWidget(new KitLabel(QStringLiteral("Required Fields"), _font(700, AuthColors::dark, 17)), 1);
    column->addLayout(head);
    column->addWidget(new KitLabel(QStringLiteral("Please fill in the following details:"), _font(400, AuthColors::secondary, 13.5)));
    for (const QString &item : missing) {
        auto *row = new QHBoxLayout;
        auto *dot = new QLabel;
        dot->setTextFormat(Qt::PlainText);
        dot->setFixedSize(6, 6);
        dot->setStyleSheet(QStringLiteral("background: #DC2626; border-radius: 3px;"));
        row->addWidget(dot);
        row->addWidget(new KitLabel(item, _font(500, AuthColors::dark, 13.5)), 1);
        column->addLayout(row);
    }
    auto *ok = new QPushButton(QStringLiteral("OK"));
    ok->setObjectName(QStringLiteral("requiredFieldsOk"));
    ok->setCursor(Qt::PointingHandCursor);
    column->addWidget(ok, 0, Qt::AlignRight);
    // The panel is the context object, so the connection ends with it and the handler cannot run
    // on a deleted panel.
    connect(ok, &QPushButton::clicked, panel, [navigator, panel] { navigator->closeDialog(panel); });
    navigator->openDialog(panel, {}, QStringLiteral("requiredFields"));
}

QCoro::Task<> AuthProfile::_askToLeave()
{
    QPointer<AuthProfile> self(this);
    Navigator *navigator = Navigator::instance();
    if (!navigator)
        co_return;
    auto *panel = new QWidget;
    QVBoxLayout *column = dialogPanel(panel, QStringLiteral("leaveDialog"));
    column->addWidget(new KitLabel(QStringLiteral("Warning"), _font(700, AuthColors::dark, 17)));
    auto *text = new KitLabel(QStringLiteral("Do you want to leave without saving changes?"), _font(400, AuthColors::secondary, 13.5));
    text->setMaxLines(3);
    column->addWidget(text);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *no = new QPushButton(QStringLiteral("No"));
    auto *yes = new QPushButton(QStringLiteral("Yes"));
    no->setObjectName(QStringLiteral("leaveNo"));
    yes->setObjectName(QStringLiteral("leaveYes"));
    buttons->addWidget(no);
    buttons->addWidget(yes);
    column->addLayout(buttons);
    // The second argument becomes the dialog's result, which the co_await below receives: false
    // stays, true leaves.
    connect(no, &QPushButton::clicked, panel, [navigator, panel] { navigator->closeDialog(panel, false); });
    connect(yes, &QPushButton::clicked, panel, [navigator, panel] { navigator->closeDialog(panel, true); });
    const int route = navigator->openDialog(panel, {}, QStringLiteral("leaveDialog"));
    auto resultTask = navigator->result(route);
    const QVariant answer = co_await std::move(resultTask);
    // An empty QVariant converts to false, so only an explicit Yes leaves. The page may have gone
    // while the question was open, hence the check of self.
    if (self && answer.toBool())
        _leave();
}

void AuthProfile::_leave()
{
    // Alone on the stack: leaving the unfinished profile signs out and starts again from sign-in.
    auto run = []() -> QCoro::Task<> {
        std::optional<QString> failure;
        try {
            auto clearing = SecureStorageService::clearAll();
            co_await std::move(clearing);
        } catch (const std::exception &error) {
            failure = QString::fromUtf8(error.what());
        }
        // A failed clean-up is reported but does not keep the user here; the sign-in screen opens
        // in both cases.
        if (failure)
            errorToast(*failure);
        AuthChecks::openSignIn();
    };
    // The closure is gone once _leave() returns, while its coroutine may still be waiting. That
    // works only because it captures nothing; a captured this or local would dangle after the
    // first wait.
    run();
}
