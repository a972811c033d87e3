#pragma once

#include <QtGlobal>

#include <functional>

class QObject;
class QVariantAnimation;

// A phase running from 0 to 1 over periodMs and again, for painted parts that move while work of
// unknown length runs (sweeping bars). An animation rather than a timer: it runs on the app's
// animation clock, as spinners do. The animation belongs to owner and is not started; onPhase runs
// with each new phase while owner lives.
QVariantAnimation *kitLoopingPhase(QObject *owner, int periodMs, std::function<void(qreal)> onPhase);
