/*
 * Builds a horizontal seek bar's style sheet around one colour.
 */
#include "app/theme/player_style.h"

QString PlayerStyle::seekBarSheet(const QColor &played)
{
    // The -5px margin lets the handle overhang the groove evenly: 4 + 2 * 5 = 14.
    return QStringLiteral(
        "QSlider::groove:horizontal { height: 4px; background: rgba(255,255,255,0.25); border-radius: 2px; }"
        "QSlider::sub-page:horizontal { background: %1; border-radius: 2px; }"
        "QSlider::handle:horizontal { background: white; width: 14px; height: 14px; margin: -5px 0;"
        " border-radius: 7px; }")
        .arg(played.name(QColor::HexRgb));
}
