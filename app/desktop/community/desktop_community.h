#pragma once

#include "app/desktop/kit/desktop_paint.h"
#include "app/models/community/community_models.h"

#include <QCoroTask>
#include <QList>
#include <QWidget>

#include <optional>

class QScrollArea;

// The white card of the community, doubt and review pages: corners of 16, a light grey hairline and
// one soft shadow below.
KitDecoration _cardDecoration();

// The Community page of the shell: the academy's channels on the left, the posts of the selected
// channel on the right; the student joins or leaves channels and opens attachments.
class DesktopCommunityPage : public QWidget
{
    Q_OBJECT
public:
    explicit DesktopCommunityPage(QWidget *parent = nullptr);

    bool isLoading() const { return m_loading; }
    bool isLoadingPosts() const { return m_postsLoading; }
    const QList<CommunityChannel> &channels() const { return m_channels; }
    const QList<CommunityPost> &posts() const { return m_posts; }
    std::optional<qint64> selectedChannelId() const { return m_selected; }

    QCoro::Task<> _load();
    QCoro::Task<> _loadPosts();
    // Selects a channel and loads its posts (also when it was selected already).
    QCoro::Task<> _select(qint64 channelId);
    QCoro::Task<> _toggleJoin(qint64 channelId);
    static void _openAttachment(const QString &address);

    // How a community failure reads: the backend's refusals after "Exception: ", others as they are.
    static QString failureText(const std::exception &error);

private:
    QWidget *_channelsPanel();
    QWidget *_channelRow(const CommunityChannel &channel);
    QWidget *_postsPanel();
    QWidget *_postCard(const CommunityPost &post);
    void _rebuild();
    void _rebuildChannels();
    void _rebuildPosts();

    bool m_loading = true;
    bool m_postsLoading = false;
    QList<CommunityChannel> m_channels;
    QList<CommunityPost> m_posts;
    std::optional<qint64> m_selected;
    std::optional<qint64> m_postsChannel;
    std::optional<QString> m_channelsFailure;
    std::optional<QString> m_postsFailure;
    // A posts reply for an earlier selection or refresh is dropped.
    quint64 m_postsGeneration = 0;
    QWidget *m_bodyHost = nullptr;
    QWidget *m_body = nullptr;
    QWidget *m_channelsHost = nullptr;
    QWidget *m_channelsBody = nullptr;
    QWidget *m_postsHost = nullptr;
    QWidget *m_postsBody = nullptr;
};
