/*
 * Builds the pop-up dialogs for signing in with an OTP and for resetting a forgotten password on a
 * shared shell. The shell owns the title, the body slot, the primary button and the busy state; a
 * dialog's _rebuild fills these for its current step. The primary action starts a coroutine that
 * checks the input, sets busy, awaits an ApiServices call and reads it as an AuthReply, then moves
 * to the next step, closes, or shows an error toast. Since a dialog can go away during an await,
 * the coroutines keep a QPointer and check it before ending the busy state.
 */
#include "auth_dialogs.h"

#include "app/controller/homecontroller/usercontroller.h"
#include "app/desktop/auth/auth_reply.h"
#include "app/desktop/auth/desktop_input.h"
#include "app/desktop/auth/sign_in_completion.h"
#include "app/desktop/kit/desktop_buttons.h"

#include "app/restapi/api_services.h"
#include "app/services/secure_storage_service.h"
#include "app/widget/kit/kit_icon.h"
#include "app/widget/kit/label.h"
#include "app/widget/kit/spinner.h"
#include "app/widget/notices.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <optional>

namespace {

// For a label that wraps: Ignored keeps a long text from widening the dialog, and height-for-width
// lets the layout give it the height its lines need at the width it gets.
QSizePolicy wrapping()
{
    QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    return policy;
}

// The limit of 10 characters matches the 10-digit number that the send step asks for, so extra
// digits cannot be typed.
DesktopInput *mobileField()
{
    DesktopInput::Options options;
    options.digitsOnly = true;
    options.maxLength = 10;
    auto *input = new DesktopInput(QStringLiteral("Mobile Number"), QStringLiteral("Enter 10-digit mobile"),
        KitIcon(IconName::smartphone), options);
    input->setObjectName(QStringLiteral("otpMobile"));
    // A hint for on-screen keyboards; the digitsOnly option above is what is set on the field
    // itself.
    input->field()->setInputMethodHints(Qt::ImhDigitsOnly);
    return input;
}

// No maximum length here, so the code's length is left to the backend to judge.
DesktopInput *codeField()
{
    DesktopInput::Options options;
    options.digitsOnly = true;
    auto *input
        = new DesktopInput(QStringLiteral("OTP"), QStringLiteral("Enter OTP"), KitIcon(IconName::password), options);
    input->setObjectName(QStringLiteral("otpCode"));
    input->field()->setInputMethodHints(Qt::ImhDigitsOnly);
    return input;
}

DesktopInput *passwordField(const QString &label, const QString &hint, IconName glyph, const QString &name)
{
    DesktopInput::Options options;
    options.obscure = true;
    auto *input = new DesktopInput(label, hint, KitIcon(glyph), options);
    input->setObjectName(name);
    return input;
}

// A column of fields 16 px apart.
QWidget *fields(const QList<QWidget *> &items)
{
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    for (QWidget *item : items) {
        column->addWidget(item);
        // _rebuild and setBody hide fields that are not in use, and a widget hidden explicitly
        // does not reappear with its parent, so it has to be shown again here.
        item->show();
    }
    return body;
}

// The failure text of a call that threw.
QString errorText(const std::exception &error)
{
    return QString::fromUtf8(error.what());
}

} // namespace

// With these options a click outside or a step back does not dismiss the dialog. Leaving goes
// through close(), which refuses while a request is running.
DialogOptions authDialogOptions()
{
    DialogOptions options;
    options.barrierDismissible = false;
    options.blocksBack = true;
    return options;
}

// Lays out the frame once, with empty texts and an empty body slot. The derived dialogs fill it
// through setTitle, setSubtitle, setBody and setPrimary, and call these again whenever the step
// changes.
DesktopAuthDialogShell::DesktopAuthDialogShell(QWidget *parent)
    : DesktopThemeScope(nullptr, parent)
{
    setFillsPage(false);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(26, 24, 26, 26);
    column->setSpacing(0);
    auto *head = new QHBoxLayout;
    head->setSpacing(8);
    m_title = new KitLabel(QString(),
        KitTextStyle { DesktopText::loadedFamily(QStringLiteral("poppins_bold")),
            { QStringLiteral("Noto Sans Tamil") }, 700, QColor::fromRgba(DesktopColors::ink), 22, 1.25 });
    m_title->setObjectName(QStringLiteral("authDialogTitle"));
    head->addWidget(m_title, 1);
    m_close = new QToolButton;
    m_close->setObjectName(QStringLiteral("authDialogClose"));
    m_close->setIcon(KitIcon(IconName::close).toQIcon(QColor::fromRgba(DesktopColors::mutedText), 18));
    m_close->setIconSize(QSize(18, 18));
    m_close->setFixedSize(34, 34);
    m_close->setAutoRaise(true);
    m_close->setCursor(Qt::PointingHandCursor);
    m_close->setToolTip(QStringLiteral("Close"));
    m_close->setAccessibleName(QStringLiteral("Close"));
    m_close->setStyleSheet(QStringLiteral("QToolButton { border: none; border-radius: 17px; background: transparent; }"
                                          "QToolButton:hover { background: #EEF0F4; }"));
    connect(m_close, &QToolButton::clicked, this, [this] { close(); });
    head->addWidget(m_close, 0, Qt::AlignTop);
    column->addLayout(head);
    column->addSpacing(6);
    m_subtitle = new KitLabel(QString(), DesktopText::small().withSize(13.5));
    m_subtitle->setObjectName(QStringLiteral("authDialogSubtitle"));
    m_subtitle->setMaxLines(3);
    m_subtitle->setSizePolicy(wrapping());
    column->addWidget(m_subtitle);
    column->addSpacing(22);
    m_bodySlot = new QVBoxLayout;
    m_bodySlot->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_bodySlot);
    column->addSpacing(24);

    DesktopButtonStyle accent = DesktopButtons::accent(true);
    accent.minHeight = 50;
    m_primary = DesktopButtons::make(QString(), accent);
    m_primary->setObjectName(QStringLiteral("authDialogPrimary"));
    m_primary->setFixedHeight(50);
    // The layout sits on the button itself, which centres the spinner where the label was; setBusy
    // blanks the label while the spinner shows.
    auto *spinnerRow = new QHBoxLayout(m_primary);
    spinnerRow->setContentsMargins(0, 0, 0, 0);
    m_spinner = new Spinner(QColor::fromRgba(DesktopColors::onAccent), 2.5, 18);
    m_spinner->hide();
    spinnerRow->addWidget(m_spinner, 0, Qt::AlignCenter);
    // The action is looked up at the click, so the one connection serves every step even though
    // setPrimary replaces m_action.
    connect(m_primary, &QPushButton::clicked, this, [this] {
        if (!m_busy && m_action)
            m_action();
    });
    column->addWidget(m_primary);

    setChild(content);
    setFixedWidth(maxWidth);
}

void DesktopAuthDialogShell::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(QRectF(rect()), 18, 18);
}

void DesktopAuthDialogShell::setTitle(const QString &title)
{
    m_title->setText(title);
    setAccessibleName(title);
}

void DesktopAuthDialogShell::setSubtitle(const QString &subtitle)
{
    m_subtitle->setText(subtitle);
}

// Swaps the body while the input fields, and the text typed in them, survive. The new body is
// built before this is called, so a field used in both steps has already moved into it and is no
// longer a child of the old one.
void DesktopAuthDialogShell::setBody(QWidget *body)
{
    if (m_body) {
        m_bodySlot->removeWidget(m_body);
        // The fields live on in the dialog; only their holder goes.
        for (QWidget *child : m_body->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            child->hide();
            child->setParent(this);
        }
        // Must come after the loop, since deleting the holder deletes whatever children it still
        // has. The deletion is deferred, as this can run from within an action started by the
        // dialog's own button.
        m_body->deleteLater();
    }
    m_body = body;
    m_bodySlot->addWidget(body);
    // The steps have different numbers of fields, so the dialog takes a new height for each body.
    adjustSize();
}

// Can be called while busy: after an OTP is sent, _rebuild runs before _requestOtp ends the busy
// state. The label is then just remembered, and setBusy(false) shows it and enables the button.
void DesktopAuthDialogShell::setPrimary(const QString &label, std::function<void()> action)
{
    m_label = label;
    m_action = std::move(action);
    m_primary->setText(m_busy ? QString() : label);
    m_primary->setAccessibleName(label);
    m_primary->setEnabled(!m_busy && m_action);
}

void DesktopAuthDialogShell::submitOnEnter(DesktopInput *input)
{
    // As the primary button would: nothing while it is disabled (busy or no action).
    connect(input->field(), &QLineEdit::returnPressed, this, [this] { m_primary->click(); });
}

// Locks the primary and the close button together for the time of a request. Ending it brings back
// the label last given to setPrimary, which may belong to a newer step than the one that started
// the request.
void DesktopAuthDialogShell::setBusy(bool busy)
{
    m_busy = busy;
    m_primary->setText(busy ? QString() : m_label);
    m_spinner->setVisible(busy);
    m_primary->setEnabled(!busy && m_action);
    m_close->setEnabled(!busy);
}

// Asks the navigator because the object can outlive its place on screen: a dialog that is closed
// but not yet deleted gives false. Without a navigator the answer is false too.
bool DesktopAuthDialogShell::isOpen() const
{
    Navigator *navigator = Navigator::instance();
    return navigator && navigator->contains(this);
}

// Does nothing while busy, so a coroutine that wants to close its own dialog has to call
// setBusy(false) first.
void DesktopAuthDialogShell::close()
{
    if (m_busy)
        return;
    // The hook runs before the navigator is told, while the dialog is still whole; the password
    // dialog drops its stored token there.
    closing();
    if (Navigator *navigator = Navigator::instance())
        navigator->closeDialog(this);
}

DesktopOtpLoginDialog::DesktopOtpLoginDialog(UserController *user, QWidget *parent)
    : DesktopAuthDialogShell(parent)
    , m_user(user)
    , m_mobile(mobileField())
    , m_code(codeField())
{
    setObjectName(QStringLiteral("otpLoginDialog"));
    // Enter in the code field clicks the primary button, so it runs whatever action the current
    // step has set.
    submitOnEnter(m_code);
    _rebuild();
}

// Shows one of two steps according to m_codeSent. The number stays visible and editable in the
// second step, next to the code.
void DesktopOtpLoginDialog::_rebuild()
{
    setTitle(QStringLiteral("Login with OTP"));
    if (!m_codeSent) {
        setSubtitle(QStringLiteral("Use your registered mobile number to receive a login OTP."));
        setBody(fields({ m_mobile }));
        m_code->hide();
        setPrimary(QStringLiteral("Send OTP"), [this] { _sendOtp(); });
    } else {
        setSubtitle(QStringLiteral("Enter the OTP sent to your registered mobile number."));
        setBody(fields({ m_mobile, m_code }));
        setPrimary(QStringLiteral("Verify and Login"), [this] { _verifyOtp(); });
        m_code->setFocus();
    }
}

// Shared by both dialogs for sending an OTP. onSent moves the dialog to its next step and runs
// only after an accepted reply; a refusal or an exception leaves the step as it is, so the user
// can try again.
QCoro::Task<> DesktopAuthDialogShell::_requestOtp(QCoro::Task<EnvelopeReply> request, std::function<void()> onSent)
{
    QPointer<DesktopAuthDialogShell> self(this);
    setBusy(true);
    std::optional<QString> failure;
    try {
        const EnvelopeReply reply = co_await std::move(request);
        const AuthReply result = AuthReply::read(reply);
        if (result.ok()) {
            // onSent captures the bare dialog pointer, so it may run only while the dialog still
            // exists. The toast below does not depend on the dialog and is shown either way.
            if (self)
                onSent();
            successToast(result.messageOr(QStringLiteral("OTP sent successfully")));
        } else {
            errorToast(result.messageOr(QStringLiteral("Unable to send OTP")));
        }
    } catch (const std::exception &error) {
        failure = errorText(error);
    }
    if (failure)
        errorToast(QStringLiteral("Unable to send OTP: ") + *failure);
    // The same check as after the other requests: a dialog that has been deleted or taken off the
    // screen is left alone.
    if (self && self->isOpen())
        setBusy(false);
}

// Checks the number before asking, so a mistyped one costs no request and never makes the dialog
// busy.
QCoro::Task<> DesktopOtpLoginDialog::_sendOtp()
{
    const QString mobile = m_mobile->text().trimmed();
    if (!AuthRules::validMobile(mobile)) {
        errorToast(QStringLiteral("Please enter a valid 10-digit mobile number"));
        co_return;
    }
    auto sending = _requestOtp(ApiServices::mobileOtpSend(mobile), [this] {
        m_codeSent = true;
        _rebuild();
    });
    co_await std::move(sending);
}

QCoro::Task<> DesktopOtpLoginDialog::_verifyOtp()
{
    const QString mobile = m_mobile->text().trimmed();
    const QString code = m_code->text().trimmed();
    // The number is read and checked again because it could have been edited since the OTP was
    // sent.
    if (!AuthRules::validMobile(mobile)) {
        errorToast(QStringLiteral("Please enter a valid mobile number"));
        co_return;
    }
    if (code.isEmpty()) {
        errorToast(QStringLiteral("Please enter OTP"));
        co_return;
    }
    // What is needed after the awaits is copied into locals now, because the dialog and its
    // members may be gone by then.
    QPointer<DesktopOtpLoginDialog> self(this);
    QPointer<UserController> user = m_user;
    const bool keepSignedIn = m_keepSignedIn;
    setBusy(true);
    std::optional<QString> failure;
    try {
        auto request = ApiServices::otpVerify(mobile, code);
        const EnvelopeReply reply = co_await std::move(request);
        const AuthReply result = AuthReply::read(reply);
        if (result.ok() && result.token) {
            SignInEnd end;
            end.keepSignedIn = keepSignedIn;
            end.shown = [self] { return self && self->isOpen(); };
            // The order matters: close() returns at once while the dialog is busy, so the busy
            // state has to end first.
            end.leaving = [self] {
                self->setBusy(false);
                self->close();
            };
            auto completing = completeSignIn(*result.token, user, std::move(end));
            co_await std::move(completing);
            co_return;
        }
        // A success without a token cannot sign anyone in.
        errorToast(result.signInFailure(QStringLiteral("Invalid OTP")));
    } catch (const SignInNotSavedError &) {
        // The code was accepted but the sign-in could not be stored, so this has its own message
        // instead of the OTP failure text.
        showSignInNotSaved();
    } catch (const std::exception &error) {
        failure = errorText(error);
    }
    if (failure)
        errorToast(QStringLiteral("Unable to verify OTP: ") + *failure);
    if (self && self->isOpen())
        setBusy(false);
}

// The four fields are made once and reused by the steps, so what was typed stays in them when the
// body changes.
DesktopForgotPasswordDialog::DesktopForgotPasswordDialog(QWidget *parent)
    : DesktopAuthDialogShell(parent)
    , m_mobile(mobileField())
    , m_code(codeField())
    , m_password(passwordField(QStringLiteral("New Password"), QStringLiteral("Enter new password"), IconName::lock,
          QStringLiteral("newPassword")))
    , m_confirm(passwordField(QStringLiteral("Confirm Password"), QStringLiteral("Re-enter new password"),
          IconName::lockReset, QStringLiteral("confirmPassword")))
{
    setObjectName(QStringLiteral("forgotPasswordDialog"));
    submitOnEnter(m_code);
    _rebuild();
}

DesktopForgotPasswordDialog::~DesktopForgotPasswordDialog()
{
    // Closed some other way (every route replaced): the token still goes.
    _forgetToken();
}

// Hides all four fields first and lets fields() show those of the current step. m_step runs from 0
// (number) through 1 (code) to 2 (new password), which is the default case.
void DesktopForgotPasswordDialog::_rebuild()
{
    for (DesktopInput *input : { m_mobile, m_code, m_password, m_confirm })
        input->hide();
    switch (m_step) {
    case 0:
        setTitle(QStringLiteral("Reset password"));
        setSubtitle(QStringLiteral("Enter your registered mobile number to receive a reset OTP."));
        setBody(fields({ m_mobile }));
        setPrimary(QStringLiteral("Send OTP"), [this] { _sendOtp(); });
        break;
    case 1:
        setTitle(QStringLiteral("Verify OTP"));
        setSubtitle(QStringLiteral("Enter the OTP sent to your mobile number."));
        setBody(fields({ m_code }));
        setPrimary(QStringLiteral("Verify OTP"), [this] { _verifyOtp(); });
        break;
    default:
        setTitle(QStringLiteral("Set new password"));
        setSubtitle(QStringLiteral("Create a new password for your account."));
        setBody(fields({ m_password, m_confirm }));
        setPrimary(QStringLiteral("Update Password"), [this] { _setPassword(); });
        break;
    }
}

void DesktopForgotPasswordDialog::closing()
{
    _forgetToken();
}

// Called from closing() and again from the destructor. The flag is cleared before the removal
// starts, so the token is removed once.
void DesktopForgotPasswordDialog::_forgetToken()
{
    if (!m_tokenStored)
        return;
    m_tokenStored = false;
    // The lambda captures nothing on purpose of lifetime: the removal can still be running after
    // this function has returned and the dialog is deleted, when a captured pointer would dangle.
    auto forget = []() -> QCoro::Task<> {
        try {
            auto removing = SecureStorageService::removeToken();
            co_await std::move(removing);
        } catch (const std::exception &error) {
            qDebug().noquote() << "[DesktopForgotPassword] reset token could not be removed:" << error.what();
        }
    };
    // The task is dropped, not awaited, because a destructor cannot wait; the coroutine runs on
    // and logs its own failure.
    forget();
}

QCoro::Task<> DesktopForgotPasswordDialog::_sendOtp()
{
    const QString mobile = m_mobile->text().trimmed();
    if (!AuthRules::validMobile(mobile)) {
        errorToast(QStringLiteral("Please enter a valid 10-digit mobile number"));
        co_return;
    }
    auto sending = _requestOtp(ApiServices::passwordReset(mobile), [this, mobile] {
        // Remembers the number the OTP went to. The next step hides the mobile field and verifies
        // against this copy.
        m_acceptedMobile = mobile;
        m_step = 1;
        _rebuild();
    });
    co_await std::move(sending);
}

// Verifies the reset code and stores the token it brings, without opening the app's main screen.
// The dialog then goes on to the new password.
QCoro::Task<> DesktopForgotPasswordDialog::_verifyOtp()
{
    const QString code = m_code->text().trimmed();
    if (code.isEmpty()) {
        errorToast(QStringLiteral("Please enter OTP"));
        co_return;
    }
    QPointer<DesktopForgotPasswordDialog> self(this);
    setBusy(true);
    std::optional<QString> failure;
    try {
        auto request = ApiServices::otpVerify(m_acceptedMobile, code);
        const EnvelopeReply reply = co_await std::move(request);
        const AuthReply result = AuthReply::read(reply);
        if (result.ok() && result.token) {
            SignInEnd end;
            end.shown = [self] { return self && self->isOpen(); };
            end.openShell = false; // the new password comes next
            auto completing = completeSignIn(*result.token, nullptr, std::move(end));
            if (co_await std::move(completing)) {
                // From here on the dialog is answerable for the stored token: closing it or
                // destroying it calls _forgetToken, which acts only when this flag is set.
                m_tokenStored = true;
                m_step = 2;
                _rebuild();
            } else {
                // Closed while the token was being stored: it must not outlive the dialog.
                auto removing = SecureStorageService::removeToken();
                co_await std::move(removing);
            }
        } else {
            errorToast(result.signInFailure(QStringLiteral("Invalid OTP")));
        }
    } catch (const SignInNotSavedError &) {
        showSignInNotSaved();
    } catch (const std::exception &error) {
        failure = errorText(error);
    }
    if (failure)
        errorToast(QStringLiteral("Unable to verify OTP: ") + *failure);
    if (self && self->isOpen())
        setBusy(false);
}

// Both entries are trimmed before they are checked and sent, so spaces at the ends count neither
// for the length nor for the match: " abc12 " has 5 characters and is refused.
QCoro::Task<> DesktopForgotPasswordDialog::_setPassword()
{
    const QString password = m_password->text().trimmed();
    const QString confirmation = m_confirm->text().trimmed();
    if (password.size() < 6) {
        errorToast(QStringLiteral("Password must be at least 6 characters"));
        co_return;
    }
    if (password != confirmation) {
        errorToast(QStringLiteral("Passwords do not match"));
        co_return;
    }
    QPointer<DesktopForgotPasswordDialog> self(this);
    setBusy(true);
    std::optional<QString> failure;
    try {
        auto request = ApiServices::passwordSet(password);
        const EnvelopeReply reply = co_await std::move(request);
        const AuthReply result = AuthReply::read(reply);
        if (result.ok()) {
            if (!self || !self->isOpen())
                co_return;
            // Busy has to end before close(), which would otherwise return without doing anything.
            // Closing also removes the reset token through closing().
            setBusy(false);
            close();
            // Shown after the dialog has closed; the text comes from result, which lives in the
            // coroutine and not in the dialog.
            successToast(result.messageOr(QStringLiteral("Password updated successfully")));
            co_return;
        }
        errorToast(result.messageOr(QStringLiteral("Unable to update password")));
    } catch (const std::exception &error) {
        failure = errorText(error);
    }
    if (failure)
        errorToast(QStringLiteral("Unable to update password: ") + *failure);
    if (self && self->isOpen())
        setBusy(false);
}
