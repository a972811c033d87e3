#pragma once

#include <QWidget>

class QHBoxLayout;

namespace DesktopProfile {

// The brand banner over the top of the header card, with the avatar in its white ring across the
// banner's lower edge.
class HeaderTop : public QWidget
{
public:
    static constexpr int bannerHeight = 110;
    static constexpr int avatarSize = 100;
    static constexpr int ring = 4;
    static constexpr int ringSide = avatarSize + 2 * ring;
    static constexpr int avatarLeft = 24;
    static constexpr int avatarTop = bannerHeight - ringSide / 2;

    explicit HeaderTop(QWidget *parent = nullptr);

    QHBoxLayout *avatarSlot() const { return m_slot; }
    void raiseRing();

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_ring;
    QHBoxLayout *m_slot;
};

} // namespace DesktopProfile
