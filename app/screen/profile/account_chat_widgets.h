#pragma once

#include "app/screen/common/phone_avatar.h"
#include "app/theme/phone_palette.h"
#include "app/widget/kit/kit_icon.h"
#include "app/widget/kit/paint.h"
#include "app/widget/kit/text_style.h"

#include <QAbstractButton>
#include <QColor>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class KitLabel;
class QPainter;
class QPlainTextEdit;
class QTextDocument;
class Spinner;

// Colours of the conversation pieces.
namespace ChatColors {
inline const QColor navy = PhonePalette::brandDeep; // own bubble, send button, focus outline, admin avatar
inline const QColor ownMeta = PhonePalette::lavender; // meta line inside an own bubble
inline const QColor unread = PhonePalette::error; // unread badge
} // namespace ChatColors

// The style of message text inside a bubble: white in own bubbles, the primary text colour otherwise.
KitTextStyle chatText(const QWidget *context, bool mine);

// One message: a bubble at the right edge (own) or the left edge, with the content above a meta line
// of sender and time and the status icon. The widget spans the list's width; the bubble inside it is
// at most 520 wide on a screen of 600 or more, else 82 % of the screen's width.
class ChatBubble : public QWidget
{
    Q_OBJECT
public:
    ChatBubble(bool mine, QWidget *content, const QString &time, QWidget *statusIcon, const QString &sender,
        QWidget *parent = nullptr);

    static int maxBubbleWidth(int screenWidth);
    // "Admin · 10:30 AM", "Admin", "10:30 AM" or empty.
    static QString metaText(const QString &sender, const QString &time);
    // The style of the meta line.
    static KitTextStyle metaStyle(const QWidget *context, bool mine);

    // What a bubble holds, for placing it: the width its content asks for and the content's height at
    // a width (none without content), the meta line's size and the status icon's (empty without).
    struct Parts {
        bool mine = false;
        int contentWidth = 0;
        std::function<int(int)> contentHeight;
        QSize meta;
        QSize icon;
    };
    // Where the pieces of a bubble go in a row of a width: the bubble, its content, the meta line and
    // the status icon; the height includes the gap below the bubble.
    struct Geometry {
        QRect bubble;
        QRect content;
        QRect meta;
        QRect icon;
        int height = 0;
    };
    static Geometry arrange(const Parts &parts, int width, int screenWidth);
    // The bubble's shape: navy for own messages, the surface with a border otherwise.
    static void paintBox(QPainter &painter, const QRect &bubble, bool mine, const QWidget *context);

    bool mine() const { return m_mine; }
    QWidget *content() const { return m_content; }
    QWidget *statusIcon() const { return m_statusIcon; }
    // Where the bubble is drawn inside this widget.
    QRect bubbleRect() const;
    // Replaces the status icon (a message moving from sent to seen keeps its bubble).
    void setStatusIcon(QWidget *icon);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    Geometry _geometry(int width) const;
    Geometry _reckon(int width, int screenWidth) const;
    int _screenWidth() const;

    mutable std::optional<Geometry> m_cache;
    mutable int m_cacheWidth = -1;
    mutable int m_cacheScreen = -1;

    bool m_mine;
    QPointer<QWidget> m_content;
    QPointer<QWidget> m_statusIcon;
    KitLabel *m_meta = nullptr;
};

// The delivery tick of an own message: one tick (sent) or two, in its colour, 13 units.
class ChatStatusIcon : public QWidget
{
    Q_OBJECT
public:
    ChatStatusIcon(bool doubleTick, const QColor &color, QWidget *parent = nullptr);
    static QSize iconSize();
    static QString accessibleText(bool doubleTick);
    static void paintTick(QPainter &painter, const QRectF &box, bool doubleTick, const QColor &color);
    bool doubleTick() const { return m_double; }
    QColor color() const { return m_color; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_double;
    QColor m_color;
};

// A centred pill with the day's label between the messages of two days.
class DayDivider : public QWidget
{
    Q_OBJECT
public:
    explicit DayDivider(const QString &label, QWidget *parent = nullptr);
    QString label() const { return m_label; }
    QSize sizeHint() const override;

    static QSize sizeFor(const QString &label);
    // The pill centred in a box.
    static void paintPill(QPainter &painter, const QRect &box, const QString &label, const QWidget *context);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_label;
};

// A 40 × 40 outlined circle with an icon; disabled (muted icon) without a tap action.
class RoundIconButton : public QAbstractButton
{
    Q_OBJECT
public:
    RoundIconButton(const KitIcon &icon, const QString &tooltip, std::function<void()> onTap = {},
        QWidget *parent = nullptr);
    // A new action; none disables the button.
    void setOnTap(std::function<void()> onTap);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    KitIcon m_icon;
    std::function<void()> m_onTap;
    KitRipple *m_ripple;
};

// The bar at the bottom of a chat: the leading buttons, the text field growing from the minimum to
// the maximum number of lines, and the round send button (a spinner while sending). The text lives
// in the document the screen owns and passes in.
class ChatComposer : public QWidget
{
    Q_OBJECT
public:
    ChatComposer(QTextDocument *controller, const QString &hint, std::function<void()> onSend,
        const QList<QWidget *> &leading, bool sending, bool autofocus, std::function<void(QString)> onChanged = {},
        int minLines = 1, int maxLines = 4, QWidget *parent = nullptr);

    void setSending(bool sending);
    bool sending() const { return m_sending; }
    QPlainTextEdit *field() const { return m_field; }
    QAbstractButton *sendButton() const { return m_send; }
    // The number of text lines the field shows now.
    int shownLines() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void _fitHeight();

    QPointer<QTextDocument> m_controller;
    std::function<void()> m_onSend;
    std::function<void(QString)> m_onChanged;
    int m_minLines;
    int m_maxLines;
    bool m_sending;
    bool m_focusBeforeSending = false;
    QWidget *m_fieldFrame;
    QPlainTextEdit *m_field;
    QAbstractButton *m_send;
    Spinner *m_spinner;
};

// One conversation of a list: a tile (picture or icon on a tint), title and time, the subtitle row and
// the unread badge; the whole card is one tap target.
class InboxRow : public QAbstractButton
{
    Q_OBJECT
    Q_PROPERTY(QString title READ title)
public:
    InboxRow(const KitIcon &icon, const QColor &tone, const QColor &tint, const QString &title, QWidget *subtitle,
        const QString &time, int unreadCount, const QString &imageUrl, std::function<void()> onTap,
        QWidget *parent = nullptr);
    QString title() const { return m_title; }
    // The badge's text, empty when none shows.
    static QString badgeText(int unreadCount);
    // The tile's fill for a theme.
    static QColor tileFill(const QColor &tone, const QColor &tint, bool dark);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QString m_title;
    KitRipple *m_ripple;
};

// A round avatar: the shield on navy for the admin, else one or two initials on a palette pair
// chosen by the name.
class InitialsAvatar : public PhoneAvatar
{
    Q_OBJECT
public:
    InitialsAvatar(const QString &name, qreal size, bool admin, QWidget *parent = nullptr);

    struct Pair {
        QColor fill;
        QColor ink;
    };
    // "S" for a blank name, else the first letter of the first and of the last word, upper-cased.
    static QString initials(const QString &name);
    // A stable 30-bit hash of the name's UTF-16 units, never 0.
    static quint32 nameHash(const QString &name);
    static Pair pair(const QString &name);
};
