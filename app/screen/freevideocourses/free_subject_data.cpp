#include "app/screen/freevideocourses/free_subject_data.h"

#include "app/controller/allcoursesvideocontroller/subtopiccontroller.h"
#include "app/screen/paid_courses/learn_widgets_catalogue.h"
#include "app/widget/curriculum_notice.h"

namespace {

LessonListInputs freeInputs(
    qint64 packageId, qint64 topicId, qint64 subTopicId, const QString &subTopicTitle, const QString &topicTitle)
{
    LessonListInputs in;
    in.packageId = packageId;
    in.topicId = topicId;
    in.subTopicId = subTopicId;
    in.subTopicTitle = subTopicTitle;
    in.topicTitle = topicTitle;
    return in;
}

} // namespace

FreeSubjectData::FreeSubjectData(
    qint64 topicId, qint64 packageId, const QString &topicTitle, const QString &packageTitle, QWidget *parent)
    : SubTopicListScreen(topicId, packageId, topicTitle, packageTitle,
          QStringLiteral("Lessons will appear here when they are published."), parent)
{
    start();
}

QCoro::Task<> FreeSubjectData::fetch()
{
    auto fetchVideoCategoryListTask = m_controller->fetchVideoCategoryList(topicId(), packageId());
    co_await std::move(fetchVideoCategoryListTask);
}

QWidget *FreeSubjectData::card(int index, const SubTopicModel &subTopic)
{
    LearnSubjectCard::Inputs card = cardBase(index, subTopic);
    QPointer<FreeSubjectData> self(this);
    card.onTap = [self, subTopic] {
        if (!self)
            return;
        self->openLessons(new FreeVideoPlyaer(self->packageId(), self->topicId(), subTopic.id.value_or(0),
                              subTopic.title.value_or(QString()), self->topicTitle()),
            QStringLiteral("FreeVideoPlyaer"));
    };
    return new LearnSubjectCard(card);
}

FreeVideoPlyaer::FreeVideoPlyaer(qint64 packageId, qint64 topicId, qint64 subTopicId, const QString &subTopicTitle,
    const QString &topicTitle, QWidget *parent)
    : LessonListScreen(Variant::free, freeInputs(packageId, topicId, subTopicId, subTopicTitle, topicTitle), parent)
{ }
