/*
 * Builds a dialog's white rounded panel and stacks its title, content and action row in one
 * column. The constructor hands that column to the theme scope as its child, and paintEvent fills
 * the surface beneath it with the same radius the shadow gets.
 */
#include "desktop_dialog.h"

#include "app/widget/kit/label.h"
#include "app/widget/kit/shadow_underlay.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

DesktopDialogPanel::DesktopDialogPanel(
    const QString &title, QWidget *content, const QList<QWidget *> &actions, QWidget *parent)
    : DesktopThemeScope(nullptr, parent)
{
    setFillsPage(false);
    new KitShadowUnderlay(this, DesktopShadows::panel(), DesktopTheme::dialogRadius);
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(24, 22, 24, 20);
    column->setSpacing(0);
    m_title = new KitLabel(title, DesktopTheme::dialogTitle(), body);
    m_title->setMaxLines(2);
    column->addWidget(m_title);
    column->addSpacing(12);
    // The content may be null; title and actions then stand alone. Its stretch of 1 gives it the
    // spare height, which keeps the actions at the bottom.
    if (content)
        column->addWidget(content, 1);
    if (!actions.isEmpty()) {
        column->addSpacing(20);
        auto *row = new QHBoxLayout;
        row->setSpacing(10);
        row->addStretch(1);
        for (QWidget *action : actions)
            row->addWidget(action);
        column->addLayout(row);
    }
    setChild(body);
    setAccessibleName(title);
}

void DesktopDialogPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(QRectF(rect()), DesktopTheme::dialogRadius, DesktopTheme::dialogRadius);
}
