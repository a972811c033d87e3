// The academy's own channels and accounts, and what the hub shows when their feeds cannot be read.
// A deployment replaces this file with its real channel ids, handles and fallback entries.
#include "app/screen/social/social_feed.h"
#include "app/screen/social/social_hosts.h"
#include "app/theme/phone_palette.h"

namespace SocialChannels {

// _loadAll reads rows 0, 1 and 2 by index, so the list needs at least three entries, and a fourth
// would not be loaded. Their order is also the order of videos with equal times.
const QList<_SocialChannel> &videoRows()
{
    // Built on the first call and kept until the program ends, so references to its rows stay
    // valid. This also avoids depending on the initialisation order of globals in other source
    // files.
    static const QList<_SocialChannel> rows {
        { QStringLiteral("Kestovar Academy"), QStringLiteral("@kestovaracademy"), _SocialPlatform::youtube,
            SocialHosts::videoBase() + QStringLiteral("/@kestovaracademy"), QStringLiteral("Classes"),
            PhonePalette::youTubeRed, QStringLiteral("UCkestovarAcademy0000001"), std::nullopt, std::nullopt },
        { QStringLiteral("Kestovar Tamil"), QStringLiteral("@kestovartamil"), _SocialPlatform::youtube,
            SocialHosts::videoBase() + QStringLiteral("/@kestovartamil"), QStringLiteral("Tamil medium"),
            PhonePalette::rose, QStringLiteral("UCkestovarTamil000000002"), std::nullopt, std::nullopt },
        // No id kept for this channel: it is looked up on the channel's page.
        { QStringLiteral("Kestovar Current Affairs"), QStringLiteral("@kestovarnews"), _SocialPlatform::youtube,
            SocialHosts::videoBase() + QStringLiteral("/@kestovarnews"), QStringLiteral("Daily news"),
            QColor::fromRgba(0xFFF97316), std::nullopt, std::nullopt, std::nullopt },
    };
    return rows;
}

// Must not be empty: a post with an unknown channel key takes its colour, and if needed its
// account, from the first row. The fallback posts also use the first three rows and their
// filterKey.
const QList<_SocialChannel> &imageRows()
{
    static const QList<_SocialChannel> rows {
        { QStringLiteral("Kestovar Academy"), QStringLiteral("@kestovaracademy"), _SocialPlatform::instagram,
            SocialHosts::imageBase() + QStringLiteral("/kestovaracademy/"), QString(), PhonePalette::instagramPink,
            std::nullopt, QStringLiteral("kestovaracademy"), QStringLiteral("academy") },
        { QStringLiteral("Kestovar Tamil"), QStringLiteral("@kestovartamil"), _SocialPlatform::instagram,
            SocialHosts::imageBase() + QStringLiteral("/kestovartamil/"), QString(), PhonePalette::instagramPurple,
            std::nullopt, QStringLiteral("kestovartamil"), QStringLiteral("tamil") },
        { QStringLiteral("Kestovar Jobs Academy"), QStringLiteral("@kestovarjobs"), _SocialPlatform::instagram,
            SocialHosts::imageBase() + QStringLiteral("/kestovarjobs/"), QString(), PhonePalette::instagramOrange,
            std::nullopt, std::nullopt, QStringLiteral("jobs") },
    };
    return rows;
}

// The second text of each entry must equal a video row's name exactly, as that is how a channel
// finds its fallbacks. The third channel has none here and gets a made-up link entry. The list
// must not be empty, because that entry borrows the first video's id.
const QList<_SocialVideo> &fallbackVideos()
{
    static const QList<_SocialVideo> videos {
        { QStringLiteral("Group 4 full syllabus walkthrough"), QStringLiteral("Kestovar Academy"),
            QStringLiteral("kstvFallbk1"), std::nullopt, std::nullopt, std::nullopt },
        { QStringLiteral("How to plan your first 30 days of preparation"), QStringLiteral("Kestovar Academy"),
            QStringLiteral("kstvFallbk2"), std::nullopt, std::nullopt, std::nullopt },
        { QStringLiteral("Tamil grammar in ten minutes"), QStringLiteral("Kestovar Tamil"),
            QStringLiteral("kstvFallbk3"), std::nullopt, std::nullopt, std::nullopt },
    };
    return videos;
}

const QList<_SocialPost> &fallbackPosts()
{
    // The lambda runs once, on the first call, so the rows are read and the posts are put together
    // a single time.
    static const QList<_SocialPost> posts = [] {
        const QList<_SocialChannel> &rows = imageRows();
        // All three posts name the first row's account, while colour and filter key come from rows
        // 0, 1 and 2. Each of those filters therefore has a post to show. The dereferences need a
        // filterKey in all three rows.
        const QString account = rows[0].handle;
        return QList<_SocialPost> {
            { QStringLiteral("Toppers share their daily routine"), account,
                SocialHosts::imageBase() + QStringLiteral("/reel/KstvReel1/"), rows[0].accent, *rows[0].filterKey,
                QString(), std::nullopt },
            { QStringLiteral("Five Tamil words examiners love"), account,
                SocialHosts::imageBase() + QStringLiteral("/reel/KstvReel2/"), rows[1].accent, *rows[1].filterKey,
                QString(), std::nullopt },
            { QStringLiteral("This week's job notifications"), account,
                SocialHosts::imageBase() + QStringLiteral("/reel/KstvReel3/"), rows[2].accent, *rows[2].filterKey,
                QString(), std::nullopt },
        };
    }();
    return posts;
}

} // namespace SocialChannels
