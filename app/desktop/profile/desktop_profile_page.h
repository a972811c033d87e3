#pragma once

#include "app/desktop/kit/desktop_card.h"
#include "app/desktop/profile/profile_details_form.h"
#include "app/desktop/profile/profile_header.h"
#include "app/desktop/profile/profile_help_card.h"
#include "app/models/other/profilemodel.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>

class DesktopAvatar;
class KitLabel;
class DesktopSegmented;
class QBoxLayout;
class QHBoxLayout;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QTimer;
class QVBoxLayout;
class UserController;

// The Account page of the shell (index 10): the profile, its edit form and photo, sign-in details,
// the app's version card and help.
class DesktopProfilePage : public QWidget
{
    Q_OBJECT
public:
    static constexpr int twoColumnMinWidth = 1000;
    static constexpr int cardGap = 16;
    static constexpr int bannerHeight = DesktopProfile::HeaderTop::bannerHeight;
    static constexpr int avatarSize = DesktopProfile::HeaderTop::avatarSize;

    // The edit fields, in the order of the form.
    enum class Field { name, fatherName, dob, address, city, state, pinCode };

    explicit DesktopProfilePage(std::function<void()> signOut, QWidget *parent = nullptr);

    bool isEditing() const { return m_editing; }
    bool isSaving() const { return m_saving; }
    bool isUploading() const { return m_uploading; }
    // "male" or "female".
    QString gender() const { return m_gender; }
    bool isTwoColumn() const { return m_twoColumn; }
    QLineEdit *field(Field which) const;
    // The message shown under a field after a save attempt (empty when it passed).
    QString fieldError(Field which) const;
    DesktopSegmented *genderSegments() const { return m_genderSegments; }
    // Whether the card sits in the right-hand column.
    bool inRightColumn(const QWidget *card) const;
    QWidget *headerCard() const { return m_headerCard; }
    QWidget *detailsCard() const { return m_detailsCard; }
    QWidget *signInCard() const { return m_signInCard; }
    QWidget *updateCard() const { return m_updateCard; }
    DesktopProfile::HelpCard *helpCard() const { return m_helpCard; }

    void _fill(const std::optional<Profile> &profile);
    // Validates the form, sends the details and refreshes the profile.
    QCoro::Task<> _save();
    // Lets the student pick a picture and uploads it.
    QCoro::Task<> _changePhoto();
    QCoro::Task<> _pickDob();
    void _toast(const QString &title, const QString &message);
    void _setEditing(bool editing);
    void _cancelEdit();
    void _setGender(const QString &gender);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    using DetailRow = DesktopProfile::DetailRow;
    using FormField = DesktopProfile::FormField;

    QWidget *_header();
    QWidget *_details();
    QWidget *_contactCard();
    QWidget *_editForm();
    // Brings every card up to the profile and the flags ("rebuild"), keeping the scroll position.
    void _refresh();
    void _refreshHelpCard();
    void _arrange(bool twoColumns);
    bool _validate();
    std::optional<Profile> _profile() const;
    void _tickUploadSpinner();

    std::function<void()> m_signOut;
    QPointer<UserController> m_user;

    QString m_gender = QStringLiteral("male");
    bool m_editing = false;
    bool m_saving = false;
    bool m_uploading = false;
    bool m_twoColumn = false;
    bool m_arranged = false;

    QScrollArea *m_scroll = nullptr;
    QWidget *m_rightColumn = nullptr;
    QVBoxLayout *m_leftLayout = nullptr;
    QVBoxLayout *m_rightLayout = nullptr;

    QWidget *m_headerCard = nullptr;
    QWidget *m_detailsCard = nullptr;
    QWidget *m_signInCard = nullptr;
    QWidget *m_updateCard = nullptr;
    DesktopProfile::HelpCard *m_helpCard = nullptr;

    // Header.
    QHBoxLayout *m_avatarSlot = nullptr;
    DesktopAvatar *m_avatar = nullptr;
    QString m_avatarName;
    QString m_avatarUrl;
    KitLabel *m_nameLabel = nullptr;
    QWidget *m_location = nullptr;
    QHBoxLayout *m_locationSlot = nullptr;
    QString m_locationText;
    QPushButton *m_photoButton = nullptr;
    QTimer *m_spinnerTimer = nullptr;
    int m_spinnerPhase = 0;

    // Details card.
    QPushButton *m_editButton = nullptr;
    QWidget *m_viewRows = nullptr;
    QWidget *m_form = nullptr;
    QList<DetailRow *> m_detailRows;
    QList<FormField *> m_fields;
    DesktopSegmented *m_genderSegments = nullptr;
    QPushButton *m_saveButton = nullptr;
    QPushButton *m_cancelButton = nullptr;

    // Sign-in card.
    QList<DetailRow *> m_contactRows;
};
