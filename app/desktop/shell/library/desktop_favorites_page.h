#pragma once

#include <QWidget>

#include <functional>

// Favourites (page 7): the video courses, test series and e-books saved with the heart.
class DesktopFavoritesPage : public QWidget
{
    Q_OBJECT
public:
    explicit DesktopFavoritesPage(std::function<void()> openEbooks, QWidget *parent = nullptr);

private:
    std::function<void()> m_openEbooks;
};
