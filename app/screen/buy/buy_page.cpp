/*
 * Shows the checkout for one item and takes it from coupon to order, gateway, verification and the
 * page of what was bought. The sections are built once; _refresh then writes the current price and
 * coupon state into them, after local changes and whenever the payment controller reports one.
 * Paying first asks for an order, then opens the gateway, whose callbacks lead to verification or
 * to the failure dialog. The coupon amount, order ids and free-checkout flag live in the shared
 * payment controller. Each step that resumes after a wait must check that the page still exists
 * before touching it.
 */
#include "app/screen/buy/buy_page.h"

#include "app/context/app_routes.h"
#include "app/controller/cmscontroller.h"
#include "app/controller/homecontroller/usercontroller.h"
#include "app/controller/paymentgatway_controller.h"
#include "app/controller/purchase_video_controller.h"
#include "app/models/other/appdetailsmodel.h"
#include "app/models/purchase/purchasesmodel.h"
#include "app/restapi/api_services.h"
#include "app/screen/buy/buy_dialogs.h"
#include "app/screen/buy/buy_rules.h"
#include "app/screen/common/home_style.h"
#include "app/screen/common/phone_pages.h"
#include "app/screen/common/phone_routes.h"
#include "app/screen/paid_courses/catalogue_frame.h"
#include "app/screen/paid_courses/details_courses.h"
#include "app/screen/paid_courses/learn_widgets.h"
#include "app/screen/paid_courses/learn_widgets_catalogue.h"
#include "app/screen/paid_courses/learn_widgets_tap.h"
#include "app/screen/profile/account_list_widgets.h"
#include "app/screen/profile/account_widgets.h"
#include "app/theme/app_color.h"
#include "app/theme/phone_palette.h"
#include "app/widget/kit/kit_label.h"
#include "app/widget/kit/tap_area.h"
#include "app/widget/kit/paint.h"
#include "app/widget/kit/wrap_layout.h"
#include "platform/json/json.h"
#include "platform/state/controller_registry.h"
#include "platform/navigation/navigator.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace {

const QColor kGreen = LearnColors::green;
const QColor kRed = PhonePalette::failure;
const QColor kIndigoTint = PhonePalette::brandTint;
constexpr std::chrono::milliseconds kNoticeDuration { 4000 };
constexpr std::chrono::milliseconds kWalletDuration { 3000 };

// Gives null for a controller that is not registered, which is why the page tests each of its
// controllers before use.
template <typename T> T *registered()
{
    ControllerRegistry &registry = ControllerRegistry::instance();
    return registry.isRegistered<T>() ? registry.find<T>() : nullptr;
}

qreal scaled(qreal value)
{
    return value * learnScale();
}

// A text struck through (the pay bar's reference price).
class StruckText : public QWidget
{
public:
    StruckText(const QString &text, const KitTextStyle &style)
        : m_text(text)
        , m_font(style.font())
        , m_color(style.color)
    {
        m_font.setStrikeOut(true);
        setAccessibleName(text);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override
    {
        const QFontMetricsF metrics(m_font);
        // Both sizes are rounded up so the text is not clipped, with one spare pixel in width: an
        // advance of 41.2 gives a width of 43.
        return QSize(int(std::ceil(metrics.horizontalAdvance(m_text))) + 1, int(std::ceil(metrics.height())));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setFont(m_font);
        painter.setPen(m_color);
        painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, m_text);
    }

private:
    QString m_text;
    QFont m_font;
    QColor m_color;
};

// Puts a padded vertical layout on the given widget and returns that same widget. Callers that
// need to add rows receive the layout through layoutOut.
QWidget *column(QWidget *parent, int spacing, QVBoxLayout **layoutOut = nullptr)
{
    auto *layout = new QVBoxLayout(parent);
    const int pad = int(scaled(16));
    layout->setContentsMargins(pad, pad, pad, pad);
    layout->setSpacing(spacing);
    if (layoutOut)
        *layoutOut = layout;
    return parent;
}

// A label on the left and its value on the right.
QWidget *priceRow(const QString &label, const QString &value, const KitTextStyle &labelStyle, const KitTextStyle &valueStyle)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(int(scaled(8)));
    layout->addWidget(kitLabel(label, labelStyle, 2), 1);
    auto *valueLabel = kitLabel(value, valueStyle);
    valueLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(valueLabel, 0, Qt::AlignRight);
    // Label and value are joined into one name, so a screen reader can read the row as a whole,
    // such as "You pay" followed by the amount.
    row->setAccessibleName(label + QLatin1Char(' ') + value);
    return row;
}

// A small green icon with a caption on a rounded ground; not tappable.
class TrustPill : public QWidget
{
public:
    TrustPill(IconName icon, const QString &caption)
    {
        setAccessibleName(caption);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(int(scaled(8)), int(scaled(5)), int(scaled(10)), int(scaled(5)));
        row->setSpacing(int(scaled(4)));
        row->addWidget(LearnParts::glyph(KitIcon(icon), int(scaled(14)), int(scaled(14)), LearnColors::green));
        row->addWidget(kitLabel(caption, homeFont(600, AppColor::textSecondaryColor(), scaled(11))));
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        KitDecoration ground;
        ground.fill = AppColor::surfaceColor(this);
        // Half the height as radius gives fully round ends whatever the scale.
        ground.radius = height() / 2.0;
        ground.borderColor = AppColor::borderColor(this);
        ground.borderWidth = 1;
        kitPaintDecoration(painter, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), ground, false);
    }
};

} // namespace

BuyPage::BuyPage(const Item &item_, QWidget *parent)
    : CatalogueFrame(parent)
    , item(item_)
    , _couponController(new QLineEdit)
    , _gateway(PaymentGateway::create())
    , m_payment(registered<PaymentGatWayController>())
    , m_cms(registered<CmsController>())
    , m_user(registered<UserController>())
    , m_purchases(registered<PurchaseVideoController>())
{
    setAccessibleName(QStringLiteral("Checkout"));
    setAppBar(new LearnAppBar(QStringLiteral("Checkout"), QStringLiteral("Secure payment")));

    // The gateway may report back after the page is gone. Each callback therefore holds a guarded
    // pointer and drops the event when the page no longer exists.
    QPointer<BuyPage> self(this);
    _gateway->onSuccess([self](const PaymentGateway::Success &event) {
        if (self)
            self->_handlePaymentSuccess(event);
    });
    _gateway->onFailure([self](const PaymentGateway::Failure &event) {
        if (self)
            self->_handlePaymentError(event);
    });
    _gateway->onExternalWallet([self](const PaymentGateway::ExternalWallet &event) {
        if (self)
            self->_handleExternalWallet(event);
    });
    // Starts loading the app settings early, because initiatePayment reads the gateway key from
    // them and refuses to open the gateway while the key is absent.
    if (m_cms)
        m_cms->fetchAppSetting();

    auto *list = new RefreshList(nullptr);
    list->setObjectName(QStringLiteral("BuyPageList"));
    list->column()->setContentsMargins(int(scaled(16)), int(scaled(16)), int(scaled(16)), int(scaled(24)));
    list->column()->setSpacing(int(scaled(14)));
    list->addItem(_buildOrderSummary());
    // This holder keeps the price card's place in the list, while _refresh swaps the card inside
    // it.
    auto *priceHolder = new QWidget;
    m_priceSlot = new QVBoxLayout(priceHolder);
    m_priceSlot->setContentsMargins(0, 0, 0, 0);
    list->addItem(priceHolder);
    list->addItem(_buildCouponSection());
    list->addItem(_buildTrustBar());
    list->addStretch();
    setBody(list);
    setFooter(_buildStickyPayBar());
    // Connected only after all sections are built, since _refresh writes to their labels and
    // buttons without null checks. The direct call below fills in the texts for the first time, as
    // several labels and the pay button are created empty.
    if (m_payment)
        connect(m_payment, &Controller::changed, this, &BuyPage::_refresh);
    _refresh();
}

BuyPage::~BuyPage()
{
    if (_gateway)
        _gateway->clear();
}

// Works out the amount for both the gateway options and the failure report, so the two agree. The
// coupon amount is passed together with _couponApplied, because the controller's number alone does
// not say whether this page has a coupon in force.
double BuyPage::_effectivePrice() const
{
    return BuyRules::effectivePrice(
        item.price, item.offerPrice, _couponApplied, m_payment ? m_payment->couponAmount : 0);
}

// Asks whether the navigator holds the page, not whether it is on top: initiatePayment calls this
// while its own progress dialog still lies over the page.
bool BuyPage::_isShown() const
{
    Navigator *navigator = Navigator::instance();
    return navigator && navigator->contains(this);
}

// ---- Sections ----

QWidget *BuyPage::_buildOrderSummary()
{
    auto *card = new LearnCardBox;
    card->setObjectName(QStringLiteral("BuyOrderSummary"));
    auto *row = new QHBoxLayout(card);
    const int pad = int(scaled(14));
    row->setContentsMargins(pad, pad, pad, pad);
    row->setSpacing(int(scaled(12)));

    // The glyph is handed to the image as its fallback, for an item whose picture cannot be shown.
    auto *fallback = LearnParts::glyph(KitIcon(IconName::school), int(scaled(40)), int(scaled(30)), LearnColors::navyAction);
    HomeImage *thumbnail = homeImage(item.image, fallback);
    thumbnail->setFixedSize(int(scaled(104)), int(scaled(68)));
    thumbnail->setAccessibleName(item.description);
    row->addWidget(thumbnail, 0, Qt::AlignTop);

    auto *details = new QVBoxLayout;
    details->setSpacing(int(scaled(6)));
    details->addWidget(kitLabel(item.description, homeFont(700, AppColor::textPrimaryColor(), scaled(14.5), 1.3), 2));
    details->addWidget(learnTag(BuyRules::kindLabel(item.purchaseType), kIndigoTint, LearnColors::navyAction), 0, Qt::AlignLeft);
    details->addWidget(new LearnPriceLine(item.price, item.offerPrice, true, false), 0, Qt::AlignLeft);
    details->addStretch();
    row->addLayout(details, 1);
    return card;
}

// Computes the figures afresh on each call and builds a new card from them, so a card never has to
// be updated in place. _refresh uses the same breakdown for the pay bar, which keeps both amounts
// equal.
QWidget *BuyPage::_buildPriceBreakdown()
{
    const BuyRules::Breakdown b = BuyRules::breakdown(
        item.price, item.offerPrice, _couponApplied, m_payment ? m_payment->couponAmount : 0);
    auto *card = new LearnCardBox;
    card->setObjectName(QStringLiteral("BuyPriceDetails"));
    QVBoxLayout *layout = nullptr;
    column(card, int(scaled(10)), &layout);
    const KitTextStyle label = homeFont(500, AppColor::textSecondaryColor(), scaled(13.5));
    const KitTextStyle value = homeFont(600, AppColor::textPrimaryColor(), scaled(13.5));
    const KitTextStyle saving = value.withColor(kGreen);

    layout->addWidget(kitLabel(QStringLiteral("PRICE DETAILS"), homeFont(700, AppColor::textMutedColor(), scaled(12), 1.2)));
    // With no list price above 0, the offer price is shown as the item's price. A price of 0 with
    // an offer of 499 thus gives a first row of 499 and not 0.
    const QString kindPrice = LearnPriceLine::rupees(b.list > 0 ? item.price : item.offerPrice);
    layout->addWidget(priceRow(BuyRules::kindLabel(item.purchaseType) + QStringLiteral(" price"), kindPrice, label, value));
    // The row shows the list price less the offer: 1000 and 800 give a discount of 200. The
    // percentage comes from the breakdown and is not worked out here.
    if (b.hasDiscount) {
        layout->addWidget(priceRow(QStringLiteral("Discount (%1%)").arg(b.discountPercent),
            QStringLiteral("\u2212 ") + BuyRules::money(b.list - b.offer), label, saving));
    }
    // An applied coupon that saves nothing gets no row, so the card does not show a deduction of
    // 0.
    if (_couponApplied && b.couponSaving > 0) {
        layout->addWidget(priceRow(QStringLiteral("Coupon ") + _appliedCoupon,
            QStringLiteral("\u2212 ") + BuyRules::money(b.couponSaving), label, saving));
    }
    layout->addWidget(new DashedDivider);
    const KitTextStyle bold = homeFont(800, AppColor::textPrimaryColor(), scaled(15));
    layout->addWidget(priceRow(QStringLiteral("You pay"), b.free ? QStringLiteral("Free") : BuyRules::money(b.pay), bold,
        b.free ? bold.withColor(kGreen) : bold));
    return card;
}

// Creates the widgets for all three states at once: closed, open for entry, and applied. Which of
// them are visible is decided in _refresh from _couponApplied and _couponExpanded, so a new part
// needs its visibility set there too.
QWidget *BuyPage::_buildCouponSection()
{
    auto *card = new LearnCardBox;
    card->setObjectName(QStringLiteral("BuyCoupon"));
    QVBoxLayout *layout = nullptr;
    column(card, int(scaled(12)), &layout);

    auto *header = new TapArea([this] { _toggleCoupon(); });
    header->setObjectName(QStringLiteral("BuyCouponHeader"));
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 0, 0, 0);
    headerRow->setSpacing(int(scaled(10)));
    headerRow->addWidget(LearnParts::glyph(KitIcon(IconName::cardGiftcard), int(scaled(22)), int(scaled(22)), LearnColors::navyAction));
    m_couponTitle = kitLabel(QString(), homeFont(700, AppColor::textPrimaryColor(), scaled(14)));
    headerRow->addWidget(m_couponTitle, 1);
    auto *remove = new LearnMiniButton({}, QStringLiteral("Remove"), Qt::transparent, kRed, Qt::transparent,
        int(scaled(30)), [this] { removeCoupon(); });
    m_couponRemove = remove;
    headerRow->addWidget(remove);
    m_couponChevronUp = LearnParts::glyph(KitIcon(IconName::expandLess), int(scaled(24)), int(scaled(24)), AppColor::textMutedColor());
    m_couponChevronDown = LearnParts::glyph(KitIcon(IconName::expandMore), int(scaled(24)), int(scaled(24)), AppColor::textMutedColor());
    headerRow->addWidget(m_couponChevronUp);
    headerRow->addWidget(m_couponChevronDown);
    layout->addWidget(header);

    m_couponAppliedRow = new QWidget;
    auto *appliedRow = new QHBoxLayout(m_couponAppliedRow);
    appliedRow->setContentsMargins(0, 0, 0, 0);
    appliedRow->setSpacing(int(scaled(8)));
    appliedRow->addWidget(LearnParts::glyph(KitIcon(IconName::checkCircle, true), int(scaled(20)), int(scaled(20)), kGreen), 0, Qt::AlignTop);
    m_couponAppliedText = kitLabel(QString(), homeFont(600, kGreen, scaled(13)), 2);
    appliedRow->addWidget(m_couponAppliedText, 1);
    layout->addWidget(m_couponAppliedRow);

    m_couponEntry = new QWidget;
    auto *entryRow = new QHBoxLayout(m_couponEntry);
    entryRow->setContentsMargins(0, 0, 0, 0);
    entryRow->setSpacing(int(scaled(10)));
    _couponController->setObjectName(QStringLiteral("BuyCouponField"));
    _couponController->setAccessibleName(QStringLiteral("Enter coupon code"));
    _couponController->setPlaceholderText(QStringLiteral("Enter coupon code"));
    // This is a hint to the on-screen keyboard and converts nothing: the code is sent with the
    // letter case the student typed.
    _couponController->setInputMethodHints(Qt::ImhPreferUppercase);
    _couponController->setStyleSheet(QStringLiteral("border: none; background: transparent; padding: 0;"));
    auto *field = new AccountInputField(
        _couponController, accountInput(this, QStringLiteral("Enter coupon code"), false, KitIcon(IconName::bookmark)));
    // Starts from the editor's current font so that only the letter spacing changes.
    QFont font = _couponController->font();
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
    _couponController->setFont(font);
    entryRow->addWidget(field, 1);
    auto *apply = new LearnMiniButton({}, QStringLiteral("Apply"), LearnColors::navy, Qt::white, LearnColors::navy,
        int(scaled(48)), [this] {
            // Spaces around the code are dropped, and a blank field sends no request.
            const QString code = _couponController->text().trimmed();
            if (!code.isEmpty())
                applyCoupon(code);
        });
    apply->setObjectName(QStringLiteral("BuyCouponApply"));
    entryRow->addWidget(apply);
    // The Return key goes through the button's click, so the trimming and the check for an empty
    // code apply to both ways of applying.
    connect(_couponController, &QLineEdit::returnPressed, apply, &QAbstractButton::click);
    layout->addWidget(m_couponEntry);
    return card;
}

QWidget *BuyPage::_buildTrustBar()
{
    auto *bar = new QWidget;
    bar->setObjectName(QStringLiteral("BuyTrustBar"));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    // A stretch on each side of the pills keeps them centred in the bar.
    row->addStretch();
    row->addWidget(KitWrapLayout::wrapping({ new TrustPill(IconName::lock, QStringLiteral("Razorpay secured")),
                       new TrustPill(IconName::shield, QStringLiteral("100% safe")),
                       new TrustPill(IconName::receiptLong, QStringLiteral("Instant access")) },
                       int(scaled(6))));
    row->addStretch();
    return bar;
}

namespace {

// The fixed bar under the list: what is paid and the pay button.
class PayBar : public QWidget
{
public:
    PayBar()
    {
        setObjectName(QStringLiteral("BuyPayBar"));
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), AppColor::surfaceColor(this));
        // Painted after the ground, which would otherwise cover this 1-pixel line along the top
        // edge.
        painter.fillRect(QRect(0, 0, width(), 1), AppColor::borderColor(this));
    }
};

} // namespace

QWidget *BuyPage::_buildStickyPayBar()
{
    auto *bar = new PayBar;
    auto *row = new QHBoxLayout(bar);
    const int pad = int(scaled(16));
    row->setContentsMargins(pad, int(scaled(12)), pad, int(scaled(12)));
    row->setSpacing(int(scaled(12)));
    auto *left = new QVBoxLayout;
    left->setSpacing(int(scaled(2)));
    left->addWidget(kitLabel(QStringLiteral("You pay"), homeFont(500, AppColor::textMutedColor(), scaled(12))));
    auto *amountRow = new QHBoxLayout;
    amountRow->setSpacing(int(scaled(8)));
    m_payAmount = kitLabel(QString(), homeFont(800, AppColor::textPrimaryColor(), scaled(20), 1.2));
    m_payAmount->setObjectName(QStringLiteral("BuyPayAmount"));
    amountRow->addWidget(m_payAmount);
    // An empty holder for the struck-through price. _refresh finds it by its object name, so the
    // name here and the one there must match.
    auto *struckHolder = new QWidget;
    struckHolder->setObjectName(QStringLiteral("BuyPayStruck"));
    auto *struckLayout = new QHBoxLayout(struckHolder);
    struckLayout->setContentsMargins(0, 0, 0, 0);
    amountRow->addWidget(struckHolder, 0, Qt::AlignVCenter);
    amountRow->addStretch();
    left->addLayout(amountRow);
    row->addLayout(left, 1);
    m_payStruck = nullptr;
    // The button starts without a caption, because what it says depends on the amount; _refresh
    // sets it.
    auto *pay = new LearnMiniButton(KitIcon(IconName::lock), QString(), LearnColors::accent, LearnColors::accentInk,
        LearnColors::accent, int(scaled(50)), [this] { initiatePayment(); });
    pay->setObjectName(QStringLiteral("BuyPayButton"));
    m_payButton = pay;
    row->addWidget(pay, 0, Qt::AlignVCenter);
    return bar;
}

void BuyPage::_refresh()
{
    // The price card is drawn anew: it holds nothing the student interacts with.
    if (m_priceCard) {
        // deleteLater removes the old card only when control returns to the event loop. Hiding it
        // first keeps it from taking up room beside the new card until then.
        m_priceCard->hide();
        m_priceCard->deleteLater();
    }
    m_priceCard = _buildPriceBreakdown();
    m_priceSlot->addWidget(m_priceCard);

    const qint64 couponAmount = m_payment ? m_payment->couponAmount : 0;
    m_couponTitle->setText(_couponApplied ? QStringLiteral("Coupon applied") : QStringLiteral("Have a coupon code?"));
    m_couponRemove->setVisible(_couponApplied);
    // At most one chevron is visible, and neither with a coupon applied: the section cannot be
    // folded then and Remove takes their place.
    m_couponChevronUp->setVisible(!_couponApplied && _couponExpanded);
    m_couponChevronDown->setVisible(!_couponApplied && !_couponExpanded);
    m_couponAppliedRow->setVisible(_couponApplied);
    if (_couponApplied) {
        // The controller's couponAmount is treated as the price left after the coupon, not as the
        // sum taken off. With an offer of 500 and a couponAmount of 400, the text says the student
        // saves 100.
        const double offer = BuyRules::offerAmount(item.price, item.offerPrice);
        m_couponAppliedText->setText(QStringLiteral("\"") + _appliedCoupon + QStringLiteral("\" applied \u00b7 you save ")
            + BuyRules::money(offer - double(couponAmount)));
    }
    m_couponEntry->setVisible(!_couponApplied && _couponExpanded);

    const BuyRules::Breakdown b = BuyRules::breakdown(item.price, item.offerPrice, _couponApplied, couponAmount);
    m_payAmount->setText(b.free ? QStringLiteral("Free") : BuyRules::money(b.pay));
    m_payAmount->setTextStyle(homeFont(800, b.free ? kGreen : AppColor::textPrimaryColor(), scaled(20), 1.2));
    m_payAmount->setAccessibleName(m_payAmount->text());
    QWidget *struckHolder = findChild<QWidget *>(QStringLiteral("BuyPayStruck"));
    if (m_payStruck) {
        m_payStruck->deleteLater();
        m_payStruck = nullptr;
    }
    // The struck price is the one the student no longer pays. A list price of 1000 with an offer
    // of 800 strikes 1000, with or without a coupon; when there is no discount but a coupon is
    // applied, the offer price is struck. With neither, the holder stays empty.
    if (struckHolder && (b.hasDiscount || _couponApplied)) {
        auto *struck = new StruckText(LearnPriceLine::rupees(b.hasDiscount ? item.price : item.offerPrice),
            homeFont(500, AppColor::textMutedColor(), scaled(13)));
        struckHolder->layout()->addWidget(struck);
        m_payStruck = struck;
    }
    const QString label = b.free ? QStringLiteral("Complete enrollment") : QStringLiteral("Pay ") + BuyRules::money(b.pay);
    m_payButton->setText(label);
    m_payButton->setAccessibleName(label);
    // The caption's length changes between paying and enrolling for free, so the layout is told to
    // ask for the button's size again before the repaint.
    m_payButton->updateGeometry();
    m_payButton->update();
}

// The header does nothing while a coupon is applied; removeCoupon is then the way back to the
// entry field.
void BuyPage::_toggleCoupon()
{
    if (_couponApplied)
        return;
    _couponExpanded = !_couponExpanded;
    _refresh();
}

// ---- Coupon ----

QCoro::Task<> BuyPage::applyCoupon(QString code)
{
    // While one request is under way, further taps on Apply or presses of Return are ignored, so
    // two replies cannot compete for the same coupon state.
    if (m_applying || !m_payment)
        co_return;
    m_applying = true;
    // The page and the controller can each be destroyed during the wait, so both are held by
    // guarded pointers and tested separately afterwards.
    QPointer<BuyPage> self(this);
    QPointer<PaymentGatWayController> payment = m_payment;
    // Tasks are made before they are awaited: temporaries inside a co_await expression are not safe here.
    auto applying = payment->fetchCouponApply(code, item.offerPrice, item.linkId, item.purchaseType);
    co_await std::move(applying);
    if (!self)
        co_return;
    // Cleared after the test of self, since it writes to the page, but before the other exits. If
    // one of those returned with the flag still set, no further code could be applied on this
    // page.
    m_applying = false;
    if (!payment || !_isShown())
        co_return;
    // A message from the controller counts as a refusal: it is shown as it came and the page's
    // coupon state stays unchanged.
    if (!payment->couponMessage.isEmpty()) {
        PhonePages::snackBar(payment->couponMessage, kRed, {}, {}, kNoticeDuration);
        co_return;
    }
    // An amount of 0 is accepted, as it means the coupon takes off the whole offer price. A
    // negative amount leaves the page as it was.
    if (payment->couponAmount >= 0) {
        _couponApplied = true;
        // Keeps the code that was sent, not what the field holds now, since the student may have
        // typed on during the wait.
        _appliedCoupon = code;
        _refresh();
        PhonePages::snackBar(QStringLiteral("Coupon applied successfully"), kGreen, {}, {}, kNoticeDuration);
    }
}

// Resets page and controller together, because _refresh and initiatePayment read the controller's
// values as well as the page's own. The entry field is left open and empty for another code.
void BuyPage::removeCoupon()
{
    _couponApplied = false;
    _appliedCoupon.clear();
    _couponController->clear();
    _couponExpanded = true;
    if (m_payment) {
        m_payment->couponAmount = 0;
        m_payment->isFreeCheckout = false;
    }
    _refresh();
}

// ---- Paying ----

QCoro::Task<> BuyPage::initiatePayment()
{
    if (!m_payment)
        co_return;
    QPointer<BuyPage> self(this);
    // The reply of the order request is read from the controller's fields after the wait, so the
    // controller needs a guard of its own beside the page's.
    QPointer<PaymentGatWayController> payment = m_payment;
    QPointer<QWidget> progress = BuyDialogs::openProgress(QStringLiteral("Initializing Payment..."));
    // The order carries the applied coupon only: a code typed and never applied is not honoured.
    auto ordering = payment->paymentGet(item.linkId, item.purchaseType, _appliedCoupon, item.offerPrice);
    co_await std::move(ordering);
    // If the student has left in the meantime, no gateway is opened. The dialog lies over the root
    // view and not inside the page, so it must be closed here as well.
    if (!self || !payment || !_isShown()) {
        BuyDialogs::closeProgress(progress);
        co_return;
    }
    // Each link of the settings can be absent, for example while they are still loading; any gap
    // gives an empty key, which is reported below.
    const std::optional<QString> key = m_cms && m_cms->appDetails && m_cms->appDetails->data
        ? m_cms->appDetails->data->razorpayKey
        : std::nullopt;
    // The dialog stays until the gateway's page is drawn (or fails to open): a reader always has it.
    if (payment->isFreeCheckout || payment->razorPayOrderId.isEmpty() || !key)
        BuyDialogs::closeProgress(progress);

    // Tested before the order id and the key: a coupon that covers everything needs no gateway, so
    // neither is required. The ids for the next page come from the controller, as there is no
    // gateway event to supply them.
    if (payment->isFreeCheckout) {
        PhonePages::snackBar(QStringLiteral("Coupon applied. Access unlocked successfully."), kGreen, {}, {}, kNoticeDuration);
        _refreshPurchasesAndOpenCourse(payment->orderId, payment->paymentId);
        co_return;
    }
    if (payment->razorPayOrderId.isEmpty()) {
        PhonePages::snackBar(QStringLiteral("Payment order id is empty"), kRed, {}, {}, kNoticeDuration);
        co_return;
    }
    if (!key) {
        PhonePages::snackBar(QStringLiteral("Razorpay key is empty"), kRed, {}, {}, kNoticeDuration);
        co_return;
    }
    const std::optional<Profile> profile = m_user ? m_user->userProfile.value() : std::nullopt;
    // Built only now, because the options need the order id from the reply as well as the amount
    // with the coupon taken into account.
    Json options = BuyRules::checkoutOptions(
        *key, _effectivePrice(), item.purchaseType, payment->razorPayOrderId, item.description, profile);
    try {
        // The task starts running at this call and not at the co_await, so the gateway's page can
        // already be pushed when the next line raises the progress dialog over it.
        auto opening = _gateway->open(std::move(options));
        // Opening pushed the gateway's page, which loads under the dialog.
        progress = BuyDialogs::keepProgressOnTop(progress, QStringLiteral("Initializing Payment..."));
        co_await std::move(opening);
        BuyDialogs::closeProgress(progress);
    } catch (const std::exception &error) {
        // The dialog is closed before the test of self, so it also goes away when the page was
        // destroyed while the gateway was opening.
        BuyDialogs::closeProgress(progress);
        if (!self)
            co_return;
        qDebug().noquote() << "[BuyPage] checkout not opened:" << error.what();
        if (_isShown())
            PhonePages::snackBar(QStringLiteral("Payment initialization failed"), kRed, {}, {}, kNoticeDuration);
    }
}

// The returned task is dropped on purpose of the callback's form: the coroutine carries on by
// itself, with its own copy of the event.
void BuyPage::_handlePaymentSuccess(const PaymentGateway::Success &event)
{
    _verifyAndOpenSuccess(event);
}

QCoro::Task<> BuyPage::_verifyAndOpenSuccess(PaymentGateway::Success event)
{
    // All three values are dereferenced for the request below, so an event that lacks one stops
    // here, before any dialog is opened.
    if (!event.paymentId || !event.orderId || !event.signature) {
        _showVerificationError(QStringLiteral("Payment response was incomplete. Please contact support."));
        co_return;
    }
    // A differing order id is only logged. The check goes on with the ids from the event, which
    // belong to the payment that was made.
    if (m_payment && *event.orderId != m_payment->razorPayOrderId) {
        qDebug().noquote() << "[BuyPage] paid order" << *event.orderId << "is not the generated order"
                           << m_payment->razorPayOrderId;
    }
    QPointer<BuyPage> self(this);
    QPointer<QWidget> progress = BuyDialogs::openProgress(QStringLiteral("Verifying Payment..."));
    try {
        auto verifying = ApiServices::verifyPayment(*event.orderId, *event.paymentId, *event.signature);
        const EnvelopeReply reply = co_await std::move(verifying);
        // Closed before the page is tested, because the dialog does not depend on the page and
        // would otherwise stay over whatever is shown next.
        BuyDialogs::closeProgress(progress);
        if (!self)
            co_return;
        // The result is read in a fixed order: verified opens the purchase, unanswered offers
        // another check, and what remains is a refusal, shown with its own message or a general
        // one.
        const BuyRules::PaymentCheck check = BuyRules::readPaymentCheck(reply);
        if (check.verified) {
            _refreshPurchasesAndOpenCourse(*event.orderId, *event.paymentId);
            co_return;
        }
        // No answer of the academy's (no connection, a web page, a server error): the payment may well
        // have gone through, so it is neither opened nor called failed; the student can ask again.
        if (check.unanswered) {
            _showVerificationPending(event);
            co_return;
        }
        const QString &message = check.message;
        _showVerificationError(message.isEmpty() ? QStringLiteral("Payment verification failed.") : message);
    } catch (const std::exception &) {
        BuyDialogs::closeProgress(progress);
        if (self)
            _showVerificationError(QStringLiteral("Payment verification failed. Please contact support."));
    }
}

void BuyPage::_showVerificationPending(const PaymentGateway::Success &event)
{
    if (!_isShown())
        return;
    QPointer<BuyPage> self(this);
    // The event is copied into the action, so "Check again" sends the same three values once more.
    // If that attempt stays unanswered too, this dialog opens again, and the student can repeat it
    // as often as needed.
    BuyDialogs::openVerificationPending(event.orderId.value_or(QString()), [self, event] {
        if (self)
            auto verifying = self->_verifyAndOpenSuccess(event);
    });
}

void BuyPage::_showVerificationError(const QString &text)
{
    if (_isShown())
        PhonePages::snackBar(text, kRed, {}, {}, kNoticeDuration);
}

void BuyPage::_handlePaymentError(const PaymentGateway::Failure &event)
{
    // The report is not awaited, so the dialog does not wait for the network. The coroutine reads
    // the order id and amount before it first suspends, which is before a Retry could replace
    // them.
    _reportPaymentFailure(event);
    // A message that is absent or holds nothing but spaces is replaced by the general text, so the
    // dialog is never blank.
    const QString message = event.message.value_or(QString()).trimmed();
    _showPaymentFailedDialog(message.isEmpty()
            ? QStringLiteral("Your payment could not be processed. Please try again or use another payment method.")
            : message);
}

void BuyPage::_showPaymentFailedDialog(const QString &message)
{
    if (!_isShown())
        return;
    const QString orderId = m_payment ? m_payment->razorPayOrderId.trimmed() : QString();
    QPointer<BuyPage> self(this);
    // Retry runs initiatePayment from its start, so a new order is requested instead of reusing
    // the one shown in the dialog.
    BuyDialogs::openPaymentFailed(message, orderId, [self] {
        if (self)
            self->initiatePayment();
    });
}

// Takes the event by value because the callback's reference does not outlive the first suspension.
// The page's members are read before the wait and not after it, so the report can finish even if
// the page has gone. Keep it so when adding code below the co_await.
QCoro::Task<> BuyPage::_reportPaymentFailure(PaymentGateway::Failure event)
{
    try {
        const QString orderId = m_payment ? m_payment->razorPayOrderId : QString();
        const qint64 transactionId = m_payment ? m_payment->purchaseTransactionId : 0;
        // Unlike the order, the report falls back to a code that was typed but not applied.
        const QString coupon = _appliedCoupon.isEmpty() ? _couponController->text().trimmed() : _appliedCoupon;
        // An absent error code is sent as the word "null", while a transaction id below 1 is left
        // out: 0 gives no value and 57 gives 57.
        auto sending = ApiServices::reportPaymentFailure(BuyRules::twoDecimals(_effectivePrice()), coupon,
            event.code ? QString::number(*event.code) : QStringLiteral("null"), event.message, orderId, item.linkId,
            item.description, item.purchaseType, transactionId >= 1 ? std::optional<qint64>(transactionId) : std::nullopt);
        co_await std::move(sending);
    } catch (const std::exception &error) {
        qDebug().noquote() << "[BuyPage] failure report not sent:" << error.what();
    }
}

// Only tells the student which wallet was picked; the order and the coupon state are left alone.
void BuyPage::_handleExternalWallet(const PaymentGateway::ExternalWallet &event)
{
    if (!_isShown())
        return;
    phoneSnack(QStringLiteral("Wallet: ") + event.walletName,
        { .title = QStringLiteral("External Wallet"), .duration = kWalletDuration, .atTop = true });
}

// ---- Leaving for what was bought ----

void BuyPage::_refreshPurchasesAndOpenCourse(const QString &orderId, const QString &paymentId)
{
    // The list as held now: a purchase made just now is normally not in it yet.
    std::optional<PurchasesModel> record;
    // Both the id and the purchase type must match, and the first match wins. The record is
    // copied, so the lookups below do not depend on the list, which is reloaded further down.
    if (m_purchases) {
        for (const PurchasesModel &purchase : std::as_const(m_purchases->purchaseList)) {
            if (purchase.test_video_id == item.linkId && purchase.purchase_type == item.purchaseType) {
                record = purchase;
                break;
            }
        }
    }
    // These two helpers hide whether a record was found: without one, text fields come back empty
    // and counts come back as 0.
    const auto field = [&record](std::optional<QString> PurchasesModel::*member) {
        return record ? (*record).*member : std::nullopt;
    };
    const auto count = [&record](std::optional<qint64> PurchasesModel::*member) {
        return record ? ((*record).*member).value_or(0) : 0;
    };

    QString name;
    QWidget *page = nullptr;
    if (item.purchaseType == QLatin1String("Video Package") || item.purchaseType == QLatin1String("Test Batch")) {
        const bool course = item.purchaseType == QLatin1String("Video Package");
        name = course ? QStringLiteral("DetailsCourses") : QStringLiteral("DetailsTestBatch");
        PackageDetailsInputs details;
        details.id = item.linkId;
        // For each text the record's value is offered first and the checkout item's second, so the
        // page can be filled even before the purchase appears in the list.
        details.title = BuyRules::firstText(field(&PurchasesModel::title), item.description);
        details.image = BuyRules::firstText(field(&PurchasesModel::image), item.image);
        details.price = BuyRules::firstText(field(&PurchasesModel::total_amount), item.price);
        details.offerPrice = BuyRules::firstText(field(&PurchasesModel::amount), item.offerPrice);
        details.videoCount = count(&PurchasesModel::total_assign_video);
        // The price is switched off and the item marked as purchased, so the page is given the
        // state of something already bought.
        details.showPrice = 0;
        details.purchased = true;
        details.desc = field(&PurchasesModel::description);
        if (course)
            details.pdfCount = count(&PurchasesModel::total_assign_pdf);
        else
            details.shortDesc = field(&PurchasesModel::short_desc);
        // The page is built by its route name, the same name it is later shown under, so both must
        // stay in step. A null result is dealt with before navigating.
        page = AppRoutes::build(name, details.toArguments());
        // Without the record the course's counts are unknown, not 0: the page takes them from the
        // record once the reload below brings it.
        if (auto *coursePage = qobject_cast<DetailsCourses *>(page); coursePage && !record)
            coursePage->takeCountsFromPurchase();
    } else if (item.purchaseType == QLatin1String("Test Package")) {
        name = QStringLiteral("TestSeriesDetails");
        page = AppRoutes::build(name, TestSeriesDetailsArguments { item.linkId, std::nullopt, false }.toArguments());
    } else {
        // Purchase types without a details page of their own end on the general success page,
        // which gets the payment and order ids.
        name = QStringLiteral("BuySuccess");
        page = new BuySuccess(paymentId, orderId, item.purchaseType);
    }

    // The reload starts from the first page so the new purchase can be picked up. It is placed
    // before the navigation, because this page may be destroyed once it has been replaced.
    if (m_purchases) {
        m_purchases->page = 1;
        m_purchases->fetchPurchaseEbookList(1, true);
    }
    Navigator *navigator = Navigator::instance();
    // A page that was built but cannot be shown has no owner yet and is deleted here; deleting a
    // null pointer does nothing.
    if (!page || !navigator) {
        delete page;
        qDebug().noquote() << "[BuyPage] no page for" << name;
        return;
    }
    // Takes the checkout's place instead of being pushed above it, so going back from the purchase
    // does not return to paying. It stays the last statement, since the members may no longer
    // exist afterwards.
    navigator->replace(page, name);
}
