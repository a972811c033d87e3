#pragma once

#include <QList>

// The screen orientations and system bars a full-screen page asks for. A desktop window has
// neither, so the calls only record the last request (players and viewers make them as on a
// phone; tests read them back).
namespace SystemChrome {

enum class Orientation { portraitUp, portraitDown, landscapeLeft, landscapeRight };
enum class UiMode { edgeToEdge, immersive, immersiveSticky };

void setPreferredOrientations(const QList<Orientation> &orientations);
void setEnabledSystemUIMode(UiMode mode);

QList<Orientation> preferredOrientations();
UiMode systemUIMode();

inline const QList<Orientation> allOrientations { Orientation::portraitUp, Orientation::portraitDown,
    Orientation::landscapeLeft, Orientation::landscapeRight };
inline const QList<Orientation> portrait { Orientation::portraitUp, Orientation::portraitDown };
inline const QList<Orientation> landscape { Orientation::landscapeLeft, Orientation::landscapeRight };

} // namespace SystemChrome
