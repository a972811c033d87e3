#pragma once

#include "app/desktop/kit/desktop_paint.h"
#include "app/widget/kit/kit_icon.h"

#include <QAbstractButton>
#include <QColor>
#include <QWidget>

class QLineEdit;
class QToolButton;

// The academy's logo on a white rounded tile.
class ShellLogoTile : public QWidget
{
    Q_OBJECT
public:
    explicit ShellLogoTile(int size, QWidget *parent = nullptr);

    // Starts decoding the logo on a worker (once per run), so that it is ready by the time a tile first
    // paints: decoding it on the window's thread stalls the first frame that shows it.
    static void prepare();
    // Whether the logo has been decoded (a tile painted before then shows the bare tile and repaints).
    static bool isPrepared();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_size;
    bool m_waiting = false;
};

// A thin divider in place of a group heading in the compact sidebar.
class ShellSidebarDivider : public QWidget
{
    Q_OBJECT
public:
    explicit ShellSidebarDivider(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// One navigation tile of the sidebar.
class ShellNavTile : public QAbstractButton
{
    Q_OBJECT
public:
    ShellNavTile(IconName icon, const QString &title, bool active, bool compact, int badge, QWidget *parent = nullptr);
    bool isActive() const { return m_active; }
    int badge() const { return m_badge; }
    void setBadge(int badge);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    IconName m_icon;
    QString m_title;
    bool m_active;
    bool m_compact;
    int m_badge;
    bool m_hover = false;
};

// A clickable rounded area around a child (the profile block, the avatars).
class ShellClickArea : public QAbstractButton
{
    Q_OBJECT
public:
    ShellClickArea(QWidget *child, const QColor &fill, qreal radius, QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QColor m_fill;
    qreal m_radius;
    bool m_hover = false;
};

// The top bar's search field: a search glyph, the text and a clear button.
class ShellSearchBox : public QWidget
{
    Q_OBJECT
public:
    explicit ShellSearchBox(QWidget *parent = nullptr);
    QLineEdit *field() const { return m_field; }
    QToolButton *clearButton() const { return m_clear; }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLineEdit *m_field;
    QToolButton *m_clear;
};

// A support hint: an icon tile, a bold title and a grey line under it.
class ShellSupportHintRow : public QWidget
{
    Q_OBJECT
public:
    ShellSupportHintRow(const KitIcon &icon, const QString &title, const QString &text, QWidget *parent = nullptr);
};

// A pale note box with one text.
class ShellNoteBox : public QWidget
{
    Q_OBJECT
public:
    explicit ShellNoteBox(const QString &text, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
