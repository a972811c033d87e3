#pragma once

#include "app/desktop/shell/components/purchase_routing.h"
#include "app/models/home/home_model.h"
#include "app/models/purchase/purchasesmodel.h"

#include <QAbstractButton>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QScrollArea;

// What the page area shows while the search field holds a query: matches among the student's
// purchases and the home showcases, worked out on the client at every change of the query.
class DesktopSearchResults : public QWidget
{
    Q_OBJECT
public:
    // The matches of one query, each section in the order it is listed.
    struct Matches {
        QList<PurchasesModel> purchases;
        QList<VideoPackageList> videoPackages;
        QList<TestPackageList> testPackages;

        bool isEmpty() const { return purchases.isEmpty() && videoPackages.isEmpty() && testPackages.isEmpty(); }
        bool operator==(const Matches &) const = default;
    };

    DesktopSearchResults(const QString &query, OpenVideoPackage openVideoPackage, OpenTestPackage openTestPackage,
        OpenPurchase openPurchase, QWidget *parent = nullptr);

    QString query() const { return m_query; }
    // Shows the matches of a new query (trimmed, not empty).
    void setQuery(const QString &query);

    // The text, lower-cased (absent is empty), holds the query lower-cased.
    static bool _matches(const std::optional<QString> &text, const QString &query);
    // Purchases match on their title; showcase packages on their title, else their category, in the
    // showcases the dashboard shows. A package in several showcases is listed once, where it first
    // matched, as its latest row.
    static Matches findMatches(const QString &query, const QList<PurchasesModel> &purchases,
        const QList<home_model::VideoPackage> &videoShowcases, const QList<TestPackage> &testShowcases);

    // "Maths · 12 videos": the category (left out when absent) and the count.
    static QString videoSubtitle(const VideoPackageList &package);
    static QString testSubtitle(const TestPackageList &package);
    // "Video course · 12 videos · 4 PDFs": the kind, then the non-zero counts (none for an e-book).
    static QString purchaseMeta(const PurchasesModel &purchase);
    // "Not started yet", or "3 of 10 done".
    static QString purchaseProgressText(const PurchasesModel &purchase);

    // A section heading: label and count, "Video courses (3)".
    static QWidget *_searchHeading(const QString &label, int count);

private:
    void _scheduleRebuild();
    void _rebuild(bool keepScroll);

    QString m_query;
    OpenVideoPackage m_openVideoPackage;
    OpenTestPackage m_openTestPackage;
    OpenPurchase m_openPurchase;
    QScrollArea *m_scroll = nullptr;
    bool m_rebuildPending = false;
    // What the tiles show, so a change of the lists that leaves the matches alone changes nothing.
    std::optional<Matches> m_shown;
    std::optional<QString> m_shownFailure;
};

namespace ShellPage {

// The white bordered frame of a search tile; a click anywhere on it (or Space) runs its callback.
class SearchTileFrame : public QAbstractButton
{
    Q_OBJECT
public:
    explicit SearchTileFrame(std::function<void()> onTap, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    bool m_hover = false;
};

// "Unlocked" in green for items on the account, "Buy in app" in amber for items sold in the mobile app.
class StatusPill : public QWidget
{
    Q_OBJECT
public:
    explicit StatusPill(bool unlocked, QWidget *parent = nullptr);

    bool unlocked() const { return m_unlocked; }
    QString text() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_unlocked;
};

// A showcase package as a search result: thumbnail, title over subtitle, and its status.
class SearchResultTile : public SearchTileFrame
{
    Q_OBJECT
public:
    SearchResultTile(const QString &imageUrl, const QString &title, const QString &subtitle, bool unlocked,
        std::function<void()> onTap, QWidget *parent = nullptr);
};

// A purchase as a search result: thumbnail, title, kind and counts, progress, and a chevron.
class PurchaseTile : public SearchTileFrame
{
    Q_OBJECT
public:
    PurchaseTile(const PurchasesModel &purchase, std::function<void()> onTap, QWidget *parent = nullptr);
};

} // namespace ShellPage
