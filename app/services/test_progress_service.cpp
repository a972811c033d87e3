/*
 * Keeps a completed test as JSON text in preferences, stamped with the wall-clock time. The same
 * text goes under the test's own key and under the package's last key, which the next completion
 * in that package overwrites.
 */
#include "app/services/test_progress_service.h"

#include "platform/async/clock.h"
#include "platform/json/json.h"
#include "platform/json/json_values.h"
#include "platform/storage/preferences.h"

#include <QDebug>

bool TestProgressService::recordCompletion(qint64 packageId, qint64 testId, const QString &title)
{
    Json record = Json::object();
    record["test_series_id"] = static_cast<std::int64_t>(testId);
    record["package_id"] = static_cast<std::int64_t>(packageId);
    record["title"] = title.toStdString();
    record["attempted"] = true;
    record["completed"] = true;
    record["last_ts"] = static_cast<std::int64_t>(Clock::instance().nowMs());
    const QString text = QString::fromStdString(dumpJson(record));

    Preferences &preferences = Preferences::instance();
    // The second write runs only if the first succeeded. When the second fails the result is
    // false, yet the test's own record stays written.
    const bool saved = preferences.setString(QStringLiteral("tp_%1_%2").arg(packageId).arg(testId), text)
        && preferences.setString(QStringLiteral("tp_last_%1").arg(packageId), text);
    if (!saved)
        qDebug().noquote() << QStringLiteral("[TestProgress] record not saved for package %1").arg(packageId);
    return saved;
}
