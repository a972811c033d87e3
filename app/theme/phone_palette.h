#pragma once

#include <QColor>

// The phone layout's shared colours, named once with their dark-theme variants. The kits' palettes
// (LearnColors, TestColors, AuthColors) keep their names as aliases of these; a colour only one widget
// uses stays beside it. AppColor picks between a colour and its dark variant for the theme in force.
namespace PhonePalette {

// Constant-initialised, so a palette alias at namespace scope never reads one before it is set.
constexpr QColor argb(QRgb value)
{
    return QColor(qRed(value), qGreen(value), qBlue(value), qAlpha(value));
}

// The brand navy: calls to action, work in progress, links.
inline constexpr QColor brand = argb(0xFF2E3B8D);
// The deep navy of selections and headings.
inline constexpr QColor brandDeep = argb(0xFF17235F);
// The darkest navy, where the brand gradients start.
inline constexpr QColor brandNight = argb(0xFF121B4D);
// The lighter navy where the brand gradients end.
inline constexpr QColor brandDusk = argb(0xFF2B3A8F);
// The pale ground of a brand-coloured tile or chip, and that ground on the dark theme.
inline constexpr QColor brandTint = argb(0xFFEEF2FF);
inline constexpr QColor brandTintDark = argb(0xFF1E2340);
// The faint brand ground of a card or box, and the pale ring around a round picture.
inline constexpr QColor brandWash = argb(0xFFF8FAFF);
inline constexpr QColor brandHalo = argb(0xFFDDE3FF);
// Pale indigos: the brand as a light ink on a dark ground, and its softer ring.
inline constexpr QColor brandLight = argb(0xFFA5B4FC);
inline constexpr QColor brandPale = argb(0xFFC7D2FE);
inline constexpr QColor lavender = argb(0xFFC7CDF3);
// Light inks on a navy hero: its subtitles, and its captions and badges.
inline constexpr QColor lavenderSoft = argb(0xFFC7CBF2);
inline constexpr QColor lavenderDim = argb(0xFFAEB8EE);
inline constexpr QColor indigo = argb(0xFF4F46E5);
inline constexpr QColor indigoNight = argb(0xFF1E1B4B);
inline constexpr QColor blue = argb(0xFF2563EB);
inline constexpr QColor blueTint = argb(0xFFE0ECFF);

// The gold accent and the ink written on it.
inline constexpr QColor gold = argb(0xFFFACD12);
inline constexpr QColor goldInk = argb(0xFF1A1A2E);

// Done, enrolled, saved.
inline constexpr QColor success = argb(0xFF16A34A);
inline constexpr QColor successTint = argb(0xFFDCFCE7);
inline constexpr QColor successPale = argb(0xFFBBF7D0);
inline constexpr QColor successWash = argb(0xFFF0FDF4);

// A wrong answer or a field in error; the red of a failure notice.
inline constexpr QColor error = argb(0xFFDC2626);
inline constexpr QColor errorDeep = argb(0xFFB91C1C);
inline constexpr QColor errorTint = argb(0xFFFEE2E2);
inline constexpr QColor failure = argb(0xFFD32F2F);
inline constexpr QColor rose = argb(0xFFE11D48);
inline constexpr QColor roseTint = argb(0xFFFFE4E6);

// Waiting, warnings, stars.
inline constexpr QColor amber = argb(0xFFF59E0B);
inline constexpr QColor amberDark = argb(0xFFD97706);
inline constexpr QColor amberDeep = argb(0xFFB45309);
inline constexpr QColor amberInk = argb(0xFF92400E);
inline constexpr QColor amberLight = argb(0xFFFCD34D);
inline constexpr QColor amberPale = argb(0xFFFDE68A);
inline constexpr QColor amberTint = argb(0xFFFEF3C7);
inline constexpr QColor amberWash = argb(0xFFFFFBEB);

inline constexpr QColor violet = argb(0xFF7C3AED);
inline constexpr QColor violetDeep = argb(0xFF6D28D9);
inline constexpr QColor violetTint = argb(0xFFEDE9FE);

inline constexpr QColor pink = argb(0xFFDB2777);
inline constexpr QColor pinkTint = argb(0xFFFCE7F3);

inline constexpr QColor sky = argb(0xFF0284C7);
inline constexpr QColor skyDeep = argb(0xFF0369A1);
inline constexpr QColor skyTint = argb(0xFFE0F2FE);

// Slates: ink, the dark ground of a tile, body text, hints, lines, the light ground of a tile.
inline constexpr QColor ink = argb(0xFF0F172A);
inline constexpr QColor slateNight = argb(0xFF1E293B);
inline constexpr QColor slate = argb(0xFF475569);
inline constexpr QColor slateLight = argb(0xFF94A3B8);
inline constexpr QColor slateLine = argb(0xFFCBD5E1);
inline constexpr QColor slateWash = argb(0xFFF1F4F9);
// The pale slate of a quiet pill or a disabled button.
inline constexpr QColor slatePale = argb(0xFFF1F5F9);
// The grey of a short message centred on an empty page.
inline constexpr QColor messageGrey = argb(0xFF6B7280);
// The dark ground of a neutral notice.
inline constexpr QColor noticeGround = argb(0xFF1F2937);

// Outside brands shown beside their links.
inline constexpr QColor youTubeRed = argb(0xFFFF0000);
inline constexpr QColor whatsAppGreen = argb(0xFF25D366);
inline constexpr QColor facebookBlue = argb(0xFF1877F2);
inline constexpr QColor instagramRose = argb(0xFFE1306C);
// The stops of the picture-sharing site's gradient, also its accounts' accents.
inline constexpr QColor instagramOrange = argb(0xFFF58529);
inline constexpr QColor instagramPink = argb(0xFFDD2A7B);
inline constexpr QColor instagramPurple = argb(0xFF8134AF);

} // namespace PhonePalette
