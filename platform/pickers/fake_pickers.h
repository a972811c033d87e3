#pragma once

#include "platform/pickers/date_picker.h"
#include "platform/pickers/file_picker.h"
#include "platform/pickers/image_picker.h"
#include "platform/pickers/sms_code_source.h"

#include <QList>

// Pickers that answer at once with a chosen value (nothing = cancelled) and remember what they were
// asked. They install themselves while alive.
class FakeFilePicker : public FilePicker
{
public:
    struct Request {
        QString title;
        QStringList extensions;
        QString folder;
    };

    explicit FakeFilePicker(std::optional<QString> answer = std::nullopt);
    ~FakeFilePicker() override;

    std::optional<QString> answer;
    QList<Request> requests;

    QCoro::Task<std::optional<QString>> pickFile(QString title, QStringList extensions, QString folder) override;
};

class FakeDatePicker : public DatePicker
{
public:
    explicit FakeDatePicker(std::optional<QDate> answer = std::nullopt);
    ~FakeDatePicker() override;

    std::optional<QDate> answer;
    QList<DatePickerRequest> requests;

    QCoro::Task<std::optional<QDate>> pickDate(DatePickerRequest request) override;
};

// Answers with a set photo path (nothing = cancelled), or throws the set failure.
class FakeImagePicker : public ImagePicker
{
public:
    explicit FakeImagePicker(std::optional<QString> answer = std::nullopt);
    ~FakeImagePicker() override;

    std::optional<QString> answer;
    std::optional<QString> failure;
    QList<std::pair<int, int>> requests; // quality, width

    QCoro::Task<std::optional<QString>> pickImage(int quality, int maxWidth) override;
};

// Answers with a set cropped path (nothing = cancelled).
class FakeImageCropper : public ImageCropper
{
public:
    explicit FakeImageCropper(std::optional<QString> answer = std::nullopt);
    ~FakeImageCropper() override;

    std::optional<QString> answer;
    QList<ImageCropRequest> requests;

    QCoro::Task<std::optional<QString>> cropSquare(ImageCropRequest request) override;
};

// Delivers codes when told.
class FakeSmsCodeSource : public SmsCodeSource
{
    Q_OBJECT
public:
    FakeSmsCodeSource();
    ~FakeSmsCodeSource() override;
    int listenCount = 0;
    void listen() override { ++listenCount; }
    void deliver(const QString &code) { emit codeReceived(code); }
};
