/*
 * Turns an endlessly looping, linear QVariantAnimation into plain qreal calls to a callback.
 */
#include "app/widget/kit/looping_phase.h"

#include <QVariantAnimation>

QVariantAnimation *kitLoopingPhase(QObject *owner, int periodMs, std::function<void(qreal)> onPhase)
{
    auto *animation = new QVariantAnimation(owner);
    // Both ends must be doubles: with ints the interpolated value would be whole, never 0.25 a
    // quarter through.
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->setDuration(periodMs);
    animation->setLoopCount(-1);
    QObject::connect(animation, &QVariantAnimation::valueChanged, owner,
        [onPhase = std::move(onPhase)](const QVariant &phase) { onPhase(phase.toReal()); });
    return animation;
}
