/*
 * Signs a user in by password or by a code sent to a mobile number, and starts the password reset.
 * In Login, _build makes both forms inside one stacked widget and setMode picks the one shown;
 * _rebuild runs _build again when the scale changes and carries text, errors and busy state
 * across. _login stores the token and opens the signed-in root, while _sendOtp and
 * ForgotPassword::_loginOtp request a code and push the page that takes it. These three are
 * coroutines that can outlive their page, so after a wait they test a QPointer before touching
 * members.
 */
#include "app/screen/auth/login.h"

#include "app/controller/homecontroller/usercontroller.h"
#include "app/restapi/api_services.h"
#include "app/restapi/replies/load_replies.h"
#include "app/restapi/replies/reply_rules.h"
#include "app/screen/auth/auth_checks.h"
#include "app/screen/auth/auth_replies.h"
#include "app/screen/auth/auth_widgets.h"
#include "app/screen/auth/register.h"
#include "app/screen/auth/verifyotp.h"
#include "app/screen/auth/verifyotp_forgotpassword.h"
#include "app/screen/common/phone_parts.h"
#include "app/services/secure_storage_service.h"
#include "app/theme/phone_palette.h"
#include "app/widget/kit/label.h"
#include "app/widget/notices.h"
#include "platform/json/json.h"
#include "platform/launcher/external_opener.h"
#include "platform/state/controller_registry.h"
#include "platform/navigation/focus_place.h"
#include "platform/navigation/navigator.h"

#include <QApplication>
#include <QDebug>
#include <QLineEdit>
#include <QStackedWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// The Ignored horizontal policy keeps the text's own width hint out of the layout, so a long
// subtitle does not push the page wider; it may take up to 3 lines.
KitLabel *subtitleLabel(const QString &text, qreal scale)
{
    auto *label = new KitLabel(text, AuthTitle::subtitleStyle(scale));
    label->setMaxLines(3);
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    return label;
}

// Shared by _build and setMode, so a fresh page and a switch back to mode 0 show the same words.
QString passwordSubtitle()
{
    return QStringLiteral("Sign in to continue your preparation.");
}

QString otpSubtitle()
{
    return QStringLiteral("We'll send a 4-digit code to your mobile.");
}

void push(QWidget *page, const QString &name)
{
    if (Navigator *navigator = Navigator::instance())
        navigator->push(page, name);
}

// Without a navigator the press has no effect.
void back()
{
    if (Navigator *navigator = Navigator::instance())
        navigator->back();
}

} // namespace

Login::Login(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("Login"));
    if (ControllerRegistry::instance().isRegistered<UserController>())
        m_user = ControllerRegistry::instance().find<UserController>();
    // The layout has to exist before _build, which adds the page to layout(), and setMode in turn
    // needs the switch, stack and title that _build creates.
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    _build();
    setMode(0);
    // Hooked up last, because _rebuild reads the fields of a page that is already built.
    PhoneParts::rebuildOnScaleChange(this, [this] { return AuthScale::of(this); }, [this] { _rebuild(); });
}

// Fills the member pointers and adds the new frame to the existing layout. It does not remove an
// earlier frame; _rebuild takes that one out before calling it.
void Login::_build()
{
    const qreal s = AuthScale::of(this);

    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, qRound(20 * s), 0, 0);
    column->setSpacing(0);
    m_title = new AuthTitle(QStringLiteral("Welcome back"), subtitleLabel(passwordSubtitle(), s), s);
    column->addWidget(m_title);
    m_switch = new AuthSegmented({ QStringLiteral("Password"), QStringLiteral("OTP") }, 0,
        [this](int index) { setMode(index); }, s);
    column->addWidget(m_switch);
    column->addSpacing(qRound(18 * s));

    m_modes = new QStackedWidget;
    auto *passwordPage = new QWidget;
    auto *passwordColumn = new QVBoxLayout(passwordPage);
    passwordColumn->setContentsMargins(0, 0, 0, 0);
    passwordColumn->setSpacing(0);
    AuthTextField::Inputs id;
    id.label = QStringLiteral("Email or mobile number");
    id.hint = QStringLiteral("Email or 10-digit mobile");
    id.icon = KitIcon(IconName::person);
    id.action = AuthTextField::Action::next;
    id.objectName = QStringLiteral("loginIdentifier");
    // A change of text removes the error shown for the old text. The pointer is tested because the
    // callback is handed over before m_id is assigned.
    id.onChanged = [this](const QString &) {
        if (m_id && m_id->errorText())
            m_id->setErrorText(std::nullopt);
    };
    m_id = new AuthTextField(id, s);
    passwordColumn->addWidget(m_id);
    AuthTextField::Inputs password;
    password.label = QStringLiteral("Password");
    password.hint = QStringLiteral("Enter your password");
    password.icon = KitIcon(IconName::lock);
    password.action = AuthTextField::Action::done;
    password.objectName = QStringLiteral("loginPassword");
    password.onChanged = [this](const QString &) {
        if (m_password && m_password->errorText())
            m_password->setErrorText(std::nullopt);
    };
    // Submitting the field goes straight to _login, past the button, so _login itself has to
    // refuse a second attempt while one is running.
    password.onSubmitted = [this](const QString &) { _login(); };
    m_password = AuthTextField::password(password, s);
    passwordColumn->addWidget(m_password);
    // The page takes ownership of this new QLineEdit in its constructor, so a visit starts with an
    // empty number.
    auto *forgot = new AuthTextLink(QStringLiteral("Forgot password?"), [] {
        push(new ForgotPassword(new QLineEdit), QStringLiteral("ForgotPassword"));
    }, s, Qt::AlignRight);
    forgot->setObjectName(QStringLiteral("forgotPassword"));
    passwordColumn->addWidget(forgot, 0, Qt::AlignRight);
    passwordColumn->addSpacing(qRound(12 * s));
    m_signIn = new AuthPrimaryButton(QStringLiteral("Sign in"), [this] { _login(); }, s, false, true, true);
    m_signIn->setObjectName(QStringLiteral("signIn"));
    passwordColumn->addWidget(m_signIn);
    passwordColumn->addStretch(1);
    m_modes->addWidget(passwordPage);

    auto *otpPage = new QWidget;
    auto *otpColumn = new QVBoxLayout(otpPage);
    otpColumn->setContentsMargins(0, 0, 0, 0);
    otpColumn->setSpacing(0);
    AuthTextField::Inputs mobile;
    mobile.label = QStringLiteral("Mobile number");
    mobile.hint = QStringLiteral("10-digit mobile number");
    mobile.isPhone = true;
    mobile.action = AuthTextField::Action::done;
    mobile.objectName = QStringLiteral("loginMobile");
    // The length is measured again after a change, so the button follows the number both as it is
    // typed and as it is deleted.
    mobile.onChanged = [this](const QString &) { _refreshOtpButton(); };
    mobile.onSubmitted = [this](const QString &) { _sendOtp(); };
    m_mobile = new AuthTextField(mobile, s);
    otpColumn->addWidget(m_mobile);
    otpColumn->addSpacing(qRound(8 * s));
    m_getOtp = new AuthPrimaryButton(QStringLiteral("Get OTP"), [this] { _sendOtp(); }, s, false, false, true);
    m_getOtp->setObjectName(QStringLiteral("getOtp"));
    otpColumn->addWidget(m_getOtp);
    otpColumn->addStretch(1);
    m_modes->addWidget(otpPage);
    column->addWidget(m_modes);
    column->addSpacing(qRound(10 * s));
    column->addWidget(new AuthLinkLine(QStringLiteral("New to Kestovar?"), QStringLiteral("Create free account"),
        [] { push(new Register, QStringLiteral("Register")); }, s));

    auto *footer = new QWidget;
    auto *footerColumn = new QVBoxLayout(footer);
    footerColumn->setContentsMargins(0, 0, 0, 0);
    footerColumn->setSpacing(qRound(12 * s));
    footerColumn->addWidget(new AuthWhatsAppCard([this] { _launchWhatsApp(); }, s));
    footerColumn->addWidget(new AuthLegalLine(s), 0, Qt::AlignHCenter);

    AuthLayout::Inputs frame;
    frame.body = body;
    frame.footer = footer;
    frame.showBrand = true;
    m_layout = new AuthLayout(frame);
    layout()->addWidget(m_layout);
}

void Login::_rebuild()
{
    // The page is built anew at the window's scale; what the student typed and sees stays.
    const QString id = m_id->text();
    const QString password = m_password->text();
    const QString mobile = m_mobile->text();
    const std::optional<QString> idError = m_id->errorText();
    const std::optional<QString> passwordError = m_password->errorText();
    // The old form goes once the new one stands in its place, focus handed to the same control in it
    // (a field, a tab, the sign-in button), never by the hide to whatever Tab finds next.
    AuthLayout *old = m_layout;
    layout()->removeWidget(old);
    _build();
    // Texts go back before errors: onChanged clears a field's error when its text changes, so
    // errors set first could be lost.
    m_id->setText(id);
    m_password->setText(password);
    m_mobile->setText(mobile);
    m_id->setErrorText(idError);
    m_password->setErrorText(passwordError);
    // _build starts on the password tab with its subtitle; this brings back the mode that was
    // showing, for example 1 for OTP.
    setMode(m_mode);
    // A sign-in may still be waiting for its answer, so the new button has to look busy too. When
    // _login finishes it resets the button m_signIn then points to, which is this one.
    if (m_loading) {
        m_signIn->setLabel(QStringLiteral("Signing in..."));
        m_signIn->setState(true, true);
    }
    // Covers both a code request still in progress and the length of the restored number.
    _refreshOtpButton();
    handFocusOver(old, m_layout, m_layout);
    // deleteLater frees the old form only once control is back in the event loop, so a handler of
    // that form still on the call stack can finish. Hiding it takes it off the screen until then.
    old->hide();
    old->deleteLater();
}

// Keeps the tab switch, the stack and the subtitle on the same index: 0 is the password form and 1
// the OTP form, in the order _build adds them. The value indexes the stack, so it must be 0 or 1.
void Login::setMode(int mode)
{
    m_mode = mode;
    m_switch->setSelected(mode);
    m_modes->setCurrentIndex(mode);
    // The page not shown takes no height.
    for (int i = 0; i < m_modes->count(); ++i)
        m_modes->widget(i)->setSizePolicy(QSizePolicy::Preferred, i == mode ? QSizePolicy::Preferred : QSizePolicy::Ignored);
    // With the hidden page's height ignored, the stack can now fit itself to the page shown.
    m_modes->adjustSize();
    // The cast holds because _build gives the title a label made by subtitleLabel; another widget
    // type there would break it.
    auto *label = static_cast<KitLabel *>(m_title->subtitle());
    label->setText(mode == 0 ? passwordSubtitle() : otpSubtitle());
}

// The first value says whether a request is running, the second whether the number has its full
// length: 9 characters give false, 10 give true.
void Login::_refreshOtpButton()
{
    m_getOtp->setState(m_sendingOtp, m_mobile->text().size() == 10);
}

// Wrong entries are marked on the fields without contacting the backend. Otherwise the button
// stays busy until the reply has been dealt with, and is set back after a success, a refusal or a
// caught exception alike.
QCoro::Task<> Login::_login()
{
    if (m_loading)
        co_return;
    const QString identifier = m_id->text().trimmed();
    const QString password = m_password->text().trimmed();
    const AuthChecks::LoginErrors errors = AuthChecks::loginErrors(identifier, password);
    if (!errors.ok()) {
        m_id->setErrorText(errors.identifier);
        m_password->setErrorText(errors.password);
        co_return;
    }
    m_id->setErrorText(std::nullopt);
    m_password->setErrorText(std::nullopt);
    QPointer<Login> self(this);
    // Set before the first wait, since a second press or submit can arrive while the coroutine is
    // suspended.
    m_loading = true;
    m_signIn->setLabel(QStringLiteral("Signing in..."));
    m_signIn->setState(true, true);
    showProgress();
    // Filled by the handler and told after it, because co_await may not stand in a catch block.
    std::optional<QString> failure;
    try {
        auto request = ApiServices::login(identifier, password);
        const EnvelopeReply answered = co_await std::move(request);
        const AuthReplies::Account reply = AuthReplies::readAccount(answered);
        // No reply, a server error or a reply that is not the backend's sign-in is said as what happened.
        if (reply.failure || (reply.accepted && !reply.token)) {
            // An accepted reply with neither a token nor a failure text gets the unreadable-reply
            // message. Catching that case here is what lets the next branch dereference the token.
            auto telling = AuthChecks::closeProgressAndTell(reply.failure.value_or(LoadReplies::unreadableText()));
            co_await std::move(telling);
        } else if (reply.accepted) {
            const QString token = *reply.token;
            // The token is stored before the root opens. If saving throws, the handler below takes
            // over and the root is not opened.
            auto saving = SecureStorageService::saveToken(token);
            co_await std::move(saving);
            auto closing = closeProgress();
            co_await std::move(closing);
            successToast(reply.message);
            AuthChecks::openSignedInRoot();
        } else {
            auto telling = AuthChecks::closeProgressAndTell(reply.message);
            co_await std::move(telling);
        }
    } catch (const std::exception &error) {
        failure = QString::fromUtf8(error.what());
    }
    if (failure) {
        qDebug().noquote() << "[Login] sign-in failed:" << *failure;
        auto telling = AuthChecks::closeProgressAndTell(QStringLiteral("An error occurred: ") + *failure);
        co_await std::move(telling);
    }
    // The page can be gone by now, for instance once the signed-in root has opened, so its members
    // are touched only behind this test.
    if (self) {
        m_loading = false;
        m_signIn->setLabel(QStringLiteral("Sign in"));
        m_signIn->setState(false, true);
    }
}

// Submitting the field reaches this method without the button, so the busy and length tests are
// made here as well. When sendWithProgress gives no reply, this method shows no notice of its own.
QCoro::Task<> Login::_sendOtp()
{
    if (m_sendingOtp || m_mobile->text().size() != 10)
        co_return;
    QPointer<Login> self(this);
    m_sendingOtp = true;
    _refreshOtpButton();
    const QString mobile = m_mobile->text();
    // The lambda holds its own copy of the number, so building the request does not need the page
    // to exist.
    auto sending = AuthChecks::sendWithProgress([mobile] { return ApiServices::mobileOtpSend(mobile); });
    const std::optional<Json> reply = co_await std::move(sending);
    if (reply && ReplyRules::statusCodeIs200(*reply)) {
        successToast(ReplyRules::messageText(*reply));
        // The notice above appears even when the page has closed, but the code page is pushed only
        // from a living one.
        if (self)
            push(new VerifyOtp(m_mobile->text()), QStringLiteral("VerifyOtp"));
    } else if (reply) {
        errorToast(ReplyRules::messageText(*reply));
    }
    if (self) {
        m_sendingOtp = false;
        _refreshOtpButton();
    }
}

// A link that ExternalOpener does not allow is left unopened, without a message.
void Login::_launchWhatsApp()
{
    const QUrl link = AuthChecks::helpChatLink();
    if (ExternalOpener::isAllowedUrl(link))
        ExternalOpener::openUrl(link);
}

// Takes ownership of the controller when one is given and uses it only for the starting text:
// later edits in the field are not written back to it. With a null controller the text step is
// skipped.
ForgotPassword::ForgotPassword(QLineEdit *controller, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("ForgotPassword"));
    if (controller) {
        controller->setParent(this);
        controller->hide();
    }
    // The form has to be built by the time this returns, because the next step writes into
    // m_mobile.
    authFollowWindowScale(this, [this](qreal s) -> QWidget * { return _build(s); });
    if (controller)
        m_mobile->setText(controller->text());
}

QWidget *ForgotPassword::_build(qreal s)
{
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, qRound(20 * s), 0, 0);
    column->setSpacing(0);
    column->addWidget(new AuthTitle(QStringLiteral("Forgot password?"),
        subtitleLabel(QStringLiteral("Enter your registered mobile number. We'll send a code to reset your password."), s),
        s, KitIcon(IconName::key), PhonePalette::amberDeep, PhonePalette::amberTint));
    AuthTextField::Inputs mobile;
    mobile.label = QStringLiteral("Registered mobile number");
    mobile.hint = QStringLiteral("10-digit mobile number");
    mobile.isPhone = true;
    mobile.objectName = QStringLiteral("forgotMobile");
    mobile.onSubmitted = [this](const QString &) { _loginOtp(); };
    m_mobile = new AuthTextField(mobile, s);
    column->addWidget(m_mobile);
    column->addSpacing(qRound(8 * s));
    auto *send = new AuthPrimaryButton(QStringLiteral("Send code"), [this] { _loginOtp(); }, s, false, true, true);
    send->setObjectName(QStringLiteral("sendCode"));
    column->addWidget(send);
    column->addSpacing(qRound(10 * s));
    column->addWidget(
        new AuthLinkLine(QStringLiteral("Remembered it?"), QStringLiteral("Back to sign in"), [] { back(); }, s));
    column->addStretch(1);

    AuthLayout::Inputs frame;
    frame.body = body;
    frame.onBack = [] { back(); };
    return new AuthLayout(frame);
}

// Asks for a reset code and, on status 200, moves on to the page that takes it. Another reply only
// shows its message, and the user stays here to try again.
QCoro::Task<> ForgotPassword::_loginOtp()
{
    QPointer<ForgotPassword> self(this);
    // No check here: whatever the field holds is sent, and the backend answers.
    const QString mobile = m_mobile->text();
    auto sending = AuthChecks::sendWithProgress([mobile] { return ApiServices::passwordReset(mobile); });
    const std::optional<Json> reply = co_await std::move(sending);
    if (reply && ReplyRules::statusCodeIs200(*reply)) {
        successToast(ReplyRules::messageText(*reply));
        if (self)
            push(new VerifyOtpForgotPassword(m_mobile->text()), QStringLiteral("VerifyOtpForgotPassword"));
    } else if (reply) {
        errorToast(ReplyRules::messageText(*reply));
    }
}
