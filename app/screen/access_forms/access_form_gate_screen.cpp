#include "app/screen/access_forms/access_form_gate_screen.h"

#include "platform/state/navigator.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

AccessFormGateScreen::AccessFormGateScreen(
    const QString &packageType, qint64 packageId, const AccessFormCheckResult &result, QWidget *parent)
    : QWidget(parent)
    , m_packageType(packageType)
    , m_packageId(packageId)
    , m_form(result.blockingForm().value_or(result.forms.value(0)))
{
    auto *column = new QVBoxLayout(this);
    auto *back = new QPushButton(QStringLiteral("Back"));
    back->setAccessibleName(QStringLiteral("Back"));
    connect(back, &QPushButton::clicked, this, [] {
        if (Navigator *navigator = Navigator::instance())
            navigator->back();
    });
    column->addWidget(back);
    auto *title = new QLabel(m_form.title);
    title->setAccessibleName(m_form.title);
    column->addWidget(title);
    column->addStretch(1);
}
