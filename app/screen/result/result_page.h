#pragma once

// The phone result of one submitted test: the result view (accuracy ring, banner, score, rank, count
// cards, sections), the test's leaderboard, the actions to the solutions and practice, and the
// analysis report. Everything shown comes from the shared rank and solution controllers, and only
// while they hold this test's records.

#include "app/models/testmodel/solutionmodel.h"
#include "app/models/testmodel/testrankmodel.h"
#include "app/screen/common/phone_avatar.h"
#include "app/screen/result/result_rules.h"

#include <QCoroTask>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QVariantMap>
#include <QWidget>

#include <functional>
#include <optional>

class QScrollArea;
class QVBoxLayout;
class QVariantAnimation;
class SolutionController;
class TestRankResultController;

// What the analysis report is made from.
struct ResultReportRequest {
    QString language; // "english" or "tamil"
    SolutionModel solution;
    QString student;
    qint64 testId = 0;
    QString title;
    std::optional<QString> totalMarks;
    std::optional<MyDetail> myDetail;
    std::optional<qint64> totalParticipants;
};

// The accuracy ring: a track and the accuracy arc from twelve o'clock, clockwise, tweened from 0 over
// 1400 ms, with "<n>%" over "ACCURACY".
class ResultRing : public QWidget
{
    Q_OBJECT
public:
    ResultRing(int percent, qreal side, qreal stroke, qreal bigText, qreal smallText, bool animate,
        QWidget *parent = nullptr);
    double fraction() const { return m_fraction; }
    QString percentText() const;
    QVariantAnimation *animation() const { return m_animation; }
    // The ring's painting: the track circle and the arc of `fraction`.
    static void paintRing(QPainter &painter, const QSizeF &size, double fraction, qreal stroke);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double m_target;
    double m_fraction;
    qreal m_stroke;
    qreal m_bigText;
    qreal m_smallText;
    QVariantAnimation *m_animation = nullptr;
};

class ResultPage : public QWidget
{
    Q_OBJECT
public:
    ResultPage(qint64 testId, qint64 packageId = 0, const QString &typeLabel = QString(),
        const QString &title = QString(), bool ignoreCooldown = false, QWidget *parent = nullptr);

    const qint64 testId;
    const qint64 packageId;
    const QString typeLabel;
    const QString title;
    const bool ignoreCooldown;

    // Makes the report file and answers its path; the app installs the report service at start-up.
    using ReportMaker = std::function<QCoro::Task<QString>(ResultReportRequest)>;
    static void installReportMaker(ReportMaker maker);
    // Opens a finished report (the default opens it with the system's viewer); tests replace it.
    using ReportOpener = std::function<void(const QString &path)>;
    static void setReportOpener(ReportOpener opener);

    // The controllers' records when they belong to this test, else none.
    const TestRankModel *shownRank() const;
    const SolutionModel *shownSolution() const;
    bool showsResult() const { return _showResult; }
    bool isGeneratingReport() const { return _generatingReport; }
    void selectView(int index);
    void toggleSection(int index);
    // Runs every running animation to its end (tests and grabs).
    void finishAnimations();

    QCoro::Task<> _loadResult();
    QCoro::Task<> _promptReportLanguage();
    QCoro::Task<> _generateAnalysisPdf(QString language);

    void _openSolutions(bool reattempt);

private:
    QCoro::Task<> _maybeAskForReview();
    void _scheduleRebuild();
    void _rebuild();
    QWidget *_buildBar();
    QWidget *_buildBody();
    QWidget *_buildResultView(const TestRankModel &model);
    QWidget *_heroCard(const std::optional<MyDetail> &detail, const QString &totalMarks);
    QWidget *_triadCard(qint64 value, const QString &label, const QColor &tone);
    QWidget *_buildSectionAnalysis();
    QWidget *_sectionAccordionItem(int index, const ResultRules::SectionRow &row);
    QWidget *_buildActionBar();
    QWidget *_buildLeaderboardView(const TestRankModel &model);
    QWidget *_podium(const QList<Leaderboard> &top, qint64 participants);
    QWidget *_podCol(const Leaderboard *row, int place);
    QWidget *_yourRankCard(qint64 attempted, const QString &image, qint64 rank, qint64 questions, double score,
        int accuracy);
    QWidget *_leaderRow(const Leaderboard &row, bool own);
    void _notice(const QString &text);
    QString _profileImage() const;

    bool _showResult = true;
    bool _generatingReport = false;
    QSet<int> _expandedSections;
    QPointer<TestRankResultController> _rank;
    QPointer<SolutionController> _solutions;

    QVBoxLayout *m_column = nullptr;
    QWidget *m_bar = nullptr;
    QWidget *m_body = nullptr;
    QWidget *m_actions = nullptr;
    QScrollArea *m_scroll = nullptr;
    bool m_rebuildQueued = false;
    // The ring and count-up run once per shown result; a rebuild shows them at their end.
    bool m_heroAnimated = false;
    QList<QPointer<QVariantAnimation>> m_animations;
};

// A round picture: the network image cropped to cover, a person placeholder while it loads, when it
// fails and when there is no address.
class ResultAvatar : public PhoneAvatar
{
    Q_OBJECT
public:
    ResultAvatar(const QString &address, qreal side, QWidget *parent = nullptr);
};
