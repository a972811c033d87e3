/*
 * Small widget makers shared by the update views, each returning a new widget that the caller
 * places and styles further.
 */
#include "desktop_update_parts.h"

#include "app/desktop/kit/desktop_buttons.h"

#include <QLabel>
#include <QPushButton>

namespace DesktopUpdateParts {

QLabel *glyph(IconName name, const QColor &color, int size)
{
    auto *label = new QLabel;
    label->setTextFormat(Qt::PlainText);
    label->setPixmap(KitIcon(name).toQIcon(color, size).pixmap(size, size));
    label->setFixedSize(size, size);
    return label;
}

// Pass IconName::none for a button without an icon. The icon is white on a primary button and
// ink-coloured on others.
QPushButton *button(const QString &text, bool primary, IconName icon)
{
    QPushButton *made = DesktopButtons::make(text, DesktopButtons::small(primary));
    if (icon != IconName::none)
        made->setIcon(KitIcon(icon).toQIcon(primary ? Qt::white : QColor::fromRgba(DesktopColors::ink), 18));
    made->setCursor(Qt::PointingHandCursor);
    return made;
}

QWidget *hairline()
{
    auto *line = new QWidget;
    line->setFixedHeight(1);
    // Makes Qt fill the widget with the palette's Window colour; a plain QWidget would otherwise
    // draw no line.
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, QColor::fromRgba(DesktopColors::hairline));
    line->setPalette(palette);
    return line;
}

} // namespace DesktopUpdateParts
