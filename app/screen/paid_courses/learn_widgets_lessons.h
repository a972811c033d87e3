#pragma once

#include "app/screen/paid_courses/learn_widgets.h"
#include "app/screen/paid_courses/learn_widgets_tap.h"

#include <QCoroTask>
#include <QList>
#include <QVariant>

#include <functional>

class Spinner;

// What a lesson is, how far the student is with it, and the state of its offline copy.
enum class LessonKind { video, pdf, link, comingSoon };
enum class LessonState { fresh, resume, done, locked };
enum class SaveState { none, idle, saving, saved, failed };

// The text form of a value: the type name, a point and the value name ("LessonKind.video").
QString learnEnumText(LessonKind kind);
QString learnEnumText(LessonState state);
QString learnEnumText(SaveState state);

// Lesson lengths: the backend's duration texts to seconds, seconds to words and to a clock.
class LessonDuration
{
public:
    LessonDuration() = delete;
    // Digits are seconds, "PT1H2M3S" a period, "h:m:s" or "m:s" a clock, any other number minutes.
    // A null text counts as empty.
    static qint64 seconds(const QString &duration);
    static QString words(qint64 seconds);
    static QString clock(qint64 seconds);
};

// A square with rounded corners marking a PDF lesson: a lock, or a document in green or rose.
class PdfMarker : public QWidget
{
    Q_OBJECT
public:
    PdfMarker(bool done, bool locked, qreal size = 40, QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_done;
    bool m_locked;
    qreal m_size;
};

// The round save control of a lesson: download, progress ring with cancel, saved or retry.
class SaveIcon : public QAbstractButton
{
    Q_OBJECT
public:
    SaveIcon(SaveState state, int progress, std::function<void()> onTap, QWidget *parent = nullptr);
    static QString tooltipFor(SaveState state);
    SaveState state() const { return m_state; }
    // Names the lesson it saves, for a reader among the list's many save controls ("Save for offline:
    // Lesson 7"); the tooltip stays short. The lesson's title is also the key focus comes back to.
    void setLesson(const QString &title);
    // Whether the ring spins (saving without a known progress yet).
    bool spins() const { return m_spinner != nullptr; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    SaveState m_state;
    int m_progress;
    Spinner *m_spinner = nullptr;
};

// One lesson of a sub-topic: leading thumbnail or marker, title over the status line, the save
// control or the link pill; the whole card opens the lesson.
class LessonRow : public LearnTapCard
{
    Q_OBJECT
public:
    struct Inputs {
        QString title;
        LessonKind kind = LessonKind::video;
        LessonState state = LessonState::fresh;
        QString thumbnail;
        QString clock;
        QString duration;
        int progress = 0;
        bool hasNotesPdf = false;
        bool watermarked = false;
        QString linkLabel;
        SaveState saveState = SaveState::none;
        int saveProgress = 0;
        std::function<void()> onOpen;
        std::function<void()> onSave;
        std::function<void()> onCancel;
        std::function<void()> onNotes;
        QWidget *notice = nullptr;
    };

    // One item of the status line.
    struct StatusItem {
        KitIcon icon;
        QString text;
        QColor color;
        bool bold = false;
        bool opensNotes = false;
        bool operator==(const StatusItem &other) const = default;
    };

    explicit LessonRow(const Inputs &inputs, QWidget *parent = nullptr);

    // The items of the status line, in order.
    static QList<StatusItem> statusItems(const Inputs &inputs);
    // The status line as read aloud: the items joined by " · ".
    static QString statusText(const Inputs &inputs);
    // Which trailing element the row ends in.
    enum class Trailing { nothing, linkPill, saveIcon };
    static Trailing trailingOf(const Inputs &inputs);
    // The thumbnail's progress strip: none (-1), or the filled fraction.
    static double stripFraction(const Inputs &inputs);

    QString title() const { return m_title; }
    SaveState saveState() const { return m_saveState; }
    int saveProgress() const { return m_saveProgress; }
    SaveIcon *saveIcon() const { return m_saveIcon; }
    QAbstractButton *notesItem() const { return m_notes; }

private:
    QWidget *_leading(const Inputs &inputs);
    QWidget *_thumb(const Inputs &inputs);
    QWidget *_info(const Inputs &inputs);
    QWidget *_trailing(const Inputs &inputs);

    QString m_title;
    SaveState m_saveState = SaveState::none;
    int m_saveProgress = 0;
    SaveIcon *m_saveIcon = nullptr;
    QAbstractButton *m_notes = nullptr;
};

// One video quality to choose: the FHD/HD/SD mark, the label with its hint, a chevron.
class LearnQualityOption : public LearnTapCard
{
    Q_OBJECT
public:
    LearnQualityOption(const QString &label, bool recommended, std::function<void()> onTap, QWidget *parent = nullptr);

    // The label chosen by default: 480p when offered, else the first of at least 360p, else the first.
    static QString recommendedOf(const QStringList &labels);
    static int pixels(const QString &label);
    static QString markFor(const QString &label);
    static QString hintFor(const QString &label);
    // The mark's ink and fill for a theme.
    static std::pair<QColor, QColor> markColors(const QString &mark, bool dark);
};

// One choice of a sheet: a tinted icon square, title over subtitle, a chevron.
class LearnSheetOption : public LearnTapCard
{
    Q_OBJECT
public:
    LearnSheetOption(const KitIcon &icon, const QColor &color, const QString &title, const QString &subtitle,
        std::function<void()> onTap, QWidget *parent = nullptr);
};

// The panel of a bottom sheet: grab handle, title, subtitle when given, the children.
class LearnSheet : public QWidget
{
    Q_OBJECT
public:
    LearnSheet(
        const QString &title, const QString &subtitle, const QList<QWidget *> &children, QWidget *parent = nullptr);
    QWidget *panel() const { return m_panel; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void _place();

    QWidget *m_panel;
    int m_drag = 0;
    QPointF m_pressAt;
    bool m_pressedOnPanel = false;
    bool m_pressedOutside = false;
};

// Opens a bottom sheet over the current screen; completes with the result it was closed with
// (empty when it was swiped away or closed by a tap outside).
QCoro::Task<QVariant> showLearnSheet(QString title, QString subtitle, QList<QWidget *> children);
// Closes the sheet that holds a child, with a result.
void closeLearnSheet(QWidget *child, const QVariant &result = {});

// Asks before saving a video for offline use; runs onSave after "Save video" closed the sheet.
QCoro::Task<> showSaveVideoSheet(std::function<void()> onSave, QString quality, QString subtitle);
// The sheet's children (the quality chip, the two notes, Cancel and Save video).
QList<QWidget *> saveVideoSheetChildren(std::function<void()> onSave, const QString &quality);
