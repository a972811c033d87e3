#pragma once

#include "app/widget/kit/kit_icon.h"

#include <QWidget>

#include <functional>

class AppButton;

// A whole-area empty list: a tinted icon tile, title, message and a retry button.
class EmptyState : public QWidget
{
    Q_OBJECT
public:
    EmptyState(const QString &title, const QString &message, const KitIcon &icon, const QString &actionLabel,
        std::function<void()> action, QWidget *parent = nullptr);

    AppButton *button() const { return m_button; }

private:
    AppButton *m_button;
};
