#pragma once

#include "app/controller/content_library_controller.h"
#include "app/screen/common/phone_pages.h"
#include "app/screen/paid_courses/catalogue_frame.h"
#include "app/widget/kit/kit_icon.h"

#include <QColor>
#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <optional>


// One level of a content library (its top level or one folder): sub-folders as tiles, items as cards
// of resources that open in the viewer, a player or the browser, or are saved to Downloads where the
// library allows it. Each level owns its controller under its own tag, so going back shows a level as
// it was.
class ContentLibraryScreen : public CatalogueFrame
{
    Q_OBJECT
public:
    ContentLibraryScreen(const QString &slug, const std::optional<QString> &title = std::nullopt,
        std::optional<qint64> folderId = std::nullopt, QWidget *parent = nullptr);
    ~ContentLibraryScreen() override;

    const QString slug;
    const std::optional<QString> title;
    const std::optional<qint64> folderId;

    QString tag() const { return _tag; }
    ContentLibraryController *controller() const { return _controller; }
    RefreshList *list() const { return m_list; }

    // The look of a resource kind by its type.
    struct ResourceKind {
        QString caption;
        KitIcon icon;
        QColor tone;
        QColor tint;
    };
    static ResourceKind kindOf(const QString &type);

    // Where opening a resource leads.
    enum class Opening { nothing, pdf, browser, youtube, vimeo, bunny };
    static Opening openingOf(const ContentLibraryResource &resource);
    // Whether a tap on the row saves the resource instead of opening it (a PDF that may be saved).
    static bool tapSaves(const ContentLibraryResource &resource);
    // The row's second line: the kind caption and whether it saves or opens.
    static QString captionOf(const ContentLibraryResource &resource);
    // The app bar's title and subtitle for what the controller holds.
    static QString titleFor(const std::optional<ContentLibraryPageData> &data, const std::optional<QString> &title);
    static std::optional<QString> subtitleFor(const std::optional<ContentLibraryPageData> &data);
    // The extension a saved copy gets: that of the original file name (else of the address's last
    // path segment), else "pdf" for a PDF and "bin" otherwise.
    static QString _resourceExtension(const ContentLibraryResource &resource);
    // The route arguments a resource opens with (for the opening's route).
    static QVariantMap routeArguments(Opening opening, const ContentLibraryResource &resource);

    QCoro::Task<> _openResource(ContentLibraryResource resource);
    QCoro::Task<> _downloadResource(ContentLibraryResource resource);

private:
    void _render();
    void _openFolder(const ContentLibraryFolder &folder);
    QWidget *_libraryBody(const ContentLibraryPageData &data);
    QWidget *_itemCard(const ContentLibraryItem &item);
    QWidget *_resourceRow(const ContentLibraryResource &resource, std::function<void()> onTap,
        std::function<void()> onDownload);

    QString _tag;
    QPointer<ContentLibraryController> _controller;
    RefreshList *m_list = nullptr;
    enum class Shown { none, loading, failed, page };
    Shown m_shown = Shown::none;
};
