/*
 * Shows the sub-topics of one topic as cards below a header card with the topic title and a
 * summary line. fetch() picks one of two controller calls by m_testPackage, and the header and
 * afterFetch() then read the controller's subTopics. For a test batch, afterFetch() may replace
 * this list with a lesson screen straight away; otherwise a tap on a card opens one. Both routes
 * build their arguments through _inputsFor(), so the ids, titles and flags agree.
 */
#include "app/screen/test_batch_courses/subject_test_batch_listdata.h"

#include "app/controller/allcoursesvideocontroller/subtopiccontroller.h"
#include "app/screen/common/home_style.h"
#include "app/screen/paid_courses/learn_widgets.h"
#include "app/screen/paid_courses/learn_widgets_catalogue.h"
#include "app/screen/test_batch_courses/subject_wise_video_test_batch.h"
#include "app/theme/app_color.h"
#include "app/theme/phone_palette.h"
#include "app/widget/curriculum_notice.h"
#include "app/widget/kit/label.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Scales a design size and rounds to the nearest whole pixel, halves away from zero: at a scale of
// 1.25, sc(14) is 17.5 and gives 18.
int sc(double value)
{
    return int(std::lround(value * learnScale()));
}

// A navy rounded square with a white open book.
class BookTile : public QWidget
{
public:
    BookTile()
    {
        // The tile's size is fixed here, at the scale in force when it is built.
        setFixedSize(sc(48), sc(48));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(LearnColors::navy);
        painter.drawRoundedRect(QRectF(rect()), 12, 12);
        KitIcon(IconName::menuBook).paint(painter, QRectF(rect()), sc(24), Qt::white);
    }
};

} // namespace

SubjectTestBatchListdata::SubjectTestBatchListdata(qint64 topicId, qint64 packageId, const QString &topicTitle,
    const QString &packageTitle, bool testPackage, bool purchased, QWidget *parent)
    : SubTopicListScreen(topicId, packageId, topicTitle, packageTitle,
          QStringLiteral("New learning content will be added here shortly."), parent)
    , m_testPackage(testPackage)
    , m_purchased(purchased)
{
    // Must stay last: fetch() and afterFetch() branch on m_testPackage, so both flags have to be
    // set first. Virtual calls made from this body reach this class's overrides, which they would
    // not do from the base constructor.
    start();
}

bool SubjectTestBatchListdata::countsAsComingSoon(const SubTopicModel &subTopic)
{
    // One kind of content is enough: 0 videos and 3 PDFs is not coming soon unless the flag is
    // set. A set flag wins over any counts.
    return subTopic.is_coming_soon || (subTopic.total_video <= 0 && subTopic.total_pdf <= 0);
}

QCoro::Task<> SubjectTestBatchListdata::fetch()
{
    if (m_testPackage) {
        auto fetchTestPackageSubTopicsTask = m_controller->fetchTestPackageSubTopics(topicId(), packageId());
        co_await std::move(fetchTestPackageSubTopicsTask);
    } else {
        auto fetchTestBatchVideoCategoryListTask
            = m_controller->fetchTestBatchVideoCategoryList(topicId(), packageId());
        co_await std::move(fetchTestBatchVideoCategoryListTask);
    }
}

// A missing id becomes 0 and a missing title an empty string. The notice fields are not filled
// here; afterFetch() adds them itself.
LessonListInputs SubjectTestBatchListdata::_inputsFor(const SubTopicModel &subTopic) const
{
    LessonListInputs in;
    in.packageId = packageId();
    in.topicId = topicId();
    in.subTopicId = subTopic.id.value_or(0);
    in.subTopicTitle = subTopic.title.value_or(QString());
    in.packageTitle = packageTitle();
    in.topicTitle = topicTitle();
    in.testPackage = m_testPackage;
    in.purchased = m_purchased;
    return in;
}

void SubjectTestBatchListdata::afterFetch()
{
    if (m_testPackage)
        return;
    // Only a test batch gets this far. Without a target the list simply stays on show.
    const std::optional<SubTopicModel> target = jumpTarget(m_controller->subTopics);
    if (!target)
        return;
    LessonListInputs in = _inputsFor(*target);
    // The user never picked a sub-topic on this path, so the lesson screen carries the topic's
    // title instead.
    in.subTopicTitle = topicTitle();
    in.notice = target->notice;
    in.noticeColor = target->notice_color;
    in.testPackage = false;
    replaceBy(new SubjectWiseVideoTestBatch(in), QStringLiteral("SubjectWiseVideoTestBatch"));
}

QList<QWidget *> SubjectTestBatchListdata::headItems()
{
    return { _buildSubjectHeader() };
}

QWidget *SubjectTestBatchListdata::_buildSubjectHeader()
{
    auto *card = new LearnCardBox(16);
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(sc(14), sc(14), sc(14), sc(14));
    row->setSpacing(sc(12));
    row->addWidget(new BookTile);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(sc(2));
    // The font takes the unrounded scaled size, unlike the pixel measures, which go through sc().
    auto *title = new KitLabel(topicTitle(), homeFont(800, AppColor::textPrimaryColor(), 15 * learnScale()));
    title->setMaxLines(2);
    texts->addWidget(title);
    const QString line = summaryLine(m_controller->subTopics);
    texts->addWidget(new KitLabel(line, homeFont(500, AppColor::textSecondaryColor(), 12 * learnScale())));
    // The stretch of 1 gives the texts all the width that the tile leaves.
    row->addLayout(texts, 1);
    card->setAccessibleName(topicTitle() + QStringLiteral(", ") + line);
    return card;
}

QWidget *SubjectTestBatchListdata::card(int index, const SubTopicModel &subTopic)
{
    LearnSubjectCard::Inputs card = cardBase(index, subTopic);
    const bool soon = countsAsComingSoon(subTopic);
    // A notice of blanks only counts as none.
    const bool notice = !subTopic.notice.value_or(QString()).trimmed().isEmpty();
    if (soon || notice) {
        // The card has a single notice slot, so the chip and the notice from cardBase() are
        // stacked in one holder that takes the slot. The layout makes the holder their parent.
        auto *holder = new QWidget;
        auto *column = new QVBoxLayout(holder);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(8);
        if (soon)
            column->addWidget(learnChip(IconName::schedule, QStringLiteral("Coming soon"), PhonePalette::amberTint,
                                  PhonePalette::amberDeep),
                0, Qt::AlignLeft);
        // cardBase() may have left the slot empty, as for a sub-topic that is coming soon but has
        // no notice.
        if (card.notice)
            column->addWidget(card.notice);
        card.notice = holder;
    }
    QPointer<SubjectTestBatchListdata> self(this);
    // The sub-topic is captured by value, so the tap does not depend on the controller's list
    // staying unchanged. The QPointer turns a tap after this screen is gone into a no-op.
    card.onTap = [self, subTopic] {
        if (self)
            self->openLessons(new SubjectWiseVideoTestBatch(self->_inputsFor(subTopic)), QStringLiteral("SubjectWiseVideoTestBatch"));
    };
    return new LearnSubjectCard(card);
}
