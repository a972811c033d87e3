#include "app/screen/download/offline_items.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <tuple>
#include <utility>
#include <vector>

namespace {

// The local epoch in ms, converted once: every local-time conversion makes the C library check the
// time-zone file again, which made a long library slow to open.
qint64 epochMs()
{
    static const qint64 ms = offlineEpoch().toMSecsSinceEpoch();
    return ms;
}

// Sorts newest first by a key taken once per element. Equal keys keep their order.
template <typename T, typename Key> void sortNewestFirst(QList<T> &list, Key key)
{
    std::vector<std::pair<qint64, qsizetype>> keyed;
    keyed.reserve(size_t(list.size()));
    for (qsizetype i = 0; i < list.size(); ++i)
        keyed.emplace_back(key(list.at(i)), i);
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    QList<T> sorted;
    sorted.reserve(list.size());
    for (const auto &[time, index] : keyed)
        sorted.append(std::move(list[index]));
    list = std::move(sorted);
}

// The newest time of the items (the epoch when none is later), with its ms.
std::pair<QDateTime, qint64> latestOf(const QList<OfflineItem> &items)
{
    const OfflineItem *latest = nullptr;
    for (const OfflineItem &item : items) {
        if (!latest || item.modifiedMs > latest->modifiedMs)
            latest = &item;
    }
    if (!latest || latest->modifiedMs <= epochMs())
        return { offlineEpoch(), epochMs() };
    return { latest->modifiedAt, latest->modifiedMs };
}

double sizeOf(const QList<OfflineItem> &items)
{
    double total = 0;
    for (const OfflineItem &item : items)
        total += item.sizeMB;
    return total;
}

int videosOf(const QList<OfflineItem> &items)
{
    return int(std::count_if(
        items.begin(), items.end(), [](const OfflineItem &item) { return item.type == OfflineItemType::video; }));
}

// Groups by an exact value, in order of first appearance.
template <typename Folder> QList<Folder> groupBy(const QList<OfflineItem> &items, QString OfflineItem::*field)
{
    QStringList order;
    QHash<QString, QList<OfflineItem>> groups;
    for (const OfflineItem &item : items) {
        const QString &key = item.*field;
        if (!groups.contains(key))
            order.append(key);
        groups[key].append(item);
    }
    QList<Folder> folders;
    for (const QString &key : order)
        folders.append(Folder(key, groups.value(key)));
    sortNewestFirst(folders, [](const Folder &folder) { return folder.latestMs(); });
    return folders;
}

QList<OfflineItem> sortedNewestFirst(QList<OfflineItem> items)
{
    sortNewestFirst(items, [](const OfflineItem &item) { return item.modifiedMs; });
    return items;
}

void appendRows(QList<OfflineItem> &out, const QList<OfflineFileMap> &rows, OfflineItemType type)
{
    const bool video = type == OfflineItemType::video;
    for (const OfflineFileMap &row : rows) {
        if (row.path.isEmpty())
            continue;
        OfflineItem item;
        item.type = type;
        item.path = row.path;
        // The library's rows always carry these; a null text stands for an absent value.
        item.title = row.title.isNull() ? QFileInfo(row.path).fileName() : row.title;
        item.course = row.course.isNull() ? QString::fromLatin1(video ? "Video Course" : "PDF") : row.course;
        item.topic = row.topic.isNull() ? QStringLiteral("General") : row.topic;
        item.subTopic = row.subTopic.isNull() ? QStringLiteral("General") : row.subTopic;
        item.sizeLabel = row.size.isNull() ? QString(QLatin1String("")) : row.size;
        item.sizeMB = OfflineRules::_sizeToMb(item.sizeLabel);
        if (video)
            item.thumbnail = row.thumbnail;
        item.modifiedAt = row.modifiedAt.isValid() ? row.modifiedAt : offlineEpoch();
        item.modifiedMs = row.modifiedAt.isValid() ? row.modifiedAt.toMSecsSinceEpoch() : epochMs();
        out.append(item);
    }
}

} // namespace

QDateTime offlineEpoch()
{
    return QDateTime(QDate(1970, 1, 1), QTime(0, 0), Qt::LocalTime);
}

OfflineSubTopic::OfflineSubTopic(QString nameValue, QList<OfflineItem> itemList)
    : m_name(std::move(nameValue))
    , m_items(sortedNewestFirst(std::move(itemList)))
{
    std::tie(m_latest, m_latestMs) = latestOf(m_items);
}

QDateTime OfflineSubTopic::latestModified() const
{
    return m_latest;
}

double OfflineSubTopic::sizeMB() const
{
    return sizeOf(m_items);
}

int OfflineSubTopic::videoCount() const
{
    return videosOf(m_items);
}

int OfflineSubTopic::pdfCount() const
{
    return int(m_items.size()) - videoCount();
}

OfflineTopic::OfflineTopic(QString nameValue, QList<OfflineItem> itemList)
    : m_name(std::move(nameValue))
    , m_items(std::move(itemList))
    , m_subTopics(groupBy<OfflineSubTopic>(m_items, &OfflineItem::subTopic))
{
    std::tie(m_latest, m_latestMs) = latestOf(m_items);
}

QDateTime OfflineTopic::latestModified() const
{
    return m_latest;
}

int OfflineTopic::videoCount() const
{
    return videosOf(m_items);
}

int OfflineTopic::pdfCount() const
{
    return int(m_items.size()) - videoCount();
}

OfflineCourse::OfflineCourse(QString nameValue, QList<OfflineItem> itemList)
    : m_name(std::move(nameValue))
    , m_items(std::move(itemList))
    , m_topics(groupBy<OfflineTopic>(m_items, &OfflineItem::topic))
{
    std::tie(m_latest, m_latestMs) = latestOf(m_items);
}

QDateTime OfflineCourse::latestModified() const
{
    return m_latest;
}

double OfflineCourse::sizeMB() const
{
    return sizeOf(m_items);
}

int OfflineCourse::videoCount() const
{
    return videosOf(m_items);
}

int OfflineCourse::pdfCount() const
{
    return int(m_items.size()) - videoCount();
}

QList<OfflineItem> OfflineRules::_allItems(const QList<OfflineFileMap> &videos, const QList<OfflineFileMap> &pdfs)
{
    QList<OfflineItem> items;
    appendRows(items, videos, OfflineItemType::video);
    appendRows(items, pdfs, OfflineItemType::pdf);
    return sortedNewestFirst(std::move(items));
}

double OfflineRules::_sizeToMb(const std::optional<QString> &label)
{
    if (!label || label->trimmed().isEmpty())
        return 0;
    const QString upper = label->toUpper();
    QString number;
    for (const QChar c : upper) {
        if (c.isDigit() || c == QLatin1Char('.'))
            number.append(c);
    }
    bool ok = false;
    const double value = number.toDouble(&ok);
    if (!ok)
        return 0;
    return upper.contains(QLatin1String("GB")) ? value * 1024 : value;
}

QString OfflineRules::_formatSize(double megabytes)
{
    if (megabytes >= 1024)
        return QString::number(megabytes / 1024, 'f', 1) + QStringLiteral(" GB");
    return QString::number(qRound64(megabytes)) + QStringLiteral(" MB");
}

QString OfflineRules::_cleanName(const QString &text)
{
    QString out = text;
    out.replace(QLatin1Char('_'), QLatin1Char(' '));
    out.remove(QStringLiteral(".mp4"));
    out.remove(QStringLiteral(".pdf"));
    return out.trimmed();
}

QList<OfflineItem> OfflineRules::_filterItems(const QList<OfflineItem> &items, const QString &query)
{
    const QString q = query.toLower();
    if (q.isEmpty())
        return items;
    QList<OfflineItem> out;
    for (const OfflineItem &item : items) {
        if (item.title.toLower().contains(q) || item.course.toLower().contains(q) || item.topic.toLower().contains(q))
            out.append(item);
    }
    return out;
}

QList<OfflineCourse> OfflineRules::_buildCourseSummaries(const QList<OfflineItem> &items)
{
    return groupBy<OfflineCourse>(items, &OfflineItem::course);
}

QString OfflineRules::taskLabel(DownloadTaskState state)
{
    return DownloadTaskView::label(state);
}

int OfflineRules::activeCount(const QList<DownloadTaskView> &tasks)
{
    return int(std::count_if(
        tasks.begin(), tasks.end(), [](const DownloadTaskView &t) { return DownloadTaskView::isActive(t.status); }));
}

int OfflineRules::issueCount(const QList<DownloadTaskView> &tasks)
{
    return int(std::count_if(
        tasks.begin(), tasks.end(), [](const DownloadTaskView &t) { return DownloadTaskView::isIssue(t.status); }));
}

QString OfflineRules::storageSubtitle(const QList<DownloadTaskView> &tasks)
{
    if (const int active = activeCount(tasks); active > 0)
        return QString::number(active) + QStringLiteral(" download running");
    if (const int issues = issueCount(tasks); issues > 0)
        return QString::number(issues) + QStringLiteral(" download needs attention");
    return QStringLiteral("Course folders, topics and saved files");
}

QString OfflineRules::taskStatusLine(const DownloadTaskView &task)
{
    const QString label = taskLabel(task.status);
    if (!DownloadTaskView::isActive(task.status))
        return label;
    const int p = std::clamp(task.progress, 0, 100);
    return label + QLatin1Char(' ') + (p >= 1 ? QString::number(p) + QLatin1Char('%') : QString());
}
