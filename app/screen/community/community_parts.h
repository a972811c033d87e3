#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QString>

#include <exception>
#include <functional>
#include <optional>

struct CommunityPost;
class QTimer;
class QVariantAnimation;

// A pill-shaped channel chip: the label, the count after it when given and a check before it for a
// joined channel. Selected: navy with white text and a yellow check; else the surface colour with a
// border and a green check; a change of selection fades over 180 ms. A press held for half a second
// (or the context-menu click) runs the long-press action instead of the tap.
class CommunityChannelChip : public QAbstractButton
{
    Q_OBJECT
public:
    static constexpr int kFadeMs = 180;
    static constexpr int kLongPressMs = 500;

    CommunityChannelChip(const QString &label, std::optional<qint64> count, bool joined, bool selected,
        std::function<void()> onTap, std::function<void()> onLongPress, QWidget *parent = nullptr);

    QString label() const { return m_label; }
    std::optional<qint64> count() const { return m_count; }
    bool joined() const { return m_joined; }
    bool selected() const { return m_selected; }
    void setSelected(bool selected);
    // What a long press does (tests press for it without waiting).
    void longPress();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    QString _countText() const;

    QString m_label;
    std::optional<qint64> m_count;
    bool m_joined;
    bool m_selected;
    qreal m_emphasis; // 1 selected, 0 not; in between while fading
    bool m_longPressed = false;
    std::function<void()> m_onTap;
    std::function<void()> m_onLongPress;
    QTimer *m_pressTimer;
    QVariantAnimation *m_fade;
};

namespace CommunityParts {
// A snack bar in the neutral colour (4 s), for the community screens' results and failures.
void snack(const QString &text);
// The HTML rules of a post's body, for the rendering view.
QString bodyStyle(const QWidget *context);
// A failure as the snack bar shows it: its text without the first "Exception: ".
QString failureText(const std::exception &error);
// Opens a post's attachment or link: parsed leniently; only web addresses reach the opener.
void openLink(const QString &address);
// Navy on the light surface; a pale indigo in the dark theme, where navy does not read.
QColor navyInk(const QWidget *context = nullptr);
// The post's tags: its channel (always) and "Pinned" in amber when pinned.
QWidget *postTags(const CommunityPost &post);
} // namespace CommunityParts
