/*
 * Centres a spinner and a message beneath it in whatever space the widget is given, using the
 * active theme's progress colour.
 */
#include "loading_state.h"

#include "app/theme/lms_theme.h"
#include "app/widget/kit/label.h"
#include "app/widget/kit/spinner.h"
#include "phone_text.h"

#include <QVBoxLayout>

LoadingState::LoadingState(const QString &message, QWidget *parent)
    : QWidget(parent)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 24, 24, 24);
    // Matched by an equal stretch after the label, so spare height splits evenly above and below.
    outer->addStretch(1);
    outer->addWidget(new Spinner(LmsTheme::active().progressColor, 4, 36, this), 0, Qt::AlignHCenter);
    outer->addSpacing(16);
    auto *label = new KitLabel(message, PhoneText::bodyMedium(this), this);
    label->setAlignment(Qt::AlignCenter);
    outer->addWidget(label, 0, Qt::AlignHCenter);
    outer->addStretch(1);
}
