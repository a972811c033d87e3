/*
 * Builds the card with the policy links and the support contacts. Privacy and terms push a policy
 * screen through the Navigator, while the refund policy goes to the external opener. The contacts
 * are read from CmsController once, while the card is constructed, so settings that arrive later
 * show only in a new card. HelpLink makes each link a single click target out of an icon, a text
 * and a trailing mark.
 */
#include "profile_help_card.h"

#include "app/controller/cmscontroller.h"
#include "app/desktop/kit/desktop_indicators.h"
#include "app/desktop/policy/desktop_policy_screen.h"
#include "app/desktop/shell/components/shell_page_components.h"
#include "app/restapi/api_url.h"
#include "app/widget/kit/kit_icon.h"
#include "app/widget/kit/label.h"
#include "platform/launcher/external_opener.h"
#include "platform/state/controller_registry.h"
#include "platform/navigation/navigator.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {

QWidget *hairline()
{
    auto *line = new QWidget;
    line->setFixedHeight(1);
    // A plain QWidget paints no background of its own unless this is set; the Window colour below
    // would otherwise not show as a line.
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, QColor::fromRgba(DesktopColors::hairline));
    line->setPalette(palette);
    return line;
}

// One link of the help card: icon tile, text, and a chevron (or the open-in-new mark).
class HelpLink : public QAbstractButton
{
public:
    HelpLink(IconName glyph, DesktopTone tone, const QString &text, bool external, QWidget *parent = nullptr)
        : QAbstractButton(parent)
    {
        setObjectName(QStringLiteral("helpLink"));
        // The text sits in a child label and not in the button's own text property, so assistive
        // tools need the name set here.
        setAccessibleName(text);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        // Makes Qt repaint the link when the pointer enters or leaves, which paintEvent relies on
        // because it reads underMouse().
        setAttribute(Qt::WA_Hover);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(8, 8, 8, 8);
        row->setSpacing(12);
        row->addWidget(new DesktopIconBox(KitIcon(glyph), tone, 36));
        auto *label = new KitLabel(text, DesktopText::bodyStrong());
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(label, 1);
        auto *trailing = new QLabel;
        trailing->setTextFormat(Qt::PlainText);
        const IconName mark = external ? IconName::openInNew : IconName::chevronRight;
        trailing->setPixmap(KitIcon(mark).toQIcon(QColor::fromRgba(DesktopColors::mutedText), 18).pixmap(18, 18));
        trailing->setAccessibleName(external ? QStringLiteral("Opens in your browser") : QString());
        row->addWidget(trailing);
        // The children cover nearly the whole button, so they must let the mouse through for
        // clicks and hover to reach it. The search is recursive and has to run after the last
        // child is added to the row.
        for (QWidget *child : findChildren<QWidget *>())
            child->setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    QSize sizeHint() const override { return layout()->sizeHint(); }
    QSize minimumSizeHint() const override { return layout()->minimumSize(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // At rest nothing is painted and the card shows through. Keyboard focus gets the same fill
        // as hover, so the focused link can be seen; a pressed link gets its own fill.
        if (!underMouse() && !hasFocus() && !isDown())
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgba(isDown() ? DesktopColors::mutedFill : DesktopColors::backButtonFill));
        painter.drawRoundedRect(QRectF(rect()), 10, 10);
    }
};

} // namespace

namespace DesktopProfile {

QUrl refundPolicyUrl()
{
    // Starts from the API base to keep its scheme, host and port. Setting the path replaces the
    // whole old one, so a base ending in "/api" still gives "/refund-policy" at the root, and a
    // query or fragment of the base is dropped.
    QUrl url(ApiUrl::base());
    url.setPath(QStringLiteral("/refund-policy"));
    url.setQuery(QString());
    url.setFragment(QString());
    return url;
}

QStringList HelpCard::supportContacts()
{
    QString phone;
    QString email;
    // Without a registered CmsController the list is simply empty. The phone and the e-mail come
    // from two separate settings objects, and either can be absent while the other is there.
    if (ControllerRegistry::instance().isRegistered<CmsController>()) {
        CmsController *cms = ControllerRegistry::instance().find<CmsController>();
        if (cms->appDetails && cms->appDetails->data)
            phone = cms->appDetails->data->supportMobile.value_or(QString()).trimmed();
        if (cms->appData)
            email = cms->appData->supportEmail.trimmed();
    }
    QStringList contacts;
    // Blank entries are dropped, so position does not tell the kind: with no phone stored, the
    // e-mail is the first entry.
    for (const QString &contact : { phone, email }) {
        if (!contact.isEmpty())
            contacts << contact;
    }
    return contacts;
}

HelpCard::HelpCard(QWidget *parent)
    : DesktopDecoratedBox(desktopCard(), parent)
{
    setObjectName(QStringLiteral("profileHelpCard"));
    setAccessibleName(QStringLiteral("Help and policies"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 18, 20, 16);
    column->setSpacing(4);
    column->addWidget(
        new KitLabel(QStringLiteral("Help and policies"), DesktopText::cardTitle().withSize(16).withWeight(600)));
    column->addSpacing(8);

    auto *privacy = new HelpLink(IconName::privacyTip, DesktopTone::brand, QStringLiteral("Privacy policy"), false);
    // The card is the context object, so the connection ends with it. Without a Navigator the
    // click does nothing.
    connect(privacy, &QAbstractButton::clicked, this, [] {
        if (Navigator *navigator = Navigator::instance())
            navigator->push(new DesktopPolicyScreen(QStringLiteral("Privacy policy"), QStringLiteral("privacy-policy")),
                QStringLiteral("/DesktopPolicyScreen"));
    });
    auto *terms = new HelpLink(IconName::gavel, DesktopTone::review, QStringLiteral("Terms and conditions"), false);
    connect(terms, &QAbstractButton::clicked, this, [] {
        if (Navigator *navigator = Navigator::instance())
            navigator->push(
                new DesktopPolicyScreen(QStringLiteral("Terms and conditions"), QStringLiteral("terms-and-condition")),
                QStringLiteral("/DesktopPolicyScreen"));
    });
    auto *refund = new HelpLink(IconName::receiptLong, DesktopTone::warning, QStringLiteral("Refund policy"), true);
    connect(refund, &QAbstractButton::clicked, this, [] {
        if (!ExternalOpener::openUrl(refundPolicyUrl()))
            qDebug().noquote() << "[DesktopProfile] refund policy could not be opened";
    });
    for (QWidget *link :
        { static_cast<QWidget *>(privacy), static_cast<QWidget *>(terms), static_cast<QWidget *>(refund) })
        column->addWidget(link);

    // Stored before the early return, so contacts() and showsSupport() match what the card draws.
    // With no contacts the separator and its spacing are left out too.
    m_contacts = supportContacts();
    if (m_contacts.isEmpty())
        return;
    column->addSpacing(8);
    column->addWidget(hairline());
    column->addSpacing(12);
    auto *supportRow = new QHBoxLayout;
    supportRow->setContentsMargins(8, 0, 8, 0);
    supportRow->setSpacing(12);
    supportRow->addWidget(new DesktopIconBox(KitIcon(IconName::supportAgent), DesktopTone::success, 36));
    auto *lines = new QVBoxLayout;
    lines->setSpacing(2);
    lines->addWidget(new KitLabel(QStringLiteral("Need help? Contact support"), DesktopText::bodyStrong()));
    for (const QString &contact : std::as_const(m_contacts)) {
        auto *label = new QLabel(contact);
        // The contact is text from the app settings; QLabel's default would guess the format and
        // could render it as rich text.
        label->setTextFormat(Qt::PlainText);
        label->setObjectName(QStringLiteral("supportContact"));
        // Lets the student select and copy the number or address, with the mouse or from the
        // keyboard.
        label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        label->setFont(DesktopText::body().font());
        label->setAccessibleName(contact);
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, QColor::fromRgba(DesktopColors::bodyText));
        label->setPalette(palette);
        lines->addWidget(label);
    }
    supportRow->addLayout(lines, 1);
    // The row was made without a parent; adding it here gives its layout and widgets to the card,
    // which then owns them.
    column->addLayout(supportRow);
    column->addSpacing(4);
}

} // namespace DesktopProfile
