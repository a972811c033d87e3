#pragma once

#include "app/desktop/media/downloads/desktop_download_items.h"
#include "app/desktop/media/downloads/downloads_widgets.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class KitLabel;
class QVBoxLayout;

// One course folder of the offline library in three columns: its topics, the sub-topics of the
// selected topic and the saved files of the selected sub-topic. Selections are kept by title. The
// folder is the one given at opening; later changes of the library do not reach it.
class CourseDownloadBrowser : public QWidget
{
    Q_OBJECT
public:
    using OpenAction = std::function<void(const DesktopDownloadItem &)>;

    static constexpr int sheetWidth = 820;
    static constexpr int sheetHeight = 680;
    // Opens the browser as a modal dialog 30 px inside the window at most, answers the browser.
    static CourseDownloadBrowser *open(const DesktopDownloadCourse &course, OpenAction onOpen);

    CourseDownloadBrowser(DesktopDownloadCourse course, OpenAction onOpen, QWidget *parent = nullptr);

    const DesktopDownloadCourse course;

    // A topic or sub-topic tile.
    class SelectorTile : public DownloadsWidgets::TileButton
    {
    public:
        SelectorTile(const KitIcon &icon, const QString &title, const QString &subtitle, bool selected,
            std::function<void()> onTap, QWidget *parent = nullptr);
        QString title() const { return m_titleText; }
        QString subtitle() const { return m_subtitleText; }
        void setSelected(bool selected);

    private:
        QString m_titleText;
        QString m_subtitleText;
        QWidget *m_check;
    };

    // A saved file of the third column.
    class FileTile : public DownloadsWidgets::TileButton
    {
    public:
        FileTile(const DesktopDownloadItem &item, std::function<void()> onTap, QWidget *parent = nullptr);
        QString title() const { return m_titleText; }
        QString detail() const { return m_detailText; }

        static QString detailOf(const DesktopDownloadItem &item);

    private:
        QString m_titleText;
        QString m_detailText;
    };

    void _selectDefaults();
    std::optional<DesktopDownloadTopic> _topicByTitle(const std::optional<QString> &title) const;
    static std::optional<DesktopDownloadSubTopic> _subTopicByTitle(
        const std::optional<DesktopDownloadTopic> &topic, const std::optional<QString> &title);
    void _selectTopic(const QString &title);
    void _selectSubTopic(const QString &title);
    void _close();

    std::optional<QString> selectedTopic() const { return m_selectedTopic; }
    std::optional<QString> selectedSubTopic() const { return m_selectedSubTopic; }
    QString headerCounts() const;
    QList<SelectorTile *> topicTiles() const { return m_topicTiles; }
    QList<SelectorTile *> subTopicTiles() const { return m_subTopicTiles; }
    QList<FileTile *> fileTiles() const { return m_fileTiles; }
    // The subtitles of the three columns, in order (empty without topics).
    QStringList columnSubtitles() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // The shown topic and sub-topic, resolved from the selections at every redraw.
    std::optional<DesktopDownloadTopic> _shownTopic() const;
    std::optional<DesktopDownloadSubTopic> _shownSubTopic() const;
    void _redraw();
    void _fillTopics();
    void _fillSubTopics();
    void _fillFiles();

    OpenAction m_onOpen;
    QPointer<QWidget> m_dialog;
    std::optional<QString> m_selectedTopic;
    std::optional<QString> m_selectedSubTopic;
    KitLabel *m_counts = nullptr;
    struct Column {
        KitLabel *subtitle = nullptr;
        QVBoxLayout *slot = nullptr;
        QWidget *content = nullptr;
    };
    Column m_columns[3];
    QList<SelectorTile *> m_topicTiles;
    QList<SelectorTile *> m_subTopicTiles;
    QList<FileTile *> m_fileTiles;
};
