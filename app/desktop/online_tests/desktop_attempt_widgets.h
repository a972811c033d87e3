#pragma once

#include "app/desktop/kit/desktop_buttons.h"
#include "app/desktop/online_tests/desktop_attempt_run.h"
#include "app/widget/kit/kit_icon.h"

#include <QAbstractButton>
#include <QColor>
#include <QWidget>

#include <functional>

class QHBoxLayout;
class QPainter;
class QPushButton;

// The attempt screen's own pieces: its colours, bars, palette squares and option rows.
namespace DesktopAttemptParts {

inline constexpr QRgb kAnswered = 0xFF12775A;
inline constexpr QRgb kNotAnswered = 0xFFBE2530;
inline constexpr QRgb kMarked = 0xFF7A4BC2;
inline constexpr QRgb kMarkedDot = 0xFF3DDC97;
inline constexpr QRgb kNotVisited = 0xFFE7E9F0;
inline constexpr QRgb kNotVisitedText = 0xFF5F667C;
inline constexpr QRgb kReviewAmber = 0xFFB7791F;

// A white bar of the given height across the screen, its row inset 24 px on both sides.
QWidget *whiteBar(int height, int spacing, QHBoxLayout **row);
// The question or option text as shown: "-" for nothing, else the decoded HTML.
QWidget *htmlBlock(const QString &text, qreal size);

// What a palette state reads as: "answered", "not visited"...
QString paletteStateText(_PaletteState state);

// Draws a square of a palette state with a count or a number in it.
void paintPaletteSquare(QPainter &painter, const QRectF &box, _PaletteState state, int side, bool current,
    const QString &text);

// A question's square in the palette: pressed, it opens its question. A reader hears "Question 3,
// answered, current".
class PaletteBox : public QAbstractButton
{
public:
    PaletteBox(_PaletteState state, const QString &text, int side, bool current);

    static QColor fill(_PaletteState state);
    int side() const { return m_side; }
    void setSide(int side);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    _PaletteState m_state;
    int m_side;
    bool m_current;
};

// One entry of the legend: a small square of its state, its caption, and one text for a reader
// ("Answered: 3") that takes no focus.
class LegendEntry : public QWidget
{
    Q_OBJECT
public:
    LegendEntry(_PaletteState state, int count, const QString &caption);
};

// The question squares, a fixed number to a row: each square as large as the width lets it be, up to
// its full size, so a row never reaches past the column it stands in. The grid is one Tab stop: the
// arrows move between its squares, Space or Enter opens one.
class PaletteGrid : public QWidget
{
    Q_OBJECT
public:
    PaletteGrid(int columns, int fullSide, int gap, QWidget *parent = nullptr);

    void addBox(PaletteBox *box);
    const QList<PaletteBox *> &boxes() const { return m_boxes; }
    // The square Tab lands on.
    void setTabStop(int index);
    int tabStop() const { return m_tabStop; }
    // The side of a square at a width.
    int sideFor(int width) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void _place();

    int m_columns;
    int m_fullSide;
    int m_gap;
    int m_tabStop = -1;
    QList<PaletteBox *> m_boxes;
};

// A row of the top bar's gradient.
class GradientBar : public QWidget
{
protected:
    void paintEvent(QPaintEvent *event) override;
};

// A rounded box in one colour (the timer chip, the language choices, the tiles of the dialog).
class FilledBox : public QWidget
{
public:
    FilledBox(const QColor &fill, qreal radius, const QColor &border = QColor());

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_fill;
    qreal m_radius;
    QColor m_border;
};

// An option row: letter in a circle and the option's text. A choice of one per question for the
// keyboard and a reader too: a Tab stop named by its letter and text, checked when chosen; Up and Down
// move to the next option without choosing, Space or Enter choose.
class OptionRow : public QWidget
{
public:
    OptionRow(const QString &letter, const QString &text, bool chosen, std::function<void()> onClick);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    bool m_chosen;
    std::function<void()> m_onClick;
};

QPushButton *button(const QString &text, const DesktopButtonStyle &style, const QString &name, const KitIcon &icon = {});
DesktopButtonStyle outlined();
DesktopButtonStyle filled();

} // namespace DesktopAttemptParts
