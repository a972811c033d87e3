#pragma once

#include "app/models/paidcourses/subtopicmodel.h"
#include "app/screen/paid_courses/catalogue_frame.h"
#include "app/screen/paid_courses/learn_widgets_catalogue.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QMap>
#include <QPointer>

#include <optional>

class SubtopicController;

// What the sub-topic screens share: the frame, the body by the shared controller's state and the fetch
// on set-up, on a pull and when a lesson list they opened closes.
class SubTopicListScreen : public CatalogueFrame
{
    Q_OBJECT
public:
    qint64 topicId() const { return m_topicId; }
    qint64 packageId() const { return m_packageId; }
    QString topicTitle() const { return m_topicTitle; }
    QString packageTitle() const { return m_packageTitle; }

    QCoro::Task<> _refreshSubtopics();
    // The sub-topics shown (the controller's list).
    const QList<SubTopicModel> &shownSubTopics() const;

    // The one direct-content sub-topic when the list holds nothing else with content, else none.
    static std::optional<SubTopicModel> jumpTarget(const QList<SubTopicModel> &subTopics);
    // "4 topics · 23 videos · 1 PDF".
    static QString summaryLine(const QList<SubTopicModel> &subTopics);
    // "1 " and the singular for a count of 1, else the count, a blank and the plural.
    static QString _countLabel(qint64 count, const QString &singular, const QString &plural);
    // A card's index, title, counts and notice (when the notice is not blank).
    static LearnSubjectCard::Inputs cardBase(int index, const SubTopicModel &subTopic);

protected:
    SubTopicListScreen(qint64 topicId, qint64 packageId, const QString &topicTitle, const QString &packageTitle,
        const QString &emptyMessage, QWidget *parent);
    void start();
    virtual QCoro::Task<> fetch() = 0;
    // After a fetch while the screen is shown (the jump).
    virtual void afterFetch() { }
    // The items above the cards (progress card, head card), or none.
    virtual QList<QWidget *> headItems() { return {}; }
    virtual QWidget *card(int index, const SubTopicModel &subTopic) = 0;
    // Whenever the list is drawn with sub-topics (progress).
    virtual void drawn() { }
    bool isShown() const;
    // Pushes a lesson list and fetches again when it closes.
    QCoro::Task<> openLessons(QWidget *screen, QString name);
    // Replaces this screen by a lesson list.
    void replaceBy(QWidget *screen, const QString &name);
    void render();

    SubtopicController *m_controller;

private:
    qint64 m_topicId;
    qint64 m_packageId;
    QString m_topicTitle;
    QString m_packageTitle;
    QString m_emptyMessage;
    enum class Shown { none, loading, empty, failed, list };
    Shown m_state = Shown::none;
};

// The sub-topics of a subject of a paid video package, with the student's stored progress.
class SubjectListData : public SubTopicListScreen
{
    Q_OBJECT
public:
    SubjectListData(qint64 topicId, qint64 packageId, const QString &topicTitle, const QString &packageTitle,
        QWidget *parent = nullptr);

    QCoro::Task<> _loadProgress(QList<SubTopicModel> subTopics);
    const QMap<qint64, QMap<QString, qint64>> &progress() const { return m_progress; }
    bool jumpMade() const { return m_jumpMade; }
    // The topic fraction from the progress map.
    static double topicFraction(const QMap<qint64, QMap<QString, qint64>> &progress);

protected:
    QCoro::Task<> fetch() override;
    void afterFetch() override;
    QList<QWidget *> headItems() override;
    QWidget *card(int index, const SubTopicModel &subTopic) override;
    void drawn() override;

private:
    void _openPdf(const SubTopicModel &subTopic);

    QMap<qint64, QMap<QString, qint64>> m_progress;
    bool m_progressRequested = false;
    bool m_jumpMade = false;
};
