/*
 * Builds the About page from the shared CmsController: a brand header, the backend's HTML in a
 * card and, when the settings hold any, groups of YouTube and Instagram links. The constructor
 * starts the load, subscribes to the controller's change signal and draws once; after that
 * _rebuild picks a spinner, an empty card or the full page from the controller's state. The links
 * come from settingOf, are cut up by _splitLinks and become chips in linkGroup, with labels from
 * chipLabels.
 */
#include "app/screen/cms/cms_pages.h"

#include "app/controller/cmscontroller.h"
#include "app/screen/cms/info_parts.h"
#include "app/screen/common/home_style.h"
#include "app/screen/common/phone_pages.h"
#include "app/screen/paid_courses/catalogue_frame.h"
#include "app/screen/paid_courses/learn_widgets.h"
#include "app/theme/app_color.h"
#include "app/theme/phone_palette.h"
#include "app/widget/kit/kit_label.h"
#include "app/widget/kit/wrap_layout.h"
#include "platform/launcher/external_opener.h"

#include <QHBoxLayout>
#include <QRegularExpression>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace {

using InfoParts::px;

// The brand header of the about page: the logo on a white tile, the title and the academy's line.
QWidget *brandHeader(const QString &title)
{
    auto *card = new InfoParts::Box(PhonePalette::brandDeep, 18);
    // The gradient runs from the deep brand colour to the normal one, the same pair as the contact
    // page's header, so a change here should be matched there.
    card->setGradient({ PhonePalette::brandDeep, PhonePalette::brand });
    card->setObjectName(QStringLiteral("aboutHeader"));
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(px(16), px(16), px(16), px(16));
    row->setSpacing(px(14));
    auto *tile = new InfoParts::Box(Qt::white, 14);
    tile->setFixedSize(px(56), px(56));
    auto *tileColumn = new QVBoxLayout(tile);
    tileColumn->setContentsMargins(px(6), px(6), px(6), px(6));
    auto *logo = homeImage(QStringLiteral("assets/images/logo.png"),
        InfoParts::icon(IconName::school, px(30), LearnColors::navy), HomeImageFit::contain);
    logo->setFixedSize(px(44), px(44));
    tileColumn->addWidget(logo, 0, Qt::AlignCenter);
    row->addWidget(tile, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(px(4));
    // The texts are white in both themes because the card behind them is always brand coloured and
    // does not follow the theme.
    auto *heading = InfoParts::text(title, homeFont(800, Qt::white, 18 * InfoParts::s()), 2);
    heading->setObjectName(QStringLiteral("aboutTitle"));
    texts->addWidget(heading);
    texts->addWidget(InfoParts::text(QStringLiteral("Zeruvuru for government exams, online and in class"),
        homeFont(500, QColor(255, 255, 255, 210), 12.5 * InfoParts::s()), 3));
    row->addLayout(texts, 1);
    return card;
}

// One group of channel links: the site's mark and title, then a chip per link.
QWidget *linkGroup(
    const QString &title, const KitIcon &mark, const QColor &brand, const QStringList &links, const QString &chipLabel)
{
    // The widget is created without a parent; it gets one when build adds it to the card's layout.
    auto *group = new QWidget;
    group->setObjectName(QStringLiteral("socialLinkGroup"));
    auto *column = new QVBoxLayout(group);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(px(10));
    auto *head = new QHBoxLayout;
    head->setSpacing(px(8));
    head->addWidget(InfoParts::iconCircle(mark, px(22), { brand }, Qt::white));
    head->addWidget(InfoParts::text(title, homeFont(700, AppColor::textPrimaryColor(), 14 * InfoParts::s())), 1);
    column->addLayout(head);
    auto *chips = new QWidget;
    auto *wrap = new KitWrapLayout(px(8), px(8), chips);
    // chipLabels returns exactly one label per link for any count of one or more, so labels[i]
    // below stays in range for each i.
    const QStringList labels = _SocialChannelsSection::chipLabels(int(links.size()), chipLabel);
    for (int i = 0; i < links.size(); ++i) {
        // The click handler runs long after this loop has ended, so it captures its own copy of
        // the link.
        const QString link = links[i];
        QColor fill = brand;
        // Both tints are made from the group's brand colour by replacing the alpha: 0.08 is about
        // 20 of 255 for the fill, and 0.22 is about 56 of 255 for the border.
        fill.setAlphaF(0.08);
        QColor border = brand;
        border.setAlphaF(0.22);
        auto *chip = new InfoParts::Box(fill, 18);
        chip->setBorder(border);
        chip->setObjectName(QStringLiteral("socialChip"));
        // Tolerant parsing lets Qt repair small slips in a link typed into the settings, such as a
        // space inside it, before it reaches the opener.
        chip->setAction([link] { ExternalOpener::openUrl(QUrl(link, QUrl::TolerantMode)); }, labels[i]);
        auto *row = new QHBoxLayout(chip);
        row->setContentsMargins(px(12), px(7), px(12), px(7));
        row->setSpacing(px(6));
        row->addWidget(InfoParts::icon(IconName::openInNew, px(15), brand));
        row->addWidget(InfoParts::text(labels[i], homeFont(700, brand, 12.5 * InfoParts::s())));
        wrap->addWidget(chip);
    }
    column->addWidget(chips);
    return group;
}

// Reads one setting that may be held in two places. The caller names the field twice, as a member
// pointer into AppData and as one into the nested settings data, so the same lookup serves both
// kinds of link.
QString settingOf(const CmsController *cms, QString AppData::*flat, std::optional<QString> appdetailsmodel::Data::*nested)
{
    // The flat value wins when it is present and not empty; an empty one falls through to the
    // nested data. The unary star binds before the member access, so this reads the chosen field
    // of the pointed-to AppData.
    if (cms->appData && !(*cms->appData.*flat).isEmpty())
        return *cms->appData.*flat;
    // The nested field is optional, and an absent one becomes an empty string, so callers see a
    // missing setting and a blank one alike.
    if (cms->appDetails && cms->appDetails->data)
        return (*cms->appDetails->data.*nested).value_or(QString());
    return {};
}

} // namespace

// For "a, b||c" the pieces are "a", " b" and "c", and trimming gives a, b and c. Duplicates are
// kept, and the order of the text is the order of the chips.
QStringList _SocialChannelsSection::_splitLinks(const QString &text)
{
    // The plus sign takes a run of separators as one. Blank pieces can still arise, for instance
    // from a trailing newline or from "a, ,b", so each piece is tested after trimming.
    static const QRegularExpression separators(QStringLiteral("[\\n,|]+"));
    QStringList links;
    for (const QString &piece : text.split(separators)) {
        const QString link = piece.trimmed();
        if (!link.isEmpty())
            links << link;
    }
    return links;
}

QStringList _SocialChannelsSection::chipLabels(int count, const QString &chipLabel)
{
    if (count == 1)
        return { QStringLiteral("Open") };
    // Numbering starts at 1: a count of 3 with "Channel" gives "Channel 1", "Channel 2" and
    // "Channel 3". A count of 0 skips the loop and gives an empty list.
    QStringList labels;
    for (int i = 1; i <= count; ++i)
        labels << chipLabel + QLatin1Char(' ') + QString::number(i);
    return labels;
}

QWidget *_SocialChannelsSection::build(CmsController *cms)
{
    if (!cms)
        return nullptr;
    const QStringList videos = _splitLinks(settingOf(cms, &AppData::youtubeLink, &appdetailsmodel::Data::youtubeLink));
    const QStringList images
        = _splitLinks(settingOf(cms, &AppData::instagramLink, &appdetailsmodel::Data::instagramLink));
    // This test comes before the card is created, so there is nothing to free when both lists are
    // empty.
    if (videos.isEmpty() && images.isEmpty())
        return nullptr;
    auto *card = new LearnCardBox(16);
    card->setObjectName(QStringLiteral("socialChannels"));
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(px(16), px(16), px(16), px(16));
    column->setSpacing(px(4));
    column->addWidget(
        InfoParts::text(QStringLiteral("Follow Kestovar"), homeFont(800, AppColor::textPrimaryColor(), 16 * InfoParts::s())));
    column->addWidget(InfoParts::text(QStringLiteral("Join our official channels for classes, updates, and exam guidance."),
        homeFont(400, AppColor::textSecondaryColor(), 12.5 * InfoParts::s()), 3));
    column->addSpacing(px(10));
    if (!videos.isEmpty())
        column->addWidget(linkGroup(QStringLiteral("YouTube channels"), IconName::smartDisplay,
            PhonePalette::youTubeRed, videos, QStringLiteral("Channel")));
    // The gap is added only between two groups, so a single group leaves no stray space above or
    // below it.
    if (!videos.isEmpty() && !images.isEmpty())
        column->addSpacing(px(14));
    if (!images.isEmpty())
        column->addWidget(linkGroup(QStringLiteral("Instagram accounts"), IconName::photoCamera,
            PhonePalette::instagramRose, images, QStringLiteral("Instagram")));
    return card;
}

About::About(QWidget *parent)
    : CatalogueFrame(parent)
{
    setObjectName(QStringLiteral("aboutPage"));
    setAccessibleName(QStringLiteral("About us"));
    setAppBar(new LearnAppBar(QStringLiteral("About us"), QStringLiteral("Kestovar Training Academy")));
    // startLoading raises the loading flag before it returns, so the first draw below already
    // takes the spinner branch unless the load has finished by then. It gives null when no
    // CmsController is registered.
    m_cms = CmsInfoPage::startLoading(QStringLiteral("about-us"));
    // The controller is shared, so this also fires for changes that have nothing to do with this
    // page; _rebuild must therefore give a right result from the current state at any time.
    if (m_cms)
        connect(m_cms, &Controller::changed, this, [this] { _rebuild(); });
    _rebuild();
}

void About::_rebuild()
{
    // Loading is tested before the description, because the shared controller may still hold the
    // text of a page opened earlier.
    if (m_cms && m_cms->isLoading) {
        setBody(CmsInfoPage::loadingBody());
        return;
    }
    // Past this test m_cms is not null and the description is not empty, which the rest of the
    // method relies on.
    if (!m_cms || m_cms->description.isEmpty()) {
        auto *holder = new QWidget;
        auto *column = new QVBoxLayout(holder);
        column->setContentsMargins(px(16), px(16), px(16), px(16));
        auto *empty = new LearnEmptyCard(IconName::info, QStringLiteral("Nothing to show"),
            QStringLiteral("The About Us page has not been published yet."));
        empty->setObjectName(QStringLiteral("infoEmpty"));
        column->addWidget(empty);
        column->addStretch();
        setBody(holder);
        return;
    }
    auto *list = new RefreshList({});
    list->setMargins(px(16), px(16), px(16), px(24));
    list->setSpacing(px(14));
    list->addItem(brandHeader(m_cms->title.isEmpty() ? QStringLiteral("About Kestovar") : m_cms->title));
    auto *card = new LearnCardBox(16);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(px(16), px(16), px(16), px(16));
    column->addWidget(CmsInfoPage::infoHtmlView(m_cms->description, this));
    list->addItem(card);
    // A null result means there are no links, and the list then ends with the text card.
    if (QWidget *channels = _SocialChannelsSection::build(m_cms))
        list->addItem(channels);
    list->addStretch();
    setBody(list);
}
