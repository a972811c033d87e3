#pragma once

#include "platform/pickers/date_picker.h"
#include "platform/pickers/file_picker.h"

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
