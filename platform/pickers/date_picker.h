#pragma once

#include <QCoroTask>
#include <QDate>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

class QPushButton;
class QWidget;

// What a date dialog offers: the selectable range and the date it opens on.
struct DatePickerRequest {
    QDate first;
    QDate initial;
    QDate last;
    QString title = QStringLiteral("Select date");
    // Wraps the calendar and the two buttons (Cancel, OK) into the dialog shown over the window, so
    // each layout gives it its own look; without one a plain white panel is used.
    std::function<QWidget *(const QString &title, QWidget *calendar, const QList<QPushButton *> &actions)> frame;
};

// A date picker shown as a dialog route over the window and awaited; no nested event loop.
class DatePicker
{
public:
    virtual ~DatePicker() = default;

    // The picked date, or nothing when the dialog is dismissed.
    virtual QCoro::Task<std::optional<QDate>> pickDate(DatePickerRequest request) = 0;

    // The picker in use: the one set last, else the calendar dialog.
    static DatePicker *instance();
    // Tests install a fake; null restores the calendar dialog.
    static void setInstance(DatePicker *picker);
};

// A QCalendarWidget in a dialog opened on the app-wide navigator.
class QtDatePicker : public DatePicker
{
public:
    QCoro::Task<std::optional<QDate>> pickDate(DatePickerRequest request) override;
};
