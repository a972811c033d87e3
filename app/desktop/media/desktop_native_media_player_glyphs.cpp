/*
 * Maps the lesson players' glyphs to the kit's icons in one place, so painting one straight onto a
 * widget and making a QIcon of it give the same picture.
 */
#include "app/desktop/media/desktop_native_media_player_glyphs.h"

#include "app/widget/kit/kit_icon.h"

namespace {

IconName iconOf(PlayerGlyph glyph)
{
    switch (glyph) {
    case PlayerGlyph::play:
        return IconName::playArrow;
    case PlayerGlyph::pause:
        return IconName::pause;
    case PlayerGlyph::playOff:
        return IconName::playDisabled;
    case PlayerGlyph::fullscreen:
        return IconName::fullscreen;
    case PlayerGlyph::fullscreenExit:
        return IconName::fullscreenExit;
    case PlayerGlyph::speed:
        return IconName::speed;
    }
    // Reached only by a value outside the enum, as each listed glyph returns above.
    return IconName::none;
}

} // namespace

void paintPlayerGlyph(QPainter &painter, const QRectF &rect, PlayerGlyph glyph, const QColor &color)
{
    KitIcon(iconOf(glyph), true).paint(painter, rect, qMin(rect.width(), rect.height()), color);
}

QIcon playerGlyphIcon(PlayerGlyph glyph, const QColor &color, int size)
{
    return KitIcon(iconOf(glyph), true).toQIcon(color, size);
}
