#pragma once

#include "app/screen/videoscreen/hosted_video_screen.h"

class KitLabel;
class QAbstractButton;
class Spinner;

// Plays a Bunny Stream lesson in landscape, immersive: the hosted player under a back arrow and the
// speed chip; the back action saves (awaited) before it leaves, once.
class BunnyVideoScreen : public HostedVideoScreen
{
    Q_OBJECT
public:
    explicit BunnyVideoScreen(HostedVideoArguments arguments, QWidget *parent = nullptr);
    ~BunnyVideoScreen() override;

    // The Bunny page with bunnySeek and bunnySetSpeed; empty for a link that is no https Bunny address.
    static QString playerHtml(const QString &link);

    bool isExiting() const { return m_exiting; }
    QString speedText() const;
    QAbstractButton *speedChip() const { return m_chip; }

    QCoro::Task<> _onBack();
    // Opens the speed sheet; a choice sets, stores and sends the speed.
    QCoro::Task<> _showSpeedSheet();
    void _setSpeed(double speed);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void _pageBecameReady() override;
    QString _resumeScript(qint64 seconds) const override;
    void _refresh() override;
    void _leave() override;

private:
    QCoro::Task<> _saveWithLog();

    QWidget *m_back = nullptr;
    QAbstractButton *m_chip = nullptr;
    Spinner *m_fill = nullptr;
    Spinner *m_spinner = nullptr;
    bool m_exiting = false;
    bool m_guarded = false;
};
