#pragma once

#include "app/desktop/kit/desktop_theme.h"
#include "app/desktop/shell/components/shell_page_components.h"
#include "app/widget/kit/kit_icon.h"
#include "app/widget/kit/label.h"
#include "platform/display/plain_tool_tip.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QString>
#include <QVBoxLayout>
#include <QWidget>

#include <functional>
#include <optional>

namespace DesktopProfile {

// The display form of a date text: ISO dates and day-month-year texts (5-3-2004) read
// "5 March 2004"; a blank text gives nothing; any other text comes back trimmed.
std::optional<QString> prettyDate(const QString &text);

// The message under a required field when its text is blank ("Please enter your father's name"),
// else nothing.
std::optional<QString> requiredError(const QString &label, const QString &text);
// "Enter a 6-digit PIN code" unless the trimmed text is exactly six digits 0-9.
std::optional<QString> pinCodeError(const QString &text);

// What a row shows for a blank value.
inline const QString notAdded = QStringLiteral("Not added");

// One label and value line of the view mode: the label in a 160 px column, "Not added" in grey for
// a blank value, a thin line below unless it is the last row. A one-line row (an address or number)
// is never broken: its label column is narrower, and a value still too long is cut in the middle and
// shows in full as the tooltip.
class DetailRow : public QWidget
{
public:
    static constexpr int labelWidth = 160;
    static constexpr int oneLineLabelWidth = 120;

    DetailRow(const QString &label, bool last, bool oneLine = false)
        : m_last(last)
    {
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(0, 12, 0, last ? 4 : 13);
        row->setSpacing(12);
        auto *caption
            = new KitLabel(label, DesktopText::body().withColor(QColor::fromRgba(DesktopColors::mutedText)));
        caption->setFixedWidth(oneLine ? oneLineLabelWidth : labelWidth);
        row->addWidget(caption, 0, Qt::AlignTop);
        m_value = new KitLabel(notAdded, DesktopText::bodyStrong());
        if (oneLine) {
            m_value->setElideMode(Qt::ElideMiddle);
            m_value->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        } else {
            m_value->setMaxLines(3);
            m_value->setSizePolicy(ShellPage::wrappingPolicy());
        }
        row->addWidget(m_value, 1);
        setValue(std::nullopt);
    }

    void setValue(const std::optional<QString> &value)
    {
        const QString text = value ? value->trimmed() : QString();
        setPlainToolTip(m_value, text);
        if (text.isEmpty()) {
            m_value->setText(notAdded);
            m_value->setTextStyle(DesktopText::body().withColor(QColor::fromRgba(DesktopColors::mutedText)));
        } else {
            m_value->setText(text);
            m_value->setTextStyle(DesktopText::bodyStrong());
        }
    }

    QString value() const { return m_value->text(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (m_last)
            return;
        QPainter painter(this);
        painter.fillRect(QRect(0, height() - 1, width(), 1), QColor::fromRgba(DesktopColors::hairline));
    }

private:
    KitLabel *m_value;
    bool m_last;
};

// One labelled edit field: the label above a text field and, after a failed save, the message below.
class FormField : public QWidget
{
public:
    FormField(const QString &label, const QString &hint = QString())
        : label(label)
    {
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(6);
        column->addWidget(new KitLabel(label, DesktopText::label()));
        edit = new QLineEdit;
        // The text in the kit's face, as the label above it.
        edit->setFont(DesktopText::body().font());
        edit->setAccessibleName(label);
        edit->setPlaceholderText(hint);
        column->addWidget(edit);
        m_error = new KitLabel(QString(), DesktopText::small().withColor(QColor::fromRgba(DesktopColors::danger)));
        m_error->setMaxLines(2);
        m_error->setSizePolicy(ShellPage::wrappingPolicy());
        m_error->hide();
        column->addWidget(m_error);
    }

    // Read-only, opened by a click, Enter or Space, with a trailing icon that does the same.
    void makeTapTarget(const KitIcon &icon, std::function<void()> onTap)
    {
        m_onTap = std::move(onTap);
        edit->setReadOnly(true);
        edit->setCursor(Qt::PointingHandCursor);
        QAction *action = edit->addAction(
            QIcon(icon.pixmap(18, QColor::fromRgba(DesktopColors::mutedText), 2)), QLineEdit::TrailingPosition);
        action->setText(label);
        QObject::connect(action, &QAction::triggered, edit, [this] { m_onTap(); });
        m_tapFilter = new TapFilter(this);
        edit->installEventFilter(m_tapFilter);
    }

    void setError(const std::optional<QString> &message)
    {
        m_error->setText(message.value_or(QString()));
        m_error->setVisible(message.has_value());
    }
    QString error() const { return m_error->isVisibleTo(this) ? m_error->text() : QString(); }

    const QString label;
    QLineEdit *edit;

private:
    class TapFilter : public QObject
    {
    public:
        explicit TapFilter(FormField *field)
            : QObject(field)
            , m_field(field)
        { }
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::MouseButtonRelease) {
                m_field->m_onTap();
                return true;
            }
            if (event->type() == QEvent::KeyPress) {
                const int key = static_cast<QKeyEvent *>(event)->key();
                if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
                    m_field->m_onTap();
                    return true;
                }
            }
            return false;
        }

    private:
        FormField *m_field;
    };

    KitLabel *m_error;
    std::function<void()> m_onTap;
    TapFilter *m_tapFilter = nullptr;
};

} // namespace DesktopProfile
