/*
 * Prepares the e-book shop and the content libraries, then serves them. The shop fixture is first
 * merged into the catalogue held by the academy, which the list and favourites routes read again
 * on each request; favourites are changed there in place. The library tree is indexed once into a
 * table that its two routes share and only read. Install should run once, since a second run would
 * append the extra books again, and library-index.pdf must already be among the media because its
 * bytes are reused for another path.
 */
#include "sample_ebooks.h"

#include "sample_academy.h"

#include <QHash>

#include <algorithm>
#include <memory>

namespace {

constexpr int kBooksPerPage = 10;

Json envelope(const Json &data, const QString &message, int status = 200)
{
    return Json { { "status", status == 200 }, { "status_code", status }, { "message", toStdString(message) },
        { "data", data } };
}

RouteResponse ok(const Json &data, const QString &message)
{
    return RouteResponse::json(envelope(data, message));
}

RouteResponse refuse(int status, const QString &message)
{
    return RouteResponse::json(envelope(Json::object(), message, status), status);
}

// Takes ids sent as numbers or as text; anything unreadable becomes 0.
qint64 numberOf(const Json &value)
{
    if (value.is_number_integer())
        return value.get<qint64>();
    if (value.is_string())
        return toQString(value.get<std::string>()).trimmed().toLongLong();
    return 0;
}

// One level of the library tree, as the folder reply lists it.
Json folderEntry(const Json &folder)
{
    return Json { { "id", folder.value("id", 0) }, { "title", folder.value("title", "") } };
}

Json levelOf(const Json &library, const Json &level, bool isFolder)
{
    // Child folders are reduced to id and title, so a client opens them one request at a time,
    // while the items of this level are sent whole.
    Json folders = Json::array();
    for (const Json &child : level.value("folders", Json::array()))
        folders.push_back(folderEntry(child));
    Json data { { "library",
                    Json { { "title", library.value("title", "") }, { "slug", library.value("slug", "") },
                        { "description", library.value("description", "") } } },
        { "folders", folders }, { "items", level.value("items", Json::array()) } };
    // Only a real folder gets this key. At the top of a library the level is the library itself,
    // which is already described above.
    if (isFolder)
        data["folder"] = folderEntry(level);
    return data;
}

// Both tables hold copies, and each folder is stored with everything below it. Folder ids must be
// unique across all libraries, because a later folder with the same id replaces the earlier one.
struct LibraryTree {
    QHash<QString, Json> libraries; // by slug
    QHash<qint64, std::pair<QString, Json>> folders; // by id: the library's slug and the folder

    void index(const QString &slug, const Json &level)
    {
        // Goes down through every depth and passes the slug along unchanged, so even a deeply
        // nested folder leads back to its library.
        for (const Json &child : level.value("folders", Json::array())) {
            folders.insert(numberOf(child.value("id", Json())), { slug, child });
            index(slug, child);
        }
    }
};

} // namespace

void SampleEbooks::install(SampleAcademy &academy)
{
    // The shop: categories and fuller descriptions on the catalogue, and more books.
    Json &ebooks = academy.m_fixtures[QStringLiteral("ebooks")];
    const Json shop = academy.m_fixtures.value(QStringLiteral("ebook_shop"));
    Json catalogue = ebooks.value("catalogue", Json::array());
    for (Json &book : catalogue) {
        // JSON object keys are text, so the number is turned into a string to look up the category
        // and description.
        const std::string id = std::to_string(numberOf(book.value("id", Json())));
        if (shop.contains("categories") && shop.at("categories").contains(id))
            book["category_id"] = shop.at("categories").at(id);
        if (shop.contains("descriptions") && shop.at("descriptions").contains(id))
            book["desc"] = shop.at("descriptions").at(id);
    }
    for (const Json &book : shop.value("more", Json::array()))
        catalogue.push_back(book);
    // The merge was done on a copy; the routes see it only once it is written back here.
    ebooks["catalogue"] = catalogue;

    academy.api("POST", QStringLiteral("ebook-list"), true, [&academy](const RouteRequest &r) {
        const qint64 categoryId = numberOf(r.jsonObject().value("category_id", Json()));
        Json chosen = Json::array();
        for (const Json &book : academy.m_fixtures.value(QStringLiteral("ebooks")).value("catalogue", Json::array())) {
            // A missing, unreadable or zero category selects the whole catalogue.
            if (categoryId <= 0 || numberOf(book.value("category_id", Json())) == categoryId)
                chosen.push_back(book);
        }
        bool valid = false;
        int page = r.queryItem(QStringLiteral("page")).toInt(&valid);
        // Anything but a positive number falls back to the first page.
        page = valid && page > 0 ? page : 1;
        const int total = int(chosen.size());
        // Rounds up: 25 books give 34 / 10 = 3 pages. No books would give 0, which is raised to 1.
        const int lastPage = std::max(1, (total + kBooksPerPage - 1) / kBooksPerPage);
        Json slice = Json::array();
        // Page 3 of 25 books runs from index 20 to 24. A page past the end starts beyond the total
        // and stays empty.
        for (int at = (page - 1) * kBooksPerPage; at < std::min(total, page * kBooksPerPage); ++at)
            slice.push_back(chosen[size_t(at)]);
        // Works on the slice, a copy, so the stored catalogue is not altered by it.
        academy.dressBought(slice);
        // The last page sends null here. The address carries only the page number; the category is
        // read from the request body, so the client has to send it again with each page.
        Json next = nullptr;
        if (page < lastPage)
            next = toStdString(academy.apiBase() + QStringLiteral("ebook-list?page=%1").arg(page + 1));
        return ok(Json { { "current_page", page }, { "data", slice }, { "last_page", lastPage }, { "next_page_url", next },
                      { "per_page", kBooksPerPage }, { "total", total } },
            QStringLiteral("E-books"));
    });

    // The heart: each call toggles the book among the favourites.
    academy.api("POST", QStringLiteral("favourite-add"), true, [&academy](const RouteRequest &r) {
        qint64 id = 0;
        QString type;
        // Fields come as form parts, not JSON. Other names are ignored, and if a name is repeated
        // the last part wins.
        for (const FormPart &part : r.formParts()) {
            if (part.name == QLatin1String("course_package_test_ebook_id"))
                id = QString::fromUtf8(part.data).trimmed().toLongLong();
            else if (part.name == QLatin1String("type"))
                type = QString::fromUtf8(part.data).trimmed();
        }
        if (id <= 0 || type.isEmpty())
            return refuse(422, QStringLiteral("The item id and type fields are required."));
        if (type != QLatin1String("ebook"))
            return refuse(422, QStringLiteral("The selected type is invalid."));
        // A reference into the fixtures, so the change lasts beyond this request. A missing list
        // starts out as null and is made an array before it is searched.
        Json &favourites = academy.m_fixtures[QStringLiteral("favourites")]["ebook"];
        if (!favourites.is_array())
            favourites = Json::array();
        const auto saved = std::find_if(favourites.begin(), favourites.end(),
            [id](const Json &book) { return numberOf(book.value("id", Json())) == id; });
        // Removal comes before the catalogue lookup, so a favourite can be taken off even if its
        // book is no longer in the catalogue.
        if (saved != favourites.end()) {
            favourites.erase(saved);
            return ok(Json::object(), QStringLiteral("Removed from favourites."));
        }
        // Kept in a named copy because the iterator found below points into it.
        const Json catalogue = academy.m_fixtures.value(QStringLiteral("ebooks")).value("catalogue", Json::array());
        const auto book = std::find_if(catalogue.begin(), catalogue.end(),
            [id](const Json &entry) { return numberOf(entry.value("id", Json())) == id; });
        if (book == catalogue.end())
            return refuse(404, QStringLiteral("E-book not found."));
        // The whole catalogue entry is stored, not just its id, so later changes to the catalogue
        // do not reach it.
        favourites.push_back(*book);
        return ok(Json::object(), QStringLiteral("Added to favourites."));
    });

    // The content libraries, one level per request.
    auto tree = std::make_shared<LibraryTree>();
    for (const Json &library : academy.m_fixtures.value(QStringLiteral("content_libraries")).value("libraries", Json::array())) {
        const QString slug = toQString(library.value("slug", ""));
        tree->libraries.insert(slug, library);
        tree->index(slug, library);
    }
    // A served file of the library that is not drawn as a PDF or picture.
    academy.m_media.insert(QStringLiteral("/storage/library/exam-calendar-2027.csv"),
        "exam,month\nIBPS PO prelims,October\nSSC CGL tier 1,September\nRRB NTPC CBT 1,June\n");
    // The river map's address carries a query; its PDF is served under the plain path.
    academy.m_media.insert(QStringLiteral("/storage/library/rivers-of-india.pdf"),
        academy.m_media.value(QStringLiteral("/storage/library/library-index.pdf")));

    const auto guarded = [&academy](std::function<RouteResponse(const RouteRequest &)> handler) {
        // The handler is moved into the returned lambda, which outlives this call, while the
        // academy is held by reference and must outlive the server's routes.
        return [&academy, handler = std::move(handler)](const RouteRequest &r) {
            if (!academy.hasValidToken(r))
                return refuse(401, QStringLiteral("Unauthenticated."));
            return handler(r);
        };
    };
    const QString libraryPrefix = QStringLiteral("/api/content-libraries/");
    academy.server().routePrefix("GET", libraryPrefix, guarded([tree, libraryPrefix](const RouteRequest &r) {
        // Everything after the prefix is taken as the slug, so a longer path matches no library
        // and ends in a 404.
        const QString slug = r.path.mid(libraryPrefix.size());
        const auto found = tree->libraries.constFind(slug);
        if (found == tree->libraries.constEnd())
            return refuse(404, QStringLiteral("Library not found."));
        // The library is passed twice, as the description and as the level to list.
        return ok(levelOf(*found, *found, false), QStringLiteral("Content library"));
    }));
    const QString folderPrefix = QStringLiteral("/api/content-library-folders/");
    academy.server().routePrefix("GET", folderPrefix, guarded([tree, folderPrefix](const RouteRequest &r) {
        bool valid = false;
        const qint64 id = r.path.mid(folderPrefix.size()).toLongLong(&valid);
        // Text that is not a number goes straight to the 404; looking up its converted value 0
        // could find a folder whose own id was unreadable.
        const auto found = valid ? tree->folders.constFind(id) : tree->folders.constEnd();
        if (found == tree->folders.constEnd())
            return refuse(404, QStringLiteral("Folder not found."));
        // The stored slug leads back to the library, whose title and description go with every
        // folder reply.
        return ok(levelOf(tree->libraries.value(found->first), found->second, true), QStringLiteral("Content library folder"));
    }));
}
