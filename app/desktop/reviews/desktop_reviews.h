#pragma once

#include "app/desktop/shell/components/desktop_screen_parts.h"
#include "app/desktop/kit/desktop_theme.h"
#include "app/models/review/reviewmodel.h"
#include "platform/json/json.h"

#include <QCoroTask>
#include <QList>
#include <QWidget>

#include <optional>

class DesktopGrowingTextEdit;
class QAbstractButton;
class QToolButton;
class QVBoxLayout;

// The students' reviews of one course package or test series, their average and the student's own
// review status; "Write Review" opens the review dialog and reloads after a submission.
class DesktopReviewsScreen : public QWidget
{
    Q_OBJECT
public:
    DesktopReviewsScreen(qint64 referenceId, const QString &type, const QString &title, QWidget *parent = nullptr);

    bool isLoading() const { return m_loading; }
    const QList<ReviewModel> &reviews() const { return m_reviews; }
    const std::optional<Json> &myStatus() const { return m_myStatus; }
    // Why the last load failed; none after a good one.
    const std::optional<QString> &loadFailure() const { return m_failure; }

    QCoro::Task<> _load();
    QCoro::Task<> _openWriteReview();

    // The mean rating (an absent rating counts as 0); 0 without reviews.
    static double _avgRating(const QList<ReviewModel> &reviews);
    // A mean with one decimal, a half rounding up ("4.5", "4.3").
    static QString averageText(double average);
    // The filled stars of a mean: the nearest whole number, a half rounding up.
    static int filledStars(double average);
    // The name a review shows: the reviewer's name trimmed, or "Student".
    static QString reviewerName(const ReviewModel &review);
    // The status text of a status reply, when it holds a non-null status.
    static std::optional<QString> statusText(const std::optional<Json> &myStatus);

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *_header();
    QWidget *_summaryCard();
    QWidget *_reviewList();
    QWidget *_reviewTile(const ReviewModel &review);
    QWidget *_statusPill(const QString &status);
    void _rebuildBody();

    const qint64 m_referenceId;
    const QString m_type;
    const QString m_title;
    bool m_loading = true;
    bool m_started = false;
    QList<ReviewModel> m_reviews;
    std::optional<Json> m_myStatus;
    std::optional<QString> m_failure;
    bool m_loaded = false;
    QWidget *m_bodyHost = nullptr;
    QWidget *m_body = nullptr;
};

// The review form: a star rating and the text; closes with true after the backend accepted it.
class _WriteReviewDialog : public DesktopThemeScope
{
    Q_OBJECT
public:
    static constexpr int cardWidth = 520;

    _WriteReviewDialog(qint64 referenceId, const QString &type, const std::optional<QString> &currentStatus,
        QWidget *parent = nullptr);

    int rating() const { return m_rating; }
    void setRating(int rating);
    bool isSubmitting() const { return m_submitting; }
    DesktopGrowingTextEdit *textField() const { return m_text; }
    DesktopBusyButton *submitButton() const { return m_submit; }
    QToolButton *closeButton() const { return m_close; }
    QAbstractButton *starButton(int star) const { return m_stars.value(star - 1); }

    QCoro::Task<> _submit();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void _setSubmitting(bool submitting);
    void _close(bool result);

    const qint64 m_referenceId;
    const QString m_type;
    int m_rating = 0;
    bool m_submitting = false;
    DesktopGrowingTextEdit *m_text = nullptr;
    DesktopBusyButton *m_submit = nullptr;
    QToolButton *m_close = nullptr;
    QList<QAbstractButton *> m_stars;
};
