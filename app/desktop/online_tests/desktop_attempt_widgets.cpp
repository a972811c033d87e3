#include "desktop_attempt_widgets.h"

#include "app/desktop/kit/desktop_theme.h"
#include "app/desktop/online_tests/desktop_html_view.h"
#include "app/desktop/online_tests/desktop_test_texts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include <algorithm>
#include <cmath>

namespace DesktopAttemptParts {

namespace {

QString htmlCss(qreal size)
{
    return QStringLiteral("body { margin: 0; color: #1B1F2E; font-size: %1px; line-height: 150%; } p { margin: 0; }")
        .arg(size);
}

} // namespace

QWidget *whiteBar(int height, int spacing, QHBoxLayout **row)
{
    auto *bar = new QWidget;
    bar->setFixedHeight(height);
    bar->setAutoFillBackground(true);
    QPalette palette = bar->palette();
    palette.setColor(QPalette::Window, Qt::white);
    bar->setPalette(palette);
    *row = new QHBoxLayout(bar);
    (*row)->setContentsMargins(24, 0, 24, 0);
    (*row)->setSpacing(spacing);
    return bar;
}

QWidget *htmlBlock(const QString &text, qreal size)
{
    const QString shown
        = text.trimmed().isEmpty() ? QStringLiteral("-") : DesktopTestTexts::decodeInstructionHtml(text);
    auto *view = new DesktopHtmlView(shown, htmlCss(size));
    QFont font = DesktopText::body().font();
    font.setPixelSize(int(std::round(size)));
    view->document()->setDefaultFont(font);
    return view;
}

// ---- PaletteBox ----

PaletteBox::PaletteBox(_PaletteState state, const QString &text, int side, bool current)
    : m_state(state)
    , m_side(side)
    , m_current(current)
{
    setText(text);
    setFixedSize(side, side);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(text);
}

void PaletteBox::setSide(int side)
{
    m_side = side;
    setFixedSize(side, side);
}

QColor PaletteBox::fill(_PaletteState state)
{
    switch (state) {
    case _PaletteState::answered:
        return QColor::fromRgba(kAnswered);
    case _PaletteState::notAnswered:
        return QColor::fromRgba(kNotAnswered);
    case _PaletteState::marked:
    case _PaletteState::answeredMarked:
        return QColor::fromRgba(kMarked);
    case _PaletteState::notVisited:
        break;
    }
    return QColor::fromRgba(kNotVisited);
}

void PaletteBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
    painter.setPen(m_current ? QPen(QColor::fromRgba(DesktopColors::accentYellow), 3) : Qt::NoPen);
    painter.setBrush(fill(m_state));
    painter.drawRoundedRect(box, 8, 8);
    if (m_state == _PaletteState::answeredMarked) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgba(kMarkedDot));
        const qreal dot = std::max(6, m_side / 6);
        painter.drawEllipse(QRectF(box.right() - dot - 3, box.bottom() - dot - 3, dot, dot));
    }
    QFont font = DesktopText::label().font();
    font.setPixelSize(m_side >= 30 ? 13 : 11);
    font.setWeight(QFont::DemiBold);
    painter.setFont(font);
    painter.setPen(m_state == _PaletteState::notVisited ? QColor::fromRgba(kNotVisitedText) : QColor(Qt::white));
    painter.drawText(box, Qt::AlignCenter, text());
}

// ---- PaletteGrid ----

namespace {
// Smaller squares would not hold a three-digit number.
constexpr int kSmallestSide = 28;
}

PaletteGrid::PaletteGrid(int columns, int fullSide, int gap, QWidget *parent)
    : QWidget(parent)
    , m_columns(std::max(1, columns))
    , m_fullSide(fullSide)
    , m_gap(gap)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void PaletteGrid::addBox(PaletteBox *box)
{
    box->setParent(this);
    m_boxes.append(box);
    updateGeometry();
    _place();
}

int PaletteGrid::sideFor(int width) const
{
    const int fits = (width - (m_columns - 1) * m_gap) / m_columns;
    return std::clamp(fits, kSmallestSide, m_fullSide);
}

int PaletteGrid::heightForWidth(int width) const
{
    const int rows = int((m_boxes.size() + m_columns - 1) / m_columns);
    if (rows == 0)
        return 0;
    const int side = sideFor(width);
    return rows * side + (rows - 1) * m_gap;
}

QSize PaletteGrid::sizeHint() const
{
    const int width = m_columns * m_fullSide + (m_columns - 1) * m_gap;
    return QSize(width, heightForWidth(width));
}

QSize PaletteGrid::minimumSizeHint() const
{
    const int width = m_columns * kSmallestSide + (m_columns - 1) * m_gap;
    return QSize(width, heightForWidth(width));
}

void PaletteGrid::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    _place();
}

void PaletteGrid::_place()
{
    const int side = sideFor(width());
    for (int i = 0; i < m_boxes.size(); ++i) {
        PaletteBox *box = m_boxes.at(i);
        box->setSide(side);
        box->move((i % m_columns) * (side + m_gap), (i / m_columns) * (side + m_gap));
    }
}

// ---- GradientBar ----

void GradientBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QLinearGradient gradient(rect().topLeft(), rect().topRight());
    gradient.setColorAt(0, QColor::fromRgba(DesktopColors::brandDeep));
    gradient.setColorAt(1, QColor::fromRgba(DesktopColors::brand));
    painter.fillRect(rect(), gradient);
}

// ---- FilledBox ----

FilledBox::FilledBox(const QColor &fill, qreal radius, const QColor &border)
    : m_fill(fill)
    , m_radius(radius)
    , m_border(border)
{ }

void FilledBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(m_border.isValid() ? QPen(m_border, 1) : Qt::NoPen);
    painter.setBrush(m_fill);
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), m_radius, m_radius);
}

// ---- OptionRow ----

OptionRow::OptionRow(const QString &letter, const QString &text, bool chosen, std::function<void()> onClick)
    : m_chosen(chosen)
    , m_onClick(std::move(onClick))
{
    setObjectName(QStringLiteral("attemptOption_") + letter);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(QStringLiteral("Option ") + letter.toUpper());
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(14);
    auto *circle = new QLabel(letter.toUpper());
    circle->setTextFormat(Qt::PlainText);
    circle->setFixedSize(32, 32);
    circle->setAlignment(Qt::AlignCenter);
    circle->setStyleSheet(chosen ? QStringLiteral("QLabel { background: #31328F; color: white; border-radius: 16px;"
                                                  " font-weight: 600; }")
                                 : QStringLiteral("QLabel { background: white; color: #31328F; border-radius: 16px;"
                                                  " border: 1.5px solid #CDD2DE; font-weight: 600; }"));
    row->addWidget(circle, 0, Qt::AlignTop);
    QWidget *html = htmlBlock(text, 15.5);
    html->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(html, 1);
}

void OptionRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor::fromRgba(m_chosen ? DesktopColors::brand : DesktopColors::hairline), m_chosen ? 2 : 1));
    painter.setBrush(m_chosen ? QColor::fromRgba(DesktopColors::brandTint) : QColor(Qt::white));
    painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 12, 12);
}

void OptionRow::mouseReleaseEvent(QMouseEvent *)
{
    if (m_onClick)
        m_onClick();
}

// ---- Buttons ----

QPushButton *button(const QString &text, const DesktopButtonStyle &style, const QString &name, const KitIcon &icon)
{
    QPushButton *made = DesktopButtons::make(text, style);
    made->setObjectName(name);
    made->setAccessibleName(text);
    if (!icon.isNull())
        made->setIcon(icon.toQIcon(style.resolved().foreground, 18));
    return made;
}

DesktopButtonStyle outlined()
{
    return DesktopButtonStyle::themed(DesktopButtonKind::outlined);
}

DesktopButtonStyle filled()
{
    return DesktopButtonStyle::themed(DesktopButtonKind::filled);
}

} // namespace DesktopAttemptParts
