/*
 * Searches the purchases and the home screen's packages for a query and lists the matches in up to
 * three sections. _rebuild copies the controllers' lists, passes them to findMatches and builds
 * new content, with tiles made as they scroll into view. It is called directly for a new query,
 * and through _scheduleRebuild when a controller announces a change; in that case equal results
 * leave the screen untouched. The tile classes at the end share SearchTileFrame, which handles
 * clicks, hover and focus, while their labels and pictures let the mouse through to it.
 */
#include "desktop_search_results.h"

#include "app/controller/homecontroller/homecontroller.h"
#include "app/controller/purchase_video_controller.h"
#include "app/desktop/kit/desktop_indicators.h"
#include "app/desktop/kit/desktop_net_image.h"
#include "app/desktop/shell/components/catalog_values.h"
#include "app/desktop/shell/package_cards.h"
#include "app/desktop/shell/components/shell_page_components.h"
#include "app/widget/kit/body_slot.h"
#include "app/widget/kit/image_loader.h"
#include "app/widget/kit/kit_icon.h"
#include "app/widget/kit/label.h"
#include "app/widget/lazy_column.h"
#include "app/widget/load_failed_state.h"
#include "platform/state/controller_registry.h"

#include <QHBoxLayout>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>
#include <functional>

namespace {

constexpr int pageInset = 24;
constexpr int tileGap = 10;
constexpr int sectionGap = 12;
constexpr int thumbSide = 56;
// Limits the progress bar in PurchaseTile, which would otherwise grow with the window.
constexpr int progressBarMaxWidth = 360;
// Joins the parts of subtitles and spoken descriptions alike, in the tiles as well as in the
// page's own text functions.
const QString separator = QStringLiteral(" · ");

// A 56 px square picture with rounded corners; a pale tile (with an optional glyph) stands in while
// there is no picture, and when it fails to load.
class SearchThumbnail : public QWidget
{
public:
    // The address is trimmed once here, so the cache lookup and the later load use the same text.
    // A null fallback icon leaves the pale tile without a glyph.
    SearchThumbnail(const QString &imageUrl, const KitIcon &fallback, QWidget *parent = nullptr)
        : QWidget(parent)
        , m_url(imageUrl.trimmed())
        , m_fallback(fallback)
    {
        setFixedSize(thumbSide, thumbSide);
        // Lets the mouse through to the tile behind, so that the whole tile acts as one button.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // Results are rebuilt at every key press: a picture already decoded shows at once.
        if (!KitImageLoader::isBlankAddress(m_url))
            m_pixmap = KitImageLoader::instance().cached(m_url, _pixelSize());
    }

protected:
    void showEvent(QShowEvent *event) override
    {
        QWidget::showEvent(event);
        // Loading waits until the thumbnail is first shown. Nothing is requested when a cached
        // picture was found, when the address is blank, or when a request was already made.
        if (m_requested || !m_pixmap.isNull() || KitImageLoader::isBlankAddress(m_url))
            return;
        // Set before the load and not cleared afterwards, so hiding and showing the tile again
        // sends no second request, even after a failure.
        m_requested = true;
        QPointer<SearchThumbnail> self(this);
        KitImageLoader::instance().load(m_url, _pixelSize(), this, [self](QPixmap pixmap) {
            // The tile may have been deleted while the picture was loading. A null picture means
            // failure and leaves the pale tile in place.
            if (!self || pixmap.isNull())
                return;
            self->m_pixmap = pixmap;
            self->update();
        });
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const QRectF box(rect());
        QPainterPath clip;
        clip.addRoundedRect(box, 8, 8);
        // The clip rounds the corners of both the picture and the pale tile, so neither needs its
        // own rounding.
        painter.setClipPath(clip);
        if (!m_pixmap.isNull()) {
            DesktopNetImage::paintCover(painter, box, m_pixmap);
            return;
        }
        painter.fillRect(box, QColor::fromRgba(DesktopColors::brandTint));
        if (!m_fallback.isNull())
            m_fallback.paint(painter, box, 24, QColor::fromRgba(DesktopColors::brand));
    }

private:
    // The size in device pixels, so pictures stay sharp on dense screens: at a ratio of 1.5 the 56
    // px side becomes 84. The cache lookup and the load must ask for the same size to mean the
    // same picture.
    QSize _pixelSize() const { return QSize(thumbSide, thumbSide) * devicePixelRatioF(); }

    QString m_url;
    KitIcon m_fallback;
    QPixmap m_pixmap;
    bool m_requested = false;
};

// A single glyph (the purchase tile's chevron).
class GlyphMark : public QWidget
{
public:
    GlyphMark(const KitIcon &icon, int side, const QColor &color, QWidget *parent = nullptr)
        : QWidget(parent)
        , m_icon(icon)
        , m_color(color)
    {
        setFixedSize(side, side);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The glyph is drawn at the full width of the widget, which the constructor fixed to the
        // given side.
        m_icon.paint(painter, QRectF(rect()), width(), m_color);
    }

private:
    KitIcon m_icon;
    QColor m_color;
};

// Makes a text for a tile that wraps up to maxLines and leaves clicks to the tile around it.
KitLabel *tileLabel(const QString &text, const KitTextStyle &style, int maxLines)
{
    auto *label = new KitLabel(text, style);
    label->setMaxLines(maxLines);
    label->setSizePolicy(ShellPage::wrappingPolicy());
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

// Unlike the counts on package cards, a zero or missing count is written out, as "0 videos".
QString countText(std::optional<qint64> count, const char *unit)
{
    return QString::number(count.value_or(0)) + QLatin1String(unit);
}

// Adds a showcase match. A package with an id takes the place of an earlier row with that id (so a
// package in several showcases is listed once); one without an id never stands for another package.
template <typename Package>
void collect(QList<Package> &out, QHash<qint64, qsizetype> &placeOfId, const Package &package)
{
    if (!package.id) {
        out.append(package);
        return;
    }
    const auto place = placeOfId.constFind(*package.id);
    if (place != placeOfId.constEnd()) {
        // Places stay valid because rows are replaced or appended, not removed. With ids 7, 9, 7
        // the second 7 overwrites row 0, so the result is two rows in the order 7, 9.
        out[*place] = package;
        return;
    }
    // The size before the append is the index the package is about to get, so this line has to
    // come first.
    placeOfId.insert(*package.id, out.size());
    out.append(package);
}

// A package is found by its title or by its category, so a query for a category lists its packages
// even if their titles lack the word. The category is matched as it arrives, before the cleaning
// used for display.
template <typename Package> bool packageMatches(const Package &package, const QString &query)
{
    return DesktopSearchResults::_matches(package.title, query)
        || DesktopSearchResults::_matches(package.categoryName, query);
}

// A category "Army" with "12 videos" gives "Army · 12 videos"; when cleaning leaves no name, the
// count stands alone without a separator.
QString withCategory(const std::optional<QString> &category, const QString &count)
{
    const QString name = DesktopCatalog::cleanCategoryName(category, QString());
    return name.isEmpty() ? count : name + separator + count;
}

} // namespace

DesktopSearchResults::DesktopSearchResults(const QString &query, OpenVideoPackage openVideoPackage,
    OpenTestPackage openTestPackage, OpenPurchase openPurchase, QWidget *parent)
    : QWidget(parent)
    , m_query(query)
    , m_openVideoPackage(std::move(openVideoPackage))
    , m_openTestPackage(std::move(openTestPackage))
    , m_openPurchase(std::move(openPurchase))
{
    setAccessibleName(QStringLiteral("Search results"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    ShellPage::floatScrollBar(m_scroll);
    // An unfilled viewport lets the background of the surrounding page show through.
    m_scroll->viewport()->setAutoFillBackground(false);
    layout->addWidget(m_scroll);

    // More purchase pages or a refreshed home feed show while the results are on screen.
    ControllerRegistry &registry = ControllerRegistry::instance();
    // The controllers are looked up only if they are registered, so a search can be shown without
    // either of them.
    if (registry.isRegistered<PurchaseVideoController>())
        connect(registry.find<PurchaseVideoController>(), &Controller::changed, this,
            &DesktopSearchResults::_scheduleRebuild);
    if (registry.isRegistered<HomeController>())
        connect(registry.find<HomeController>(), &Controller::changed, this, &DesktopSearchResults::_scheduleRebuild);

    // The first build runs at once, so the page has its content when the constructor returns.
    _rebuild(false);
}

void DesktopSearchResults::setQuery(const QString &query)
{
    // The same text again would throw away the tiles and the scroll position for nothing.
    if (query == m_query)
        return;
    m_query = query;
    // A new query is always rebuilt, even if it finds the same items, because the heading quotes
    // the query. The old scroll position is not restored.
    _rebuild(false);
}

// Looks for the query anywhere in the text, ignoring case: "ssc" is found in "SSC GD Constable".
// Missing text counts as empty and so fails for a query with any characters in it.
bool DesktopSearchResults::_matches(const std::optional<QString> &text, const QString &query)
{
    return text.value_or(QString()).toLower().contains(query.toLower());
}

// Works on its arguments alone and keeps the order of the lists it gets. Purchases are matched by
// title only, packages by title or category.
DesktopSearchResults::Matches DesktopSearchResults::findMatches(const QString &query,
    const QList<PurchasesModel> &purchases, const QList<home_model::VideoPackage> &videoShowcases,
    const QList<TestPackage> &testShowcases)
{
    Matches found;
    for (const PurchasesModel &purchase : purchases) {
        if (_matches(purchase.title, query))
            found.purchases.append(purchase);
    }

    // Video and test packages have separate tables of places, so a video package and a test series
    // with the same id do not replace each other.
    QHash<qint64, qsizetype> videoPlaces;
    for (const home_model::VideoPackage &showcase : videoShowcases) {
        // A hidden showcase is skipped with all its packages, so the search does not offer what
        // the name rule keeps off the screen. The second test guards the dereference below.
        if (!ShellPage::isShownShowcase(showcase.showCase) || !showcase.videoPackage)
            continue;
        for (const VideoPackageList &package : *showcase.videoPackage) {
            // Matching comes before collecting, so a later copy of a package replaces an earlier
            // one only if it matches the query too.
            if (packageMatches(package, query))
                collect(found.videoPackages, videoPlaces, package);
        }
    }

    QHash<qint64, qsizetype> testPlaces;
    for (const TestPackage &showcase : testShowcases) {
        if (!ShellPage::isShownShowcase(showcase.showCase) || !showcase.testPackage)
            continue;
        for (const TestPackageList &package : *showcase.testPackage) {
            if (packageMatches(package, query))
                collect(found.testPackages, testPlaces, package);
        }
    }
    return found;
}

QString DesktopSearchResults::videoSubtitle(const VideoPackageList &package)
{
    return withCategory(package.categoryName, countText(package.totalAssignVideo, " videos"));
}

QString DesktopSearchResults::testSubtitle(const TestPackageList &package)
{
    return withCategory(package.categoryName, countText(package.totalAssignTest, " tests"));
}

// The kind comes first, then the counts above zero, as in "Video course · 40 videos · 12 PDFs". An
// e-book gets its kind alone, and a purchase without a type is treated as something other than an
// e-book.
QString DesktopSearchResults::purchaseMeta(const PurchasesModel &purchase)
{
    QStringList parts { ShellPage::purchaseKindLabel(purchase.purchase_type) };
    if (purchase.purchase_type != DesktopPurchaseRouting::ebook) {
        if (purchase.total_assign_video.value_or(0) > 0)
            parts << countText(purchase.total_assign_video, " videos");
        if (purchase.total_assign_pdf.value_or(0) > 0)
            parts << countText(purchase.total_assign_pdf, " PDFs");
        if (purchase.total_assign_test.value_or(0) > 0)
            parts << countText(purchase.total_assign_test, " tests");
    }
    return parts.join(separator);
}

QString DesktopSearchResults::purchaseProgressText(const PurchasesModel &purchase)
{
    const qint64 total = purchase.total_items.value_or(0);
    // Without a total there is nothing to measure against, whatever the completed count says. With
    // a total of 20, 5 completed items give "5 of 20 done", and a missing completed count gives "0
    // of 20 done".
    if (total < 1)
        return QStringLiteral("Not started yet");
    return QStringLiteral("%1 of %2 done").arg(purchase.completed_items.value_or(0)).arg(total);
}

QWidget *DesktopSearchResults::_searchHeading(const QString &label, int count)
{
    const QString text = label + QStringLiteral(" (") + QString::number(count) + QLatin1Char(')');
    auto *holder = new QWidget;
    auto *column = new QVBoxLayout(holder);
    // The heading carries the gap to its first tile as its own bottom margin, because the column
    // around it has no spacing.
    column->setContentsMargins(0, 0, 0, tileGap);
    column->setSpacing(0);
    auto *heading = new KitLabel(text, DesktopText::sectionTitle());
    heading->setAccessibleName(text);
    column->addWidget(heading);
    return holder;
}

void DesktopSearchResults::_scheduleRebuild()
{
    // A load often announces several changes in a row: rebuild once after them.
    if (m_rebuildPending)
        return;
    m_rebuildPending = true;
    // A zero timer fires once control is back in the event loop, after the current run of changes.
    // With this as its context, the call is dropped if the page is deleted first.
    QTimer::singleShot(0, this, [this] {
        // Cleared before the rebuild, so that a change announced during it can schedule another.
        m_rebuildPending = false;
        _rebuild(true);
    });
}

// Reads the controllers afresh, finds the matches and replaces the scrolled content. keepScroll is
// true for changes in the data and false for a new query; it also allows the early return below.
void DesktopSearchResults::_rebuild(bool keepScroll)
{
    QList<PurchasesModel> purchases;
    QList<home_model::VideoPackage> videoShowcases;
    QList<TestPackage> testShowcases;
    ControllerRegistry &registry = ControllerRegistry::instance();
    // What the search reads failed to load: the results say so, never a bare "No matches".
    std::optional<QString> failure;
    // Guarded pointers, because the retry handler keeps them and may run long after this call,
    // when a controller could be gone.
    QPointer<PurchaseVideoController> purchaseCtrl;
    QPointer<HomeController> homeCtrl;
    if (registry.isRegistered<PurchaseVideoController>()) {
        purchaseCtrl = registry.find<PurchaseVideoController>();
        // A copy of the list, so that the matches and tiles do not depend on the controller's list
        // staying unchanged.
        purchases = purchaseCtrl->purchaseList;
        failure = purchaseCtrl->loadFailure;
    }
    if (registry.isRegistered<HomeController>()) {
        homeCtrl = registry.find<HomeController>();
        videoShowcases = homeCtrl->videoPackage;
        testShowcases = homeCtrl->testPackage;
        // One failure text is shown at a time, and that of the purchases goes first. Retry still
        // looks at both controllers.
        if (!failure)
            failure = homeCtrl->loadFailure;
    }
    const Matches found = findMatches(m_query, purchases, videoShowcases, testShowcases);
    // Another page of purchases or a refreshed home feed often matches nothing new: the tiles, the
    // scroll position and the focus stay as they are.
    if (keepScroll && m_shown && *m_shown == found && m_shownFailure == failure)
        return;
    // Remembers what is about to be shown, as the basis for the next comparison.
    m_shown = found;
    m_shownFailure = failure;
    // Retry fetches again what failed; each controller's change rebuilds the results.
    const auto retry = afterClick(this, [purchaseCtrl, homeCtrl] {
        // The failure is read again at the moment of the click, so a list that has loaded in the
        // meantime is not fetched again.
        if (purchaseCtrl && purchaseCtrl->loadFailure)
            purchaseCtrl->fetchPurchaseEbookList(1, true);
        if (homeCtrl && homeCtrl->loadFailure)
            homeCtrl->fetchHome(true);
    });

    auto *content = new QWidget;
    content->setAutoFillBackground(false);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(pageInset, pageInset, pageInset, pageInset);
    // With no spacing in the column, each gap below is added by hand, and a section that is left
    // out leaves no gap behind.
    column->setSpacing(0);

    const QString title = QStringLiteral("Results for \"") + m_query + QLatin1Char('"');
    auto *heading = new KitLabel(title, DesktopText::pageTitle().withSize(20));
    heading->setMaxLines(2);
    heading->setSizePolicy(ShellPage::wrappingPolicy());
    heading->setObjectName(QStringLiteral("searchTitle"));
    column->addWidget(heading);
    column->addSpacing(4);
    auto *explanation = new KitLabel(
        QStringLiteral("Searching your purchases and the courses on the home screen."), DesktopText::small());
    explanation->setMaxLines(2);
    explanation->setSizePolicy(ShellPage::wrappingPolicy());
    column->addWidget(explanation);
    column->addSpacing(20);

    // A failure with no matches fills the page with a panel. A failure with some matches gets a
    // strip above them, so what was found remains usable.
    if (found.isEmpty() && failure) {
        column->addWidget(new ShellPage::LoadFailedPanel(QStringLiteral("Could not search your courses"), *failure, retry));
    } else if (failure) {
        column->addWidget(new ShellPage::LoadFailedStrip(*failure, retry));
        column->addSpacing(tileGap);
    }
    // "No matches" is claimed only when nothing failed, since otherwise the search may not have
    // seen everything.
    if (found.isEmpty() && !failure) {
        column->addWidget(new ShellPage::EmptyState(QStringLiteral("No matches"),
            QStringLiteral("Try a shorter word, such as an exam name: TNUSRB, SSC GD or Army.")));
    }

    // Each section's tiles are made as they come into view: a query that matches thousands of courses
    // makes a screenful or two.
    const auto addSection = [column](const QString &heading, int count, const QString &objectName,
                                std::function<QWidget *(int index)> make, bool last) {
        // An empty section gets neither a heading nor a gap.
        if (count == 0)
            return;
        column->addWidget(_searchHeading(heading, count));
        auto *rows = new LazyColumn(
            [make = std::move(make), objectName](int index) {
                QWidget *tile = make(index);
                // The tiles of a section share one object name, and their container has the same
                // name with an "s", such as "searchVideoTile" and "searchVideoTiles".
                tile->setObjectName(objectName);
                return tile;
            },
            tileGap, 96);
        rows->setObjectName(objectName + QStringLiteral("s"));
        rows->reset(count);
        column->addWidget(rows);
        // Between sections this is 10 + 12 = 22 px; after the last one 10 px remain above the
        // page's bottom inset.
        column->addSpacing(last ? tileGap : tileGap + sectionGap);
    };

    // The tile maker runs while the user scrolls, after this function has returned, so it captures
    // its own copy of the list. Copying is cheap because QList shares its data. The two sections
    // below do the same.
    const QList<PurchasesModel> owned = found.purchases;
    addSection(QStringLiteral("Your courses"), int(owned.size()), QStringLiteral("searchPurchaseTile"),
        [owned, open = m_openPurchase](int index) -> QWidget * {
            // A value rather than a reference, because the tap handler takes the purchase along
            // and may be called much later.
            const PurchasesModel purchase = owned[index];
            return new ShellPage::PurchaseTile(purchase, [open, purchase] {
                if (open)
                    open(purchase);
            });
        },
        false);
    const QList<VideoPackageList> videos = found.videoPackages;
    addSection(QStringLiteral("Video courses"), int(videos.size()), QStringLiteral("searchVideoTile"),
        [videos, open = m_openVideoPackage](int index) -> QWidget * {
            const VideoPackageList package = videos[index];
            // The tile shows "Unlocked" only for a purchase flag that is present and true; a
            // missing flag reads as not bought. The tap handler is passed on either way, so
            // deciding what a locked package does is left to the callback.
            return new ShellPage::SearchResultTile(package.image.value_or(QString()),
                package.title.value_or(QStringLiteral("Video course")), videoSubtitle(package),
                package.purchaseOrNot == true, [open, package] {
                    if (open)
                        open(package, QStringLiteral("paid"));
                });
        },
        false);
    // The last section, hence the true at the end of the call, which selects the smaller closing
    // gap.
    const QList<TestPackageList> testSeries = found.testPackages;
    addSection(QStringLiteral("Test series"), int(testSeries.size()), QStringLiteral("searchTestTile"),
        [testSeries, open = m_openTestPackage](int index) -> QWidget * {
            const TestPackageList package = testSeries[index];
            return new ShellPage::SearchResultTile(package.image.value_or(QString()),
                package.title.value_or(QStringLiteral("Test series")), testSubtitle(package),
                package.purchaseOrNot == true, [open, package] {
                    if (open)
                        open(package);
                });
        },
        true);
    // Keeps the sections together at the top when they do not fill the viewport.
    column->addStretch(1);

    // Read before the swap, while the scroll bar still describes the old content.
    const int scrolled = keepScroll ? m_scroll->verticalScrollBar()->value() : 0;
    swapScrollBody(m_scroll, content);
    // Puts the user back where they were after a change in the data. The scroll bar limits the
    // value to its range, so a shorter list cannot be scrolled past its end.
    if (keepScroll)
        m_scroll->verticalScrollBar()->setValue(scrolled);
}

namespace ShellPage {

// The base of both result tiles. Being a real button gives it keyboard activation and focus as
// well as clicks; subclasses add a layout with the content.
SearchTileFrame::SearchTileFrame(std::function<void()> onTap, QWidget *parent)
    : QAbstractButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    connect(this, &QAbstractButton::clicked, this, [onTap = std::move(onTap)] {
        // An empty callback makes the tile do nothing, where calling it would throw.
        if (onTap)
            onTap();
    });
}

QSize SearchTileFrame::sizeHint() const
{
    // The subclass's layout sets the size, so a tile grows with its texts. The base value serves
    // until a layout is installed.
    return layout() ? layout()->sizeHint() : QAbstractButton::sizeHint();
}

QSize SearchTileFrame::minimumSizeHint() const
{
    return layout() ? layout()->minimumSize() : QAbstractButton::minimumSizeHint();
}

void SearchTileFrame::enterEvent(QEnterEvent *event)
{
    m_hover = true;
    // paintEvent() picks its colours from m_hover, so each change of the flag needs a repaint.
    update();
    QAbstractButton::enterEvent(event);
}

void SearchTileFrame::leaveEvent(QEvent *event)
{
    m_hover = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void SearchTileFrame::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Focus and pressing outrank hover for the border: a focused tile keeps its brand-coloured,
    // thicker line with the pointer over it. The fill below follows hover and pressing, not focus.
    const bool marked = hasFocus() || isDown();
    QColor border = QColor::fromRgba(DesktopColors::hairline);
    if (marked)
        border = QColor::fromRgba(DesktopColors::brand);
    else if (m_hover)
        border = QColor::fromRgba(DesktopColors::controlBorder);
    painter.setPen(QPen(border, marked ? 1.5 : 1));
    painter.setBrush(m_hover || isDown() ? QColor::fromRgba(0xFFFBFBFE) : QColor(Qt::white));
    // The half pixel inset puts the middle of a 1 px line in the middle of the outermost pixels,
    // so the border is crisp and not cut off at the widget's edge.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
}

// Takes its fixed size from sizeHint(), which depends on the text, so the unlocked state is set
// once here.
StatusPill::StatusPill(bool unlocked, QWidget *parent)
    : QWidget(parent)
    , m_unlocked(unlocked)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(text());
}

QString StatusPill::text() const
{
    return m_unlocked ? QStringLiteral("Unlocked") : QStringLiteral("Buy in app");
}

namespace {

// Used for measuring in sizeHint() and for drawing in paintEvent(); the two must agree, or the
// text would not fit the pill.
KitTextStyle pillText(bool unlocked)
{
    return DesktopText::label().withSize(12).withHeight(1.2).withColor(
        QColor::fromRgba(unlocked ? 0xFF12775A : 0xFF995500));
}

// These measures are shared by sizeHint() and paintEvent(), so a change to one of them moves the
// drawing and the width together.
constexpr int pillHeight = 26;
constexpr int pillPadding = 10;
constexpr int pillIcon = 14;
constexpr int pillIconGap = 5;

} // namespace

QSize StatusPill::sizeHint() const
{
    const QFontMetricsF metrics(pillText(m_unlocked).font());
    // The fixed parts come to 10 * 2 + 14 + 5 = 39 px. A text 52.3 px wide gives 91.3, rounded up
    // to 92 so that the last letter keeps its room.
    const int width = int(std::ceil(pillPadding * 2 + pillIcon + pillIconGap + metrics.horizontalAdvance(text())));
    return QSize(width, pillHeight);
}

void StatusPill::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor fill = QColor::fromRgba(m_unlocked ? 0xFFE6F4EE : 0xFFFFF8D4);
    const QColor border = QColor::fromRgba(m_unlocked ? 0xFFB9E0CF : 0xFFF3D79F);
    const KitTextStyle style = pillText(m_unlocked);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(border, 1));
    painter.setBrush(fill);
    // A radius of half the height turns both ends into half circles: the box is 25 px high after
    // the inset, so the radius is 12.5.
    painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
    const KitIcon icon = KitIcon(m_unlocked ? IconName::lockOpen : IconName::smartphone);
    // Centred vertically: (26 - 14) / 2 puts the icon 6 px from the top. It spans 10 to 24 px from
    // the left.
    const QRectF iconBox(pillPadding, (height() - pillIcon) / 2.0, pillIcon, pillIcon);
    icon.paint(painter, iconBox, pillIcon, style.color);
    painter.setFont(style.font());
    painter.setPen(style.color);
    // The text starts at 24 + 5 = 29 px and ends before the right padding, with 2 px of slack
    // against rounding. In a pill 92 px wide the box is 55 px, enough for the 52.3 px text
    // measured above.
    const QRectF textBox(
        iconBox.right() + pillIconGap, 0, width() - iconBox.right() - pillIconGap - pillPadding + 2, height());
    painter.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter, text());
}

// A catalogue match: picture, title of up to two lines, subtitle and a pill with the lock state.
SearchResultTile::SearchResultTile(const QString &imageUrl, const QString &title, const QString &subtitle,
    bool unlocked, std::function<void()> onTap, QWidget *parent)
    : SearchTileFrame(std::move(onTap), parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(14);
    // The null icon means that a missing picture shows as a plain pale tile.
    row->addWidget(new SearchThumbnail(imageUrl, KitIcon()), 0, Qt::AlignVCenter);
    auto *text = new QVBoxLayout;
    text->setSpacing(2);
    // This stretch and the one after the texts share the spare height, which centres the texts
    // beside the picture.
    text->addStretch(1);
    text->addWidget(tileLabel(title, DesktopText::cardTitle(), 2));
    text->addWidget(tileLabel(subtitle, DesktopText::small(), 1));
    text->addStretch(1);
    row->addLayout(text, 1);
    auto *pill = new StatusPill(unlocked);
    row->addWidget(pill, 0, Qt::AlignVCenter);
    setAccessibleName(title);
    // The pill's text is included because the button speaks for the whole tile, as in "Army · 12
    // videos · Unlocked".
    setAccessibleDescription(subtitle + separator + pill->text());
}

// A match among the user's own purchases: it shows progress and a chevron where a catalogue match
// has its pill.
PurchaseTile::PurchaseTile(const PurchasesModel &purchase, std::function<void()> onTap, QWidget *parent)
    : SearchTileFrame(std::move(onTap), parent)
{
    const QString title = purchase.title.value_or(QStringLiteral("Course"));
    const QString meta = DesktopSearchResults::purchaseMeta(purchase);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(14);
    row->addWidget(
        new SearchThumbnail(purchase.image.value_or(QString()), KitIcon(IconName::playArrow)), 0, Qt::AlignVCenter);
    auto *text = new QVBoxLayout;
    text->setSpacing(2);
    text->addStretch(1);
    text->addWidget(tileLabel(title, DesktopText::cardTitle(), 1));
    text->addWidget(tileLabel(meta, DesktopText::small(), 1));
    QString description = meta;
    // E-books have no progress row, and their description ends with the kind. A purchase without a
    // type does get the row.
    if (purchase.purchase_type != DesktopPurchaseRouting::ebook) {
        const QString progress = DesktopSearchResults::purchaseProgressText(purchase);
        auto *progressRow = new QHBoxLayout;
        progressRow->setContentsMargins(0, 6, 0, 0);
        progressRow->setSpacing(10);
        auto *bar = new DesktopProgressBar(normalizeProgress(purchase.progress), 6);
        bar->setAttribute(Qt::WA_TransparentForMouseEvents);
        bar->setAccessibleName(QStringLiteral("Progress"));
        // On wide windows a full-width bar reads as a divider; keep it short, with its text beside it.
        bar->setMaximumWidth(progressBarMaxWidth);
        // The bar grows with the tile up to its maximum width, and its text follows directly after
        // it. The stretch at the end of the row takes up the rest.
        progressRow->addWidget(bar, 1, Qt::AlignVCenter);
        auto *progressLabel = new KitLabel(progress, DesktopText::small().withSize(12));
        progressLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
        progressRow->addWidget(progressLabel, 0, Qt::AlignVCenter);
        progressRow->addStretch(1);
        text->addLayout(progressRow);
        // Adds the progress in words, since the description of the tile is where a screen reader
        // finds its details.
        description += separator + progress;
    }
    text->addStretch(1);
    row->addLayout(text, 1);
    row->addWidget(new GlyphMark(KitIcon(IconName::chevronRight), 20, QColor::fromRgba(DesktopColors::mutedText)), 0,
        Qt::AlignVCenter);
    setAccessibleName(title);
    setAccessibleDescription(description);
}

} // namespace ShellPage
