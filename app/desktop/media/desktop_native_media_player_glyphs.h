#pragma once

#include <QColor>
#include <QIcon>
#include <QRectF>

class QPainter;

// The icons of the lesson players, by what they stand for.
enum class PlayerGlyph { play, pause, playOff, fullscreen, fullscreenExit, speed };

void paintPlayerGlyph(QPainter &painter, const QRectF &rect, PlayerGlyph glyph, const QColor &color);
QIcon playerGlyphIcon(PlayerGlyph glyph, const QColor &color, int size = 24);
