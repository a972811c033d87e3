/*
 * Builds three nested folder screens that lead from a course through its topics and sub-topics to
 * single files. A tap pushes the next screen with its own copy of the folder, the controller and
 * the refresh callable. Each constructor lays out the frame, the lazy rows and the empty note,
 * then makes its first fill, which sets the row count and the note's visibility together. When
 * shown again, the course and topic screens keep only their names and regroup the controller's
 * current lists, while the file screen trims its own rows after a delete. Folders are matched by
 * raw name; cleaned names are for display only.
 */
#include "app/screen/download/offline_folders.h"

#include "app/screen/common/home_style.h"
#include "app/screen/paid_courses/learn_widgets.h"
#include "app/screen/paid_courses/learn_widgets_tap.h"
#include "app/theme/app_color.h"
#include "app/widget/custom_app_bar.h"
#include "app/widget/kit/label.h"
#include "app/widget/lazy_column.h"
#include "platform/navigation/navigator.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QSet>
#include <QVBoxLayout>

#include <utility>

using namespace OfflineParts;
using namespace OfflineRules;

namespace {

// The screen frame: the app bar with the folder's shown name over a pullable list.
QVBoxLayout *frame(QWidget *screen, const QString &name, const QString &objectName, Refresh refresh)
{
    screen->setObjectName(objectName);
    screen->setAccessibleName(_cleanName(name));
    dressScreen(screen);
    auto *layout = new QVBoxLayout(screen);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new CustomAppBar(_cleanName(name)));
    QVBoxLayout *column = nullptr;
    // The app bar stays outside the scroll area, and the stretch factor given to the area leaves
    // it all the height below the bar.
    QScrollArea *area = listArea(&column);
    column->setContentsMargins(16, 14, 16, 16);
    layout->addWidget(area, 1);
    new PullToRefresh(area, screen, std::move(refresh));
    return column;
}

// Shared by the course and topic screens, which differ only in icon, texts and tap. The text
// column has the stretch, so the icon tile and the chevron sit at the two ends.
QWidget *folderCard(const KitIcon &icon, const QColor &color, const QString &title, const QString &line,
    std::function<void()> onTap, const QString &objectName)
{
    auto *content = new QWidget;
    auto *layout = new QHBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(iconTile(icon, color, 46));
    layout->addWidget(column({ text(title, 700, AppColor::textPrimaryColor(), 14, 2),
                          text(line, 400, AppColor::textSecondaryColor(), 12) }),
        1);
    layout->addWidget(LearnParts::chevron());
    return offlineCard(content, std::move(onTap), objectName);
}

// The course folder as the controller's lists hold it now; empty when none of its files is left.
OfflineCourse heldCourse(const DownloadsController *controller, const QString &name)
{
    // Only this course's items are grouped: the others' folders would be built to be dropped.
    QList<OfflineItem> items = _allItems(controller->downloadedFiles(), controller->allDownloadedPdfs());
    // The raw course value is compared, as grouping does; two courses that look alike once cleaned
    // stay apart.
    items.removeIf([&name](const OfflineItem &item) { return item.course != name; });
    return OfflineCourse(name, items);
}

// Said instead of the cards when a folder has no file left; hidden until then.
QWidget *emptyFolderNote()
{
    auto *note = new LearnEmptyCard(IconName::folder, QStringLiteral("This folder is empty"),
        QStringLiteral("Videos and PDFs you download for it will appear here."));
    note->setObjectName(QStringLiteral("offlineFolderEmpty"));
    // Hidden explicitly, so showing the screen does not show the note with it; the fill methods
    // decide when it appears.
    note->hide();
    return note;
}

} // namespace

// ---- Course ----

OfflineCourseScreen::OfflineCourseScreen(
    OfflineCourse course, DownloadsController *controller, Refresh refresh, QWidget *parent)
    : QWidget(parent)
    , m_course(std::move(course))
    , m_controller(controller)
{
    // The refresh callable is copied here, not moved, because the row builder below still captures
    // it for the next screen.
    QVBoxLayout *list = frame(this, m_course.name(), QStringLiteral("OfflineCourseScreen"), refresh);
    auto *header = new QWidget;
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 0, 0, 0);
    headerRow->setSpacing(12);
    headerRow->addWidget(iconTile(KitIcon(IconName::folder, true), ink(), 52));
    m_count = text({}, 700, AppColor::textPrimaryColor(), 15);
    m_line = text({}, 400, AppColor::textSecondaryColor(), 12);
    headerRow->addWidget(column({ m_count, m_line }), 1);
    list->addWidget(offlineCard(header, {}, QStringLiteral("offlineCourseHeader")));
    QPointer<DownloadsController> target(controller);
    // The index is used unchecked, so the row count set in _fill must match the topics m_course
    // holds at that moment.
    m_rows = lazyRows(list, [this, target, refresh](int index) {
        // A copy, because m_course is replaced when the screen is shown again while the tap
        // handler still needs its folder.
        const OfflineTopic topic = m_course.topics()[index];
        return folderCard(
            IconName::topic, sky, _cleanName(topic.name()), topicLine(topic),
            [topic, target, refresh] {
                // The controller may have been destroyed since the card was built; then, or
                // without a navigator, the tap does nothing.
                if (Navigator *navigator = Navigator::instance(); navigator && target)
                    navigator->push(
                        new OfflineTopicScreen(topic, target, refresh), QStringLiteral("OfflineTopicScreen"));
            },
            QStringLiteral("offlineTopicCard"));
    });
    list->addWidget(m_rows);
    m_empty = emptyFolderNote();
    list->addWidget(m_empty);
    list->addStretch(1);
    // Last, since it writes to the labels, the rows and the note created above.
    _fill();
}

// The first show only sets m_shown, as the constructor has just filled the screen. Each later show
// rebuilds the folder, provided the controller still exists.
void OfflineCourseScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Shown again after a screen above closed: a file deleted there is gone from these counts too.
    if (std::exchange(m_shown, true) && m_controller) {
        // The name passed in belongs to the course being replaced; that works because the new
        // course is complete before the assignment.
        m_course = heldCourse(m_controller, m_course.name());
        _fill();
    }
}

void OfflineCourseScreen::_fill()
{
    m_count->setText(QString::number(m_course.topics().size()) + QStringLiteral(" topic folders"));
    m_line->setText(headerLine(m_course));
    // Must follow every change of m_course, so that the builder's indexes stay within the new
    // topic list.
    m_rows->reset(int(m_course.topics().size()));
    m_empty->setVisible(m_course.topics().isEmpty());
}

QString OfflineCourseScreen::headerLine(const OfflineCourse &course)
{
    return QString::number(course.videoCount()) + QStringLiteral(" videos - ") + QString::number(course.pdfCount())
        + QStringLiteral(" PDFs - ") + _formatSize(course.sizeMB());
}

QString OfflineCourseScreen::topicLine(const OfflineTopic &topic)
{
    return QString::number(topic.subTopics().size()) + QStringLiteral(" subtopics - ")
        + QString::number(topic.videoCount()) + QStringLiteral(" videos - ") + QString::number(topic.pdfCount())
        + QStringLiteral(" PDFs");
}

// ---- Topic ----

OfflineTopicScreen::OfflineTopicScreen(
    OfflineTopic topic, DownloadsController *controller, Refresh refresh, QWidget *parent)
    : QWidget(parent)
    , m_topic(std::move(topic))
    , m_course(m_topic.items().isEmpty() ? QString() : m_topic.items().first().course)
    , m_controller(controller)
{
    // The initialisers take the course name from m_topic, as the parameter has been moved from by
    // then. This relies on m_topic being declared before m_course.
    QVBoxLayout *list = frame(this, m_topic.name(), QStringLiteral("OfflineTopicScreen"), refresh);
    QPointer<DownloadsController> target(controller);
    m_rows = lazyRows(list, [this, target, refresh](int index) {
        // Copied for the same reason as on the course screen: m_topic can be replaced during the
        // card's life.
        const OfflineSubTopic subTopic = m_topic.subTopics()[index];
        return folderCard(
            KitIcon(IconName::folder, true), ink(), _cleanName(subTopic.name()), subTopicLine(subTopic),
            [subTopic, target, refresh] {
                if (Navigator *navigator = Navigator::instance(); navigator && target)
                    navigator->push(
                        new OfflineSubTopicScreen(subTopic, target, refresh), QStringLiteral("OfflineSubTopicScreen"));
            },
            QStringLiteral("offlineSubTopicCard"));
    });
    list->addWidget(m_rows);
    m_empty = emptyFolderNote();
    list->addWidget(m_empty);
    list->addStretch(1);
    _fill();
}

void OfflineTopicScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Shown again after a screen above closed: a file deleted there is gone from these cards too.
    if (std::exchange(m_shown, true) && m_controller) {
        // Starts as an empty folder of the same name, which stays in place when the topic has no
        // file left and makes the note appear.
        OfflineTopic held(m_topic.name(), {});
        // Looking in the one course matters because topic names repeat between courses, for
        // example the fallback "General". The local also keeps the topic list alive during the
        // loop.
        const OfflineCourse course = heldCourse(m_controller, m_course);
        for (const OfflineTopic &topic : course.topics()) {
            // At most one topic matches, since grouping makes one folder for each distinct name.
            if (topic.name() == m_topic.name())
                held = topic;
        }
        m_topic = held;
        _fill();
    }
}

void OfflineTopicScreen::_fill()
{
    m_rows->reset(int(m_topic.subTopics().size()));
    m_empty->setVisible(m_topic.subTopics().isEmpty());
}

QString OfflineTopicScreen::subTopicLine(const OfflineSubTopic &subTopic)
{
    return QString::number(subTopic.videoCount()) + QStringLiteral(" videos - ") + QString::number(subTopic.pdfCount())
        + QStringLiteral(" PDFs - ") + _formatSize(subTopic.sizeMB());
}

// ---- Sub-topic ----

OfflineSubTopicScreen::OfflineSubTopicScreen(
    OfflineSubTopic subTopic, DownloadsController *controller, Refresh refresh, QWidget *parent)
    : QWidget(parent)
    , m_name(subTopic.name())
    , m_items(subTopic.items())
    , m_controller(controller)
    , m_refresh(refresh)
{
    // The callable can be moved here because m_refresh has already taken its copy in the
    // initialisers.
    QVBoxLayout *column = frame(this, m_name, QStringLiteral("OfflineSubTopicScreen"), std::move(refresh));
    m_rows = lazyRows(column, [this](int index) { return _buildTopicItem(m_items[index]); });
    column->addWidget(m_rows);
    m_empty = emptyFolderNote();
    column->addWidget(m_empty);
    column->addStretch(1);
    _buildList();
}

// Shows the size label as the item carries it, not a figure formatted from sizeMB.
QString OfflineSubTopicScreen::itemLine(const OfflineItem &item)
{
    return (item.type == OfflineItemType::video ? QStringLiteral("Video") : QStringLiteral("PDF"))
        + QStringLiteral(" - ") + item.sizeLabel;
}

void OfflineSubTopicScreen::_buildList()
{
    m_rows->reset(int(m_items.size()));
    m_empty->setVisible(m_items.isEmpty());
}

// The item refers into m_items, which a delete replaces, so the handler below captures its own
// copy.
QWidget *OfflineSubTopicScreen::_buildTopicItem(const OfflineItem &item)
{
    QWidget *info = column({ text(_cleanName(item.title), 600, AppColor::textPrimaryColor(), 13.5, 2),
        text(itemLine(item), 400, AppColor::textSecondaryColor(), 12) });
    QPointer<OfflineSubTopicScreen> self(this);
    return itemCard(
        item, info,
        [self, item] {
            // The task is not awaited: a QCoro task starts at the call and runs on after its
            // handle is dropped.
            if (self)
                self->_confirmDelete(item);
        },
        QStringLiteral("offlineFileRow"));
}

// The item is taken by value so that it lives in the coroutine while the list it came from may
// change. After every wait the screen has to be checked again through self before a member is
// touched.
QCoro::Task<> OfflineSubTopicScreen::_confirmDelete(OfflineItem item)
{
    QPointer<OfflineSubTopicScreen> self(this);
    auto deleting = deleteItem(m_controller, item);
    // A false result ends here, with neither a refresh nor a change to the rows.
    if (!co_await std::move(deleting) || !self)
        co_return;
    // A local copy keeps the callable alive should the screen be destroyed during the refresh.
    Refresh refresh = m_refresh;
    if (refresh) {
        auto refreshing = refresh();
        co_await std::move(refreshing);
    }
    // Both the screen and the controller may have gone during the refresh.
    if (!self || !self->m_controller)
        co_return;
    // Keep only what the refreshed lists still hold: a file whose delete failed stays.
    QSet<QString> kept;
    for (const OfflineFileMap &row : self->m_controller->downloadedFiles())
        kept.insert(row.path);
    for (const OfflineFileMap &row : self->m_controller->allDownloadedPdfs())
        kept.insert(row.path);
    QList<OfflineItem> remaining;
    // Filtering the present rows keeps their order and adds nothing new: with rows a, b, c and
    // only a and c still listed, a and c remain.
    for (const OfflineItem &entry : std::as_const(self->m_items)) {
        if (kept.contains(entry.path))
            remaining.append(entry);
    }
    // The items are replaced before the rows are reset, because the row builder indexes m_items.
    self->m_items = remaining;
    self->_buildList();
}
