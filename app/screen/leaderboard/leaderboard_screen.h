#pragma once

#include "app/models/testmodel/package_leaderboard.h"
#include "app/screen/common/phone_avatar.h"

#include <QCoroTask>
#include <QPixmap>
#include <QWidget>

#include <optional>

class QVBoxLayout;

// A round picture of a student, or the name's initial on the muted surface when there is no picture.
// A picture that fails leaves the bare circle.
class LeaderAvatar : public PhoneAvatar
{
    Q_OBJECT
public:
    LeaderAvatar(const PackageLeaderboardRow &row, qreal diameter, QWidget *parent = nullptr);
    QString letter() const { return letters(); }
};

// The ranking of one package's students, shown inside a host screen's "Leaderboard" tab: statistics,
// the student's own rank and the ranked list with a podium of the first three. Loads once; a load
// that fails says so with Retry, never as a board without ranks.
class LeaderboardScreen : public QWidget
{
    Q_OBJECT
public:
    // kind "course" selects the course leaderboard; anything else the test-series one. The view is
    // always the embedded form: no bar and no scrolling of its own.
    LeaderboardScreen(
        qint64 packageId, const QString &title, const QString &kind, bool embedded = true, QWidget *parent = nullptr);

    bool isLoading() const { return m_loading; }
    const std::optional<PackageLeaderboard> &data() const { return m_data; }
    // Why the last load failed, in words; none when the backend answered.
    const std::optional<QString> &failure() const { return m_failure; }
    bool _isCourse() const { return m_kind == QLatin1String("course"); }

    // The metrics of a row (a missing value prints as 0).
    static qint64 _totalFor(const PackageLeaderboardRow &row, const PackageLeaderboard &board);
    static double _completion(const PackageLeaderboardRow &row, const PackageLeaderboard &board);
    static QString _rightValue(bool course, const PackageLeaderboardRow &row, const PackageLeaderboard &board);
    static QString _tileSubtitle(bool course, const PackageLeaderboardRow &row, const PackageLeaderboard &board);
    static QString _subtitle(bool course, const PackageLeaderboardRow &row, const PackageLeaderboard &board);
    static QString _podiumMetric(bool course, const PackageLeaderboardRow &row);
    static QString _initial(const std::optional<QString> &name);

signals:
    void loaded();

private:
    QCoro::Task<> _load();
    void _render();
    QWidget *_buildHeroCard();
    QWidget *_buildMyRank();
    QWidget *_buildPodium(const QList<PackageLeaderboardRow> &rows);
    QWidget *_buildLeaderboard();
    QWidget *_leaderTile(const PackageLeaderboardRow &row);

    qint64 m_packageId;
    QString m_title;
    QString m_kind;
    bool m_loading = true;
    std::optional<PackageLeaderboard> m_data;
    std::optional<QString> m_failure;
    quint64 m_generation = 0;
    QVBoxLayout *m_column;
};
