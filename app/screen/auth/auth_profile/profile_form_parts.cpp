/*
 * Turns a click or key press on a date field into a picker, runs the date and photo pickers as
 * coroutines, and paints the round profile photo. Both picking coroutines answer an optional text,
 * and an empty answer means there is nothing to put into the form; for a photo, an error has by
 * then been shown in a toast. ProfilePhotoCircle remembers one key, the local path or else the
 * address, and a network picture that arrives late is kept only while that key still stands.
 */
#include "app/screen/auth/auth_profile/profile_form_parts.h"

#include "app/theme/phone_palette.h"
#include "app/widget/kit/image_loader.h"
#include "app/widget/kit/kit_icon.h"
#include "app/widget/notices.h"
#include "app/widget/pressable_accessibility.h"
#include "platform/json/json.h"
#include "platform/json/json_values.h"
#include "platform/async/clock.h"
#include "platform/pickers/date_picker.h"
#include "platform/pickers/image_picker.h"

#include <QFileInfo>
#include <QImageReader>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>

namespace {

// Opens the picker of a date field on a click, or on Space or Enter.
class DateFieldKeys : public QObject
{
public:
    // The field is the parent, so the filter is deleted with it, and parent() later serves to
    // recognise the field's own events.
    DateFieldKeys(QLineEdit *field, std::function<void()> open)
        : QObject(field)
        , m_open(std::move(open))
    {
        field->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != parent())
            return false;
        // A click is passed on, so the field still handles its mouse release; a handled key is
        // swallowed below, so the field does not act on it as well.
        if (event->type() == QEvent::MouseButtonRelease) {
            m_open();
            return false;
        }
        if (event->type() != QEvent::KeyPress || !isPressKey(static_cast<QKeyEvent *>(event)))
            return false;
        m_open();
        return true;
    }

private:
    std::function<void()> m_open;
};

} // namespace

namespace ProfileParts {

void makeDateField(QLineEdit *field, QWidget *button, const QString &name, std::function<void()> open)
{
    field->setCursor(Qt::PointingHandCursor);
    // The filter gets a copy of open, because the original is moved into the button further down.
    new DateFieldKeys(field, open);
    if (!button)
        return;
    button->setAccessibleName(name);
    button->setCursor(Qt::PointingHandCursor);
    makePressable(button, std::move(open));
    // The field takes the keys: the button is no second Tab stop.
    button->setFocusPolicy(Qt::NoFocus);
}

QString dateText(const QDate &date)
{
    return QStringLiteral("%1-%2-%3").arg(date.day()).arg(date.month()).arg(date.year());
}

QCoro::Task<std::optional<QString>> pickBirthDate(QDate first, QString title)
{
    // Read once for both initial and last: two readings around midnight could put the opening day
    // after the last one allowed.
    const QDate today = Clock::instance().now().date();
    DatePickerRequest request;
    request.first = first;
    request.initial = today;
    request.last = today;
    request.title = title;
    auto picking = DatePicker::instance()->pickDate(request);
    const std::optional<QDate> picked = co_await std::move(picking);
    if (!picked)
        co_return std::nullopt;
    co_return dateText(*picked);
}

QCoro::Task<std::optional<QString>> pickPhoto(bool crop)
{
    std::optional<QString> failure;
    std::optional<QString> path;
    try {
        auto picking = ImagePicker::instance()->pickImage(80, 800);
        path = co_await std::move(picking);
        // Cropping writes into the same path, so a crop that answers nothing drops the picked
        // photo as well. An exception from either step ends in the same toast.
        if (path && crop) {
            ImageCropRequest request;
            request.sourcePath = *path;
            request.title = QStringLiteral("Crop Photo");
            request.toolbarColor = QColor::fromRgba(0xFF2F338C);
            request.jpegQuality = 90;
            auto cropping = ImageCropper::instance()->cropSquare(request);
            path = co_await std::move(cropping);
        }
    } catch (const std::exception &error) {
        failure = QString::fromUtf8(error.what());
    }
    if (failure) {
        errorToast(QStringLiteral("Error picking image: ") + *failure);
        co_return std::nullopt;
    }
    if (!path)
        co_return std::nullopt;
    const QFileInfo file(*path);
    // Checked after cropping, so it is the file handed back that must exist and hold at least one
    // byte.
    if (!file.exists() || file.size() < 1) {
        errorToast(QStringLiteral("Selected image is invalid"));
        co_return std::nullopt;
    }
    co_return path;
}

QWidget *cameraBadge(int side, std::function<void()> onTap, QWidget *parent)
{
    auto *camera = new QPushButton(parent);
    camera->setObjectName(QStringLiteral("pickPhoto"));
    camera->setAccessibleName(QStringLiteral("Choose photo"));
    camera->setToolTip(QStringLiteral("Choose photo"));
    camera->setCursor(Qt::PointingHandCursor);
    camera->setFixedSize(side, side);
    camera->setIcon(KitIcon(IconName::photoCamera, true).toQIcon(PhonePalette::goldInk, side / 2));
    camera->setStyleSheet(
        QStringLiteral("QPushButton { background: #FACD12; border: 2px solid white; border-radius: %1px; }").arg(side / 2));
    QObject::connect(camera, &QPushButton::clicked, camera, [onTap] {
        if (onTap)
            onTap();
    });
    return camera;
}

} // namespace ProfileParts

ProfilePhotoCircle::ProfilePhotoCircle(qreal side, const QColor &iconColor, const QColor &fill, QWidget *parent)
    : QWidget(parent)
    , m_side(side)
    , m_iconColor(iconColor)
    , m_fill(fill)
{
    setObjectName(QStringLiteral("profilePhoto"));
    setFixedSize(qCeil(side), qCeil(side));
    setAccessibleName(QStringLiteral("Profile photo"));
}

void ProfilePhotoCircle::setPhoto(const QString &localPath, const QString &url)
{
    // A picked file wins over the address. The key is stored before the picture is read, so
    // calling again with the same key does nothing, even if the picture failed.
    const QString key = localPath.isEmpty() ? url : localPath;
    if (key == m_key)
        return;
    m_key = key;
    m_picture = QPixmap();
    update();
    // Device pixels, not widget units: a side of 100 on a screen of ratio 2 asks for 200 by 200.
    const QSize pixels = (QSizeF(m_side, m_side) * devicePixelRatioF()).toSize();
    if (!localPath.isEmpty()) {
        QImageReader reader(localPath);
        // Applies the orientation stored in the file, so a photo taken sideways is read upright.
        reader.setAutoTransform(true);
        const QImage image = reader.read();
        if (!image.isNull())
            m_picture = QPixmap::fromImage(image.scaled(pixels, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation));
        return;
    }
    if (KitImageLoader::isBlankAddress(url))
        return;
    QPointer<ProfilePhotoCircle> self(this);
    KitImageLoader::instance().load(url, pixels, this, [self, key](QPixmap pixmap) {
        if (self && self->m_key == key) {
            self->m_picture = pixmap;
            self->update();
        }
    });
}

void ProfilePhotoCircle::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    const QRectF circle = QRectF(rect()).adjusted(1, 1, -1, -1);
    painter.setPen(QPen(Qt::white, 3));
    painter.setBrush(m_fill);
    painter.drawEllipse(circle);
    if (m_picture.isNull()) {
        KitIcon(IconName::person, true).paint(painter, circle, m_side * 0.55, m_iconColor);
        return;
    }
    QPainterPath clip;
    // Two units inside the circle, while the 3 wide white pen reaches 1.5 inwards, so the picture
    // does not cover the ring.
    clip.addEllipse(circle.adjusted(2, 2, -2, -2));
    painter.setClipPath(clip);
    // Fills the circle and lets the longer side overhang: 800 by 400 in a 98 wide circle becomes
    // 196 by 98, centred, with the clip cutting 49 off each side.
    const QSizeF size = QSizeF(m_picture.size() / m_picture.devicePixelRatio()).scaled(circle.size(), Qt::KeepAspectRatioByExpanding);
    painter.drawPixmap(QRectF(circle.center() - QPointF(size.width() / 2, size.height() / 2), size), m_picture,
        QRectF(QPointF(0, 0), m_picture.size()));
}
