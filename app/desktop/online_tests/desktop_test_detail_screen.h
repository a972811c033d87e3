#pragma once

#include "app/models/allfreetestmodel/freetestdetailsmodel.h"
#include "app/models/home/home_model.h"
#include "platform/json/json.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

class QScrollArea;
class QUrl;
class QVBoxLayout;

// One test series: the package in a hero, its live classes, its tests with their status, a preview of
// the chosen test with its instructions, and the package's leaderboard. Tests open from here: the
// result of a test taken, or a new attempt after the access-form and password checks.
class DesktopTestDetailScreen : public QWidget
{
    Q_OBJECT
public:
    // packageId is 0 when the caller's row has none; packageRow fills in while the detail lacks a value.
    explicit DesktopTestDetailScreen(
        qint64 packageId, const std::optional<TestPackageList> &packageRow = std::nullopt, QWidget *parent = nullptr);

    const qint64 packageId;
    const std::optional<TestPackageList> packageRow;

    bool _loading = true;
    std::optional<FreeTestDetailsModel> _details;
    // Why the last load of the package failed; none after one that arrived.
    std::optional<QString> _loadFailure;
    std::optional<TestSeries> _selected;
    std::optional<Json> _leaderboard;
    // Why the last leaderboard load failed; the board of an earlier load stays under it.
    std::optional<QString> _leaderboardFailure;

    QList<TestSeries> _tests() const;
    QString _title() const;
    static bool _done(const TestSeries &test);
    static bool _upcoming(const TestSeries &test);
    bool _purchased() const;
    int _doneCount() const;

    // The second line of a test row (compact: counts and time).
    static QString _secondLine(const TestSeries &test, bool compact);
    // The status badge's text of a row.
    static QString _statusText(const TestSeries &test);

    QCoro::Task<> _load();
    // The leaderboard of the package the current load read.
    QCoro::Task<> _loadLeaderboard();
    QCoro::Task<> _openSelectedTest(bool practice = false);
    void _select(const TestSeries &test);
    QCoro::Task<> _launch(QString address);

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void _rebuild();
    bool _shown() const;
    QString _packageTitleForAttempt() const;
    QWidget *_hero();
    QWidget *_mainPanel();
    QWidget *_testList(bool compact);
    QWidget *_testRow(const TestSeries &test, int position, bool compact);
    QWidget *_testPreview();
    QWidget *_leaderboardPanel();
    QWidget *_rankMark(qint64 rank);
    QWidget *_empty(const QString &message);
    // The main panel's height for a visible body height (the scroll area's viewport).
    static int _mainHeight(int visible);
    void _fitMainHeight();
    bool _isCompact() const;

    QVBoxLayout *m_column = nullptr;
    QWidget *m_body = nullptr;
    QScrollArea *m_scroll = nullptr;
    QScrollArea *m_listScroll = nullptr;
    QWidget *m_main = nullptr;
    // The scroll area's visible height as last laid out; -1 before the first layout.
    int m_visibleHeight = -1;
    int m_generation = 0;
    bool m_compact = false;
};
