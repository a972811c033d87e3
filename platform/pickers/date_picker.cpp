/*
 * Asks for a date in a calendar dialog and returns it, or nothing when the dialog ends without
 * one. pickDate() creates the calendar and buttons, has the caller's frame or PlainDatePanel
 * arrange them, opens the dialog through the Navigator and suspends until its route has a result.
 * The buttons and the calendar all finish through one close function, and the value it passes
 * decides what is returned.
 */
#include "platform/pickers/date_picker.h"

#include "platform/navigation/navigator.h"

#include <QCalendarWidget>
#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

DatePicker *g_datePicker = nullptr;

// The frame used when the caller brings none: title, calendar and the buttons on white.
class PlainDatePanel : public QWidget
{
public:
    PlainDatePanel(const QString &title, QWidget *calendar, const QList<QPushButton *> &actions)
    {
        setAccessibleName(title);
        // Adding the calendar and buttons to this layout makes them children of the panel, so they
        // are destroyed with it.
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(20, 20, 20, 16);
        column->setSpacing(12);
        auto *heading = new QLabel(title);
        heading->setTextFormat(Qt::PlainText);
        heading->setAccessibleName(title);
        QFont font = heading->font();
        font.setBold(true);
        heading->setFont(font);
        column->addWidget(heading);
        column->addWidget(calendar);
        auto *buttons = new QHBoxLayout;
        buttons->addStretch();
        for (QPushButton *button : actions)
            buttons->addWidget(button);
        column->addLayout(buttons);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        painter.drawRoundedRect(rect(), 12, 12);
    }
};

} // namespace

DatePicker *DatePicker::instance()
{
    static QtDatePicker calendar;
    return g_datePicker ? g_datePicker : &calendar;
}

void DatePicker::setInstance(DatePicker *picker)
{
    g_datePicker = picker;
}

QCoro::Task<std::optional<QDate>> QtDatePicker::pickDate(DatePickerRequest request)
{
    // Held weakly because the dialog's callbacks can run after the navigator is gone; the close
    // function checks it again.
    QPointer<Navigator> navigator = Navigator::instance();
    if (!navigator) {
        qDebug().noquote() << "[DatePicker] no window to show the calendar in";
        co_return std::nullopt;
    }
    auto *calendar = new QCalendarWidget;
    calendar->setObjectName(QStringLiteral("datePickerCalendar"));
    calendar->setAccessibleName(request.title);
    calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    calendar->setFirstDayOfWeek(Qt::Monday);
    // Both ends are needed to limit the calendar; with just one valid it keeps its own range.
    if (request.first.isValid() && request.last.isValid())
        calendar->setDateRange(request.first, request.last);
    if (request.initial.isValid())
        calendar->setSelectedDate(request.initial);
    calendar->setMinimumSize(320, 240);

    auto *cancel = new QPushButton(QStringLiteral("Cancel"));
    cancel->setAccessibleName(QStringLiteral("Cancel"));
    cancel->setFlat(true);
    auto *ok = new QPushButton(QStringLiteral("OK"));
    ok->setAccessibleName(QStringLiteral("OK"));
    ok->setDefault(true);
    const QList<QPushButton *> actions { cancel, ok };
    // A caller's frame receives the same calendar and buttons and returns the widget that is
    // opened and later closed as the dialog.
    QWidget *dialog = request.frame ? request.frame(request.title, calendar, actions)
                                    : new PlainDatePanel(request.title, calendar, actions);

    auto close = [navigator, dialog](const QVariant &result) {
        if (navigator)
            navigator->closeDialog(dialog, result);
    };
    // Cancel closes with an empty value, OK with the selected day. The dialog is the context, so
    // these connections end with it.
    QObject::connect(cancel, &QPushButton::clicked, dialog, [close] { close({}); });
    QObject::connect(ok, &QPushButton::clicked, dialog, [close, calendar] { close(calendar->selectedDate()); });
    // A double click or Enter on a day picks it at once.
    QObject::connect(calendar, &QCalendarWidget::activated, dialog, [close](QDate date) { close(date); });

    const int route = navigator->openDialog(dialog, {}, QStringLiteral("/DatePicker"));
    // Focus goes to the calendar so that the keyboard works on the days from the start.
    calendar->setFocus();
    auto waiting = navigator->result(route);
    const QVariant result = co_await std::move(waiting);
    // The exact type is checked first because toDate() also converts text. An empty value, as
    // Cancel sends, falls through to no date.
    if (result.metaType() == QMetaType::fromType<QDate>() && result.toDate().isValid())
        co_return result.toDate();
    co_return std::nullopt;
}
