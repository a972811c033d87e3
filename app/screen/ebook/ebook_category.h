#pragma once

#include "app/models/ebook/ebookmodel.h"
#include "app/models/paidcourses/categorymodel.h"
#include "app/screen/common/phone_pages.h"
#include "app/screen/paid_courses/catalogue_frame.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QVariantMap>

#include <optional>

class CategoryController;
class EbookController;
class WishController;

// The e-book shop's categories as a grid of tiles; a tile opens that category's books.
class EbookCategory : public CatalogueFrame
{
    Q_OBJECT
public:
    explicit EbookCategory(QWidget *parent = nullptr);
    ~EbookCategory() override;

    CatalogueGrid *grid() const { return m_grid; }
    // The route a tile opens, with its arguments; none for a category without an id.
    static std::optional<QVariantMap> listArguments(const CategoryData &category);

private:
    void _render();

    CategoryController *m_controller;
    CatalogueGrid *m_grid = nullptr;
    enum class Shown { none, loading, failed, empty, grid };
    Shown m_shown = Shown::none;
    // The categories the grid shows.
    QList<CategoryData> m_drawn;
};

// The books of one e-book category: owned marks, prices, hearts, details and checkout, paged by scroll.
class EBookList : public CatalogueFrame
{
    Q_OBJECT
public:
    // Remaining scroll distance below which the next page is asked for (logical pixels).
    static constexpr int loadMoreDistance = 300;

    EBookList(qint64 categoryId, const QString &title, QWidget *parent = nullptr);

    const qint64 categoryId;
    const QString title;

    RefreshList *list() const { return m_list; }
    const QList<qint64> &favouriteIds() const { return _favouriteIds; }
    bool loadingMore() const { return _loadingMore; }

    // "0 books", "1 book", "5 books".
    static QString countText(qsizetype count);
    // The tag of a book: "Enrolled" when owned, else its trimmed subject or "E-book".
    static QString tagText(const EbookModel &book);
    // The arguments the details and the checkout open with.
    static QVariantMap detailsArguments(const EbookModel &book);
    static QVariantMap buyArguments(const EbookModel &book);

    QCoro::Task<> favLikeUnlike(std::optional<qint64> id);
    QCoro::Task<> _loadFavorites();
    // Asks for the next page when the end of the list is near enough.
    void _loadMore(int remaining);

private:
    QCoro::Task<> _start();
    QCoro::Task<> _nextPage();
    void _render();
    QWidget *_buildBookListItem(const EbookModel &book);

    EbookController *m_ebooks;
    WishController *m_wish;
    RefreshList *m_list = nullptr;
    bool _loadingMore = false;
    bool m_starting = true;
    QList<qint64> _favouriteIds;
};
