#pragma once

#include "stand_in_base.h"

#include <QString>
#include <QWidget>

// A screen whose real form is built elsewhere: it says which screen it is and what it was opened
// with, so routing can be followed and checked until the real screen replaces it.
class ScreenStandIn : public StandInBase
{
    Q_OBJECT
public:
    ScreenStandIn(const QString &screenName, const QString &details, QWidget *parent = nullptr);

    QString screenName() const { return name(); }
};
