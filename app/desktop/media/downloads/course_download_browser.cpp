/*
 * Shows a course's saved lessons as a dialog with three columns: topics, their subtopics, and the
 * videos and PDFs of the chosen subtopic. The constructor builds the frame, picks default
 * selections, fills the topic column once and then draws the rest. The selection is held as two
 * optional titles, which are resolved against the course at each redraw, with the first entry
 * standing in when a title finds no match. A tap on a topic or subtopic changes those titles and
 * runs the redraw, which rebuilds the second and third columns. A tap on a file closes the dialog
 * and then hands the item to the caller's open action.
 */
#include "course_download_browser.h"

#include "app/desktop/kit/desktop_indicators.h"
#include "app/desktop/kit/desktop_theme.h"
#include "app/desktop/shell/components/shell_page_components.h"
#include "app/widget/kit/label.h"
#include "app/widget/kit/shadow_underlay.h"
#include "platform/navigation/navigator.h"
#include "platform/display/plain_tool_tip.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

using namespace DownloadsWidgets;

namespace {

constexpr QRgb kColumnFill = 0xFFF8F9FC;
constexpr int kSheetRadius = 18;
// The dialog keeps this much of the window free around it; the navigator's barrier keeps 24.
constexpr int kDialogInset = 30;
// Has to agree with the margin the navigator's barrier really uses, since DialogScope subtracts it
// from kDialogInset.
constexpr int kBarrierInset = 24;

// The dialog's content: a transparent scope around the sheet that gives it the desktop look over the
// root view and, with the barrier's own margin, the dialog's inset.
class DialogScope : public DesktopThemeScope
{
public:
    explicit DialogScope(QWidget *sheet)
        : DesktopThemeScope(sheet)
    {
        setObjectName(QStringLiteral("courseDownloadsDialog"));
        setFillsPage(false);
        // 30 - 24 = 6 pixels on each side: the barrier already supplies the first 24, so the sheet
        // ends up 30 from the window's edge.
        const int extra = kDialogInset - kBarrierInset;
        layout()->setContentsMargins(extra, extra, extra, extra);
    }
};

// A thin hairline across its width.
class Divider : public QWidget
{
public:
    Divider()
    {
        setFixedHeight(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // The temporary painter lives until the end of this statement, so painting has finished
        // before the event handler returns.
        QPainter(this).fillRect(rect(), QColor::fromRgba(DesktopColors::hairline));
    }
};

// Tiles one under another, 10 apart, scrolling on their own.
QWidget *tileList(const QList<QWidget *> &tiles)
{
    auto *list = new QWidget;
    auto *rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 2, 0);
    rows->setSpacing(10);
    for (QWidget *tile : tiles)
        rows->addWidget(tile);
    // The stretch takes the spare height, so a short list stays packed at the top instead of
    // spreading over the column.
    rows->addStretch(1);
    return ShellPage::plainScroll(list);
}

// Equal stretches above and below hold the message in the vertical middle of whatever height the
// column gets.
QWidget *centredEmptyState(const QString &title, const QString &message)
{
    auto *holder = new QWidget;
    auto *column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->addStretch(1);
    column->addWidget(new ShellPage::EmptyState(title, message));
    column->addStretch(1);
    return holder;
}

} // namespace

// ---- Tiles ----

CourseDownloadBrowser::SelectorTile::SelectorTile(const KitIcon &icon, const QString &title, const QString &subtitle,
    bool selected, std::function<void()> onTap, QWidget *parent)
    : TileButton(std::move(onTap), parent)
    , m_titleText(title)
    , m_subtitleText(subtitle)
{
    setObjectName(QStringLiteral("downloadSelectorTile"));
    setAccessibleName(title);
    setPlainToolTip(this, title);
    // Tighter than the page's tiles: three columns share the sheet.
    row()->setContentsMargins(10, 10, 10, 10);
    row()->setSpacing(10);
    addPart(new DesktopIconBox(icon, DesktopTone::brand, 34));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(1);
    texts->addWidget(oneLine(title, QColor::fromRgba(DesktopColors::ink), 14, 600));
    texts->addWidget(oneLine(subtitle, QColor::fromRgba(DesktopColors::mutedText), 12, 400));
    addTexts(texts);
    m_check = new DesktopIconBox(KitIcon(IconName::checkCircle, true), DesktopTone::brand, 22);
    addPart(m_check);
    // Has to come after m_check is created, because setSelected shows or hides that icon.
    setSelected(selected);
}

// Changes an existing tile in place, which lets _redraw move the topic highlight without building
// the tiles again.
void CourseDownloadBrowser::SelectorTile::setSelected(bool selected)
{
    setSelectedTile(selected);
    m_check->setVisible(selected);
}

CourseDownloadBrowser::FileTile::FileTile(const DesktopDownloadItem &item, std::function<void()> onTap, QWidget *parent)
    : TileButton(std::move(onTap), parent)
    , m_titleText(item.title)
    , m_detailText(detailOf(item))
{
    setObjectName(QStringLiteral("downloadFileTile"));
    setAccessibleName(item.title);
    setPlainToolTip(this, item.title);
    row()->setContentsMargins(10, 10, 10, 10);
    row()->setSpacing(10);
    addPart(new DesktopIconBox(KitIcon(item.isVideo ? IconName::playCircle : IconName::pictureAsPdf),
        item.isVideo ? DesktopTone::info : DesktopTone::danger, 34));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(1);
    texts->addWidget(oneLine(m_titleText, QColor::fromRgba(DesktopColors::ink), 14, 600));
    texts->addWidget(oneLine(m_detailText, QColor::fromRgba(DesktopColors::mutedText), 12, 400));
    addTexts(texts);
    addPart(new DesktopIconBox(KitIcon(IconName::chevronRight), DesktopTone::muted, 22));
}

// Reads nothing but its argument, so the constructor can call it from the initialiser list. A
// video whose size text is "12 MB" gives "Video - 12 MB"; the size is appended as it stands.
QString CourseDownloadBrowser::FileTile::detailOf(const DesktopDownloadItem &item)
{
    return (item.isVideo ? QStringLiteral("Video") : QStringLiteral("PDF")) + QStringLiteral(" - ") + item.size;
}

// ---- The browser ----

CourseDownloadBrowser *CourseDownloadBrowser::open(const DesktopDownloadCourse &course, OpenAction onOpen)
{
    // Without a navigator there is nowhere to show the dialog: nothing is built, onOpen is dropped
    // and the caller gets null.
    Navigator *navigator = Navigator::instance();
    if (!navigator)
        return nullptr;
    auto *browser = new CourseDownloadBrowser(course, std::move(onOpen));
    auto *scope = new DialogScope(browser);
    // _close finds the dialog through this pointer and does nothing while it is null, so it is set
    // before the dialog is opened.
    browser->m_dialog = scope;
    navigator->openDialog(scope, DialogOptions {}, QStringLiteral("courseDownloads"));
    return browser;
}

CourseDownloadBrowser::CourseDownloadBrowser(DesktopDownloadCourse courseValue, OpenAction onOpen, QWidget *parent)
    : QWidget(parent)
    , course(std::move(courseValue))
    , m_onOpen(std::move(onOpen))
{
    setObjectName(QStringLiteral("courseDownloadBrowser"));
    // From here on the code reads the member course, because courseValue was moved from in the
    // initialiser list.
    setAccessibleName(course.title);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // The sheet may shrink from this size down to 480 by 360; sizeHint asks for the upper end, so
    // it gets smaller only when space is short.
    setMaximumSize(sheetWidth, sheetHeight);
    setMinimumSize(480, 360);
    // Takes the same radius as paintEvent, so the shadow follows the corners of the painted sheet.
    new KitShadowUnderlay(this, DesktopShadows::panel(), kSheetRadius);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 20, 24);
    column->setSpacing(0);

    // Header: folder, title and counts, Close.
    auto *header = new QHBoxLayout;
    header->setSpacing(14);
    header->addWidget(new DesktopIconBox(KitIcon(IconName::folder), DesktopTone::brand, 48), 0, Qt::AlignVCenter);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto *title = new KitLabel(course.title, DesktopText::sectionTitle().withSize(20).withWeight(700));
    title->setObjectName(QStringLiteral("courseDownloadsTitle"));
    // With the Ignored policy the text neither requests width nor sets a minimum, so a long course
    // title can't push the sheet wider or squeeze out the Close button. The tooltip carries the
    // full title.
    title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setPlainToolTip(title, course.title);
    titles->addWidget(title);
    m_counts = new KitLabel(headerCounts(), DesktopText::small());
    m_counts->setObjectName(QStringLiteral("courseDownloadsCounts"));
    m_counts->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    titles->addWidget(m_counts);
    header->addLayout(titles, 1);
    auto *close = iconButton(KitIcon(IconName::close), QStringLiteral("Close"), QColor::fromRgba(DesktopColors::ink));
    close->setObjectName(QStringLiteral("courseDownloadsClose"));
    connect(close, &QToolButton::clicked, this, [this] { _close(); });
    header->addWidget(close, 0, Qt::AlignTop);
    column->addLayout(header);
    column->addSpacing(16);
    column->addWidget(new Divider);
    column->addSpacing(18);

    // An empty course gets a single message in place of the columns. The labels and layouts in
    // m_columns aren't created on this path, so _fillTopics and _redraw, which write through them,
    // must not run.
    if (course.topics().isEmpty()) {
        column->addWidget(centredEmptyState(QStringLiteral("No offline lessons"),
                              QStringLiteral("Download videos or PDFs from a course to view them here.")),
            1);
        return;
    }

    auto *body = new QHBoxLayout;
    body->setSpacing(12);
    const QString titlesOf[]
        = { QStringLiteral("Topics"), QStringLiteral("Subtopics"), QStringLiteral("Videos & PDFs") };
    // Shares of the free width: of 1300 pixels the columns get 400, 400 and 500, as far as their
    // minimum widths allow.
    const int stretches[] = { 4, 4, 5 };
    for (int i = 0; i < 3; ++i) {
        auto *panel = new Panel(QColor::fromRgba(kColumnFill), QColor::fromRgba(DesktopColors::hairline), 16);
        auto *panelColumn = new QVBoxLayout(panel);
        panelColumn->setContentsMargins(12, 14, 12, 12);
        panelColumn->setSpacing(0);
        panelColumn->addWidget(new KitLabel(titlesOf[i], DesktopText::cardTitle()));
        Column &slot = m_columns[i];
        slot.subtitle = new KitLabel(QString(), DesktopText::small().withSize(12));
        slot.subtitle->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        panelColumn->addWidget(slot.subtitle);
        panelColumn->addSpacing(10);
        panelColumn->addWidget(new Divider);
        panelColumn->addSpacing(10);
        // The tiles go into this inner layout, so clearing it for a redraw leaves the panel's
        // heading, subtitle and divider in place.
        slot.slot = new QVBoxLayout;
        slot.slot->setContentsMargins(0, 0, 0, 0);
        panelColumn->addLayout(slot.slot, 1);
        body->addWidget(panel, stretches[i]);
    }
    column->addLayout(body, 1);

    // The order matters: the defaults decide what is shown, and the topic tiles must exist before
    // _redraw can mark the selected one.
    _selectDefaults();
    _fillTopics();
    _redraw();
}

// For 3 topics and 7 subtopics the text starts "3 topics - 7 subtopics - " and ends with the video
// and PDF counts.
QString CourseDownloadBrowser::headerCounts() const
{
    return QString::number(course.topicCount()) + QStringLiteral(" topics - ") + QString::number(course.subTopicCount())
        + QStringLiteral(" subtopics - ") + DesktopDownloads::videoPdfCounts(course.videoCount(), course.pdfCount());
}

// Gives the three subtitles from left to right, or an empty list for a course without topics,
// where no subtitle labels were made.
QStringList CourseDownloadBrowser::columnSubtitles() const
{
    QStringList out;
    for (const Column &slot : m_columns) {
        if (slot.subtitle)
            out << slot.subtitle->text();
    }
    return out;
}

// Fills in only selections that are still unset. When the first topic has no subtopics the
// subtopic stays unset, and the file column then asks for one.
void CourseDownloadBrowser::_selectDefaults()
{
    const QList<DesktopDownloadTopic> topics = course.topics();
    if (topics.isEmpty())
        return;
    if (!m_selectedTopic)
        m_selectedTopic = topics.first().title;
    const DesktopDownloadTopic topic = _topicByTitle(m_selectedTopic).value_or(topics.first());
    const QList<DesktopDownloadSubTopic> subTopics = topic.subTopics();
    if (!subTopics.isEmpty() && !m_selectedSubTopic)
        m_selectedSubTopic = subTopics.first().title;
}

// Titles serve as keys here: the match is exact and case-sensitive, and when two topics share a
// title the first one is returned.
std::optional<DesktopDownloadTopic> CourseDownloadBrowser::_topicByTitle(const std::optional<QString> &title) const
{
    if (!title)
        return std::nullopt;
    for (const DesktopDownloadTopic &topic : course.topics()) {
        if (topic.title == *title)
            return topic;
    }
    return std::nullopt;
}

std::optional<DesktopDownloadSubTopic> CourseDownloadBrowser::_subTopicByTitle(
    const std::optional<DesktopDownloadTopic> &topic, const std::optional<QString> &title)
{
    if (!topic || !title)
        return std::nullopt;
    for (const DesktopDownloadSubTopic &subTopic : topic->subTopics()) {
        if (subTopic.title == *title)
            return subTopic;
    }
    return std::nullopt;
}

// Falls back to the first topic when the stored title is unset or matches nothing, without
// changing the stored selection. The result is empty only for a course with no topics.
std::optional<DesktopDownloadTopic> CourseDownloadBrowser::_shownTopic() const
{
    if (auto found = _topicByTitle(m_selectedTopic))
        return found;
    const QList<DesktopDownloadTopic> topics = course.topics();
    return topics.isEmpty() ? std::nullopt : std::optional<DesktopDownloadTopic>(topics.first());
}

// Searches within the shown topic only, so a subtopic of the same title under another topic can't
// be picked. It falls back to that topic's first subtopic, and is empty when there is none.
std::optional<DesktopDownloadSubTopic> CourseDownloadBrowser::_shownSubTopic() const
{
    const std::optional<DesktopDownloadTopic> topic = _shownTopic();
    if (auto found = _subTopicByTitle(topic, m_selectedSubTopic))
        return found;
    const QList<DesktopDownloadSubTopic> subTopics = topic ? topic->subTopics() : QList<DesktopDownloadSubTopic>();
    return subTopics.isEmpty() ? std::nullopt : std::optional<DesktopDownloadSubTopic>(subTopics.first());
}

void CourseDownloadBrowser::_selectTopic(const QString &title)
{
    m_selectedTopic = title;
    const std::optional<DesktopDownloadTopic> topic = _topicByTitle(title);
    const QList<DesktopDownloadSubTopic> subTopics = topic ? topic->subTopics() : QList<DesktopDownloadSubTopic>();
    // The old subtopic must be replaced together with the topic. If both topics had a subtopic
    // "Notes", the old title would still match and the new topic would open there instead of at
    // its first subtopic. Tapping the current topic again also returns to its first subtopic.
    m_selectedSubTopic = subTopics.isEmpty() ? std::nullopt : std::optional<QString>(subTopics.first().title);
    _redraw();
}

void CourseDownloadBrowser::_selectSubTopic(const QString &title)
{
    // Nothing would change, so the tiles and the scroll positions of both columns are left alone.
    if (m_selectedSubTopic == title)
        return;
    // title refers to the string held by the tapped tile's callback, and _redraw clears the column
    // holding that tile. It is therefore copied into the member first and not read afterwards.
    m_selectedSubTopic = title;
    _redraw();
}

// Has no effect when there is no navigator or when the browser wasn't opened through open(), which
// is what sets m_dialog.
void CourseDownloadBrowser::_close()
{
    if (Navigator *navigator = Navigator::instance(); navigator && m_dialog)
        navigator->closeDialog(m_dialog);
}

// Runs once, from the constructor. The tiles start unselected because the _redraw that follows
// sets the highlight.
void CourseDownloadBrowser::_fillTopics()
{
    Column &slot = m_columns[0];
    const QList<DesktopDownloadTopic> topics = course.topics();
    slot.subtitle->setText(QString::number(topics.size()) + QStringLiteral(" available"));
    QList<QWidget *> tiles;
    for (const DesktopDownloadTopic &topic : topics) {
        const QString subtitle = QString::number(topic.subTopics().size()) + QStringLiteral(" subtopics - ")
            + DesktopDownloads::videoPdfCounts(topic.videoCount(), topic.pdfCount());
        // A copy for the callback to capture by value, since the loop's reference is gone by the
        // time the tile is tapped.
        const QString title = topic.title;
        auto *tile = new SelectorTile(
            KitIcon(IconName::topic), title, subtitle, false, [this, title] { _selectTopic(title); });
        tiles << tile;
        m_topicTiles << tile;
    }
    slot.slot->addWidget(tileList(tiles));
}

// Topic tiles are only re-marked, so their column keeps its scroll position; the other two depend
// on the selection and are rebuilt.
void CourseDownloadBrowser::_redraw()
{
    const std::optional<DesktopDownloadTopic> topic = _shownTopic();
    for (SelectorTile *tile : std::as_const(m_topicTiles))
        tile->setSelected(topic && tile->title() == topic->title);
    _fillSubTopics();
    _fillFiles();
}

void CourseDownloadBrowser::_fillSubTopics()
{
    Column &slot = m_columns[1];
    ShellPage::clearLayout(slot.slot);
    // The list would otherwise keep pointers to tiles just removed from the layout. It is emptied
    // before the early return below, so a topic without subtopics leaves no old entries either.
    m_subTopicTiles.clear();
    const std::optional<DesktopDownloadTopic> topic = _shownTopic();
    const QList<DesktopDownloadSubTopic> subTopics = topic ? topic->subTopics() : QList<DesktopDownloadSubTopic>();
    const std::optional<DesktopDownloadSubTopic> shown = _shownSubTopic();
    slot.subtitle->setText(QString::number(subTopics.size()) + QStringLiteral(" available"));
    if (subTopics.isEmpty()) {
        slot.slot->addWidget(centredEmptyState(
            QStringLiteral("No subtopics"), QStringLiteral("Choose another topic to view saved lessons.")));
        return;
    }
    QList<QWidget *> tiles;
    for (const DesktopDownloadSubTopic &subTopic : subTopics) {
        const QString title = subTopic.title;
        // These tiles are new at each redraw, so the highlight is passed in here rather than set
        // later as for topics.
        auto *tile = new SelectorTile(KitIcon(IconName::subject), title,
            DesktopDownloads::videoPdfCounts(subTopic.videoCount(), subTopic.pdfCount()),
            shown && shown->title == title, [this, title] { _selectSubTopic(title); });
        tiles << tile;
        m_subTopicTiles << tile;
    }
    slot.slot->addWidget(tileList(tiles));
}

void CourseDownloadBrowser::_fillFiles()
{
    Column &slot = m_columns[2];
    ShellPage::clearLayout(slot.slot);
    m_fileTiles.clear();
    const std::optional<DesktopDownloadSubTopic> shown = _shownSubTopic();
    // Tells two empty cases apart: no subtopic at all gives "Select a subtopic", while a subtopic
    // without items gives "0 saved files". Both show the same "No files" message below.
    slot.subtitle->setText(shown ? QString::number(shown->items.size()) + QStringLiteral(" saved files")
                                 : QStringLiteral("Select a subtopic"));
    if (!shown || shown->items.isEmpty()) {
        slot.slot->addWidget(
            centredEmptyState(QStringLiteral("No files"), QStringLiteral("Downloaded lessons will appear here.")));
        return;
    }
    QList<QWidget *> tiles;
    for (const DesktopDownloadItem &item : shown->items) {
        // The item is captured by value because shown is a local that ends with this method, long
        // before a tap.
        auto *tile = new FileTile(item, [this, item] {
            // Closed first: the file opens over the page, not under the dialog.
            const OpenAction open = m_onOpen;
            // Closing may take this browser down, so the action is called through the local copy
            // rather than through m_onOpen. With an empty action the tap just closes the dialog.
            _close();
            if (open)
                open(item);
        });
        tiles << tile;
        m_fileTiles << tile;
    }
    slot.slot->addWidget(tileList(tiles));
}

QSize CourseDownloadBrowser::sizeHint() const
{
    return QSize(sheetWidth, sheetHeight);
}

// Fills only the rounded shape, leaving the corners unpainted so that the shadow and the page
// behind can show there.
void CourseDownloadBrowser::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(QRectF(rect()), kSheetRadius, kSheetRadius);
}
