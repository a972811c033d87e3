#pragma once

#include "app/desktop/kit/desktop_card.h"
#include "app/desktop/update/desktop_updater.h"

#include <QPointer>
#include <QWidget>

class KitLabel;
class DesktopProgressBar;
class QPushButton;
class QToolButton;

// The card that offers the restart of an optional update. A first "Restart now" with video downloads
// running warns instead of installing; the warning is forgotten when the card leaves the screen.
class _UpdateReadyCard : public DesktopDecoratedBox
{
    Q_OBJECT
public:
    static constexpr int cardWidth = 380;

    explicit _UpdateReadyCard(const DesktopUpdateState &state, QWidget *parent = nullptr);
    void setState(const DesktopUpdateState &state);
    int warnedDownloads() const { return _warnedDownloads; }

private:
    void _restart();
    void _refresh();

    DesktopUpdateState m_state;
    int _warnedDownloads = 0;
    KitLabel *m_title;
    KitLabel *m_body;
    QToolButton *m_close;
    QPushButton *m_later;
    QPushButton *m_restart;
};

// The blocking view of a required update: a barrier over the window and a card with the download,
// or the failure and "Try again". It cannot be closed.
class _RequiredUpdate : public QWidget
{
    Q_OBJECT
public:
    static constexpr int cardWidth = 440;

    explicit _RequiredUpdate(const DesktopUpdateState &state, QWidget *parent = nullptr);
    void setState(const DesktopUpdateState &state);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void _rebuild();

    DesktopUpdateState m_state;
    QWidget *m_card = nullptr;
};

// Wraps a page: lays the ready card, the required-update view and the updating screen over it as
// the updater's state asks, and keeps the keyboard away from the page while one of the last two shows.
class DesktopUpdateOverlay : public QWidget
{
    Q_OBJECT
public:
    static constexpr int cardInset = 24;

    explicit DesktopUpdateOverlay(QWidget *page, QWidget *parent = nullptr);
    QWidget *page() const { return m_page; }
    _UpdateReadyCard *readyCard() const { return m_card; }
    _RequiredUpdate *requiredView() const { return m_required; }
    QWidget *updatingScreen() const { return m_updating; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void _apply();
    void _place();
    static void _discard(QPointer<QWidget> &layer);

    QWidget *m_page;
    QPointer<_UpdateReadyCard> m_card;
    QPointer<QWidget> m_cardScope;
    QPointer<_RequiredUpdate> m_required;
    QPointer<QWidget> m_requiredScope;
    QPointer<QWidget> m_updating;
};
