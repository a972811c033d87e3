#pragma once

#include "app/models/community/community_models.h"
#include "app/screen/common/phone_pages.h"
#include "app/screen/paid_courses/catalogue_frame.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class CatalogueFrame;
class ChatComposer;
class QTextDocument;
class RefreshList;

// One community post in full (picture, tags, title, time, the HTML body and its attachment), the
// comments that came with it and, when the post allows them, a box for a new comment. A sent comment
// shows only after the next load: the academy approves comments first.
class CommunityPostDetailScreen : public QWidget
{
    Q_OBJECT
public:
    explicit CommunityPostDetailScreen(qint64 postId, QWidget *parent = nullptr);

    const qint64 postId;

    bool loading() const { return m_loading; }
    bool sending() const { return m_sending; }
    const std::optional<CommunityPost> &post() const { return m_post; }
    // Why the last load failed, in words; none when the backend answered (a refusal keeps "Post not found").
    const std::optional<QString> &failure() const { return m_failure; }
    QTextDocument *commentController() const { return m_text; }
    ChatComposer *composer() const { return m_composer; }

    QCoro::Task<> _load();
    QCoro::Task<> _submitComment();

private:
    void _rebuild();
    void _setSending(bool sending);
    QWidget *_postBody(const CommunityPost &post);
    QWidget *_comments(const CommunityPost &post);
    QWidget *_commentTile(const CommunityComment &comment);

    bool m_loading = true;
    bool m_sending = false;
    std::optional<CommunityPost> m_post;
    std::optional<QString> m_failure;
    QTextDocument *m_text;
    CatalogueFrame *m_frame;
    RefreshList *m_list = nullptr;
    ChatComposer *m_composer = nullptr;
};
