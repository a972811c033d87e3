/*
 * Builds the home pop-up, a picture card with a round close button raised over its top right
 * corner, and runs it as a dialog that yields a yes or no. The static show() makes the pop-up,
 * hands it to the navigator, starts the entrance animation and then waits for the route's result.
 * The pop-up never closes itself: taps only emit signals, and show() turns those into a close with
 * true or false. All geometry comes from one layout step, which runs at construction and again
 * whenever the host widget is resized.
 */
#include "app/screen/home/home_popup.h"

#include "app/screen/home/home_effects.h"
#include "app/screen/common/home_style.h"
#include "app/screen/paid_courses/learn_widgets.h"
#include "app/theme/app_color.h"
#include "app/theme/home_scale.h"
#include "app/theme/phone_palette.h"
#include "app/widget/kit/kit_icon.h"
#include "app/widget/kit/paint.h"
#include "app/widget/kit/spinner.h"
#include "app/widget/kit/tap_area.h"
#include "platform/navigation/navigator.h"

#include <QAbstractButton>
#include <QEasingCurve>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QResizeEvent>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace {

// The lambda is there because the alpha has to be set on a copy before the constant is fixed.
const QColor kBarrier = [] {
    QColor color = PhonePalette::ink;
    color.setAlphaF(0.58);
    return color;
}();

constexpr int kEnterMs = 220;
constexpr double kEnterScale = 0.96;

// Rounds to the nearest pixel, halves away from zero: a 38 unit button at scale 1.25 is 47.5 and
// becomes 48.
int px(double value)
{
    return int(std::lround(value));
}

// The picture area on the muted surface: spinner while loading, a broken-image icon on failure.
class PopupImage : public QWidget
{
public:
    explicit PopupImage(const QString &imageUrl, QWidget *parent = nullptr)
        : QWidget(parent)
    {
        // Mouse events fall through to the card underneath, which is the part that handles the
        // tap.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        const double s = HomeScale::of(this);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        m_image = homeImage(imageUrl, new QWidget, HomeImageFit::contain);
        layout->addWidget(m_image);
        // The spinner stays out of the layout, so resizeEvent() centres it by hand. It is made
        // after the picture has joined this widget, which stacks it above the picture.
        m_spinner = new Spinner(PhonePalette::brand, 2.4, px(28 * s), this);
        const auto follow = [this] { m_spinner->setVisible(m_image->state() == HomeImage::State::loading); update(); };
        connect(m_image, &HomeImage::stateChanged, this, follow);
        // Called once directly as well, because the picture may have settled its state before the
        // connection was made and would then send no signal for it.
        follow();
    }

protected:
    void resizeEvent(QResizeEvent *) override
    {
        m_spinner->move((width() - m_spinner->width()) / 2, (height() - m_spinner->height()) / 2);
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), AppColor::surfaceMutedColor(this));
        if (m_image->state() == HomeImage::State::fallback)
            KitIcon(IconName::brokenImage)
                .paint(painter, rect(), 34 * HomeScale::of(this), AppColor::textMutedColor(this));
    }

private:
    HomeImage *m_image;
    Spinner *m_spinner;
};

// The round close button.
class CloseButton : public QAbstractButton
{
public:
    explicit CloseButton(int side, QWidget *parent = nullptr)
        : QAbstractButton(parent)
    {
        setFixedSize(side, side);
        setObjectName(QStringLiteral("homePopupClose"));
        setAccessibleName(QStringLiteral("Close"));
        setToolTip(QStringLiteral("Close"));
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(AppColor::surfaceColor(this));
        painter.drawEllipse(rect());
        KitIcon(IconName::close).paint(painter, rect(), width() * 0.55, AppColor::textPrimaryColor(this));
    }
};

// The card: rounded corners with a soft shadow around the picture.
class PopupCard : public TapArea
{
public:
    PopupCard(const QString &imageUrl, double radius, std::function<void()> onTap, QWidget *parent = nullptr)
        : TapArea(std::move(onTap), parent)
        , m_radius(radius)
    {
        setObjectName(QStringLiteral("homePopupCard"));
        setAccessibleName(QStringLiteral("Offer"));
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        m_image = HomePopupDialog::_buildHomePopupImage(imageUrl);
        layout->addWidget(m_image);
    }

protected:
    // Cuts the picture to rounded corners with a mask in the picture's own coordinates. The mask
    // fits one size only, so it is rebuilt on each resize.
    void resizeEvent(QResizeEvent *event) override
    {
        TapArea::resizeEvent(event);
        QPainterPath path;
        path.addRoundedRect(QRectF(m_image->rect()), m_radius, m_radius);
        m_image->setMask(QRegion(path.toFillPolygon().toPolygon()));
    }

public:
    // The mask is built only in resizeEvent(), and a new radius at an unchanged size would bring
    // no such event. A resize event with equal old and new sizes is therefore passed in by hand.
    void setRadius(double radius)
    {
        m_radius = radius;
        QResizeEvent event(size(), size());
        resizeEvent(&event);
    }

private:
    double m_radius;
    QWidget *m_image;
};

} // namespace

QWidget *HomePopupDialog::_buildHomePopupImage(const QString &imageUrl)
{
    return new PopupImage(imageUrl);
}

// The host is the parent if there is one, otherwise the navigator's host, and may be null. Both
// children must exist before _place() runs, since it uses them without a check.
HomePopupDialog::HomePopupDialog(const QString &imageUrl, QWidget *parent)
    : QWidget(parent)
    , m_host(parent ? parent : (Navigator::instance() ? Navigator::instance()->host() : nullptr))
{
    setObjectName(QStringLiteral("homePopup"));
    // What a reader hears the pop-up called as focus enters it.
    setAccessibleName(QStringLiteral("Offer"));
    const double s = HomeScale::of(m_host.data());
    m_card = new PopupCard(imageUrl, 18 * s, [this] { emit cardTapped(); }, this);
    auto *close = new CloseButton(px(38 * s), this);
    connect(close, &QAbstractButton::clicked, this, &HomePopupDialog::closeTapped);
    m_close = close;
    _place();
    // The window can be resized while the pop-up is open: it lays out again for the new size.
    if (m_host)
        m_host->installEventFilter(this);
}

// At scale 1 on a 375 x 812 screen the width is min(330, 375 - 48 - 19) = 308 and the height 308 /
// 0.8 = 385, below the limit of 552, so the pop-up is 327 x 431 with the card 46 down. On 812 x
// 375 the height limit of 255 wins and the width follows as 204.
void HomePopupDialog::_place()
{
    const double s = HomeScale::of(m_host.data());
    const QSize screen = m_host ? m_host->size() : QSize(375, 812);
    // The card: at most 330 wide and 68 % of the screen high, picture at 0.8 (width to height). It
    // keeps its side margins (at least the barrier's 24) with room for the close button beside its
    // corner, and the raised close button stays on screen.
    const double margin = std::max(24.0, 24 * s);
    const int overhang = px(19 * s);
    const int raise = px(46 * s);
    double w = std::min(330 * s, screen.width() - 2 * margin - overhang);
    double h = w / 0.8;
    const double maxH = std::min(screen.height() * 0.68, screen.height() - 2 * margin - raise);
    if (h > maxH) {
        h = maxH;
        w = h * 0.8;
    }
    // In a very small window the margins exceed the screen and the sums turn negative; the floor
    // of 1 keeps the sizes valid.
    w = std::max(w, 1.0);
    h = std::max(h, 1.0);
    // The cast holds because the constructor always stores a PopupCard in m_card. The radius is
    // set before the geometry, so a size change that follows cuts the mask again with the new
    // radius.
    static_cast<PopupCard *>(m_card)->setRadius(18 * s);
    m_close->setFixedSize(px(38 * s), px(38 * s));
    setFixedSize(px(w) + overhang, px(h) + raise);
    m_card->setGeometry(0, raise, px(w), px(h));
    m_close->move(m_card->geometry().right() - m_close->width() + overhang, m_card->y() - raise);
}

// Only watches: the event goes on to the base class, so the host still handles its own resize.
bool HomePopupDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_host && event->type() == QEvent::Resize)
        _place();
    return QWidget::eventFilter(watched, event);
}

void HomePopupDialog::resizeEvent(QResizeEvent *)
{
    const double s = HomeScale::of(m_host.data());
    m_close->move(m_card->geometry().right() - m_close->width() + px(19 * s), m_card->y() - px(46 * s));
}

// Must run after the pop-up is handed to the navigator, as show() does. The effect starts
// transparent before it is attached, so no frame shows the pop-up at full strength first.
void HomePopupDialog::_animateIn()
{
    // The effect goes when the pop-up stands still: it would slow every later paint. The barrier
    // behind dims itself over the same time (kEnterMs, see show()).
    auto *grow = new HomeScaleFadeEffect(this);
    grow->setOpacity(0);
    grow->setScale(kEnterScale);
    setGraphicsEffect(grow);
    m_entering = true;
    auto *animation = new QVariantAnimation(this);
    animation->setDuration(kEnterMs);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    // The value arrives already eased: halfway through, OutCubic gives 0.875, so the opacity is
    // 0.875 and the scale 0.96 + 0.04 * 0.875 = 0.995. With the effect as context, the connection
    // ends when the effect is deleted.
    connect(animation, &QVariantAnimation::valueChanged, grow, [grow](const QVariant &value) {
        const double t = value.toDouble();
        grow->setOpacity(t);
        grow->setScale(kEnterScale + (1 - kEnterScale) * t);
    });
    connect(animation, &QVariantAnimation::finished, this, [this] {
        m_entering = false;
        // The widget owns its effect, so setting null also deletes it.
        setGraphicsEffect(nullptr);
    });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

// Without a navigator the answer is false, the same as a pop-up closed without a tap on the card.
QCoro::Task<bool> HomePopupDialog::show(QString imageUrl)
{
    Navigator *navigator = Navigator::instance();
    if (!navigator)
        co_return false;
    auto *dialog = new HomePopupDialog(imageUrl, navigator->host());
    // The pop-up stays open across a suspension, during which either object can be destroyed. The
    // guarded pointers turn a late signal into a no-op.
    QPointer<Navigator> nav(navigator);
    QPointer<HomePopupDialog> guard(dialog);
    connect(dialog, &HomePopupDialog::cardTapped, dialog, [nav, guard] {
        if (nav && guard)
            nav->closeDialog(guard, true);
    });
    connect(dialog, &HomePopupDialog::closeTapped, dialog, [nav, guard] {
        if (nav && guard)
            nav->closeDialog(guard, false);
    });
    DialogOptions options;
    options.barrierColor = kBarrier;
    options.barrierDismissible = true;
    options.barrierFadeInMs = kEnterMs;
    const int route = navigator->openDialog(dialog, options, QStringLiteral("HomePopup"));
    dialog->_animateIn();
    auto resultTask = navigator->result(route);
    const QVariant result = co_await std::move(resultTask);
    // An empty result converts to false, so only a close that carries a true value counts as a tap
    // on the card.
    co_return result.toBool();
}
