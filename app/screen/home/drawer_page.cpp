/*
 * Builds the app's side drawer: a header with the profile and study figures, a scrolling menu, a
 * footer of social channels, and the sheet that confirms signing out. The constructor fills it at
 * once from what is already in memory; then _loadMenu and _loadFigures fetch the backend's entries
 * and the purchase history and swap in a rebuilt menu or header. Parts are replaced whole rather
 * than edited, and _orderTabs relinks keyboard focus after each swap. Menu rows emit
 * closeRequested and leave the closing to its receiver, then open a page, a link or the sign-out
 * sheet. The loaders hold the drawer by QPointer because it may be gone when they resume.
 */
#include "app/screen/home/drawer_page.h"

#include "app/context/app_engine.h"
#include "app/controller/app_theme_controller.h"
#include "app/controller/cmscontroller.h"
#include "app/controller/homecontroller/usercontroller.h"
#include "app/controller/purchase_video_controller.h"
#include "app/restapi/api_client.h"
#include "app/restapi/api_url.h"
#include "app/screen/auth/login.h"
#include "app/screen/chat/chat_screen.h"
#include "app/screen/cms/cms_pages.h"
#include "app/screen/common/phone_parts.h"
#include "app/screen/community/community_screen.h"
#include "app/screen/common/home_style.h"
#include "app/screen/notification/notification_page.h"
#include "app/screen/profile/profile.h"
#include "app/services/secure_storage_service.h"
#include "app/theme/app_color.h"
#include "app/theme/phone_palette.h"
#include "app/widget/kit/label.h"
#include "app/widget/kit/tap_area.h"
#include "app/widget/notices.h"
#include "platform/launcher/external_opener.h"
#include "platform/state/controller_registry.h"
#include "platform/navigation/navigator.h"
#include "platform/display/plain_tool_tip.h"
#include "platform/storage/preferences.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QDebug>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

namespace {

// ARGB, used for the sign-out row and the icon on the sheet. The sheet's confirm button spells the
// same colour as #E53935 in its style sheet, so a change here has to be made there too.
constexpr quint32 kSignOutRed = 0xFFE53935;

// The purchase history is read at most this many pages deep for the header figures.
constexpr int kMaxPurchasePages = 50;

// Returns a reference to a function-local static, so setShareHandler can assign through it and
// shareText reads the same object. It is created empty on first use, which makes the clipboard the
// default way to share.
std::function<void(const QString &)> &shareHandler()
{
    static std::function<void(const QString &)> handler;
    return handler;
}

// A row of the menu: an icon on a tint of its colour, the title and, for entries, a chevron.
class MenuRow : public QAbstractButton
{
public:
    MenuRow(IconName icon, const QColor &color, const QString &title, bool chevron, QWidget *parent = nullptr)
        : QAbstractButton(parent)
        , m_icon(icon)
        , m_color(color)
        , m_chevron(chevron)
    {
        // The title lives in the button's own text, and paintEvent reads it back from there. It is
        // drawn without the mnemonic flag, so an "&" in a title appears as it is.
        setText(title);
        setAccessibleName(title);
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(48);
    }
    // Left invalid, it means the theme's primary text colour, looked up again at each paint. The
    // sign-out row sets it to red.
    QColor textColor;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (underMouse() || isDown())
            painter.fillRect(rect(), AppColor::softTint(this, AppColor::textPrimaryColor(this), 0.08));
        // The tinted box is centred in the row: with the fixed height of 48 its top is at (48 -
        // 34) / 2 = 7.
        const QRectF box(16, (height() - 34) / 2.0, 34, 34);
        painter.setPen(Qt::NoPen);
        painter.setBrush(AppColor::softTint(this, m_color));
        painter.drawRoundedRect(box, 10, 10);
        KitIcon(m_icon, true).paint(painter, box, 19, m_color);
        const QColor ink = textColor.isValid() ? textColor : AppColor::textPrimaryColor(this);
        const QFont font = homeFont(500, ink, 14).font();
        painter.setFont(font);
        painter.setPen(ink);
        // The text starts 12 px after the box and stops short of the chevron. In a row 300 px wide
        // the box ends at 50, so the label starts at 62 and is 198 px wide with a chevron, ending
        // at 260, just before the chevron's area at 264. Without one it is 222 px wide and leaves
        // a 16 px margin. Longer titles are elided to that width.
        const QRectF label(box.right() + 12, 0, width() - box.right() - 12 - (m_chevron ? 40 : 16), height());
        painter.drawText(label, Qt::AlignVCenter | Qt::AlignLeft,
            QFontMetricsF(font).elidedText(text(), Qt::ElideRight, label.width()));
        if (m_chevron)
            KitIcon(IconName::chevronRight)
                .paint(painter, QRectF(width() - 36, 0, 24, height()), 20, AppColor::textMutedColor(this));
    }
    // The hover tint depends on underMouse(), so the row has to be repainted when the pointer
    // enters and leaves; without these two handlers the tint could appear late or stay behind.
    void enterEvent(QEnterEvent *) override { update(); }
    void leaveEvent(QEvent *) override { update(); }

private:
    IconName m_icon;
    QColor m_color;
    bool m_chevron;
};

// An on/off switch.
class ThemeSwitch : public QAbstractButton
{
public:
    explicit ThemeSwitch(QWidget *parent = nullptr)
        : QAbstractButton(parent)
    {
        setCheckable(true);
        setFixedSize(44, 26);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // At 44 by 26 the track is 42 by 20 with a corner radius of 10, so its ends are half
        // circles. The thumb is 26 - 4 = 22 px across, slightly taller than the track, and sits at
        // x = 2 when off and at 44 - 22 - 2 = 20 when on.
        const QRectF track = QRectF(rect()).adjusted(1, 3, -1, -3);
        painter.setPen(Qt::NoPen);
        painter.setBrush(isChecked() ? QColor::fromRgba(0xFF6366F1) : AppColor::borderColor(this));
        painter.drawRoundedRect(track, track.height() / 2, track.height() / 2);
        const qreal d = height() - 4;
        const qreal x = isChecked() ? width() - d - 2 : 2;
        painter.setBrush(Qt::white);
        painter.drawEllipse(QRectF(x, 2, d, d));
    }
};

// An icon in its colour on a light tint of it.
class TintedIcon : public QWidget
{
public:
    explicit TintedIcon(QWidget *parent = nullptr)
        : QWidget(parent)
    {
        setFixedSize(34, 34);
    }
    // Replaces the icon and its colour together and asks for a repaint, so the theme tile can
    // reuse one widget when the mode flips.
    void setIcon(IconName icon, const QColor &color)
    {
        m_icon = icon;
        m_color = color;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(AppColor::softTint(this, m_color));
        painter.drawRoundedRect(QRectF(rect()), 10, 10);
        KitIcon(m_icon, true).paint(painter, QRectF(rect()), 19, m_color);
    }

private:
    IconName m_icon = IconName::none;
    QColor m_color;
};

// A round channel button: the channel's initial in its brand colour until its image exists.
class SocialButton : public QAbstractButton
{
public:
    SocialButton(const QString &monogram, const QColor &color, const QString &name, QWidget *parent = nullptr)
        : QAbstractButton(parent)
        , m_color(color)
    {
        setText(monogram);
        // The button shows a single letter, so the full channel name goes to screen readers and
        // the tooltip.
        setAccessibleName(name);
        setPlainToolTip(this, name);
        setFixedSize(40, 40);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(m_color, 1.5));
        painter.setBrush(AppColor::softTint(this, m_color));
        painter.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
        painter.setPen(m_color);
        painter.setFont(homeFont(700, m_color, 16).font());
        painter.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    QColor m_color;
};

// The avatar of the header: the photo in a circle, or a person icon.
class HeaderAvatar : public TapArea
{
public:
    HeaderAvatar(const QString &photo, std::function<void()> onTap, QWidget *parent = nullptr)
        : TapArea(std::move(onTap), parent)
    {
        setObjectName(QStringLiteral("drawerAvatar"));
        setAccessibleName(QStringLiteral("Profile photo"));
        setFixedSize(56, 56);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(2, 2, 2, 2);
        m_image = homeImage(photo, new QWidget);
        // Clicks pass through the picture to the TapArea beneath it, which carries the tap action.
        m_image->setAttribute(Qt::WA_TransparentForMouseEvents);
        layout->addWidget(m_image);
        // paintEvent draws the person icon only while the picture is not shown, so each change of
        // the picture's state needs a repaint of this widget too.
        connect(m_image, &HomeImage::stateChanged, this, [this] { update(); });
    }

protected:
    // The mask is in the picture's own coordinates and therefore starts at 0, 0. The layout's 2 px
    // margins turn the 56 px box into a 52 px picture, and the mask cuts that to a circle 52 px
    // across.
    void resizeEvent(QResizeEvent *) override
    {
        // The image fills the box inside a 2-pixel ring.
        m_image->setMask(QRegion(QRect(0, 0, width() - 4, height() - 4), QRegion::Ellipse));
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor(255, 255, 255, 110), 2));
        painter.setBrush(QColor(255, 255, 255, 40));
        painter.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
        if (m_image->state() != HomeImage::State::shown)
            KitIcon(IconName::person, true).paint(painter, QRectF(rect()), 30, Qt::white);
    }

private:
    HomeImage *m_image;
};

struct Channel {
    const char *asset;
    const char *link;
    // Read with QColor::fromRgba, which takes the top byte as alpha. A new entry therefore needs
    // the leading 0xFF to be opaque.
    quint32 color;
    const char *monogram;
    const char *name;
};

// The academy's channels (deployment settings), in the footer's order.
const Channel kChannels[] = {
    { "assets/images/fb.png", "https://www.facebook.com/kestovar.academy", PhonePalette::facebookBlue.rgba(), "f", "Facebook" },
    { "assets/images/insta.png", "https://www.instagram.com/kestovar.academy", 0xFFE4405F, "I", "Instagram" },
    { "assets/images/whatsappicon.png", "https://wa.me/919000000000", 0xFF25D366, "W", "WhatsApp" },
    { "assets/images/telegramiconm.png", "https://t.me/kestovar_academy", 0xFF26A5E4, "T", "Telegram" },
    { "assets/images/yt.png", "https://www.youtube.com/@kestovar.academy", 0xFFFF0000, "Y", "YouTube" },
};

// Strict parsing rejects a malformed address instead of repairing it as QUrl's default mode would.
// Blanks around the address are trimmed first, and an empty or invalid one ends here without a
// message to the user.
void openInBrowser(const QString &address)
{
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.isEmpty())
        return;
    // Only web addresses leave the app; anything else opens nothing.
    ExternalOpener::openUrl(url);
}

// An installed handler takes over completely: the text is not copied and no toast is shown. The
// toast belongs to the clipboard path alone and appears only if there is a clipboard to write to.
void shareText(const QString &text)
{
    if (shareHandler()) {
        shareHandler()(text);
        return;
    }
    // No system share on this platform: the text goes to the clipboard.
    if (QClipboard *clipboard = QGuiApplication::clipboard()) {
        clipboard->setText(text);
        successToast(QStringLiteral("Link copied to clipboard"));
    }
}

} // namespace

// ---- DrawerMenuService (its readers are in drawer_menu_service.cpp)

QCoro::Task<QList<DrawerMenuService::MenuItem>> DrawerMenuService::fetch()
{
    // Every exception from the request or from reading the reply becomes an empty list. _loadMenu
    // therefore has a single test for "nothing usable" and keeps the menu it already shows.
    try {
        auto request = ApiClient::getDataCached(ApiUrl::endpoint(ApiPath::appDrawerMenus), cacheLifetime);
        const ApiEnvelope reply = co_await std::move(request);
        co_return entriesOf(reply);
    } catch (...) {
        co_return QList<MenuItem>();
    }
}

// ---- DrawerPage

DrawerPage::Figures DrawerPage::figuresOf(const QList<PurchasesModel> &purchases)
{
    // Progress is weighted by lessons, not averaged over purchases: 1 of 2 and 3 of 18 lessons
    // give 4 / 20 = 20 %, not the mean of 50 % and 17 %. Purchases of type "Ebook" are left out of
    // these sums, and missing counts add 0. With no lessons at all, progress is 0, which also
    // avoids dividing by zero.
    Figures figures;
    figures.courses = int(purchases.size());
    qint64 done = 0;
    qint64 total = 0;
    for (const PurchasesModel &purchase : purchases) {
        if (purchase.purchase_type.value_or(QString()) == QLatin1String("Ebook"))
            continue;
        done += purchase.completed_items.value_or(0);
        total += purchase.total_items.value_or(0);
    }
    figures.lessonsDone = int(done);
    figures.progress = total < 1 ? 0 : int(std::lround(double(done) / double(total) * 100.0));
    return figures;
}

// Gives the menu's order as plain strings without making widgets. The order is written out a
// second time in _buildMenuList, so the two must be changed together. A single help entry titled
// "FAQ" gives notification, theme, divider, "heading:Help & Legal", "item:FAQ", divider, signout.
// Entries whose section is none of the three names are left out, here as in the widgets.
QStringList DrawerPage::listOrder(const QList<DrawerMenuService::MenuItem> &entries)
{
    const auto section = [&entries](const QString &name) {
        QStringList rows;
        for (const auto &entry : entries) {
            if (entry.section == name)
                rows << QStringLiteral("item:") + entry.title;
        }
        return rows;
    };
    QStringList rows;
    const QStringList learning = section(QStringLiteral("learning"));
    if (!learning.isEmpty())
        rows << QStringLiteral("heading:Learning") << learning << QStringLiteral("divider");
    const QStringList account = section(QStringLiteral("account"));
    if (!account.isEmpty())
        rows << QStringLiteral("heading:Account") << account;
    rows << QStringLiteral("notification") << QStringLiteral("theme") << QStringLiteral("divider");
    const QStringList help = section(QStringLiteral("help"));
    if (!help.isEmpty())
        rows << QStringLiteral("heading:Help & Legal") << help;
    rows << QStringLiteral("divider") << QStringLiteral("signout");
    return rows;
}

QString DrawerPage::versionLine(const QString &version)
{
    if (version.isEmpty())
        return QStringLiteral("Kestovar Training Academy");
    return QStringLiteral("Version ") + version + QStringLiteral(" \u00B7 Kestovar Training Academy");
}

// There is one handler for the whole process, not one per drawer. Passing an empty function brings
// back the clipboard.
void DrawerPage::setShareHandler(std::function<void(const QString &)> handler)
{
    shareHandler() = std::move(handler);
}

DrawerPage::DrawerPage(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("DrawerPage"));
    setAccessibleName(QStringLiteral("Menu"));
    ControllerRegistry &registry = ControllerRegistry::instance();
    // Both controllers may be missing. Without the user controller the header shows "Guest User";
    // without the theme controller the tile shows light mode and its switch stores nothing.
    m_user = registry.find<UserController>();
    m_theme = registry.find<AppThemeController>();
    QPointer<PurchaseVideoController> purchases = registry.find<PurchaseVideoController>();
    // Counted before _buildHeader runs, because the header copies m_figures into its labels. A
    // history that is already loaded therefore shows its figures straight away.
    if (purchases)
        m_figures = figuresOf(purchases->purchaseList);
    // Set before the list is first built, so the drawer has a usable menu while the backend is
    // being asked.
    m_menu = DrawerMenuService::builtInMenu();

    auto *column = new QVBoxLayout(this);
    m_column = column;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_header = _buildHeader();
    column->addWidget(m_header);
    if (m_user) {
        // The avatar and the name lines follow the profile while the drawer is open.
        m_user->userProfile.watch(this, [this] { _replaceHeader(); });
    }

    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("drawerMenu"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The bar floats as elsewhere in the app: no track or arrows, an 8 px thumb with round ends and a
    // pixel of air around it, in the theme's border colour.
    PhoneParts::themedStyleSheet(scroll, [scroll] {
        QColor thumb = AppColor::borderColor(scroll);
        thumb.setAlphaF(0.9);
        return QStringLiteral(
            "QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"
            "QScrollBar:vertical { background: transparent; width: 10px; margin: 0; border: none; }"
            "QScrollBar::handle:vertical { background: %1; min-height: 32px; margin: 1px;"
            " border-radius: 4px; }"
            "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; border: none; }"
            "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }")
            .arg(thumb.name(QColor::HexArgb));
    });
    // Neither the viewport nor the list holder fills its background, so the surface that
    // DrawerPage::paintEvent draws shows through behind the rows.
    scroll->viewport()->setAutoFillBackground(false);
    auto *listHolder = new QWidget;
    listHolder->setAutoFillBackground(false);
    m_list = new QVBoxLayout(listHolder);
    m_list->setContentsMargins(0, 8, 0, 8);
    m_list->setSpacing(0);
    scroll->setWidget(listHolder);
    // Only the scroll area has a stretch factor, so it takes the spare height while the header and
    // footer stay in view and the rows scroll between them.
    column->addWidget(scroll, 1);
    column->addWidget(_buildFooter());
    column->addSpacing(12);
    // Comes after the footer has been added: building the list ends in _orderTabs, which looks for
    // the header, the list and the footer among the drawer's children.
    _buildMenuList();
    // A QCoro task starts at once and runs on when the returned object is dropped. Nothing here
    // waits for the result, and the coroutine gets a QPointer so that it can tell whether the
    // drawer still exists.
    _loadMenu(QPointer<DrawerPage>(this));
    // Read only when the list is empty; a filled one was already counted above.
    if (purchases && purchases->purchaseList.isEmpty())
        _loadFigures(QPointer<DrawerPage>(this), purchases);
}

// The header is a snapshot of the profile and figures, so a change in either means building a new
// one. replaceWidget puts it in the same place in the layout and hands back the old layout item,
// which the caller must delete. The old widget is hidden at once but deleted later, so an event
// still being handled inside it can finish. The tab order is set last because the new header's
// buttons join the end of the focus chain.
void DrawerPage::_replaceHeader()
{
    QWidget *next = _buildHeader();
    delete m_column->replaceWidget(m_header, next);
    next->show();
    m_header->hide();
    m_header->deleteLater();
    m_header = next;
    _orderTabs();
}

QCoro::Task<> DrawerPage::_loadFigures(QPointer<DrawerPage> self, QPointer<PurchaseVideoController> purchases)
{
    // No other screen of this layout reads the purchase history: the drawer reads it page by page,
    // and a page that fails keeps what the pages before it counted.
    self->m_figuresLoading = true;
    // Pages are asked for one after another, since only the reply to one tells through hasMore
    // whether there is another. With three pages the loop makes three requests and stops when
    // hasMore turns false; a backend that always reports more is cut off at the limit.
    for (int page = 1; page <= kMaxPurchasePages; ++page) {
        auto fetching = purchases->fetchPurchaseEbookList(page);
        const bool arrived = co_await std::move(fetching);
        // Checked after each wait, because the drawer may have been closed or the controller
        // released in the meantime. Nothing may be touched through either pointer before this
        // test.
        if (!self || !purchases)
            co_return;
        if (!arrived || !purchases->hasMore)
            break;
    }
    self->m_figuresLoading = false;
    self->m_figures = figuresOf(purchases->purchaseList);
    self->_replaceHeader();
    // Emitted once per load, after the new header is in place. A drawer that closed during the
    // load never gets here.
    emit self->figuresShown();
}

QCoro::Task<> DrawerPage::_loadMenu(QPointer<DrawerPage> self)
{
    auto fetching = DrawerMenuService::fetch();
    QList<DrawerMenuService::MenuItem> entries = co_await std::move(fetching);
    // A drawer closed meanwhile finishes unseen; no entries keep the built-in menu.
    if (!self || entries.isEmpty())
        co_return;
    // m_menu must be replaced before _buildMenuList, which reads the entries from it. The
    // backend's list replaces the built-in menu entirely; the two are not merged.
    self->m_menu = std::move(entries);
    self->m_fromBackend = true;
    self->_buildMenuList();
}

void DrawerPage::_buildMenuList()
{
    // takeAt hands over the layout item but not its widget, so both have to be disposed of.
    // Spacers and the stretch have no widget, hence the inner test. The hide() matters beyond
    // looks: it marks the row as hidden on purpose, which is how _orderTabs leaves out a row that
    // is still waiting for deletion.
    while (QLayoutItem *item = m_list->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    QPointer<DrawerPage> self(this);
    // Adds the matching entries in their order in m_menu and puts the heading in front of the
    // first one, so an empty section leaves no lone heading. The result tells whether anything was
    // added; the learning section uses it to decide on its divider.
    const auto addSection = [this](const QString &name, const QString &heading) {
        bool any = false;
        for (const auto &entry : std::as_const(m_menu)) {
            if (entry.section != name)
                continue;
            if (!any)
                m_list->addWidget(_buildSectionHeader(heading));
            any = true;
            m_list->addWidget(_buildMenuItem(entry));
        }
        return any;
    };
    if (addSection(QStringLiteral("learning"), QStringLiteral("Learning")))
        m_list->addWidget(_buildDividerLine());
    addSection(QStringLiteral("account"), QStringLiteral("Account"));
    // The notification and theme rows are part of the app, not of m_menu, so they appear whatever
    // the backend sends. The drawer is asked to close first; after that the handler uses only the
    // Navigator and no longer touches self.
    m_list->addWidget(_buildQuickAccessTile([self] {
        if (!self)
            return;
        emit self->closeRequested();
        if (Navigator *navigator = Navigator::instance())
            navigator->push(new NotificationPage, QStringLiteral("NotificationPage"));
    }));
    m_list->addWidget(_buildThemeModeTile());
    m_list->addWidget(_buildDividerLine());
    addSection(QStringLiteral("help"), QStringLiteral("Help & Legal"));
    m_list->addSpacing(8);
    m_list->addWidget(_buildDividerLine());
    m_list->addSpacing(8);
    m_list->addWidget(_buildLogoutTile());
    // Takes up the space left over when the menu is shorter than the scroll area, so the rows stay
    // together at the top.
    m_list->addStretch(1);
    _orderTabs();
    // Emitted after each build. The first comes from the constructor, before a caller can have
    // connected, so a listener hears of later rebuilds only.
    emit menuShown();
}

void DrawerPage::_orderTabs()
{
    // Header, menu, then the footer's links, whichever was made last (the menu comes again from the
    // backend, the header with the profile).
    QList<QWidget *> order;
    QWidget *footer = findChild<QWidget *>(QStringLiteral("drawerFooter"), Qt::FindDirectChildrenOnly);
    for (QWidget *part : { m_header, m_list ? m_list->parentWidget() : nullptr, footer }) {
        if (!part)
            continue;
        // The focus chain is a ring through the widgets of the window, so the walk starts at the
        // part and ends on coming back to it. Only descendants that accept Tab are collected, and
        // they keep the order they have in the chain.
        for (QWidget *at = part->nextInFocusChain(); at && at != part; at = at->nextInFocusChain()) {
            // New parts show from the next turn; only a part hidden on purpose (one going) is left out.
            const bool going = at->isHidden() && at->testAttribute(Qt::WA_WState_ExplicitShowHide);
            if (part->isAncestorOf(at) && !going && (at->focusPolicy() & Qt::TabFocus) == Qt::TabFocus)
                order.append(at);
        }
    }
    // Links neighbours in pairs: A, B, C gives (A, B) and then (B, C). This is done after the
    // walk, because setTabOrder rearranges the very chain that is being walked above.
    for (qsizetype i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order.at(i - 1), order.at(i));
}

// Returns a new header without a parent; the caller has to put it into the column. It reads the
// profile and m_figures once and does not follow them afterwards, so updates go through
// _replaceHeader.
QWidget *DrawerPage::_buildHeader()
{
    const std::optional<Profile> profile = m_user ? m_user->userProfile() : std::nullopt;
    QPointer<DrawerPage> self(this);
    const auto openProfile = [self] {
        if (self)
            self->_openProfile();
    };
    auto *header = new QWidget;
    // paintEvent finds the header by this name to know how far down to paint the coloured band.
    // Under another name the band would be missing and the white text would stand on the plain
    // surface.
    header->setObjectName(QStringLiteral("drawerHeader"));
    auto *column = new QVBoxLayout(header);
    column->setContentsMargins(18, 22, 10, 16);
    column->setSpacing(12);

    auto *top = new QHBoxLayout;
    top->setSpacing(12);
    const QString photo = profile ? profile->profile.value_or(QString()).trimmed() : QString();
    top->addWidget(new HeaderAvatar(photo, openProfile), 0, Qt::AlignTop);

    auto *names = new TapArea(openProfile);
    names->setObjectName(QStringLiteral("drawerNames"));
    auto *lines = new QVBoxLayout(names);
    lines->setContentsMargins(0, 4, 0, 0);
    lines->setSpacing(2);
    const QString name = profile ? profile->name.value_or(QString()) : QString();
    auto *nameLabel
        = new KitLabel(name.isEmpty() ? QStringLiteral("Guest User") : name, homeFont(700, Qt::white, 17));
    nameLabel->setObjectName(QStringLiteral("drawerName"));
    lines->addWidget(nameLabel);
    QString second;
    // The second line is the mobile number, or the email address when the number is missing or
    // blank. If both are empty the line is left out rather than kept as a gap.
    if (profile) {
        second = profile->mobile.value_or(QString()).trimmed();
        if (second.isEmpty())
            second = profile->email.value_or(QString());
    }
    if (!second.isEmpty()) {
        auto *contact = new KitLabel(second, homeFont(400, QColor(255, 255, 255, 200), 13));
        contact->setObjectName(QStringLiteral("drawerContact"));
        lines->addWidget(contact);
    }
    top->addWidget(names, 1, Qt::AlignTop);

    auto *close = new QPushButton;
    close->setObjectName(QStringLiteral("drawerClose"));
    close->setToolTip(QStringLiteral("Close menu"));
    close->setAccessibleName(QStringLiteral("Close menu"));
    close->setFlat(true);
    close->setCursor(Qt::PointingHandCursor);
    close->setIcon(KitIcon(IconName::close).toQIcon(Qt::white, 22));
    close->setIconSize(QSize(22, 22));
    close->setFixedSize(36, 36);
    // The drawer does not close itself. It only emits the signal, and whoever hosts it does the
    // closing.
    connect(close, &QPushButton::clicked, this, [self] {
        if (self)
            emit self->closeRequested();
    });
    top->addWidget(close, 0, Qt::AlignTop);
    column->addLayout(top);

    auto *figures = new QHBoxLayout;
    figures->setSpacing(8);
    const QList<QPair<QString, QString>> values {
        { QString::number(m_figures.courses), QStringLiteral("Courses") },
        { QString::number(m_figures.lessonsDone), QStringLiteral("Lessons done") },
        { QString::number(m_figures.progress) + QLatin1Char('%'), QStringLiteral("Progress") },
    };
    for (const auto &[value, label] : values) {
        auto *cell = new QWidget;
        cell->setObjectName(QStringLiteral("drawerFigure"));
        // Puts caption and value into one phrase for screen readers, such as "Courses 3".
        cell->setAccessibleName(label + QLatin1Char(' ') + value);
        auto *stack = new QVBoxLayout(cell);
        stack->setContentsMargins(2, 8, 2, 8);
        stack->setSpacing(0);
        auto *number = new KitLabel(value, homeFont(700, Qt::white, 17));
        number->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
        auto *caption = new KitLabel(label, homeFont(400, QColor(255, 255, 255, 190), 10.5));
        caption->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
        // The three cells share the width alike; in the narrow drawer of a small window a caption
        // takes a second line rather than being cut.
        caption->setMaxLines(2);
        caption->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        stack->addWidget(number);
        stack->addWidget(caption);
        // The id selector limits the rule to the cell. A bare rule would cascade to the two labels
        // inside and give them a translucent box of their own.
        cell->setStyleSheet(
            QStringLiteral("#drawerFigure { background: rgba(255,255,255,0.12); border-radius: 12px; }"));
        cell->setAttribute(Qt::WA_StyledBackground);
        figures->addWidget(cell, 1);
    }
    column->addLayout(figures);

    // "&&": a single "&" would mark a keyboard mnemonic.
    auto *pill = new QPushButton(QStringLiteral("View && edit profile"));
    pill->setObjectName(QStringLiteral("drawerProfilePill"));
    pill->setAccessibleName(QStringLiteral("View & edit profile"));
    pill->setCursor(Qt::PointingHandCursor);
    pill->setFont(homeFont(600, Qt::white, 13).font());
    pill->setStyleSheet(QStringLiteral("QPushButton { color: white; background: rgba(255,255,255,0.16);"
                                       " border: 1px solid rgba(255,255,255,0.35); border-radius: 16px;"
                                       " padding: 6px 16px; }"));
    connect(pill, &QPushButton::clicked, this, openProfile);
    column->addWidget(pill, 0, Qt::AlignLeft);
    return header;
}

QWidget *DrawerPage::_buildQuickAccessTile(std::function<void()> onTap)
{
    auto *row
        = new MenuRow(IconName::notifications, PhonePalette::amber, QStringLiteral("Notification"), true);
    row->setObjectName(QStringLiteral("drawerNotification"));
    connect(row, &QAbstractButton::clicked, this, std::move(onTap));
    return row;
}

// The switch and the label show the controller's flag, not the click itself. A click runs
// _switchTheme, which asks the controller to change; when the flag changes, show sets the text,
// icon and switch from it. A change made elsewhere in the app reaches an open drawer by the same
// path.
QWidget *DrawerPage::_buildThemeModeTile()
{
    auto *tile = new QWidget;
    tile->setObjectName(QStringLiteral("drawerTheme"));
    tile->setFixedHeight(48);
    auto *row = new QHBoxLayout(tile);
    row->setContentsMargins(16, 0, 16, 0);
    row->setSpacing(12);
    auto *icon = new TintedIcon;
    auto *label = new KitLabel(QString(), homeFont(500, AppColor::textPrimaryColor(this), 14));
    label->setObjectName(QStringLiteral("drawerThemeLabel"));
    auto *toggle = new ThemeSwitch;
    toggle->setObjectName(QStringLiteral("drawerThemeSwitch"));
    row->addWidget(icon);
    row->addWidget(label, 1);
    row->addWidget(toggle);
    QPointer<AppThemeController> theme = m_theme;
    // The entry follows the flag; the drawer stays open.
    const auto show = [theme, icon, label, toggle] {
        const bool dark = theme && theme->isDarkMode();
        label->setText(dark ? QStringLiteral("Dark mode") : QStringLiteral("Light mode"));
        label->setTextStyle(homeFont(500, AppColor::textPrimaryColor(), 14));
        toggle->setAccessibleName(label->text());
        // setChecked would otherwise emit toggled and send the value straight back to the
        // controller as if the user had tapped the switch.
        const QSignalBlocker quiet(toggle);
        toggle->setChecked(dark);
        icon->setIcon(dark ? IconName::darkMode : IconName::lightMode,
            dark ? QColor::fromRgba(0xFF818CF8) : PhonePalette::amber);
    };
    show();
    // Bound to the tile rather than the drawer, because show holds plain pointers to the tile's
    // children and the tile is rebuilt with each new menu.
    if (theme)
        theme->isDarkMode.watch(tile, show);
    // Captures the controller and not the drawer, so a theme choice in progress does not depend on
    // the drawer staying open.
    connect(toggle, &QAbstractButton::toggled, tile, [theme](bool on) { _switchTheme(theme, on); });
    return tile;
}

// The pointer is taken by value, so it is kept in the coroutine's frame across the wait. Nobody
// awaits this task, so a std::exception from storing the choice is logged here instead of being
// lost.
QCoro::Task<> DrawerPage::_switchTheme(QPointer<AppThemeController> theme, bool dark)
{
    try {
        if (theme) {
            auto setting = theme->setDarkMode(dark);
            co_await std::move(setting);
        }
    } catch (const std::exception &error) {
        qDebug().noquote() << "[DrawerPage] theme choice not stored:" << error.what();
    }
}

QWidget *DrawerPage::_buildSectionHeader(const QString &label)
{
    auto *holder = new QWidget;
    holder->setObjectName(QStringLiteral("drawerSection"));
    auto *layout = new QHBoxLayout(holder);
    layout->setContentsMargins(18, 12, 18, 4);
    // Capitals are made here, so callers pass the heading in normal case: "Help & Legal" is shown
    // as "HELP & LEGAL".
    layout->addWidget(new KitLabel(label.toUpper(), homeFont(700, AppColor::textMutedColor(this), 11.5)));
    return holder;
}

QWidget *DrawerPage::_buildMenuItem(const DrawerMenuService::MenuItem &entry)
{
    auto *row = new MenuRow(entry.icon, entry.color, entry.title, true);
    row->setObjectName(QStringLiteral("drawerEntry"));
    QPointer<DrawerPage> self(this);
    // The entry is copied into the handler. A reference into m_menu would dangle once the
    // backend's list replaces the built-in one.
    connect(row, &QAbstractButton::clicked, this, [self, entry] {
        if (self)
            self->_handleTap(entry);
    });
    return row;
}

// The line is inset by a holder with margins, so a divider takes 6 + 1 + 6 = 13 px of height in
// the column. What is returned is the holder, not the line.
QWidget *DrawerPage::_buildDividerLine()
{
    auto *line = new QWidget;
    line->setObjectName(QStringLiteral("drawerDivider"));
    line->setFixedHeight(1);
    line->setAttribute(Qt::WA_StyledBackground);
    PhoneParts::themedStyleSheet(line, [line] {
        return QStringLiteral("#drawerDivider { background: %1; }")
            .arg(AppColor::borderColor(line).name(QColor::HexArgb));
    });
    auto *holder = new QWidget;
    auto *layout = new QHBoxLayout(holder);
    layout->setContentsMargins(16, 6, 16, 6);
    layout->addWidget(line);
    return holder;
}

QWidget *DrawerPage::_buildFooter()
{
    auto *footer = new QWidget;
    footer->setObjectName(QStringLiteral("drawerFooter"));
    auto *column = new QVBoxLayout(footer);
    column->setContentsMargins(16, 0, 16, 0);
    column->setSpacing(10);
    column->addWidget(_buildDividerLine());
    auto *caption
        = new KitLabel(QStringLiteral("Connect With Us"), homeFont(600, AppColor::textSecondaryColor(this), 12.5));
    caption->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    column->addWidget(caption);
    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    row->addStretch(1);
    // The order of the buttons is the order of the table, between two stretches that keep the
    // group centred.
    for (const Channel &channel : kChannels)
        row->addWidget(_socialBtn(QString::fromLatin1(channel.asset), QString::fromLatin1(channel.link),
            QColor::fromRgba(channel.color), QString::fromLatin1(channel.name)));
    row->addStretch(1);
    column->addLayout(row);
    auto *version
        = new KitLabel(versionLine(appIdentity().version), homeFont(400, AppColor::textMutedColor(this), 11.5));
    version->setObjectName(QStringLiteral("drawerVersion"));
    version->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    column->addWidget(version);
    return footer;
}

// The button's letter is the first one of the name, so "YouTube" shows "Y". The link is captured
// by value, since the string passed in is a temporary.
QWidget *DrawerPage::_socialBtn(const QString &asset, const QString &link, const QColor &color, const QString &name)
{
    Q_UNUSED(asset) // drawn as a monogram until the channel images are in the assets
    auto *button = new SocialButton(name.left(1), color, name);
    button->setObjectName(QStringLiteral("drawerSocial"));
    connect(button, &QAbstractButton::clicked, this, [link] { openInBrowser(link); });
    return button;
}

QWidget *DrawerPage::_buildLogoutTile()
{
    auto *row = new MenuRow(IconName::logout, QColor::fromRgba(kSignOutRed), QStringLiteral("Sign out"), false);
    row->textColor = QColor::fromRgba(kSignOutRed);
    row->setObjectName(QStringLiteral("drawerSignOut"));
    QPointer<DrawerPage> self(this);
    connect(row, &QAbstractButton::clicked, this, [self] {
        if (!self)
            return;
        // Read before the signal goes out, because the host may remove or delete the drawer in
        // answer to it. After closeRequested the handler no longer uses self, and the sheet is run
        // by a free function that outlives the drawer.
        QWidget *context = self->parentWidget();
        emit self->closeRequested();
        _showLogoutDialog(context);
    });
    return row;
}

// Shared by the avatar, the name lines and the "View & edit profile" button.
void DrawerPage::_openProfile()
{
    emit closeRequested();
    _push(new phone::Profile, QStringLiteral("Profile"));
}

// Takes the page over from the caller in both cases: it goes to the navigator or, when there is
// none, is deleted here. Callers must not use the page afterwards.
void DrawerPage::_push(QWidget *page, const QString &name)
{
    if (Navigator *navigator = Navigator::instance())
        navigator->push(page, name);
    else
        delete page;
}

// Maps the backend's action key to a page or an outside action. The drawer is asked to close first
// whatever the key, so an unknown key just closes it. For "offline" and "share" an entry without a
// target falls back to the fixed addresses, whereas "url" has no fallback and opens nothing
// without one. A new key needs a branch here before the backend can use it.
void DrawerPage::_handleTap(const DrawerMenuService::MenuItem &entry)
{
    emit closeRequested();
    const QString &key = entry.actionKey;
    if (key == QLatin1String("offline")) {
        openInBrowser(entry.targetUrl.value_or(DrawerMenuService::offlineBatchUrl));
    } else if (key == QLatin1String("profile")) {
        _push(new phone::Profile, QStringLiteral("Profile"));
    } else if (key == QLatin1String("about")) {
        _push(new About, QStringLiteral("About"));
    } else if (key == QLatin1String("terms")) {
        _push(new TermsAndConditions, QStringLiteral("TermsAndConditions"));
    } else if (key == QLatin1String("contact")) {
        _push(new ContactUs(ControllerRegistry::instance().find<CmsController>()), QStringLiteral("ContactUs"));
    } else if (key == QLatin1String("community")) {
        _push(new CommunityScreen, QStringLiteral("CommunityScreen"));
    } else if (key == QLatin1String("chat")) {
        _push(new ChatScreen(false), QStringLiteral("ChatScreen"));
    } else if (key == QLatin1String("url")) {
        if (entry.targetUrl && !entry.targetUrl->isEmpty())
            openInBrowser(*entry.targetUrl);
    } else if (key == QLatin1String("share")) {
        shareText(entry.targetUrl.value_or(DrawerMenuService::storePageUrl));
    }
}

void DrawerPage::paintEvent(QPaintEvent *)
{
    // The outline is straight on the left and rounded by 20 px on the right. In a drawer 300 px
    // wide the top edge runs to x = 280 and curves down to y = 20 at x = 300. The area outside the
    // curve is left unpainted.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Rounded on the side towards the page.
    const qreal radius = 20;
    QPainterPath path;
    path.moveTo(0, 0);
    path.lineTo(width() - radius, 0);
    path.quadTo(width(), 0, width(), radius);
    path.lineTo(width(), height() - radius);
    path.quadTo(width(), height(), width() - radius, height());
    path.lineTo(0, height());
    path.closeSubpath();
    painter.fillPath(path, AppColor::surfaceColor(this));
    // The header's band.
    if (QWidget *header = findChild<QWidget *>(QStringLiteral("drawerHeader"), Qt::FindDirectChildrenOnly)) {
        // The gradient runs diagonally from the drawer's top left to the header's bottom right, so
        // it stretches with the header when a caption wraps or a contact line is added.
        QLinearGradient gradient(QPointF(0, 0), QPointF(width(), header->geometry().bottom()));
        const bool dark = AppColor::isDark(this);
        gradient.setColorAt(0, dark ? PhonePalette::indigoNight : PhonePalette::brand);
        gradient.setColorAt(1, dark ? QColor::fromRgba(0xFF312E81) : PhonePalette::indigo);
        painter.save();
        // Clipping to the outline gives the band the same rounded top corner as the drawer; save
        // and restore keep the clip from affecting later drawing.
        painter.setClipPath(path);
        // QRect::bottom() is the last row inside the rectangle, hence the + 1: a header 200 px
        // high at the top has bottom 199 and needs a fill 200 px high.
        painter.fillRect(QRectF(0, 0, width(), header->geometry().bottom() + 1), gradient);
        painter.restore();
    }
}

// ---- Sign-out

QCoro::Task<> _showLogoutDialog(QWidget *context)
{
    Q_UNUSED(context)
    Navigator *navigator = Navigator::instance();
    // Without a navigator the question cannot be shown, and without an answer nobody is signed
    // out.
    if (!navigator)
        co_return;
    auto *sheet = new QWidget;
    sheet->setObjectName(QStringLiteral("signOutSheet"));
    sheet->setMaximumWidth(520);
    // Together with the maximum this gives a sheet as wide as the window up to 520 px: a 390 px
    // host gives a minimum of 390, a 1200 px host fixes it at exactly 520.
    sheet->setMinimumWidth(std::min(520, navigator->host() ? navigator->host()->width() : 520));
    sheet->setAttribute(Qt::WA_StyledBackground);
    sheet->setStyleSheet(QStringLiteral("#signOutSheet { background: white; border-top-left-radius: 22px;"
                                        " border-top-right-radius: 22px; }"));
    auto *column = new QVBoxLayout(sheet);
    column->setContentsMargins(24, 10, 24, 24);
    column->setSpacing(12);
    auto *handle = new QWidget;
    handle->setFixedSize(42, 5);
    handle->setAttribute(Qt::WA_StyledBackground);
    handle->setStyleSheet(QStringLiteral("background: #CBD5E1; border-radius: 2px;"));
    column->addWidget(handle, 0, Qt::AlignHCenter);
    auto *icon = new QLabel;
    icon->setTextFormat(Qt::PlainText);
    icon->setPixmap(KitIcon(IconName::logout, true).pixmap(36, QColor::fromRgba(kSignOutRed)));
    icon->setAlignment(Qt::AlignCenter);
    column->addWidget(icon);
    auto *title
        = new KitLabel(QStringLiteral("Sign out of Kestovar?"), homeFont(700, PhonePalette::ink, 18));
    title->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    column->addWidget(title);
    auto *text
        = new KitLabel(QStringLiteral("You'll need your mobile number and password, or an OTP, to sign in again."),
            homeFont(400, PhonePalette::slate, 14, 1.4));
    text->setMaxLines(3);
    text->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    column->addWidget(text);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"));
    cancel->setObjectName(QStringLiteral("signOutCancel"));
    cancel->setCursor(Qt::PointingHandCursor);
    cancel->setStyleSheet(QStringLiteral("QPushButton { color: #0F172A; background: white; border: 1px solid #CBD5E1;"
                                         " border-radius: 12px; padding: 10px; font-weight: 600; }"));
    auto *confirm = new QPushButton(QStringLiteral("Sign out"));
    confirm->setObjectName(QStringLiteral("signOutConfirm"));
    confirm->setCursor(Qt::PointingHandCursor);
    confirm->setStyleSheet(QStringLiteral("QPushButton { color: white; background: #E53935; border: none;"
                                          " border-radius: 12px; padding: 10px; font-weight: 600; }"));
    buttons->addWidget(cancel, 1);
    buttons->addWidget(confirm, 1);
    column->addLayout(buttons);

    // Both buttons only close the dialog with an answer, false or true; the work is done below,
    // once the waiting coroutine receives it. The guard keeps a late click from passing on a sheet
    // that is already gone.
    QPointer<QWidget> guard(sheet);
    QObject::connect(cancel, &QPushButton::clicked, sheet, [guard] {
        if (Navigator *nav = Navigator::instance(); nav && guard)
            nav->closeDialog(guard, false);
    });
    QObject::connect(confirm, &QPushButton::clicked, sheet, [guard] {
        if (Navigator *nav = Navigator::instance(); nav && guard)
            nav->closeDialog(guard, true);
    });
    // The returned number identifies this dialog, and result(route) below waits for the answer
    // belonging to it.
    const int route = navigator->openDialog(sheet, DialogOptions {}, QStringLiteral("signOut"));
    // A sheet from the bottom edge.
    if (QWidget *barrier = sheet->parentWidget(); barrier && barrier->layout()) {
        // The layout belongs to the widget that openDialog placed around the sheet, so it can be
        // adjusted only after that call. The 24 px margin keeps a tall sheet off the top edge.
        barrier->layout()->setContentsMargins(0, 24, 0, 0);
        barrier->layout()->setAlignment(sheet, Qt::AlignBottom | Qt::AlignHCenter);
    }
    auto closing = navigator->result(route);
    // Anything that does not read as true counts as a cancel, including an empty QVariant. Up to
    // this point nothing has been erased.
    const QVariant answer = co_await std::move(closing);
    if (!answer.toBool())
        co_return;

    // Nothing is sent to the backend: the preferences, then the secure store, then sign-in.
    Preferences::instance().clear();
    // A failure here is logged and the sign-out carries on. Stopping would leave the user on the
    // old pages with the preferences already cleared.
    try {
        auto clearing = SecureStorageService::clearAll();
        co_await std::move(clearing);
    } catch (const std::exception &error) {
        qDebug().noquote() << "[DrawerPage] secure store could not be emptied:" << error.what();
    }
    // Asked for again instead of reusing the pointer from the top, since the navigator may have
    // gone during the waits.
    if (Navigator *nav = Navigator::instance())
        nav->replaceAll(new Login, QStringLiteral("Login"));
    // The old pages are gone from the stack; now the previous student's data goes too.
    ControllerRegistry::instance().releaseUnpinned();
    qDebug().noquote() << "[DrawerPage] signed out";
}
