#include "desktop_dashboard_page.h"

#include "dashboard_banner_panel.h"
#include "dashboard_values.h"
#include "dashboard_widgets.h"

#include "app/controller/homecontroller/homecontroller.h"
#include "app/controller/homecontroller/usercontroller.h"
#include "app/controller/purchase_video_controller.h"
#include "app/desktop/kit/desktop_indicators.h"
#include "app/desktop/kit/desktop_tiles.h"
#include "app/desktop/shell/package_cards.h"
#include "app/desktop/shell/components/shell_page_components.h"
#include "app/widget/kit/body_slot.h"
#include "app/widget/kit/kit_icon.h"
#include "app/widget/kit/label.h"
#include "app/widget/load_failed_state.h"
#include "platform/state/controller_registry.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

using namespace DesktopDashboard;

namespace {

constexpr int gap = 16;
constexpr int sideColumnWidth = 340;
constexpr int narrowBannerWidth = 400;

// Lets a column take its share of a row by stretch alone, whatever its contents would ask for.
void ignoreWidth(QWidget *widget)
{
    QSizePolicy policy = widget->sizePolicy();
    policy.setHorizontalPolicy(QSizePolicy::Ignored);
    widget->setSizePolicy(policy);
}

// Takes a widget swapped out of the page off the screen; it goes once the events under way are done
// (a click inside it may be what changed the page).
void retire(QWidget *widget)
{
    widget->hide();
    widget->deleteLater();
}

} // namespace

DesktopDashboardPage::DesktopDashboardPage(const Callbacks &callbacks, QWidget *parent)
    : QWidget(parent)
    , m_callbacks(callbacks)
{
    setObjectName(QStringLiteral("desktopDashboardPage"));
    setAccessibleName(QStringLiteral("Dashboard"));
    QPalette ground = palette();
    ground.setColor(QPalette::Window, QColor::fromRgba(DesktopColors::pageBackground));
    setPalette(ground);
    setAutoFillBackground(true);

    // One section per turn of the event loop: the window paints and takes input between two.
    m_step = new QTimer(this);
    m_step->setSingleShot(true);
    m_step->setInterval(0);
    connect(m_step, &QTimer::timeout, this, &DesktopDashboardPage::_rebuildNextSection);

    auto &registry = ControllerRegistry::instance();
    m_home = registry.find<HomeController>();
    m_purchases = registry.find<PurchaseVideoController>();
    m_user = registry.find<UserController>();

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("dashboardScroll"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    ShellPage::floatScrollBar(m_scroll);
    m_scroll->viewport()->setAutoFillBackground(false);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scroll);

    if (m_home)
        connect(m_home, &Controller::changed, this, [this] { _markDirty(top | learning | rails); });
    if (m_purchases)
        connect(m_purchases, &Controller::changed, this, [this] { _markDirty(top | stats | learning); });
    if (m_user)
        m_user->userProfile.watch(this, [this] { _markDirty(top); });
    rebuild();
}

void DesktopDashboardPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Layouts settle in several passes (a sidebar swapped in beside the page takes its width back a
    // moment later): the layout mode is checked once they are done.
    if (isWide(width()) != m_wide && !m_step->isActive())
        m_step->start();
}

void DesktopDashboardPage::rebuild()
{
    m_wide = isWide(width());
    m_dirty = 0;
    m_railCursor = 0;
    m_letPaint = false;
    m_step->stop();
    const int scrolled = m_scroll->verticalScrollBar()->value();
    // A fresh content with every section; the banner panel moves into it before the old content goes.
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("dashboardContent"));
    m_column = new QVBoxLayout(content);
    m_column->setContentsMargins(ShellPage::pageInset, 24, ShellPage::pageInset, 32);
    m_column->setSpacing(0);
    for (const Section section : { top, stats, learning }) {
        if (section != top)
            m_column->addSpacing(20);
        QWidget *built = _build(section);
        m_sections.insert(section, built);
        m_column->addWidget(built);
    }
    // The rails sit below the fold: they join one per turn once the page has painted, as after a change
    // of the feed, so the first turn does not make (and introduce to a screen reader) every card at once.
    auto *railHolder = new QWidget;
    auto *railColumn = new QVBoxLayout(railHolder);
    railColumn->setContentsMargins(0, 0, 0, 0);
    railColumn->setSpacing(0);
    m_railWidgets.clear();
    m_sections.insert(rails, railHolder);
    m_column->addWidget(railHolder);
    m_column->addStretch(1);
    swapScrollBody(m_scroll, content);
    _keepScrolled(scrolled);
    if (_railPlans().isEmpty()) {
        ++m_rebuilds;
        return;
    }
    // Until they are all in, the content is shorter than before: the rails keep the position asked for.
    m_railScroll = scrolled;
    m_letPaint = true;
    _markDirty(rails);
}

void DesktopDashboardPage::_markDirty(unsigned sections)
{
    m_dirty |= sections;
    if (!m_step->isActive())
        m_step->start();
}

void DesktopDashboardPage::_rebuildNextSection()
{
    if (m_letPaint) {
        // The section swapped in last paints in this turn: the next one is built in the turn after,
        // so no turn both paints a section and builds another.
        m_letPaint = false;
        m_step->start();
        return;
    }
    if (isWide(width()) != m_wide) {
        // A new layout mode changes every section's arrangement: all of them at once.
        rebuild();
        return;
    }
    if (!m_dirty)
        return;
    for (const Section section : { top, stats, learning, rails }) {
        if (!(m_dirty & section))
            continue;
        if (section == rails) {
            if (!_replaceNextRail())
                m_dirty &= ~unsigned(section);
        } else {
            m_dirty &= ~unsigned(section);
            _replace(section);
        }
        break;
    }
    if (m_dirty) {
        m_letPaint = true;
        m_step->start();
    } else {
        ++m_rebuilds;
    }
}

void DesktopDashboardPage::_replace(Section section)
{
    const int scrolled = m_scroll->verticalScrollBar()->value();
    QWidget *old = m_sections.value(section);
    QWidget *fresh = _build(section);
    delete m_column->replaceWidget(old, fresh);
    // Shown in this turn: a layout shows a new child only at the next turn, which would leave a turn
    // (and a paint) with the old section gone and the new one not there.
    fresh->show();
    m_sections.insert(section, fresh);
    if (old)
        retire(old);
    _sectionSwapped(scrolled);
}

void DesktopDashboardPage::_sectionSwapped(int scrolled)
{
    // The scroll area sizes its content by height for width only when told that the content changed.
    QCoreApplication::postEvent(m_scroll, new QEvent(QEvent::LayoutRequest));
    _keepScrolled(scrolled);
}

void DesktopDashboardPage::_keepScrolled(int scrolled)
{
    m_scroll->verticalScrollBar()->setValue(scrolled);
    // The content's height settles after its layout runs.
    QPointer<QScrollArea> scroll(m_scroll);
    QTimer::singleShot(0, this, [scroll, scrolled] {
        if (scroll)
            scroll->verticalScrollBar()->setValue(scrolled);
    });
}

QWidget *DesktopDashboardPage::_build(Section section)
{
    if (section != stats && section != learning)
        return _topSection();
    const CourseSummary summary = CourseSummary::of(
        m_purchases ? m_purchases->purchaseList : QList<PurchasesModel>(), ContinueLearningCard::rowLimit);
    return section == stats ? _statTiles(summary) : _learningBlock(summary);
}

QWidget *DesktopDashboardPage::_topSection()
{
    const CourseSummary summary = CourseSummary::of(m_purchases ? m_purchases->purchaseList : QList<PurchasesModel>());
    std::optional<QString> name;
    if (m_user && m_user->userProfile.value())
        name = m_user->userProfile.value()->name;
    const QString notice = noticeText(m_home ? m_home->announcement : std::nullopt);

    WelcomeHero::Details hero;
    hero.firstName = firstName(name);
    hero.percent = summary.percent();
    hero.hasProgress = summary.hasProgress();
    if (summary.resume) {
        hero.resume = summary.resume;
        const auto open = m_callbacks.openPurchase;
        const PurchasesModel purchase = *hero.resume;
        hero.onResume = [open, purchase] {
            if (open)
                open(purchase);
        };
    }
    hero.showVideoCourses = m_callbacks.showVideoCourses;
    hero.showOnlineTests = m_callbacks.showTests;
    QWidget *block = _topBlock(notice, new WelcomeHero(hero));
    if (!m_home || !m_home->loadFailure)
        return block;
    // The feed (notice, banners, rails, reviews) did not load: said above what is shown, with a Retry
    // that asks for it again, never a dashboard that only lacks its parts.
    auto *section = new QWidget;
    section->setObjectName(QStringLiteral("dashboardFeed"));
    auto *column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    const QString reason = QStringLiteral("Could not load the featured courses. ") + *m_home->loadFailure;
    auto *strip = new ShellPage::LoadFailedStrip(reason, afterClick(this, [this] { _retryFailedParts(); }), section);
    strip->setObjectName(QStringLiteral("dashboardFeedFailed"));
    column->addWidget(strip);
    column->addWidget(block);
    return section;
}

void DesktopDashboardPage::_retryFailedParts()
{
    // Each Retry on the page asks again for every part that failed, network first: the feed, the
    // courses, and the profile a failed start left the shell without (the sidebar and the top bar
    // show the student's name once it arrives).
    if (m_home && m_home->loadFailure)
        auto fetching = m_home->fetchHome(true);
    if (m_purchases && m_purchases->loadFailure)
        m_purchases->fetchPurchaseEbookList(1, true);
    if (m_user && !m_user->userProfile.value())
        m_user->fetchProfile(true);
}

bool DesktopDashboardPage::_replaceNextRail()
{
    // The rails are the heaviest section: each one is swapped in its own turn, in place.
    auto *column = static_cast<QVBoxLayout *>(m_sections.value(rails)->layout());
    const QList<RailPlan> plans = _railPlans();
    const int scrolled = m_railScroll >= 0 ? m_railScroll : m_scroll->verticalScrollBar()->value();
    if (m_railCursor < plans.size()) {
        QWidget *fresh = _rail(plans[m_railCursor], m_sections.value(rails));
        if (m_railCursor < m_railWidgets.size()) {
            QWidget *old = m_railWidgets[m_railCursor];
            delete column->replaceWidget(old, fresh);
            fresh->show();
            retire(old);
            m_railWidgets[m_railCursor] = fresh;
        } else {
            column->addSpacing(28);
            column->addWidget(fresh);
            fresh->show();
            m_railWidgets << fresh;
        }
        ++m_railCursor;
    }
    const bool more = m_railCursor < plans.size();
    if (!more) {
        // Rails the feed no longer has go, with the spacing before each.
        while (m_railWidgets.size() > plans.size()) {
            QWidget *old = m_railWidgets.takeLast();
            delete column->takeAt(column->indexOf(old));
            delete column->takeAt(column->count() - 1);
            retire(old);
        }
        m_railCursor = 0;
        m_railScroll = -1;
    }
    _sectionSwapped(scrolled);
    return more;
}

QWidget *DesktopDashboardPage::_topBlock(const QString &notice, QWidget *hero)
{
    const QList<Banner> banners = m_home ? m_home->banner : QList<Banner>();
    if (banners.isEmpty()) {
        // Removing the panel cancels its timer; banners coming back start a fresh one.
        delete m_bannerPanel;
    } else if (m_bannerPanel) {
        m_bannerPanel->setBanners(banners);
    } else {
        m_bannerPanel = new HeroBannerPanel(banners);
    }
    HeroBannerPanel *panel = m_bannerPanel;
    if (panel) {
        panel->setMinimumWidth(0);
        panel->setMaximumWidth(QWIDGETSIZE_MAX);
    }
    const bool sideContent = panel || !notice.isEmpty();
    auto *block = new QWidget;
    if (!sideContent) {
        auto *only = new QVBoxLayout(block);
        only->setContentsMargins(0, 0, 0, 0);
        only->addWidget(hero);
        return block;
    }

    if (m_wide) {
        auto *row = new QHBoxLayout(block);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(gap);
        ignoreWidth(hero);
        row->addWidget(hero, 1);
        auto *side = new QWidget;
        side->setFixedWidth(sideColumnWidth);
        auto *sideColumn = new QVBoxLayout(side);
        sideColumn->setContentsMargins(0, 0, 0, 0);
        sideColumn->setSpacing(gap);
        if (panel)
            sideColumn->addWidget(panel);
        if (!notice.isEmpty())
            sideColumn->addWidget(new NoticeCard(notice));
        row->addWidget(side, 0, Qt::AlignTop);
    } else {
        auto *stack = new QVBoxLayout(block);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(gap);
        stack->addWidget(hero);
        auto *row = new QHBoxLayout;
        row->setSpacing(gap);
        if (panel) {
            panel->setFixedWidth(narrowBannerWidth);
            row->addWidget(panel, 0, Qt::AlignTop);
        }
        if (!notice.isEmpty()) {
            auto *card = new NoticeCard(notice);
            ignoreWidth(card);
            row->addWidget(card, 1, Qt::AlignVCenter);
        } else {
            row->addStretch(1);
        }
        stack->addLayout(row);
    }
    if (panel)
        panel->show();
    return block;
}

QWidget *DesktopDashboardPage::_statTiles(const CourseSummary &summary)
{
    // The purchases did not load: the figures are unknown, never zero.
    const bool unknown = m_purchases && m_purchases->purchaseList.isEmpty() && m_purchases->loadFailure;
    const QString unknownText = QStringLiteral("\u2014");
    const auto figure = [&](qint64 value) { return unknown ? unknownText : QString::number(value); };
    const QString percentText = unknown ? unknownText : QString::number(summary.percent()) + QLatin1Char('%');
    auto *percent = new KitLabel(percentText, DesktopText::bodyStrong().withSize(12).withWeight(600));
    percent->setAlignment(Qt::AlignCenter);
    auto *ring = new DesktopProgressRing(unknown ? 0.0 : summary.fraction(), 48, 5,
        QColor::fromRgba(DesktopColors::brand), QColor::fromRgba(DesktopColors::brandTint), percent);
    // The ring would name its clamped fraction; the page's percent may pass 100.
    ring->setAccessibleName(unknown ? QStringLiteral("Not loaded") : percentText);
    const QList<QWidget *> tiles {
        new DesktopStatTile(QStringLiteral("Courses and test series"), figure(summary.courseCount),
            KitIcon(IconName::school), DesktopTone::brand),
        new DesktopStatTile(QStringLiteral("Lessons and tests done"), figure(summary.done),
            KitIcon(IconName::taskAlt), DesktopTone::success,
            !unknown && summary.total >= 1 ? QStringLiteral("/ ") + QString::number(summary.total) : QString()),
        new DesktopStatTile(QStringLiteral("Across all your courses"), QStringLiteral("Progress"), std::nullopt,
            DesktopTone::brand, QString(), ring),
        new DesktopStatTile(summary.ebookCount == 1 && !unknown ? QStringLiteral("Ebook") : QStringLiteral("Ebooks"),
            figure(summary.ebookCount), KitIcon(IconName::book), DesktopTone::warning),
    };
    if (unknown) {
        // A reader hears that the figure is missing, not a dash.
        for (QWidget *tile : tiles) {
            for (DesktopFigureLine *line : tile->findChildren<DesktopFigureLine *>()) {
                if (line->text() == unknownText)
                    line->setAccessibleName(QStringLiteral("Not loaded"));
            }
        }
    }
    auto *row = new ResponsiveRow(tiles, 230);
    row->setObjectName(QStringLiteral("dashboardStats"));
    return row;
}

QWidget *DesktopDashboardPage::_learningBlock(const CourseSummary &summary)
{
    auto *learning = new ContinueLearningCard(summary.firstCourses, m_callbacks.showMyCourses, m_callbacks.openPurchase,
        m_purchases ? m_purchases->loadFailure : std::nullopt, afterClick(this, [this] { _retryFailedParts(); }));

    auto *side = new QWidget;
    auto *sideColumn = new QVBoxLayout(side);
    sideColumn->setContentsMargins(0, 0, 0, 0);
    sideColumn->setSpacing(gap);
    sideColumn->addWidget(new AppPurchaseCard);
    if (m_home) {
        if (const auto featured = featuredReviewIndex(m_home->studentReviews))
            sideColumn->addWidget(new ReviewCard(m_home->studentReviews[*featured]));
    }

    auto *block = new QWidget;
    if (m_wide) {
        auto *row = new QHBoxLayout(block);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(gap);
        ignoreWidth(learning);
        ignoreWidth(side);
        row->addWidget(learning, 8, Qt::AlignTop);
        row->addWidget(side, 5, Qt::AlignTop);
    } else {
        auto *stack = new QVBoxLayout(block);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(gap);
        stack->addWidget(learning);
        stack->addWidget(side);
    }
    return block;
}

QList<RailPlan> DesktopDashboardPage::_railPlans() const
{
    if (!m_home)
        return {};
    return planRails(m_home->testPackage, m_home->videoPackage, m_home->testBatchPackage);
}

QWidget *DesktopDashboardPage::_rail(const RailPlan &plan, QWidget *parent)
{
    const Callbacks callbacks = m_callbacks;
    // Each card is made when the row has room for it, from the feed as it is then.
    QPointer<HomeController> home = m_home;
    ShellPage::CardGrid::Make make;
    std::function<void()> seeAll;
    switch (plan.kind) {
    case RailPlan::Kind::tests:
        make = [home, plan, callbacks](int i, QWidget *grid) -> QWidget * {
            if (!home || plan.group >= home->testPackage.size() || !home->testPackage[plan.group].testPackage
                || i >= home->testPackage[plan.group].testPackage->size())
                return nullptr;
            const TestPackageList package = home->testPackage[plan.group].testPackage->at(i);
            const auto open = [callbacks, package] {
                if (callbacks.openTestPackage)
                    callbacks.openTestPackage(package);
            };
            return new ShellPage::PackageCard(ShellPage::testPackageCardSpec(package, open), grid);
        };
        seeAll = callbacks.showTests;
        break;
    case RailPlan::Kind::videos:
        make = [home, plan, callbacks](int i, QWidget *grid) -> QWidget * {
            if (!home || plan.group >= home->videoPackage.size() || !home->videoPackage[plan.group].videoPackage
                || i >= home->videoPackage[plan.group].videoPackage->size())
                return nullptr;
            const VideoPackageList package = home->videoPackage[plan.group].videoPackage->at(i);
            const auto open = [callbacks, package] {
                if (callbacks.openVideoPackage)
                    callbacks.openVideoPackage(package, QStringLiteral("paid"));
            };
            return new ShellPage::PackageCard(ShellPage::videoPackageCardSpec(package, open), grid);
        };
        seeAll = callbacks.showVideoCourses;
        break;
    case RailPlan::Kind::batches:
        make = [home, plan, callbacks](int i, QWidget *grid) -> QWidget * {
            if (!home || plan.group >= home->testBatchPackage.size() || !home->testBatchPackage[plan.group].videoPackage
                || i >= home->testBatchPackage[plan.group].videoPackage->size())
                return nullptr;
            const VideoPackageList package = home->testBatchPackage[plan.group].videoPackage->at(i);
            const auto open = [callbacks, package] {
                if (callbacks.openTestBatch)
                    callbacks.openTestBatch(package);
            };
            return new ShellPage::PackageCard(ShellPage::testBatchPackageCardSpec(package, open), grid);
        };
        seeAll = callbacks.showMyCourses;
        break;
    }
    // The row's width as the page lays it out now; the grid makes more cards if it gets more.
    const int width = m_scroll->viewport()->width() - 2 * ShellPage::pageInset;
    return new PackageRail(plan.title, plan.count, make, seeAll, width, parent);
}
