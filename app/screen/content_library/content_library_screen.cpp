/*
 * Shows one level of a content library, its root or one folder, as folder tiles and resource
 * cards, and opens or saves a resource on tap. The page data lives in a tagged controller, whose
 * changed signal runs _render to pick the spinner, the failure view or the page. A resource's type
 * and address decide its caption, its player route and whether a tap saves it. A folder tap pushes
 * another screen of this class with that folder's id. The tag set in the constructor must not
 * change, since the destructor uses it to remove the controller.
 */
#include "app/screen/content_library/content_library_screen.h"

#include "app/controller/content_library_controller.h"
#include "app/screen/common/phone_pages.h"
#include "app/screen/common/phone_routes.h"
#include "app/screen/common/download_helper.h"
#include "app/screen/common/home_style.h"
#include "app/screen/paid_courses/catalogue_frame.h"
#include "app/screen/paid_courses/learn_widgets.h"
#include "app/screen/paid_courses/learn_widgets_tap.h"
#include "app/screen/paid_test_series_list/test_widgets_cards.h"
#include "app/screen/profile/account_list_widgets.h"
#include "app/screen/profile/account_widgets.h"
#include "app/theme/app_color.h"
#include "app/theme/home_scale.h"
#include "app/theme/phone_palette.h"
#include "app/widget/lazy_column.h"
#include "app/widget/kit/kit_label.h"
#include "app/widget/load_failed_state.h"
#include "platform/launcher/external_opener.h"
#include "platform/state/controller_registry.h"
#include "platform/display/screen_scale.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QUrl>
#include <QVBoxLayout>

namespace {

using PhoneParts::scaled;

const QColor kFolderTone = PhonePalette::amberDark;
const QColor kFolderTint = PhonePalette::amberTint;

// Navy icon actions, lightened on the dark theme where navy would not show.
QColor actionInk(bool dark)
{
    return dark ? PhonePalette::brandLight : LearnColors::navyAction;
}

// Addresses of the public video site (main and short-link domains) and of the hosted video service.
bool isPublicVideoSite(const QString &lowered)
{
    // The match is case-sensitive, so the caller must pass the address already in lower case;
    // openingOf does that once for both checks.
    return lowered.contains(QLatin1String("youtube.com")) || lowered.contains(QLatin1String("youtu.be"));
}

bool isHostedVideoService(const QString &lowered)
{
    return lowered.contains(QLatin1String("vimeo.com"));
}

QString routeOf(ContentLibraryScreen::Opening opening)
{
    switch (opening) {
    case ContentLibraryScreen::Opening::pdf:
        return QStringLiteral("PDFViewerPage");
    case ContentLibraryScreen::Opening::youtube:
        return QStringLiteral("YoutubeVideoScreen");
    case ContentLibraryScreen::Opening::vimeo:
        return QStringLiteral("VimeoVideoScreen");
    case ContentLibraryScreen::Opening::bunny:
        return QStringLiteral("BunnyVideoScreen");
    // Browser and nothing have no route of their own; _openResource returns before it gets here
    // for either of them.
    default:
        return {};
    }
}

// A sub-folder: the folder glyph on its tint, the title in bold, a chevron.
class FolderTile : public LearnTapCard
{
public:
    FolderTile(const ContentLibraryFolder &folder, std::function<void()> onTap)
        : LearnTapCard(14, std::move(onTap))
    {
        const double s = learnScale();
        setAccessibleName(folder.title);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(scaled(12), scaled(10), scaled(8), scaled(10));
        row->setSpacing(scaled(10));
        auto *glyph = LearnParts::glyph(KitIcon(IconName::folder), scaled(36), scaled(22), kFolderTone);
        // The light tint would glare on the dark theme, so there the fill is the glyph's own tone
        // at 0.2 opacity.
        glyph->setFill(AppColor::isDark() ? PhoneParts::withAlpha(kFolderTone, 0.2) : kFolderTint, scaled(10));
        row->addWidget(glyph, 0, Qt::AlignVCenter);
        auto *name = kitLabel(folder.title, homeFont(700, AppColor::textPrimaryColor(), 13 * s, 1.25), 2);
        // The stretch of 1 gives the title all the spare width and so keeps the chevron at the
        // right edge.
        row->addWidget(name, 1, Qt::AlignVCenter);
        row->addWidget(LearnParts::chevron(scaled(18)), 0, Qt::AlignVCenter);
    }
};

} // namespace

ContentLibraryScreen::ContentLibraryScreen(
    const QString &slug, const std::optional<QString> &title, std::optional<qint64> folderId, QWidget *parent)
    : CatalogueFrame(parent)
    , slug(slug)
    , title(title)
    , folderId(folderId)
{
    _tag = ContentLibraryController::tagFor(slug, folderId);
    // Kept under the tag of this slug and folder, so the destructor below has to remove it.
    _controller = ControllerRegistry::instance().put(
        new ContentLibraryController, ControllerRegistry::Lifetime::Kept, _tag);
    // Connected before the load starts, so that a change signalled at once by load still reaches
    // _render.
    connect(_controller.data(), &Controller::changed, this, &ContentLibraryScreen::_render);
    setAccessibleName(titleFor(std::nullopt, title));
    _render();
    _controller->load(slug, folderId);
}

ContentLibraryScreen::~ContentLibraryScreen()
{
    // Another screen of the same level may have taken the tag since; its controller stays.
    ControllerRegistry &registry = ControllerRegistry::instance();
    // Comparing the registered controller with our own is what tells the two cases apart: the tag
    // alone would also match a successor's controller.
    if (_controller && registry.isBuilt<ContentLibraryController>(_tag)
        && registry.find<ContentLibraryController>(_tag) == _controller)
        registry.remove<ContentLibraryController>(_tag);
}

// ---- Rules ----

ContentLibraryScreen::ResourceKind ContentLibraryScreen::kindOf(const QString &type)
{
    if (type == QLatin1String("pdf"))
        return { QStringLiteral("PDF"), KitIcon(IconName::description), PhonePalette::errorDeep, PhonePalette::errorTint };
    if (type == QLatin1String("video"))
        return { QStringLiteral("Video"), KitIcon(IconName::playArrow), PhonePalette::skyDeep, PhonePalette::skyTint };
    if (type == QLatin1String("link"))
        return { QStringLiteral("Link"), KitIcon(IconName::link), PhonePalette::brand, PhonePalette::brandTint };
    // A type that matches none of the above, an empty one included, is shown as a plain file.
    return { QStringLiteral("File"), KitIcon(IconName::attachFile), PhonePalette::violetDeep, PhonePalette::violetTint };
}

// Picks the viewer by rules whose order matters. The PDF test comes before the video test, so a
// resource typed "video" whose address ends in ".pdf" still opens as a PDF.
ContentLibraryScreen::Opening ContentLibraryScreen::openingOf(const ContentLibraryResource &resource)
{
    if (resource.url.isEmpty())
        return Opening::nothing;
    const QString lowered = resource.url.toLower();
    // The query is cut off before the ending is tested: "unit1.PDF?v=2" is lowered, becomes
    // "unit1.pdf" and matches whatever the type says.
    if (resource.type == QLatin1String("pdf") || lowered.section(QLatin1Char('?'), 0, 0).endsWith(QLatin1String(".pdf")))
        return Opening::pdf;
    // Links, plain files and unknown types all end here; only videos go on to the choice of
    // player.
    if (resource.type != QLatin1String("video"))
        return Opening::browser;
    if (isPublicVideoSite(lowered))
        return Opening::youtube;
    if (isHostedVideoService(lowered))
        return Opening::vimeo;
    // The fallback for a video whose address names neither of the two sites above.
    return Opening::bunny;
}

// True only for a PDF that may be downloaded. Other downloadable types still open on tap and are
// saved through the row's download button.
bool ContentLibraryScreen::tapSaves(const ContentLibraryResource &resource)
{
    return resource.type == QLatin1String("pdf") && resource.allow_device_download;
}

QString ContentLibraryScreen::captionOf(const ContentLibraryResource &resource)
{
    // The second half follows the download permission alone: a locked PDF reads "PDF · tap to
    // open", a downloadable video "Video · download allowed".
    return kindOf(resource.type).caption
        + (resource.allow_device_download ? QStringLiteral(" · download allowed") : QStringLiteral(" · tap to open"));
}

QString ContentLibraryScreen::titleFor(const std::optional<ContentLibraryPageData> &data, const std::optional<QString> &title)
{
    // The most specific name wins: the loaded folder, then the loaded library, then the title
    // handed in by the opener, which serves until the data arrives.
    if (data && data->folder)
        return data->folder->title;
    if (data)
        return data->library.title;
    if (title)
        return *title;
    return QStringLiteral("Content Library");
}

std::optional<QString> ContentLibraryScreen::subtitleFor(const std::optional<ContentLibraryPageData> &data)
{
    if (!data)
        return std::nullopt;
    // Inside a folder the bar title is the folder's, so the library's name moves down to the
    // subtitle.
    if (data->folder)
        return data->library.title;
    const qsizetype n = data->folders.size() + data->items.size();
    // At the root 3 folders and 4 items give "7 items"; a total of 1 drops the "s", and 0 reads "0
    // items".
    return QString::number(n) + QStringLiteral(" item") + (n == 1 ? QString() : QStringLiteral("s"));
}

// Takes the extension from the original file name, or from the address when that name is empty,
// and otherwise falls back on the type. A name without a dot goes straight to the fallback; the
// address is not tried then.
QString ContentLibraryScreen::_resourceExtension(const ContentLibraryResource &resource)
{
    QString name = resource.original_filename;
    if (name.isEmpty()) {
        const QUrl url(resource.url, QUrl::StrictMode);
        // QUrl::path leaves out the query, so "/files/unit1.mp4?x=1" yields the name "unit1.mp4".
        if (url.isValid())
            name = url.path().section(QLatin1Char('/'), -1);
    }
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // The last dot counts and must have text after it: "Notes.v2.PDF" gives "pdf", while "notes."
    // and "notes" reach the fallback.
    if (dot >= 0 && dot < name.size() - 1)
        return name.mid(dot + 1).toLower();
    return resource.type == QLatin1String("pdf") ? QStringLiteral("pdf") : QStringLiteral("bin");
}

QVariantMap ContentLibraryScreen::routeArguments(Opening opening, const ContentLibraryResource &resource)
{
    // Callers pass only openings that have a route; whatever is not a PDF gets the video
    // arguments.
    if (opening == Opening::pdf)
        return PdfViewerArguments { resource.url, resource.title }.toArguments();
    HostedVideoArguments video { resource.url, resource.title, std::nullopt, std::nullopt, 0, 0 };
    // The public video site opens without ids; the other players get 0 for both.
    if (opening != Opening::youtube) {
        video.contentId = 0;
        video.packageId = 0;
    }
    return video.toArguments();
}

// ---- Actions ----

QCoro::Task<> ContentLibraryScreen::_openResource(ContentLibraryResource resource)
{
    const Opening opening = openingOf(resource);
    if (opening == Opening::nothing)
        co_return;
    if (opening == Opening::browser) {
        // Only web addresses leave the app, through the one vetted opener.
        ExternalOpener::openUrl(resource.url);
        co_return;
    }
    PhonePages::pushRoute(routeOf(opening), routeArguments(opening, resource));
}

// The resource is taken by value because the coroutine suspends during the download, and a
// reference could dangle once the card that started it is rebuilt.
QCoro::Task<> ContentLibraryScreen::_downloadResource(ContentLibraryResource resource)
{
    if (!resource.allow_device_download || resource.url.isEmpty())
        co_return;
    // The title stands in for a missing file name; the extension is worked out separately and
    // passed next to it.
    const QString name = resource.original_filename.isEmpty() ? resource.title : resource.original_filename;
    auto downloadToPublicStorageTask
        = DownloadHelper::downloadToPublicStorage(name, resource.url, _resourceExtension(resource),
            resource.type == QLatin1String("pdf") ? QStringLiteral("PDF") : QStringLiteral("File"));
    // No member is used after this point, so the rest does not depend on the screen still being
    // there.
    co_await std::move(downloadToPublicStorageTask);
}

void ContentLibraryScreen::_openFolder(const ContentLibraryFolder &folder)
{
    // The conditional yields a temporary optional, whose life this reference extends to the end of
    // the method.
    const std::optional<ContentLibraryPageData> &data = _controller ? _controller->pageData : std::nullopt;
    // Passes the loaded library title on, or this screen's own title before any data, so the new
    // screen has a name to show while it loads.
    const std::optional<QString> libraryTitle = data ? std::optional<QString>(data->library.title) : title;
    PhonePages::push(new ContentLibraryScreen(slug, libraryTitle, folder.id), QStringLiteral("ContentLibraryScreen"));
}

// ---- Building ----

void ContentLibraryScreen::_render()
{
    if (!_controller)
        return;
    const std::optional<ContentLibraryPageData> &data = _controller->pageData;
    const QString barTitle = titleFor(data, title);
    setAppBar(new LearnAppBar(barTitle, subtitleFor(data)));
    setAccessibleName(barTitle);

    // Data wins over isLoading, so a reload keeps the page on screen. The spinner needs a load
    // without data, and failure is what remains when there is neither.
    const Shown shown = data ? Shown::page : (_controller->isLoading ? Shown::loading : Shown::failed);
    if (shown == Shown::loading) {
        // Further change signals during the same load leave the spinner alone instead of replacing
        // it.
        if (m_shown != Shown::loading)
            setBody(CatalogueParts::centredSpinner());
        m_shown = shown;
        return;
    }
    QPointer<ContentLibraryScreen> self(this);
    const auto retry = afterClick(this, [self] {
        // The weak pointer is tested first because the callback may run after the screen is gone.
        if (self && self->_controller)
            self->_controller->load(self->slug, self->folderId);
    });
    if (shown == Shown::failed) {
        // Built anew on each render, so a second failure shows its own message.
        setBody(LoadFailedState::asBody(QStringLiteral("Could not load"), _controller->libraryMessage, retry));
        m_shown = shown;
        return;
    }
    // Coming from the spinner or the failure view, the body has to become a list again; from page
    // to page only the contents below change.
    if (m_shown != Shown::page) {
        // The list is kept from now on so a reload keeps the scroll position.
        m_list = new RefreshList(RefreshList::Refresh([this]() -> QCoro::Task<> {
            if (_controller) {
                auto loadTask = _controller->load(slug, folderId);
                // Awaiting the load keeps the refresh task unfinished until the reload is done.
                co_await std::move(loadTask);
            }
        }));
        setBody(m_list);
        m_shown = shown;
    }
    m_list->clear();
    m_list->setMargins(scaled(14), scaled(14), scaled(14), scaled(20));
    m_list->setSpacing(scaled(12));
    // A failed reload keeps the page under a strip that says so.
    if (!_controller->libraryMessage.isEmpty())
        m_list->addItem(new PhoneLoadFailedStrip(_controller->libraryMessage, retry));
    m_list->addItem(_libraryBody(*data));
    m_list->addStretch();
}

QWidget *ContentLibraryScreen::_libraryBody(const ContentLibraryPageData &data)
{
    const double s = learnScale();
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(scaled(12));
    // The description belongs to the library root and is left out inside a folder.
    if (!data.folder && !data.library.description.isEmpty()) {
        auto *description = kitLabel(data.library.description, homeFont(500, AppColor::textSecondaryColor(), 13 * s, 1.45), 12);
        description->setObjectName(QStringLiteral("libraryDescription"));
        column->addWidget(description);
    }
    if (!data.folders.isEmpty()) {
        column->addWidget(new SectionHeader(QStringLiteral("Folders"), QString::number(data.folders.size())));
        // A library can hold thousands of folders and resources: only those near the view are made.
        const QPointer<ContentLibraryScreen> self(this);
        // A copy of the list is captured, as tiles are made later, when the controller may already
        // hold newer data. QList shares its storage, so the copy is cheap.
        const QList<ContentLibraryFolder> folders = data.folders;
        const auto makeTile = [self, folders](int index) -> QWidget * {
            // An index past the end, or a screen already gone, yields no tile.
            if (!self || index >= folders.size())
                return nullptr;
            const ContentLibraryFolder folder = folders.at(index);
            return new FolderTile(folder, [self, folder] {
                if (self)
                    self->_openFolder(folder);
            });
        };
        const int columns = HomeScale::wide(ScreenScale::instance().screenSize()) ? 4 : 2;
        auto *grid = new CatalogueGrid(int(folders.size()), makeTile, columns, 1.9, scaled(10), 0);
        grid->setObjectName(QStringLiteral("libraryFolders"));
        column->addWidget(grid);
    }
    // The extra gap separates the two sections, so it is added only when both are present.
    if (!data.folders.isEmpty() && !data.items.isEmpty())
        column->addSpacing(scaled(4));
    if (!data.items.isEmpty()) {
        column->addWidget(new SectionHeader(QStringLiteral("Resources"), QString::number(data.items.size())));
        const QPointer<ContentLibraryScreen> self(this);
        const QList<ContentLibraryItem> items = data.items;
        auto *cards = new LazyColumn(
            [self, items](int index) -> QWidget * {
                return self && index < items.size() ? self->_itemCard(items.at(index)) : nullptr;
            },
            scaled(12), scaled(120));
        cards->setObjectName(QStringLiteral("libraryItems"));
        cards->reset(int(items.size()));
        column->addWidget(cards);
    }
    // Shown only when both lists are empty; at the root a description may still stand above it.
    if (data.folders.isEmpty() && data.items.isEmpty()) {
        column->addWidget(new LearnEmptyCard(KitIcon(IconName::folderOpen), QStringLiteral("Nothing here yet"),
            QStringLiteral("No resources have been published yet.")));
    }
    return body;
}

QWidget *ContentLibraryScreen::_itemCard(const ContentLibraryItem &item)
{
    const double s = learnScale();
    auto *card = new LearnCardBox;
    card->setAccessibleName(item.title);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(scaled(14), scaled(14), scaled(14), scaled(14));
    column->setSpacing(scaled(8));
    column->addWidget(kitLabel(item.title, homeFont(700, AppColor::textPrimaryColor(), 14.5 * s, 1.3), 3));
    if (!item.description.isEmpty())
        column->addWidget(kitLabel(item.description, homeFont(500, AppColor::textSecondaryColor(), 12.5 * s, 1.4), 8));
    for (const ContentLibraryResource &resource : item.resources) {
        // Both callbacks hold their own copy of the resource, since the loop's reference does not
        // outlive this method. The returned task is dropped: a QCoro task starts at once and runs
        // on without its handle.
        const auto open = [this, resource] { _openResource(resource); };
        const auto save = [this, resource] { _downloadResource(resource); };
        // Left empty when downloads are not allowed, which _resourceRow reads as "no download
        // button".
        std::function<void()> onDownload;
        if (resource.allow_device_download)
            onDownload = save;
        // The cast gives both branches one type, as two lambdas never share one. A downloadable
        // PDF saves on tap and by button, a downloadable video opens on tap and saves by button,
        // and a locked resource only opens.
        column->addWidget(_resourceRow(resource, tapSaves(resource) ? std::function<void()>(save) : open, onDownload));
    }
    return card;
}

QWidget *ContentLibraryScreen::_resourceRow(
    const ContentLibraryResource &resource, std::function<void()> onTap, std::function<void()> onDownload)
{
    const ResourceKind kind = kindOf(resource.type);
    const bool dark = AppColor::isDark();
    const auto [fill, ink] = learnTintedColors(kind.tint, kind.tone, dark);
    QWidget *trailing = nullptr;
    // An empty callback tests false, so a row that cannot be saved gets a chevron in place of the
    // button.
    if (onDownload) {
        trailing = new TestIconButton(KitIcon(IconName::download), QStringLiteral("Save to device"), onDownload,
            actionInk(dark));
        trailing->setAccessibleName(QStringLiteral("Save to device"));
    } else
        trailing = LearnParts::chevron();
    auto *row = new FileRow(new FileKind(kind.icon, ink, fill), resource.title, captionOf(resource), trailing, std::move(onTap));
    row->setObjectName(QStringLiteral("resourceRow"));
    return row;
}
