#pragma once

#include "app/desktop/live_classes/desktop_live_class_rules.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QMargins>
#include <QWidget>

#include <optional>

class QVBoxLayout;

// The live classes of one package under a detail screen's hero: live ones first, then by start time,
// two shown until the student asks for all; "Join class" opens the meeting in the browser. Without
// classes (or while loading) it takes no space.
class DesktopLiveClassesPanel : public QWidget
{
    Q_OBJECT
public:
    static constexpr int shownByDefault = 2;

    DesktopLiveClassesPanel(
        const QMargins &insets, const QString &packageType, qint64 packageId, QWidget *parent = nullptr);

    bool isLoading() const { return m_loading; }
    const QList<_LiveClass> &classes() const { return m_classes; }
    std::optional<qint64> joiningClassId() const { return m_joining; }
    bool showsAll() const { return m_showAll; }
    void setShowAll(bool showAll);

    QCoro::Task<> _load();
    QCoro::Task<> _join(qint64 classId);

    // Live classes first, then the earlier start; a class without a start comes after every dated one.
    static QList<_LiveClass> sorted(const QList<_LiveClass> &classes);
    // "5 Mar, 4:05 PM · 90 min", or "Time to be announced".
    static QString _when(const _LiveClass &liveClass);

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *_strip(const _LiveClass &liveClass);
    void _say(const QString &message);
    void _rebuild();

    const QMargins m_insets;
    const QString m_packageType;
    const qint64 m_packageId;
    QList<_LiveClass> m_classes;
    std::optional<QString> m_failure;
    bool m_loading = true;
    bool m_started = false;
    std::optional<qint64> m_joining;
    bool m_showAll = false;
    QVBoxLayout *m_column = nullptr;
    QWidget *m_content = nullptr;
};
