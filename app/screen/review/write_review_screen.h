#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class KitLabel;
class QPlainTextEdit;
class QVBoxLayout;
class StarPicker;
class TestCta;

// The form on which a student rates a bought item with one to five stars and reviews it. It shows
// the moderation status of an earlier review and, once a review is accepted, closes with true.
class WriteReviewScreen : public QWidget
{
    Q_OBJECT
public:
    WriteReviewScreen(qint64 refId, const QString &type, QWidget *parent = nullptr);

    qint64 refId() const { return m_refId; }
    QString type() const { return m_type; }
    int rating() const { return m_rating; }
    bool submitting() const { return m_submitting; }
    const std::optional<QString> &existingStatus() const { return m_existingStatus; }
    QPlainTextEdit *reviewField() const { return m_text; }

    // "this test series", "this book" or "this course".
    static QString _kind(const QString &type);
    // The word under the stars for a rating.
    static QString ratingWord(int rating);
    // The banner's message for a status (compared exactly).
    static QString statusMessage(const QString &status);
    // Characters as the student sees them (an emoji of several code points counts once).
    static int perceivedLength(const QString &text);

    void setRating(int rating);
    QCoro::Task<> _checkExistingReview();
    QCoro::Task<> _submit();

private:
    QWidget *_buildStatusBanner(const QString &status);
    void _setSubmitting(bool submitting);
    void _refreshRatingWord();
    void _snack(const QString &text, bool success);
    bool _stillShown() const;
    bool _onTop() const;

    qint64 m_refId;
    QString m_type;
    int m_rating = 0;
    bool m_submitting = false;
    std::optional<QString> m_existingStatus;
    QVBoxLayout *m_column;
    QPointer<QWidget> m_banner;
    KitLabel *m_ratingWord;
    StarPicker *m_stars;
    QPlainTextEdit *m_text;
    KitLabel *m_counter;
    TestCta *m_cta;
};
