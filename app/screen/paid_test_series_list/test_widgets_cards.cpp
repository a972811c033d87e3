#include "app/screen/paid_test_series_list/test_widgets_cards.h"

#include "app/screen/home/home_style.h"
#include "app/screen/paid_courses/learn_widgets.h"
#include "app/screen/paid_courses/learn_widgets_catalogue.h"
#include "app/theme/app_color.h"
#include "app/widget/kit/label.h"
#include "app/widget/kit/shadow_underlay.h"
#include "app/widget/kit/wrap_layout.h"
#include "platform/state/navigator.h"

#include <QFontMetricsF>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <cmath>

namespace {

int px(qreal value)
{
    return int(std::round(value));
}

} // namespace

// ---- Foot bars ----

LearnBuyBar::LearnBuyBar(const QString &price, const QString &offerPrice, std::function<void()> onBuy,
    const QString &buttonLabel, QWidget *parent)
    : TestFootBar(true, parent)
{
    const double s = testScale();
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(px(16 * s), px(12 * s), px(16 * s), px(12 * s));
    row->setSpacing(px(12 * s));
    row->addWidget(new LearnPriceLine(price, offerPrice, true, true), 1);
    m_buy = new TestKitButton(buttonLabel, homeFont(800, TestColors::accentInk, 14 * s), 46 * s, std::move(onBuy));
    TestKitButton::Look look;
    look.fill = TestColors::accent;
    look.ink = TestColors::accentInk;
    m_buy->setLook(look);
    m_buy->setRadius(13 * s);
    m_buy->setPadding(18 * s);
    m_buy->setTrailingIcon(IconName::arrowForward, 18 * s);
    m_buy->setShadow({ DesktopShadowLayer { testAlpha(TestColors::accent, 0.35), QPointF(0, 5), 14 } });
    row->addWidget(m_buy);
}

LearnRestrictedBar::LearnRestrictedBar(const QString &message, std::function<void()> onCoupon, QWidget *parent)
    : TestFootBar(false, parent)
{
    const double s = testScale();
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(px(16 * s), px(12 * s), px(16 * s), px(12 * s));
    row->setSpacing(px(12 * s));
    auto *tile = new TestBox(DesktopDecoration { TestColors::indigoTint, 11 * s, QColor(), 0, {} });
    tile->setFixedSize(px(38 * s), px(38 * s));
    auto *tileRow = new QHBoxLayout(tile);
    tileRow->setContentsMargins(0, 0, 0, 0);
    tileRow->addWidget(new TestGlyph(IconName::adminPanelSettings, 20 * s, TestColors::indigo), 0, Qt::AlignCenter);
    row->addWidget(tile);
    auto *text = testLabel(message, homeFont(500, AppColor::textPrimaryColor(), 12.5 * s), 3);
    text->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    row->addWidget(text, 1);
    m_coupon = new TestKitButton(
        QStringLiteral("Use coupon"), homeFont(700, TestColors::indigo, 12.5 * s), 36 * s, std::move(onCoupon));
    TestKitButton::Look look;
    look.border = TestColors::indigo;
    look.borderWidth = 1;
    look.ink = TestColors::indigo;
    m_coupon->setLook(look);
    m_coupon->setRadius(10 * s);
    m_coupon->setPadding(12 * s);
    row->addWidget(m_coupon);
}
