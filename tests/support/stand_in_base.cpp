/*
 * Keeps both strings and sets the name as accessible name, which findByText() matches.
 */
#include "stand_in_base.h"

StandInBase::StandInBase(const QString &name, const QString &details, QWidget *parent)
    : QWidget(parent)
    , m_name(name)
    , m_details(details)
{
    setAccessibleName(name);
}
