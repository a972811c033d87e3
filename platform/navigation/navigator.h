#pragma once

#include "platform/navigation/focus_place.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <QVariant>

#include <functional>
#include <memory>

// What the route-change callback and route queries see.
struct RouteInfo {
    int id = 0;
    QString name;
    bool isDialog = false;
};

// How a dialog route behaves.
struct DialogOptions {
    // A tap on the dimmed area outside closes it.
    bool barrierDismissible = true;
    // back() is refused while it is on top.
    bool blocksBack = false;
    QColor barrierColor = QColor(0, 0, 0, 138);
    // The dimming rises from clear to barrierColor over this long (OutCubic) when the dialog opens;
    // 0 dims at once. The barrier paints its own colour for it: no effect renders the dialog.
    int barrierFadeInMs = 0;
};

// The route stack of the root view. Pages fill the host widget; dialogs are routes drawn over the
// page below them. Every change calls the route-change callback, every removed route emits
// routeDisposed (the controller registry releases what was linked to it) and its widget is
// deleted later, so a page may replace itself from its own code.
class Navigator : public QObject
{
    Q_OBJECT
public:
    enum class Transition { None, Fade };
    static constexpr int fadeDurationMs = 300;

    explicit Navigator(QWidget *host, QObject *parent = nullptr);
    ~Navigator() override;

    // The process-wide navigator (the last one created and alive), or null.
    static Navigator *instance();

    QWidget *host() const { return m_host; }

    // Each answers the new route's id.
    int push(QWidget *page, const QString &name = {}, Transition transition = Transition::None);
    int replace(QWidget *page, const QString &name = {}, Transition transition = Transition::None);
    // Removes every route (dialogs included) and shows page alone.
    int replaceAll(QWidget *page, const QString &name = {}, Transition transition = Transition::Fade);
    // Removes the top route unless it is the only one or it refuses; answers whether it did.
    // The result goes to whoever awaits the route's result().
    bool back(const QVariant &result = {});
    // A page or dialog that may refuse to be left by back() (the guard answers false to stay); the guard
    // also hears the back action on the only route, so a root page can answer it itself.
    void setBackGuard(QWidget *content, std::function<bool()> allowBack);

    int openDialog(QWidget *dialog, const DialogOptions &options = {}, const QString &name = {});
    // Removes that dialog route (wherever it is in the stack); false when it is not open.
    bool closeDialog(QWidget *dialog, const QVariant &result = {});
    bool isDialogOpen() const;
    // True while the widget handed to push/replace/openDialog is on the stack.
    bool contains(const QWidget *content) const;

    // Completes when the route goes, with the result it was closed with (empty when it was
    // replaced or removed by a route change). At once for a route that is gone.
    QCoro::Task<QVariant> result(int routeId);

    RouteInfo current() const;
    QString currentRouteName() const { return current().name; }
    QList<RouteInfo> routes() const;
    int depth() const { return static_cast<int>(m_routes.size()); }
    // The widget of the top page (below any dialogs), or null.
    QWidget *currentPage() const;

    // True while the page (as handed to push / replace / replaceAll) fades in.
    bool isFading(const QWidget *content) const;

    // Wraps every page before it is shown (the update overlay); the wrapper owns the page.
    void setPageWrapper(std::function<QWidget *(QWidget *page)> wrapper) { m_wrapper = std::move(wrapper); }
    void setRouteChangeCallback(std::function<void(const RouteInfo &)> callback) { m_onChange = std::move(callback); }

signals:
    void routeChanged(const RouteInfo &current);
    void routeDisposed(int routeId);
    // A page's fade-in ended (or was cut short): it is fully shown.
    void fadeFinished(QWidget *content);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Route {
        int id = 0;
        QString name;
        QPointer<QWidget> widget; // the page (possibly wrapped) or the dialog's barrier
        QPointer<QWidget> content; // what the caller handed in
        bool isDialog = false;
        DialogOptions options;
        std::function<bool()> backGuard;
        // Where focus stood in this route when a route was put over it: it goes back there when uncovered.
        FocusPlace returnTo;
    };

    int add(QWidget *content, const QString &name, bool isDialog, const DialogOptions &options, Transition transition);
    void dispose(const Route &route, const QVariant &result = {});
    void layoutRoutes();
    void updateVisibility();
    void applyModal();
    void fadeIn(QWidget *widget, QWidget *content);
    void notifyChange();
    // Focus follows the route stack: a new page starts on its first control, an uncovered route on the
    // control it had (found again by key if it was rebuilt meanwhile).
    void rememberFocusBelow(bool clear);
    void focusFirstControl(const Route &route);
    void settleFocus();

    QPointer<QWidget> m_host;
    QList<Route> m_routes;
    int m_nextId = 1;
    std::function<QWidget *(QWidget *)> m_wrapper;
    std::function<void(const RouteInfo &)> m_onChange;
    QHash<int, std::shared_ptr<struct NavigatorRouteResult>> m_results;
};
