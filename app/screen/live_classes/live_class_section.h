#pragma once

#include "app/screen/live_classes/live_class_rules.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class QAbstractButton;

// The live classes of one package as a section of a detail screen: schedule, status and duration of
// each class, and joining one in the meeting service's web client inside the app.
class LiveClassSection : public QWidget
{
    Q_OBJECT
public:
    // Bounded: the section has a height of its own and scrolls its list (pull to refresh). Unbounded: it
    // sits in a scrolling parent and shows a "Refresh" button above the cards instead.
    enum class Fit { bounded, unbounded };

    LiveClassSection(QString packageType, qint64 packageId, Fit fit = Fit::bounded, QWidget *parent = nullptr);

    // The section alone on a page with a back bar (the route table opens it so).
    static QWidget *hostPage(const QString &packageType, qint64 packageId);

    const QString packageType;
    const qint64 packageId;

    bool loading() const { return m_loading; }
    std::optional<QString> errorText() const { return m_error; }
    const QList<_LiveClassItem> &items() const { return m_items; }
    std::optional<qint64> joiningId() const { return m_joining; }

    QCoro::Task<> _loadClasses();
    QCoro::Task<> _join(_LiveClassItem item);
    QCoro::Task<> _requestMeetingPermissions();
    // The signed-in student's name, else mobile, else "Kestovar Student".
    static QString _studentName();
    void _showMessage(const QString &text);

private:
    struct Card {
        qint64 id = 0;
        QPointer<QAbstractButton> button;
    };

    void _render();
    void _updateJoining();
    QWidget *_cards();
    // One class's card, its join button kept for the joining state.
    QWidget *_card(const _LiveClassItem &item);

    const Fit m_fit;
    bool m_loading = true;
    std::optional<QString> m_error;
    QList<_LiveClassItem> m_items;
    std::optional<qint64> m_joining;
    QWidget *m_body = nullptr;
    QList<Card> m_cards;
};
