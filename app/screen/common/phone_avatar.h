#pragma once

#include "app/widget/kit/kit_icon.h"

#include <QFont>
#include <QPixmap>
#include <QWidget>

#include <functional>

// The phone's round avatar: a photo cut to the circle, else letters or an icon on a ground. The
// chat, review, leaderboard and result screens each give it their own look.
class PhoneAvatar : public QWidget
{
    Q_OBJECT
public:
    struct Look {
        QColor ground; // invalid: none
        QColor ink;
        QFont font; // of the letters
        IconName icon = IconName::none; // drawn instead of the letters
        qreal iconShare = 0.5; // the icon's side as a share of the avatar's
        qreal iconDrop = 0; // the icon moved down by this share of the side
        bool groundUnderPhoto = false;
        // Whether the letters or icon show while a photo loads or after it failed (else the bare ground).
        bool fallbackForPhoto = true;
    };
    using LookFn = std::function<Look(const QWidget *self)>;

    // side: the diameter in pixels; the widget is that size rounded up. The look is asked at each paint,
    // so it may follow the theme.
    PhoneAvatar(qreal side, LookFn look, QWidget *parent = nullptr);

    void setLetters(const QString &letters);
    QString letters() const { return m_letters; }
    // The photo's address, fetched on first show (a blank one is none).
    void setPhoto(const QString &address);
    bool hasPicture() const { return !m_pixmap.isNull(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    qreal m_side;
    LookFn m_look;
    QString m_letters;
    QString m_address;
    QPixmap m_pixmap;
    bool m_requested = false;
};
