#pragma once

#include "app/screen/videoscreen/hosted_video_screen.h"

class KitLabel;

// Plays a YouTube lesson: the player at 16:9 with a back arrow and the title over it, a footer that
// says whether progress is kept, resume once the player is ready, a save every 10 s and at close.
class YoutubeVideoScreen : public HostedVideoScreen
{
    Q_OBJECT
public:
    explicit YoutubeVideoScreen(HostedVideoArguments arguments, QWidget *parent = nullptr);
    ~YoutubeVideoScreen() override;

    // The page around the player: the YouTube player API with the id (an empty id when the link has
    // none), reporting "player-ready" and the position every second.
    static QString playerHtml(const QString &videoId);
    const QString videoId;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void _pageBecameReady() override;
    QString _resumeScript(qint64 seconds) const override;
    void _onDebugMessage(const QString &text) override;
    void _leave() override;
    void _refresh() override;

private:
    void _back();
    void _layoutPlayer();

    QWidget *m_playerArea = nullptr;
    QWidget *m_topBar = nullptr;
};
