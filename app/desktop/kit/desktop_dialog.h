#pragma once

#include "app/desktop/kit/desktop_theme.h"

#include <QList>

class KitLabel;

// The desktop dialog: a white panel with radius 16, the title in the dialog title style, the
// content and the actions at the bottom right. It is a theme scope of its own, so it keeps the
// desktop look when the navigator hosts it over the root view, outside the page's scope.
class DesktopDialogPanel : public DesktopThemeScope
{
    Q_OBJECT
public:
    DesktopDialogPanel(
        const QString &title, QWidget *content, const QList<QWidget *> &actions, QWidget *parent = nullptr);

    KitLabel *titleLabel() const { return m_title; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    KitLabel *m_title;
};
