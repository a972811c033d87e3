#pragma once

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include <functional>

class KitLabel;

// The bar over the phone home: the student's avatar and greeting, search, notifications with their
// unread count and, where the shell has no rail, the drawer's menu button.
class HomeTopBar : public QWidget
{
    Q_OBJECT
public:
    HomeTopBar(const QString &name, const QString &photoUrl, int notificationCount, std::function<void()> onProfile,
        std::function<void()> onSearch, std::function<void()> onNotifications, std::function<void()> onMenu = {},
        QWidget *parent = nullptr);

    static constexpr int preferredHeight = 64;

    // "Good morning" before 12:00, "Good evening" from 17:00, "Good afternoon" between.
    static QString greetingFor(int hour);
    // The count on the bell: empty below 1, "9+" from 10.
    static QString countText(int count);

    void setNotificationCount(int count);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    class TopIcon;
    QPointer<TopIcon> m_bell;
};
