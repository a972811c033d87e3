#pragma once

#include "app/desktop/course_detail/course_detail_rules.h"
#include "app/models/paidcourses/subjectdata.h"
#include "app/models/paidcourses/subtopicmodel.h"
#include "app/models/paidcourses/videocoursesmodel.h"
#include "app/widget/deferred_retry.h"

#include <QAbstractButton>
#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

class KitLabel;
class DesktopLazyGrid;
class DesktopPane;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;
class Spinner;

namespace DesktopCourseDetail {

using Lesson = videocoursesmodel::Data;

// A centred white card with an inbox glyph, a bold title and a message.
class EmptyPanel : public QWidget
{
    Q_OBJECT
public:
    EmptyPanel(const QString &title, const QString &message, bool compact, QWidget *parent = nullptr);
};

// A clickable surface with a light tint when selected or hovered; its children lay out inside.
class TapSurface : public QAbstractButton
{
    Q_OBJECT
public:
    explicit TapSurface(QWidget *parent = nullptr);
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    // A hairline border at rest (choices in a dialog).
    void setOutlined(bool outlined) { m_outlined = outlined; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    bool m_selected = false;
    bool m_hovered = false;
    bool m_outlined = false;
};

// The course's topics; the selected one opens onto its sub-topics.
class ContentsTree : public QWidget
{
    Q_OBJECT
public:
    explicit ContentsTree(QWidget *parent = nullptr);

    // subTopicsFailed: the selected topic's sub-topics did not load (the lessons pane says why, with
    // Retry); the topic then reads as not loaded, never as one without sub-topics.
    void setContents(const QList<CategoryWiseData> &topics, const std::optional<CategoryWiseData> &selectedTopic,
        const QList<SubTopicModel> &subTopics, const std::optional<SubTopicModel> &selectedSubTopic,
        bool loadingSubTopics, bool subTopicsFailed = false);

    std::function<void(const CategoryWiseData &)> onTopic;
    std::function<void(const SubTopicModel &)> onSubTopic;

private:
    DesktopPane *m_pane;
    QVBoxLayout *m_column;
};

// One lesson: a glyph, the title over its kind, and the duration; drawn in one piece so long lists
// stay cheap.
class LessonRow : public QAbstractButton
{
    Q_OBJECT
public:
    LessonRow(int number, const Lesson &lesson, QWidget *parent = nullptr);

    std::optional<qint64> lessonId() const { return m_lesson.id; }
    const Lesson &lesson() const { return m_lesson; }
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    QString kindText() const { return m_kind; }
    QString durationText() const { return m_duration; }

    static constexpr int rowHeight = 62;
    QSize sizeHint() const override { return QSize(280, rowHeight); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    Lesson m_lesson;
    QString m_title;
    QString m_kind;
    QString m_duration;
    bool m_video = false;
    bool m_pdf = false;
    bool m_selected = false;
    bool m_hovered = false;
};

// The lessons of the selected sub-topic. A new page is appended below the rows already shown; the
// rows are rebuilt only when the list itself changes (another sub-topic, a reload). Only the rows in
// view (and a view's height either side) are made, so a list of thousands costs what a screenful does.
class LessonsPane : public QWidget
{
    Q_OBJECT
public:
    explicit LessonsPane(QWidget *parent = nullptr);

    // generation: changes whenever the list starts afresh.
    void sync(const QString &title, bool loading, const QList<Lesson> &lessons, const std::optional<qint64> &selectedId,
        bool hasMore, quint64 generation);

    // Why the lessons (or the sub-topics they come from) did not load, and the reload Retry runs: the
    // failure panel in place of the list when it holds nothing, a strip above the rows it keeps
    // otherwise. None: the failure is gone.
    struct Failure {
        QString title;
        QString reason;
        DeferredRetry retry;
    };
    void setFailure(std::optional<Failure> failure);

    QString subtitle() const { return m_subtitle; }
    // The rows made, in list order: those in view and near it.
    QList<LessonRow *> rows() const;
    QPushButton *moreButton() const { return m_more; }
    QScrollArea *scrollArea() const { return m_scroll; }
    // How many rows were ever built (tests: appending must not rebuild).
    int rowsBuilt() const;

    std::function<void(const Lesson &)> onLesson;
    std::function<void()> onLoadMore;

    static QString subtitleFor(bool loading, int count, bool hasMore);

private:
    LessonRow *_makeRow(int index);
    void _showPage();

    DesktopPane *m_pane;
    QStackedWidget *m_stack;
    QWidget *m_spinnerPage;
    QWidget *m_emptyPage;
    QWidget *m_failedPage;
    QVBoxLayout *m_failedSlot;
    QWidget *m_failedPanel = nullptr;
    QVBoxLayout *m_stripSlot;
    QWidget *m_strip = nullptr;
    std::optional<Failure> m_failure;
    bool m_loading = false;
    QScrollArea *m_scroll;
    QVBoxLayout *m_list;
    QWidget *m_moreRow;
    QPushButton *m_more;
    Spinner *m_moreSpinner;
    DesktopLazyGrid *m_rows;
    QList<Lesson> m_lessons;
    std::optional<qint64> m_selectedId;
    quint64 m_generation = 0;
    bool m_hasGeneration = false;
    QString m_title;
    QString m_subtitle;
};

// The selected lesson: its cover, title, badges and the play, PDF and download buttons.
class LessonPreview : public QWidget
{
    Q_OBJECT
public:
    explicit LessonPreview(QWidget *parent = nullptr);

    void showLesson(const std::optional<Lesson> &lesson, const LessonProgress &progress);

    std::function<void()> onPlay;
    std::function<void()> onPdf;
    std::function<void()> onDownload;

    // The text of the play button ("Play video" / "Resume video"), empty without one.
    QString playText() const { return m_playText; }

private:
    QVBoxLayout *m_slot;
    QWidget *m_body = nullptr;
    QString m_playText;
};

// The modal picker of a download quality: one row per option, the label followed by " quality".
class QualityPicker : public QWidget
{
    Q_OBJECT
public:
    explicit QualityPicker(const QStringList &labels, QWidget *parent = nullptr);

signals:
    // -1: closed without a choice.
    void chosen(int index);
};

// The contents area: a spinner, the empty panel, or the row of tree, lessons and (from 960 px) the
// preview, at the widths the area allows.
class ContentsArea : public QWidget
{
    Q_OBJECT
public:
    enum class Mode { spinner, empty, failed, row };

    explicit ContentsArea(QWidget *parent = nullptr);

    Mode mode() const { return m_mode; }
    void setMode(Mode mode);
    // The failure panel Mode::failed shows: the contents did not load, with the reload Retry runs.
    void setFailure(const QString &reason, DeferredRetry retry);
    bool showsPreview() const { return width() >= previewFrom; }

    ContentsTree *tree() const { return m_tree; }
    LessonsPane *lessons() const { return m_lessons; }
    LessonPreview *preview() const { return m_preview; }

    static constexpr int previewFrom = 960;
    static constexpr int wideTreeFrom = 1150;
    static constexpr int widePreviewFrom = 1250;

signals:
    void previewShownChanged(bool shown);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void _place();

    Mode m_mode = Mode::spinner;
    bool m_previewShown = false;
    QWidget *m_spinner;
    QWidget *m_empty;
    QWidget *m_failed = nullptr;
    ContentsTree *m_tree;
    LessonsPane *m_lessons;
    LessonPreview *m_preview;
};

} // namespace DesktopCourseDetail
