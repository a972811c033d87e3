#pragma once

#include <QCoroTask>
#include <QString>
#include <QWidget>

#include <optional>

// The question itself: "How was <name>?" with "Later" and "Write Review".
class ReviewPromptDialog : public QWidget
{
    Q_OBJECT
public:
    ReviewPromptDialog(const QString &type, const QString &title, QWidget *parent = nullptr);

    // The name in the heading: the trimmed title, or "this course" / "this test series".
    static QString displayName(const QString &type, const QString &title);

signals:
    void finished(bool writeReview);
};

// Shows the question in the root view; answers true ("Write Review"), false ("Later") or none
// (closed outside, or no root view).
QCoro::Task<std::optional<bool>> runReviewPromptDialog(QString type, QString title);
// Pushes the review form for the item.
void openWriteReviewScreen(qint64 refId, QString type);
