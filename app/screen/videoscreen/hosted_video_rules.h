#pragma once

#include <QList>
#include <QString>

#include <optional>

// The rules the phone hosted-video screens share: which lesson is tracked, when a resume applies,
// the YouTube id of a link, the playback speeds and the scripts that drive the player pages.
namespace HostedVideoRules {

inline constexpr const char *speedKey = "vp_speed";
inline constexpr int saveIntervalSeconds = 10;
inline const QList<double> speeds { 0.75, 1.0, 1.25, 1.5, 2.0 };

// Progress is kept only for a real lesson: content and package ids both 1 or more.
bool isTracked(std::optional<qint64> contentId, std::optional<qint64> packageId);
// A stored position resumes only above 10 seconds.
bool resumes(qint64 seconds);
// The id of a YouTube link: an 11-character id as it is, or the id of a watch, shorts, embed or
// short-link address; empty otherwise.
QString youtubeId(const QString &link);
// "1x", "2x", "0.75x", "1.25x", "1.5x".
QString speedLabel(double speed);
// The stored speed when it is one of the offered speeds, else 1.
double storedSpeed(std::optional<double> stored);
// Seeks the Bunny page's player, or restarts its frame at the position when the page has no seek.
QString bunnySeekScript(qint64 seconds);
// Sets the speed through the page, or tells the player frame (its own origin only).
QString bunnySpeedScript(double speed);

} // namespace HostedVideoRules
