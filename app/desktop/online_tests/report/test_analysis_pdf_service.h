#pragma once

#include "app/models/testmodel/solutionmodel.h"
#include "app/models/testmodel/testrankmodel.h"

#include <QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QList>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class ReportCanvas;

// One section of the report: its counts and the seconds spent in it.
struct SectionStats {
    int correct = 0;
    int wrong = 0;
    int skipped = 0;
    double time = 0;
    int total() const { return correct + wrong + skipped; }
};

// A piece of the report body: rows of a known height that a page holds whole, or (only when they
// together are taller than a page) one after another across pages. `frame` paints what surrounds
// the rows that landed on one page.
struct ReportBlock {
    struct Row {
        qreal height = 0;
        std::function<void(ReportCanvas &, qreal x, qreal y, qreal width)> paint;
    };
    QList<Row> rows;
    // Space inside the frame above the first and below the last row on a page.
    qreal padTop = 0;
    qreal padBottom = 0;
    qreal gapAfter = 0;
    std::function<void(ReportCanvas &, const QRectF &box)> frame;

    qreal height() const;
};

// Everything the page blocks read: derived once per report before layout.
struct ReportInputs {
    QString language;
    QList<AllQuestionList> questions;
    QString student;
    qint64 testId = 0;
    QString title;
    std::optional<QString> totalMarks;
    std::optional<MyDetail> myDetail;
    std::optional<qint64> totalParticipants;
    QDateTime moment;
    QImage logo;
    QHash<QString, QImage> urlImages;
    // By question position in the list.
    QHash<int, QImage> questionImages;
    QHash<int, QMap<QString, QImage>> optionImages;
};

// The analysis report of a submitted test: an A4 PDF with the summary, the section table, the
// weakest section and every question with its options, answers and time. Static operations only;
// a report is laid out and written off the window's thread.
class TestAnalysisPdfService
{
public:
    TestAnalysisPdfService() = delete;

    // All image fetches of one report end by this deadline; what has not arrived is left out.
    static constexpr std::chrono::milliseconds kImageDeadline { 12000 };
    static constexpr qsizetype kMaxImageBytes = 32 * 1024 * 1024;
    // Page geometry in points.
    static constexpr qreal pageWidth = 595.28;
    static constexpr qreal pageHeight = 841.89;
    static constexpr qreal marginSide = 28;
    static constexpr qreal marginTop = 28;
    static constexpr qreal marginBottom = 36;
    static constexpr qreal contentWidth = pageWidth - 2 * marginSide;

    // Writes the report into the temporary folder and answers its path. Throws on a missing font,
    // a missing temporary folder or a failed write.
    static QCoro::Task<QString> generate(QString language, SolutionModel solution, QString student, qint64 testId,
        QString title, std::optional<QString> totalMarks, std::optional<MyDetail> myDetail = std::nullopt,
        std::optional<qint64> totalParticipants = std::nullopt);

    // The PDF bytes of a report whose images are already in the inputs (runs on any thread).
    static QByteArray renderDocument(const ReportInputs &inputs, int *pageCount = nullptr);

    static QString _pick(const std::optional<QString> &primary, const std::optional<QString> &fallback);
    static QString _pickLang(
        const std::optional<QString> &english, const std::optional<QString> &tamil, const QString &language);
    static QString _stripHtml(const QString &text);
    static QStringList _extractImageUrls(const std::optional<QString> &english, const std::optional<QString> &tamil);
    // Fetches every URL at once; answers the bodies of those that came back 200 and not empty.
    static QCoro::Task<QHash<QString, QByteArray>> _downloadImages(QSet<QString> urls);
    // The text drawn at three times the size into an opaque image `3 × width` pixels wide; null
    // for blank text.
    static QImage _rasterizeText(const QString &text, bool bold, const QColor &color, qreal size, qreal width);
    static QString _fmtTime(double seconds);
    static bool containsTamil(const QString &text);

    // Derived values.
    static QString statusOf(const AllQuestionList &question);
    static double timeOf(const AllQuestionList &question);
    static QString sectionOf(const AllQuestionList &question);
    static QString scoreText(double score);
    static double scoreOf(const std::optional<MyDetail> &myDetail, int correct);
    static int roundHalfAway(double value);
    static QString dateText(const QDateTime &moment);
    // "test-analysis-<slug>-<ms>.pdf"; the slug falls back to the test id.
    static QString fileName(const QString &title, qint64 testId, qint64 msSinceEpoch);
    static QString levelOf(double percent);

    static const QRegularExpression &_imgRegex();
    static const QRegularExpression &_tamilRegex();

    // Page blocks.
    static ReportBlock _metaStrip(
        const QString &student, const QString &title, std::optional<qint64> rank, std::optional<qint64> participants);
    static ReportBlock _sectionTitle(const QString &text);
    static ReportBlock _summaryCards(int accuracy, int correct, const QString &scoreText, int skipped,
        const std::optional<QString> &totalMarks, int totalQuestions, const QString &totalTime, int wrong);
    static QList<ReportBlock> _sectionTable(const QStringList &names, const QHash<QString, SectionStats> &stats);
    static ReportBlock _focusNote(const QString &section, int percent);
    static QList<ReportBlock> _sectionQuestions(const QString &section, const QList<int> &positions,
        const SectionStats &stats, const ReportInputs &inputs, qreal freeHeight);
    static ReportBlock _questionBlock(
        int number, int position, const ReportInputs &inputs, const QString &status, double time, qreal freeHeight);
    static QList<ReportBlock::Row> _imageWidgets(
        const QStringList &urls, const QHash<QString, QImage> &urlImages, qreal maxHeight, qreal leftPad = 18);
};
