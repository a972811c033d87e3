/*
 * Shows one text page from the backend under a bar with a back button. The constructor builds the
 * frame with a spinner as its body, then starts _load(), which fetches the page, stores its
 * description, clears m_loading and calls _rebuildBody() again. That method reads both members and
 * swaps the whole body, so they must be set before it runs. A failed request and a page without
 * text end in the same notice with the support contacts.
 */
#include "desktop_policy_screen.h"

#include "app/controller/cmscontroller.h"
#include "app/desktop/kit/desktop_bars.h"
#include "app/desktop/kit/desktop_card.h"
#include "app/desktop/kit/desktop_theme.h"
#include "app/desktop/policy/desktop_back.h"
#include "app/desktop/policy/policy_page_rules.h"
#include "app/restapi/api_services.h"
#include "app/widget/kit/body_slot.h"
#include "app/widget/kit/label.h"
#include "app/widget/kit/rich_text_view.h"
#include "app/widget/kit/spinner.h"
#include "platform/launcher/external_opener.h"
#include "platform/state/controller_registry.h"

#include <QDebug>
#include <QLabel>
#include <QPointer>
#include <QRegularExpression>
#include <QScrollArea>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Renders the page's HTML without fetching anything: remote images and style sheets stay out, and
// links leave only through the external opener (web addresses only).
KitRichTextView *policyText(const QString &html)
{
    auto *browser = new KitRichTextView(
        QStringLiteral("body { font-size: 15px; line-height: 165%; color: #3A4057; } a { color: #31328F; }"
                       "h1 { font-size: 22px; color: #1B1F2E; } h2 { font-size: 18px; color: #1B1F2E; }"
                       "h3 { font-size: 16px; color: #1B1F2E; }"),
        [](const QUrl &url) { ExternalOpener::openUrl(url); },
        Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard | Qt::LinksAccessibleByMouse);
    // Below a style sheet no font comes down from the page: the text would fall back to the
    // application's small default.
    browser->setFont(DesktopText::body().font());
    browser->setObjectName(QStringLiteral("policyText"));
    browser->setHtml(html);
    return browser;
}

} // namespace

DesktopPolicyScreen::DesktopPolicyScreen(const QString &title, const QString &slug, QWidget *parent)
    : QWidget(parent)
    , title(title)
    , slug(slug)
{
    setObjectName(QStringLiteral("desktopPolicyScreen"));
    auto *content = new QWidget;
    auto *column = desktopPageColumn(content);
    auto *bar = new DesktopPageBar(title);
    // The search for a navigator runs at the click and starts from this screen, so it finds the
    // one the screen sits in by then.
    connect(bar, &DesktopPageBar::back, this, [this] { desktopBack(this); });
    column->addWidget(bar);
    m_bodySlot = new QVBoxLayout;
    m_bodySlot->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_bodySlot, 1);
    desktopPageScope(this, content);
    setAccessibleName(title);
    _rebuildBody();
    // The returned task is not kept: a QCoro task starts at once and runs on after its handle is
    // dropped.
    _load();
}

bool DesktopPolicyScreen::hasReadableText(const QString &html)
{
    // Tags and &nbsp; are cut out before trimming: a paragraph holding just &nbsp; leaves nothing
    // and counts as empty, one holding "Terms" leaves "Terms". A page made of an image alone
    // therefore counts as empty too.
    static const QRegularExpression tags(QStringLiteral("<[^>]*>|&nbsp;"));
    QString text = html;
    text.remove(tags);
    return !text.trimmed().isEmpty();
}

QCoro::Task<> DesktopPolicyScreen::_load()
{
    // The screen can be closed while the request is under way. This guard turns null then, and the
    // result goes into a local until the check below, since no member may be touched before it.
    QPointer<DesktopPolicyScreen> self(this);
    QString description;
    try {
        auto request = ApiServices::getCmsPage(slug);
        const EnvelopeReply reply = co_await std::move(request);
        description = PolicyPageRules::readDescription(reply);
    } catch (const std::exception &error) {
        // After an exception the description stays empty, so the screen still leaves the spinner
        // and shows the notice.
        qDebug().noquote() << "[DesktopPolicy] page not loaded:" << error.what();
    }
    if (!self)
        co_return;
    m_description = description;
    m_loading = false;
    _rebuildBody();
}

void DesktopPolicyScreen::_rebuildBody()
{
    QWidget *fresh = nullptr;
    if (m_loading) {
        fresh = new QWidget;
        auto *column = new QVBoxLayout(fresh);
        column->addStretch();
        column->addWidget(new Spinner(QColor::fromRgba(DesktopColors::brand), 4, 36), 0, Qt::AlignHCenter);
        column->addStretch();
    } else {
        auto *inner = new QWidget;
        auto *column = new QVBoxLayout(inner);
        column->setContentsMargins(24, 28, 24, 28);
        QWidget *cardBody = new QWidget;
        auto *cardColumn = new QVBoxLayout(cardBody);
        cardColumn->setContentsMargins(8, 8, 8, 8);
        cardColumn->setSpacing(8);
        if (hasReadableText(m_description)) {
            auto *browser = policyText(m_description);
            browser->setAccessibleName(title);
            cardColumn->addWidget(browser);
        } else {
            auto *heading = new KitLabel(QStringLiteral("This page is being updated"), DesktopText::sectionTitle());
            cardColumn->addWidget(heading);
            auto *line
                = new KitLabel(QStringLiteral("Please check back soon. For questions, contact Kestovar support."),
                    DesktopText::body());
            line->setMaxLines(3);
            // Ignored lets the line be narrower than its text asks for, and height for width then
            // lets the layout give the wrapped text the rows it needs.
            QSizePolicy wrap(QSizePolicy::Ignored, QSizePolicy::Preferred);
            wrap.setHeightForWidth(true);
            line->setSizePolicy(wrap);
            cardColumn->addWidget(line);
            QString phone;
            QString email;
            // The contacts are optional at each level: without the controller, its details or a
            // value, the string stays empty and the loop below skips it.
            if (ControllerRegistry::instance().isRegistered<CmsController>()) {
                CmsController *cms = ControllerRegistry::instance().find<CmsController>();
                if (cms->appDetails && cms->appDetails->data)
                    phone = cms->appDetails->data->supportMobile.value_or(QString());
                if (cms->appData)
                    email = cms->appData->supportEmail;
            }
            for (const QString &contact : { phone, email }) {
                if (contact.trimmed().isEmpty())
                    continue;
                auto *label = new QLabel(contact);
                // Plain text keeps QLabel from guessing at rich text in a contact value.
                label->setTextFormat(Qt::PlainText);
                label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
                label->setFont(DesktopText::bodyStrong().font());
                label->setAccessibleName(contact);
                label->setObjectName(QStringLiteral("policyContact"));
                cardColumn->addWidget(label);
            }
        }
        auto *card = new DesktopCard(cardBody);
        card->setMaximumWidth(820);
        card->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        column->addWidget(card, 0, Qt::AlignTop);
        column->addStretch();
        auto *scroll = new QScrollArea;
        scroll->setObjectName(QStringLiteral("policyScroll"));
        setScrollBody(scroll, inner);
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        fresh = scroll;
    }
    // The old body is hidden at once because deleteLater() waits for the event loop, and a widget
    // taken out of its layout would stay visible until then. On the first call m_body is null and
    // there is nothing to remove.
    if (m_body) {
        m_bodySlot->removeWidget(m_body);
        m_body->hide();
        m_body->deleteLater();
    }
    m_body = fresh;
    m_bodySlot->addWidget(fresh);
}
