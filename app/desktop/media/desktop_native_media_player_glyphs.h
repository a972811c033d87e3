#pragma once

#include <QColor>
#include <QIcon>
#include <QRectF>

class QPainter;

// Glyphs of the lesson players, drawn as vectors on a 24 px grid.
enum class PlayerGlyph { play, pause, playOff, fullscreen, fullscreenExit, speed };

void paintPlayerGlyph(QPainter &painter, const QRectF &rect, PlayerGlyph glyph, const QColor &color);
QIcon playerGlyphIcon(PlayerGlyph glyph, const QColor &color, int size = 24);
