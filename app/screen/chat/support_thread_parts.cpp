/*
 * Builds the widgets that make up the body of a thread message, plus the spinner and scroll area
 * around a list of them. threadMessageContent is the centre: it asks SupportThreadRules whether
 * the text is worth showing and whether the attachment is a picture, then wraps either
 * attachmentPicture or the caller's fallback widget in an AttachmentBox that opens the address on
 * a click. The builder functions return widgets without a parent, so the caller has to put them in
 * a layout or otherwise take ownership. Most lengths pass through scaled(), while corner radii
 * stay fixed.
 */
#include "app/screen/chat/support_thread_parts.h"

#include "app/screen/chat/chat_text.h"
#include "app/screen/chat/support_thread_rules.h"
#include "app/screen/common/home_style.h"
#include "app/screen/paid_courses/learn_widgets.h"
#include "app/screen/profile/account_chat_widgets.h"
#include "app/theme/app_color.h"
#include "app/theme/phone_palette.h"
#include "app/widget/kit/kit_icon.h"
#include "app/widget/kit/label.h"
#include "app/widget/kit/spinner.h"
#include "platform/launcher/external_opener.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QUrl>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Rounds to the nearest whole pixel instead of cutting off: at a scale of 1.25, a length of 10
// gives 12.5 and becomes 13.
int scaled(double value)
{
    return int(std::round(value * learnScale()));
}

QColor staffInk()
{
    return AppColor::brandText();
}

// Paints its child clipped to rounded corners.
class RoundedFrame : public QWidget
{
public:
    RoundedFrame(QWidget *child, const QSize &size)
    {
        // The size has to be fixed first, because the child's geometry and the mask are both taken
        // from rect() and are not recomputed later.
        setFixedSize(size);
        child->setParent(this);
        child->setGeometry(rect());
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 10, 10);
        // A mask cuts the child widget itself, which painting in this parent could not do, since
        // children draw over their parent.
        setMask(QRegion(path.toFillPolygon().toPolygon()));
    }
};

// The fallback's box: translucent white in own bubbles, the muted surface in the academy's.
class LabelBox : public QWidget
{
public:
    explicit LabelBox(bool mine)
        : m_mine(mine)
    { }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        // The muted surface is looked up at paint time for this widget, so no colour is stored
        // that could go stale.
        painter.setBrush(m_mine ? QColor(255, 255, 255, 40) : AppColor::surfaceMutedColor(this));
        painter.drawRoundedRect(QRectF(rect()), 8, 8);
    }

private:
    bool m_mine;
};

} // namespace

AttachmentBox::AttachmentBox(QWidget *content, const QString &url, QWidget *parent)
    : QAbstractButton(parent)
    , m_url(url)
{
    setObjectName(QStringLiteral("attachmentBox"));
    setCursor(Qt::PointingHandCursor);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
    // Without this the content would receive the mouse presses itself, and the button around it
    // might never emit clicked.
    content->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The name is copied once here, so the content must have its accessible name before it is
    // wrapped.
    setAccessibleName(content->accessibleName().isEmpty() ? QStringLiteral("Attachment") : content->accessibleName());
    connect(this, &QAbstractButton::clicked, this, [this] {
        const QUrl url = QUrl(m_url.trimmed(), QUrl::TolerantMode);
        // An address without a scheme, such as "files/a.png", parses as a valid relative URL but
        // cannot be opened externally, so the click does nothing.
        if (url.isValid() && !url.scheme().isEmpty())
            ExternalOpener::openUrl(url);
    });
}

QSize AttachmentBox::sizeHint() const
{
    return layout()->sizeHint();
}

// QAbstractButton leaves paintEvent pure virtual, so an override is required; it stays empty
// because the content child draws everything visible.
void AttachmentBox::paintEvent(QPaintEvent *)
{ }

QWidget *attachmentLabel(const QString &label, bool mine)
{
    auto *box = new LabelBox(mine);
    box->setAccessibleName(label);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(scaled(10), scaled(8), scaled(10), scaled(8));
    row->setSpacing(scaled(6));
    const QColor ink = mine ? QColor(Qt::white) : staffInk();
    auto *icon = new QLabel;
    icon->setTextFormat(Qt::PlainText);
    icon->setPixmap(KitIcon(IconName::image, true).pixmap(scaled(18), ink, box->devicePixelRatioF()));
    row->addWidget(icon);
    row->addWidget(new KitLabel(label, homeFont(600, ink, 13 * learnScale())));
    row->addStretch(1);
    return box;
}

QWidget *attachmentPicture(const QString &url, const std::function<QWidget *(const QString &)> &fallback)
{
    // The fallback widget is built right away and handed to the image, so the callback runs even
    // when the picture later loads.
    HomeImage *image = homeImage(url, fallback(QStringLiteral("Image")), HomeImageFit::cover);
    image->setAccessibleName(QStringLiteral("Image"));
    auto *frame = new RoundedFrame(image, QSize(scaled(210), scaled(158)));
    frame->setAccessibleName(QStringLiteral("Image"));
    return frame;
}

QWidget *threadMessageContent(const QString &rawText, const QString &mediaUrl, const QString &kind, bool mine,
    const std::function<QWidget *(const QString &)> &fallback)
{
    const QString text = rawText.trimmed();
    const bool hasMedia = !mediaUrl.trimmed().isEmpty();
    // A placeholder such as "[image]" is dropped only beside an attachment; sent alone it is shown
    // as ordinary text. The text is already trimmed here, which the exact comparison in
    // isPlaceholderText relies on.
    const bool showText = !text.isEmpty() && (!hasMedia || !SupportThreadRules::isPlaceholderText(text));
    // Callers must handle this null: a message with blank text and a blank address has no widget
    // at all.
    if (!showText && !hasMedia)
        return nullptr;
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (showText) {
        const QColor link = mine ? PhonePalette::gold : staffInk();
        column->addWidget(new ChatLinkifiedText(text, chatText(nullptr, mine), link));
    }
    if (hasMedia) {
        if (showText)
            column->addSpacing(scaled(8));
        QWidget *attachment = SupportThreadRules::isPictureAttachment(kind, mediaUrl)
            ? attachmentPicture(mediaUrl, fallback)
            : fallback(QStringLiteral("Attachment"));
        // Left alignment keeps the box at its own width, so the empty space beside the attachment
        // is not clickable.
        column->addWidget(new AttachmentBox(attachment, mediaUrl), 0, Qt::AlignLeft);
    }
    return content;
}

QWidget *centredSpinner()
{
    auto *holder = new QWidget;
    auto *column = new QVBoxLayout(holder);
    column->addStretch(1);
    column->addWidget(new Spinner(PhonePalette::brand), 0, Qt::AlignHCenter);
    column->addStretch(1);
    return holder;
}

QScrollArea *threadScrollArea(const QString &objectName, QWidget *content)
{
    auto *scroll = new QScrollArea;
    scroll->setObjectName(objectName);
    scroll->setFrameShape(QFrame::NoFrame);
    // The content follows the viewport's width, which suits a list that scrolls vertically with
    // its horizontal bar switched off.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(content);
    // This must come after setWidget, which turns the content's background filling on; done
    // earlier it would be undone and the screen's background would be hidden.
    content->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    return scroll;
}
