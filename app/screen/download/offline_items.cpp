/*
 * Turns the controller's saved-file rows into items and groups them into course, topic and
 * sub-topic folders, and holds the text and size rules the screens show. Rows pass through
 * _allItems, which fills absent values and sorts, then through _buildCourseSummaries, which groups
 * by course. A course groups its topics on first request, whereas a topic builds its sub-topics in
 * its constructor. Every order by time compares the stored modifiedMs values, so modifiedAt and
 * modifiedMs of an item must describe the same moment.
 */
#include "app/screen/download/offline_items.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <charconv>
#include <tuple>
#include <utility>
#include <vector>

namespace {

// The local epoch in ms, converted once: every local-time conversion makes the C library check the
// time-zone file again, which made a long library slow to open.
qint64 epochMs()
{
    // Set on the first call and kept for the process. It is rarely 0: in a zone two hours ahead of
    // UTC it is -7200000.
    static const qint64 ms = offlineEpoch().toMSecsSinceEpoch();
    return ms;
}

// Sorts newest first by a key taken once per element. Equal keys keep their order.
template <typename T, typename Key> void sortNewestFirst(QList<T> &list, Key key)
{
    if (list.size() < 2)
        return;
    // Pairs each key with its position, so the sort moves small pairs instead of whole items or
    // folders.
    std::vector<std::pair<qint64, qsizetype>> keyed;
    keyed.reserve(size_t(list.size()));
    for (qsizetype i = 0; i < list.size(); ++i)
        keyed.emplace_back(key(list.at(i)), i);
    // Strictly greater, together with the stable sort, is what keeps equal keys in their incoming
    // order.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    QList<T> sorted;
    sorted.reserve(list.size());
    // The positions refer to the old order, so the result is gathered in a second list before it
    // replaces the first.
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
    // An empty list and one with nothing later than the epoch both give the epoch, so a folder
    // always has a valid time.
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

// Groups by an exact value, in order of first appearance, newest folder first. Below a course most
// folders hold one value, so a few values are found by comparing and a table is made only past them:
// a table per folder was most of the cost of grouping a library of thousands of courses.
template <typename Folder> QList<Folder> groupBy(const QList<OfflineItem> &items, QString OfflineItem::*field)
{
    // With up to 8 groups each key is compared in turn. A ninth value still gets its group that
    // way; the next item then finds 9 groups, fills the table from them, and lookups go through it
    // from there on.
    constexpr qsizetype compared = 8;
    std::vector<QList<OfflineItem>> groups;
    QHash<QString, qsizetype> where;
    for (const OfflineItem &item : items) {
        const QString &key = item.*field;
        qsizetype at = -1;
        if (qsizetype(groups.size()) <= compared) {
            for (qsizetype i = 0; i < qsizetype(groups.size()) && at < 0; ++i) {
                // A group is created just before its first item is appended, so constFirst always
                // has an item to read.
                if (groups[size_t(i)].constFirst().*field == key)
                    at = i;
            }
        } else {
            if (where.isEmpty()) {
                for (qsizetype i = 0; i < qsizetype(groups.size()); ++i)
                    where.insert(groups[size_t(i)].constFirst().*field, i);
            }
            at = where.value(key, -1);
        }
        if (at < 0) {
            at = qsizetype(groups.size());
            groups.emplace_back();
            // An empty table means it is not in use yet; once filled it must learn each new group,
            // or a repeated value would open a second folder.
            if (!where.isEmpty())
                where.insert(key, at);
        }
        groups[size_t(at)].append(item);
    }
    QList<Folder> folders;
    folders.reserve(qsizetype(groups.size()));
    for (QList<OfflineItem> &group : groups) {
        // The key is copied out before the group is moved into the folder, as it lives inside the
        // group's first item.
        QString key = group.constFirst().*field;
        folders.append(Folder(std::move(key), std::move(group)));
    }
    // Folders of equal time stay in order of first appearance, because the sort is stable.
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
        // The path identifies a file, for instance when rows are kept after a delete, so a row
        // without one is dropped.
        if (row.path.isEmpty())
            continue;
        OfflineItem item;
        item.type = type;
        item.path = row.path;
        // The library's rows always carry these; a null text stands for an absent value.
        item.title = row.title.isNull() ? QFileInfo(row.path).fileName() : row.title;
        // Only null is replaced: an empty but non-null name is kept and forms a folder of its own.
        item.course = row.course.isNull() ? QString::fromLatin1(video ? "Video Course" : "PDF") : row.course;
        item.topic = row.topic.isNull() ? QStringLiteral("General") : row.topic;
        item.subTopic = row.subTopic.isNull() ? QStringLiteral("General") : row.subTopic;
        item.sizeLabel = row.size.isNull() ? QString(QLatin1String("")) : row.size;
        item.sizeMB = OfflineRules::_sizeToMb(item.sizeLabel);
        if (video)
            item.thumbnail = row.thumbnail;
        // Both time fields fall back together; an undated file therefore sorts below any file
        // dated after the epoch.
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
    // Set in the body because it needs the sorted items; tie fills the time and its ms from one
    // lookup.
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

// Derived by subtraction, which holds while OfflineItemType has just the two values.
int OfflineSubTopic::pdfCount() const
{
    return int(m_items.size()) - videoCount();
}

OfflineTopic::OfflineTopic(QString nameValue, QList<OfflineItem> itemList)
    : m_name(std::move(nameValue))
    , m_items(std::move(itemList))
    , m_subTopics(groupBy<OfflineSubTopic>(m_items, &OfflineItem::subTopic))
{
    // Unlike a sub-topic, a topic keeps its items in the order given; latestOf scans them all and
    // needs no sorting.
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
{
    // The topics are left ungrouped here, so building a course costs one pass over its items.
    std::tie(m_latest, m_latestMs) = latestOf(m_items);
}

const QList<OfflineTopic> &OfflineCourse::topics() const
{
    Topics &topics = *m_topics;
    // call_once lets copies on different threads ask at the same time and group only once. The
    // list belongs to the shared state, so the returned reference is valid only while a copy of
    // this course holds that state.
    std::call_once(topics.grouped, [&] { topics.list = groupBy<OfflineTopic>(m_items, &OfflineItem::topic); });
    return topics.list;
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

// Videos are appended first, so a video comes before a PDF with the same time.
QList<OfflineItem> OfflineRules::_allItems(const QList<OfflineFileMap> &videos, const QList<OfflineFileMap> &pdfs)
{
    QList<OfflineItem> items;
    items.reserve(videos.size() + pdfs.size());
    appendRows(items, videos, OfflineItemType::video);
    appendRows(items, pdfs, OfflineItemType::pdf);
    return sortedNewestFirst(std::move(items));
}

double OfflineRules::_sizeToMb(const std::optional<QString> &label)
{
    if (!label)
        return 0;
    // A label of ASCII whose digits and dots read as digits[.digits] is read here without Qt's text to
    // number machinery (most of the cost of listing a large library); any other label the general way.
    char number[32];
    qsizetype length = 0;
    int dots = 0;
    bool plain = true;
    bool gigabytes = false;
    QChar previous;
    // Collects digits and dots and skips other ASCII: "1.5 GB" leaves "1.5" with one dot and sets
    // gigabytes, giving 1.5 * 1024 = 1536.
    for (const QChar c : *label) {
        const char16_t u = c.unicode();
        if (u >= 0x80) {
            plain = false;
            break;
        }
        if ((u >= '0' && u <= '9') || u == '.') {
            // A number longer than the buffer is not cut short; the label goes the general way
            // instead.
            if (length == qsizetype(sizeof number)) {
                plain = false;
                break;
            }
            dots += u == '.';
            number[length++] = char(u);
        }
        // The G must stand directly before the B, in either case, which matches the "GB" search of
        // the general way.
        if ((u == 'B' || u == 'b') && (previous == QLatin1Char('G') || previous == QLatin1Char('g')))
            gigabytes = true;
        previous = c;
    }
    // Labels with two dots, or a dot at either end, are left to the general way.
    if (plain && length > 0 && dots <= 1 && number[0] != '.' && number[length - 1] != '.') {
        double value = 0;
        const auto [end, error] = std::from_chars(number, number + length, value, std::chars_format::fixed);
        if (error == std::errc() && end == number + length)
            return gigabytes ? value * 1024 : value;
    }
    // Plain ASCII without a digit or dot, including an empty label, has no number to read.
    if (plain && length == 0)
        return 0;
    if (label->trimmed().isEmpty())
        return 0;
    const QString upper = label->toUpper();
    QString digits;
    for (const QChar c : upper) {
        if (c.isDigit() || c == QLatin1Char('.'))
            digits.append(c);
    }
    bool ok = false;
    const double value = digits.toDouble(&ok);
    if (!ok)
        return 0;
    return upper.contains(QLatin1String("GB")) ? value * 1024 : value;
}

// The unit is chosen before rounding: 1536 gives "1.5 GB", while 1023.6 stays below the limit and
// gives "1024 MB".
QString OfflineRules::_formatSize(double megabytes)
{
    if (megabytes >= 1024)
        return QString::number(megabytes / 1024, 'f', 1) + QStringLiteral(" GB");
    return QString::number(qRound64(megabytes)) + QStringLiteral(" MB");
}

// For display only, since different raw names can give the same text. "Unit_1.mp4" becomes "Unit
// 1"; the endings are removed wherever they occur, but only in lower case.
QString OfflineRules::_cleanName(const QString &text)
{
    QString out = text;
    out.replace(QLatin1Char('_'), QLatin1Char(' '));
    out.remove(QStringLiteral(".mp4"));
    out.remove(QStringLiteral(".pdf"));
    return out.trimmed();
}

// The sub-topic is not searched. The query is not trimmed, so spaces count, and matches keep their
// incoming order.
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

// Running downloads take precedence: with one active task and two issues, only the active one is
// mentioned.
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
    // Clamped for display, so a progress of 130 reads as 100%.
    const int p = std::clamp(task.progress, 0, 100);
    return label + QLatin1Char(' ') + (p >= 1 ? QString::number(p) + QLatin1Char('%') : QString());
}
