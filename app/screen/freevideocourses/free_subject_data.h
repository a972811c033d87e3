#pragma once

#include "app/screen/paid_courses/subject_list_details/lesson_list_screen.h"
#include "app/screen/paid_courses/subjectlist_data.h"

// The sub-topics of a subject of a free course.
class FreeSubjectData : public SubTopicListScreen
{
    Q_OBJECT
public:
    FreeSubjectData(qint64 topicId, qint64 packageId, const QString &topicTitle, const QString &packageTitle,
        QWidget *parent = nullptr);

protected:
    QCoro::Task<> fetch() override;
    QWidget *card(int index, const SubTopicModel &subTopic) override;
};

// The lessons of one sub-topic of a free course.
class FreeVideoPlyaer : public LessonListScreen
{
    Q_OBJECT
public:
    FreeVideoPlyaer(qint64 packageId, qint64 topicId, qint64 subTopicId, const QString &subTopicTitle,
        const QString &topicTitle, QWidget *parent = nullptr);
};
