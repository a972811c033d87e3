#pragma once

#include <QAbstractButton>
#include <QString>

#include <functional>

enum class AppButtonVariant { primary };

// "AppButtonVariant.primary".
QString toString(AppButtonVariant variant);

// The phone layout's raised button: the label centred on the variant's colours, greyed out and
// inert without an action.
class AppButton : public QAbstractButton
{
    Q_OBJECT
public:
    AppButton(const QString &label, std::function<void()> action, AppButtonVariant variant = AppButtonVariant::primary,
        int height = 42, QWidget *parent = nullptr);

    QColor background() const;
    QColor foreground() const;
    AppButtonVariant variant() const { return m_variant; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::function<void()> m_action;
    AppButtonVariant m_variant;
    int m_height;
};
