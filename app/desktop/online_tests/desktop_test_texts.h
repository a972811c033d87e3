#pragma once

#include <QString>

#include <optional>

// Text rules shared by the test detail and attempt screens.
namespace DesktopTestTexts {

// A mark without decimals when whole (1, 2), else with two (0.50, 1.25).
QString formatMark(double mark);
// The penalty of a wrong answer with a minus sign: 0.25 and -0.25 give -0.25, 2.0 gives -2, text that
// is no number is kept ("1/4" gives -1/4, "-x" stays -x).
QString formatNegativeMark(const std::optional<QString> &negativeMark);
// Undoes entity escaping that the server may have applied up to three times.
QString decodeInstructionHtml(const QString &text);
// Minutes and seconds, minutes padded to two digits and never folded into hours (125:00).
QString formatTime(qint64 seconds);
// The number a text holds, when it holds a finite one.
std::optional<double> numberIn(const std::optional<QString> &text);

} // namespace DesktopTestTexts
