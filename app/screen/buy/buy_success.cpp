/*
 * Shows the result of a completed purchase and leads the student back into the app. The
 * constructor builds the whole page once, from the three texts it is given, and whether the type
 * is "Ebook" decides the wording, the icon and the list that the main button opens. Both buttons
 * leave through backToShell, which replaces the navigation stack, so the finished checkout is no
 * longer underneath. Nothing here contacts the backend.
 */
#include "app/screen/buy/buy_page.h"

#include "app/context/app_routes.h"
#include "app/context/package_routes.h"
#include "app/screen/common/home_style.h"
#include "app/screen/common/phone_pages.h"
#include "app/screen/paid_courses/catalogue_frame.h"
#include "app/screen/paid_courses/learn_widgets.h"
#include "app/screen/paid_courses/learn_widgets_tap.h"
#include "app/screen/paid_test_series_list/test_widgets_cards.h"
#include "app/screen/profile/account_widgets.h"
#include "app/theme/app_color.h"
#include "app/theme/phone_palette.h"
#include "app/widget/kit/kit_label.h"
#include "platform/navigation/navigator.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace {

const QColor kGreen = PhonePalette::success;
const QColor kGreenTint = PhonePalette::successTint;

// Stays fractional so that font sizes keep their decimals; the pixel sizes and margins below cast
// to int, which drops the fraction.
qreal scaled(qreal value)
{
    return value * learnScale();
}

// The large check in its light green circle.
class SuccessMark : public QWidget
{
public:
    SuccessMark()
    {
        setFixedSize(int(scaled(96)), int(scaled(96)));
        setAccessibleName(QStringLiteral("Purchase successful"));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor ground = kGreenTint;
        // Asked on each paint, so a repaint after a theme change picks the right ground. On dark
        // the pale tint gives way to the mark's own green at 20 percent opacity.
        if (AppColor::isDark(this)) {
            ground = kGreen;
            ground.setAlphaF(0.2);
        }
        painter.setPen(Qt::NoPen);
        painter.setBrush(ground);
        painter.drawEllipse(QRectF(rect()));
        // The icon is sized from the widget's width, so it keeps its proportion at every scale: a
        // width of 96 gives about 55.7.
        KitIcon(IconName::checkCircle, true).paint(painter, QRectF(rect()), width() * 0.58, kGreen);
    }
};

QWidget *idRow(const QString &label, const QString &value)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(int(scaled(12)));
    layout->addWidget(kitLabel(label, homeFont(500, AppColor::textSecondaryColor(), scaled(13.5))));
    auto *text = kitLabel(value, homeFont(700, AppColor::textPrimaryColor(), scaled(13.5)), 2);
    text->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The stretch gives the value all the width the label leaves, and the right alignment keeps
    // the ids of all rows on one edge.
    layout->addWidget(text, 1);
    // Label and value are joined so that a screen reader can announce the row as one phrase.
    row->setAccessibleName(label + QLatin1Char(' ') + value);
    return row;
}

// Clears the stack to the phone shell, then opens the named list over it when one is given.
void backToShell(const QString &listRoute, const QVariantMap &arguments = {})
{
    Navigator *navigator = Navigator::instance();
    // The shell is built before the stack is touched, so a failure leaves the student on this page
    // with its ids still readable.
    QWidget *shell = AppRoutes::build(QStringLiteral("Dashborad"));
    if (!navigator || !shell) {
        // The shell has no owner until the navigator takes it, so it is freed here when there is
        // no navigator; deleting null does nothing when the build itself failed.
        delete shell;
        qDebug().noquote() << "[BuySuccess] the shell cannot be opened";
        return;
    }
    navigator->replaceAll(shell, QStringLiteral("Dashborad"));
    if (listRoute.isEmpty())
        return;
    // Pushed after replaceAll, since the reverse order would clear the list away with the rest. If
    // the list cannot be built, the student simply stays on the shell.
    if (QWidget *list = AppRoutes::build(listRoute, arguments))
        navigator->push(list, listRoute);
}

} // namespace

BuySuccess::BuySuccess(const QString &paymentId_, const QString &orderId_, const QString &purchaseType_, QWidget *parent)
    : CatalogueFrame(parent)
    , paymentId(paymentId_)
    , orderId(orderId_)
    , purchaseType(purchaseType_)
{
    // Reads the member, already initialised from the underscored parameter. Any type other than
    // "Ebook" gets the course wording and the course purchases list.
    const bool ebook = purchaseType == QLatin1String("Ebook");
    setAccessibleName(QStringLiteral("Purchase successful"));
    setAppBar(new LearnAppBar(ebook ? QStringLiteral("Buy book") : QStringLiteral("Buy course"), std::nullopt, {}, {}, false));

    auto *list = new RefreshList(nullptr);
    list->setObjectName(QStringLiteral("BuySuccessList"));
    QVBoxLayout *column = list->column();
    const int pad = int(scaled(20));
    column->setContentsMargins(pad, int(scaled(32)), pad, pad);
    column->setSpacing(int(scaled(14)));
    column->addWidget(new SuccessMark, 0, Qt::AlignHCenter);
    auto *title = kitLabel(QStringLiteral("Purchase successful!"), homeFont(800, AppColor::textPrimaryColor(), scaled(21)));
    title->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    column->addWidget(title);
    auto *message = kitLabel(ebook ? QStringLiteral("Your e-book is now in your library. Open it any time from My Purchase.")
                                   : QStringLiteral("Your course is now in your library. Begin any time, at your own pace."),
        homeFont(500, AppColor::textSecondaryColor(), scaled(14), 1.45), 4);
    message->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    column->addWidget(message);
    column->addSpacing(int(scaled(6)));

    auto *card = new LearnCardBox;
    card->setObjectName(QStringLiteral("BuySuccessIds"));
    auto *rows = new QVBoxLayout(card);
    const int cardPad = int(scaled(16));
    rows->setContentsMargins(cardPad, cardPad, cardPad, cardPad);
    rows->setSpacing(int(scaled(12)));
    rows->addWidget(idRow(QStringLiteral("Order ID"), orderId));
    rows->addWidget(idRow(QStringLiteral("Payment ID"), paymentId));
    rows->addWidget(idRow(QStringLiteral("Type"), ebook ? QStringLiteral("E-book") : purchaseType));
    column->addWidget(card);
    column->addSpacing(int(scaled(10)));

    auto *primary = new TestCta(ebook ? QStringLiteral("Open my books") : QStringLiteral("Go to My Purchase"),
        [ebook] {
            if (ebook)
                backToShell(QStringLiteral("MyPurchasesEbook"));
            else
                backToShell(QStringLiteral("PurchasesCourse"), PurchasesCourseArguments { true }.toArguments());
        },
        KitIcon(ebook ? IconName::menuBook : IconName::playArrow), false, 50 * learnScale());
    primary->setObjectName(QStringLiteral("BuySuccessPrimary"));
    column->addWidget(primary);
    // An empty route makes backToShell stop once the shell is in place, with no list on top.
    auto *home = new NavyCta(QStringLiteral("Back to home"), [] { backToShell(QString()); }, {}, false, true);
    home->setObjectName(QStringLiteral("BuySuccessHome"));
    column->addWidget(home);
    // Takes up the spare height below the buttons, so a short page stays at the top on a tall
    // screen.
    list->addStretch();
    setBody(list);
}
