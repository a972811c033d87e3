#pragma once

#include <QFont>
#include <QString>
#include <QStringList>
#include <QTextOption>

// The text laid out in lines of a width, at most maxLines of them, the last one taking the rest of
// the text cut with an ellipsis. For texts painted directly rather than through a label.
QStringList fitTextLines(const QString &text, const QFont &font, qreal width, int maxLines,
    QTextOption::WrapMode wrap = QTextOption::WordWrap);
