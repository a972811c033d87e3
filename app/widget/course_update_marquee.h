#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>

// The one-line news strip near the top of a course's detail screen: the screen's own messages, or
// the messages the backend configures for that screen and package when there are any, scrolling
// slowly sideways in a loop. A strip without text takes no space.
class CourseUpdateMarquee : public QWidget
{
    Q_OBJECT
public:
    // Fetches the configured messages of a screen type and package (trimmed, none empty; an empty
    // list on any failure). The app installs ApiServices::getAppMarquees at start-up; without a loader the
    // strip shows its own messages.
    using Loader = std::function<QCoro::Task<QStringList>(int packageId, QString screenType)>;
    static void setLoader(Loader loader);

    static constexpr const char *separator = "   |   ";

    CourseUpdateMarquee(
        const QStringList &messages, const QString &screenType, int packageId, QWidget *parent = nullptr);

    // The screen rebuilt the strip with new parameters.
    void setParameters(const QStringList &messages, const QString &screenType, int packageId);

    // Messages trimmed, empty ones dropped, joined with the separator.
    static QString joinMessages(const QStringList &messages);
    // How long one pass over a largest scroll offset takes: 1/45 px per ms, within 5.5 s to 18 s.
    static int scrollDurationMs(double maxOffset);

    QString shownText() const;
    QStringList remoteMessages() const { return m_remote; }
    bool loopRunning() const { return m_loopRunning; }
    double scrollOffset() const;
    // The largest scroll offset, or -1 when the text area is not laid out yet.
    double maxScrollOffset() const;
    double textWidth() const;
    double viewportWidth() const;
    int lastScrollDurationMs() const { return m_lastDuration; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QCoro::Task<> _loadRemoteMessages();
    QCoro::Task<> _startLoop();
    void _scheduleLoop();
    void _rebuild();
    QRectF _viewport() const;
    QFont _font() const;

    QStringList m_messages;
    QString m_screenType;
    int m_packageId = 0;
    QStringList m_remote;
    int m_loadGeneration = 0;
    bool m_loopRunning = false;
    bool m_firstFrameScheduled = false;
    double m_offset = 0;
    // The pass under way: from one offset to another over a span of the app clock.
    struct Scroll {
        double from = 0;
        double to = 0;
        qint64 startedMs = 0;
        int durationMs = 0;
    };
    std::optional<Scroll> m_scroll;
    QTimer m_frames;
    int m_lastDuration = 0;
};
