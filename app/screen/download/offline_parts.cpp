/*
 * Builds the shared pieces of the screens that list saved videos and PDFs, and carries out
 * opening, deleting and refreshing. A list is put together from the outside in: a scroll area with
 * a column, then cards, then the thumbnail, info and round buttons inside a card. The factories
 * return widgets without a parent, and the layout they are added to takes ownership. Opening and
 * the delete question go through the Navigator, and the deletion itself through the
 * DownloadsController. Work that waits is written as coroutines that hold a QPointer and look at
 * it after resuming, because the widget or controller may be gone by then.
 */
#include "app/screen/download/offline_parts.h"

#include "app/screen/all_pdf_screen/pdf_viewer_screen.h"
#include "app/screen/common/home_style.h"
#include "app/screen/paid_courses/learn_widgets.h"
#include "app/screen/paid_courses/learn_widgets_tap.h"
#include "app/screen/videoscreen/in_app_video_player_screen.h"
#include "app/theme/app_color.h"
#include "app/theme/phone_palette.h"
#include "app/widget/kit/kit_label.h"
#include "app/widget/kit/label.h"
#include "app/widget/kit/shadow_underlay.h"
#include "app/widget/lazy_column.h"
#include "platform/async/off_thread.h"
#include "platform/navigation/navigator.h"
#include "platform/display/plain_tool_tip.h"

#include <QAbstractButton>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImageReader>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace OfflineParts {

namespace {

// One tint strength for tiles, round buttons and chips, so the same colour gives the same pale
// ground in all three.
QColor pale(const QWidget *context, const QColor &color)
{
    return AppColor::softTint(context, color, 0.22);
}

// A saved video's picture, read and scaled off the window's thread, under a veil with a play badge.
class ThumbTile : public QWidget
{
public:
    // Decides once whether a picture will be shown: a video whose thumbnail path names an existing
    // file. A PDF gets its red tile even if it carries a thumbnail. The picture is asked for at
    // twice the side, 112 pixels for a 56 pixel tile, which keeps it sharp on a screen with a
    // pixel ratio of 2.
    ThumbTile(const OfflineItem &item, int side)
        : m_item(item)
    {
        setFixedSize(side, side);
        // Clicks pass through the tile to the card beneath it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        const bool picture = item.type == OfflineItemType::video && item.thumbnail && !item.thumbnail->isEmpty()
            && QFileInfo(*item.thumbnail).isFile();
        if (picture)
            _load(*item.thumbnail, side * 2);
        // Set before the picture has arrived, so the first paint already shows the veil and badge
        // on the pale ground and does not flash the video icon.
        m_picture = picture;
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Half a pixel inwards on each side, so the smoothed edge is not cut off at the widget's
        // border.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath shape;
        shape.addRoundedRect(box, 12, 12);
        const bool pdf = m_item.type == OfflineItemType::pdf;
        const QColor tone = pdf ? red : OfflineParts::ink(this);
        painter.fillPath(shape, pale(this, tone));
        if (m_picture) {
            // The clip rounds the picture's corners; restore() lifts it before the badge is drawn.
            painter.save();
            painter.setClipPath(shape);
            if (!m_image.isNull()) {
                // Fills the tile and crops the overflow evenly, in device pixels. A 1280x720
                // picture on a 56 pixel tile at ratio 2 becomes 199x112, and the source starts at
                // (199 - 112) / 2 = 43.5, which cuts the same strip from left and right.
                const QImage scaled = m_image.scaled(
                    size() * devicePixelRatioF(), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
                const QRectF source((scaled.width() - width() * devicePixelRatioF()) / 2,
                    (scaled.height() - height() * devicePixelRatioF()) / 2, width() * devicePixelRatioF(),
                    height() * devicePixelRatioF());
                painter.drawImage(QRectF(rect()), scaled, source);
            }
            painter.fillPath(shape, QColor(0, 0, 0, 31));
            painter.restore();
            // The badge follows the tile's size: about 26 pixels on a 56 pixel tile, with an 18
            // pixel icon in it.
            const qreal badge = width() * 0.46;
            const QRectF circle(
                rect().center().x() - badge / 2 + 0.5, rect().center().y() - badge / 2 + 0.5, badge, badge);
            painter.setPen(Qt::NoPen);
            painter.setBrush(Qt::white);
            painter.drawEllipse(circle);
            KitIcon(IconName::playArrow, true).paint(painter, circle, badge * 0.7, navy);
            return;
        }
        if (!pdf) {
            KitIcon(IconName::ondemandVideo, true).paint(painter, box, width() * 0.5, OfflineParts::ink(this));
            return;
        }
        // The icon takes the band from 12% to 62% of the height and the word below it the band
        // from 60% to 90%.
        const QRectF top(box.left(), box.top() + box.height() * 0.12, box.width(), box.height() * 0.5);
        KitIcon(IconName::description, true).paint(painter, top, width() * 0.42, red);
        // A QFont carries no colour, so the pen has to be set as well before the text is drawn.
        QFont font = homeFont(800, red, width() * 0.2).font();
        painter.setFont(font);
        painter.setPen(red);
        painter.drawText(QRectF(box.left(), box.top() + box.height() * 0.6, box.width(), box.height() * 0.3),
            Qt::AlignCenter, "PDF");
    }

private:
    // Starts the read and returns at once. The lambda captures nothing and gets its values as
    // parameters, because a coroutine copies its parameters into its own frame, while captures
    // would die with the temporary lambda at the end of the statement.
    void _load(const QString &path, int side)
    {
        QPointer<ThumbTile> self(this);
        [](QPointer<ThumbTile> self, QString path, int side) -> QCoro::Task<> {
            auto runOffThreadTask = runOffThread([path, side] {
                // The scaled size is set before reading so that a large picture need not be kept
                // at full size. If the reader can't tell the size beforehand, the picture is read
                // unscaled and paintEvent scales it.
                QImageReader reader(path);
                const QSize full = reader.size();
                if (full.isValid())
                    reader.setScaledSize(full.scaled(side, side, Qt::KeepAspectRatioByExpanding));
                // A file that can't be decoded gives a null image, which paintEvent skips, leaving
                // the pale ground under the veil.
                return reader.read();
            });
            QImage image = co_await std::move(runOffThreadTask);
            // The list may have dropped this tile during the read; the QPointer is null then and
            // the image is thrown away.
            if (!self)
                co_return;
            self->m_image = std::move(image);
            self->update();
        }(self, path, side);
    }

    OfflineItem m_item;
    // Whether there is a picture file to show, not whether it is loaded: m_image stays null until
    // _load finishes.
    bool m_picture = false;
    QImage m_image;
};

// A 36 pixel circle that paints itself. QAbstractButton supplies click, focus and pressed state,
// and paintEvent darkens the ground while the button is down.
class RoundButton : public QAbstractButton
{
public:
    RoundButton(const KitIcon &icon, const QColor &color)
        : m_icon(icon)
        , m_color(color)
    {
        setFixedSize(36, 36);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        QColor fill = pale(this, m_color);
        if (isDown())
            fill = fill.darker(110);
        painter.setBrush(fill);
        painter.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
        m_icon.paint(painter, QRectF(rect()), 20, m_color);
    }

private:
    KitIcon m_icon;
    QColor m_color;
};

// The plain icon counterpart of ThumbTile, with the same corner radius and tint. It lets the mouse
// through, so a card around it still receives the tap.
class Tile : public QWidget
{
public:
    Tile(const KitIcon &icon, const QColor &color, int side)
        : m_icon(icon)
        , m_color(color)
    {
        setFixedSize(side, side);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
        painter.fillPath(shape, pale(this, m_color));
        m_icon.paint(painter, QRectF(rect()), width() * 0.5, m_color);
    }

private:
    KitIcon m_icon;
    QColor m_color;
};

} // namespace

// The theme is read at the moment of the call. ThumbTile asks again at each paint, while a button
// built with ink() keeps the colour it was given.
QColor ink(const QWidget *context)
{
    return AppColor::isDark(context) ? PhonePalette::brandLight : navy;
}

KitLabel *text(const QString &value, int weight, const QColor &color, qreal size, int lines)
{
    return kitLabel(value, homeFont(weight, color, size, 1.3), lines);
}

// The children appear top to bottom in list order and become children of the holder, which deletes
// them with itself.
QWidget *column(const QList<QWidget *> &children, int spacing)
{
    auto *holder = new QWidget;
    auto *layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    for (QWidget *child : children)
        layout->addWidget(child);
    return holder;
}

// Without the auto fill a child widget would not paint its Window colour. The colour is copied
// into the palette here, so a later theme change needs another call.
void dressScreen(QWidget *screen)
{
    screen->setAutoFillBackground(true);
    QPalette palette = screen->palette();
    palette.setColor(QPalette::Window, AppColor::screenBackground());
    screen->setPalette(palette);
}

QWidget *itemThumb(const OfflineItem &item, int side)
{
    return new ThumbTile(item, side);
}

QAbstractButton *roundAction(
    const KitIcon &icon, const QColor &color, const QString &tooltip, std::function<void()> onTap, const QString &name)
{
    auto *button = new RoundButton(icon, color);
    setPlainToolTip(button, tooltip);
    button->setAccessibleName(tooltip);
    button->setObjectName(name);
    // The callback lives in the connection, and the button is its context, so both end with the
    // button. An empty callback makes the click do nothing.
    QObject::connect(button, &QAbstractButton::clicked, button, [onTap = std::move(onTap)] {
        if (onTap)
            onTap();
    });
    return button;
}

QWidget *iconTile(const KitIcon &icon, const QColor &color, int side)
{
    return new Tile(icon, color, side);
}

// The tint is worked out before the chip exists, hence the null context; it stays as computed
// here.
QWidget *metaChip(const KitIcon &icon, const QString &text, const QColor &color)
{
    auto *chip = new KitPill(text, homeFont(600, color, 11), pale(nullptr, color), 8, icon);
    chip->setPadding(7, 3);
    chip->setAccessibleName(text);
    return chip;
}

// The condition looks at onTap before the chosen branch moves it away, and the cast gives both
// branches the common type QWidget. The content is reparented into the card, 12 pixels in from its
// edges.
QWidget *offlineCard(QWidget *content, std::function<void()> onTap, const QString &objectName)
{
    // A card without a tap is no button: it only holds what it shows.
    QWidget *card = onTap ? static_cast<QWidget *>(new LearnTapCard(16, std::move(onTap))) : new LearnCardBox(16);
    card->setObjectName(objectName);
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->addWidget(content);
    return card;
}

// The column pointer must not be null: it receives the layout of the inner widget, which the area
// owns. The caller must not delete the layout or use it after the area is gone.
QScrollArea *listArea(QVBoxLayout **column)
{
    auto *area = new QScrollArea;
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("offlineListContent"));
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(16, 4, 16, 16);
    layout->setSpacing(10);
    area->setWidget(content);
    area->viewport()->setAutoFillBackground(false);
    // Has to come after setWidget(), which turns the auto fill on for the widget it is given;
    // earlier, the screen colour would be covered again.
    content->setAutoFillBackground(false);
    *column = layout;
    return area;
}

LazyColumn *lazyRows(QVBoxLayout *column, std::function<QWidget *(int index)> make)
{
    // The first guess of a card's height, before one is measured: a card of one line of title.
    constexpr int cardEstimate = 80;
    // The estimate of 80 equals the default 56 pixel thumbnail between the card's margins of 12
    // above and below.
    auto *rows = new LazyColumn(std::move(make), column->spacing(), cardEstimate);
    rows->setObjectName(QStringLiteral("offlineRows"));
    return rows;
}

// The info column has the stretch and takes the width left over by the thumbnail and the two
// buttons. Both open callbacks copy the item, since they run long after the caller's reference may
// have ended.
QWidget *itemCard(const OfflineItem &item, QWidget *info, std::function<void()> onDelete, const QString &objectName)
{
    auto *content = new QWidget;
    auto *layout = new QHBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(itemThumb(item));
    layout->addWidget(info, 1);
    const bool video = item.type == OfflineItemType::video;
    layout->addWidget(roundAction(
        video ? KitIcon(IconName::playArrow, true) : KitIcon(IconName::visibility), ink(),
        video ? QStringLiteral("Play") : QStringLiteral("Open"), [item] { openItem(item); },
        QStringLiteral("offlineOpen")));
    layout->addWidget(roundAction(
        IconName::deleteOutline, red, QStringLiteral("Delete"), std::move(onDelete), QStringLiteral("offlineDelete")));
    return offlineCard(
        content, [item] { openItem(item); }, objectName);
}

// Does nothing while there is no Navigator. Whatever is not a video goes to the PDF viewer, which
// also gets the cleaned title.
void openItem(const OfflineItem &item)
{
    Navigator *navigator = Navigator::instance();
    if (!navigator)
        return;
    if (item.type == OfflineItemType::video)
        navigator->push(new InAppVideoPlayerScreen(item.path), QStringLiteral("InAppVideoPlayerScreen"));
    else
        navigator->push(
            new PDFViewerScreen(item.path, OfflineRules::_cleanName(item.title)), QStringLiteral("PDFViewerScreen"));
}

// The title is taken by value because the coroutine waits for the dialog after the caller's
// argument may be gone. No Navigator counts as a refusal, so nothing is deleted unasked.
QCoro::Task<bool> confirmDelete(OfflineItemType type, QString title)
{
    Navigator *navigator = Navigator::instance();
    if (!navigator)
        co_return false;
    auto *panel = new QWidget;
    panel->setObjectName(QStringLiteral("offlineDeleteDialog"));
    // The host's width less 64, held between 240 and 340: a 360 wide host gives 296, an 800 wide
    // one 340. Without a host it is 320.
    panel->setFixedWidth(qBound(240, navigator->host() ? navigator->host()->width() - 64 : 320, 340));
    panel->setAttribute(Qt::WA_StyledBackground);
    // The selector names the panel, so background and radius don't spread to the labels and
    // buttons inside. It must match the object name set above.
    panel->setStyleSheet(QStringLiteral("#offlineDeleteDialog { background: %1; border-radius: 20px; }")
                             .arg(AppColor::surfaceColor().name()));
    new KitShadowUnderlay(
        panel, { KitShadowLayer { AppColor::shadowColor(panel, 0.18, 0.18), QPointF(0, 8), 24 } }, 20);
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(22, 20, 22, 16);
    column->setSpacing(10);
    const QString heading
        = type == OfflineItemType::video ? QStringLiteral("Delete video?") : QStringLiteral("Delete PDF?");
    column->addWidget(kitLabel(heading, homeFont(700, AppColor::textPrimaryColor(), 18)));
    column->addWidget(
        kitLabel(OfflineRules::_cleanName(title), homeFont(400, AppColor::textSecondaryColor(), 14, 1.4), 3));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"));
    cancel->setObjectName(QStringLiteral("offlineDeleteCancel"));
    cancel->setCursor(Qt::PointingHandCursor);
    cancel->setFlat(true);
    cancel->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; border: none;"
                                         " padding: 8px 14px; font-weight: 600; }")
                              .arg(AppColor::textPrimaryColor().name()));
    auto *confirm = new QPushButton(QStringLiteral("Delete"));
    confirm->setObjectName(QStringLiteral("offlineDeleteConfirm"));
    confirm->setCursor(Qt::PointingHandCursor);
    confirm->setStyleSheet(QStringLiteral("QPushButton { color: white; background: %1; border: none;"
                                          " border-radius: 10px; padding: 8px 18px; font-weight: 600; }")
                               .arg(red.name()));
    buttons->addWidget(cancel);
    buttons->addWidget(confirm);
    column->addLayout(buttons);
    // Both buttons report through closeDialog(), which needs the panel; a click after the panel or
    // the Navigator is gone is ignored.
    QPointer<QWidget> guard(panel);
    QObject::connect(cancel, &QPushButton::clicked, panel, [guard] {
        if (Navigator *nav = Navigator::instance(); nav && guard)
            nav->closeDialog(guard, false);
    });
    QObject::connect(confirm, &QPushButton::clicked, panel, [guard] {
        if (Navigator *nav = Navigator::instance(); nav && guard)
            nav->closeDialog(guard, true);
    });
    const int route = navigator->openDialog(panel, DialogOptions {}, QStringLiteral("offlineDelete"));
    auto closing = navigator->result(route);
    const QVariant answer = co_await std::move(closing);
    // An empty answer converts to false, so a dialog that ends without a value counts as no.
    co_return answer.toBool();
}

// The student may take any time to answer, so the controller is held by a QPointer and checked
// after the dialog. True means that the confirmed delete was awaited to its end; an exception from
// it reaches the caller.
QCoro::Task<bool> deleteItem(DownloadsController *controller, OfflineItem item)
{
    QPointer<DownloadsController> target(controller);
    auto asking = confirmDelete(item.type, item.title);
    if (!co_await std::move(asking) || !target)
        co_return false;
    if (item.type == OfflineItemType::video) {
        auto deleting = target->deleteVideo(item.path);
        co_await std::move(deleting);
    } else {
        auto deleting = target->deletePdf(item.path);
        co_await std::move(deleting);
    }
    co_return true;
}

// ---- Pull to refresh ----

PullToRefresh::PullToRefresh(QScrollArea *area, QWidget *keyScope, Refresh refresh)
    : QObject(area)
    , m_area(area)
    , m_keyScope(keyScope)
    , m_refresh(std::move(refresh))
{
    // Mouse events of a scroll area arrive at its viewport, so the filter sits there. Without a
    // keyScope there is no F5, but pulling still works.
    area->viewport()->installEventFilter(this);
    if (keyScope)
        keyScope->installEventFilter(this);
}

// A call during a running refresh is dropped, not queued.
void PullToRefresh::trigger()
{
    if (!m_running)
        _run();
}

// The flag is raised before the first wait, so a second trigger() can't slip in. A failure is
// logged and then treated like success: the flag falls and refreshed() is emitted, otherwise no
// later refresh could start. An empty m_refresh ends in the same catch, as calling it throws
// std::bad_function_call.
QCoro::Task<> PullToRefresh::_run()
{
    QPointer<PullToRefresh> self(this);
    m_running = true;
    try {
        auto refreshing = m_refresh();
        co_await std::move(refreshing);
    } catch (const std::exception &error) {
        qDebug().noquote() << "[DownloadVideo] refresh failed:" << error.what();
    }
    if (!self)
        co_return;
    m_running = false;
    emit refreshed();
}

bool PullToRefresh::eventFilter(QObject *watched, QEvent *event)
{
    // The area is looked at only for the events handled here: the viewport also reports while the
    // area is being destroyed, when it is no longer a scroll area.
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease && type != QEvent::KeyPress)
        return false;
    if (!m_area)
        return false;
    switch (type) {
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // A pull counts if it begins with the left button while the list stands at its top; a drag
        // begun further down is ordinary scrolling.
        m_pressed = mouse->button() == Qt::LeftButton && m_area->verticalScrollBar()->value() == 0;
        m_startY = int(mouse->globalPosition().y());
        break;
    }
    case QEvent::MouseButtonRelease: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // Just the press and release heights are compared, in global coordinates. From 200 to 280
        // is exactly 80 and does nothing; 281 starts the refresh.
        if (m_pressed && int(mouse->globalPosition().y()) - m_startY > pullDistance)
            trigger();
        m_pressed = false;
        break;
    }
    case QEvent::KeyPress:
        // F5 is consumed even while a refresh runs. Mouse events are passed on, so clicks and
        // scrolling keep working.
        if (watched == m_keyScope && static_cast<QKeyEvent *>(event)->key() == Qt::Key_F5) {
            trigger();
            return true;
        }
        break;
    default:
        break;
    }
    return false;
}

} // namespace OfflineParts
