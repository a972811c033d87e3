#pragma once

#include <QCoroTask>
#include <QWidget>

#include <functional>

class Spinner;

// A "content coming soon" panel that the student can pull down to refresh, even though it fits.
class ContentComingSoonState : public QWidget
{
    Q_OBJECT
public:
    using Refresh = std::function<QCoro::Task<>()>;
    static constexpr int pullThreshold = 80;

    ContentComingSoonState(Refresh refresh, const QString &title, const QString &message, QWidget *parent = nullptr);

    // Runs the refresh action (a pull past the threshold ends here); a pull while one runs is ignored.
    QCoro::Task<> refresh();
    bool refreshing() const { return m_refreshing; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void _placeIndicator();

    Refresh m_refresh;
    QWidget *m_content;
    Spinner *m_indicator;
    bool m_refreshing = false;
    bool m_dragging = false;
    qreal m_pressY = 0;
    qreal m_pull = 0;
};
