#pragma once

#include <QString>

// Where the REST layer and the controllers show a notice. The app installs the notice host's sink at
// start-up; without one notices are dropped.
class NoticeSink
{
public:
    virtual ~NoticeSink() = default;
    // A red error notice; blank texts show nothing.
    virtual void errorNotice(const QString &text) = 0;
    // Closes the progress dialog when one is open.
    virtual void closeProgressDialog() = 0;

    // Not owned; nullptr removes the sink.
    static void install(NoticeSink *sink);
    static void showError(const QString &text);
    static void closeProgress();
};
