/*
 * Decides which place in the shell a purchase opens, and shows the dialog that sends the student
 * to the mobile app for anything else. A catalogue card is first turned into a purchase record, so
 * cards and real purchases can go through the same table of types. The dialog is handed to the
 * navigator, and its OK button closes it through the navigator as well.
 */
#include "purchase_routing.h"

#include "app/desktop/shell/components/desktop_screen_parts.h"
#include "app/desktop/kit/desktop_buttons.h"
#include "app/desktop/kit/desktop_dialog.h"
#include "app/desktop/kit/desktop_indicators.h"
#include "app/desktop/kit/desktop_theme.h"
#include "app/widget/kit/kit_icon.h"
#include "app/widget/kit/label.h"
#include "platform/navigation/navigator.h"
#include "platform/navigation/scaffold_messenger.h"

#include <QDebug>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace DesktopPurchaseRouting {

// Fields not set here keep the model's defaults. The given type decides the later routing, so it
// should be one of the constants in this namespace.
PurchasesModel purchaseFromPackage(const VideoPackageList &package, const QString &purchaseType)
{
    PurchasesModel purchase;
    purchase.test_video_id = package.id;
    purchase.purchase_type = purchaseType;
    purchase.title = package.title;
    purchase.image = package.image;
    purchase.description = package.desc;
    purchase.short_desc = package.shortDesc;
    purchase.total_assign_video = package.totalAssignVideo;
    purchase.total_assign_pdf = package.totalPdf;
    return purchase;
}

QString mobilePurchaseNoticeBody(const std::optional<QString> &title)
{
    const QString trimmed = title.value_or(QString()).trimmed();
    // A title of "  Algebra " is trimmed and put in quotes, so the body starts with "Algebra" is
    // not on your account yet.
    const QString lead
        = trimmed.isEmpty() ? QStringLiteral("This course") : QLatin1Char('"') + trimmed + QLatin1Char('"');
    return lead
        + QStringLiteral(" is not on your account yet.\n\nPurchases are made in the Kestovar mobile app. After you buy "
                         "it there, sign in here with the same account and it opens automatically.");
}

Target targetOfPurchase(const PurchasesModel &purchase)
{
    // An absent type matches none of the kinds and ends at mobileAppSnack, as does an unknown or
    // differently cased one such as "ebook".
    const QString type = purchase.purchase_type.value_or(QString());
    if (type == videoPackage || type == testBatch)
        return Target::courseDetail;
    if (type == testPackage)
        return Target::testDetail;
    if (type == ebook)
        return Target::ebooksPage;
    return Target::mobileAppSnack;
}

} // namespace DesktopPurchaseRouting

void showMobilePurchaseNotice(const std::optional<QString> &title)
{
    const QString body = DesktopPurchaseRouting::mobilePurchaseNoticeBody(title);
    // Checked before any widget is made, so the early return leaves no parentless dialog behind.
    Navigator *navigator = Navigator::instance();
    if (!navigator) {
        qDebug().noquote() << "[DesktopNotice]" << body;
        return;
    }
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    column->addWidget(new DesktopIconBox(KitIcon(IconName::smartphone), DesktopTone::highlight, 52), 0, Qt::AlignLeft);
    auto *text = new KitLabel(body, DesktopTheme::dialogContent());
    text->setObjectName(QStringLiteral("mobilePurchaseNoticeBody"));
    text->setMaxLines(12);
    text->setFixedWidth(420);
    column->addWidget(text);
    auto *ok = DesktopButtons::make(QStringLiteral("OK"), DesktopButtonStyle::themed(DesktopButtonKind::filled));
    ok->setObjectName(QStringLiteral("mobilePurchaseNoticeOk"));
    ok->setAccessibleName(QStringLiteral("OK"));
    auto *dialog = new DesktopDialogPanel(QStringLiteral("Buy in the Kestovar app"), content, { ok });
    dialog->setObjectName(QStringLiteral("mobilePurchaseNotice"));
    // Becomes null once the dialog is destroyed. The click looks up the navigator afresh and
    // checks both, so it never closes through a stale pointer.
    QPointer<DesktopDialogPanel> guard(dialog);
    QObject::connect(ok, &QPushButton::clicked, dialog, [guard] {
        if (Navigator *nav = Navigator::instance(); nav && guard)
            nav->closeDialog(guard);
    });
    navigator->openDialog(dialog, DialogOptions {}, QStringLiteral("mobilePurchaseNotice"));
}
