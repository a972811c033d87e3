#pragma once

// Readies, in idle turns of the event loop, what the first desktop pages would otherwise make in the
// turn that shows them: the font engines of the desktop text sizes and weights (each a fontconfig
// match and a font file opened, several milliseconds apiece, and kept in use so they stay cached) and
// the blurred shadow templates of the desktop cards. One font or shadow per turn, so no turn takes
// longer than one of them. Started while the sign-in screen or the shell's loading view shows; once
// per run.
void desktopWarmUp();
