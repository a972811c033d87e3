/*
 * Makes a KitLabel without a parent; the caller places it in a layout or deletes it.
 */
#include "app/widget/kit/kit_label.h"

KitLabel *kitLabel(const QString &text, const KitTextStyle &style, int maxLines)
{
    auto *label = new KitLabel(text, style);
    label->setMaxLines(maxLines);
    if (maxLines > 1)
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}
