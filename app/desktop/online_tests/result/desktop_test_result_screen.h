#pragma once

#include "app/models/testmodel/solutionmodel.h"
#include "app/desktop/online_tests/result/result_rank_rules.h"
#include "platform/json/json.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>

class QPushButton;
class QScrollArea;
class QVBoxLayout;
class SolutionController;

// The outcome of one submitted test: score ring, greeting, rank and percentile, accuracy, metric
// tiles, sections with a hint on the weakest, the top ten, the solutions and the analysis report.
class DesktopTestResultScreen : public QWidget
{
    Q_OBJECT
public:
    DesktopTestResultScreen(qint64 testId, const QString &title, QWidget *parent = nullptr);

    const qint64 testId;
    const QString title;

    // One subject of the solution record.
    struct _Section {
        QString subject;
        int correct = 0;
        int wrong = 0;
        int skipped = 0;
        int total() const { return correct + wrong + skipped; }
    };

    // The screen's values and rows come from the rank reply's reader (result_rank_rules.h).
    using Values = ResultRank::Values;
    using LeaderRow = ResultRank::LeaderRow;
    static QString _fmt(double value) { return ResultRank::formatNumber(value); }
    static Values values(const Json &rankReply, const QString &profileName);
    static QList<_Section> _sectionStats(const QList<AllQuestionList> &questions);
    // The focus tip for these sections; empty when there is none.
    static QString tipText(const QList<_Section> &sections);
    static QList<LeaderRow> leaderRows(const Json &rankReply, const std::optional<QString> &profileId);

    bool isLoading() const { return m_loading; }
    bool isReportRunning() const { return m_report; }
    const std::optional<Json> &rankReply() const { return m_rank; }

    QCoro::Task<> _load();
    QCoro::Task<> _generateAnalysisPdf(QString language);

private:
    void _rebuild();
    // Pushes the app's own PDF viewer on the written report.
    void _showReportHere(const QString &path, const QString &reportTitle);
    QWidget *_hero(const Values &values);
    QWidget *_metrics(const Values &values);
    QWidget *_lower();

    bool m_loading = true;
    bool m_report = false;
    std::optional<Json> m_rank;
    QPointer<SolutionController> m_solutionCtrl;
    QScrollArea *m_scroll = nullptr;
    QPushButton *m_pdfButton = nullptr;
};
