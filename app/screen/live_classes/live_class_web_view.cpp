/*
 * Shows one class's meeting page in an embedded web view, with a navy app bar and a thin loading
 * bar above it. The constructor builds the layout, creates the view, hooks its load callbacks and
 * starts the load last. Those callbacks and reload() meet in _setLoading, which keeps m_loading
 * and the loading bar in step. When no view can be created, a short text takes its place and
 * m_view stays null.
 */
#include "app/screen/live_classes/live_class_web_view.h"

#include "app/screen/live_classes/live_class_rules.h"
#include "app/screen/paid_courses/catalogue_frame.h"
#include "app/screen/paid_courses/learn_widgets.h"
#include "app/theme/app_color.h"
#include "platform/web/web_module.h"
#include "platform/web/web_view.h"

#include <QDebug>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace {

// The phone app bar in the flat navy of the live-class screens.
class NavyBar : public LearnAppBar
{
public:
    using LearnAppBar::LearnAppBar;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), LearnColors::navyAction);
    }
};

} // namespace

LiveClassWebView::LiveClassWebView(QString classTitle, QString webClientAddress, QString name, QWidget *parent)
    : QWidget(parent)
    , title(std::move(classTitle))
    , address(std::move(webClientAddress))
    , studentName(std::move(name))
{
    setObjectName(QStringLiteral("liveClassWebView"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *frame = new CatalogueFrame;
    layout->addWidget(frame);
    // The callbacks below are held by other objects, so they check a QPointer and do nothing once
    // this widget is gone.
    QPointer<LiveClassWebView> self(this);
    auto *refresh = new LearnBarIcon(KitIcon(IconName::refresh), QStringLiteral("Refresh"), [self] {
        if (self)
            self->reload();
    });
    frame->setAppBar(new NavyBar(title, std::nullopt, { refresh }));

    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_bar = new LearnBar(0, 3, LearnColors::navyAction);
    m_bar->setObjectName(QStringLiteral("liveClassLoading"));
    column->addWidget(m_bar);

    const QUrl url(address);
    WebViewOptions options;
    options.ephemeral = true;
    // The camera and microphone are for the meeting only, not for any page it links to.
    options.allowsMediaCapture = [](const QUrl &origin) { return MeetingDomain::isMeetingLink(origin); };
    m_view = WebModule::createView(body, options);
    // Without a view the callbacks are not set and nothing is loaded; view() then answers null and
    // reload() returns at once.
    if (!m_view) {
        m_loading = false;
        m_bar->hide();
        column->addWidget(
            CatalogueParts::centredText(QStringLiteral("This page cannot be shown."), AppColor::textSecondaryColor()), 1);
        frame->setBody(body);
        return;
    }
    m_view->onLoadStop = [self](const QUrl &) {
        if (self)
            self->_setLoading(false);
    };
    // A failed load ends the loading state just as a finished one does, so the bar does not stay
    // up.
    m_view->onLoadError = [self](const WebView::LoadError &error) {
        if (!self)
            return;
        qDebug().noquote() << "[LiveClassWebView] load failed:" << error.type << error.description;
        self->_setLoading(false);
    };
    // LearnBar takes its fraction when it is made, so each step swaps in a new bar: 45 percent
    // gives 0.45. Reports that come after loading has ended are ignored, or a bar would appear
    // over a finished page.
    m_view->onLoadProgress = [self](int percent) {
        if (self && self->m_loading) {
            auto *bar = new LearnBar(percent / 100.0, 3, LearnColors::navyAction);
            bar->setObjectName(QStringLiteral("liveClassLoading"));
            // replaceWidget hands back the old layout item, which the caller must delete; the old
            // bar itself goes separately.
            delete self->m_bar->parentWidget()->layout()->replaceWidget(self->m_bar, bar);
            self->m_bar->deleteLater();
            self->m_bar = bar;
        }
    };
    column->addWidget(m_view->widget(), 1);
    frame->setBody(body);
    // The address carries the passcode and the student's name: only where it goes is logged.
    qDebug().noquote() << "[LiveClassWebView] opening" << LiveClassRules::redacted(url);
    m_view->loadUrl(url);
}

void LiveClassWebView::reload()
{
    if (!m_view)
        return;
    _setLoading(true);
    m_view->reload();
}

void LiveClassWebView::_setLoading(bool loading)
{
    m_loading = loading;
    m_bar->setVisible(loading);
}
