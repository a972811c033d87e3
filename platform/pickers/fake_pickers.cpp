/*
 * Test doubles for the pickers, the cropper and the text message source. Each constructor installs
 * its object as the one in use and each destructor uninstalls it. A pick or crop logs its
 * arguments in requests first and then answers from a member. QCoro tasks start running at the
 * call, so a request is logged even before the caller awaits, and a test may change the answer
 * between two calls.
 */
#include "platform/pickers/fake_pickers.h"

#include <stdexcept>

FakeFilePicker::FakeFilePicker(std::optional<QString> answer)
    : answer(std::move(answer))
{
    FilePicker::setInstance(this);
}

FakeFilePicker::~FakeFilePicker()
{
    // Another fake may have been installed since, and that one must stay. With A built and then B,
    // destroying A leaves B in use; destroying B then brings back the default, not A.
    if (FilePicker::instance() == this)
        FilePicker::setInstance(nullptr);
}

QCoro::Task<std::optional<QString>> FakeFilePicker::pickFile(QString title, QStringList extensions, QString folder)
{
    requests.append({ title, extensions, folder });
    // A copy: QCoro's return_value moves from an lvalue, which would empty the member.
    co_return std::optional<QString>(answer);
}

FakeDatePicker::FakeDatePicker(std::optional<QDate> answer)
    : answer(std::move(answer))
{
    DatePicker::setInstance(this);
}

FakeDatePicker::~FakeDatePicker()
{
    if (DatePicker::instance() == this)
        DatePicker::setInstance(nullptr);
}

QCoro::Task<std::optional<QDate>> FakeDatePicker::pickDate(DatePickerRequest request)
{
    requests.append(request);
    co_return std::optional<QDate>(answer);
}

FakeImagePicker::FakeImagePicker(std::optional<QString> answer)
    : answer(std::move(answer))
{
    ImagePicker::setInstance(this);
}

FakeImagePicker::~FakeImagePicker()
{
    if (ImagePicker::instance() == this)
        ImagePicker::setInstance(nullptr);
}

QCoro::Task<std::optional<QString>> FakeImagePicker::pickImage(int quality, int maxWidth)
{
    requests.append({ quality, maxWidth });
    // Thrown inside a coroutine, so the error reaches the caller at its co_await and not at the
    // call; the request is already logged.
    if (failure)
        throw std::runtime_error(failure->toStdString());
    co_return std::optional<QString>(answer);
}

FakeImageCropper::FakeImageCropper(std::optional<QString> answer)
    : answer(std::move(answer))
{
    ImageCropper::setInstance(this);
}

FakeImageCropper::~FakeImageCropper()
{
    if (ImageCropper::instance() == this)
        ImageCropper::setInstance(nullptr);
}

QCoro::Task<std::optional<QString>> FakeImageCropper::cropSquare(ImageCropRequest request)
{
    requests.append(request);
    co_return std::optional<QString>(answer);
}

FakeSmsCodeSource::FakeSmsCodeSource()
{
    SmsCodeSource::setInstance(this);
}

FakeSmsCodeSource::~FakeSmsCodeSource()
{
    // The QObject base is still alive here, so the installed pointer still equals this.
    if (SmsCodeSource::instance() == this)
        SmsCodeSource::setInstance(nullptr);
}
