#pragma once

#include <QString>

// The progress dialog of notices.h with a line of text under the spinner, on a card, for long work
// such as a download; closeProgress() closes it like the plain one.
void showProgress(const QString &text);
