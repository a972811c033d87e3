#pragma once

#include "app/desktop/shell/catalog/catalog_readers.h"
#include "app/desktop/shell/components/purchase_routing.h"
#include "app/widget/deferred_retry.h"

#include <QCoroTask>
#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

class QScrollArea;

namespace DesktopCatalog {

// The body the three catalogue pages share: the Paid/Free switch and the category chips over one of
// a spinner, the error state, the empty state or the cards. Built anew from the page's state. The
// cards are made as they come near the view (a DesktopLazyGrid) and the row shows at most
// chipRowLimit chips, the chosen one among them; "More" opens every category in a dialog.
class CatalogBody : public QWidget
{
    Q_OBJECT
public:
    struct Fields {
        DesktopCatalogMode mode = DesktopCatalogMode::paid;
        std::function<void(DesktopCatalogMode)> onModeChanged;
        QList<DesktopCatalogCategory> categories;
        std::optional<DesktopCatalogCategory> selectedCategory;
        std::function<void(const DesktopCatalogCategory &)> onCategory;
        // "More" beside a row that does not hold every category.
        std::function<void()> onMoreCategories;
        bool categoriesLoading = false;
        bool packagesLoading = false;
        // A failed load: its words, and the reload "Try again" runs.
        struct Failure {
            QString words;
            DeferredRetry retry;
        };
        std::optional<Failure> failure;
        QString emptyTitle;
        int cardCount = 0;
        // Makes the card at an index; the grid takes it.
        std::function<QWidget *(int index)> makeCard;
    };

    static constexpr qreal minTileWidth = 250;
    static constexpr int chipRowLimit = 12;

    explicit CatalogBody(Fields fields, QWidget *parent = nullptr);

    // The chips the row shows for a list: all of a short one; of a longer one the first
    // chipRowLimit - 1 and the chosen one when it is not among them (more hide behind "More").
    static QList<int> rowChips(const QList<DesktopCatalogCategory> &categories, std::optional<qint64> selectedId);
};

// What the three pages share: the state, the loads, and the checks that drop a reply which no
// longer fits the mode or category on screen. A subclass names its category kind, reads its
// packages and makes its cards.
class DesktopCatalogPage : public QWidget
{
    Q_OBJECT
public:
    ~DesktopCatalogPage() override;
    DesktopCatalogMode mode() const { return m_mode; }
    QList<DesktopCatalogCategory> categories() const { return m_categories; }
    std::optional<DesktopCatalogCategory> selectedCategory() const { return m_selected; }
    bool categoriesLoading() const { return m_categoriesLoading; }
    bool packagesLoading() const { return m_packagesLoading; }
    std::optional<QString> error() const { return m_error; }

    QCoro::Task<> _loadCategories();
    QCoro::Task<> _loadPackages();
    void _changeMode(DesktopCatalogMode mode);
    void _changeCategory(const DesktopCatalogCategory &category);

protected:
    explicit DesktopCatalogPage(QWidget *parent = nullptr);
    // Call from the subclass's constructor, once it can answer the calls below.
    void _start();

    virtual QString _categoryKind(DesktopCatalogMode mode) const = 0;
    // Reads the packages of a category; the answer stores them in the page and runs only while the
    // page still shows that mode and category.
    virtual QCoro::Task<std::function<void()>> _fetchPackages(
        DesktopCatalogMode mode, DesktopCatalogCategory category) = 0;
    virtual void _clearPackages() = 0;
    virtual int _cardCount() const = 0;
    // The card of the package at index, or null past the end.
    virtual QWidget *_card(int index) = 0;
    // "video courses", "test series" or "test series with results".
    virtual QString _listNoun() const = 0;

    bool isFree() const { return m_mode == DesktopCatalogMode::free; }
    QString _selectedName() const;

private:
    void _rebuild();

    DesktopCatalogMode m_mode = DesktopCatalogMode::paid;
    QList<DesktopCatalogCategory> m_categories;
    std::optional<DesktopCatalogCategory> m_selected;
    bool m_categoriesLoading = true;
    bool m_packagesLoading = false;
    std::optional<QString> m_error;
    QScrollArea *m_scroll;
};

} // namespace DesktopCatalog

// Video Courses (page 2): video-course packages by exam category, Paid and Free.
class DesktopVideoPackagesPage : public DesktopCatalog::DesktopCatalogPage
{
    Q_OBJECT
public:
    explicit DesktopVideoPackagesPage(OpenVideoPackage open, QWidget *parent = nullptr);
    ~DesktopVideoPackagesPage() override;
    QList<VideoPackageList> packages() const { return m_packages; }

protected:
    QString _categoryKind(DesktopCatalog::DesktopCatalogMode mode) const override;
    QCoro::Task<std::function<void()>> _fetchPackages(
        DesktopCatalog::DesktopCatalogMode mode, DesktopCatalog::DesktopCatalogCategory category) override;
    void _clearPackages() override;
    int _cardCount() const override { return int(m_packages.size()); }
    QWidget *_card(int index) override;
    QString _listNoun() const override;

private:
    OpenVideoPackage m_open;
    QList<VideoPackageList> m_packages;
};

// The test-series pages: Zudevu Tests and Results differ only in their action and empty text.
class DesktopTestCatalogPage : public DesktopCatalog::DesktopCatalogPage
{
    Q_OBJECT
public:
    ~DesktopTestCatalogPage() override;
    QList<TestPackageList> packages() const { return m_packages; }

protected:
    DesktopTestCatalogPage(OpenTestPackage open, QString action, QString listNoun, QWidget *parent);

    QString _categoryKind(DesktopCatalog::DesktopCatalogMode mode) const override;
    QCoro::Task<std::function<void()>> _fetchPackages(
        DesktopCatalog::DesktopCatalogMode mode, DesktopCatalog::DesktopCatalogCategory category) override;
    void _clearPackages() override;
    int _cardCount() const override { return int(m_packages.size()); }
    QWidget *_card(int index) override;
    QString _listNoun() const override { return m_listNoun; }

private:
    OpenTestPackage m_open;
    QString m_action;
    QString m_listNoun;
    QList<TestPackageList> m_packages;
};

// Zudevu Tests (page 3): test-series packages by exam category, Paid and Free.
class DesktopTestsPage : public DesktopTestCatalogPage
{
    Q_OBJECT
public:
    explicit DesktopTestsPage(OpenTestPackage open, QWidget *parent = nullptr);
};

// Results (page 4): the same test series, offered for their results.
class DesktopResultsPage : public DesktopTestCatalogPage
{
    Q_OBJECT
public:
    explicit DesktopResultsPage(OpenTestPackage open, QWidget *parent = nullptr);
};
