#pragma once

#include "app/desktop/kit/desktop_paint.h"

#include <QWidget>

#include <functional>

class QLineEdit;
class QValidator;

// A labelled text field of the sign-in screen and its dialogs: the caption above a white field with a
// grey outline (brand-coloured while focused), a leading glyph and an optional trailing control.
class DesktopInput : public QWidget
{
    Q_OBJECT
public:
    struct Options {
        bool obscure = false;
        QWidget *trailing = nullptr;
        bool digitsOnly = false;
        int maxLength = 0; // 0: no limit
        std::function<void()> onSubmit;
    };

    DesktopInput(const QString &label, const QString &hint, const KitIcon &icon, const Options &options,
        QWidget *parent = nullptr);

    QLineEdit *field() const { return m_field; }
    QString text() const;
    void setObscure(bool obscure);

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_frame;
    QLineEdit *m_field;
    KitIcon m_icon;
};
