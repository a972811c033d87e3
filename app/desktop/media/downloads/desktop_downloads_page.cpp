/*
 * Shows the offline library: a storage band, a panel of running downloads, a search field and tabs
 * for course folders, recent files and download issues. Watches on the controller's lists call the
 * _sync methods, which derive the shown rows again and hand them to keyed tile lists. _buildView
 * replaces the rows and empty state of the shown tab, so it has to run before _syncTasks and
 * _syncLibrary, whose fill methods write into them. A tap on a file ends in _openDownloadItem,
 * directly or through the course browser. Without a registered controller the page works on empty
 * lists.
 */
#include "desktop_downloads_page.h"

#include "app/desktop/media/desktop_pdf_viewer.h"
#include "app/desktop/media/desktop_video_player.h"
#include "app/desktop/kit/desktop_buttons.h"
#include "app/desktop/kit/desktop_indicators.h"
#include "app/desktop/kit/desktop_theme.h"
#include "app/desktop/media/desktop_media_manifest.h"
#include "app/desktop/media/downloads/course_download_browser.h"
#include "app/desktop/shell/components/shell_page_components.h"
#include "app/widget/deferred_retry.h"
#include "app/widget/kit/body_slot.h"
#include "app/widget/kit/label.h"
#include "app/widget/kit/looping_phase.h"
#include "app/widget/kit/wrap_layout.h"
#include "platform/state/controller_registry.h"
#include "platform/navigation/navigator.h"
#include "platform/display/plain_tool_tip.h"

#include <QAction>
#include <QDebug>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <exception>

using namespace DownloadsWidgets;

namespace {

constexpr QRgb kActivityFill = 0xFFFFF8E1;
constexpr QRgb kActivityBorder = 0xFFF3E0A6;
// 12 rather than 16: three file cards then fit a row at 1280 px.
constexpr int kGridGap = 12;

QColor toneColor(DesktopTone tone)
{
    return desktopToneForeground(tone);
}

QList<DownloadTaskView> tasksWhere(const QList<DownloadTaskView> &tasks, bool (*test)(DownloadTaskState))
{
    QList<DownloadTaskView> out;
    for (const DownloadTaskView &task : tasks) {
        if (test(task.status))
            out.append(task);
    }
    return out;
}

QList<QPair<QString, DownloadTaskView>> keyedTasks(const QList<DownloadTaskView> &tasks)
{
    QList<QPair<QString, DownloadTaskView>> out;
    for (const DownloadTaskView &task : tasks)
        out.append({ task.taskId, task });
    return out;
}

// A translucent white rounded square with a white glyph, for the indigo band.
class BandGlyph : public QWidget
{
public:
    explicit BandGlyph(const KitIcon &icon)
        : m_icon(icon)
    {
        setFixedSize(52, 52);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(DesktopColors::withOpacity(DesktopColors::white, 0.14));
        painter.drawRoundedRect(QRectF(rect()), 14, 14);
        m_icon.paint(painter, QRectF(rect()), 28, Qt::white);
    }

private:
    KitIcon m_icon;
};

// A metric box of the band: the value above its label.
class MetricBox : public Panel
{
public:
    // value is an output: it is set to the label this box owns, and the caller keeps the pointer
    // to write the number later. It is valid as long as the box lives.
    MetricBox(const QString &label, KitLabel *&value)
        : Panel(DesktopColors::withOpacity(DesktopColors::white, 0.1),
            DesktopColors::withOpacity(DesktopColors::white, 0.18), 12)
    {
        setFixedWidth(118);
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(14, 10, 14, 10);
        column->setSpacing(0);
        value = new KitLabel(QString(), DesktopText::metric().withSize(20).withColor(Qt::white), this);
        // The label asks for no width of its own and takes the 90 px left between the margins (118
        // - 14 - 14), however long the value is.
        value->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        column->addWidget(value);
        auto *caption
            = new KitLabel(label, DesktopText::small().withColor(QColor::fromRgba(DesktopColors::heroText)), this);
        column->addWidget(caption);
        setAccessibleName(label);
    }
};

// Puts a new icon box at the front of the row, in the place of the old one if there is one, and
// answers it. The caller must store the result, as the old box is about to be deleted.
QWidget *replaceIconBox(QHBoxLayout *row, QWidget *old, const KitIcon &icon, DesktopTone tone, qreal size)
{
    auto *box = new DesktopIconBox(icon, tone, size);
    // Clicks pass through to the tile underneath, so the icon is part of its tap area.
    box->setAttribute(Qt::WA_TransparentForMouseEvents);
    if (old) {
        // replaceWidget answers the layout item of the old box, which now belongs to the caller.
        // Deleting it frees the item, not the widget, hence the separate deleteLater below.
        delete row->replaceWidget(old, box);
        // Out of the layout the old box would still be painted at its last place until its
        // deferred deletion, so it is hidden first.
        old->hide();
        old->deleteLater();
        box->show();
    } else {
        row->insertWidget(0, box, 0, Qt::AlignVCenter);
    }
    return box;
}

} // namespace

// ---- Storage summary ----

DesktopDownloadsPage::StorageSummary::StorageSummary(QWidget *parent)
    : Panel(QColor::fromRgba(DesktopColors::brand), QColor(), 18, parent)
{
    setObjectName(QStringLiteral("downloadStorageSummary"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(20, 18, 20, 18);
    row->setSpacing(16);
    row->addWidget(new BandGlyph(KitIcon(IconName::offlinePin)), 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *heading = new KitLabel(QStringLiteral("On this PC"), DesktopText::sectionTitle().withColor(Qt::white));
    texts->addWidget(heading);
    m_status = new KitLabel(QString(), DesktopText::small().withColor(QColor::fromRgba(DesktopColors::heroText)));
    m_status->setObjectName(QStringLiteral("downloadStorageStatus"));
    m_status->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    texts->addWidget(m_status);
    row->addLayout(texts, 1);
    // The order of these labels must match the order of the values in setValues, which pairs them
    // by index. MetricBox fills in value before the pair is stored.
    for (const QString &label : { QStringLiteral("Videos"), QStringLiteral("PDFs"), QStringLiteral("Storage") }) {
        KitLabel *value = nullptr;
        row->addWidget(new MetricBox(label, value), 0, Qt::AlignVCenter);
        m_metrics.append({ label, value });
    }
}

void DesktopDownloadsPage::StorageSummary::setValues(int activeTasks, int videos, int pdfs, const QString &storage)
{
    m_status->setText(activeTasks == 0 ? QStringLiteral("Your downloaded videos and PDFs")
                                       : QString::number(activeTasks) + QStringLiteral(" video download in progress"));
    const QStringList values { QString::number(videos), QString::number(pdfs), storage };
    for (int i = 0; i < m_metrics.size(); ++i)
        m_metrics[i].second->setText(values[i]);
}

QString DesktopDownloadsPage::StorageSummary::statusText() const
{
    return m_status->text();
}

QString DesktopDownloadsPage::StorageSummary::metric(const QString &label) const
{
    for (const auto &[name, value] : m_metrics) {
        if (name == label)
            return value->text();
    }
    return QString();
}

// ---- Task bar and tile ----

DesktopDownloadsPage::TaskBar::TaskBar(const QColor &color, QWidget *parent)
    : QWidget(parent)
    , m_color(color)
    , m_animation(kitLoopingPhase(this, 1400, [this](qreal phase) {
        m_phase = phase;
        update();
    }))
{
    setFixedHeight(height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void DesktopDownloadsPage::TaskBar::setProgress(int percent, bool indeterminate)
{
    if (m_percent == percent && m_indeterminate == indeterminate)
        return;
    m_percent = percent;
    m_indeterminate = indeterminate;
    _animate();
    // Needed even when the stripe has just stopped: then no animation step asks for a repaint any
    // more.
    update();
}

void DesktopDownloadsPage::TaskBar::setColor(const QColor &color)
{
    m_color = color;
    update();
}

void DesktopDownloadsPage::TaskBar::_animate()
{
    // The stripe runs only while it is seen.
    if (m_indeterminate && isVisible()) {
        if (m_animation->state() != QAbstractAnimation::Running)
            m_animation->start();
    } else {
        m_animation->stop();
    }
}

void DesktopDownloadsPage::TaskBar::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Progress set while the bar was hidden started no animation, so the stripe is caught up here.
    // Qt marks the widget visible before it sends this event, so isVisible() in _animate answers
    // true.
    _animate();
}

void DesktopDownloadsPage::TaskBar::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Stopped directly, not through _animate: when a window is minimised Qt sends a hide event
    // although isVisible() still answers true, and the stripe would run on.
    m_animation->stop();
}

void DesktopDownloadsPage::TaskBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track(rect());
    const qreal radius = track.height() / 2;
    QColor trackColor = m_color;
    trackColor.setAlphaF(0.16f);
    painter.setPen(Qt::NoPen);
    painter.setBrush(trackColor);
    painter.drawRoundedRect(track, radius, radius);
    painter.setBrush(m_color);
    if (m_indeterminate) {
        const qreal stripe = track.width() * 0.3;
        // The stripe enters from beyond the left edge and leaves beyond the right one, so the loop
        // has no visible jump. For a 200 px track the stripe is 60 px: phase 0 puts it at -60, 0.5
        // at 70 and 1 at 200.
        const qreal left = -stripe + (track.width() + stripe) * m_phase;
        painter.setClipRect(track);
        painter.drawRoundedRect(QRectF(left, 0, stripe, track.height()), radius, radius);
    } else if (m_percent > 0) {
        painter.drawRoundedRect(QRectF(0, 0, track.width() * m_percent / 100.0, track.height()), radius, radius);
    }
}

// Builds the row without its icon; setTask at the end adds that and the texts, so it has to come
// after the labels, the bar and the dismiss button. An empty onRetry leaves the Retry button out,
// as for the tiles of running downloads. Both callbacks read m_task when they run, so they see the
// last update and not the task given here.
DesktopDownloadsPage::TaskTile::TaskTile(const DownloadTaskView &task,
    std::function<void(const DownloadTaskView &)> onRetry, std::function<void(const DownloadTaskView &)> onDismiss,
    QWidget *parent)
    : Panel(Qt::white, QColor::fromRgba(DesktopColors::hairline), 14, parent)
    , m_task(task)
{
    setObjectName(QStringLiteral("downloadTaskTile"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 12, 10, 12);
    row->setSpacing(12);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(6);
    m_title = oneLine(QString(), QColor::fromRgba(DesktopColors::ink), 14, 600);
    texts->addWidget(m_title);
    m_bar = new TaskBar(QColor::fromRgba(DesktopColors::brand));
    texts->addWidget(m_bar);
    m_status = oneLine(QString(), QColor::fromRgba(DesktopColors::mutedText), 12, 400);
    texts->addWidget(m_status);
    row->addLayout(texts, 1);
    if (onRetry) {
        auto *retry
            = DesktopButtons::make(QStringLiteral("Retry"), DesktopButtonStyle::themed(DesktopButtonKind::text));
        retry->setObjectName(QStringLiteral("downloadTaskRetry"));
        retry->setAccessibleName(QStringLiteral("Retry"));
        connect(retry, &QPushButton::clicked, this, afterClick(this, [this, onRetry] { onRetry(m_task); }));
        row->addWidget(retry, 0, Qt::AlignVCenter);
        m_retry = retry;
    }
    auto *dismiss = new QToolButton;
    dismiss->setObjectName(QStringLiteral("downloadTaskDismiss"));
    dismiss->setFixedSize(36, 36);
    dismiss->setIconSize(QSize(20, 20));
    dismiss->setAutoRaise(true);
    dismiss->setCursor(Qt::PointingHandCursor);
    dismiss->setStyleSheet(QStringLiteral("QToolButton { border: none; border-radius: 18px; background: transparent; }"
                                          "QToolButton:hover { background: #EEF0FB; }"));
    connect(dismiss, &QToolButton::clicked, this, [this, onDismiss] {
        if (onDismiss)
            onDismiss(m_task);
    });
    row->addWidget(dismiss, 0, Qt::AlignVCenter);
    m_dismiss = dismiss;
    setTask(task);
}

void DesktopDownloadsPage::TaskTile::setTask(const DownloadTaskView &task)
{
    // No icon box yet means the constructor's call: the tone must then be applied even if m_issue
    // already has the right value.
    const bool first = !m_iconBox;
    m_task = task;
    // Any state that is not active gets the issue look here; which tasks reach the Issues tab is
    // decided apart from this, by DownloadTaskView::isIssue.
    const bool issue = !DownloadTaskView::isActive(task.status);
    if (first || issue != m_issue) {
        m_issue = issue;
        _applyTone();
    }
    m_title->setText(DesktopDownloads::taskTitle(task));
    setPlainToolTip(m_title, m_title->text());
    const int progress = DesktopDownloads::shownProgress(task);
    // An active task at 0 percent shows the moving stripe; from 1 percent the bar fills. A failed
    // task at 0 keeps an empty, still track.
    m_bar->setProgress(progress, !m_issue && progress == 0);
    m_status->setText(DesktopDownloads::taskStatusLine(task));
    setAccessibleName(m_title->text());
}

void DesktopDownloadsPage::TaskTile::_applyTone()
{
    const DesktopTone tone = m_issue ? DesktopTone::danger : DesktopTone::brand;
    // The cast holds because the constructor gives the tile a QHBoxLayout; another layout type
    // there has to be changed here too.
    m_iconBox = replaceIconBox(static_cast<QHBoxLayout *>(layout()), m_iconBox,
        KitIcon(m_issue ? IconName::errorOutline : IconName::downloading), tone, 42);
    m_bar->setColor(toneColor(tone));
    // The icon and the name change here, not the callback. They fit it because running tiles are
    // made with cancelDownload and issue tiles with removeDownloadTask.
    m_dismissIsClose = !m_issue;
    auto *dismiss = static_cast<QToolButton *>(m_dismiss);
    dismiss->setIcon(KitIcon(m_dismissIsClose ? IconName::close : IconName::deleteOutline)
                         .toQIcon(QColor::fromRgba(DesktopColors::mutedText), 20));
    const QString name = m_dismissIsClose ? QStringLiteral("Cancel download") : QStringLiteral("Remove");
    setPlainToolTip(dismiss, name);
    dismiss->setAccessibleName(name);
}

QString DesktopDownloadsPage::TaskTile::titleText() const
{
    return m_title->text();
}

QString DesktopDownloadsPage::TaskTile::statusText() const
{
    return m_status->text();
}

// ---- Course and file cards ----

DesktopDownloadsPage::CourseCard::CourseCard(
    const DesktopDownloadCourse &course, std::function<void(const DesktopDownloadCourse &)> onTap, QWidget *parent)
    : TileButton([this, onTap] { onTap(m_course); }, parent)
{
    // The tap handler above reads m_course when it runs, so a card that has been given another
    // folder by setCourse opens that one.
    setObjectName(QStringLiteral("downloadedCourseCard"));
    setFixedSize(cardWidth, 82);
    addPart(new DesktopIconBox(KitIcon(IconName::folder), DesktopTone::brand, 46));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_title = oneLine(QString(), QColor::fromRgba(DesktopColors::ink), 15, 600);
    texts->addWidget(m_title);
    m_counts = oneLine(QString(), QColor::fromRgba(DesktopColors::mutedText), 13, 400);
    texts->addWidget(m_counts);
    addTexts(texts);
    auto *chevron = new DesktopIconBox(KitIcon(IconName::chevronRight), DesktopTone::muted, 28);
    addPart(chevron);
    setCourse(course);
}

void DesktopDownloadsPage::CourseCard::setCourse(const DesktopDownloadCourse &course)
{
    m_course = course;
    m_title->setText(course.title);
    setPlainToolTip(m_title, course.title);
    m_counts->setText(DesktopDownloads::videoPdfCounts(course.videoCount(), course.pdfCount()));
    setAccessibleName(course.title);
}

QString DesktopDownloadsPage::CourseCard::countsText() const
{
    return m_counts->text();
}

// Leaves the icon out: the first setItem puts it in front of the texts, since it depends on the
// kind of file. As with the course card, a tap opens the item last set.
DesktopDownloadsPage::FileCard::FileCard(
    const DesktopDownloadItem &item, std::function<void(const DesktopDownloadItem &)> onTap, QWidget *parent)
    : TileButton([this, onTap] { onTap(m_item); }, parent)
{
    setObjectName(QStringLiteral("downloadedFileCard"));
    setFixedSize(cardWidth, 92);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(1);
    m_title = oneLine(QString(), QColor::fromRgba(DesktopColors::ink), 14, 600);
    texts->addWidget(m_title);
    m_subtitle = oneLine(QString(), QColor::fromRgba(DesktopColors::mutedText), 12, 400);
    texts->addWidget(m_subtitle);
    m_meta = oneLine(QString(), QColor::fromRgba(DesktopColors::mutedText), 12, 400);
    texts->addWidget(m_meta);
    addTexts(texts);
    setItem(item);
}

QString DesktopDownloadsPage::FileCard::subtitleOf(const DesktopDownloadItem &item)
{
    // For example "Physics  •  Optics  •  General", where General stands for a file without a
    // sub-topic.
    return item.course + QStringLiteral("  \u2022  ") + item.topic + QStringLiteral("  \u2022  ") + item.subTopic;
}

void DesktopDownloadsPage::FileCard::setItem(const DesktopDownloadItem &item)
{
    m_item = item;
    // m_kindShown forces the icon on the first call, when m_shownIsVideo does not yet describe
    // anything shown. After that it is rebuilt only if the card passes from a video to a PDF or
    // back.
    if (!m_kindShown || m_shownIsVideo != item.isVideo) {
        m_kindShown = true;
        m_shownIsVideo = item.isVideo;
        _applyKind();
    }
    m_title->setText(item.title);
    setPlainToolTip(m_title, item.title);
    m_subtitle->setText(subtitleOf(item));
    setPlainToolTip(m_subtitle, m_subtitle->text());
    m_meta->setText(item.size);
    // A file without a size hides the line rather than leaving an empty one; metaText then answers
    // a null string.
    m_meta->setVisible(!item.size.isEmpty());
    setAccessibleName(item.title);
}

void DesktopDownloadsPage::FileCard::_applyKind()
{
    m_iconBox
        = replaceIconBox(row(), m_iconBox, KitIcon(m_item.isVideo ? IconName::playCircle : IconName::pictureAsPdf),
            m_item.isVideo ? DesktopTone::info : DesktopTone::danger, 46);
}

QString DesktopDownloadsPage::FileCard::titleText() const
{
    return m_title->text();
}

QString DesktopDownloadsPage::FileCard::subtitleText() const
{
    return m_subtitle->text();
}

QString DesktopDownloadsPage::FileCard::metaText() const
{
    // isVisibleTo asks whether the line itself is hidden within the card, so the answer is right
    // even while the page is not on screen.
    return m_meta->isVisibleTo(this) ? m_meta->text() : QString();
}

// ---- The page ----

DesktopDownloadsPage::DesktopDownloadsPage(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("desktopDownloadsPage"));
    setAccessibleName(QStringLiteral("Downloads"));
    auto &registry = ControllerRegistry::instance();
    // find is called only after the check; otherwise m_controller stays unset, no watch is made
    // and the _sync methods show empty lists.
    if (registry.isRegistered<DownloadedCoursesController>())
        m_controller = registry.find<DownloadedCoursesController>();

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("downloadsScroll"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    ShellPage::floatScrollBar(m_scroll);
    auto *content = new QWidget;
    auto *pageColumn = new QVBoxLayout(content);
    pageColumn->setContentsMargins(ShellPage::pageInset, 20, ShellPage::pageInset, 24);
    setScrollBody(m_scroll, content);
    outer->addWidget(m_scroll);

    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(18);

    m_summary = new StorageSummary;
    column->addWidget(m_summary);

    // The light yellow panel of the running downloads.
    m_activity = new Panel(QColor::fromRgba(kActivityFill), QColor::fromRgba(kActivityBorder), 16);
    m_activity->setObjectName(QStringLiteral("downloadActivityPanel"));
    auto *activityColumn = new QVBoxLayout(m_activity);
    activityColumn->setContentsMargins(16, 14, 16, 16);
    activityColumn->setSpacing(10);
    activityColumn->addWidget(new KitLabel(QStringLiteral("Download Activity"), DesktopText::cardTitle()));
    auto *rowsHolder = new QWidget;
    m_activityRows = new QVBoxLayout(rowsHolder);
    m_activityRows->setContentsMargins(0, 0, 0, 0);
    m_activityRows->setSpacing(10);
    activityColumn->addWidget(rowsHolder);
    m_activity->hide();
    column->addWidget(m_activity);

    m_search = new QLineEdit;
    m_search->setObjectName(QStringLiteral("downloadsSearch"));
    m_search->setPlaceholderText(QStringLiteral("Search downloaded course, topic or file"));
    m_search->setAccessibleName(QStringLiteral("Search downloaded course, topic or file"));
    QAction *magnifier = m_search->addAction(
        KitIcon(IconName::search).toQIcon(QColor::fromRgba(DesktopColors::mutedText), 20), QLineEdit::LeadingPosition);
    // Pressed (by a reader too), the magnifier leads into the field.
    magnifier->setText(QStringLiteral("Search"));
    connect(magnifier, &QAction::triggered, m_search, [search = m_search] { search->setFocus(Qt::OtherFocusReason); });
    m_search->setClearButtonEnabled(true);
    m_search->setMinimumHeight(46);
    connect(m_search, &QLineEdit::textChanged, this, &DesktopDownloadsPage::_setQuery);
    column->addWidget(m_search);

    auto *chipsHolder = new QWidget;
    auto *chips = new KitWrapLayout(10, 10, chipsHolder);
    const QStringList labels { QStringLiteral("Courses"), QStringLiteral("Recent"), QStringLiteral("Issues") };
    // The position of a label is its tab number: m_chips is indexed by courses, recent and issues,
    // and _setTab gets i. A label added or moved here needs the same change in those constants.
    for (int i = 0; i < labels.size(); ++i) {
        auto *chip = new DesktopPill(labels[i], i == m_tab, 0);
        chip->setObjectName(QStringLiteral("downloadsChip") + labels[i]);
        connect(chip, &DesktopPill::tapped, this, [this, i] { _setTab(i); });
        chips->addWidget(chip);
        m_chips.append(chip);
    }
    column->addWidget(chipsHolder);

    auto *viewHolder = new QWidget;
    m_viewSlot = new QVBoxLayout(viewHolder);
    m_viewSlot->setContentsMargins(0, 0, 0, 0);
    column->addWidget(viewHolder);

    auto *refresh
        = iconButton(KitIcon(IconName::refresh), QStringLiteral("Refresh"), QColor::fromRgba(DesktopColors::brand));
    refresh->setObjectName(QStringLiteral("downloadsRefresh"));
    connect(refresh, &QToolButton::clicked, this, [this] { _refresh(); });
    auto *card = new ShellPage::SectionCard(QStringLiteral("Download Library"),
        QStringLiteral("Videos and PDFs you have downloaded to watch and read without internet."), body, false,
        refresh);
    card->setObjectName(QStringLiteral("downloadLibraryCard"));
    pageColumn->addWidget(card);
    pageColumn->addStretch(1);

    // Each watch refreshes just what depends on its value: files alter the totals and the library
    // views, tasks alter the status text, the activity panel and the Issues tab, and the storage
    // sizes alter the band alone.
    if (m_controller) {
        DownloadedCoursesController *controller = m_controller;
        const auto library = [this] {
            _syncSummary();
            _syncLibrary();
        };
        controller->downloadedFiles.watch(this, library);
        controller->allDownloadedPdfs.watch(this, library);
        controller->downloadTasks.watch(this, [this] {
            _syncSummary();
            _syncTasks();
        });
        controller->videoStorageMB.watch(this, [this] { _syncSummary(); });
        controller->pdfStorageMB.watch(this, [this] { _syncSummary(); });
    }
    // The view comes first: the calls below fill its rows and would have no layout to write to
    // without it.
    _buildView();
    _syncSummary();
    _syncTasks();
    _syncLibrary();
    // One reload once the page has been drawn.
    QTimer::singleShot(0, this, [this] { _refresh(); });
}

// The callers drop the returned task, so an exception has to be caught in here. No member is read
// after the first co_await, as the page may have been closed by then; keep it that way when adding
// steps.
QCoro::Task<> DesktopDownloadsPage::_refresh()
{
    QPointer<DownloadedCoursesController> controller = m_controller;
    if (!controller)
        co_return;
    try {
        // All six start before any is awaited, so they run interleaved.
        QCoro::Task<> loads[] = { controller->loadDownloadedFiles(), controller->loadAllDownloadedPdfs(),
            controller->loadCourses(), controller->loadCoursesWithPdfs(), controller->calculateStorageUsed(),
            controller->refreshDownloadTasks() };
        // The loads are awaited in array order. One that throws ends the loop, so the failures of
        // later ones are not logged, although they have been started too.
        for (QCoro::Task<> &load : loads)
            co_await std::move(load);
    } catch (const std::exception &error) {
        qDebug().noquote() << "[Downloads] Refresh failed: " + QString::fromUtf8(error.what());
    }
}

void DesktopDownloadsPage::_setTab(int tab)
{
    if (tab < courses || tab > issues)
        return;
    m_tab = tab;
    for (int i = 0; i < m_chips.size(); ++i)
        m_chips[i]->setSelected(i == m_tab);
    // The new view is empty, and each of the two calls after it fills just its own tabs:
    // _syncTasks the Issues, _syncLibrary the Courses and Recent.
    _buildView();
    _syncTasks();
    _syncLibrary();
}

void DesktopDownloadsPage::_setQuery(const QString &query)
{
    // Serves callers other than the field itself. setText emits textChanged, which calls this
    // method again with the same text; that call finds the field equal and does not set it again.
    if (m_search->text() != query)
        m_search->setText(query);
    m_query = query;
    _syncLibrary();
}

void DesktopDownloadsPage::_syncSummary()
{
    if (!m_controller) {
        m_summary->setValues(0, 0, 0, DownloadedCoursesController::storageLabel(0));
        return;
    }
    // The totals ignore the search: the band describes the whole library, the chips of Courses and
    // Recent the matching part.
    const int active = int(tasksWhere(m_controller->downloadTasks.value(), &DownloadTaskView::isActive).size());
    m_summary->setValues(active, int(m_controller->downloadedFiles.value().size()),
        int(m_controller->allDownloadedPdfs.value().size()), m_controller->totalStorageLabel());
}

void DesktopDownloadsPage::_syncTasks()
{
    const QList<DownloadTaskView> tasks
        = m_controller ? m_controller->downloadTasks.value() : QList<DownloadTaskView>();
    const QList<DownloadTaskView> active = tasksWhere(tasks, &DownloadTaskView::isActive);
    // The tile callbacks hold a guarded pointer and not the page or a raw pointer: QPointer turns
    // null when the controller is deleted, and a click on Cancel after that does nothing.
    QPointer<DownloadedCoursesController> controller = m_controller;
    m_activeTiles.sync(
        m_activityRows, keyedTasks(active),
        [controller](const DownloadTaskView &task) {
            return new TaskTile(task, nullptr, [controller](const DownloadTaskView &row) {
                if (controller)
                    controller->cancelDownload(row);
            });
        },
        [](TaskTile *tile, const DownloadTaskView &task) { tile->setTask(task); });
    m_activity->setVisible(!active.isEmpty());
    m_chips[issues]->setCount(int(tasksWhere(tasks, &DownloadTaskView::isIssue).size()));
    // m_viewRows belongs to the shown tab, so filling it with issue tiles on another tab would put
    // them among its cards. The chip's count above is kept current on every tab.
    if (m_tab == issues)
        _fillIssueLibrary();
}

void DesktopDownloadsPage::_syncLibrary()
{
    // The search is applied to the whole library first, and both chips count the result whichever
    // tab is open; only the shown view is filled.
    const QList<DesktopDownloadItem> filtered = DesktopDownloads::filterItems(m_controller
            ? DesktopDownloads::allItems(m_controller->downloadedFiles.value(), m_controller->allDownloadedPdfs.value())
            : QList<DesktopDownloadItem>(),
        m_query);
    m_chips[courses]->setCount(int(DesktopDownloads::courseGroups(filtered).size()));
    // 35 matches count as 20, the number the Recent view shows; 7 count as 7. The type is spelled
    // out because std::min needs both arguments to be of one type.
    m_chips[recent]->setCount(int(std::min<qsizetype>(filtered.size(), DesktopDownloads::recentLimit)));
    if (m_tab == courses)
        _fillCourseLibrary();
    else if (m_tab == recent)
        _fillRecentLibrary();
}

QWidget *DesktopDownloadsPage::shownEmptyState() const
{
    return m_viewEmpty && m_viewEmpty->isVisibleTo(m_view) ? m_viewEmpty : nullptr;
}

void DesktopDownloadsPage::_buildView()
{
    if (m_view) {
        // The old view leaves the layout and is hidden at once, so that it takes no room beside
        // the new one until it is deleted.
        m_viewSlot->removeWidget(m_view);
        m_view->hide();
        // Later: the switch may come from a click inside the old view.
        m_view->deleteLater();
    }
    // The activity panel stays; only the view's rows go.
    m_issueTiles.forget();
    // These lists hold tiles of the old view; kept, they would point at widgets that are about to
    // be deleted.
    m_courseCards.forget();
    m_fileCards.forget();
    m_view = m_tab == courses ? _buildCourseLibrary() : m_tab == recent ? _buildRecentLibrary() : _buildIssueLibrary();
    m_viewSlot->addWidget(m_view);
    m_view->show();
}

namespace {

// A view: its rows (in the given layout) above its empty state; one of the two shows.
QWidget *viewWith(QLayout *rows, QWidget *empty, QWidget *&list)
{
    // list is an output like the label of MetricBox. The view starts with its rows showing and the
    // empty state hidden; the fill method of the tab then sets both by whether it has rows.
    auto *view = new QWidget;
    auto *column = new QVBoxLayout(view);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    list = new QWidget;
    list->setLayout(rows);
    column->addWidget(list);
    column->addWidget(empty);
    empty->hide();
    return view;
}

} // namespace

QWidget *DesktopDownloadsPage::_buildCourseLibrary()
{
    m_viewRows = new KitWrapLayout(kGridGap, kGridGap);
    m_viewEmpty = new ShellPage::EmptyState(QStringLiteral("No downloaded courses"),
        QStringLiteral("Downloaded videos and PDFs will appear as course folders."));
    return viewWith(m_viewRows, m_viewEmpty, m_viewList);
}

QWidget *DesktopDownloadsPage::_buildRecentLibrary()
{
    m_viewRows = new KitWrapLayout(kGridGap, kGridGap);
    m_viewEmpty = new ShellPage::EmptyState(
        QStringLiteral("No recent downloads"), QStringLiteral("Your latest offline videos and PDFs will appear here."));
    return viewWith(m_viewRows, m_viewEmpty, m_viewList);
}

QWidget *DesktopDownloadsPage::_buildIssueLibrary()
{
    auto *rows = new QVBoxLayout;
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(10);
    m_viewRows = rows;
    m_viewEmpty = new ShellPage::EmptyState(
        QStringLiteral("No download issues"), QStringLiteral("Failed or cancelled downloads will appear here."));
    return viewWith(m_viewRows, m_viewEmpty, m_viewList);
}

void DesktopDownloadsPage::_fillCourseLibrary()
{
    // Files are filtered before they are grouped, so a folder holds its matching files alone. If 2
    // of a course's 10 files match, the card counts 2 and the browser opened from it lists those
    // 2; a match on the course name keeps all 10.
    const QList<DesktopDownloadCourse> folders = DesktopDownloads::courseGroups(DesktopDownloads::filterItems(
        m_controller
            ? DesktopDownloads::allItems(m_controller->downloadedFiles.value(), m_controller->allDownloadedPdfs.value())
            : QList<DesktopDownloadItem>(),
        m_query));
    QList<QPair<QString, DesktopDownloadCourse>> entries;
    for (const DesktopDownloadCourse &folder : folders)
        entries.append({ folder.title, folder });
    m_courseCards.sync(
        m_viewRows, entries,
        [this](const DesktopDownloadCourse &folder) {
            return new CourseCard(
                folder, [this](const DesktopDownloadCourse &tapped) { _showCourseDownloads(tapped); });
        },
        [](CourseCard *card, const DesktopDownloadCourse &folder) { card->setCourse(folder); });
    m_viewList->setVisible(!folders.isEmpty());
    m_viewEmpty->setVisible(folders.isEmpty());
}

void DesktopDownloadsPage::_fillRecentLibrary()
{
    // Search, then sort, then cut: the 20 newest matches are shown, even if none of them is among
    // the 20 newest files.
    const QList<DesktopDownloadItem> newest = DesktopDownloads::newestFirst(DesktopDownloads::filterItems(m_controller
            ? DesktopDownloads::allItems(m_controller->downloadedFiles.value(), m_controller->allDownloadedPdfs.value())
            : QList<DesktopDownloadItem>(),
        m_query));
    QList<QPair<QString, DesktopDownloadItem>> entries;
    // mid answers the whole list when there are fewer items. The prefix in the key keeps a video
    // and a PDF with equal paths apart.
    for (const DesktopDownloadItem &item : newest.mid(0, DesktopDownloads::recentLimit))
        entries.append({ (item.isVideo ? QStringLiteral("v:") : QStringLiteral("p:")) + item.path, item });
    m_fileCards.sync(
        m_viewRows, entries,
        [](const DesktopDownloadItem &item) {
            return new FileCard(item, [](const DesktopDownloadItem &tapped) { _openDownloadItem(tapped); });
        },
        [](FileCard *card, const DesktopDownloadItem &item) { card->setItem(item); });
    m_viewList->setVisible(!entries.isEmpty());
    m_viewEmpty->setVisible(entries.isEmpty());
}

void DesktopDownloadsPage::_fillIssueLibrary()
{
    // The search field has no effect on this tab; every task with an issue is listed.
    const QList<DownloadTaskView> issueRows = tasksWhere(
        m_controller ? m_controller->downloadTasks.value() : QList<DownloadTaskView>(), &DownloadTaskView::isIssue);
    QPointer<DownloadedCoursesController> controller = m_controller;
    m_issueTiles.sync(
        m_viewRows, keyedTasks(issueRows),
        [controller](const DownloadTaskView &task) {
            return new TaskTile(
                task,
                [controller](const DownloadTaskView &row) {
                    // The retry takes the tile off this list: it runs once the click is over.
                    const DeferredRetry retry
                        = afterClick(controller, [controller, row] { controller->retryDownload(row); });
                    // afterClick only prepares the call; this starts it. The lambda owns a copy of
                    // row, because the parameter refers to the task inside the tile, which may be
                    // gone when the call runs.
                    retry();
                },
                [controller](const DownloadTaskView &row) {
                    if (controller)
                        controller->removeDownloadTask(row);
                });
        },
        [](TaskTile *tile, const DownloadTaskView &task) { tile->setTask(task); });
    m_viewList->setVisible(!issueRows.isEmpty());
    m_viewEmpty->setVisible(issueRows.isEmpty());
}

void DesktopDownloadsPage::_openDownloadItem(const DesktopDownloadItem &item)
{
    if (item.path.isEmpty())
        return;
    // Checked at the tap: the file may have been deleted outside the app since the last scan.
    const bool present = QFileInfo(item.path).isFile();
    // The library check runs for existing files only. A missing file and one outside the library
    // give the user the same message; the log line below tells the second case apart.
    const bool inLibrary = present && desktopIsOfflineLibraryPath(item.path);
    if (present && !inLibrary)
        qDebug().noquote() << "[Downloads] Not opened: the file lies outside the offline library";
    if (!inLibrary) {
        DownloadedCoursesController::_snack(QStringLiteral("File missing"),
            QStringLiteral("This offline file is no longer available. Please re-download it."), false);
        return;
    }
    Navigator *navigator = Navigator::instance();
    if (!navigator)
        return;
    if (!item.isVideo) {
        navigator->push(
            new DesktopPdfViewerScreen(item.title, QString(), item.course, item.topic, item.subTopic, item.path),
            QStringLiteral("/DesktopPdfViewerScreen"));
        return;
    }
    // The player takes a lesson, so one is put together for the saved file, with id 0 and the
    // local path in both link fields. The offlineLibrary origin below tells the player where it
    // came from.
    videocoursesmodel::Data lesson;
    lesson.id = 0;
    lesson.title = item.title;
    lesson.watermark_enabled = false;
    lesson.video_link = item.path;
    lesson.first_p_video = item.path;
    lesson.video_platform = QStringLiteral("direct");
    lesson.purchase_or_not = true;
    navigator->push(new DesktopVideoPlayerScreen(lesson, 0, 0, 0, DesktopLessonOrigin::offlineLibrary),
        QStringLiteral("/DesktopVideoPlayerScreen"));
}

void DesktopDownloadsPage::_showCourseDownloads(const DesktopDownloadCourse &course)
{
    // Files tapped in the browser pass the same checks as cards of the Recent tab. The browser
    // gets the folder as the card held it, so a search in force limits it too.
    CourseDownloadBrowser::open(course, [](const DesktopDownloadItem &item) { _openDownloadItem(item); });
}
