/*
 * Builds and paints the parts an attempt screen is put together from. Palette squares and legend
 * squares share one painting function, so a state looks the same in both places. The grid owns its
 * squares, sizes them from its own width and filters their key presses, keeping a single square as
 * the Tab stop. Option rows report a choice through the callback they were given and hold no
 * answer themselves: the chosen look is fixed at construction, so a changed choice needs a new
 * row.
 */
#include "desktop_attempt_widgets.h"

#include "app/desktop/kit/desktop_theme.h"
#include "app/desktop/online_tests/desktop_html_view.h"
#include "app/desktop/kit/desktop_paint.h"
#include "app/desktop/online_tests/desktop_test_texts.h"
#include "app/widget/kit/kit_label.h"
#include "app/widget/pressable_accessibility.h"

#include <QAccessibleWidget>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QTextDocumentFragment>

#include <algorithm>
#include <cmath>

namespace DesktopAttemptParts {

namespace {

// Keyboard moves inside a scrolled column keep the focused part in view (Tab does that by itself).
void focusInView(QWidget *widget)
{
    widget->setFocus(Qt::TabFocusReason);
    // Only the nearest scroll area above the widget is moved; one further out stays as it is. The
    // 8 px margin leaves a little of the neighbouring part in view above or below.
    for (QWidget *up = widget->parentWidget(); up; up = up->parentWidget()) {
        if (auto *scroll = qobject_cast<QScrollArea *>(up)) {
            scroll->ensureWidgetVisible(widget, 0, 8);
            return;
        }
    }
}

QString htmlCss(qreal size)
{
    // Only %1 is a place marker for arg; the percent sign of the line height has no digit after it
    // and stays as written.
    return QStringLiteral("body { margin: 0; color: #1B1F2E; font-size: %1px; line-height: 150%; } p { margin: 0; }")
        .arg(size);
}

} // namespace

// The bar comes back without a parent, so the caller has to place it. The layout written to row
// belongs to the bar, and row must not be null.
QWidget *whiteBar(int height, int spacing, QHBoxLayout **row)
{
    auto *bar = new QWidget;
    bar->setFixedHeight(height);
    // A plain child widget does not paint its own background; without this the white of the
    // palette would not show.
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
    // Blank text, spaces included, becomes "-", so the block keeps a visible line.
    const QString shown
        = text.trimmed().isEmpty() ? QStringLiteral("-") : DesktopTestTexts::decodeInstructionHtml(text);
    auto *view = new DesktopHtmlView(shown, htmlCss(size));
    // Read by the reader in place (an option reads as its own name); not a Tab stop of its own.
    view->setFocusPolicy(Qt::NoFocus);
    QFont font = DesktopText::body().font();
    // Pixel sizes of a QFont are whole numbers: 15.5 becomes 16 here, while the style sheet keeps
    // 15.5 for the body text.
    font.setPixelSize(int(std::round(size)));
    view->document()->setDefaultFont(font);
    return view;
}

// ---- PaletteBox ----

QString paletteStateText(_PaletteState state)
{
    // The switch has no default, so a compiler can warn when a new state is not handled; until
    // then such a state reads as "not visited".
    switch (state) {
    case _PaletteState::answered:
        return QStringLiteral("answered");
    case _PaletteState::notAnswered:
        return QStringLiteral("not answered");
    case _PaletteState::marked:
        return QStringLiteral("marked for review");
    case _PaletteState::answeredMarked:
        return QStringLiteral("answered and marked for review");
    case _PaletteState::notVisited:
        break;
    }
    return QStringLiteral("not visited");
}

PaletteBox::PaletteBox(_PaletteState state, const QString &text, int side, bool current)
    : m_state(state)
    , m_side(side)
    , m_current(current)
{
    setText(text);
    setFixedSize(side, side);
    setCursor(Qt::PointingHandCursor);
    // Put together once. State and current mark have no setter, so a square whose question changes
    // state has to be made anew.
    QString name = QStringLiteral("Question ") + text + QStringLiteral(", ") + paletteStateText(state);
    if (current)
        name += QStringLiteral(", current");
    setAccessibleName(name);
}

void PaletteBox::setSide(int side)
{
    // Kept beside the widget's size because painting picks the dot and the font from it.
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
    // Both marked states share one colour; the dot drawn by paintPaletteSquare tells them apart.
    case _PaletteState::marked:
    case _PaletteState::answeredMarked:
        return QColor::fromRgba(kMarked);
    case _PaletteState::notVisited:
        break;
    }
    return QColor::fromRgba(kNotVisited);
}

// Paints in order: rounded box, dot, text, each with its own pen and brush. The painter's settings
// are not restored, so a caller that draws on has to set its own.
void paintPaletteSquare(
    QPainter &painter, const QRectF &box, _PaletteState state, int side, bool current, const QString &text)
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(current ? QPen(QColor::fromRgba(DesktopColors::accentYellow), 3) : Qt::NoPen);
    painter.setBrush(PaletteBox::fill(state));
    painter.drawRoundedRect(box, 8, 8);
    if (state == _PaletteState::answeredMarked) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgba(kMarkedDot));
        // Whole-number division with a floor of 6: a side of 38 gives 6, a side of 28 gives 4 and
        // is raised to 6, a side of 48 gives 8. The dot sits 3 px in from the lower right corner.
        const qreal dot = std::max(6, side / 6);
        painter.drawEllipse(QRectF(box.right() - dot - 3, box.bottom() - dot - 3, dot, dot));
    }
    QFont font = DesktopText::label().font();
    // Squares below 30 px take the smaller font so that longer numbers still fit; the legend's 26
    // px squares are among them.
    font.setPixelSize(side >= 30 ? 13 : 11);
    font.setWeight(QFont::DemiBold);
    painter.setFont(font);
    painter.setPen(state == _PaletteState::notVisited ? QColor::fromRgba(kNotVisitedText) : QColor(Qt::white));
    painter.drawText(box, Qt::AlignCenter, text);
}

void PaletteBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Half of the 3 px outline falls outside the box, so an inset of 1.5 px keeps the current
    // square's frame from being cut off at the widget's edge.
    paintPaletteSquare(painter, QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5), m_state, m_side, m_current, text());
}

// ---- LegendEntry ----

namespace {

// The legend's small square: drawn only, nothing to press.
class LegendSquare : public QWidget
{
public:
    LegendSquare(_PaletteState state, const QString &text, int side)
        : m_state(state)
        , m_text(text)
    {
        setFixedSize(side, side);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        paintPaletteSquare(painter, QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5), m_state, width(), false, m_text);
    }

private:
    _PaletteState m_state;
    QString m_text;
};

// A legend entry reads as one text, its parts unseen.
class LegendEntryAccessible : public QAccessibleWidget
{
public:
    explicit LegendEntryAccessible(QWidget *widget)
        : QAccessibleWidget(widget, QAccessible::StaticText)
    { }
    // The three overrides must agree: with no children counted, none may be handed out or found.
    int childCount() const override { return 0; }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
};

QAccessibleInterface *legendEntryFactory(const QString &className, QObject *object)
{
    // The name must match the class with its namespace, as Qt's meta object gives it. Renaming the
    // class or dropping its Q_OBJECT would lose the single-text reading without an error. Null
    // leaves the object to other factories.
    if (object && object->isWidgetType() && className == QLatin1String("DesktopAttemptParts::LegendEntry"))
        return new LegendEntryAccessible(static_cast<QWidget *>(object));
    return nullptr;
}

} // namespace

LegendEntry::LegendEntry(_PaletteState state, int count, const QString &caption)
{
    // The static runs its initialiser for the first entry only, so the factory is installed once
    // however many legends are built.
    static const bool installed = [] {
        QAccessible::installFactory(legendEntryFactory);
        return true;
    }();
    Q_UNUSED(installed);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(new LegendSquare(state, QString::number(count), 26));
    auto *text = kitLabel(caption, DesktopText::small(), 2);
    text->setObjectName(QStringLiteral("legend_") + caption);
    row->addWidget(text, 1);
    setAccessibleName(caption + QStringLiteral(": ") + QString::number(count));
}

// ---- PaletteGrid ----

namespace {
// Smaller squares would not hold a three-digit number.
constexpr int kSmallestSide = 28;
}

// At least one column is enforced because sideFor, heightForWidth and _place divide by the count.
PaletteGrid::PaletteGrid(int columns, int fullSide, int gap, QWidget *parent)
    : QWidget(parent)
    , m_columns(std::max(1, columns))
    , m_fullSide(fullSide)
    , m_gap(gap)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Lets a parent layout ask for the height that belongs to a width, since narrower squares make
    // a lower grid.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// The grid becomes the square's parent and so its owner. Squares stay in the order they are added,
// and that order is also the order of the arrow keys.
void PaletteGrid::addBox(PaletteBox *box)
{
    box->setParent(this);
    // The filter sees a key before the square does, so the button's own arrow handling does not
    // interfere.
    box->installEventFilter(this);
    m_boxes.append(box);
    // Applied again for each new square, which would otherwise keep a focus policy of its own. The
    // first one added becomes the stop and stays it until another is named.
    setTabStop(m_tabStop < 0 ? 0 : m_tabStop);
    updateGeometry();
    _place();
}

void PaletteGrid::setTabStop(int index)
{
    if (m_boxes.isEmpty())
        return;
    // An index out of range lands on the nearest end: 12 among 10 squares gives 9. An empty grid
    // returns earlier and keeps -1.
    m_tabStop = std::clamp(index, 0, int(m_boxes.size()) - 1);
    // Squares other than the stop keep click focus instead of none, so they can still be focused
    // by the mouse and are found again after a rebuild.
    for (int i = 0; i < m_boxes.size(); ++i)
        m_boxes.at(i)->setFocusPolicy(i == m_tabStop ? Qt::StrongFocus : Qt::ClickFocus);
}

bool PaletteGrid::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    // The cast pointer is only compared, not used, so an object that is no square safely yields
    // -1.
    const int at = int(m_boxes.indexOf(static_cast<PaletteBox *>(watched)));
    if (at < 0)
        return QWidget::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    if (isPressKey(key)) {
        m_boxes.at(at)->click();
        return true;
    }
    int to = at;
    switch (key->key()) {
    case Qt::Key_Left:
        to = at - 1;
        break;
    case Qt::Key_Right:
        to = at + 1;
        break;
    case Qt::Key_Up:
        // With 6 columns, Up from index 8 goes to 2; from 3 it gives -3, which the range check
        // below drops.
        to = at - m_columns;
        break;
    case Qt::Key_Down:
        to = at + m_columns;
        break;
    case Qt::Key_Home:
        to = 0;
        break;
    case Qt::Key_End:
        to = int(m_boxes.size()) - 1;
        break;
    default:
        return QWidget::eventFilter(watched, event);
    }
    if (to >= 0 && to < m_boxes.size() && to != at) {
        setTabStop(to);
        focusInView(m_boxes.at(to));
    }
    // Handled even when there is nowhere to go, so an arrow at the edge does not reach the button
    // or the scroll area around it.
    return true;
}

int PaletteGrid::sideFor(int width) const
{
    // Gaps come off before the division. With 6 columns and a gap of 8, a width of 250 gives (250
    // - 40) / 6 = 35. The clamp needs a full side of at least 28.
    const int fits = (width - (m_columns - 1) * m_gap) / m_columns;
    return std::clamp(fits, kSmallestSide, m_fullSide);
}

int PaletteGrid::heightForWidth(int width) const
{
    // Rounds up so that a part-filled row counts: 13 squares in 6 columns give 18 / 6 = 3 rows. An
    // empty grid returns 0 before the gap sum could turn negative.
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
    // Six columns with a gap of 8 need 6 * 28 + 40 = 208 px; in less than that the squares stay at
    // 28 and run past the edge.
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
        // Index 7 in 6 columns is column 1 of row 1: with a side of 38 and a gap of 8 it lands at
        // 46, 46.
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
    // An invalid colour, the constructor's default, means no outline.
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
    // The reader's name is plain text made from the same decoded HTML that is shown. Markup that
    // holds no text ends up empty and reads as "-".
    QString plain = text.trimmed().isEmpty()
        ? QString()
        : QTextDocumentFragment::fromHtml(DesktopTestTexts::decodeInstructionHtml(text)).toPlainText().simplified();
    if (plain.isEmpty())
        plain = QStringLiteral("-");
    setAccessibleName(letter.toUpper() + QStringLiteral(". ") + plain);
    makePressable(this, [this] {
        if (m_onClick)
            m_onClick();
    }, QAccessible::RadioButton);
    setFocusPolicy(Qt::StrongFocus);
    setPressableChecked(this, chosen);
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
    // Without this the HTML view, which allows text selection, would take the clicks meant for the
    // row.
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

void OptionRow::keyPressEvent(QKeyEvent *event)
{
    const bool down = event->key() == Qt::Key_Down;
    // Keys other than Up and Down go to the base class, as does every key while the row has no
    // parent to search.
    if ((!down && event->key() != Qt::Key_Up) || !parentWidget()) {
        QWidget::keyPressEvent(event);
        return;
    }
    // The options of a question are siblings in order.
    QList<OptionRow *> options;
    for (QObject *child : parentWidget()->children()) {
        // A dynamic_cast, because the class has no Q_OBJECT for qobject_cast to work with. It also
        // drops the layout and the other widgets among the children.
        if (auto *option = dynamic_cast<OptionRow *>(child))
            options << option;
    }
    const int to = int(options.indexOf(this)) + (down ? 1 : -1);
    // Focus stops at the first and last option instead of wrapping round, and only focus moves:
    // the callback is not called.
    if (to >= 0 && to < options.size())
        focusInView(options.at(to));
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
