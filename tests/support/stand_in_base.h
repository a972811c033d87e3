#pragma once

#include <QString>
#include <QWidget>

// What every stand-in shares, whichever layout draws it: the name of the screen or page it stands
// for (also its accessible name) and what it was opened with, so routing can be followed and checked
// until the real form replaces it.
class StandInBase : public QWidget
{
    Q_OBJECT
public:
    StandInBase(const QString &name, const QString &details, QWidget *parent = nullptr);

    QString name() const { return m_name; }
    QString details() const { return m_details; }

private:
    QString m_name;
    QString m_details;
};
