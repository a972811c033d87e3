/*
 * Builds a captioned text field out of a plain QLineEdit and a frame widget that paints the
 * outline and the glyph around it. The line edit holds the text and the focus, while the frame
 * only reads that focus to choose its colours. An event filter ties the two together by repainting
 * the frame whenever the focus changes.
 */
#include "desktop_input.h"

#include "app/desktop/kit/desktop_theme.h"
#include "app/widget/kit/label.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace {

// The outlined field body; the input inside it draws no frame of its own.
class InputFrame : public QWidget
{
public:
    // Keeps a plain pointer to the field; the field becomes a child of this frame through the row
    // layout, so both go together.
    InputFrame(QLineEdit *field, const KitIcon &icon)
        : m_field(field)
        , m_icon(icon)
    { }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool focused = m_field->hasFocus();
        const qreal pen = focused ? 2.0 : 1.5;
        painter.setPen(QPen(QColor::fromRgba(focused ? DesktopColors::brand : DesktopColors::controlBorder), pen));
        painter.setBrush(Qt::white);
        // The rectangle shrinks by half the pen width so the stroke is not cut off at the widget's
        // edge: a 2.0 pen moves it in by 1, a 1.5 pen by 0.75.
        painter.drawRoundedRect(QRectF(rect()).adjusted(pen / 2, pen / 2, -pen / 2, -pen / 2), 10, 10);
        m_icon.paint(painter, QRectF(12, 0, 22, height()), 20,
            QColor::fromRgba(focused ? DesktopColors::brand : DesktopColors::mutedText));
    }

private:
    QLineEdit *m_field;
    KitIcon m_icon;
};

} // namespace

DesktopInput::DesktopInput(
    const QString &label, const QString &hint, const KitIcon &icon, const Options &options, QWidget *parent)
    : QWidget(parent)
    , m_icon(icon)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(7);
    auto *caption = new KitLabel(label,
        KitTextStyle { DesktopText::loadedFamily(QStringLiteral("poppins_semibold")),
            { QStringLiteral("Noto Sans Tamil") }, 600, QColor::fromRgba(DesktopColors::ink), 13, 1.3 });
    column->addWidget(caption);

    m_field = new QLineEdit;
    m_field->setPlaceholderText(hint);
    m_field->setAccessibleName(label);
    m_field->setAccessibleDescription(hint);
    m_field->setFrame(false);
    m_field->setStyleSheet(QStringLiteral("QLineEdit { border: none; background: transparent; padding: 0; color: "
                                          "#1B1F2E; lineedit-password-character: 8226; }"));
    m_field->setFont(DesktopText::body().withSize(14).font());
    // The pattern also matches empty text, so the field can be cleared.
    if (options.digitsOnly)
        m_field->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), m_field));
    if (options.maxLength > 0)
        m_field->setMaxLength(options.maxLength);
    m_field->installEventFilter(this);
    if (options.onSubmit) {
        // The lambda needs its own copy, because options is only a reference to the caller's
        // object.
        const auto submit = options.onSubmit;
        connect(m_field, &QLineEdit::returnPressed, this, [submit] { submit(); });
    }

    m_frame = new InputFrame(m_field, icon);
    m_frame->setFixedHeight(50);
    auto *row = new QHBoxLayout(m_frame);
    // The left margin leaves room for the painted glyph: its box runs from x 12 to 34, and the
    // text starts at 44.
    row->setContentsMargins(44, 0, options.trailing ? 6 : 14, 0);
    row->setSpacing(6);
    row->addWidget(m_field, 1);
    if (options.trailing)
        row->addWidget(options.trailing);
    column->addWidget(m_frame);
    // Caption height, the column spacing of 7 and the frame's fixed 50; keep these in step with
    // the values above.
    setMinimumHeight(caption->sizeHint().height() + 7 + 50);
    setObscure(options.obscure);
    // Calling setFocus on the whole input puts the cursor in the line edit.
    setFocusProxy(m_field);
}

QString DesktopInput::text() const
{
    return m_field->text();
}

void DesktopInput::setObscure(bool obscure)
{
    m_field->setEchoMode(obscure ? QLineEdit::Password : QLineEdit::Normal);
}

bool DesktopInput::eventFilter(QObject *watched, QEvent *event)
{
    // A focus change repaints the line edit but not its parent frame, whose outline and glyph
    // depend on it. The event is only observed and still reaches the field.
    if (watched == m_field && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        m_frame->update();
    return QWidget::eventFilter(watched, event);
}

void DesktopInput::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
}
