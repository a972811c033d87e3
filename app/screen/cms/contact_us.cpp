/*
 * Shows the contact page: a header with call, chat and mail buttons, a card per branch, a help
 * card and, when the settings hold links, a row of social buttons. The constructor subscribes to
 * the controller, asks it for the settings and draws at once; each later change signal rebuilds
 * the whole body from ContactData and the current settings. Phone, mail, map and social actions
 * all end in _launchUri, which picks the opener by scheme, while chat opens through a named route.
 */
#include "app/screen/cms/cms_pages.h"

#include "app/controller/cmscontroller.h"
#include "app/screen/cms/contact_data.h"
#include "app/screen/cms/info_parts.h"
#include "app/screen/common/home_style.h"
#include "app/screen/common/phone_pages.h"
#include "app/screen/paid_courses/catalogue_frame.h"
#include "app/screen/paid_courses/learn_widgets.h"
#include "app/screen/paid_test_series_list/test_widgets_cards.h"
#include "app/screen/profile/account_chat_widgets.h"
#include "app/screen/profile/account_widgets.h"
#include "app/theme/app_color.h"
#include "app/theme/phone_palette.h"
#include "app/widget/kit/kit_label.h"
#include "app/widget/kit/wrap_layout.h"
#include "platform/launcher/contact_uri.h"
#include "platform/launcher/external_opener.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

using InfoParts::px;

// The colour comes in by value, so the caller's accent is not altered. The value runs from 0
// (clear) to 1 (opaque) and replaces the old alpha: 0.06 gives about 15 of 255.
QColor alpha(QColor colour, double value)
{
    colour.setAlphaF(value);
    return colour;
}

// The contact page's social links in display order: the mark drawn for the site and its settings value.
struct SocialLink {
    // Used as the button's label and read with fromLatin1, so it must stay within Latin-1.
    const char *name;
    IconName mark;
    QColor brand;
    // This names a field, not a value: the table is fixed, while the link is read from whatever
    // settings are current when the section is built.
    std::optional<QString> appdetailsmodel::Data::*link;
};

// _buildSocialSection walks this table from top to bottom, so adding, removing or moving a row is
// enough to change the page.
const SocialLink socialLinks[] = {
    { "Facebook", IconName::group, PhonePalette::facebookBlue, &appdetailsmodel::Data::facebookLink },
    { "Instagram", IconName::photoCamera, PhonePalette::instagramRose, &appdetailsmodel::Data::instagramLink },
    { "YouTube", IconName::smartDisplay, PhonePalette::youTubeRed, &appdetailsmodel::Data::youtubeLink },
    { "Telegram", IconName::send, QColor::fromRgba(0xFF229ED9), &appdetailsmodel::Data::twiterLink },
    { "WhatsApp", IconName::chat, PhonePalette::whatsAppGreen, &appdetailsmodel::Data::whatsappLink },
};

} // namespace

ContactUs::ContactUs(CmsController *controller, QWidget *parent)
    : CatalogueFrame(parent)
    , cmsController(controller)
{
    setObjectName(QStringLiteral("contactUs"));
    setAccessibleName(QStringLiteral("Branches & contact"));
    setAppBar(new LearnAppBar(QStringLiteral("Branches & contact"), QStringLiteral("We are here to help")));
    // A null controller is allowed: the page then still shows its branches, but has no support
    // address and no social buttons.
    if (cmsController) {
        // Connected before the fetch, so a change signalled while fetchAppSetting is still running
        // is not missed.
        connect(cmsController, &Controller::changed, this, [this] { _rebuild(); });
        cmsController->fetchAppSetting();
    }
    // The branches do not depend on the settings, so the page can be drawn before any answer
    // arrives.
    _rebuild();
}

QString ContactUs::_supportEmail() const
{
    // The controller, its details and the data inside them can each be missing, and each is tested
    // before the next is read. An empty result means "no address" to both callers: the Email
    // button does nothing, and the help card points to the chat.
    if (!cmsController || !cmsController->appDetails || !cmsController->appDetails->data)
        return {};
    return cmsController->appDetails->data->supportEmail.value_or(QString());
}

void ContactUs::_launchUri(const QUrl &uri)
{
    // The fixed call and mail actions use tel: and mailto:; every other link must be a web address.
    const QString scheme = uri.scheme().toLower();
    // Any scheme but these two takes the other path, and so does a link without a scheme, whose
    // scheme text is empty.
    if (scheme == QStringLiteral("tel") || scheme == QStringLiteral("mailto"))
        openContactUri(uri);
    else
        ExternalOpener::openUrl(uri);
}

void ContactUs::_launchPhone(const QString &number)
{
    // A number such as 123 becomes "tel:123", which _launchUri passes to openContactUri.
    _launchUri(QUrl(QStringLiteral("tel:") + number));
}

void ContactUs::_openMap(const Branch &branch)
{
    // The table's map links are https addresses, so they take the web path of _launchUri.
    _launchUri(QUrl(branch.mapLink));
}

void ContactUs::_copyAddress(const Branch &branch)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    // The name and the address are joined by a newline, so they paste as two lines.
    const QString text = branch.name + QLatin1Char('\n') + branch.address;
    clipboard->setText(text);
    // The clipboard is read back because setText reports no failure. If the text did not arrive,
    // the method ends here, and the user is not told of a copy that did not happen.
    if (clipboard->text() != text)
        return;
    phoneSnack(branch.name + QStringLiteral(" address is ready to paste."),
        { .title = QStringLiteral("Address copied"), .background = AppColor::surfaceColor(this),
            .textColor = AppColor::textPrimaryColor(this), .borderColor = AppColor::borderColor(this), .margin = 12,
            .duration = std::chrono::milliseconds(2000) });
}

// Builds everything anew on each call, so no widget has to be updated in place. Only the support
// line and the social row change with the settings; the branches come from the fixed table.
void ContactUs::_rebuild()
{
    auto *list = new RefreshList({});
    list->setObjectName(QStringLiteral("contactList"));
    list->setMargins(px(16), px(16), px(16), px(24));
    list->setSpacing(px(14));
    list->addItem(_buildSupportHeader());
    list->addItem(new SectionHeader(QStringLiteral("Admission offices"), QStringLiteral("4 branches")));
    for (const Branch &branch : ContactData::branches())
        list->addItem(_buildBranchCard(branch));
    list->addItem(_buildDigitalSupportCard());
    // The result is null when there is nothing to show, and a null widget must not be added to the
    // list.
    if (QWidget *social = _buildSocialSection())
        list->addItem(social);
    list->addStretch();
    setBody(list);
}

QWidget *ContactUs::_buildSupportHeader()
{
    const double s = InfoParts::s();
    auto *card = new InfoParts::Box(PhonePalette::brandDeep, 18);
    card->setGradient({ PhonePalette::brandDeep, PhonePalette::brand });
    card->setObjectName(QStringLiteral("supportHeader"));
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(px(16), px(16), px(16), px(16));
    column->setSpacing(px(12));
    auto *top = new QHBoxLayout;
    top->setSpacing(px(12));
    // White with an alpha of 38 out of 255, about 15 percent, so the gradient shows through the
    // circle.
    top->addWidget(InfoParts::iconCircle(IconName::locationCity, px(44), { QColor(255, 255, 255, 38) }, Qt::white),
        0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(px(3));
    texts->addWidget(InfoParts::text(QStringLiteral("Kestovar Training Academy"), homeFont(800, Qt::white, 17 * s), 2));
    texts->addWidget(InfoParts::text(QStringLiteral("Branches, admission support and student help"),
        homeFont(500, QColor(255, 255, 255, 210), 12.5 * s), 2));
    top->addLayout(texts, 1);
    column->addLayout(top);
    auto *actions = new QHBoxLayout;
    actions->setSpacing(px(8));
    actions->addWidget(_buildHeaderAction(IconName::smartphone, QStringLiteral("Call"),
                           [] { _launchPhone(ContactData::mainNumber()); }),
        1);
    actions->addWidget(_buildHeaderAction(IconName::chat, QStringLiteral("App chat"),
                           [] { PhonePages::pushRoute(QStringLiteral("LiveChatScreen")); }),
        1);
    // A guarded pointer turns null when the page is destroyed, so a handler that runs after that
    // returns instead of using a dead page.
    QPointer<ContactUs> self(this);
    actions->addWidget(_buildHeaderAction(IconName::mail, QStringLiteral("Email"),
                           [self] {
                               if (!self)
                                   return;
                               // The address is read at the click, not when the button is built,
                               // so the button uses the settings current at that moment.
                               const QString email = self->_supportEmail();
                               // Without this test an empty address would open a bare "mailto:"
                               // with no recipient.
                               if (!email.isEmpty())
                                   _launchUri(QUrl(QStringLiteral("mailto:") + email));
                           }),
        1);
    column->addLayout(actions);
    return card;
}

QWidget *ContactUs::_buildHeaderAction(const KitIcon &icon, const QString &label, std::function<void()> action)
{
    auto *button = new InfoParts::Box(Qt::white, 12);
    button->setObjectName(QStringLiteral("headerAction"));
    // The action is a by-value parameter that is not needed again here, so it is moved into the
    // button instead of copied.
    button->setAction(std::move(action), label);
    button->setFixedHeight(px(40));
    auto *row = new QHBoxLayout(button);
    row->setContentsMargins(px(6), 0, px(6), 0);
    row->setSpacing(px(6));
    // The equal stretches before and after keep the icon and the label together in the middle,
    // whatever width the row gives the button.
    row->addStretch();
    row->addWidget(InfoParts::icon(icon, px(17), LearnColors::navy));
    row->addWidget(InfoParts::text(label, homeFont(700, LearnColors::navy, 13 * InfoParts::s())));
    row->addStretch();
    return button;
}

QWidget *ContactUs::_buildBranchCard(const Branch &branch)
{
    const double s = InfoParts::s();
    const bool dark = AppColor::isDark(this);
    auto *card = new LearnCardBox(16);
    card->setObjectName(QStringLiteral("branchCard"));
    card->setAccessibleName(branch.name);
    auto *column = new QVBoxLayout(card);
    // The card has no side margins so that the tinted strip reaches its edges; the body layout
    // below adds its own.
    column->setContentsMargins(0, 0, 0, px(14));
    column->setSpacing(px(10));
    // The tint is stronger in the dark theme, 0.18 against 0.06, since a faint accent hardly shows
    // on a dark surface.
    auto *strip = new InfoParts::Box(alpha(branch.accent, dark ? 0.18 : 0.06), 16);
    auto *head = new QHBoxLayout(strip);
    head->setContentsMargins(px(14), px(12), px(10), px(12));
    head->setSpacing(px(12));
    auto *tile = InfoParts::iconCircle(IconName::locationCity, px(40), { branch.accent }, Qt::white);
    tile->setCircle(false);
    head->addWidget(tile);
    auto *names = new QVBoxLayout;
    names->setSpacing(px(2));
    names->addWidget(InfoParts::text(branch.name, homeFont(800, AppColor::textPrimaryColor(this), 15 * s), 2));
    // Only the shown text is in capitals, "Head office" as "HEAD OFFICE"; the branch data keeps
    // its own spelling.
    auto *kind = InfoParts::text(branch.kind.toUpper(), homeFont(700, branch.accent, 10.5 * s));
    names->addWidget(kind);
    head->addLayout(names, 1);
    // The parameter is a reference, while the click handlers live on after this call, so each of
    // them captures a copy of the branch.
    const Branch copy = branch;
    head->addWidget(new TestIconButton(IconName::arrowForward, QStringLiteral("Directions"),
        [copy] { _openMap(copy); }, branch.accent));
    column->addWidget(strip);

    auto *body = new QVBoxLayout;
    body->setContentsMargins(px(14), 0, px(14), 0);
    body->setSpacing(px(10));
    auto *addressRow = new QHBoxLayout;
    addressRow->setSpacing(px(8));
    addressRow->addWidget(InfoParts::icon(IconName::locationOn, px(18), branch.accent), 0, Qt::AlignTop);
    auto *address = InfoParts::text(branch.address, homeFont(500, AppColor::textSecondaryColor(this), 13 * s), 4);
    address->setObjectName(QStringLiteral("branchAddress"));
    addressRow->addWidget(address, 1);
    body->addLayout(addressRow);
    auto *chips = new QWidget;
    // The wrap layout moves chips to a further line when a branch has more numbers than fit side
    // by side.
    auto *wrap = new KitWrapLayout(px(8), px(8), chips);
    for (const QString &number : branch.phones)
        wrap->addWidget(_buildPhoneChip(number, branch.accent));
    body->addWidget(chips);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(px(10));
    // Opens the same link as the Directions button in the strip. _openMap is static, so neither
    // handler needs the page.
    buttons->addWidget(
        _buildBranchAction(branch.accent, IconName::locationOn, QStringLiteral("View map"), [copy] { _openMap(copy); }, true), 1);
    // Copying does need the page, because _copyAddress takes the colours of its message from this
    // widget's theme; hence the guard here and not for the map.
    QPointer<ContactUs> self(this);
    buttons->addWidget(_buildBranchAction(branch.accent, IconName::description, QStringLiteral("Copy address"),
                           [self, copy] {
                               if (self)
                                   self->_copyAddress(copy);
                           }),
        1);
    body->addLayout(buttons);
    column->addLayout(body);
    return card;
}

QWidget *ContactUs::_buildBranchAction(
    const QColor &accent, const KitIcon &icon, const QString &label, std::function<void()> action, bool filled)
{
    // A filled button has the accent as its background and white ink. An unfilled one has the
    // surface colour, with the accent in its ink and in a faint border that marks its edge.
    auto *button = new InfoParts::Box(filled ? accent : AppColor::surfaceColor(this), 12);
    if (!filled)
        button->setBorder(alpha(accent, 0.3));
    button->setObjectName(QStringLiteral("branchAction"));
    button->setAction(std::move(action), label);
    button->setFixedHeight(px(40));
    const QColor ink = filled ? QColor(Qt::white) : accent;
    auto *row = new QHBoxLayout(button);
    row->setContentsMargins(px(6), 0, px(6), 0);
    row->setSpacing(px(6));
    row->addStretch();
    row->addWidget(InfoParts::icon(icon, px(17), ink));
    row->addWidget(InfoParts::text(label, homeFont(700, ink, 13 * InfoParts::s())));
    row->addStretch();
    return button;
}

QWidget *ContactUs::_buildPhoneChip(const QString &number, const QColor &accent)
{
    auto *chip = new InfoParts::Box(alpha(accent, AppColor::isDark(this) ? 0.20 : 0.08), 16);
    chip->setBorder(alpha(accent, 0.16));
    chip->setObjectName(QStringLiteral("phoneChip"));
    // The number is captured by value, since the chip outlives the parameter. It also serves as
    // the action's label.
    chip->setAction([number] { _launchPhone(number); }, number);
    auto *row = new QHBoxLayout(chip);
    row->setContentsMargins(px(10), px(6), px(12), px(6));
    row->setSpacing(px(6));
    row->addWidget(InfoParts::icon(IconName::smartphone, px(15), accent));
    row->addWidget(InfoParts::text(number, homeFont(700, AppColor::textPrimaryColor(this), 12.5 * InfoParts::s())));
    return chip;
}

QWidget *ContactUs::_buildDigitalSupportCard()
{
    const double s = InfoParts::s();
    auto *card = new LearnCardBox(16);
    card->setObjectName(QStringLiteral("digitalSupport"));
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(px(14), px(14), px(14), px(14));
    row->setSpacing(px(12));
    row->addWidget(new InitialsAvatar(QStringLiteral("Admin"), px(40), true));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(px(2));
    texts->addWidget(InfoParts::text(
        QStringLiteral("Need help inside the app?"), homeFont(800, AppColor::textPrimaryColor(this), 14 * s)));
    // This text is fixed when the card is built; an address that arrives later shows because the
    // change signal rebuilds the page.
    const QString email = _supportEmail();
    auto *line = InfoParts::text(email.isEmpty() ? QStringLiteral("Use app chat for support.") : email,
        homeFont(500, AppColor::textSecondaryColor(this), 12.5 * s));
    line->setObjectName(QStringLiteral("supportLine"));
    texts->addWidget(line);
    row->addLayout(texts, 1);
    auto *chat = new InfoParts::Box(LearnColors::navy, 12);
    chat->setObjectName(QStringLiteral("supportChat"));
    chat->setAction([] { PhonePages::pushRoute(QStringLiteral("LiveChatScreen")); }, QStringLiteral("Chat"));
    chat->setFixedHeight(px(36));
    auto *chatRow = new QHBoxLayout(chat);
    chatRow->setContentsMargins(px(16), 0, px(16), 0);
    chatRow->addWidget(InfoParts::text(QStringLiteral("Chat"), homeFont(700, Qt::white, 13 * s)));
    row->addWidget(chat);
    return card;
}

QWidget *ContactUs::_buildSocialSection()
{
    // Without loaded settings there is no link to read, and the data reference taken below would
    // have nothing to refer to.
    if (!cmsController || !cmsController->appDetails || !cmsController->appDetails->data)
        return nullptr;
    const appdetailsmodel::Data &data = *cmsController->appDetails->data;
    auto *section = new QWidget;
    section->setObjectName(QStringLiteral("socialSection"));
    auto *column = new QVBoxLayout(section);
    column->setContentsMargins(0, px(4), 0, 0);
    column->setSpacing(px(10));
    auto *caption = InfoParts::text(QStringLiteral("FOLLOW US"), homeFont(700, AppColor::textMutedColor(this), 11.5 * InfoParts::s()));
    caption->setAlignment(Qt::AlignHCenter);
    column->addWidget(caption);
    auto *row = new QHBoxLayout;
    row->setSpacing(px(12));
    row->addStretch();
    int shown = 0;
    for (const SocialLink &social : socialLinks) {
        // An absent link and an empty one both end up as an empty string, so one test skips both.
        const QString link = (data.*social.link).value_or(QString());
        if (link.isEmpty())
            continue;
        auto *button = new InfoParts::Box(AppColor::surfaceColor(this), 22);
        button->setCircle(true);
        button->setBorder(AppColor::borderColor(this));
        button->setFixedSize(px(44), px(44));
        button->setObjectName(QStringLiteral("socialButton"));
        // Strict parsing does not repair a malformed link but yields an invalid, empty QUrl. The
        // link is captured by value because the click comes after the loop.
        button->setAction([link] { _launchUri(QUrl(link, QUrl::StrictMode)); }, QString::fromLatin1(social.name));
        auto *mark = InfoParts::iconCircle(social.mark, px(26), { social.brand }, Qt::white);
        mark->setParent(button);
        // The mark is a plain child outside any layout, so it is centred by hand: in a button 44
        // wide, a mark 26 wide starts at (44 - 26) / 2 = 9.
        mark->move((px(44) - mark->width()) / 2, (px(44) - mark->height()) / 2);
        // The mark covers the middle of the button and would otherwise take the clicks meant for
        // it.
        mark->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(button);
        ++shown;
    }
    row->addStretch();
    column->addLayout(row);
    // The section has no parent yet, so it has to be deleted here when no site had a link; its
    // caption and layouts go with it. Returning it would leave a caption above an empty row.
    if (shown == 0) {
        delete section;
        return nullptr;
    }
    return section;
}
