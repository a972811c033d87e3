#pragma once

#include "app/desktop/media/desktop_media_strategy.h"
#include "app/models/paidcourses/videocoursesmodel.h"

#include <QString>
#include <QWidget>

#include <optional>

// The one way a lesson is played: builds the lesson's manifest, asks the playback strategy for a plan
// and shows the native player, the web-view player or the unplayable-lesson screen.
class DesktopVideoPlayerScreen : public QWidget
{
    Q_OBJECT
public:
    // origin: offlineLibrary only for a record the offline library made from a saved file.
    DesktopVideoPlayerScreen(videocoursesmodel::Data lesson, qint64 packageId, qint64 subtopicId, int durationSeconds,
        DesktopLessonOrigin origin = DesktopLessonOrigin::backend, QWidget *parent = nullptr);

    const videocoursesmodel::Data lesson;
    const qint64 packageId;
    const qint64 subtopicId;
    const int durationSeconds;
    const DesktopLessonOrigin origin;

    DesktopLessonMediaManifest _buildManifest() const;
    const DesktopPlaybackPlan &plan() const { return m_plan; }
    // The screen the plan chose.
    QWidget *content() const { return m_content; }

private:
    DesktopPlaybackPlan m_plan;
    QWidget *m_content = nullptr;
};

// Says that a lesson cannot play inside the app, and offers its address in the browser when it has one.
class UnplayableLessonScreen : public QWidget
{
    Q_OBJECT
public:
    UnplayableLessonScreen(const QString &title, const std::optional<QString> &url, QWidget *parent = nullptr);

    const QString title;
    const std::optional<QString> url;

    void _open() const;
};
