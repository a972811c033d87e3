/*
 * Builds an icon tile and an action button, fills in the phone layout's margins, gaps and text
 * styles, and hands everything to layOutEmptyState() together with the title and message. The tile
 * paints itself; a press on the button is the way to the given action.
 */
#include "empty_state.h"

#include "app/theme/phone_palette.h"
#include "app/widget/kit/empty_state_base.h"
#include "app_button.h"
#include "phone_text.h"

#include <QPainter>

namespace {

class IconTile : public QWidget
{
public:
    IconTile(const KitIcon &icon, QWidget *parent)
        : QWidget(parent)
        , m_icon(icon)
    {
        setFixedSize(64, 64);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgba(0xFFEEF2FF));
        painter.drawRoundedRect(QRectF(rect()), 16, 16);
        m_icon.paint(painter, QRectF(rect()), 30, PhonePalette::brand);
    }

private:
    // Held by value, because painting happens long after the constructor's reference may have
    // gone.
    KitIcon m_icon;
};

} // namespace

EmptyState::EmptyState(const QString &title, const QString &message, const KitIcon &icon, const QString &actionLabel,
    std::function<void()> action, QWidget *parent)
    : QWidget(parent)
{
    EmptyStateLayout layout;
    layout.margins = QMargins(24, 24, 24, 24);
    layout.tileGap = 16;
    layout.titleStyle = PhoneText::titleMedium(this);
    layout.titleMaxLines = 3;
    layout.titleGap = 8;
    layout.messageStyle = PhoneText::bodyMedium(this);
    layout.textPolicy = QSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Wrapped text needs more height at a narrow width; the flag makes the layout ask for it.
    layout.textPolicy.setHeightForWidth(true);
    layout.actionGap = 20;
    auto *tile = new IconTile(icon, this);
    // The action moves into the button, so this widget keeps no copy of it.
    m_button = new AppButton(actionLabel, std::move(action), AppButtonVariant::primary, 42, this);
    layOutEmptyState(this, layout, tile, title, message, m_button);
}
