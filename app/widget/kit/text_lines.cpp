/*
 * Breaks a text into trimmed lines with QTextLayout, for callers that draw each line themselves.
 */
#include "app/widget/kit/text_lines.h"

#include <QFontMetricsF>
#include <QTextLayout>

QStringList fitTextLines(const QString &text, const QFont &font, qreal width, int maxLines, QTextOption::WrapMode wrap)
{
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(wrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QStringList lines;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        // The last permitted line takes the whole remaining text; simplified() turns its line
        // breaks into spaces, so it elides as one line. With maxLines 0 this never matches and
        // nothing is cut.
        if (lines.size() == maxLines - 1) {
            const QString rest = text.mid(line.textStart());
            lines << QFontMetricsF(font).elidedText(rest.simplified(), Qt::ElideRight, width);
            break;
        }
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}
