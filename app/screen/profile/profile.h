#pragma once

#include <QCoroTask>
#include <QHash>
#include <QPointer>
#include <QWidget>

class AccountInputField;
class FieldLabel;
class KitLabel;
class NavyCta;
class ProfilePhotoCircle;
class QLineEdit;
class QPlainTextEdit;
class QVBoxLayout;
class Spinner;
class StatusBadge;
class TestLangToggle;
class UserController;

namespace phone {

// The phone profile screen (not the Profile record): the student's details with the registered mobile
// read-only, the e-mail check by mailed link, city and state from the PIN code, and the photo cropped
// square. While the stored record has no father's name the student cannot leave.
class Profile : public QWidget
{
    Q_OBJECT
public:
    explicit Profile(QWidget *parent = nullptr);
    ~Profile() override;

    // The seven required fields, in the order the save checks them.
    enum class Field { name, fatherName, dob, state, city, pinCode, address };

    QString gender() const { return m_gender; }
    bool hasError(Field field) const { return m_errors.value(int(field)); }
    QString pickedPhoto() const { return m_photoPath; }
    bool pinLoading() const { return m_pinLoading; }
    // Leaving is blocked while the loaded record has no usable father's name.
    bool leavingBlocked() const;
    // The e-mail state the badge shows for the typed address.
    bool _isEmailVerified() const;
    // The stored father's name is usable (not missing, blank or "null").
    static bool usableFatherName(const std::optional<QString> &name);

    void updateControllers();
    QCoro::Task<> loadProfileData();
    QCoro::Task<> _refreshProfileAfterEmailLink();
    QCoro::Task<> _sendEmailVerification();
    QCoro::Task<> _showEmailVerificationDialog();
    QCoro::Task<> _selectDate();
    QCoro::Task<> _lookupPincode(QString pin);
    QCoro::Task<> pickImage();
    QCoro::Task<> fetchUpdateProfile();
    // The back action: refused with a notice while blocked.
    bool _tryLeave();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void _rebuild();
    void _refreshHeader();
    void _refreshEmail();
    void _setError(Field field, bool error);
    QWidget *_buildBody();
    QWidget *_markable(Field field, QWidget *editor, const QString &hint, bool readOnly = false, QWidget *suffix = nullptr);

    QPointer<UserController> m_user;
    QVBoxLayout *m_column = nullptr;
    QWidget *m_header = nullptr;
    QWidget *m_body = nullptr;
    QWidget *m_refreshSpinner = nullptr;
    ProfilePhotoCircle *m_photo = nullptr;
    KitLabel *m_nameLine = nullptr;
    KitLabel *m_contactLine = nullptr;
    QPointer<QLineEdit> m_name;
    QPointer<QLineEdit> m_fatherName;
    QPointer<QLineEdit> m_dob;
    QPointer<QLineEdit> m_email;
    QPointer<QLineEdit> m_mobile;
    QPointer<QPlainTextEdit> m_address;
    QPointer<QLineEdit> m_city;
    QPointer<QLineEdit> m_pinCode;
    QPointer<QLineEdit> m_state;
    QPointer<QLineEdit> m_otp; // never shown; sent empty
    TestLangToggle *m_genderToggle = nullptr;
    QWidget *m_emailBadgeHolder = nullptr;
    QWidget *m_verifyBox = nullptr;
    NavyCta *m_verifyButton = nullptr;
    QPointer<Spinner> m_pinSpinner;
    QHash<int, QWidget *> m_holders;
    QHash<int, QWidget *> m_editors;
    QHash<int, bool> m_errors;
    QHash<int, QWidget *> m_suffixes;
    QString m_gender = QStringLiteral("male");
    QString m_photoPath;
    bool m_pinLoading = false;
    bool m_sendingVerification = false;
    bool m_guarded = false;
    enum class BodyState { none, loading, empty, form };
    BodyState m_bodyState = BodyState::none;
};

} // namespace phone
