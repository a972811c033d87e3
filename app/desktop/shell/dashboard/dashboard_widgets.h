#pragma once

#include "app/desktop/kit/desktop_bars.h"
#include "app/desktop/kit/desktop_card.h"
#include "app/desktop/shell/components/shell_page_components.h"
#include "app/models/home/home_model.h"
#include "app/models/purchase/purchasesmodel.h"

#include <QAbstractButton>
#include <QList>
#include <QPushButton>
#include <QWidget>

#include <functional>
#include <optional>
#include <optional>

class KitLabel;

// The parts of the dashboard page. They hold no state; the page builds them afresh on each rebuild.
namespace DesktopDashboard {

// A compact text button: the label at 13.5 px followed by a right chevron.
class SmallTextButton : public QPushButton
{
    Q_OBJECT
public:
    SmallTextButton(const QString &label, std::function<void()> onPressed, QWidget *parent = nullptr);
};

// Children side by side in columns of at least the minimum width, wrapping 16 px apart; a line's
// children share its tallest child's height.
class ResponsiveRow : public QWidget
{
    Q_OBJECT
public:
    static constexpr int gap = 16;

    explicit ResponsiveRow(const QList<QWidget *> &children, qreal minItemWidth = 230, QWidget *parent = nullptr);

    int columns() const;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return QSize(0, 0); }

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;

private:
    // The height of each line at a width.
    QList<int> _lineHeights(int width, int columns) const;
    void _place();

    QList<QWidget *> m_children;
    qreal m_minItemWidth;
};

// The welcome panel: greeting, overall progress, and either the resume box or two page shortcuts.
class WelcomeHero : public DesktopBrandPanel
{
    Q_OBJECT
public:
    struct Details {
        QString firstName;
        int percent = 0;
        bool hasProgress = false;
        std::optional<PurchasesModel> resume;
        std::function<void()> onResume; // only with a resume purchase
        std::function<void()> showVideoCourses;
        std::function<void()> showOnlineTests;
    };

    explicit WelcomeHero(const Details &details, QWidget *parent = nullptr);

private:
    static QWidget *_shortcuts(const Details &details);
    static QWidget *_resumeBox(const Details &details);
};

// The home feed's announcement on a tinted panel.
class NoticeCard : public DesktopDecoratedBox
{
    Q_OBJECT
public:
    explicit NoticeCard(const QString &text, QWidget *parent = nullptr);
};

// The note that purchases are made in the mobile app. It has no action.
class AppPurchaseCard : public DesktopDecoratedBox
{
    Q_OBJECT
public:
    explicit AppPurchaseCard(QWidget *parent = nullptr);
};

// Five stars, the first `filled` of them filled.
class StarRow : public QWidget
{
    Q_OBJECT
public:
    static constexpr int starSize = 16;
    static constexpr int starGap = 2;

    explicit StarRow(int filled, QWidget *parent = nullptr);
    int filled() const { return m_filled; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_filled;
};

// One student review.
class ReviewCard : public DesktopCard
{
    Q_OBJECT
public:
    explicit ReviewCard(const StudentReview &review, QWidget *parent = nullptr);
};

// One course to continue: picture, title, kind and counts, progress; a click anywhere opens it.
class ContinueRow : public QAbstractButton
{
    Q_OBJECT
public:
    ContinueRow(const PurchasesModel &purchase, std::function<void()> onOpen, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    bool m_hover = false;
};

// "Continue learning": the first five courses, or the empty state.
class ContinueLearningCard : public ShellPage::SectionCard
{
    Q_OBJECT
public:
    static constexpr int rowLimit = 5;

    // failure: why the last fetch of the courses failed; retry fetches them again.
    ContinueLearningCard(const QList<PurchasesModel> &courses, std::function<void()> showMyCourses,
        std::function<void(const PurchasesModel &)> openPurchase, const std::optional<QString> &failure,
        DeferredRetry retry, QWidget *parent = nullptr);

private:
    static QWidget *_content(const QList<PurchasesModel> &courses, std::function<void(const PurchasesModel &)> openPurchase,
        const std::optional<QString> &failure, DeferredRetry retry);
};

// A titled rail of package cards, one row of them, with "See all". It makes only the cards its row
// shows (as many as fit at width, more when it grows).
class PackageRail : public QWidget
{
    Q_OBJECT
public:
    static constexpr qreal minTileWidth = 250;

    PackageRail(const QString &title, int count, ShellPage::CardGrid::Make make, std::function<void()> seeAll,
        int width, QWidget *parent = nullptr);

    ShellPage::CardGrid *grid() const { return m_grid; }

private:
    ShellPage::CardGrid *m_grid;
};

} // namespace DesktopDashboard
