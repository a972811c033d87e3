/*
 * Stacks a bold title over a wrapped body text, with a stretch below that keeps both at the top.
 * The texts double as accessible names, and fixed object names let a test find either label.
 */
#include "screen_stand_in.h"

#include <QLabel>
#include <QVBoxLayout>

ScreenStandIn::ScreenStandIn(const QString &screenName, const QString &details, QWidget *parent)
    : StandInBase(screenName, details, parent)
{
    setObjectName(screenName);
    auto *layout = new QVBoxLayout(this);
    auto *title = new QLabel(screenName, this);
    // Plain text keeps a name or details containing tags from being rendered as markup.
    title->setTextFormat(Qt::PlainText);
    title->setObjectName(QStringLiteral("standInTitle"));
    title->setAccessibleName(screenName);
    QFont font = title->font();
    font.setBold(true);
    // Scales the inherited size, so a 10 point font gives a 14 point title.
    font.setPointSizeF(font.pointSizeF() * 1.4);
    title->setFont(font);
    layout->addWidget(title);
    const QString text
        = details.isEmpty() ? QStringLiteral("This screen is not available in this version yet.") : details;
    auto *body = new QLabel(text, this);
    body->setTextFormat(Qt::PlainText);
    body->setObjectName(QStringLiteral("standInDetails"));
    body->setAccessibleName(text);
    body->setWordWrap(true);
    layout->addWidget(body);
    layout->addStretch(1);
}
