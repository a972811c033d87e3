#pragma once

#include "app/screen/auth/auth_replies.h"
#include "platform/json/json_fwd.h"

#include <QCoroTask>
#include <QDate>
#include <QPixmap>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLineEdit;

// Pieces the complete-profile and profile screens share: the photo circle, the picked date's text,
// the photo pick and the PIN-code reply.
namespace ProfileParts {

// Day, month and year joined by "-", without leading zeros (5-3-2001).
QString dateText(const QDate &date);

// A date of birth picked from first to today (opening on today), as dateText writes it; nothing
// when the student cancels.
QCoro::Task<std::optional<QString>> pickBirthDate(QDate first, QString title);

// A read-only date field that opens its picker: on a click, and on Space or Enter while it has focus.
// `button`, a picture beside it, becomes the picker button a screen reader presses (named `name`); the
// field stays a text field, so a reader reads the date it holds.
void makeDateField(QLineEdit *field, QWidget *button, const QString &name, std::function<void()> open);

// What a PIN-code reply fills in (read in auth_replies.h).
using PinFill = AuthReplies::PinFill;
using AuthReplies::readPinReply;

// Picks a photo (quality 80, width 800), optionally crops it square, and answers its path; nothing
// when the student cancels. Tells the student itself about an empty file or a failure.
QCoro::Task<std::optional<QString>> pickPhoto(bool crop);

// The small yellow camera badge on a photo circle.
QWidget *cameraBadge(int side, std::function<void()> onTap, QWidget *parent);

} // namespace ProfileParts

// A round photo: a picked file, else a network picture, else a person icon (also when it fails).
class ProfilePhotoCircle : public QWidget
{
    Q_OBJECT
public:
    ProfilePhotoCircle(qreal side, const QColor &iconColor, const QColor &fill, QWidget *parent = nullptr);
    void setPhoto(const QString &localPath, const QString &url);
    bool showsPicture() const { return !m_picture.isNull(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qreal m_side;
    QColor m_iconColor;
    QColor m_fill;
    QString m_key;
    QPixmap m_picture;
};
