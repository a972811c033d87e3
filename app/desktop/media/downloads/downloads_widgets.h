#pragma once

#include "app/widget/kit/kit_icon.h"

#include <QAbstractButton>
#include <QColor>
#include <QString>

#include <functional>

class KitLabel;
class QHBoxLayout;
class QToolButton;
class QVBoxLayout;

// Pieces the Downloads page and the course browser share.
namespace DownloadsWidgets {

// A round, borderless icon button with a tooltip (and the same accessible name).
QToolButton *iconButton(const KitIcon &icon, const QString &tooltip, const QColor &color, QWidget *parent = nullptr);

// A one-line label whose width follows its container (cut with an ellipsis).
KitLabel *oneLine(const QString &text, const QColor &color, qreal size, int weight, QWidget *parent = nullptr);

// A rounded box in a fill with an optional border (an invalid colour draws none).
class Panel : public QWidget
{
public:
    Panel(const QColor &fill, const QColor &border, qreal radius, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_fill;
    QColor m_border;
    qreal m_radius;
};

// A rounded white tile that is one click target: hairline border, a light fill on hover, and when
// selected the brand tint with a brand border. The row inside holds the tile's parts.
class TileButton : public QAbstractButton
{
public:
    explicit TileButton(std::function<void()> onTap, QWidget *parent = nullptr);

    QHBoxLayout *row() const { return m_row; }
    bool isSelectedTile() const { return m_selected; }
    void setSelectedTile(bool selected);
    // Children pass clicks through to the tile.
    void addPart(QWidget *part, int stretch = 0);
    void addTexts(QVBoxLayout *texts);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QHBoxLayout *m_row;
    bool m_selected = false;
};

} // namespace DownloadsWidgets
