/*
 * Turns the controller's rows of saved videos and PDFs into one list of items and derives from it
 * what the page and the course browser show. A row passes through fromRow in allItems, then
 * through filterItems, and ends in courseGroups or newestFirst. Groups hold copies of their items,
 * and topics and sub-topics are grouped afresh on each call, so nothing here keeps state and a
 * changed list needs a new derivation. The task functions at the end make the texts and the
 * percentage of a download's tile.
 */
#include "desktop_download_items.h"

#include <algorithm>

namespace {

QString orDefault(const QString &value, const QString &fallback)
{
    return value.isNull() ? fallback : value;
}

void sortNewestFirst(QList<DesktopDownloadItem> &items)
{
    // Stable: files of the same time keep their list order.
    std::stable_sort(items.begin(), items.end(),
        [](const DesktopDownloadItem &a, const DesktopDownloadItem &b) { return a.modifiedAt > b.modifiedAt; });
}

// Groups items by a key in the order each key first appears, then the groups newest first.
template <typename Group, typename Key> QList<Group> groupItems(const QList<DesktopDownloadItem> &items, Key keyOf)
{
    QList<Group> groups;
    for (const DesktopDownloadItem &item : items) {
        const QString key = keyOf(item);
        auto it = std::find_if(groups.begin(), groups.end(), [&](const Group &group) { return group.title == key; });
        if (it == groups.end()) {
            Group group;
            group.title = key;
            groups.append(group);
            // The append may move the list's storage, so the iterator is taken again before it is
            // used.
            it = groups.end() - 1;
        }
        it->items.append(item);
    }
    // The files must be sorted before the groups, because latest() reads the first item. With
    // files of May and July in one group and June in another, the first group leads once July has
    // moved to its front.
    for (Group &group : groups)
        sortNewestFirst(group.items);
    std::stable_sort(
        groups.begin(), groups.end(), [](const Group &a, const Group &b) { return a.latest() > b.latest(); });
    return groups;
}

} // namespace

DesktopDownloadItem DesktopDownloadItem::fromRow(const OfflineFileMap &row, bool isVideo)
{
    DesktopDownloadItem item;
    item.isVideo = isVideo;
    item.path = orDefault(row.path, QString());
    item.title = orDefault(row.title, isVideo ? QStringLiteral("Video") : QStringLiteral("PDF"));
    item.course = orDefault(row.course, QStringLiteral("Course"));
    item.topic = DesktopDownloads::normaliseGroup(row.topic);
    item.subTopic = DesktopDownloads::normaliseGroup(row.subTopic);
    item.size = orDefault(row.size, QString());
    // A row without a valid date sorts as 1970, behind the files saved since.
    item.modifiedAt = row.modifiedAt.isValid() ? row.modifiedAt : DesktopDownloads::unknownTime();
    return item;
}

QDateTime DesktopDownloadGroup::latest() const
{
    return items.isEmpty() ? DesktopDownloads::unknownTime() : items.first().modifiedAt;
}

int DesktopDownloadGroup::videoCount() const
{
    return int(std::count_if(items.begin(), items.end(), [](const DesktopDownloadItem &item) { return item.isVideo; }));
}

int DesktopDownloadGroup::pdfCount() const
{
    return int(items.size()) - videoCount();
}

QList<DesktopDownloadSubTopic> DesktopDownloadTopic::subTopics() const
{
    // Normalising again leaves an item made by fromRow unchanged and covers items filled in by
    // hand.
    return groupItems<DesktopDownloadSubTopic>(
        items, [](const DesktopDownloadItem &item) { return DesktopDownloads::normaliseGroup(item.subTopic); });
}

QList<DesktopDownloadTopic> DesktopDownloadCourse::topics() const
{
    return groupItems<DesktopDownloadTopic>(
        items, [](const DesktopDownloadItem &item) { return DesktopDownloads::normaliseGroup(item.topic); });
}

int DesktopDownloadCourse::topicCount() const
{
    return int(topics().size());
}

int DesktopDownloadCourse::subTopicCount() const
{
    int count = 0;
    // Counted per topic: a "General" sub-topic under two topics counts twice.
    for (const DesktopDownloadTopic &topic : topics())
        count += int(topic.subTopics().size());
    return count;
}

namespace DesktopDownloads {

QDateTime unknownTime()
{
    return QDateTime(QDate(1970, 1, 1), QTime(0, 0), Qt::LocalTime);
}

QString normaliseGroup(const QString &value)
{
    const QString trimmed = value.trimmed();
    if (trimmed.isEmpty() || trimmed.compare(QLatin1String("null"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("General");
    return trimmed;
}

QList<DesktopDownloadItem> allItems(const QList<OfflineFileMap> &videos, const QList<OfflineFileMap> &pdfs)
{
    QList<DesktopDownloadItem> items;
    items.reserve(videos.size() + pdfs.size());
    for (const OfflineFileMap &row : videos)
        items.append(DesktopDownloadItem::fromRow(row, true));
    for (const OfflineFileMap &row : pdfs)
        items.append(DesktopDownloadItem::fromRow(row, false));
    return items;
}

QList<DesktopDownloadItem> filterItems(const QList<DesktopDownloadItem> &items, const QString &query)
{
    const QString needle = query.trimmed().toLower();
    if (needle.isEmpty())
        return items;
    QList<DesktopDownloadItem> kept;
    for (const DesktopDownloadItem &item : items) {
        // Each field is tested alone, so a query cannot match across the end of one field and the
        // start of the next.
        if (item.title.toLower().contains(needle) || item.course.toLower().contains(needle)
            || item.topic.toLower().contains(needle) || item.subTopic.toLower().contains(needle))
            kept.append(item);
    }
    return kept;
}

QList<DesktopDownloadCourse> courseGroups(const QList<DesktopDownloadItem> &items)
{
    // The course text is not normalised as topics are, so "Maths" and "Maths " make two folders.
    return groupItems<DesktopDownloadCourse>(items, [](const DesktopDownloadItem &item) { return item.course; });
}

QList<DesktopDownloadItem> newestFirst(QList<DesktopDownloadItem> items)
{
    sortNewestFirst(items);
    return items;
}

QString stateLabel(DownloadTaskState state)
{
    return DownloadTaskView::label(state);
}

int shownProgress(const DownloadTaskView &task)
{
    // A progress of -1 becomes 0 and 130 becomes 100, so the bar cannot be drawn past its track.
    return std::clamp(task.progress, 0, 100);
}

QString taskStatusLine(const DownloadTaskView &task)
{
    const int progress = shownProgress(task);
    const QString percent = progress >= 1 ? QString::number(progress) + QLatin1Char('%') : QString();
    return stateLabel(task.status) + QLatin1Char(' ') + percent + QStringLiteral(" - ") + task.packageTitle;
}

QString taskTitle(const DownloadTaskView &task)
{
    // A copy, because replace() changes the string it is called on.
    QString title = task.fileName;
    return title.replace(QLatin1Char('_'), QLatin1Char(' '));
}

QString videoPdfCounts(int videos, int pdfs)
{
    return QString::number(videos) + QStringLiteral(" videos - ") + QString::number(pdfs) + QStringLiteral(" PDFs");
}

} // namespace DesktopDownloads
