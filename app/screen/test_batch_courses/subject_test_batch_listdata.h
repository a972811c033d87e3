#pragma once

#include "app/screen/paid_courses/subject_list_details/lesson_list_screen.h"
#include "app/screen/paid_courses/subjectlist_data.h"

// The sub-topics of a test batch's subject, or of a test package's topic, under a summary card.
class SubjectTestBatchListdata : public SubTopicListScreen
{
    Q_OBJECT
public:
    SubjectTestBatchListdata(qint64 topicId, qint64 packageId, const QString &topicTitle, const QString &packageTitle,
        bool testPackage, bool purchased, QWidget *parent = nullptr);

    // Nothing yet: flagged so, or no videos and no PDFs.
    static bool countsAsComingSoon(const SubTopicModel &subTopic);

protected:
    QCoro::Task<> fetch() override;
    void afterFetch() override;
    QList<QWidget *> headItems() override;
    QWidget *card(int index, const SubTopicModel &subTopic) override;

private:
    QWidget *_buildSubjectHeader();
    LessonListInputs _inputsFor(const SubTopicModel &subTopic) const;

    bool m_testPackage;
    bool m_purchased;
};
