/*
 * Widgets for account forms and pages, from card sections, labels and badges to an upload box, a
 * call-to-action button, a star picker, headers and a decorated input box. They lay out their
 * children in the constructor, hand taps back through callbacks and size themselves by
 * learnScale(). Where colours depend on state or theme, a small function picks them, and the box,
 * the button and the field ask for them again while painting. An input takes two steps:
 * accountInput() turns hint, error and read-only state into a decoration, then AccountInputField
 * wraps an editor with it, strips the editor's own frame and paints the box around it.
 */
#include "app/screen/profile/account_widgets.h"

#include "app/screen/common/phone_parts.h"
#include "app/screen/common/home_style.h"
#include "app/theme/app_color.h"
#include "app/theme/phone_palette.h"
#include "app/widget/kit/label.h"
#include "app/widget/kit/spinner.h"
#include "app/widget/pressable_accessibility.h"

#include <QAbstractScrollArea>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace {

using PhoneParts::scaled;
using PhoneParts::withAlpha;

// A painted icon that takes no input. A screen reader still meets it as a button, so it is named by
// what it shows.
LearnIconButton *glyph(const KitIcon &icon, int side, int size, const QColor &color, const QString &name)
{
    auto *result = new LearnIconButton(icon, QString(), side, size);
    result->setIconColor(color);
    // Disabling also takes the icon out of the Tab order, so keyboard focus goes from one real
    // control to the next.
    result->setEnabled(false);
    result->setAccessibleName(name);
    return result;
}

// A tappable text such as "Clear all": navy, which would not read on the dark surface, where it takes
// the theme's text colour.
QColor actionLinkColor()
{
    return AppColor::brandText();
}

} // namespace

// ---- Form section ----

FormSection::FormSection(const KitIcon &icon, const QString &title, const QList<QWidget *> &children, QWidget *parent)
    : LearnCardBox(16, parent)
{
    // Stacks a header line over a body column. The icon is named with the title as given, while
    // the visible label shows it in capitals.
    const double s = learnScale();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(scaled(16), scaled(14), scaled(16), scaled(16));
    column->setSpacing(scaled(12));
    auto *header = new QHBoxLayout;
    header->setSpacing(scaled(8));
    // Navy is lost on the dark card: the light indigo of the dark theme's accents there.
    const QColor iconColor = AppColor::brandAccent();
    header->addWidget(glyph(icon, scaled(20), scaled(19), iconColor, title));
    KitTextStyle titleStyle = homeFont(700, AppColor::textMutedColor(), 12 * s);
    auto *titleLabel = new KitLabel(title.toUpper(), titleStyle);
    header->addWidget(titleLabel, 1);
    column->addLayout(header);
    m_body = new QVBoxLayout;
    m_body->setSpacing(scaled(14));
    // The body column belongs to no widget yet. The children get this section as their parent, and
    // so their owner, when the outer column takes the body below.
    for (QWidget *child : children)
        m_body->addWidget(child);
    column->addLayout(m_body);
}

// ---- Status badge ----

std::pair<QColor, QColor> StatusBadge::colors(bool ok, bool dark)
{
    // Returns the fill first and the text colour second. In the dark theme the strong colour
    // itself, at 20 % opacity, becomes the fill and the text turns white; in the light theme the
    // pale tint lies under text in the strong colour.
    const QColor ink = ok ? AccountColors::ok : AccountColors::attention;
    const QColor tint = ok ? AccountColors::okTint : AccountColors::attentionTint;
    if (dark)
        return { withAlpha(ink, 0.20), QColor(Qt::white) };
    return { tint, ink };
}

// The colours are picked while the base class is being built, when this widget cannot yet serve as
// theme context, so the theme is asked without one. The state also picks the icon: a filled
// verified mark when ok, an info mark otherwise.
StatusBadge::StatusBadge(const QString &text, bool ok, QWidget *parent)
    : KitPill(text, homeFont(800, colors(ok, AppColor::isDark()).second, 10.5 * learnScale()),
        colors(ok, AppColor::isDark()).first, 999, ok ? KitIcon(IconName::verified, true) : KitIcon(IconName::info),
        parent)
{
    // The padding is passed on as fractions, not rounded to whole pixels as the layout margins
    // elsewhere are by scaled().
    setPadding(8 * learnScale(), 3 * learnScale());
}

// ---- Field label ----

FieldLabel::FieldLabel(const QString &text, bool required, StatusBadge *badge, QWidget *parent)
    : QWidget(parent)
{
    // The row holds the text, the optional star and the optional badge. Its spacing is 0 because
    // the star brings its own gap, the blank before it in " *".
    const double s = learnScale();
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto *label = new KitLabel(text, homeFont(600, AppColor::textSecondaryColor(), 13 * s));
    row->addWidget(label);
    if (required) {
        auto *mark = new KitLabel(QStringLiteral(" *"), homeFont(600, AccountColors::error, 13 * s));
        // A screen reader says the word instead of reading out an asterisk.
        mark->setAccessibleName(QStringLiteral("required"));
        row->addWidget(mark);
    }
    // The stretch keeps text and star together on the left and pushes the badge to the right edge.
    row->addStretch(1);
    if (badge)
        row->addWidget(badge);
}

// ---- Upload box ----

UploadBox::Look UploadBox::look(bool done, bool dark, const QWidget *context)
{
    // The done state picks the whole set: outline, fill and icon colour. The dark theme then
    // replaces only the fill, since both fills are meant for a light surface; a finished upload
    // thus keeps its green-state outline and icon there too.
    Look result;
    if (done) {
        result = { withAlpha(AccountColors::ok, 0.5), AccountColors::okBoxFill, AccountColors::ok };
    } else {
        result = { PhonePalette::brandPale, PhonePalette::brandWash, LearnColors::navyAction };
    }
    if (dark)
        result.fill = AppColor::surfaceMutedColor(context);
    return result;
}

UploadBox::UploadBox(const QString &title, const QString &hint, std::function<void()> onTap, bool done, QWidget *parent)
    : QAbstractButton(parent)
    , m_title(title)
    , m_hint(hint)
    , m_done(done)
{
    // The whole box is one button with the icons and texts as children in its layout. Title and
    // hint double as accessible name and description, so the box is announced as a single control.
    const double s = learnScale();
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(title);
    setAccessibleDescription(hint);
    // Minimum lets the box grow past its hinted height but not shrink below it, so a wrapped hint
    // keeps its room.
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // Without a callback nothing is connected, so the lambda never calls an empty function.
    if (onTap)
        connect(this, &QAbstractButton::clicked, this, [onTap] { onTap(); });
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(scaled(14), scaled(12), scaled(10), scaled(12));
    row->setSpacing(scaled(12));
    const Look colours = look(done, AppColor::isDark());
    row->addWidget(glyph(done ? KitIcon(IconName::checkCircle, true) : KitIcon(IconName::uploadFile), scaled(28),
        scaled(26), colours.icon, done ? QStringLiteral("File chosen") : QStringLiteral("Upload a file")));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(scaled(2));
    m_titleLabel = new KitLabel(title, homeFont(700, AppColor::textPrimaryColor(), 13.5 * s));
    // Lets the mouse through to the button, which sends clicked for the box as a whole.
    m_titleLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_hintLabel = new KitLabel(hint, homeFont(500, AppColor::textSecondaryColor(), 11.5 * s));
    // Bounds the growth: a long hint takes up to three lines.
    m_hintLabel->setMaxLines(3);
    // The hint may wrap: it grows with its lines instead of being cut at one.
    QSizePolicy hintPolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    hintPolicy.setHeightForWidth(true);
    m_hintLabel->setSizePolicy(hintPolicy);
    m_hintLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    texts->addWidget(m_titleLabel);
    texts->addWidget(m_hintLabel);
    row->addLayout(texts, 1);
    row->addWidget(glyph(IconName::chevronRight, scaled(22), scaled(22), AppColor::textMutedColor(), QStringLiteral("Choose")));
}

QSize UploadBox::sizeHint() const
{
    // The layout knows the real size from its texts and margins; the fixed size answers only when
    // there is no layout.
    return layout() ? layout()->sizeHint() : QSize(300, 64);
}

QSize UploadBox::minimumSizeHint() const
{
    return layout() ? layout()->minimumSize() : QSize(200, 64);
}

bool UploadBox::hasHeightForWidth() const
{
    return layout() && layout()->hasHeightForWidth();
}

int UploadBox::heightForWidth(int width) const
{
    // A narrower box wraps the hint onto more lines and must be taller, so the height for a given
    // width comes from the layout, margins included.
    return layout() ? layout()->totalHeightForWidth(width) : 64;
}

void UploadBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Asks for the colours at each paint with this widget as context, so the box follows the theme
    // in force at that moment.
    const Look colours = look(m_done, AppColor::isDark(this), this);
    // The pen is centred on the path, so half of its 1.5 px would fall outside the widget and be
    // cut off. Moving each edge in by 0.75 keeps the whole stroke visible.
    const QRectF box = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
    painter.setPen(QPen(colours.outline, 1.5));
    // While pressed, darker(104) divides the brightness by 1.04, just enough to show the touch.
    painter.setBrush(isDown() ? colours.fill.darker(104) : colours.fill);
    painter.drawRoundedRect(box, 12, 12);
}

// ---- Navy call to action ----

std::pair<QColor, QColor> NavyCta::colors(bool enabled, bool outlined, const QWidget *context)
{
    // Navy content would vanish on the dark surface: there it takes the theme's text colour.
    if (outlined)
        return { AppColor::surfaceColor(context),
            AppColor::isDark(context) ? AppColor::textPrimaryColor(context) : LearnColors::navy };
    // The enabled state counts only for the filled form, which fades to 55 % opacity when
    // disabled. The outlined form has returned above with the same colours in both states.
    return { enabled ? LearnColors::navy : withAlpha(LearnColors::navy, 0.55), QColor(Qt::white) };
}

NavyCta::NavyCta(
    const QString &label, std::function<void()> onTap, const KitIcon &icon, bool busy, bool outlined, QWidget *parent)
    : QAbstractButton(parent)
    , m_onTap(std::move(onTap))
    , m_icon(icon)
    , m_busy(busy)
    , m_outlined(outlined)
{
    // The text is stored in the base class and painted by hand in paintEvent(), which reads it
    // back through text().
    setText(label);
    setAccessibleName(label);
    setFixedHeight(scaled(50));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Passing true for enabled is enough here: that flag changes the fill alone, and only the
    // content colour is wanted.
    const QColor content = colors(true, outlined).second;
    m_spinner = new Spinner(content, 2.5, 22, Spinner::Motion::steady, 1.25, this);
    m_spinner->setFixedSize(22, 22);
    // The callback is called unchecked, so reacts() has to hold at the moment of the click.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (reacts())
            m_onTap();
    });
    // Runs last because it dereferences the spinner. Starting state and later changes thus go
    // through the same code.
    setBusy(busy);
}

void NavyCta::setBusy(bool busy)
{
    // Stored before the rest, so that the enabled state, cursor, spinner and repaint below are all
    // settled with the new value in place.
    m_busy = busy;
    setEnabled(reacts());
    setCursor(reacts() ? Qt::PointingHandCursor : Qt::ArrowCursor);
    m_spinner->setVisible(busy);
    setAccessibleDescription(busy ? QStringLiteral("busy") : QString());
    update();
}

QSize NavyCta::sizeHint() const
{
    // The height is the one fixed in the constructor. The width is only a wish, as the horizontal
    // policy is Expanding.
    return QSize(280, height());
}

void NavyCta::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const auto [fill, content] = colors(reacts(), m_outlined, this);
    QRectF box(rect());
    if (m_outlined) {
        box.adjust(0.75, 0.75, -0.75, -0.75);
        painter.setPen(QPen(AppColor::borderColor(this), 1.5));
    } else {
        painter.setPen(Qt::NoPen);
    }
    painter.setBrush(isDown() && reacts() ? fill.lighter(125) : fill);
    painter.drawRoundedRect(box, 14, 14);
    // No layout places the spinner, so it is centred here for the current size: in a 280 x 50
    // button it goes to (129, 14). Repeating the same move changes nothing, so painting does not
    // set off further moves.
    m_spinner->move((width() - m_spinner->width()) / 2, (height() - m_spinner->height()) / 2);
    // While busy the spinner takes the place of icon and label, which would otherwise show beneath
    // it.
    if (m_busy)
        return;
    const QFont font = homeFont(800, content, 15 * learnScale(), 1).font();
    const qreal textWidth = QFontMetricsF(font).horizontalAdvance(text());
    const qreal iconSide = m_icon.isNull() ? 0 : 20 * learnScale();
    const qreal gap = m_icon.isNull() ? 0 : 8;
    // Icon, gap and text are centred as one group. In a button 280 wide with a text of 100, an
    // icon of 20 and a gap of 8, x is 76; the icon ends at 96, the text starts at 104 and ends at
    // 204, leaving 76 on the right too. Without an icon both extras are 0.
    qreal x = (width() - textWidth - iconSide - gap) / 2;
    if (!m_icon.isNull()) {
        m_icon.paint(painter, QRectF(x, (height() - iconSide) / 2, iconSide, iconSide), iconSide, content);
        x += iconSide + gap;
    }
    painter.setFont(font);
    painter.setPen(content);
    // The 2 px of slack keep the last letter from being clipped when the measured width falls
    // slightly short.
    painter.drawText(QRectF(x, 0, textWidth + 2, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}

// ---- Star picker ----

StarPicker::StarPicker(int rating, std::function<void(int)> onChanged, qreal starSize, QWidget *parent)
    : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addStretch(1);
    // Stars are numbered from 1 so that n is also the rating a tap reports. A rating of 3 fills
    // stars 1 to 3; 0 or less fills none, and 5 or more fills all five.
    for (int n = 1; n <= 5; ++n) {
        const bool filled = n <= rating;
        // The button is 8 px larger than the star it shows, which gives the finger more room, and
        // is named "1 star", "2 stars" and so on.
        auto *star = new LearnIconButton(filled ? KitIcon(IconName::star, true) : KitIcon(IconName::starBorder, true),
            QStringLiteral("%1 star").arg(n) + (n == 1 ? QString() : QStringLiteral("s")), int(starSize + 8),
            int(starSize));
        star->setIconColor(filled ? PhonePalette::amber : PhonePalette::slateLine);
        // Each connection holds its own copy of n. The handler only reports the choice and leaves
        // the look of the stars as it is.
        connect(star, &QAbstractButton::clicked, this, [onChanged, n] {
            if (onChanged)
                onChanged(n);
        });
        m_stars.append(star);
        row->addWidget(star);
    }
    row->addStretch(1);
}

// ---- Section header ----

SectionHeader::SectionHeader(
    const QString &title, const QString &trailing, std::function<void()> onTap, QWidget *parent)
    : QWidget(parent)
    , m_onTap(std::move(onTap))
{
    // The body asks m_onTap, not the parameter, whose content was moved into the member. A
    // callback makes the trailing text a link in colour, cursor and behaviour; without one it is
    // plain muted text.
    const double s = learnScale();
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(scaled(8));
    row->addWidget(new KitLabel(title, homeFont(800, AppColor::textPrimaryColor(), 15 * s)), 1);
    m_trailing = new KitLabel(
        trailing, homeFont(600, m_onTap ? actionLinkColor() : AppColor::textMutedColor(), 12.5 * s));
    if (m_onTap) {
        m_trailing->setCursor(Qt::PointingHandCursor);
        makePressable(m_trailing, m_onTap);
    }
    row->addWidget(m_trailing);
}

void SectionHeader::mouseReleaseEvent(QMouseEvent *event)
{
    // The label's geometry and the event position are both in this header's coordinates, so they
    // compare directly. Releases outside the trailing text do nothing.
    if (m_onTap && m_trailing->geometry().contains(event->position().toPoint()))
        m_onTap();
}

// ---- Hero header ----

HeroHeader::HeroHeader(const QString &title, QWidget *body, bool showBack, QWidget *parent)
    : QWidget(parent)
{
    // The title bar sits directly on top of the body, with no margin or spacing between them that
    // would show as a strip.
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *bar = new QWidget;
    bar->setFixedHeight(52);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // The back button is 48 px wide and brings its own space around the arrow. Without it a 16 px
    // gap keeps the title off the edge, and m_back is not set here.
    if (showBack) {
        auto *back = new LearnIconButton(IconName::arrowBack, QStringLiteral("Back"), 48, 22);
        connect(back, &QAbstractButton::clicked, this, [] { learnGoBack({}); });
        m_back = back;
        row->addWidget(back);
    } else {
        row->addSpacing(16);
    }
    row->addWidget(new KitLabel(title, homeFont(800, Qt::white, 18 * learnScale())), 1);
    column->addWidget(bar);
    if (body)
        column->addWidget(body);
}

void HeroHeader::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // One gradient covers bar and body together, so no seam shows where they meet.
    LearnAppBar::paintGradient(painter, QRectF(rect()));
}

// ---- Input decoration ----

AccountInputDecoration accountInput(
    const QWidget *context, const QString &hint, bool error, const KitIcon &icon, bool readOnly, QWidget *suffix)
{
    // Colours are resolved for the context's theme now and stored as plain values. Radius and
    // outline width are not set here and keep the defaults of the struct.
    AccountInputDecoration d;
    d.hint = hint;
    d.error = error;
    d.icon = icon;
    d.readOnly = readOnly;
    d.suffix = suffix;
    // Read-only fields take the muted surface in both themes, editable ones only in the dark; an
    // editable field on a light surface gets the fixed near-white.
    d.fill
        = (readOnly || AppColor::isDark(context)) ? AppColor::surfaceMutedColor(context) : QColor::fromRgba(0xFFF9FAFB);
    d.hintColor = AppColor::textMutedColor(context);
    // An error shows at 60 % opacity while the field is idle and at full strength once it has
    // focus.
    d.idleOutline = error ? withAlpha(AccountColors::error, 0.6) : AppColor::borderColor(context);
    d.focusedOutline = error ? AccountColors::error : LearnColors::navy;
    d.disabledOutline = AppColor::borderColor(context);
    d.errorOutline = AccountColors::error;
    return d;
}

KitTextStyle accountInputText(const QWidget *context)
{
    return homeFont(600, AppColor::textPrimaryColor(context), 14 * learnScale(), 1.3);
}

AccountInputField::AccountInputField(QWidget *editor, const AccountInputDecoration &decoration, QWidget *parent)
    : QWidget(parent)
    , m_editor(editor)
    , m_decoration(decoration)
{
    // The row runs from left to right: icon, editor, arrow of a combo box, then the error mark or
    // suffix. An editor that is neither line edit, scroll area nor combo box gets only the font,
    // palette, minimum height and focus watch.
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(scaled(12), scaled(4), scaled(8), scaled(4));
    row->setSpacing(scaled(8));
    if (!decoration.icon.isNull())
        row->addWidget(glyph(decoration.icon, scaled(22), scaled(20), decoration.hintColor, decoration.hint));
    // The field draws the box. The editors' own boxes (the app style sheet's line-edit box, the base
    // style's raised button of a closed combo box, drawn even without its frame) would sit inside it.
    // The style sheet goes first: setting it re-polishes the editor and would undo the palette.
    auto *line = qobject_cast<QLineEdit *>(editor);
    m_combo = qobject_cast<QComboBox *>(editor);
    if (line) {
        line->setFrame(false);
        line->setStyleSheet(QStringLiteral("border: none; background: transparent; padding: 0;"));
    } else if (auto *area = qobject_cast<QAbstractScrollArea *>(editor)) {
        // A text box of several lines (the style sheet's plain-text box would draw inside the field).
        area->setFrameShape(QFrame::NoFrame);
        area->setStyleSheet(QStringLiteral("border: none; background: transparent; padding: 0;"));
    } else if (m_combo) {
        m_combo->setFrame(false);
        // The text where a line edit's stands (its 2 px inner margin); the field draws the arrow. The
        // list's rows take their colours here too: under a style sheet they draw no selection otherwise.
        PhoneParts::themedStyleSheet(m_combo, [this] {
            // HexArgb writes #AARRGGBB, so a translucent theme colour keeps its alpha in the style
            // sheet.
            const auto c = [](const QColor &color) { return color.name(QColor::HexArgb); };
            return QStringLiteral("QComboBox { border: none; background: transparent; padding: 0 0 0 2px; }"
                                  "QComboBox::drop-down { border: none; width: 0; }"
                                  "QComboBox::down-arrow { image: none; }"
                                  "QComboBox QAbstractItemView { background: %1; border: 1px solid %3; outline: 0; }"
                                  "QComboBox::item { color: %2; }"
                                  "QComboBox::item:selected { background: %4; color: white; }")
                .arg(c(AppColor::surfaceColor(this)), c(AppColor::textPrimaryColor(this)),
                    c(AppColor::borderColor(this)), c(LearnColors::navyAction));
        });
    }
    const KitTextStyle text = accountInputText(this);
    editor->setFont(text.font());
    // Starts from the editor's own palette and changes only the roles it needs. Text and
    // ButtonText cover editors that draw with either role; the transparent Base and Button let the
    // field's fill show through.
    QPalette palette = editor->palette();
    palette.setColor(QPalette::Text, text.color);
    palette.setColor(QPalette::ButtonText, text.color);
    palette.setColor(QPalette::PlaceholderText, decoration.hintColor);
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Button, Qt::transparent);
    editor->setPalette(palette);
    if (line) {
        line->setPlaceholderText(decoration.hint);
        line->setReadOnly(decoration.readOnly);
        line->setAccessibleName(decoration.hint);
    } else if (m_combo) {
        m_combo->setPlaceholderText(decoration.hint);
        m_combo->setAccessibleName(decoration.hint);
        // A combo box dressed by a style sheet draws its placeholder in the text colour, not the
        // placeholder colour: the text takes the hint's colour while nothing is chosen.
        const auto ink = [combo = m_combo, chosen = text.color, hint = decoration.hintColor] {
            QPalette inked = combo->palette();
            inked.setColor(QPalette::Text, combo->currentIndex() < 0 ? hint : chosen);
            combo->setPalette(inked);
        };
        // Called once by hand, as the signal comes only with a later change and the starting index
        // needs its colour too.
        ink();
        connect(m_combo, &QComboBox::currentIndexChanged, this, ink);
    }
    editor->setMinimumHeight(scaled(40));
    // The outline is painted by this field but focus belongs to the editor, so the editor's focus
    // events have to be watched from here.
    editor->installEventFilter(this);
    row->addWidget(editor, 1);
    if (m_combo) {
        m_arrow = glyph(IconName::expandMore, scaled(22), scaled(22), decoration.hintColor, QStringLiteral("Choose"));
        m_arrow->setObjectName(QStringLiteral("accountInputArrow"));
        row->addWidget(m_arrow);
    }
    // There is one trailing place and an error wins it: the suffix is hidden and the error mark
    // shown instead.
    if (decoration.error) {
        m_trailing = glyph(IconName::errorOutline, scaled(22), scaled(20), AccountColors::error, QStringLiteral("Error"));
        if (decoration.suffix)
            decoration.suffix->hide();
    } else if (decoration.suffix) {
        m_trailing = decoration.suffix;
    }
    if (m_trailing)
        row->addWidget(m_trailing);
}

QColor AccountInputField::currentOutline() const
{
    // The order sets the priority: disabled beats focus, and focus beats idle. A disabled field
    // with an error therefore shows the plain border colour, and the error colour returns when it
    // is enabled again.
    if (!isEnabled())
        return m_decoration.disabledOutline;
    if (m_editor->hasFocus())
        return m_decoration.error ? m_decoration.errorOutline : m_decoration.focusedOutline;
    return m_decoration.idleOutline;
}

bool AccountInputField::eventFilter(QObject *watched, QEvent *event)
{
    // Both gaining and losing focus change the outline, so either asks for a repaint. The event is
    // then passed on, not swallowed, and the editor still handles it.
    if (watched == m_editor && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        update();
    return QWidget::eventFilter(watched, event);
}

void AccountInputField::mousePressEvent(QMouseEvent *event)
{
    // A press on the arrow or the field's padding opens the list, as one on the text does.
    if (m_combo && m_combo->isEnabled() && event->button() == Qt::LeftButton) {
        // Focus goes to the combo box before its list opens, which also switches the outline to
        // the focused colour.
        m_combo->setFocus(Qt::MouseFocusReason);
        m_combo->showPopup();
        return;
    }
    // Other buttons, other editors and a disabled combo box get the default handling.
    QWidget::mousePressEvent(event);
}

void AccountInputField::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Insets the box by half the pen width, so a stroke of any width stays inside the widget; a
    // width of 2 moves each edge in by 1.
    const qreal half = m_decoration.outlineWidth / 2;
    painter.setPen(QPen(currentOutline(), m_decoration.outlineWidth));
    painter.setBrush(m_decoration.fill);
    painter.drawRoundedRect(
        QRectF(rect()).adjusted(half, half, -half, -half), m_decoration.radius, m_decoration.radius);
}
