/*
 * Puts a password step in front of a protected test. openIfAllowed decides whether a sheet is
 * needed, waits for the sheet's route to close and runs onOpen when the result is a true bool. In
 * the sheet, _verifyPassword sends the typed text to the backend, lets TestPasswordRules read the
 * reply and closes the route with true on acceptance, so the verdict travels back as the route's
 * result. The _busy flag ties the buttons, the Return key and the request together, so that one
 * check runs at a time.
 */
#include "app/screen/paid_test_series_list/test_password_gate.h"

#include "app/restapi/api_services.h"
#include "app/screen/common/home_style.h"
#include "app/screen/common/phone_parts.h"
#include "app/screen/paid_test_series_list/test_widgets.h"
#include "app/theme/app_color.h"
#include "app/widget/notices.h"
#include "platform/json/json.h"
#include "platform/navigation/navigator.h"

#include <QCoroTimer>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const QString kUnableText = QStringLiteral("Unable to verify password. Please try again.");

} // namespace

QCoro::Task<> TestPasswordGate::openIfAllowed(
    std::function<void()> onOpen, bool passwordRequired, qint64 testId, QString title)
{
    // QCoro tasks start running when called, so onOpen has already run when this call returns,
    // even if the caller drops the task.
    if (!passwordRequired) {
        onOpen();
        co_return;
    }
    // A protected test the app cannot name to the backend is never opened unchecked.
    if (testId <= 0) {
        errorToast(kUnableText);
        co_return;
    }
    auto *sheet = new _TestPasswordSheet(testId, title);
    auto showTestSheetTask = showTestSheet(
        sheet, title + QStringLiteral(" · ask your faculty for the password"), QStringLiteral("Test password"));
    const QVariant result = co_await std::move(showTestSheetTask);
    // The test opens once the sheet's route is gone.
    auto sleepForTask = QCoro::sleepFor(std::chrono::milliseconds(0));
    co_await std::move(sleepForTask);
    // The type is checked before the value because QVariant::toBool also turns a non-zero number
    // into true. A sheet closed without a result gives an invalid variant, and the test stays
    // shut.
    if (result.typeId() == QMetaType::Bool && result.toBool())
        onOpen();
}

_TestPasswordSheet::_TestPasswordSheet(qint64 testId, const QString &title, QWidget *parent)
    : QWidget(parent)
    , testId(testId)
    , title(title)
{
    setObjectName(QStringLiteral("testPasswordSheet"));
    const double s = testScale();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, int(4 * s), 0, int(8 * s));
    column->setSpacing(int(16 * s));

    auto *box = new TestBox(KitDecoration { AppColor::surfaceMutedColor(), 12 * s, AppColor::borderColor(), 1, {} });
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(int(12 * s), int(4 * s), int(6 * s), int(4 * s));
    row->setSpacing(int(8 * s));
    row->addWidget(new TestGlyph(KitIcon(IconName::key), 20 * s, AppColor::textSecondaryColor()));
    m_field = new QLineEdit;
    m_field->setObjectName(QStringLiteral("testPasswordField"));
    m_field->setPlaceholderText(QStringLiteral("Enter password"));
    m_field->setAccessibleName(QStringLiteral("Test password"));
    m_field->setFrame(false);
    m_field->setMinimumHeight(int(44 * s));
    m_field->setFont(homeFont(500, AppColor::textPrimaryColor(), 15 * s).font());
    PhoneParts::themedStyleSheet(m_field, [] {
        return QStringLiteral("QLineEdit { background: transparent; color: %1; lineedit-password-character: 8226; }")
            .arg(AppColor::textPrimaryColor().name());
    });
    row->addWidget(m_field, 1);
    // The button callbacks hold this guarded pointer, so a call that comes after the sheet is
    // destroyed does nothing.
    QPointer<_TestPasswordSheet> self(this);
    m_show = new TestKitButton(QStringLiteral("Show"), homeFont(600, TestColors::indigo, 13 * s), 32 * s, [self] {
        if (self)
            self->_toggleObscure();
    });
    m_show->setObjectName(QStringLiteral("testPasswordShow"));
    // One control for a reader: "Show password", checked while the password shows; the words on it
    // say what a tap does next.
    m_show->setCheckable(true);
    m_show->setAccessibleName(QStringLiteral("Show password"));
    TestKitButton::Look look;
    look.ink = AppColor::isDark() ? TestColors::lightIndigo : TestColors::indigo;
    look.iconInk = look.ink;
    m_show->setLook(look);
    row->addWidget(m_show);
    column->addWidget(box);

    // Cancel is ignored during a check as well: the pending answer may itself go back one route,
    // and that must still be the sheet's.
    m_buttons = new TestSheetButtons(
        QStringLiteral("Cancel"), QStringLiteral("Unlock"),
        [self] {
            if (self && !self->_busy)
                self->_close(false);
        },
        [self] {
            if (self && !self->_busy)
                self->_verifyPassword();
        },
        false, false);
    column->addWidget(m_buttons);
    connect(m_field, &QLineEdit::returnPressed, this, [this] {
        if (!_busy)
            _verifyPassword();
    });
    // Set to the opposite and toggled, so echo mode, letter spacing and button text get their
    // hidden state from the same code as a later tap.
    _obscure = false;
    _toggleObscure();
}

void _TestPasswordSheet::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Focus waits for the next turn of the event loop, when the show has been handled; with the
    // field as context, the timer is dropped if the field is destroyed first.
    QTimer::singleShot(0, m_field, [field = QPointer<QLineEdit>(m_field)] {
        if (field)
            field->setFocus();
    });
}

void _TestPasswordSheet::_toggleObscure()
{
    _obscure = !_obscure;
    m_field->setEchoMode(_obscure ? QLineEdit::Password : QLineEdit::Normal);
    QFont font = m_field->font();
    // Hidden characters stand further apart.
    font.setLetterSpacing(QFont::AbsoluteSpacing, _obscure ? 3 : 0);
    m_field->setFont(font);
    m_show->setText(_obscure ? QStringLiteral("Show") : QStringLiteral("Hide"));
    // Derived from _obscure rather than flipped, so the checked state cannot drift from the echo
    // mode.
    m_show->setChecked(!_obscure);
    m_show->updateGeometry();
    m_show->update();
}

void _TestPasswordSheet::_setBusy(bool busy)
{
    _busy = busy;
    m_buttons->confirmButton()->setBusy(busy);
}

void _TestPasswordSheet::_close(bool verified)
{
    if (Navigator *navigator = Navigator::instance())
        navigator->back(verified);
}

QCoro::Task<> _TestPasswordSheet::_verifyPassword()
{
    if (_busy)
        co_return;
    // Outer spaces are dropped, so " abc " is sent as "abc" and a field of spaces counts as empty.
    const QString password = m_field->text().trimmed();
    if (password.isEmpty()) {
        errorToast(QStringLiteral("Please enter test password"));
        co_return;
    }
    QPointer<_TestPasswordSheet> self(this);
    _setBusy(true);
    try {
        auto request = ApiServices::verifyTestSeriesPassword(testId, password);
        const EnvelopeReply reply = co_await std::move(request);
        const TestPasswordGate::Reading reading = TestPasswordRules::readReply(reply);
        if (reading.verified) {
            successToast(reading.message);
            // _busy stays set on this path, so another tap while the sheet is closing sends no
            // second request.
            if (self)
                self->_close(true);
            co_return;
        }
        errorToast(reading.message);
    } catch (const std::exception &) {
        errorToast(kUnableText);
    }
    // Reached after a refusal or an exception: the sheet stays open with its text, ready for
    // another try.
    if (self)
        self->_setBusy(false);
}
