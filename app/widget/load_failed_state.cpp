/*
 * Tells the user that a load failed and offers a Retry button, as a panel that can fill a page
 * body or as a strip with icon, reason and button. Both carry the "loadFailure" property and an
 * accessible name, so either form can be found the same way. The strip's parts take their colours
 * from two shared helpers that check the theme of the widget passed in.
 */
#include "load_failed_state.h"

#include "app/theme/phone_palette.h"
#include "app/widget/kit/kit_icon.h"
#include "app/widget/kit/label.h"
#include "app_button.h"
#include "phone_text.h"

#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QPainter>
#include <QPushButton>

namespace {

// The strip's ground and ink: a pale red on the light theme, a deep red on the dark one.
QColor stripGround(const QWidget *widget)
{
    return PhoneText::isDark(widget) ? QColor::fromRgba(0xFF3B1219) : PhonePalette::errorTint;
}

QColor stripInk(const QWidget *widget)
{
    return PhoneText::isDark(widget) ? QColor::fromRgba(0xFFFCA5A5) : PhonePalette::errorDeep;
}

class StripIcon : public QWidget
{
public:
    explicit StripIcon(QWidget *parent)
        : QWidget(parent)
    {
        setFixedSize(22, 22);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The ink is asked for at each paint, so a repaint uses the theme of that moment.
        KitIcon(IconName::cloudOff).paint(painter, QRectF(rect()), 20, stripInk(this));
    }
};

} // namespace

LoadFailedState::LoadFailedState(const QString &title, const QString &reason, DeferredRetry retry, QWidget *parent)
    : EmptyState(title, reason, KitIcon(IconName::cloudOff), QStringLiteral("Retry"), std::move(retry), parent)
{
    setObjectName(QStringLiteral("loadFailed"));
    setProperty("loadFailure", true);
    // Title and reason are joined into one name: "Not loaded" and "No network" become "Not loaded.
    // No network".
    setAccessibleName(title + QStringLiteral(". ") + reason);
}

// The body is returned without a parent, so the caller has to put it under one or delete it; the
// panel goes with it.
QWidget *LoadFailedState::asBody(const QString &title, const QString &reason, DeferredRetry retry)
{
    // The panel keeps its own height, a little above the middle of the page.
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    // The spare height is shared 2 to 3: of 500 px, 200 go above the panel and 300 below.
    column->addStretch(2);
    column->addWidget(new LoadFailedState(title, reason, std::move(retry), body));
    column->addStretch(3);
    return body;
}

PhoneLoadFailedStrip::PhoneLoadFailedStrip(const QString &reason, DeferredRetry retry, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("loadFailedStrip"));
    setProperty("loadFailure", true);
    setAccessibleName(reason);
    auto *row = new QHBoxLayout(this);
    // The button's own side padding of 10 px adds to the right margin of 8, so its label ends 18
    // px from the edge.
    row->setContentsMargins(14, 10, 8, 10);
    row->setSpacing(10);
    row->addWidget(new StripIcon(this), 0, Qt::AlignVCenter);
    KitTextStyle style = PhoneText::bodyMedium(this);
    style.color = stripInk(this);
    auto *text = new KitLabel(reason, style, this);
    text->setMaxLines(3);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The reason wraps onto up to three lines, so its height depends on its width; without this
    // flag the row would not ask the label for the height at the width it gets.
    policy.setHeightForWidth(true);
    text->setSizePolicy(policy);
    row->addWidget(text, 1);
    auto *button = new QPushButton(QStringLiteral("Retry"), this);
    button->setObjectName(QStringLiteral("loadFailedRetry"));
    button->setAccessibleName(QStringLiteral("Retry"));
    button->setCursor(Qt::PointingHandCursor);
    button->setFlat(true);
    KitTextStyle label = PhoneText::labelLarge(this);
    button->setFont(label.font());
    // name() gives the ink as #rrggbb, such as #fca5a5 on the dark theme, a form the style sheet
    // can read.
    button->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; border: none; "
                                         "padding: 6px 10px; font-weight: 700; }")
                              .arg(stripInk(this).name()));
    // With the strip as context object, the connection ends when the strip is destroyed. retry is
    // moved from here and must not be used afterwards.
    connect(button, &QPushButton::clicked, this, std::move(retry));
    row->addWidget(button, 0, Qt::AlignVCenter);
    m_button = button;
}

void PhoneLoadFailedStrip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Without a pen the rounded ground gets no outline.
    painter.setPen(Qt::NoPen);
    painter.setBrush(stripGround(this));
    painter.drawRoundedRect(QRectF(rect()), 12, 12);
}
