#pragma once

#include <QCoroTask>
#include <QString>

#include <chrono>

// Notices and the progress dialog, reachable from any controller or screen.
namespace Notices {
inline constexpr std::chrono::milliseconds errorDuration { 3000 };
inline constexpr std::chrono::milliseconds successDuration { 2000 };
// The same error text is shown at most once in this span.
inline constexpr std::chrono::milliseconds errorRepeatWindow { 6000 };
inline constexpr std::chrono::milliseconds closeSettleTime { 150 };
inline constexpr quint32 errorColor = 0xFFD32F2F;
inline constexpr quint32 successColor = 0xFF4CAF50;

// Forgets the last error text (tests).
void resetErrorMemory();
// True while a progress dialog opened by showProgress is open.
bool isProgressOpen();
} // namespace Notices

// A red floating notice with the trimmed text for 3 s; blank texts and a repeat of the last text
// within 6 s are ignored. Returns at once; the notice shows after the next frame.
void errorToast(const QString &message);
// A green floating notice with the text as given, for 2 s.
void successToast(const QString &message);
// Opens the modal progress dialog (a spinner); back and taps outside do not close it.
void showProgress();
// Closes the progress dialog that showProgress opened and completes 150 ms later; completes at
// once when none is open. Other dialogs stay.
QCoro::Task<> closeProgress();
