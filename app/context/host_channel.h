#pragma once

#include "engine/method_channel.h"

#include <QCoroTask>
#include <QString>

// A call on one of the host's method channels over an engine messenger, answered once. Without a
// messenger (a build without a host channel) the answer is a missing handler.
QCoro::Task<engine::MethodReply> callHostMethod(engine::BinaryMessenger *messenger, QString channel, QString method);

// The messenger of the engine the app was started with; null before the entry runs.
engine::BinaryMessenger *appMessenger();
