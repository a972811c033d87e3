#pragma once

#include "app/screen/videoscreen/hosted_video_screen.h"

class Spinner;

// Plays a Vimeo lesson in landscape: the hosted player fills the screen under a back arrow; the page
// reports the position, which the 10 s save keeps; resume and the stored speed go to the player.
class VimeoVideoScreen : public HostedVideoScreen
{
    Q_OBJECT
public:
    explicit VimeoVideoScreen(HostedVideoArguments arguments, QWidget *parent = nullptr);
    ~VimeoVideoScreen() override;

    // The first run of digits after the Vimeo host and a slash, else the whole link.
    static QString vimeoId(const QString &link);
    static QString playerHtml(const QString &link);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void _pageBecameReady() override;
    QString _resumeScript(qint64 seconds) const override;
    void _refresh() override;
    void _leave() override;

private:
    QWidget *m_back = nullptr;
    Spinner *m_spinner = nullptr;
};
