/*
 * Guards the opening of a password-protected test. openIfAllowed runs the callback directly when
 * no check applies; otherwise it shows the dialog and suspends until the navigator delivers the
 * dialog's result. Inside the dialog, Enter and Unlock both lead to _verifyPassword, which asks
 * the backend and either closes with true or re-enables the buttons for another try. The
 * _verifying flag, shared by the handlers, allows one request at a time and blocks Cancel
 * meanwhile.
 */
#include "desktop_test_password_gate.h"

#include "app/desktop/auth/desktop_input.h"
#include "app/desktop/kit/desktop_buttons.h"
#include "app/desktop/kit/desktop_indicators.h"
#include "app/desktop/kit/desktop_theme.h"
#include "app/restapi/api_services.h"
#include "app/screen/paid_test_series_list/test_password_rules.h"
#include "app/widget/kit/kit_icon.h"
#include "app/widget/kit/label.h"
#include "app/widget/kit/spinner.h"
#include "app/widget/notices.h"
#include "platform/navigation/navigator.h"
#include "platform/display/plain_tool_tip.h"

#include <QCoroTimer>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

// The callback and the title are taken by value, so they live in the coroutine's frame while it
// waits for the dialog; a reference could outlive the caller's object.
QCoro::Task<> DesktopTestPasswordGate::openIfAllowed(
    std::function<void()> onOpen, bool isProtected, qint64 testId, QString title)
{
    if (!isProtected || testId <= 0) {
        onOpen();
        co_return;
    }
    Navigator *navigator = Navigator::instance();
    // With no navigator the password cannot be asked for, so the protected test stays closed and
    // onOpen is not called.
    if (!navigator)
        co_return;
    auto *dialog = new _DesktopTestPasswordDialog(testId, title);
    DialogOptions options;
    options.barrierDismissible = false;
    const int route = navigator->openDialog(dialog, options, QStringLiteral("DesktopTestPasswordDialog"));
    auto resultTask = navigator->result(route);
    const QVariant verified = co_await std::move(resultTask);
    // The test opens once the navigator has finished closing the dialog.
    auto sleepForTask = QCoro::sleepFor(std::chrono::milliseconds(0));
    co_await std::move(sleepForTask);
    // Only a real boolean true opens the test. The type is checked first because QVariant::toBool
    // also turns other values, such as a nonzero number, into true.
    if (verified.typeId() == QMetaType::Bool && verified.toBool())
        onOpen();
}

namespace {

// Builds the dialog's body before the dialog object exists. The constructor finds the field and
// the eye button again by their object names, so a name changed here must be changed there too.
QWidget *passwordContent(const QString &title)
{
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    auto *header = new QHBoxLayout;
    header->setSpacing(12);
    header->addWidget(new DesktopIconBox(KitIcon(IconName::lock), DesktopTone::highlight, 44));
    auto *name = new KitLabel(title, DesktopText::bodyStrong());
    name->setObjectName(QStringLiteral("passwordTestTitle"));
    header->addWidget(name, 1);
    column->addLayout(header);
    auto *text = new KitLabel(
        QStringLiteral("Enter the password shared by the academy to start this test."), DesktopTheme::dialogContent());
    text->setMaxLines(3);
    column->addWidget(text);

    auto *eye = new QToolButton;
    eye->setObjectName(QStringLiteral("testPasswordEye"));
    eye->setAutoRaise(true);
    eye->setFixedSize(36, 36);
    eye->setIconSize(QSize(20, 20));
    eye->setCursor(Qt::PointingHandCursor);
    // One Tab stop with one name, "Show password", checked while the password shows.
    eye->setFocusPolicy(Qt::TabFocus);
    eye->setCheckable(true);
    eye->setAccessibleName(QStringLiteral("Show password"));
    eye->setStyleSheet(QStringLiteral("QToolButton { border: none; border-radius: 18px; background: transparent; }"
                                      "QToolButton:hover { background: #EEF0F4; }"));
    DesktopInput::Options options;
    // Starts hidden, in step with the state the constructor sets up through _toggleObscure.
    options.obscure = true;
    options.trailing = eye;
    auto *field = new DesktopInput(
        QStringLiteral("Password"), QStringLiteral("Enter password"), KitIcon(IconName::key), options);
    field->setObjectName(QStringLiteral("testPasswordField"));
    column->addWidget(field);
    // At most 460 wide with the panel's own padding.
    content->setFixedWidth(396);
    return content;
}

// The object names are the link to the constructor, which looks both buttons up to connect them.
QList<QWidget *> passwordButtons()
{
    QPushButton *cancel
        = DesktopButtons::make(QStringLiteral("Cancel"), DesktopButtonStyle::themed(DesktopButtonKind::outlined));
    cancel->setObjectName(QStringLiteral("testPasswordCancel"));
    cancel->setAccessibleName(QStringLiteral("Cancel"));
    QPushButton *unlock
        = DesktopButtons::make(QStringLiteral("Unlock"), DesktopButtonStyle::themed(DesktopButtonKind::filled));
    unlock->setObjectName(QStringLiteral("testPasswordUnlock"));
    unlock->setAccessibleName(QStringLiteral("Unlock"));
    return { cancel, unlock };
}

} // namespace

// The content and buttons come from free functions because the base class needs them before this
// object's members exist. The findChild lookups rely on the base having made them descendants of
// the panel; the connections below use the pointers without a null check.
_DesktopTestPasswordDialog::_DesktopTestPasswordDialog(qint64 testId, const QString &title, QWidget *parent)
    : DesktopDialogPanel(QStringLiteral("Test Password"), passwordContent(title), passwordButtons(), parent)
    , testId(testId)
    , title(title)
{
    setObjectName(QStringLiteral("testPasswordDialog"));
    m_field = findChild<DesktopInput *>(QStringLiteral("testPasswordField"));
    m_eye = findChild<QToolButton *>(QStringLiteral("testPasswordEye"));
    m_cancel = findChild<QPushButton *>(QStringLiteral("testPasswordCancel"));
    m_unlock = findChild<QPushButton *>(QStringLiteral("testPasswordUnlock"));
    // Enter in the field still fires while the buttons are disabled, so the flag has to be tested
    // here as well.
    connect(m_field->field(), &QLineEdit::returnPressed, this, [this] {
        if (!_verifying)
            _verifyPassword();
    });
    connect(m_unlock, &QPushButton::clicked, this, [this] {
        if (!_verifying)
            _verifyPassword();
    });
    // Cancel reports false, which openIfAllowed treats as not verified.
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        if (!_verifying)
            _close(false);
    });
    connect(m_eye, &QToolButton::clicked, this, [this] { _toggleObscure(); });
    // Set to false so that the toggle ends at true: the dialog starts with a hidden password, and
    // icon, tip and checked state are set in one place.
    _obscure = false;
    _toggleObscure();
}

void _DesktopTestPasswordDialog::showEvent(QShowEvent *event)
{
    DesktopDialogPanel::showEvent(event);
    // Focus is set from the event loop, after the show event is done. The field is both the
    // timer's context and guarded by a QPointer, so a dialog destroyed before then is harmless.
    QTimer::singleShot(0, m_field->field(), [field = QPointer<QLineEdit>(m_field->field())] {
        if (field)
            field->setFocus();
    });
}

void _DesktopTestPasswordDialog::_toggleObscure()
{
    _obscure = !_obscure;
    m_field->setObscure(_obscure);
    const QString tip = _obscure ? QStringLiteral("Show password") : QStringLiteral("Hide password");
    m_eye->setIcon(KitIcon(_obscure ? IconName::visibilityOff : IconName::visibility)
                       .toQIcon(QColor::fromRgba(DesktopColors::mutedText), 20));
    setPlainToolTip(m_eye, tip);
    // A checkable button flips itself on a click; this ties it to _obscure again. setChecked does
    // not emit clicked, so the handler is not re-entered.
    m_eye->setChecked(!_obscure);
}

// Flag, buttons and the look of Unlock change together, so the handlers and the display cannot
// disagree. While verifying, Unlock shows one fixed spinner frame in place of its text.
void _DesktopTestPasswordDialog::_setVerifying(bool verifying)
{
    _verifying = verifying;
    m_cancel->setEnabled(!verifying);
    m_unlock->setEnabled(!verifying);
    m_unlock->setText(verifying ? QString() : QStringLiteral("Unlock"));
    m_unlock->setIcon(verifying ? Spinner::frameIcon(0.3, Qt::white, 18) : QIcon());
}

// The value given here is the result that openIfAllowed is waiting for.
void _DesktopTestPasswordDialog::_close(bool verified)
{
    if (Navigator *navigator = Navigator::instance())
        navigator->closeDialog(this, verified);
}

// Sends the trimmed password and shows the outcome as a toast. An empty one is turned down
// locally, without a request.
QCoro::Task<> _DesktopTestPasswordDialog::_verifyPassword()
{
    if (_verifying)
        co_return;
    const QString password = m_field->text().trimmed();
    if (password.isEmpty()) {
        errorToast(QStringLiteral("Please enter test password"));
        co_return;
    }
    // The dialog can be destroyed while the request runs. After the co_await, members may be
    // touched only once self has been checked; the toasts use locals only.
    QPointer<_DesktopTestPasswordDialog> self(this);
    _setVerifying(true);
    try {
        auto request = ApiServices::verifyTestSeriesPassword(testId, password);
        const EnvelopeReply reply = co_await std::move(request);
        const TestPasswordRules::Reading reading = TestPasswordRules::readReply(reply);
        if (reading.verified) {
            successToast(reading.message);
            if (self)
                _close(true);
            // Leaves _verifying set, so a further click or Enter cannot send a second request
            // while the dialog closes.
            co_return;
        }
        errorToast(reading.message);
    } catch (const std::exception &) {
        errorToast(QStringLiteral("Unable to verify password. Please try again."));
    }
    // Reached after a refused password and after an exception; the user can then correct the text
    // and try again.
    if (self)
        _setVerifying(false);
}
