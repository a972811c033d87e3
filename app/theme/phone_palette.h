#pragma once

#include <QColor>

// The phone layout's shared colours, named once. The kits' palettes (LearnColors, TestColors,
// AuthColors) keep their names as aliases of these.
namespace PhonePalette {
// The brand navy: calls to action, work in progress, links.
inline const QColor brand = QColor::fromRgba(0xFF2E3B8D);
// The deep navy of selections and headings.
inline const QColor brandDeep = QColor::fromRgba(0xFF17235F);
// The pale ground of a brand-coloured tile or chip.
inline const QColor brandTint = QColor::fromRgba(0xFFEEF2FF);
// The gold accent and the ink written on it.
inline const QColor gold = QColor::fromRgba(0xFFFACD12);
inline const QColor goldInk = QColor::fromRgba(0xFF1A1A2E);
// Done, enrolled, saved.
inline const QColor success = QColor::fromRgba(0xFF16A34A);
inline const QColor successTint = QColor::fromRgba(0xFFDCFCE7);
// A wrong answer or a field in error.
inline const QColor error = QColor::fromRgba(0xFFDC2626);
} // namespace PhonePalette
