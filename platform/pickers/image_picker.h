#pragma once

#include <QColor>
#include <QCoroTask>
#include <QString>

#include <optional>

// Picking a photo from the student's pictures. The photo comes back as a file of its own, re-encoded
// as JPEG at the asked quality and no wider than the asked width; a file whose content is no picture
// (whatever its name) fails with kNotAPicture.
enum class ImageSource { gallery, camera };

inline constexpr const char *kNotAPicture = "This file is not a picture. Choose a JPG, PNG or WebP photo.";

class ImagePicker
{
public:
    virtual ~ImagePicker() = default;

    // The photo's path, or nothing when the student cancels. A max width of 0 keeps the width.
    virtual QCoro::Task<std::optional<QString>> pickImage(int quality, int maxWidth) = 0;
    // The same from a source. This machine has no camera: asking for it fails with "No camera is
    // available".
    virtual QCoro::Task<std::optional<QString>> pickImageFrom(ImageSource source, int quality, int maxWidth);
    // A photo whose pick was cut short when the app last stopped; never one here.
    virtual QCoro::Task<std::optional<QString>> retrieveLostImage();

    static ImagePicker *instance();
    // Tests install a fake; null restores the file dialog.
    static void setInstance(ImagePicker *picker);

    // Scales a picture down to maxWidth and writes it as JPEG into the temporary folder; throws
    // kNotAPicture when the content does not decode as one. Runs on a worker.
    static QCoro::Task<QString> prepare(QString path, int quality, int maxWidth);
};

// The file dialog of FilePicker, limited to pictures.
class QtImagePicker : public ImagePicker
{
public:
    QCoro::Task<std::optional<QString>> pickImage(int quality, int maxWidth) override;
};

// What a square crop asks for.
struct ImageCropRequest {
    QString sourcePath;
    QString title;
    QColor toolbarColor;
    int jpegQuality = 90;
};

// Cropping a photo to a square. The result is a new JPEG file.
class ImageCropper
{
public:
    virtual ~ImageCropper() = default;

    // The cropped file's path, or nothing when the student cancels.
    virtual QCoro::Task<std::optional<QString>> cropSquare(ImageCropRequest request) = 0;

    static ImageCropper *instance();
    static void setInstance(ImageCropper *cropper);
};

// A dialog over the window: the photo with a square frame the student moves and sizes.
class QtImageCropper : public ImageCropper
{
public:
    QCoro::Task<std::optional<QString>> cropSquare(ImageCropRequest request) override;
};
