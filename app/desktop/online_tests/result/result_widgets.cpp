/*
 * Paints the result screen's small pieces and arranges its larger ones by width. The icon disc and
 * rank badge have a fixed size and draw themselves, while the rich label wraps a QLabel. The tile
 * grid and the lower area share one pattern: the constructor sets the wide arrangement, each
 * resize picks one by the new width, and _arrange returns early when nothing changes, so dragging
 * a window edge doesn't rebuild the layout at every step.
 */
#include "result_widgets.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QResizeEvent>

ResultIconDisc::ResultIconDisc(const KitIcon &icon, const QColor &color, int size, bool round, QWidget *parent)
    : QWidget(parent)
    , m_icon(icon)
    , m_color(color)
    , m_round(round)
{
    setFixedSize(size, size);
}

void ResultIconDisc::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_round) {
        QColor tint = m_color;
        tint.setAlphaF(0.12);
        painter.setPen(Qt::NoPen);
        painter.setBrush(tint);
        painter.drawEllipse(QRectF(rect()));
    }
    // The icon is smaller inside a disc to leave a margin: at a size of 40 it gets 22, and without
    // the disc 32.
    m_icon.paint(painter, QRectF(rect()), m_round ? width() * 0.55 : width() * 0.8, m_color);
}

ResultRichLabel::ResultRichLabel(
    const QString &html, const QString &plain, const KitTextStyle &style, QWidget *parent)
    : QWidget(parent)
{
    auto *label = new QLabel(html, this);
    // Set explicitly because QLabel's default guesses the format from the text.
    label->setTextFormat(Qt::RichText);
    label->setFont(style.font());
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, style.color);
    label->setPalette(palette);
    label->setAccessibleName(plain);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(label);
    setAccessibleName(plain);
}

ResultRankBadge::ResultRankBadge(int rank, QWidget *parent)
    : QWidget(parent)
    , m_rank(rank)
{
    setFixedSize(30, 30);
    setAccessibleName(QString::number(rank));
}

// paintEvent tells a medal from a plain rank by whether the first colour is valid, so the default
// case must keep returning invalid colours.
QPair<QColor, QColor> ResultRankBadge::medal(int rank)
{
    switch (rank) {
    case 1:
        return { QColor(0xF6C445), QColor(0xD99A0B) };
    case 2:
        return { QColor(0xC4CAD6), QColor(0x8F97A8) };
    case 3:
        return { QColor(0xE6A874), QColor(0xB8743E) };
    default:
        return {};
    }
}

void ResultRankBadge::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QFont font = painter.font();
    font.setBold(true);
    font.setPixelSize(13);
    painter.setFont(font);
    const auto colours = medal(m_rank);
    if (colours.first.isValid()) {
        // Inset by 2 on each side of the 30 px badge; the gradient uses the same rectangle and so
        // runs corner to corner across the disc.
        const QRectF disc(2, 2, 26, 26);
        QLinearGradient gradient(disc.topLeft(), disc.bottomRight());
        gradient.setColorAt(0, colours.first);
        gradient.setColorAt(1, colours.second);
        painter.setPen(Qt::NoPen);
        painter.setBrush(gradient);
        painter.drawEllipse(disc);
        // Text is drawn with the pen, so the NoPen set for the disc has to be replaced first or
        // the number would not appear.
        painter.setPen(Qt::white);
        painter.drawText(disc, Qt::AlignCenter, QString::number(m_rank));
        return;
    }
    painter.setPen(QColor(0x5F667C));
    painter.drawText(QRectF(rect()), Qt::AlignCenter, QString::number(m_rank));
}

ResultTileGrid::ResultTileGrid(const QList<QWidget *> &tiles, QWidget *parent)
    : QWidget(parent)
    , m_tiles(tiles)
    , m_grid(new QGridLayout(this))
{
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setSpacing(12);
    // The column count starts at 0, so this first call gets past the early return and fills the
    // grid.
    _arrange(6);
}

void ResultTileGrid::_arrange(int columns)
{
    if (columns == m_columns)
        return;
    m_columns = columns;
    // This only takes the tiles out of the layout; they remain children of the grid and are added
    // again below.
    for (QWidget *tile : std::as_const(m_tiles))
        m_grid->removeWidget(tile);
    // All six columns are set each time, since stretch left on columns 3 to 5 would keep empty
    // space there after a change to three.
    for (int c = 0; c < 6; ++c)
        m_grid->setColumnStretch(c, c < columns ? 1 : 0);
    // Fills row by row: with three columns, tile 4 goes to row 1, column 1.
    for (int i = 0; i < m_tiles.size(); ++i)
        m_grid->addWidget(m_tiles[i], i / columns, i % columns);
}

void ResultTileGrid::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    _arrange(event->size().width() >= 1000 ? 6 : 3);
}

ResultLowerArea::ResultLowerArea(QWidget *sections, QWidget *board, QWidget *parent)
    : QWidget(parent)
    , m_board(board)
    , m_layout(new QBoxLayout(QBoxLayout::TopToBottom, this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(16);
    // The page's width decides the arrangement, so the side-by-side minimum must not hold it wide.
    m_layout->setSizeConstraint(QLayout::SetNoConstraint);
    // Only the sections stretch: at a width of 900 they get 504, after 380 for the board and 16 of
    // spacing.
    m_layout->addWidget(sections, 1);
    m_layout->addWidget(board);
    _arrange(true);
}

void ResultLowerArea::_arrange(bool sideBySide)
{
    // m_arranged lets the first call through whatever value it asks for, since the stored flag
    // means nothing before then.
    if (m_arranged && sideBySide == m_sideBySide)
        return;
    m_arranged = true;
    m_sideBySide = sideBySide;
    m_layout->setDirection(sideBySide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    if (sideBySide) {
        m_board->setFixedWidth(380);
    } else {
        // setFixedWidth sets both the minimum and the maximum, so both must be released for the
        // stacked board to follow the page's width.
        m_board->setMinimumWidth(0);
        m_board->setMaximumWidth(QWIDGETSIZE_MAX);
    }
}

void ResultLowerArea::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    _arrange(event->size().width() >= 900);
}
