#pragma once

#include "app/screen/common/phone_pages.h"
#include "app/screen/paid_courses/catalogue_frame.h"
#include "app/screen/social/social_feed.h"

#include <QDateTime>
#include <QPointer>

#include <optional>

class RefreshList;

// The academy's newest videos and reels in one list: channel stories that filter it, three tabs, a
// spotlight on the newest video and the channels to follow. Everything opens in the browser.
class SocialHubScreen : public CatalogueFrame
{
    Q_OBJECT
public:
    explicit SocialHubScreen(QWidget *parent = nullptr);

    // State of the screen.
    bool _loading = true;
    std::optional<QDateTime> _updatedAt;
    QList<_SocialVideo> _videos;
    QList<_SocialPost> _posts;
    QString _selected = QStringLiteral("all");
    int _tab = 0;

    // Runs a gathering; a gathering started later supersedes it.
    QCoro::Task<> _loadAll();
    void selectStory(const QString &key);
    void selectTab(int tab);

    QList<_SocialVideo> _filteredVideos() const;
    QList<_SocialPost> _filteredPosts() const;
    static const _SocialChannel *_ytChannelOf(const _SocialVideo &video);

    struct Story {
        QString key;
        QString label;
    };
    static QList<Story> storyKeys();
    static QString videoStoryLabel(const QString &name);
    static QString imageStoryLabel(const _SocialChannel &row);

    static QString _ago(const std::optional<QDateTime> &time, const QDateTime &now);
    static QString _ago(const std::optional<QDateTime> &time);
    static QString _views(const std::optional<QString> &views);
    static bool _isNew(const std::optional<QDateTime> &time, const QDateTime &now);
    static bool _isNew(const std::optional<QDateTime> &time);

    // Opens an address in the browser; one that does not parse (or is not a web address) opens nothing.
    static void open(const QString &address);

private:
    void _rebuild();
    QWidget *_stories();
    QWidget *_story(const Story &story, int index);
    QWidget *_channelThumb(const _SocialChannel &row, int size);
    QWidget *_spotlight(const _SocialVideo &video);
    QWidget *_pill();
    QWidget *_videoCard(const _SocialVideo &video);
    QWidget *_reelStrip(const QList<_SocialPost> &posts);
    QWidget *_reelGrid(const QList<_SocialPost> &posts);
    QWidget *_reelTile(const _SocialPost &post);
    QWidget *_postImage(const _SocialPost &post);
    QWidget *_sectionHead(const QString &title, std::function<void()> onSeeAll = {});
    QWidget *_empty(const QString &title, const QString &message);
    QWidget *_followCard(const _SocialChannel &row);

    RefreshList *m_list = nullptr;
    quint64 m_generation = 0;
};
