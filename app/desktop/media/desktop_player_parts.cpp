/*
 * Builds the pieces that lesson player screens have in common. The top bar is assembled and handed
 * back as a struct, so each player can add its own actions and update the progress label. The
 * other two functions act on the app's navigation and notice hosts, and both cope with the host
 * being absent: one logs instead, the other returns false.
 */
#include "app/desktop/media/desktop_player_parts.h"

#include "app/desktop/kit/desktop_theme.h"
#include "app/desktop/kit/desktop_bars.h"
#include "app/widget/kit/label.h"
#include "app/desktop/policy/desktop_back.h"
#include "platform/navigation/navigator.h"
#include "platform/navigation/scaffold_messenger.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QVBoxLayout>

DesktopPlayerTopBar makeDesktopPlayerTopBar(
    const QString &title, const QString &prefix, int height, const std::function<void()> &onBack)
{
    DesktopPlayerTopBar parts;
    parts.bar = new QWidget;
    parts.bar->setObjectName(prefix + QStringLiteral("TopBar"));
    parts.bar->setFixedHeight(height);
    // A plain child widget does not paint its palette's Window colour unless this is on, so the
    // white set below depends on it.
    parts.bar->setAutoFillBackground(true);
    QPalette barPalette = parts.bar->palette();
    barPalette.setColor(QPalette::Window, Qt::white);
    parts.bar->setPalette(barPalette);
    parts.row = new QHBoxLayout(parts.bar);
    parts.row->setContentsMargins(16, 0, 16, 0);
    parts.row->setSpacing(12);
    auto *back = new DesktopBackButton;
    back->setObjectName(prefix + QStringLiteral("Back"));
    back->setToolTip(QStringLiteral("Back to lessons"));
    back->setAccessibleName(QStringLiteral("Back to lessons"));
    // With the bar as context object, the connection ends when the bar is destroyed.
    QObject::connect(back, &QAbstractButton::clicked, parts.bar, onBack);
    parts.row->addWidget(back);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto *titleLabel = new KitLabel(title.isEmpty() ? QStringLiteral("Lesson") : title, DesktopText::cardTitle());
    titleLabel->setObjectName(prefix + QStringLiteral("Title"));
    titleLabel->setMaxLines(1);
    titles->addWidget(titleLabel);
    parts.progress = new KitLabel(QString(), DesktopText::small());
    parts.progress->setObjectName(prefix + QStringLiteral("Progress"));
    titles->addWidget(parts.progress);
    // Stretch 1 gives the titles the spare width, which pushes actions added later to the right
    // end.
    parts.row->addLayout(titles, 1);
    parts.scope = new DesktopThemeScope(parts.bar);
    return parts;
}

void showMarkedCompletedNotice(const QString &logPrefix)
{
    const QString title = QStringLiteral("Marked completed");
    const QString body = QStringLiteral("This lesson is now counted in your course progress.");
    ScaffoldMessenger *messenger = scaffoldMessengerKey.currentState();
    if (!messenger) {
        qDebug().noquote() << logPrefix + title + QStringLiteral(": ") + body;
        return;
    }
    messenger->hideCurrentSnackBar();
    SnackBarSpec notice;
    notice.text = title + QLatin1Char('\n') + body;
    notice.font = DesktopText::body().font();
    notice.maxWidth = 480;
    notice.margin = 16;
    messenger->showSnackBar(notice);
}

bool installDesktopPlayerBackGuard(QWidget *screen, const std::function<bool()> &guard)
{
    QList<Navigator *> navigators;
    // Gathers hosts from the nearest ancestor outwards, with the global navigator last, so the
    // innermost one is tried first.
    for (QWidget *widget = screen->parentWidget(); widget; widget = widget->parentWidget()) {
        if (Navigator *navigator = navigatorHostedBy(widget))
            navigators.append(navigator);
    }
    if (Navigator *global = Navigator::instance())
        navigators.append(global);
    for (Navigator *navigator : std::as_const(navigators)) {
        // The navigator may hold the screen itself or a wrapper around it, so the walk starts at
        // the screen and climbs. For a screen inside a page of a nested navigator, the screen
        // fails the test, the page matches, and the guard goes on the page; outer navigators are
        // left alone.
        for (QWidget *widget = screen; widget; widget = widget->parentWidget()) {
            if (navigator->contains(widget)) {
                navigator->setBackGuard(widget, guard);
                return true;
            }
        }
    }
    return false;
}
