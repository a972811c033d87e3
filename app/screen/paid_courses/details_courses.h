#pragma once

#include "app/screen/common/phone_pages.h"
#include "app/screen/common/phone_routes.h"
#include "app/screen/paid_courses/catalogue_frame.h"
#include "app/theme/phone_palette.h"
#include "app/widget/kit/kit_icon.h"
#include "app/widget/deferred_retry.h"
#include "app/widget/kit/rich_text_view.h"

#include <QMap>
#include <QPair>
#include <QPointer>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <optional>

class GetVideoCoursesController;
class PurchaseVideoController;
class LearnTabs;
struct Faculty;
struct ReviewModel;

// Server HTML of a details screen as the kit's rich text (no scripts, nothing fetched, not even a
// local file by a picture's name); links go to the vetted opener only when they are http or https.
KitRichTextView *catalogueHtmlView(const QString &html, const QString &css);

// The price bar of a details screen and its rules, shared by the course and the test-batch screens.
namespace PackagePrice {
// The discount of an offer in whole percent, as text ("0" when either is absent or the price is 0).
QString calculateDiscount(const std::optional<QString> &price, const std::optional<QString> &offer);
// Whether an offer applies: present, not empty and not the price's text.
bool offerApplies(const std::optional<QString> &price, const std::optional<QString> &offer);
// Whether the discount pill shows: an offer applies and the discount is above 0.
bool showsPill(const std::optional<QString> &price, const std::optional<QString> &offer);
// "₹" with the amount to pay, and the struck full price (empty when no offer applies).
QPair<QString, QString> amounts(const std::optional<QString> &price, const std::optional<QString> &offer);
// The bar: amounts, the pill in its colour and the "Buy now" button (none without an action).
QWidget *priceBar(const std::optional<QString> &price, const std::optional<QString> &offer, std::function<void()> onBuy,
    const QColor &pillColor = PhonePalette::success);
// The restricted bar: the message (or the default when absent) and "Use Coupon".
QWidget *restrictedBar(const std::optional<QString> &message, std::function<void()> onCoupon);
inline constexpr const char *defaultRestriction
    = "This package purchase is restricted by admin. Please contact Kestovar admin or use your coupon/manual "
      "enrollment to access this package.";
} // namespace PackagePrice

// A details page: the head items, then a tab strip that stays at the top once the page scrolls past
// it, then the selected tab's view.
class PinnedTabsPage : public RefreshList
{
    Q_OBJECT
public:
    PinnedTabsPage(const QList<QWidget *> &head, const QStringList &labels, int selected, std::function<void(int)> onChanged,
        QWidget *view, QWidget *parent = nullptr);
    LearnTabs *pinnedTabs() const { return m_pinned; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void _place();

    QWidget *m_strip;
    LearnTabs *m_pinned;
};

// Pieces the details screens share.
namespace DetailsParts {
// A column of widgets (null ones skipped).
QWidget *column(const QList<QWidget *> &items, int spacing, const QMargins &margins = {});
// A heading ("Course faculty") with the teacher count over the faculty grid.
QWidget *facultySection(const QList<Faculty> &faculty, const QString &heading = QStringLiteral("Course faculty"));
// The star counts, summary, rate card and the review tiles (or the empty card; the failure with its
// retry in its place when the reviews failed to load).
QWidget *reviewsSection(const QList<ReviewModel> &reviews, double average, const QString &rateLabel,
    const QString &emptyMessage, std::function<void()> onRate, const std::optional<QString> &failure,
    DeferredRetry retry);
// Opens the review form of a package and, when it closes having saved a review, loads the reviews again.
QCoro::Task<> writeReviewThenReload(GetVideoCoursesController *controller, qint64 id, QString type);
// Star counts 5..1 of the reviews rated 1 to 5.
QMap<int, int> starCounts(const QList<ReviewModel> &reviews);
} // namespace DetailsParts

// The details of one paid video package: header, ticker, tabs (Overview, Content, Faculty,
// Leaderboard, Reviews) and, for a student who has not bought it, the bar leading to the checkout.
class DetailsCourses : public CatalogueFrame
{
    Q_OBJECT
public:
    explicit DetailsCourses(const PackageDetailsInputs &inputs, QWidget *parent = nullptr);

    // The tabs as label and id, in order.
    static QList<QPair<QString, int>> _tabs();
    static QString _htmlForTheme(const std::optional<QString> &html);
    static QString _formatReviewDate(const std::optional<QString> &createdAt);
    static QString calculateDiscount(const std::optional<QString> &price, const std::optional<QString> &offer)
    {
        return PackagePrice::calculateDiscount(price, offer);
    }
    static IconName _infoIcon(const QString &title);
    static QStringList _courseUpdateMessages(std::optional<qint64> videos, std::optional<qint64> pdfs);

    int selectedTab() const { return m_selectedTab; }
    void selectTab(int tabId);
    bool freeDemoShown() const { return m_freeDemo; }
    void setFreeDemo(bool shown);
    bool isPurchased() const { return m_inputs.purchased.value_or(false); }
    // Right after a purchase the counts are not known: no count chips (and no counts in the ticker)
    // until the purchase record arrives with the purchase list's reload, then that record's counts.
    void takeCountsFromPurchase();
    bool countsKnown() const { return !m_countsPending; }

    void _openCourseContentWithReviewPrompt(const QString &subjectTitle, qint64 subjectId);
    void _openDoubts();
    static void _launchUrl(const QUrl &url);

private:
    void _render();
    QWidget *_buildHeader();
    QWidget *_buildTabView();
    QWidget *_overview();
    QWidget *_content();
    QWidget *_faculty();
    QWidget *_leaderboard();
    QWidget *_reviews();
    QWidget *_bottomBar();
    QCoro::Task<> _openSubject(QString title, qint64 id);
    QCoro::Task<> _rate();
    QString _key() const;
    void _readPurchaseCounts();

    PackageDetailsInputs m_inputs;
    GetVideoCoursesController *m_controller;
    int m_selectedTab = 0;
    bool m_freeDemo = false;
    bool m_loadingShown = false;
    PinnedTabsPage *m_page = nullptr;
    QPointer<QWidget> m_board;
    bool m_countsPending = false;
    QPointer<PurchaseVideoController> m_purchases;
};
