#include "empty_state.h"

#include "app/desktop/kit/desktop_label.h"
#include "app_button.h"
#include "phone_text.h"

#include <QPainter>
#include <QVBoxLayout>

namespace {

class IconTile : public QWidget
{
public:
    IconTile(const DesktopIcon &icon, QWidget *parent)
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
        m_icon.paint(painter, QRectF(rect()), 30, QColor::fromRgba(0xFF2E3B8D));
    }

private:
    DesktopIcon m_icon;
};

} // namespace

EmptyState::EmptyState(const QString &title, const QString &message, const DesktopIcon &icon,
    const QString &actionLabel, std::function<void()> action, QWidget *parent)
    : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(0);
    column->addWidget(new IconTile(icon, this), 0, Qt::AlignHCenter);
    column->addSpacing(16);
    auto *titleLabel = new DesktopLabel(title, PhoneText::titleMedium(this), this);
    titleLabel->setMaxLines(3);
    titleLabel->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    titleLabel->setSizePolicy([] {
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        return policy;
    }());
    column->addWidget(titleLabel);
    column->addSpacing(8);
    auto *messageLabel = new DesktopLabel(message, PhoneText::bodyMedium(this), this);
    messageLabel->setMaxLines(6);
    messageLabel->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    messageLabel->setSizePolicy(titleLabel->sizePolicy());
    column->addWidget(messageLabel);
    column->addSpacing(20);
    m_button = new AppButton(actionLabel, std::move(action), AppButtonVariant::primary, 42, this);
    column->addWidget(m_button, 0, Qt::AlignHCenter);
}
