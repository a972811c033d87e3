#include "platform/navigation/navigator.h"

#include "platform/state/controller_registry.h"
#include "platform/navigation/modal_block.h"
#include "platform/navigation/page_fade.h"

#include "platform/async/completer.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QEasingCurve>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

struct NavigatorRouteResult {
    Completer<QVariant> done;
};

namespace {

QPointer<Navigator> g_navigator;

// What a reader hears for a dialog: its own name, else the first text it shows (its title).
QString dialogName(QWidget *dialog)
{
    if (!dialog->accessibleName().isEmpty())
        return dialog->accessibleName();
    for (QWidget *part : dialog->findChildren<QWidget *>()) {
        if (part->isHidden())
            continue;
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(part);
        if (!accessible || accessible->role() != QAccessible::StaticText)
            continue;
        if (const QString name = accessible->text(QAccessible::Name).simplified(); !name.isEmpty())
            return name.left(120);
    }
    return QStringLiteral("Dialog");
}

// Focus into a dialog that opens: where it put focus itself, else its first control, else the
// barrier, named after the dialog.
void focusDialog(QWidget *barrier, QWidget *dialog)
{
    const auto canTake = [barrier](QWidget *widget, Qt::FocusPolicy policy) {
        return widget && widget != barrier && barrier->isAncestorOf(widget) && widget->isVisibleTo(barrier)
            && widget->isEnabled() && (widget->focusPolicy() & policy) == policy && !widget->focusProxy();
    };
    QWidget *target = dialog ? dialog->focusWidget() : nullptr;
    if (!canTake(target, Qt::ClickFocus)) {
        target = nullptr;
        for (QWidget *next = barrier->nextInFocusChain(); next && next != barrier; next = next->nextInFocusChain()) {
            if (canTake(next, Qt::TabFocus)) {
                target = next;
                break;
            }
        }
    }
    (target ? target : barrier)->setFocus(Qt::OtherFocusReason);
}

// The dimmed layer under a dialog; holds the dialog centred.
class DialogBarrier : public QWidget
{
public:
    DialogBarrier(QWidget *dialog, const DialogOptions &options, QWidget *parent)
        : QWidget(parent)
        , m_dialog(dialog)
        , m_options(options)
    {
        setObjectName(QStringLiteral("dialogBarrier"));
        dialog->setParent(this);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(24, 24, 24, 24);
        layout->addWidget(dialog, 0, Qt::AlignCenter);
        // It holds focus only when the dialog has no control (Escape still reaches it from inside): no
        // Tab stop of its own, and named after the dialog.
        setFocusPolicy(Qt::ClickFocus);
        setAccessibleName(dialogName(dialog));
        if (options.barrierFadeInMs > 0) {
            m_dim = 0;
            auto *rise = new QVariantAnimation(this);
            rise->setDuration(options.barrierFadeInMs);
            rise->setStartValue(0.0);
            rise->setEndValue(1.0);
            rise->setEasingCurve(QEasingCurve::OutCubic);
            connect(rise, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
                m_dim = value.toReal();
                update();
            });
            rise->start(QAbstractAnimation::DeleteWhenStopped);
        }
    }

    std::function<void()> onBarrierTap;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        QColor color = m_options.barrierColor;
        color.setAlphaF(color.alphaF() * m_dim);
        painter.fillRect(rect(), color);
    }
    void mousePressEvent(QMouseEvent *event) override
    {
        event->accept();
        if (m_dialog && !m_dialog->geometry().contains(event->position().toPoint()) && m_options.barrierDismissible
            && onBarrierTap)
            onBarrierTap();
    }
    // Escape leaves a dialog the way a tap outside does; one that refuses taps outside stays.
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() == Qt::Key_Escape && m_options.barrierDismissible && !m_options.blocksBack
            && onBarrierTap) {
            event->accept();
            onBarrierTap();
            return;
        }
        QWidget::keyPressEvent(event);
    }

private:
    QPointer<QWidget> m_dialog;
    DialogOptions m_options;
    qreal m_dim = 1;
};

// A reader meets the barrier as the dialog it holds, under the dialog's name: entering it, the title is
// heard before the control that has focus.
class BarrierAccessible : public QAccessibleWidget
{
public:
    explicit BarrierAccessible(QWidget *barrier)
        : QAccessibleWidget(barrier, QAccessible::Dialog)
    {
    }
    // A frame round what the dialog holds: its controls act, it does not.
    QStringList actionNames() const override { return {}; }
};

QAccessibleInterface *barrierAccessible(const QString &className, QObject *object)
{
    // Known by the class Qt asks for and the barrier's own name, never by a dynamic_cast: Qt asks this
    // of every object, among them the web engine's items, which are built without type information.
    if (className != QLatin1String("QWidget") || !object || !object->isWidgetType()
        || object->objectName() != QLatin1String("dialogBarrier"))
        return nullptr;
    return new BarrierAccessible(static_cast<QWidget *>(object));
}

} // namespace

Navigator::Navigator(QWidget *host, QObject *parent)
    : QObject(parent)
    , m_host(host)
{
    static const bool barriersAreDialogs = [] {
        QAccessible::installFactory(barrierAccessible);
        return true;
    }();
    Q_UNUSED(barriersAreDialogs);
    g_navigator = this;
    if (host)
        host->installEventFilter(this);
}

Navigator::~Navigator()
{
    const auto routes = std::exchange(m_routes, {});
    for (const Route &route : routes)
        dispose(route);
}

Navigator *Navigator::instance()
{
    return g_navigator.data();
}

int Navigator::push(QWidget *page, const QString &name, Transition transition)
{
    return add(page, name, false, {}, transition);
}

int Navigator::replace(QWidget *page, const QString &name, Transition transition)
{
    std::optional<Route> old;
    if (!m_routes.isEmpty())
        old = m_routes.takeLast();
    const int id = add(page, name, false, {}, transition);
    if (old)
        dispose(*old);
    return id;
}

int Navigator::replaceAll(QWidget *page, const QString &name, Transition transition)
{
    const auto old = std::exchange(m_routes, {});
    const int id = add(page, name, false, {}, transition);
    for (const Route &route : old)
        dispose(route);
    return id;
}

bool Navigator::back(const QVariant &result)
{
    if (m_routes.isEmpty())
        return false;
    const Route &top = m_routes.last();
    if (top.isDialog && top.options.blocksBack)
        return false;
    // The guard hears the back action even on the only route: a root page may answer it itself.
    if (top.backGuard && !top.backGuard())
        return false;
    if (m_routes.size() < 2)
        return false;
    const Route removed = m_routes.takeLast();
    dispose(removed, result);
    updateVisibility();
    settleFocus();
    notifyChange();
    return true;
}

int Navigator::openDialog(QWidget *dialog, const DialogOptions &options, const QString &name)
{
    return add(dialog, name, true, options, Transition::None);
}

void Navigator::setBackGuard(QWidget *content, std::function<bool()> allowBack)
{
    for (Route &route : m_routes) {
        if (route.content == content)
            route.backGuard = allowBack;
    }
}

QCoro::Task<QVariant> Navigator::result(int routeId)
{
    const auto found = m_results.constFind(routeId);
    if (found == m_results.constEnd())
        co_return QVariant();
    const std::shared_ptr<NavigatorRouteResult> pending = *found;
    auto futureTask = pending->done.future();
    QVariant value = co_await std::move(futureTask);
    co_return value;
}

bool Navigator::closeDialog(QWidget *dialog, const QVariant &result)
{
    for (qsizetype i = m_routes.size() - 1; i >= 0; --i) {
        if (m_routes[i].isDialog && m_routes[i].content == dialog) {
            const Route removed = m_routes.takeAt(i);
            dispose(removed, result);
            updateVisibility();
            settleFocus();
            notifyChange();
            return true;
        }
    }
    return false;
}

bool Navigator::isDialogOpen() const
{
    return std::any_of(m_routes.begin(), m_routes.end(), [](const Route &r) { return r.isDialog; });
}

bool Navigator::contains(const QWidget *content) const
{
    return content
        && std::any_of(m_routes.begin(), m_routes.end(), [content](const Route &r) { return r.content == content; });
}

RouteInfo Navigator::current() const
{
    if (m_routes.isEmpty())
        return {};
    const Route &top = m_routes.last();
    return { top.id, top.name, top.isDialog };
}

QList<RouteInfo> Navigator::routes() const
{
    QList<RouteInfo> list;
    for (const Route &route : m_routes)
        list.append({ route.id, route.name, route.isDialog });
    return list;
}

QWidget *Navigator::currentPage() const
{
    for (qsizetype i = m_routes.size() - 1; i >= 0; --i) {
        if (!m_routes[i].isDialog)
            return m_routes[i].content;
    }
    return nullptr;
}

int Navigator::add(
    QWidget *content, const QString &name, bool isDialog, const DialogOptions &options, Transition transition)
{
    Route route;
    route.id = m_nextId++;
    route.name = name;
    route.content = content;
    route.isDialog = isDialog;
    route.options = options;
    // Controllers looked up while the route is built are linked to it.
    ControllerRegistry::instance().setCurrentRoute(route.id);
    rememberFocusBelow(!isDialog);
    if (isDialog) {
        auto *barrier = new DialogBarrier(content, options, m_host);
        const int id = route.id;
        barrier->onBarrierTap = [this, id] {
            for (const Route &r : std::as_const(m_routes)) {
                if (r.id == id) {
                    closeDialog(r.content);
                    return;
                }
            }
        };
        route.widget = barrier;
    } else {
        QWidget *page = content ? content : new QWidget;
        route.content = page;
        route.widget = m_wrapper ? m_wrapper(page) : page;
        route.widget->setParent(m_host);
    }
    m_routes.append(route);
    m_results.insert(route.id, std::make_shared<NavigatorRouteResult>());
    layoutRoutes();
    updateVisibility();
    route.widget->raise();
    if (transition == Transition::Fade)
        fadeIn(route.widget, route.content);
    if (isDialog)
        focusDialog(route.widget, route.content);
    else
        focusFirstControl(route);
    notifyChange();
    return route.id;
}

void Navigator::dispose(const Route &route, const QVariant &result)
{
    // What the route covered is uncovered (and focus given back) before its overlay goes.
    applyModal();
    ModalBlock::unblock(route.widget, false);
    if (route.widget) {
        // Focus left inside would be handed on by the hide with Qt's Tab reason, to whatever stop comes
        // next; the route below takes it back where it was (settleFocus).
        if (QWidget *focus = QApplication::focusWidget(); focus && route.widget->isAncestorOf(focus))
            focus->clearFocus();
        route.widget->hide();
        route.widget->deleteLater();
    }
    ControllerRegistry::instance().routeDisposed(route.id);
    emit routeDisposed(route.id);
    if (const std::shared_ptr<NavigatorRouteResult> pending = m_results.take(route.id))
        pending->done.complete(result);
}

void Navigator::layoutRoutes()
{
    if (!m_host)
        return;
    for (const Route &route : std::as_const(m_routes)) {
        if (route.widget)
            route.widget->setGeometry(m_host->rect());
    }
}

void Navigator::updateVisibility()
{
    // The top page and the dialogs above it are shown; pages below stay alive but hidden.
    qsizetype topPage = -1;
    for (qsizetype i = m_routes.size() - 1; i >= 0; --i) {
        if (!m_routes[i].isDialog) {
            topPage = i;
            break;
        }
    }
    for (qsizetype i = 0; i < m_routes.size(); ++i) {
        if (QWidget *widget = m_routes[i].widget)
            widget->setVisible(i >= topPage);
    }
    if (!m_routes.isEmpty() && m_routes.last().widget)
        m_routes.last().widget->raise();
    applyModal();
}

void Navigator::applyModal()
{
    // A dialog on top covers every route below it, lower dialogs too; a page on top covers nothing
    // (the routes below it are hidden).
    QWidget *overlay = !m_routes.isEmpty() && m_routes.last().isDialog ? m_routes.last().widget.data() : nullptr;
    for (qsizetype i = 0; i < m_routes.size(); ++i) {
        QWidget *widget = m_routes[i].widget;
        if (overlay && i + 1 < m_routes.size())
            ModalBlock::block(widget, overlay);
        else
            ModalBlock::unblock(widget);
    }
}

void Navigator::fadeIn(QWidget *widget, QWidget *content)
{
    // A picture of the page taken once, not an opacity effect: under an effect every paint during the
    // fade rendered the whole page off screen again while it was filling.
    auto *fade = new PageFade(widget, fadeDurationMs);
    QPointer<QWidget> page(content);
    connect(fade, &PageFade::finished, this, [this, page] {
        if (page)
            emit fadeFinished(page);
    });
}

bool Navigator::isFading(const QWidget *content) const
{
    if (!m_host || !content)
        return false;
    for (const Route &route : m_routes) {
        if (route.content != content && route.widget != content)
            continue;
        for (PageFade *fade : m_host->findChildren<PageFade *>(Qt::FindDirectChildrenOnly)) {
            if (fade->running() && fade->page() == route.widget)
                return true;
        }
    }
    return false;
}

void Navigator::notifyChange()
{
    const RouteInfo info = current();
    ControllerRegistry::instance().setCurrentRoute(info.id);
    emit routeChanged(info);
    if (m_onChange)
        m_onChange(info);
}

bool Navigator::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_host && event->type() == QEvent::Resize)
        layoutRoutes();
    return QObject::eventFilter(watched, event);
}

void Navigator::rememberFocusBelow(bool clear)
{
    if (m_routes.isEmpty() || !m_routes.last().widget)
        return;
    Route &below = m_routes.last();
    if (FocusPlace place = FocusPlace::inside(below.widget); !place.isEmpty()) {
        below.returnTo = place;
        // A page goes over it and hides it: focus leaves first, so the hide hands it to no one.
        if (clear)
            place.control()->clearFocus();
    }
}

void Navigator::focusFirstControl(const Route &route)
{
    QWidget *scope = route.widget;
    if (!scope || !scope->isVisible())
        return;
    // A page that put focus somewhere itself (a search field) keeps it.
    const QWidget *chosen = scope->window()->focusWidget();
    if (chosen && (chosen == scope || scope->isAncestorOf(chosen)) && chosen->isVisible())
        return;
    // No control yet (a page still loading): the page itself, so the next Tab starts inside it and a
    // reader hears its name.
    QWidget *target = firstTabStop(scope);
    if (!target)
        target = route.content ? route.content.data() : scope;
    target->setFocus(Qt::OtherFocusReason);
}

void Navigator::settleFocus()
{
    if (m_routes.isEmpty())
        return;
    const Route &top = m_routes.last();
    QWidget *scope = top.widget;
    if (!scope || !scope->isVisible())
        return;
    QWidget *focus = QApplication::focusWidget();
    // Focus in another window (a system dialog) is left alone; focus already back in place too.
    if (focus && focus->window() != scope->window())
        return;
    if (focus && (focus == scope || scope->isAncestorOf(focus)) && focus->isVisible() && !ModalBlock::isBlocked(focus))
        return;
    if (top.returnTo.restoreIn(scope))
        return;
    focusFirstControl(top);
}
