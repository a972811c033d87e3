#pragma once

#include "app/desktop/kit/desktop_card.h"
#include "app/desktop/kit/desktop_lazy_grid.h"
#include "app/desktop/shell/components/purchase_routing.h"

#include <QCoroTask>
#include <QDate>
#include <QList>
#include <QPointer>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <map>
#include <optional>

class KitLabel;
class DesktopTabs;
class Spinner;
class PurchaseVideoController;
class QLabel;
class QScrollArea;
class QVBoxLayout;

// The pieces of the My Courses page: its card, its load-more button and the texts they show.
namespace DesktopCourses {

// The tab of every purchase, whatever its kind.
inline const QString allKinds = QStringLiteral("All");

// "All" and the four purchase kinds, in tab order.
const QStringList &tabKinds();

// The tab label of a kind ("Video Courses" for "Video Package"); any other kind reads as itself.
QString purchaseTypeLabel(const QString &kind);

// "Valid till 5 Mar 2025" for an expiry date that parses as a date; empty otherwise. English month
// names whatever the system's language.
QString expiryTag(const std::optional<QString> &expiryDate);

// The expiry date as a calendar day, or none when the text is not a date.
std::optional<QDate> parseExpiryDate(const QString &text);

// The card's texts, so the page and its tests agree on one table.
struct PurchaseCardTexts {
    QString title;
    QString badge;
    QString expiry; // empty for no tag
    QStringList meta;
    bool showsProgress = true;
    QString progressDone; // "Not started", "3 of 12 done"
    QString progressPercent; // "45%"
    qreal progress = 0; // 0..1
    QString status; // "4 items to go", "Completed", "Read on this PC"...
    QString button; // "Read", "Open tests", "Start", "Continue"
    bool primaryButton = true;

    static PurchaseCardTexts of(const PurchasesModel &purchase);
};

// One purchase as a cover card: picture with kind badge and expiry tag, counts, progress and the open
// button. It lifts on hover; one face draws everything but the button.
class DesktopPurchaseCard : public DesktopHoverLift
{
    Q_OBJECT
public:
    DesktopPurchaseCard(const PurchasesModel &purchase, std::function<void()> onTap, QWidget *parent = nullptr);

    const PurchaseCardTexts &texts() const { return m_texts; }
    QAbstractButton *button() const { return m_button; }
    // The card's box: a click anywhere on it outside the button opens the purchase.
    QWidget *face() const { return m_face; }
    // Where the title is drawn, in the card's coordinates.
    QRect titleRect() const;

private:
    PurchaseCardTexts m_texts;
    QAbstractButton *m_button = nullptr;
    QWidget *m_face = nullptr;
};

// The brand button under the cards that asks for the next page; while a page is on its way it shows
// a spinner and "Loading..." and takes no presses.
class LoadMoreButton : public QPushButton
{
    Q_OBJECT
public:
    static constexpr int minHeight = 44;

    LoadMoreButton(bool loading, std::function<void()> onPress, QWidget *parent = nullptr);

    bool isLoading() const { return m_loading; }
    void setLoading(bool loading);
    QString label() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

private:
    bool m_loading = false;
    std::function<void()> m_onPress;
    QLabel *m_icon = nullptr;
    Spinner *m_spinner = nullptr;
    KitLabel *m_label = nullptr;
};

} // namespace DesktopCourses

// My Courses (page 1): everything the student has bought, filtered by kind, with further pages.
// The list is the purchase controller's; the page keeps only the selected kind and its own fetch.
class DesktopCoursesPage : public QWidget
{
    Q_OBJECT
public:
    explicit DesktopCoursesPage(OpenPurchase open, QWidget *parent = nullptr);

    QString selectedKind() const { return m_selected; }
    // A refresh or further page asked for by this page is on its way.
    bool isFetching() const { return m_fetching; }

    static QList<PurchasesModel> _filteredItems(const QList<PurchasesModel> &items, const QString &kind);
    static int _countForType(const QList<PurchasesModel> &items, const QString &kind);
    // The kinds that get a tab for a list: "All" always, each other kind only when it has purchases.
    static QStringList visibleKinds(const QList<PurchasesModel> &items);

    // Asks for the next page; one at a time, and the page number moves on only once it arrived.
    QCoro::Task<> _loadMore(PurchaseVideoController *controller);
    // Page 1 again past the response cache; the cards stay on screen until it arrives.
    QCoro::Task<> _refresh(PurchaseVideoController *controller);

    // The card grid: it makes the cards in view only, so a long history costs what a screenful does.
    DesktopLazyGrid *grid() const { return m_grid; }

private:
    // What the body shows under the tabs.
    enum class Shape { spinner, failed, empty, cards };

    // Brings the page up to the controller's list: counts and cards change in place, a longer list
    // adds cards after the ones shown; only a change of shape builds the body again.
    void _update();
    void _rebuild(Shape shape);
    void _setFetching(bool fetching);
    void _selectKind(const QString &kind);
    QWidget *_buildTabs();
    DesktopLazyGrid *_buildGrid();
    void _showCards(const QList<PurchasesModel> &shown);
    QWidget *_card(int index);
    void _showLoadMore();

    OpenPurchase m_open;
    QPointer<PurchaseVideoController> m_controller;
    QString m_selected = DesktopCourses::allKinds;
    bool m_fetching = false;
    QScrollArea *m_scroll = nullptr;
    QVBoxLayout *m_column = nullptr;
    QWidget *m_body = nullptr;
    QVBoxLayout *m_bodyColumn = nullptr;
    Shape m_shape = Shape::spinner;
    // The failure the body says (in its panel or above the cards); none when the last fetch arrived.
    std::optional<QString> m_shownFailure;
    // The tab row's kinds; for a kind other than "All", the controller's rows the grid shows in order
    // (cards are made as they come into view); the purchase each card made shows, by grid index.
    QStringList m_kinds;
    QList<int> m_rows;
    std::map<int, PurchasesModel> m_madeItems;
    QPointer<DesktopTabs> m_tabs;
    QPointer<DesktopLazyGrid> m_grid;
    QPointer<QWidget> m_moreRow;
    QPointer<DesktopCourses::LoadMoreButton> m_loadMore;
    QPointer<QPushButton> m_refreshButton;
};
