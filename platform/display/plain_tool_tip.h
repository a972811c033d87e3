#pragma once

#include <QString>

class QWidget;

// A tooltip is rich text whenever Qt takes it for markup, and rich text can load pictures from any
// path it names. Every tooltip whose text is not a literal of ours goes through here, so a name sent
// by the server reads as written ("&" and quotes included) and never loads anything. A reader hears the
// words as written too: where the tooltip had to be escaped, they become the widget's description (a
// description of the widget's own is kept).
QString plainToolTip(const QString &text);
void setPlainToolTip(QWidget *widget, const QString &text);
