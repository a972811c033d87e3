#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QStringList>
#include <QWidget>

class AuthPrimaryButton;
class ProfilePhotoCircle;
class QAbstractButton;
class QLineEdit;
class QPlainTextEdit;
class Spinner;
class UserController;

// Step 2 of 2 after registration: the photo and the personal and address details, every item
// required, then the signed-in root. Opened alone on the stack.
class AuthProfile : public QWidget
{
    Q_OBJECT
public:
    explicit AuthProfile(QWidget *parent = nullptr);

    QString selectedGender() const { return m_selectedGender; }
    void setSelectedGender(const QString &gender);
    QString pickedImagePath() const { return m_pickedImagePath; }
    bool pinLoading() const { return m_pinLoading; }
    // The items still missing, in the order the alert lists them.
    QStringList missingItems() const;
    // The gender chip for a stored value ("FEMALE" → "Female"); "Select Gender" for anything else.
    static QString genderChip(const QString &stored);

    QCoro::Task<> _loadProfileData();
    QCoro::Task<> pickImage();
    QCoro::Task<> _lookupPincode(QString pin);
    QCoro::Task<> _selectDate();
    QCoro::Task<> fetchUpdateProfile();
    void _showValidationAlert(const QStringList &missing);
    QCoro::Task<> _askToLeave();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void _fill();
    void _leave();

    QPointer<UserController> m_user;
    QPointer<QLineEdit> m_name;
    QPointer<QLineEdit> m_fatherName;
    QPointer<QLineEdit> m_email;
    QPointer<QLineEdit> m_mobile;
    QPointer<QLineEdit> m_dob;
    QPointer<QPlainTextEdit> m_address;
    QPointer<QLineEdit> m_pinCode;
    QPointer<QLineEdit> m_city;
    QPointer<QLineEdit> m_state;
    QPointer<Spinner> m_pinSpinner;
    ProfilePhotoCircle *m_photo = nullptr;
    QList<QAbstractButton *> m_genderChips;
    QString m_selectedGender = QStringLiteral("Select Gender");
    QString m_pickedImagePath;
    bool m_pinLoading = false;
    bool m_guarded = false;
};
