#pragma once

#include "app/desktop/kit/desktop_buttons.h"
#include "app/desktop/online_tests/desktop_attempt_run.h"
#include "app/widget/kit/kit_icon.h"

#include <QAbstractButton>
#include <QColor>
#include <QWidget>

#include <functional>

class QHBoxLayout;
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

// A small square of a palette state, with a count or a number in it.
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

// The question squares, a fixed number to a row: each square as large as the width lets it be, up to
// its full size, so a row never reaches past the column it stands in.
class PaletteGrid : public QWidget
{
    Q_OBJECT
public:
    PaletteGrid(int columns, int fullSide, int gap, QWidget *parent = nullptr);

    void addBox(PaletteBox *box);
    const QList<PaletteBox *> &boxes() const { return m_boxes; }
    // The side of a square at a width.
    int sideFor(int width) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void _place();

    int m_columns;
    int m_fullSide;
    int m_gap;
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

// A clickable option row: letter in a circle and the option's text.
class OptionRow : public QWidget
{
public:
    OptionRow(const QString &letter, const QString &text, bool chosen, std::function<void()> onClick);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    bool m_chosen;
    std::function<void()> m_onClick;
};

QPushButton *button(const QString &text, const DesktopButtonStyle &style, const QString &name, const KitIcon &icon = {});
DesktopButtonStyle outlined();
DesktopButtonStyle filled();

} // namespace DesktopAttemptParts
