#pragma once

#include "app/models/community/community_models.h"
#include "app/screen/common/phone_pages.h"
#include "app/screen/community/community_text.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class CommunityChannelChip;
class QScrollArea;
class QVBoxLayout;
class RefreshList;

// The phone community feed: channel chips ("All" and one per channel), the join card of the selected
// channel and its posts (all channels without a selection). It loads when it starts, on a pull and on
// each change of channel; a post opens its detail screen.
class CommunityScreen : public QWidget
{
    Q_OBJECT
public:
    explicit CommunityScreen(QWidget *parent = nullptr);

    bool loading() const { return m_loading; }
    std::optional<qint64> selectedChannelId() const { return m_selectedChannelId; }
    const QList<CommunityChannel> &channels() const { return m_channels; }
    const QList<CommunityPost> &posts() const { return m_posts; }

    QCoro::Task<> _load();
    void _selectChannel(std::optional<qint64> channelId);
    // Joins or mutes the channel with this id as it is now; the reply flips its flag in place.
    QCoro::Task<> _toggleChannel(qint64 channelId);

    // The channel the selection names, when the list holds it.
    const CommunityChannel *_selectedChannel() const;
    int joinedCount() const;

    // Tags dropped (each as one blank), runs of white space made one blank, both ends trimmed.
    static QString _stripHtml(const QString &html) { return CommunityText::_stripHtml(html); }
    // "1 post", "0 posts", "12 posts".
    static QString postCountText(qsizetype count);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void _rebuild();
    void _rebuildHeader();
    QWidget *_header();
    QWidget *_channelStrip();
    CommunityChannelChip *_channelChip(std::function<void()> onTap, bool selected, const QString &label,
        std::optional<qint64> count = std::nullopt, bool joined = false, std::function<void()> onLongPress = {});
    QWidget *_selectedChannelJoinCard(const CommunityChannel &channel);
    void _loadingList();
    QWidget *_postCard(const CommunityPost &post);
    static QWidget *_imageFallback();
    void _snack(const QString &text);

    bool m_loading = true;
    std::optional<qint64> m_selectedChannelId;
    QList<CommunityChannel> m_channels;
    QList<CommunityPost> m_posts;
    std::optional<QString> m_failure;
    bool m_loaded = false;
    // Each load takes the next number; a reply of an older one is dropped.
    quint64 m_loadGeneration = 0;

    QWidget *m_headerHolder;
    RefreshList *m_list;
    QPointer<QScrollArea> m_strip;
    bool m_showBack = false;
};
