#pragma once

#include "app/models/content_library/content_library_model.h"
#include "platform/state/controller.h"

#include <QCoroTask>
#include <QString>

#include <optional>

// One page of a content library (its top level or one folder). Each page registers its own instance
// under tagFor(slug, folder id).
class ContentLibraryController : public Controller
{
    Q_OBJECT
public:
    explicit ContentLibraryController(QObject *parent = nullptr);

    bool isLoading = true;
    QString libraryMessage;
    std::optional<ContentLibraryPageData> pageData;

    // Reloads the page; a page already shown stays on screen while it loads and when it fails.
    QCoro::Task<> load(QString slug, std::optional<qint64> folderId);

    // "content-library-" + slug + "-" + the folder id, or "root" when there is none.
    static QString tagFor(const QString &slug, std::optional<qint64> folderId);
};
