/*
 * Turns a chosen picture into a fresh JPEG in the temporary folder, either scaled down or cropped
 * to a square. Picking goes through the FilePicker in use and then prepare(), which decodes,
 * scales and writes on a worker. Cropping decodes the picture first, shows it in a CropView dialog
 * on the navigator, waits for the route's result and cuts the chosen frame out on acceptance. Both
 * paths share newPhotoPath() and writeJpeg(), and the source file is only read. Cancelling gives
 * nothing, while failures are thrown to the awaiting caller.
 */
#include "platform/pickers/image_picker.h"

#include "platform/async/off_thread.h"
#include "platform/pickers/file_picker.h"
#include "platform/navigation/navigator.h"
#include "platform/storage/standard_folders.h"

#include <QDir>
#include <QHBoxLayout>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QSaveFile>
#include <QUuid>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <memory>
#include <stdexcept>

namespace {

// Returns a reference, so setInstance() can assign through it. The pointer is not owned.
ImagePicker *&pickerSlot()
{
    static ImagePicker *picker = nullptr;
    return picker;
}

ImageCropper *&cropperSlot()
{
    static ImageCropper *cropper = nullptr;
    return cropper;
}

// A new file in the temporary folder for one photo.
QString newPhotoPath(const QString &stem)
{
    QDir().mkpath(StandardFolders::temporary());
    // Only the name is made here. The random UUID keeps one photo from overwriting another that a
    // caller may still be using.
    return QDir(StandardFolders::temporary())
        .filePath(stem + QLatin1Char('-') + QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".jpg"));
}

// QSaveFile puts the data under the final name only at commit(). If opening or encoding fails,
// commit() is never reached and no half-written photo appears at path.
void writeJpeg(const QImage &image, const QString &path, int quality)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !image.save(&file, "JPG", quality) || !file.commit())
        throw std::runtime_error("The photo could not be saved.");
}

// The photo with a square frame: drag moves the frame, the wheel sizes it.
class CropView : public QWidget
{
public:
    // Starts with the largest centred square: a 400x300 picture gets side 300 at (50, 0).
    explicit CropView(const QImage &image)
        : m_image(image)
    {
        setMinimumSize(300, 300);
        setCursor(Qt::OpenHandCursor);
        const int side = std::min(image.width(), image.height());
        m_frame = QRectF((image.width() - side) / 2.0, (image.height() - side) / 2.0, side, side);
    }
    // The frame in picture pixels.
    QRect frame() const { return m_frame.toAlignedRect().intersected(m_image.rect()); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        painter.fillRect(rect(), Qt::black);
        const QRectF target = shown();
        painter.drawImage(target, m_image);
        const QRectF box = toView(m_frame);
        // The path's default odd-even fill leaves out areas covered twice. The box lies inside the
        // picture, so only the part around it is darkened.
        QPainterPath shade;
        shade.addRect(target);
        shade.addRect(box);
        painter.fillPath(shade, QColor(0, 0, 0, 140));
        painter.setPen(QPen(Qt::white, 2));
        painter.drawRect(box);
    }
    void mousePressEvent(QMouseEvent *event) override { m_last = event->position(); }
    void mouseMoveEvent(QMouseEvent *event) override
    {
        // Picture pixels per view pixel. A picture 1200 wide shown 300 wide gives 4, so a drag of
        // 10 moves the frame by 40.
        const qreal factor = m_image.width() / shown().width();
        m_frame.translate((event->position() - m_last) * factor);
        // Each move adds only the distance since the previous event, so the start point has to
        // advance every time.
        m_last = event->position();
        clamp();
        update();
    }
    void wheelEvent(QWheelEvent *event) override
    {
        const qreal step = event->angleDelta().y() > 0 ? 0.95 : 1.05;
        const QPointF centre = m_frame.center();
        // Wheel up shrinks the frame by 5% around its centre. In a 400x300 picture the starting
        // side 300 becomes 285 and the corner moves from (50, 0) to (57.5, 7.5); wheel down from
        // 300 would give 315 and is held at 300.
        const qreal side = std::clamp(m_frame.width() * step, 16.0, qreal(std::min(m_image.width(), m_image.height())));
        m_frame = QRectF(centre.x() - side / 2, centre.y() - side / 2, side, side);
        // Growing around a centre near an edge can push the frame outside, so it is shifted back
        // in.
        clamp();
        update();
    }

private:
    // Where the picture lies in the widget: scaled to fit with its proportions kept, and centred.
    // An 800x400 picture in a 400x400 view takes 400x200 at (0, 100).
    QRectF shown() const
    {
        const QSizeF size = QSizeF(m_image.size()).scaled(QSizeF(this->size()), Qt::KeepAspectRatio);
        return { (width() - size.width()) / 2, (height() - size.height()) / 2, size.width(), size.height() };
    }
    // One factor serves both axes because shown() keeps the proportions. In the 800x400 example it
    // is 0.5, so the frame (200, 0) with side 400 is drawn at (100, 100) with side 200.
    QRectF toView(const QRectF &r) const
    {
        const QRectF target = shown();
        const qreal f = target.width() / m_image.width();
        return { target.left() + r.left() * f, target.top() + r.top() * f, r.width() * f, r.height() * f };
    }
    // Moves the frame back inside the picture without resizing it. The frame must be no larger
    // than the picture, or the upper bounds would drop below 0, which std::clamp does not allow.
    void clamp()
    {
        m_frame.moveLeft(std::clamp(m_frame.left(), 0.0, m_image.width() - m_frame.width()));
        m_frame.moveTop(std::clamp(m_frame.top(), 0.0, m_image.height() - m_frame.height()));
    }

    QImage m_image;
    // Kept in picture pixels, with fractions, so resizing the view does not change the crop.
    // frame() rounds it outwards to whole pixels and cuts it to the picture.
    QRectF m_frame;
    QPointF m_last;
};

} // namespace

ImagePicker *ImagePicker::instance()
{
    if (pickerSlot())
        return pickerSlot();
    static QtImagePicker dialog;
    return &dialog;
}

void ImagePicker::setInstance(ImagePicker *picker)
{
    pickerSlot() = picker;
}

QCoro::Task<QString> ImagePicker::prepare(QString path, int quality, int maxWidth)
{
    const QString target = newPhotoPath(QStringLiteral("photo"));
    // The lambda takes copies, so the worker does not depend on the coroutine's variables.
    auto work = runOffThread([path, target, quality, maxWidth]() -> QString {
        QImageReader reader(path);
        // Applies the stored orientation, so the width limit below is measured on the upright
        // picture.
        reader.setAutoTransform(true);
        // Judged by its content, not its name: a text file called x.png is no picture.
        reader.setDecideFormatFromContent(true);
        QImage image = reader.read();
        // An empty path tells the awaiting side that decoding failed, and it throws kNotAPicture.
        // A failed write throws from writeJpeg() instead.
        if (image.isNull())
            return QString();
        // Only ever scales down: with maxWidth 1000 a 4000x3000 picture becomes 1000x750, and one
        // 800 wide stays as it is.
        if (maxWidth > 0 && image.width() > maxWidth)
            image = image.scaledToWidth(maxWidth, Qt::SmoothTransformation);
        // JPEG has no alpha channel, so the picture is made opaque first.
        writeJpeg(image.convertToFormat(QImage::Format_RGB32), target, quality);
        return target;
    });
    const QString prepared = co_await std::move(work);
    if (prepared.isEmpty())
        throw std::runtime_error(kNotAPicture);
    co_return prepared;
}

QCoro::Task<std::optional<QString>> ImagePicker::pickImageFrom(ImageSource source, int quality, int maxWidth)
{
    if (source == ImageSource::camera)
        throw std::runtime_error("No camera is available");
    // A virtual call, so a subclass that overrides only pickImage() answers here too.
    auto pickImageTask = pickImage(quality, maxWidth);
    co_return co_await std::move(pickImageTask);
}

QCoro::Task<std::optional<QString>> ImagePicker::retrieveLostImage()
{
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> QtImagePicker::pickImage(int quality, int maxWidth)
{
    // Goes through the installed FilePicker, so a fake file picker also drives this one.
    auto picking = FilePicker::instance()->pickFile(QStringLiteral("Choose a photo"),
        { QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"), QStringLiteral("webp") },
        StandardFolders::pictures());
    const std::optional<QString> picked = co_await std::move(picking);
    if (!picked)
        co_return std::nullopt;
    auto preparing = prepare(*picked, quality, maxWidth);
    co_return std::optional<QString>(co_await std::move(preparing));
}

ImageCropper *ImageCropper::instance()
{
    if (cropperSlot())
        return cropperSlot();
    static QtImageCropper dialog;
    return &dialog;
}

void ImageCropper::setInstance(ImageCropper *cropper)
{
    cropperSlot() = cropper;
}

QCoro::Task<std::optional<QString>> QtImageCropper::cropSquare(ImageCropRequest request)
{
    Navigator *navigator = Navigator::instance();
    // Without a navigator there is nowhere to show the dialog; the caller sees the same answer as
    // a cancel.
    if (!navigator)
        co_return std::nullopt;
    QImageReader reader(request.sourcePath);
    reader.setAutoTransform(true);
    // Decoded before any widget exists, so a failure leaves no dialog behind. The view and the
    // final cut use this same upright image, which makes the frame's coordinates fit both.
    const QImage image = reader.read();
    if (image.isNull())
        throw std::runtime_error("The photo could not be read.");

    auto *panel = new QWidget;
    panel->setObjectName(QStringLiteral("cropDialog"));
    panel->setFixedSize(420, 520);
    panel->setAutoFillBackground(true);
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 12);
    auto *bar = new QLabel(request.title);
    // Keeps a title containing markup from being rendered as rich text.
    bar->setTextFormat(Qt::PlainText);
    bar->setAccessibleName(request.title);
    bar->setFixedHeight(52);
    bar->setContentsMargins(16, 0, 16, 0);
    const QColor toolbar = request.toolbarColor.isValid() ? request.toolbarColor : QColor(0x2F, 0x33, 0x8C);
    bar->setStyleSheet(QStringLiteral("background: %1; color: white; font-size: 17px; font-weight: 600;").arg(toolbar.name()));
    column->addWidget(bar);
    auto *view = new CropView(image);
    column->addWidget(view, 1);
    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(12, 0, 12, 0);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"));
    auto *done = new QPushButton(QStringLiteral("Crop"));
    cancel->setObjectName(QStringLiteral("cropCancel"));
    done->setObjectName(QStringLiteral("cropDone"));
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    buttons->addWidget(done);
    column->addLayout(buttons);
    QObject::connect(cancel, &QPushButton::clicked, panel, [navigator, panel] { navigator->closeDialog(panel, false); });
    // The frame is read before the dialog's widgets go.
    auto frame = std::make_shared<QRect>();
    // The frame is shared because this handler belongs to the panel, while the coroutine reads the
    // value after the dialog has closed. Copying must come before closeDialog().
    QObject::connect(done, &QPushButton::clicked, panel, [navigator, panel, view, frame] {
        *frame = view->frame();
        navigator->closeDialog(panel, true);
    });
    DialogOptions options;
    options.barrierDismissible = false;
    const int route = navigator->openDialog(panel, options, QStringLiteral("cropPhoto"));
    auto resultTask = navigator->result(route);
    const QVariant accepted = co_await std::move(resultTask);
    // A result that is not true counts as a cancel, including an invalid QVariant.
    if (!accepted.toBool() || frame->isEmpty())
        co_return std::nullopt;
    // Cut from the decoded picture and not from the scaled view, so the crop keeps its full
    // resolution.
    const QImage cropped = image.copy(*frame);
    const QString target = newPhotoPath(QStringLiteral("crop"));
    const int quality = request.jpegQuality;
    auto writing = runOffThread([cropped, target, quality] { writeJpeg(cropped.convertToFormat(QImage::Format_RGB32), target, quality); });
    // Awaited before the path is returned, so the caller receives a finished file or the write
    // error.
    co_await std::move(writing);
    co_return std::optional<QString>(target);
}
