#pragma once

#include "app/models/paidcourses/categorymodel.h"
#include "app/screen/common/phone_pages.h"
#include "app/screen/paid_courses/catalogue_frame.h"
#include "app/widget/kit/kit_icon.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QVariantMap>

#include <functional>
#include <optional>

class Controller;

// What a category grid or a package list shows when it has nothing: an empty state with an icon and a
// "Retry" action, or (without an icon) a plain centred text.
struct CatalogueEmpty {
    QString title;
    QString message;
    KitIcon icon;
};

// The exam categories of one catalogue kind as a grid of tiles. The kinds differ in texts, the
// controller they read and what a tile opens; see the screens built on it.
class CategoryGridScreen : public CatalogueFrame
{
    Q_OBJECT
public:
    struct Texts {
        QString title;
        QString loading; // empty: a bare spinner
        CatalogueEmpty empty;
    };

    const QList<CategoryData> &shownCategories() const { return m_shown; }
    CatalogueGrid *grid() const { return m_grid; }

protected:
    explicit CategoryGridScreen(const Texts &texts, QWidget *parent = nullptr);
    ~CategoryGridScreen() override;
    // Starts the fetch (the first one when the screen is set up, and "Retry").
    void start();
    virtual QCoro::Task<> fetch() = 0;
    virtual Controller *controller() const = 0;
    // The categories the controller holds for this kind (none when it holds another kind's).
    virtual QList<CategoryData> categories() const = 0;
    virtual bool controllerLoading() const = 0;
    // Why the last fetch of this kind failed; none when it arrived.
    virtual std::optional<QString> loadFailure() const = 0;
    virtual void open(const CategoryData &category) = 0;

private:
    QCoro::Task<> _fetch();
    void _render();

    Texts m_texts;
    bool m_fetching = false;
    enum class Shown { none, loading, failed, empty, grid };
    Shown m_state = Shown::none;
    QList<CategoryData> m_shown;
    CatalogueGrid *m_grid = nullptr;
};

class CategoryController;

// A category grid over the shared CategoryController for one kind ("paid_test_series" ...): what it
// holds for another kind counts as nothing. Subclasses call start() and say what a tile opens.
class KindCategoryGridScreen : public CategoryGridScreen
{
    Q_OBJECT
protected:
    KindCategoryGridScreen(const QString &kind, const Texts &texts, QWidget *parent = nullptr);
    QCoro::Task<> fetch() override;
    Controller *controller() const override;
    QList<CategoryData> categories() const override;
    bool controllerLoading() const override;
    std::optional<QString> loadFailure() const override;

private:
    QString m_kind;
    CategoryController *m_controller;
};

// The packages of one category as rows. The kinds differ in texts, the controller and the details
// screen a row opens.
class PackageListScreen : public CatalogueFrame
{
    Q_OBJECT
public:
    struct Texts {
        QString titleFallback;
        QString subtitle;
        QString loading; // empty: a bare spinner
        CatalogueEmpty empty;
        QString kindLabel;
        bool free = false; // no prices, no enrolment, no pull
    };

    qint64 categoryId() const { return m_categoryId; }
    const QList<categorymodel::VideoPackage> &shownPackages() const { return m_shown; }
    RefreshList *list() const { return m_list; }
    // Pull-to-refresh and "Retry": the forced fetch (and what follows it).
    virtual QCoro::Task<> forcedRefresh() = 0;

    // The details route a row opens and its arguments, by the list's kind.
    static QVariantMap detailsArguments(const categorymodel::VideoPackage &package);

protected:
    PackageListScreen(qint64 categoryId, const QString &categoryTitle, const Texts &texts, QWidget *parent = nullptr);
    ~PackageListScreen() override;
    virtual Controller *controller() const = 0;
    // The packages the controller holds for this category (none when it holds another category's).
    virtual QList<categorymodel::VideoPackage> packages() const = 0;
    virtual bool controllerLoading() const = 0;
    // Why the last fetch of this category failed; none when it arrived.
    virtual std::optional<QString> loadFailure() const = 0;
    virtual void open(const categorymodel::VideoPackage &package) = 0;
    // Marks a fetch of this screen's own as running (the spinner shows while nothing is held).
    void setFetching(bool fetching);
    void watch();

private:
    void _render();

    qint64 m_categoryId;
    Texts m_texts;
    bool m_fetching = false;
    enum class Shown { none, loading, failed, empty, list };
    Shown m_state = Shown::none;
    QList<categorymodel::VideoPackage> m_shown;
    RefreshList *m_list = nullptr;
};

namespace CatalogueRows {
// The row of a package in a list of that kind.
QWidget *packageRow(const categorymodel::VideoPackage &package, const QString &kindLabel, bool free,
    std::function<void()> onTap);
} // namespace CatalogueRows
