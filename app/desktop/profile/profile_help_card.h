#pragma once

#include "app/desktop/kit/desktop_card.h"

#include <QStringList>
#include <QUrl>

namespace DesktopProfile {

// The refund policy page on the backend's host, opened in the browser.
QUrl refundPolicyUrl();

// The "Help and policies" card: the privacy and terms pages, the refund policy in the browser and,
// when the app settings hold any, the support phone and e-mail.
class HelpCard : public DesktopDecoratedBox
{
    Q_OBJECT
public:
    explicit HelpCard(QWidget *parent = nullptr);

    // The support phone, then the support e-mail, each when the app settings hold it.
    static QStringList supportContacts();
    QStringList contacts() const { return m_contacts; }
    bool showsSupport() const { return !m_contacts.isEmpty(); }

private:
    QStringList m_contacts;
};

} // namespace DesktopProfile
