/*
 * Collects the details for a new account and sends them to the backend. _build lays out the fields
 * and keeps them in members; the Continue button and submitting the last field both call
 * _register. That method checks the entries, sends copies of them and, on status 200, pushes the
 * page that asks for the code, while a refusal is shown as a snack bar and a notice. The page may
 * close while the request runs, so after the wait it is reached only through a QPointer.
 */
#include "app/screen/auth/register.h"

#include "app/restapi/api_services.h"
#include "app/restapi/replies/reply_rules.h"
#include "app/screen/auth/auth_checks.h"
#include "app/screen/auth/auth_replies.h"
#include "app/screen/auth/auth_widgets.h"
#include "app/screen/auth/verifyotp.h"
#include "app/screen/common/phone_pages.h"
#include "app/widget/kit/label.h"
#include "app/widget/notices.h"
#include "platform/json/json.h"
#include "platform/navigation/navigator.h"

#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

namespace {

// Does nothing when there is no navigator.
void back()
{
    if (Navigator *navigator = Navigator::instance())
        navigator->back();
}

} // namespace

Register::Register(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("Register"));
    authFollowWindowScale(this, [this](qreal s) -> QWidget * { return _build(s); });
}

// A run replaces the member pointers. _register reads them when it is called, so it takes its text
// from the latest form.
QWidget *Register::_build(qreal s)
{
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *subtitle = new KitLabel(QStringLiteral("Free to join. Buy only the courses you need."), AuthTitle::subtitleStyle(s));
    // The text may use up to 3 lines but makes no claim on the page's width, since the Ignored
    // policy leaves its width hint out of the layout.
    subtitle->setMaxLines(3);
    subtitle->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    column->addWidget(new AuthTitle(QStringLiteral("Create your account"), subtitle, s));

    // Gives the settings the fields have in common, with next as the action. The mobile field adds
    // isPhone and the confirm field changes the action to done before they are built.
    auto field = [&](const QString &label, const QString &hint, const KitIcon &icon, const QString &name) {
        AuthTextField::Inputs inputs;
        inputs.label = label;
        inputs.hint = hint;
        inputs.icon = icon;
        inputs.action = AuthTextField::Action::next;
        inputs.objectName = name;
        return inputs;
    };
    m_name = new AuthTextField(field(QStringLiteral("Full name"), QStringLiteral("Enter your full name"),
                                   KitIcon(IconName::badge), QStringLiteral("registerName")),
        s);
    column->addWidget(m_name);
    m_email = new AuthTextField(field(QStringLiteral("Email address"), QStringLiteral("Enter your email"),
                                    KitIcon(IconName::mail), QStringLiteral("registerEmail")),
        s);
    column->addWidget(m_email);
    AuthTextField::Inputs mobile = field(QStringLiteral("Mobile number"), QStringLiteral("10-digit mobile number"),
        KitIcon(), QStringLiteral("registerMobile"));
    mobile.isPhone = true;
    m_mobile = new AuthTextField(mobile, s);
    column->addWidget(m_mobile);

    AuthTextField::Inputs password = field(QStringLiteral("Password"), QStringLiteral("At least 8 characters"),
        KitIcon(IconName::lock), QStringLiteral("registerPassword"));
    m_password = AuthTextField::password(password, s);
    column->addWidget(m_password);
    AuthTextField::Inputs confirm = field(QStringLiteral("Confirm password"), QStringLiteral("Re-enter your password"),
        KitIcon(IconName::lock), QStringLiteral("registerConfirm"));
    confirm.action = AuthTextField::Action::done;
    // Submitting the last field sends the form just as the Continue button does.
    confirm.onSubmitted = [this](const QString &) { _register(); };
    m_confirm = AuthTextField::password(confirm, s);
    column->addWidget(m_confirm);
    // Needs the controllers of both password fields, so it has to follow them.
    column->addWidget(new AuthPasswordRules(m_password->controller(), m_confirm->controller(), s));
    column->addSpacing(qRound(18 * s));
    auto *next = new AuthPrimaryButton(QStringLiteral("Continue"), [this] { _register(); }, s, false, true, true);
    next->setObjectName(QStringLiteral("registerContinue"));
    column->addWidget(next);
    column->addSpacing(qRound(8 * s));
    column->addWidget(new AuthLinkLine(QStringLiteral("Already have an account?"), QStringLiteral("Sign in"), [] { back(); }, s));

    AuthLayout::Inputs frame;
    frame.body = body;
    frame.onBack = [] { back(); };
    frame.step = std::make_pair(1, 2);
    m_layout = new AuthLayout(frame);
    return m_layout;
}

// Takes its colour and duration from the error notices, so it matches them in both. The font is
// made at scale 1, not at the window's scale.
void Register::_showSnack(const QString &text)
{
    phoneSnack(text,
        { .background = QColor::fromRgba(Notices::errorColor),
            .font = AuthTitle::subtitleStyle(1).withColor(Qt::white).font(),
            .duration = Notices::errorDuration });
}

QCoro::Task<> Register::_register()
{
    const QString name = m_name->text();
    const QString email = m_email->text();
    const QString mobile = m_mobile->text();
    const QString password = m_password->text();
    // The confirmation is used only in this check; the request carries the password alone.
    if (const std::optional<QString> error
        = AuthChecks::registerError(name, email, mobile, password, m_confirm->text())) {
        errorToast(*error);
        co_return;
    }
    QPointer<Register> self(this);
    // The strings are copied into the lambda, so the request does not depend on the page's fields.
    // Name, email and mobile lose their outer spaces, so " Asha " is sent as "Asha", while the
    // password goes exactly as typed.
    auto sending = AuthChecks::sendWithProgress(
        [=] { return ApiServices::registerApi(name.trimmed(), email.trimmed(), mobile.trimmed(), password); },
        QStringLiteral("An error occurred: "));
    const std::optional<Json> reply = co_await std::move(sending);
    // Without a reply there is nothing to judge, so neither the success nor the refusal path is
    // taken.
    if (!reply)
        co_return;
    if (ReplyRules::statusCodeIs200(*reply)) {
        successToast(ReplyRules::trimmedMessageOr(*reply, QStringLiteral("Registration successful")));
        if (self)
            if (Navigator *navigator = Navigator::instance())
                navigator->push(new VerifyOtp(m_mobile->text()), QStringLiteral("VerifyOtp"));
        co_return;
    }
    // Worked out before the page is tested, because the notice is shown even when the page, and
    // with it the snack bar, is gone.
    const QString text = AuthReplies::registrationRefusal(*reply);
    // The screen's own snack bar shows at once, so a repeat the notice skips is still seen.
    if (self)
        _showSnack(text);
    errorToast(text);
}
