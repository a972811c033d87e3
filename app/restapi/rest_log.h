#pragma once

#include <QDebug>
#include <QString>

// Debug lines of the REST layer; release builds write none. Callers clean addresses and tokens first.
inline void restLog(const char *component, const QString &line)
{
#ifdef NDEBUG
    Q_UNUSED(component);
    Q_UNUSED(line);
#else
    qDebug().noquote() << QLatin1Char('[') + QLatin1String(component) + QLatin1Char(']') << line;
#endif
}
