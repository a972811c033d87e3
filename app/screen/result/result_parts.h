#pragma once

// Small parts the result and solution screens share.

#include "app/widget/kit/kit_label.h"

#include <QWidget>

class QVBoxLayout;

namespace ResultParts {

int px(qreal value);
// Takes a part off screen and deletes it on the next turn of the loop: the tap that asked for the
// rebuild may still run inside it.
void retire(QWidget *widget);
// Puts `next` where `current` stands in the column (or at its end) and retires `current`; `current`
// becomes `next`. A null `next` only retires.
void swapPart(QVBoxLayout *column, QWidget *&current, QWidget *next, int stretch = 0);
// True while the screen is on the navigator's stack. A screen that was left lives on until its
// deferred delete, so a pointer check alone would let it act on the screens left behind.
bool stillShown(const QWidget *screen);
// A label in the phone text style that screen readers read as it is.
KitLabel *text(const QString &value, int weight, const QColor &color, qreal size, int lines = 1);

} // namespace ResultParts

// A rounded box painted with the navy gradient of the hero and the podium.
class ResultGradientBox : public QWidget
{
public:
    // vertical: top to bottom; otherwise corner to corner.
    ResultGradientBox(qreal radius, bool vertical, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qreal m_radius;
    bool m_vertical;
};
