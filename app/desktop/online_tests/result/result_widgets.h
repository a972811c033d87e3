#pragma once

#include "app/widget/kit/kit_icon.h"
#include "app/widget/kit/text_style.h"

#include <QColor>
#include <QList>
#include <QWidget>

class QBoxLayout;
class QGridLayout;
class QLabel;

// A round tint with an icon in its colour.
class ResultIconDisc : public QWidget
{
    Q_OBJECT
public:
    ResultIconDisc(const KitIcon &icon, const QColor &color, int size, bool round = true, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    KitIcon m_icon;
    QColor m_color;
    bool m_round;
};

// Rich text in a desktop text style; the plain text is its accessible name.
class ResultRichLabel : public QWidget
{
    Q_OBJECT
public:
    ResultRichLabel(
        const QString &html, const QString &plain, const KitTextStyle &style, QWidget *parent = nullptr);
};

// The rank of a leaderboard row: a gold, silver or bronze disc for the first three, else the number.
class ResultRankBadge : public QWidget
{
    Q_OBJECT
public:
    explicit ResultRankBadge(int rank, QWidget *parent = nullptr);
    int rank() const { return m_rank; }
    // The two gradient colours of a medal rank; invalid colours for other ranks.
    static QPair<QColor, QColor> medal(int rank);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_rank;
};

// Six tiles to a row from 1000 px wide, three below, 12 px apart.
class ResultTileGrid : public QWidget
{
    Q_OBJECT
public:
    explicit ResultTileGrid(const QList<QWidget *> &tiles, QWidget *parent = nullptr);
    int columns() const { return m_columns; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void _arrange(int columns);
    QList<QWidget *> m_tiles;
    QGridLayout *m_grid;
    int m_columns = 0;
};

// The section card and the leaderboard: side by side from 900 px (the board 380 wide), else stacked.
class ResultLowerArea : public QWidget
{
    Q_OBJECT
public:
    ResultLowerArea(QWidget *sections, QWidget *board, QWidget *parent = nullptr);
    bool isSideBySide() const { return m_sideBySide; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void _arrange(bool sideBySide);
    QWidget *m_board;
    QBoxLayout *m_layout;
    bool m_sideBySide = false;
    bool m_arranged = false;
};
