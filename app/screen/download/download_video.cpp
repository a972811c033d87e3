/*
 * Shows the offline library as a fixed frame whose header and list are remade from the downloads
 * controller's watched values. A change in a value runs _rebuild, which regroups the library if
 * its lists differ, replaces the header and hands over to _buildSelectedList. That method fills
 * one of three shown lists for the current tab, and _buildRow turns its entries into cards on
 * demand. Typing in the search field remakes the list alone. Between a download's end and its file
 * being listed, its path waits in m_settling, which must be updated before the page is rebuilt.
 */
#include "app/screen/download/download_video.h"

#include "app/screen/common/phone_parts.h"
#include "app/screen/download/offline_folders.h"
#include "app/screen/download/offline_parts.h"
#include "app/screen/common/home_style.h"
#include "app/screen/paid_courses/learn_widgets.h"
#include "app/screen/paid_courses/learn_widgets_tap.h"
#include "app/theme/app_color.h"
#include "app/theme/home_scale.h"
#include "app/theme/phone_palette.h"
#include "app/widget/deferred_retry.h"
#include "app/widget/plain_accessibility.h"
#include "app/widget/kit/label.h"
#include "app/widget/kit/looping_phase.h"
#include "app/widget/kit/wrap_layout.h"
#include "app/widget/lazy_column.h"
#include "app/widget/loading_state.h"
#include "platform/navigation/navigator.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVariantAnimation>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

using namespace OfflineParts;
using namespace OfflineRules;

namespace {

// One tab of the bar: icon and label, navy when selected, with a count badge above 0.
class TabButton : public QAbstractButton
{
public:
    // The count and the selected state are fixed for the button's life. A click changes neither of
    // them: the page reacts by building a new bar with new buttons.
    TabButton(const KitIcon &icon, const QString &label, int count, bool selected)
        : m_icon(icon)
        , m_label(label)
        , m_count(count)
        , m_selected(selected)
    {
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(42);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // The label and badge are painted by hand, so a screen reader gets them from this name: a
        // count of 3 on "Issues" reads "Issues 3", and a count of 0 leaves the bare label.
        setAccessibleName(count > 0 ? label + QLatin1Char(' ') + QString::number(count) : label);
        setCheckable(false);
    }

protected:
    // Paints icon, label and badge as one centred group. The widths are added up first to find the
    // left edge, then x moves right past each part as it is drawn.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(2, 2, -2, -2);
        if (m_selected) {
            QPainterPath shape;
            shape.addRoundedRect(box, 12, 12);
            painter.fillPath(shape, navy);
        }
        const QColor ink = m_selected ? QColor(Qt::white) : AppColor::textMutedColor(this);
        const KitTextStyle style = homeFont(m_selected ? 700 : 500, ink, 12.5);
        const QFontMetricsF metrics(style.font());
        const qreal iconSize = 17;
        const qreal textWidth = metrics.horizontalAdvance(m_label);
        // The width is measured with the label's font although the number is drawn smaller, which
        // leaves it some room. The minimum of 18 equals the badge's height, so a single digit sits
        // in a full circle and longer numbers stretch it to a pill.
        const qreal badgeWidth = m_count > 0 ? std::max<qreal>(18, metrics.horizontalAdvance(badgeText()) + 10) : 0;
        // The gap of 5 counts only with a badge, or a tab without one would sit off centre. With a
        // label 40 wide and a badge of 18 the total is 17 + 6 + 40 + 5 + 18 = 86, so in a box
        // centred at 60 the icon starts at 17.
        const qreal total = iconSize + 6 + textWidth + (badgeWidth > 0 ? 5 + badgeWidth : 0);
        qreal x = box.center().x() - total / 2;
        const qreal cy = box.center().y();
        m_icon.paint(painter, QRectF(x, cy - iconSize / 2, iconSize, iconSize), iconSize, ink);
        x += iconSize + 6;
        painter.setFont(style.font());
        painter.setPen(ink);
        // The extra unit of width keeps rounding in the measured advance from clipping the last
        // letter.
        painter.drawText(QRectF(x, box.top(), textWidth + 1, box.height()), Qt::AlignVCenter | Qt::AlignLeft, m_label);
        x += textWidth + 5;
        if (m_count > 0) {
            const QRectF badge(x, cy - 9, badgeWidth, 18);
            painter.setPen(Qt::NoPen);
            painter.setBrush(m_selected ? QColor(Qt::white) : AppColor::softTint(this, navy, 0.3));
            painter.drawRoundedRect(badge, 9, 9);
            // The number must contrast with the badge's own fill, not the tab's: navy on the white
            // badge of a selected tab, white on the tint in a dark theme, navy on the tint in a
            // light one.
            painter.setPen(m_selected ? navy : (AppColor::isDark(this) ? QColor(Qt::white) : navy));
            painter.setFont(homeFont(700, navy, 10.5).font());
            painter.drawText(badge, Qt::AlignCenter, badgeText());
        }
    }

private:
    QString badgeText() const { return QString::number(m_count); }

    KitIcon m_icon;
    QString m_label;
    int m_count;
    bool m_selected;
};

// The navy gradient card behind the storage figures.
class GradientCard : public QWidget
{
public:
    GradientCard() { setAttribute(Qt::WA_StyledBackground, false); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QLinearGradient gradient(rect().topLeft(), rect().bottomRight());
        gradient.setColorAt(0, PhonePalette::brandDeep);
        gradient.setColorAt(1, PhonePalette::brand);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 18, 18);
        painter.fillPath(shape, gradient);
    }
};

// A thin bar filled to a fraction, or running back and forth while the fraction is unknown.
class TaskBar : public QWidget
{
public:
    // The fraction is set once; new progress is shown by building a new bar. An absent fraction
    // means unknown, which differs from 0.0: the first gives a moving bar, the second a still,
    // empty one.
    TaskBar(std::optional<double> fraction, const QColor &color)
        : m_fraction(fraction)
        , m_color(color)
    {
        setFixedHeight(4);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setAccessibleName(fraction ? QStringLiteral("%1 %").arg(qRound(*fraction * 100)) : QStringLiteral("busy"));
        // The animation runs just for an unknown fraction, so a bar with a known one repaints on
        // no timer of its own. The loop is handed this widget, whose m_phase the callback writes.
        if (!fraction) {
            kitLoopingPhase(this, 2000, [this](qreal phase) {
                m_phase = phase;
                update();
            })->start();
        }
    }
    bool indeterminate() const { return !m_fraction; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        QColor track = m_color;
        // The track is the bar's own colour at low opacity, so it follows the red of a failed task
        // without a second colour being passed in.
        track.setAlphaF(0.15f);
        painter.setBrush(track);
        painter.drawRoundedRect(QRectF(rect()), 2, 2);
        painter.setBrush(m_color);
        if (m_fraction) {
            // The clamp keeps a fraction outside 0 to 1 from drawing a negative width or running
            // past the track.
            painter.drawRoundedRect(QRectF(0, 0, width() * std::clamp(*m_fraction, 0.0, 1.0), height()), 2, 2);
        } else if (width() > 0) {
            // The sweep begins with the bar at the start of the track, so its first frame is not empty.
            const qreal w = width() * 0.3;
            // The bar travels the track's width plus its own, so it leaves fully on the right
            // before it enters again from the left. For a width of 100, w is 30 and travel 130:
            // phase 0 puts the left edge at 0, phase 0.5 puts it at 65, and near phase 0.77 it
            // wraps from 100 to -30.
            const qreal travel = width() + w;
            painter.drawRoundedRect(QRectF(travel * std::fmod(m_phase + w / travel, 1.0) - w, 0, w, height()), 2, 2);
        }
    }

private:
    std::optional<double> m_fraction;
    QColor m_color;
    qreal m_phase = 0;
};

// The pill comes back without a parent; the layout it is added to takes it over. Its style rule
// selects by object name so that the translucent background does not repeat on the two labels
// inside.
QWidget *metricPill(const QString &count, const QString &size)
{
    auto *pill = new QWidget;
    pill->setObjectName(QStringLiteral("offlineMetricPill"));
    pill->setAttribute(Qt::WA_StyledBackground);
    pill->setStyleSheet(
        QStringLiteral("#offlineMetricPill { background: rgba(255,255,255,0.14); border-radius: 12px; }"));
    auto *layout = new QHBoxLayout(pill);
    layout->setContentsMargins(10, 6, 10, 6);
    layout->addWidget(text(count, 600, Qt::white, 12));
    layout->addStretch(1);
    layout->addWidget(text(size, 700, Qt::white, 12));
    return pill;
}

} // namespace

// Builds the parts that stay for the page's life, then subscribes to the controller and fills
// them. When no controller is found the page still works as an empty library, which is why the
// other methods test m_controller before they read it.
DownloadVideo::DownloadVideo(bool showBackButton, QWidget *parent)
    : QWidget(parent)
    , showBack(showBackButton)
    , m_controller(DownloadsController::find())
{
    setObjectName(QStringLiteral("DownloadVideo"));
    setAccessibleName(QStringLiteral("Downloads"));
    dressScreen(this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(
        new LearnAppBar(QStringLiteral("Downloads"), QStringLiteral("Watch and read offline"), {}, {}, showBack));

    auto *headerHolder = new QWidget;
    // This column holds the one widget that _rebuild swaps out, so the header can be replaced
    // without disturbing the search field or the list below it.
    m_headerColumn = new QVBoxLayout(headerHolder);
    m_headerColumn->setContentsMargins(16, 14, 16, 0);
    m_headerColumn->setSpacing(12);
    layout->addWidget(headerHolder);

    m_searchBox = new QWidget;
    auto *searchRow = new QHBoxLayout(m_searchBox);
    searchRow->setContentsMargins(16, 10, 16, 6);
    m_search = new QLineEdit;
    m_search->setObjectName(QStringLiteral("offlineSearch"));
    m_search->setPlaceholderText(QStringLiteral("Search downloaded course, topic or file"));
    m_search->setAccessibleName(QStringLiteral("Search downloaded course, topic or file"));
    QAction *magnifier
        = m_search->addAction(KitIcon(IconName::search).toQIcon(AppColor::textMutedColor(), 20), QLineEdit::LeadingPosition);
    // The magnifier only shows what the field is for; the toolkit makes it a button.
    for (QObject *shown : magnifier->associatedObjects()) {
        // The action's associated objects include the line edit itself as well as the icon's
        // button. The field is left out here, or it would lose its role as a text input for screen
        // readers.
        if (auto *icon = qobject_cast<QWidget *>(shown); icon && icon != m_search)
            presentAs(icon, QAccessible::Graphic);
    }
    // The close button shows only while the trimmed query is non-empty.
    QAction *clear = m_search->addAction(
        KitIcon(IconName::close).toQIcon(AppColor::textMutedColor(), 20), QLineEdit::TrailingPosition);
    clear->setObjectName(QStringLiteral("offlineSearchClear"));
    clear->setToolTip(QStringLiteral("Clear search"));
    clear->setVisible(false);
    // Clearing the field emits textChanged, so the handler below resets the query, hides this
    // button and refreshes the list; nothing more is needed here.
    connect(clear, &QAction::triggered, this, [this] { m_search->clear(); });
    connect(m_search, &QLineEdit::textChanged, this, [this, clear](const QString &value) {
        // Trimming means that "  algebra " searches for "algebra", and a field holding nothing but
        // spaces counts as no search and shows the full list.
        m_query = value.trimmed();
        clear->setVisible(!m_query.isEmpty());
        _buildSelectedList();
    });
    searchRow->addWidget(m_search);
    layout->addWidget(m_searchBox);

    m_list = listArea(&m_listColumn);
    m_list->setObjectName(QStringLiteral("offlineList"));
    // The rows ask for a card by index when they need one, so _buildRow reads the shown lists at
    // that later time, not when the list is set up.
    m_rows = lazyRows(m_listColumn, [this](int index) { return _buildRow(index); });
    // Out of the list while it is empty: it waits under the screen, never parentless.
    m_rows->setParent(this);
    m_rows->hide();
    layout->addWidget(m_list, 1);
    QPointer<DownloadVideo> self(this);
    // The page may be gone by the time a pull is handled, so the callback checks a guarded
    // pointer. Awaiting the refresh ties the end of the pull to the end of the loads.
    m_puller = new PullToRefresh(m_list, this, [self]() -> QCoro::Task<> {
        if (self) {
            auto refreshTask = self->_refresh();
            co_await std::move(refreshTask);
        }
    });

    if (m_controller) {
        const auto rebuild = [this] { _rebuild(); };
        m_controller->downloadedFiles.watch(this, [this] {
            // This must come before the rebuild, because the storage card adds m_settling to the
            // listed files. With 5 files listed and 1 settling it shows 6; once that file is
            // listed the sum is 6 + 0, where the reverse order would give 6 + 1.
            _noteFiles();
            _rebuild();
        });
        m_controller->allDownloadedPdfs.watch(this, rebuild);
        m_controller->downloadTasks.watch(this, [this] {
            // Settling paths are noted first so that the rebuild already counts a download that
            // has just finished and shows the loading state instead of an empty library.
            _noteTasks();
            _rebuild();
        });
        m_controller->isLoading.watch(this, [this] {
            _noteLoading();
            _rebuild();
        });
        m_controller->videoStorageMB.watch(this, rebuild);
        m_controller->pdfStorageMB.watch(this, rebuild);
        // Records the downloads that are already running when the page is made, so that their end
        // is noticed later. No earlier running set exists at this point, so this call settles
        // nothing.
        _noteTasks();
    }
    _rebuild();
}

// Compares the current task list with the paths that were running at the last call, and moves
// those that have ended into m_settling. It must see each change of the list, since the comparison
// reaches back one call only.
void DownloadVideo::_noteTasks()
{
    QSet<QString> listed;
    QSet<QString> running;
    QSet<QString> complete;
    for (const DownloadTaskView &task : m_controller->downloadTasks()) {
        listed.insert(task.filePath);
        if (DownloadTaskView::isActive(task.status))
            running.insert(task.filePath);
        else if (task.status == DownloadTaskState::complete)
            complete.insert(task.filePath);
    }
    // A download seen running that left the list, or stays in it as complete, has finished.
    for (const QString &path : std::as_const(m_runningPaths)) {
        // Suppose a and b were running, and now a is off the list while b is on it as failed: a
        // starts settling, b does not. An empty path is skipped because it names no file that the
        // library could later list.
        if ((!listed.contains(path) || complete.contains(path)) && !path.isEmpty()) {
            m_settling.insert(path);
            // A load already under way may have read the library before this file was there, so
            // its answer must not count. Resetting the flag makes the page wait for a load that
            // begins after this moment.
            m_settleLoadBegun = false;
        }
    }
    m_runningPaths = running;
}

// A listed file has settled. The match is by exact path, so a task's filePath and the library's
// path must be spelled the same for this to take effect.
void DownloadVideo::_noteFiles()
{
    for (const OfflineFileMap &file : m_controller->downloadedFiles())
        m_settling.remove(file.path);
}

void DownloadVideo::_noteLoading()
{
    if (m_controller->isLoading()) {
        // The flag is taken when a load starts: it is set if something is settling by then. If a
        // path settles midway, _noteTasks lowers the flag again, so the end of that load leaves
        // m_settling alone and the next full load clears it.
        m_settleLoadBegun = !m_settling.isEmpty();
    } else if (m_settleLoadBegun) {
        // A load that began after the downloads finished has answered: what it lists is the library.
        m_settling.clear();
        m_settleLoadBegun = false;
    }
}

void DownloadVideo::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A page can be shown many times, for instance when the user comes back to it, but the first
    // load belongs to the first showing. Later reloads come from a pull or from a course screen.
    if (m_started)
        return;
    m_started = true;
    // The returned task is dropped on purpose of the flow here: a QCoro task starts at once and
    // runs on without its handle.
    _refresh();
}

QCoro::Task<> DownloadVideo::_refresh()
{
    // The controller is copied into the coroutine, which does not touch the page again after its
    // first wait. The loads can therefore finish even if the page is destroyed meanwhile.
    QPointer<DownloadsController> controller = m_controller;
    if (!controller)
        co_return;
    // All six start before any is awaited; a failing load does not stop the others.
    std::vector<QCoro::Task<>> loads;
    loads.push_back(controller->loadDownloadedFiles());
    loads.push_back(controller->loadAllDownloadedPdfs());
    loads.push_back(controller->loadCourses());
    loads.push_back(controller->loadCoursesWithPdfs());
    loads.push_back(controller->calculateStorageUsed());
    loads.push_back(controller->refreshDownloadTasks());
    for (QCoro::Task<> &load : loads) {
        try {
            // A load's exception surfaces here, at its own await. Catching it inside the loop lets
            // the remaining loads still be awaited and their errors logged one by one.
            co_await std::move(load);
        } catch (const std::exception &error) {
            qDebug().noquote() << "[DownloadVideo] a load failed:" << error.what();
        }
    }
}

void DownloadVideo::selectTab(int tab)
{
    // The bounds rely on courses being the lowest tab value and issues the highest. Choosing the
    // current tab again returns early, which spares a rebuild that would show the same thing.
    if (tab < courses || tab > issues || tab == m_tab)
        return;
    m_tab = tab;
    _rebuild();
}

void DownloadVideo::_rebuild()
{
    if (m_header) {
        // The change that leads here may come from a button inside this header, such as a retry,
        // so the old header is deleted later and not while its handler may still run. Hiding it at
        // once keeps it from showing beside the new one.
        m_header->hide();
        m_header->deleteLater();
    }
    // The library is merged and grouped again only when its lists changed: a download's progress or a
    // new storage figure rebuilds the header and the list from the folders already made.
    const QList<OfflineFileMap> files = m_controller ? m_controller->downloadedFiles() : QList<OfflineFileMap>();
    const QList<OfflineFileMap> pdfs = m_controller ? m_controller->allDownloadedPdfs() : QList<OfflineFileMap>();
    // (Before the first grouping both kept lists are empty, as is what was made from them.)
    if (!files.isSharedWith(m_groupedFiles) || !pdfs.isSharedWith(m_groupedPdfs)) {
        // Keeping these copies is what makes the test above work: it compares shared storage, not
        // contents, and a controller list that is modified while shared moves to new storage. A
        // fresh list with equal contents is merely grouped again.
        m_groupedFiles = files;
        m_groupedPdfs = pdfs;
        m_allItems = _allItems(files, pdfs);
        // The grouping reads the merged items, so it has to follow the merge.
        m_allCourses = _buildCourseSummaries(m_allItems);
    }
    m_header = column({ _buildStorageBar(), _buildDownloadActivity(), _buildTabs() }, 12);
    m_headerColumn->addWidget(m_header);
    // Failed tasks are not filtered by the query, so the field is hidden on that tab. The typed
    // text stays and applies again when another tab is chosen.
    m_searchBox->setVisible(m_tab != issues);
    _buildSelectedList();
}

QWidget *DownloadVideo::_buildStorageBar()
{
    auto *card = new GradientCard;
    card->setObjectName(QStringLiteral("offlineStorageBar"));
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->setSpacing(12);
    const QList<DownloadTaskView> tasks = m_controller ? m_controller->downloadTasks() : QList<DownloadTaskView>();
    const double video = m_controller ? m_controller->videoStorageMB() : 0;
    const double pdf = m_controller ? m_controller->pdfStorageMB() : 0;
    auto *top = new QHBoxLayout;
    top->setSpacing(12);
    top->addWidget(LearnParts::glyph(IconName::offlinePin, 36, 26, Qt::white));
    auto *subtitle = text(storageSubtitle(tasks), 400, QColor(255, 255, 255, 200), 12, 2);
    subtitle->setObjectName(QStringLiteral("offlineStorageSubtitle"));
    top->addWidget(column({ text(QStringLiteral("Offline Library"), 700, Qt::white, 16), subtitle }), 1);
    auto *total = text(_formatSize(video + pdf), 800, Qt::white, 18);
    total->setObjectName(QStringLiteral("offlineStorageTotal"));
    total->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto *stored = text(QStringLiteral("stored"), 400, QColor(255, 255, 255, 200), 11);
    stored->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    top->addWidget(column({ total, stored }));
    layout->addLayout(top);
    // A finished download counts before the library lists it.
    const int videos = m_controller ? int(m_controller->downloadedFiles().size() + m_settling.size()) : 0;
    const int pdfs = m_controller ? int(m_controller->allDownloadedPdfs().size()) : 0;
    auto *pills = new QHBoxLayout;
    pills->setSpacing(10);
    pills->addWidget(metricPill(QString::number(videos) + QStringLiteral(" videos"), _formatSize(video)), 1);
    pills->addWidget(metricPill(QString::number(pdfs) + QStringLiteral(" PDFs"), _formatSize(pdf)), 1);
    layout->addLayout(pills);
    return card;
}

QWidget *DownloadVideo::_buildDownloadActivity()
{
    QList<DownloadTaskView> shown;
    if (m_controller) {
        for (const DownloadTaskView &task : m_controller->downloadTasks()) {
            // Running and failed tasks share the limit in the controller's order, so a task past
            // it gets no row here. Failed ones can still be found under Issues.
            if (task.status != DownloadTaskState::complete && shown.size() < activityLimit)
                shown.append(task);
        }
    }
    if (shown.isEmpty()) {
        // The header column is built from a fixed list of three widgets, so an idle page gets a
        // hidden, zero-height one here and not a null pointer.
        auto *none = new QWidget;
        none->setFixedHeight(0);
        none->hide();
        return none;
    }
    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    layout->addWidget(
        LearnParts::row({ LearnParts::glyph(IconName::downloading, 22, 20, ink()),
                            text(QStringLiteral("Download Activity"), 700, AppColor::textPrimaryColor(), 14) },
            8));
    for (const DownloadTaskView &task : shown)
        layout->addWidget(_buildTaskRow(task));
    QWidget *card = offlineCard(content, {}, QStringLiteral("offlineActivity"));
    return card;
}

QWidget *DownloadVideo::_buildTaskRow(const DownloadTaskView &task)
{
    const bool issue = DownloadTaskView::isIssue(task.status);
    const bool active = DownloadTaskView::isActive(task.status);
    const QColor color = issue ? red : ink();
    const int p = std::clamp(task.progress, 0, 100);
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("offlineTaskRow"));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    layout->addWidget(iconTile(issue ? KitIcon(IconName::error, true) : KitIcon(IconName::downloading), color, 40));
    auto *status = text(taskStatusLine(task), 600, color, 11.5);
    status->setObjectName(QStringLiteral("offlineTaskStatus"));
    // An active task at 0 has no progress to show yet, so its bar sweeps. At 45 it is filled to
    // 0.45, and a task that is no longer active keeps a still bar even at 0. A negative progress
    // was clamped to 0 above and is treated alike.
    const std::optional<double> fraction = active && p == 0 ? std::nullopt : std::optional<double>(p / 100.0);
    auto *bar = new TaskBar(fraction, color);
    bar->setObjectName(QStringLiteral("offlineTaskBar"));
    layout->addWidget(
        column({ text(_cleanName(task.fileName), 600, AppColor::textPrimaryColor(), 13), status, bar }, 4), 1);
    QPointer<DownloadsController> controller = m_controller;
    if (active) {
        layout->addWidget(roundAction(
            IconName::close, ink(), QStringLiteral("Cancel download"),
            [controller, task] {
                // The button may be pressed after the controller has gone, so the guarded pointer
                // is tested at the click. The task is held by value, as the list it came from
                // changes with progress.
                if (controller)
                    controller->cancelDownload(task);
            },
            QStringLiteral("offlineTaskCancel")));
    } else {
        layout->addWidget(roundAction(
            IconName::refresh, color, QStringLiteral("Retry download"),
            afterClick(controller, [controller, task] { controller->retryDownload(task); }),
            QStringLiteral("offlineTaskRetry")));
    }
    return row;
}

QWidget *DownloadVideo::_buildTabs()
{
    const QList<DownloadTaskView> tasks = m_controller ? m_controller->downloadTasks() : QList<DownloadTaskView>();
    // The badges count the whole library, whatever the search holds, which is why typing need not
    // rebuild the header. Recent is capped at the same limit as its list, so its badge does not
    // promise more cards than the tab shows.
    const int counts[3] = { int(m_allCourses.size()), int(std::min<qsizetype>(m_allItems.size(), recentLimit)),
        issueCount(tasks) };
    const KitIcon icons[3] = { IconName::folder, IconName::schedule, IconName::error };
    const char *labels[3] = { "Courses", "Recent", "Issues" };
    auto *bar = new LearnCardBox(14);
    bar->setObjectName(QStringLiteral("offlineTabs"));
    auto *layout = new QHBoxLayout(bar);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(2);
    for (int i = 0; i < 3; ++i) {
        // The loop index doubles as the tab number for the selected state, the object name and
        // selectTab, so the three arrays above must keep the order courses, recent, issues.
        auto *tab = new TabButton(icons[i], QString::fromLatin1(labels[i]), counts[i], i == m_tab);
        tab->setObjectName(QStringLiteral("offlineTab%1").arg(i));
        QPointer<DownloadVideo> self(this);
        connect(tab, &QAbstractButton::clicked, this, [self, i] {
            if (self)
                // A new tab rebuilds the bar that holds this button: leave its handler first.
                QTimer::singleShot(0, self, [self, i] {
                    if (self)
                        self->selectTab(i);
                });
        });
        layout->addWidget(tab, 1);
    }
    return bar;
}

// Empties the list column, picks the entries for the current tab and search, and lays out rows, a
// loading state or an empty state. It is called directly on each edit of the search text and at
// the end of every _rebuild.
void DownloadVideo::_buildSelectedList()
{
    const int scroll = m_list->verticalScrollBar()->value();
    while (QLayoutItem *item = m_listColumn->takeAt(0)) {
        // The row container is reused, so it is spared here while the loading state, the empty
        // state and its like are dropped. A layout item taken out belongs to the caller, hence the
        // delete for spacers and widget items alike.
        if (QWidget *widget = item->widget(); widget && widget != m_rows) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    const QList<OfflineItem> searched = _filterItems(m_allItems, m_query);
    // At most one of these lists may hold entries: _buildRow tries them in turn with the same
    // index, so a leftover from another tab would supply the wrong cards.
    m_shownCourses.clear();
    m_shownItems.clear();
    m_shownTasks.clear();
    if (m_tab == courses) {
        // Without a search the summaries made in _rebuild are reused. With one, courses are
        // grouped anew from the matching items, so a course without a match drops out.
        m_shownCourses = m_query.isEmpty() ? m_allCourses : _buildCourseSummaries(searched);
    } else if (m_tab == recent) {
        m_shownItems = searched.mid(0, recentLimit);
    } else if (m_controller) {
        for (const DownloadTaskView &task : m_controller->downloadTasks()) {
            if (DownloadTaskView::isIssue(task.status))
                m_shownTasks.append(task);
        }
    }
    // The cards are made as they scroll into view.
    const int shown = int(m_shownCourses.size() + m_shownItems.size() + m_shownTasks.size());
    // The lists have to be filled before this call, since cards are then fetched from them by
    // index. The sum is just the length of the one list in use.
    m_rows->reset(shown);
    // The library is not known to be empty while a finished download settles or the files load.
    const bool settling = m_tab != issues && m_controller && (!m_settling.isEmpty() || m_controller->isLoading());
    if (shown == 0 && settling) {
        m_rows->hide();
        auto *loading = new LoadingState(QStringLiteral("Loading downloads"));
        loading->setObjectName(QStringLiteral("offlineLoading"));
        m_listColumn->addWidget(loading, 1);
    } else if (shown == 0) {
        m_rows->hide();
        m_listColumn->addWidget(_buildEmptyState(m_tab), 1);
    } else {
        m_listColumn->addWidget(m_rows);
        m_rows->show();
        m_listColumn->addStretch(1);
    }
    // The old position is set again once control is back in the event loop, when the new contents
    // can have been laid out and the scroll range fits them. The scroll bar limits the value
    // itself, so a shorter list ends at its bottom.
    QTimer::singleShot(0, m_list, [list = QPointer<QScrollArea>(m_list), scroll] {
        if (list)
            list->verticalScrollBar()->setValue(scroll);
    });
}

// Since one list at most is filled, the index needs no offset: on the Issues tab the first two
// lists are empty, both tests fail even for index 0, and the task list answers. An index past the
// end yields null.
QWidget *DownloadVideo::_buildRow(int index)
{
    if (index < m_shownCourses.size())
        return _buildCourseCard(m_shownCourses[index]);
    if (index < m_shownItems.size())
        return _buildItemCard(m_shownItems[index]);
    if (index < m_shownTasks.size())
        return _buildFailedTaskCard(m_shownTasks[index]);
    return nullptr;
}

// The tab number picks the title, message and icon, so it must be 0 to 2, in the same order as the
// tab bar. Having no failed downloads is good news, hence the check mark for that tab.
QWidget *DownloadVideo::_buildEmptyState(int tab)
{
    static const char *titles[3] = { "No downloaded courses", "No recent downloads", "No failed downloads" };
    static const char *messages[3] = { "Downloaded videos and PDFs will appear as course folders here",
        "Your latest offline videos and PDFs will appear here", "Download issues will be shown here" };
    const KitIcon icons[3] = { IconName::folder, IconName::schedule, IconName::checkCircle };
    auto *holder = new QWidget;
    holder->setObjectName(QStringLiteral("offlineEmpty"));
    auto *layout = new QVBoxLayout(holder);
    layout->setContentsMargins(24, 40, 24, 24);
    layout->setSpacing(10);
    layout->addStretch(1);
    auto *circle = new QWidget;
    circle->setFixedSize(84, 84);
    circle->setAttribute(Qt::WA_StyledBackground);
    PhoneParts::themedStyleSheet(circle, [this] {
        return QStringLiteral("background: %1; border-radius: 42px;")
            .arg(AppColor::softTint(this, navy, 0.25).name(QColor::HexArgb));
    });
    auto *circleLayout = new QVBoxLayout(circle);
    circleLayout->setContentsMargins(0, 0, 0, 0);
    circleLayout->addWidget(LearnParts::glyph(icons[tab], 40, 40, ink()), 0, Qt::AlignCenter);
    layout->addWidget(circle, 0, Qt::AlignHCenter);
    // The stretches of 1 above and 2 below place the group a little above the middle, with a third
    // of the spare height over it.
    auto *title = text(QString::fromLatin1(titles[tab]), 700, AppColor::textPrimaryColor(), FontSizes::text16());
    title->setAlignment(Qt::AlignCenter);
    auto *message
        = text(QString::fromLatin1(messages[tab]), 400, AppColor::textSecondaryColor(), FontSizes::text12(), 3);
    message->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);
    layout->addWidget(message);
    layout->addStretch(2);
    return holder;
}

QWidget *DownloadVideo::_buildFailedTaskCard(const DownloadTaskView &task)
{
    auto *content = new QWidget;
    auto *layout = new QHBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    layout->addWidget(iconTile(KitIcon(IconName::error, true), red, 48));
    layout->addWidget(column({ text(_cleanName(task.fileName), 600, AppColor::textPrimaryColor(), 13.5, 2),
                          text(task.packageTitle, 400, AppColor::textSecondaryColor(), 12),
                          text(taskLabel(task.status), 600, red, 12) }),
        1);
    QPointer<DownloadsController> controller = m_controller;
    layout->addWidget(roundAction(
        IconName::refresh, ink(), QStringLiteral("Retry download"),
        afterClick(controller, [controller, task] { controller->retryDownload(task); }),
        QStringLiteral("offlineTaskRetry")));
    layout->addWidget(roundAction(
        IconName::deleteOutline, red, QStringLiteral("Remove download"),
        [controller, task] {
            // Removal is asked of the controller; the card is not taken out here. It goes when the
            // watched task list changes and the page rebuilds.
            if (controller)
                controller->removeDownloadTask(task);
        },
        QStringLiteral("offlineTaskRemove")));
    return offlineCard(content, {}, QStringLiteral("offlineFailedTask"));
}

QWidget *DownloadVideo::_buildItemCard(const OfflineItem &item)
{
    // The line reads like "Topic / Subtopic - size". The names are passed through _cleanName,
    // while the size label is used as it comes with the item.
    const QString where = _cleanName(item.topic) + QStringLiteral(" / ") + _cleanName(item.subTopic)
        + QStringLiteral(" - ") + item.sizeLabel;
    QWidget *info = column({ text(_cleanName(item.title), 600, AppColor::textPrimaryColor(), 13.5, 2),
        text(_cleanName(item.course), 500, ink(), 12), text(where, 400, AppColor::textSecondaryColor(), 11.5) });
    QPointer<DownloadsController> controller = m_controller;
    // The delete handler holds its own copy of the item, because a rebuild may replace the list it
    // was read from while the card still exists.
    return itemCard(
        item, info,
        [controller, item] {
            if (controller)
                deleteItem(controller, item);
        },
        QStringLiteral("offlineItemCard"));
}

QWidget *DownloadVideo::_buildCourseCard(const OfflineCourse &course)
{
    auto *content = new QWidget;
    auto *layout = new QHBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(iconTile(KitIcon(IconName::folder, true), ink(), 52));
    // The chips wrap on a narrow screen rather than push the size out of the card.
    QWidget *chips = KitWrapLayout::wrapping(
        { metaChip(IconName::layers, QString::number(course.topics().size()) + " topics", sky),
            metaChip(IconName::playCircle, QString::number(course.videoCount()) + " videos", ink()),
            metaChip(IconName::description, QString::number(course.pdfCount()) + " PDFs", red) },
        6);
    layout->addWidget(
        column({ text(_cleanName(course.name()), 700, AppColor::textPrimaryColor(), 14, 2), chips }, 6), 1);
    auto *size = text(_formatSize(course.sizeMB()), 700, AppColor::textPrimaryColor(), 12.5);
    // The text column beside it takes the spare width, so without a minimum of its own full width
    // the size could be squeezed and cut on a narrow screen.
    size->setMinimumWidth(size->sizeHint().width());
    layout->addWidget(size);
    layout->addWidget(LearnParts::chevron());
    QPointer<DownloadVideo> self(this);
    QPointer<DownloadsController> controller = m_controller;
    // A tap opens the course from a copy held by the handler, so the opened screen starts from the
    // course as this card showed it, even if the library is regrouped in between.
    return offlineCard(
        content,
        [self, controller, course] {
            Navigator *navigator = Navigator::instance();
            if (!navigator || !controller)
                return;
            // The course screen can ask for a reload through this page's _refresh. The page is
            // held by a guarded pointer, so if it has been destroyed the request ends without
            // doing anything.
            Refresh refresh = [self]() -> QCoro::Task<> {
                if (self) {
                    auto refreshTask = self->_refresh();
                    co_await std::move(refreshTask);
                }
            };
            navigator->push(
                new OfflineCourseScreen(course, controller, refresh), QStringLiteral("OfflineCourseScreen"));
        },
        QStringLiteral("offlineCourseCard"));
}
