/*
 * Holds the rows of a chat, draws each one as a bubble and turns clicks or Return into opened
 * links. The model keeps the rows and tells the view which changed; the view drops the delegate's
 * stored layouts for those rows and lays the list out again. The delegate reckons a row's layout
 * once and uses that result for its height, its painting and its hit tests, so the three agree.
 * Text measures, layouts, pictures and meta lines sit in one shared cache, by message id, picture
 * address or meta text. Layouts must be forgotten before rows with new content are measured.
 */
#include "app/screen/chat/live_chat_list.h"

#include "app/screen/chat/chat_text.h"
#include "app/screen/chat/live_chat_rules.h"
#include "app/screen/common/home_style.h"
#include "app/screen/paid_courses/learn_widgets.h"
#include "app/screen/profile/account_chat_widgets.h"
#include "app/theme/app_color.h"
#include "app/widget/kit/image_loader.h"
#include "app/widget/kit/label.h"
#include "platform/launcher/external_opener.h"

#include <QAbstractTextDocumentLayout>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollBar>
#include <QTextDocument>

#include <algorithm>
#include <cmath>

using namespace LiveChatRules;

namespace {

// Opaque link colour inside the user's own bubbles; _document picks it over staffLinkColor() when
// the message is the user's.
constexpr QRgb kOwnLink = 0xFFFACD12;
// Text documents kept for painting and clicks; sizes outlive them.
constexpr qsizetype kKeptDocuments = 200;

// Turns a design size into whole pixels: at a scale of 1.1, 22 gives 24.2 and so 24. Sizes that
// must match have to be rounded the same way, piece by piece, as in mediaLinkSize and
// paintMediaLink.
int scaled(double value)
{
    return int(std::round(value * learnScale()));
}

// How the body of a bubble is drawn. mediaLink serves videos and also pictures that failed to
// load, a change _reckon makes.
enum class Content { text, picture, mediaLink };

// Chooses by the message alone, without knowing whether a picture could be loaded. An image or
// video with no address falls back to text, since there is nothing to load or open.
Content contentOf(const LiveChatMessage &message)
{
    if (message.type == QLatin1String("image") && !message.mediaUrl.isEmpty())
        return Content::picture;
    if (message.type == QLatin1String("video") && !message.mediaUrl.isEmpty())
        return Content::mediaLink;
    return Content::text;
}

// An image gets here as the accessible text of a picture, or as the label of the link that
// replaces one that failed.
QString mediaLabel(const LiveChatMessage &message)
{
    if (message.type == QLatin1String("image"))
        return QStringLiteral("Image");
    return message.fileName.isEmpty() ? QStringLiteral("Video") : message.fileName;
}

// The user's own messages pass an empty sender, staff messages "Admin". An empty result means the
// row has no meta line, and then no status tick either.
QString metaOf(const LiveChatMessage &message)
{
    return ChatBubble::metaText(message.mine() ? QString() : QStringLiteral("Admin"), _formatTime(message.timestamp));
}

// Links in a staff bubble: navy on the light surface; on the dark one navy would not read, so the
// bubble's text colour (the links stay underlined).
QColor staffLinkColor()
{
    return AppColor::brandText();
}

// A video's link: a play icon and its label, opened in the browser.
KitTextStyle mediaStyle(bool mine)
{
    return homeFont(600, mine ? QColor(Qt::white) : staffLinkColor(), 14 * learnScale());
}

// Icon, gap, label rounded up and 2 pixels to spare: at scale 1 a label 80.3 wide gives 22 + 6 +
// 81 + 2 = 111. The icon and gap must stay equal to those in paintMediaLink, or the label no
// longer fits its box.
QSize mediaLinkSize(const QString &label, bool mine)
{
    const QFontMetricsF metrics(mediaStyle(mine).font());
    return QSize(scaled(22) + scaled(6) + int(std::ceil(metrics.horizontalAdvance(label))) + 2,
        std::max(scaled(22), int(std::ceil(metrics.height()))));
}

void paintMediaLink(QPainter &painter, const QRect &box, const QString &label, bool mine)
{
    painter.setRenderHint(QPainter::Antialiasing);
    const KitTextStyle style = mediaStyle(mine);
    const int icon = scaled(22);
    KitIcon(IconName::playCircle, true)
        .paint(painter, QRectF(box.x(), box.y() + (box.height() - icon) / 2.0, icon, icon), icon, style.color);
    painter.setFont(style.font());
    painter.setPen(style.color);
    painter.drawText(QRectF(box.x() + icon + scaled(6), box.y(), box.width() - icon - scaled(6), box.height()),
        Qt::AlignVCenter | Qt::AlignLeft, label);
}

// A sent picture: 210 wide, as high as its proportions ask (a 4:3 box until it has loaded), corners
// rounded by 10, the picture cut to cover the box.
void paintPicture(QPainter &painter, const QRect &box, const QPixmap &pixmap, bool mine, const QWidget *context)
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(box), 10, 10);
    painter.setClipPath(clip, Qt::IntersectClip);
    // Without a pixmap there is no source size to divide by below, so a plain rounded box stands
    // in, both while loading and before the first request.
    if (pixmap.isNull()) {
        painter.fillPath(clip, mine ? QColor(255, 255, 255, 40) : AppColor::surfaceMutedColor(context));
        return;
    }
    const QSizeF source = QSizeF(pixmap.size()) / pixmap.devicePixelRatio();
    // The larger factor covers the box and leaves the excess to the clip. A 1000x200 picture in a
    // 210x80 box has factors 0.21 and 0.4; 0.4 draws it 400x80, cutting 95 from each side.
    const qreal scale = std::max(box.width() / source.width(), box.height() / source.height());
    const QSizeF drawn = source * scale;
    const QRectF target(box.x() + (box.width() - drawn.width()) / 2, box.y() + (box.height() - drawn.height()) / 2,
        drawn.width(), drawn.height());
    // The target is in logical units, but the source rectangle counts the pixmap's own pixels, so
    // it takes the size not divided by the ratio.
    painter.drawPixmap(target, pixmap, QRectF(QPointF(0, 0), QSizeF(pixmap.size())));
}

// Different status texts can give the same tick; comparing what is drawn lets sameLook pass over
// such a change without a new layout.
bool sameTick(const QString &a, const QString &b)
{
    const StatusTick first = _statusTick(a);
    const StatusTick second = _statusTick(b);
    return first.doubleTick == second.doubleTick && first.color == second.color;
}

// The row an index of the chat model stands for, or null.
const LiveChatModel::Row *rowAt(const QModelIndex &index)
{
    // An index of another model, or one past the rows, gives null, and callers then do nothing.
    // The pointer leads into the model's list, so it must not be kept once the rows change.
    const auto *model = qobject_cast<const LiveChatModel *>(index.model());
    if (!model || index.row() < 0 || index.row() >= model->rows().size())
        return nullptr;
    return &model->rows()[index.row()];
}

// Needs a valid index, as an invalid one has no model; callers ask rowAt first.
bool isLastRow(const QModelIndex &index)
{
    return index.row() == index.model()->rowCount() - 1;
}

} // namespace

// ---- Model ----

int LiveChatModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant LiveChatModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Row &row = m_rows[index.row()];
    const LiveChatMessage &message = row.message;
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return contentOf(message) == Content::text ? message.text : mediaLabel(message);
    case Qt::AccessibleDescriptionRole: {
        // Joins the parts in the order they are seen: day label, meta line, then the delivery
        // state for the user's own messages.
        QStringList parts;
        if (row.divider)
            parts << row.dayLabel;
        const QString meta = metaOf(message);
        if (!meta.isEmpty()) {
            parts << meta;
            if (message.mine())
                parts << ChatStatusIcon::accessibleText(_statusTick(message.status).doubleTick);
        }
        return parts.join(QStringLiteral(", "));
    }
    default:
        return {};
    }
}

// Tells whether two versions of a row would be drawn alike. A day label counts only while the
// divider is shown, and a status only on the user's own messages, since staff bubbles carry no
// tick.
bool LiveChatModel::sameLook(const Row &a, const Row &b)
{
    return a.message.sameContent(b.message) && a.message.mine() == b.message.mine()
        && a.message.timestamp == b.message.timestamp && a.divider == b.divider
        && (!a.divider || a.dayLabel == b.dayLabel)
        && (!a.message.mine() || a.message.status == b.message.status || sameTick(a.message.status, b.message.status));
}

// Keeps the scroll position and the stored layouts when it can. If the old ids are the start of
// the new list, changed rows are reported and the rest inserted at the end: a, b to a, b, c
// inserts row 2 alone. A removed, reordered or prepended message resets the model instead.
void LiveChatModel::setRows(const QList<Row> &rows)
{
    bool grew = m_rows.size() <= rows.size();
    for (qsizetype i = 0; grew && i < m_rows.size(); ++i)
        grew = m_rows[i].message.id == rows[i].message.id;
    if (!grew) {
        beginResetModel();
        m_rows = rows;
        endResetModel();
        return;
    }
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        const bool looks = sameLook(m_rows[i], rows[i]);
        // The new row is stored even when it looks the same, so data that is not drawn stays
        // current. It must be in place before the signal, because the view reads the model while
        // handling it.
        m_rows[i] = rows[i];
        if (!looks)
            emit dataChanged(index(int(i)), index(int(i)));
    }
    if (rows.size() > m_rows.size()) {
        beginInsertRows({}, int(m_rows.size()), int(rows.size()) - 1);
        m_rows.append(rows.mid(m_rows.size()));
        endInsertRows();
    }
}

// ---- Delegate ----

struct LiveChatDelegate::Layout {
    // What is really shown, which can differ from contentOf() for a failed picture; paint and
    // targetAt switch on this one.
    Content content = Content::text;
    QString meta;
    QRect divider; // empty without a day label above
    QPoint origin; // where the bubble's own coordinates start in the row
    ChatBubble::Geometry bubble;
    int height = 0;
};

// Sizes of one message's text, kept after its document has been dropped so that rows out of view
// can be laid out without building it again.
struct LiveChatDelegate::Measure {
    QString text;
    bool mine = false;
    std::shared_ptr<QTextDocument> document;
    // Text colour the document was filled with; paint compares it with the present one to notice a
    // changed theme.
    QColor documentColor;
    // -2 means no document, -1 one not yet laid out at a set width, anything else the width of its
    // last layout.
    int laidOutWidth = -2;
    // Below zero until the text has been measured; _measure treats such an entry as new.
    int idealWidth = -1;
    // Height of the text by the width it was wrapped to.
    QHash<int, int> heights;
};

struct LiveChatDelegate::Cache {
    struct Picture {
        // Set when the loading starts and not cleared after a failure, so repaints don't ask for
        // the same address again.
        bool requested = false;
        bool failed = false;
        QPixmap pixmap;
        int height = 0; // as shown, once loaded
    };
    // A row's layout at the width, window width and place in the list it was reckoned for.
    struct Placed {
        // -1 matches no real row width, so a fresh entry is reckoned at its first use.
        int width = -1;
        int screen = -1;
        bool first = false;
        bool last = false;
        Layout layout;
    };
    QHash<QString, Measure> measures;
    // Ids in the order their documents were built, the oldest first; _document drops from the
    // front.
    QList<QString> documentOrder;
    QHash<QString, Placed> layouts;
    // Keyed by address, not by message, so messages with the same picture share one load and one
    // pixmap.
    QHash<QString, Picture> pictures;
    QHash<QString, QPixmap> metaPixmaps;
    QHash<QString, QSize> metaSizes;
};

LiveChatDelegate::LiveChatDelegate(QListView *view)
    : QStyledItemDelegate(view)
    , m_view(view)
    , m_metaStamp(new KitLabel(QString(), KitTextStyle()))
    , m_cache(std::make_unique<Cache>())
{
    // The meta line is drawn by the kit's label, off screen.
    m_metaStamp->setAttribute(Qt::WA_DontShowOnScreen);
}

LiveChatDelegate::~LiveChatDelegate()
{
    // The label was made without a parent, so no widget deletes it along with its children.
    delete m_metaStamp;
}

// Drops only the layout. Text measures stay, because _measure compares them with the message
// itself, and so do the pictures.
void LiveChatDelegate::forget(const QString &messageId)
{
    m_cache->layouts.remove(messageId);
}

void LiveChatDelegate::forgetAll()
{
    m_cache->layouts.clear();
}

int LiveChatDelegate::_screenWidth() const
{
    // As the bubbles reckon it: the width of the window the list is in.
    if (const QWidget *top = m_view->window(); top && top->width() > 0)
        return top->width();
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        return screen->geometry().width();
    // Last resort with neither a sized window nor a screen, so that bubble widths still have
    // something positive to go by.
    return 375;
}

// Starts the entry afresh when the text or the sender's side has changed, or when it was never
// measured. The reference points into a hash: don't hold it over a call that may add another
// message's entry, as that can move it.
LiveChatDelegate::Measure &LiveChatDelegate::_measure(const LiveChatModel::Row &row) const
{
    Measure &measure = m_cache->measures[row.message.id];
    if (measure.text != row.message.text || measure.mine != row.message.mine() || measure.idealWidth < 0) {
        measure = Measure();
        measure.text = row.message.text;
        measure.mine = row.message.mine();
    }
    return measure;
}

// Builds the document on demand and records its ideal width and the height there, so text that
// needs no further wrapping is measured once. The pointer belongs to the cache and may go when
// documents of other rows are built.
QTextDocument *LiveChatDelegate::_document(const LiveChatModel::Row &row) const
{
    Measure &measure = _measure(row);
    if (!measure.document) {
        const bool mine = row.message.mine();
        const KitTextStyle style = chatText(m_view, mine);
        measure.document = std::make_shared<QTextDocument>();
        measure.documentColor = style.color;
        ChatLinkifiedText::fill(
            *measure.document, row.message.text, style, mine ? QColor::fromRgba(kOwnLink) : staffLinkColor());
        measure.idealWidth = ChatLinkifiedText::idealWidth(*measure.document);
        // Equals no bubble width, so _documentAt sets a real one before the text is drawn or
        // hit-tested.
        measure.laidOutWidth = -1;
        // At the width it asks for the text breaks nowhere it did not already: as high as laid out now.
        measure.heights.insert(measure.idealWidth, int(std::ceil(measure.document->size().height())));
        // The order is that of building, not of last use: with 200 kept, the 201st drops the one
        // built first. The row being served is skipped, since its document is about to be
        // returned.
        m_cache->documentOrder << row.message.id;
        // Documents of rows long out of view go; their sizes stay known.
        while (m_cache->documentOrder.size() > kKeptDocuments) {
            const QString gone = m_cache->documentOrder.takeFirst();
            if (gone == row.message.id)
                continue;
            if (auto found = m_cache->measures.find(gone); found != m_cache->measures.end()) {
                found->document.reset();
                found->laidOutWidth = -2;
            }
        }
    }
    return measure.document.get();
}

QSize LiveChatDelegate::_metaSize(const QString &meta, bool mine) const
{
    // Both styles share the font: the size depends on the text only.
    if (const auto known = m_cache->metaSizes.constFind(meta); known != m_cache->metaSizes.constEnd())
        return *known;
    m_metaStamp->setText(meta);
    m_metaStamp->setTextStyle(ChatBubble::metaStyle(m_view, mine));
    const QSize size = m_metaStamp->sizeHint();
    // Emptied as a whole once over the limit, which bounds the memory; later calls simply measure
    // again.
    if (m_cache->metaSizes.size() > 4096)
        m_cache->metaSizes.clear();
    m_cache->metaSizes.insert(meta, size);
    return size;
}

// Renders the meta line once and then reuses the picture. Size and device ratio are part of the
// key as well, so a window moved to a screen of another density gets a sharp one.
QPixmap LiveChatDelegate::_metaPixmap(const QString &meta, bool mine, const QSize &size, qreal ratio) const
{
    // The colour is part of the key: a theme switched meanwhile draws the line anew.
    const KitTextStyle style = ChatBubble::metaStyle(m_view, mine);
    const QString key = QStringLiteral("%1|%2|%3x%4|%5")
                            .arg(style.color.rgba())
                            .arg(meta)
                            .arg(size.width())
                            .arg(size.height())
                            .arg(ratio);
    if (const auto found = m_cache->metaPixmaps.constFind(key); found != m_cache->metaPixmaps.constEnd())
        return *found;
    // The label is shared with _metaSize, so text, style and size are all set anew before each
    // rendering.
    m_metaStamp->setText(meta);
    m_metaStamp->setTextStyle(style);
    m_metaStamp->resize(size);
    // Real pixels, with the ratio set next: a 100x14 line at ratio 2 takes 200x28 pixels and still
    // draws as 100x14.
    QPixmap pixmap(size * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    // Empty flags leave out the window background that render() paints by default, which would
    // cover the transparent fill.
    m_metaStamp->render(&pixmap, QPoint(), QRegion(), QWidget::RenderFlags());
    if (m_cache->metaPixmaps.size() > 256)
        m_cache->metaPixmaps.clear();
    m_cache->metaPixmaps.insert(key, pixmap);
    return pixmap;
}

// Returns the stored layout unless the width, window width or place in the list has changed. Place
// matters because the first and last rows carry extra margin: when a message is added, the former
// last row is reckoned again without a call to forget. The reference lasts only until another
// row's layout is added.
const LiveChatDelegate::Layout &LiveChatDelegate::_layout(
    const LiveChatModel::Row &row, int rowWidth, bool first, bool last) const
{
    Cache::Placed &placed = m_cache->layouts[row.message.id];
    const int screen = _screenWidth();
    if (placed.width != rowWidth || placed.screen != screen || placed.first != first || placed.last != last) {
        placed.layout = _reckon(row, rowWidth, first, last);
        placed.width = rowWidth;
        placed.screen = screen;
        placed.first = first;
        placed.last = last;
    }
    return placed.layout;
}

// Works from top to bottom: margin, day label, then the bubble, whose inner places
// ChatBubble::arrange fixes from the sizes gathered here. At scale 1, a first row without a label
// starts its bubble at (12, 12), and a row 400 wide leaves it 376.
LiveChatDelegate::Layout LiveChatDelegate::_reckon(
    const LiveChatModel::Row &row, int rowWidth, bool first, bool last) const
{
    const LiveChatMessage &message = row.message;
    const int margin = scaled(12);
    Layout layout;
    layout.content = contentOf(message);
    int top = first ? margin : 0;
    if (row.divider) {
        const int height = DayDivider::sizeFor(row.dayLabel).height();
        layout.divider = QRect(margin, top, std::max(0, rowWidth - 2 * margin), height);
        top += height;
    }

    ChatBubble::Parts parts;
    parts.mine = message.mine();
    if (layout.content == Content::picture) {
        const Cache::Picture picture = m_cache->pictures.value(message.mediaUrl);
        // A failed picture becomes a link with a label, so this has to come before the mediaLink
        // branch below.
        if (picture.failed) {
            layout.content = Content::mediaLink;
        } else {
            const int width = scaled(210);
            // Until the picture is loaded the height is a 4:3 guess, 210 * 3 / 4 = 157 in whole
            // numbers; _pictureArrived puts in the real one and has the row laid out again.
            const int height = picture.height > 0 ? picture.height : width * 3 / 4;
            parts.contentWidth = width;
            parts.contentHeight = [height](int) { return height; };
        }
    }
    if (layout.content == Content::mediaLink) {
        const QSize hint = mediaLinkSize(mediaLabel(message), parts.mine);
        parts.contentWidth = hint.width();
        parts.contentHeight = [hint](int) { return hint.height(); };
    } else if (layout.content == Content::text) {
        parts.contentWidth = _measure(row).idealWidth;
        // Building the document fills in the measure, which is then read again. For text measured
        // before, this is skipped and no document is needed.
        if (parts.contentWidth < 0) {
            _document(row);
            parts.contentWidth = _measure(row).idealWidth;
        }
        // Answers for whichever width arrange settles on, from the stored heights if possible. It
        // captures the row by reference, so it must not outlive this call.
        parts.contentHeight = [this, &row](int width) {
            if (const auto known = _measure(row).heights.constFind(width); known != _measure(row).heights.constEnd())
                return *known;
            QTextDocument *document = _document(row);
            const int height = ChatLinkifiedText::heightAt(*document, width);
            Measure &measure = _measure(row);
            // heightAt has just laid the document out at this width; noting it spares _documentAt
            // a second layout.
            measure.laidOutWidth = width;
            measure.heights.insert(width, height);
            return height;
        };
    }
    layout.meta = metaOf(message);
    if (!layout.meta.isEmpty()) {
        parts.meta = _metaSize(layout.meta, parts.mine);
        if (parts.mine)
            parts.icon = ChatStatusIcon::iconSize();
    }
    // A very narrow list could leave nothing between the margins, so at least 1 is passed on.
    layout.bubble = ChatBubble::arrange(parts, std::max(1, rowWidth - 2 * margin), _screenWidth());
    layout.origin = QPoint(margin, top);
    layout.height = top + layout.bubble.height + (last ? margin : 0);
    return layout;
}

// Gives the document laid out at exactly this width, which drawing and anchor lookup both rely on.
// Setting the width lays the text out again, so it is done only on a change.
QTextDocument *LiveChatDelegate::_documentAt(const LiveChatModel::Row &row, int width) const
{
    QTextDocument *document = _document(row);
    Measure &measure = _measure(row);
    if (measure.laidOutWidth != width) {
        document->setTextWidth(width);
        measure.laidOutWidth = width;
    }
    return document;
}

QSize LiveChatDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const
{
    const LiveChatModel::Row *row = rowAt(index);
    if (!row)
        return {};
    // The viewport's width is used, not the option's; when paint gets a row of the same width it
    // finds this layout ready.
    const int width = m_view->viewport()->width();
    return QSize(width, _layout(*row, width, index.row() == 0, isLastRow(index)).height);
}

void LiveChatDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const LiveChatModel::Row *found = rowAt(index);
    if (!found)
        return;
    const LiveChatModel::Row &row = *found;
    const LiveChatMessage &message = row.message;
    const bool mine = message.mine();
    // Taken as a copy, so it stays whole whatever happens to the cache during the drawing.
    const Layout layout = _layout(row, option.rect.width(), index.row() == 0, isLastRow(index));
    // Loading starts when a row is first painted, so pictures never scrolled into view are not
    // fetched.
    if (layout.content == Content::picture && !m_cache->pictures.value(message.mediaUrl).requested)
        _requestPicture(message.mediaUrl);

    painter->save();
    painter->translate(option.rect.topLeft());
    if (!layout.divider.isEmpty())
        DayDivider::paintPill(*painter, layout.divider, row.dayLabel, m_view);
    painter->translate(layout.origin);
    const ChatBubble::Geometry &g = layout.bubble;
    // Everything of the message stays inside its own box, the bubble's shadow included.
    painter->setClipRect(QRect(0, 0, std::max(0, option.rect.width() - 2 * scaled(12)), g.height), Qt::IntersectClip);
    ChatBubble::paintBox(*painter, g.bubble, mine, m_view);

    // The inner save confines the content's clip and shift; after its restore the meta line and
    // tick are placed in the bubble's coordinates again.
    painter->save();
    painter->setClipRect(g.content, Qt::IntersectClip);
    switch (layout.content) {
    case Content::text: {
        const QColor ink = chatText(m_view, mine).color;
        // A theme switched meanwhile colours the text anew.
        if (Measure &kept = _measure(row); kept.document && kept.documentColor != ink)
            kept.document.reset();
        // Fetched after the colour check, so a document dropped there is rebuilt in the new colour
        // before it is drawn.
        QTextDocument *document = _documentAt(row, g.content.width());
        painter->translate(g.content.topLeft());
        QAbstractTextDocumentLayout::PaintContext context;
        // Text without a colour of its own is drawn in the palette's, so that must be the bubble's
        // ink, not the application's default.
        context.palette.setColor(QPalette::Text, ink);
        document->documentLayout()->draw(painter, context);
        break;
    }
    case Content::picture: {
        paintPicture(*painter, g.content, m_cache->pictures.value(message.mediaUrl).pixmap, mine, m_view);
        break;
    }
    case Content::mediaLink:
        paintMediaLink(*painter, g.content, mediaLabel(message), mine);
        break;
    }
    painter->restore();

    if (!layout.meta.isEmpty()) {
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        painter->drawPixmap(g.meta.topLeft(), _metaPixmap(layout.meta, mine, g.meta.size(), ratio));
        if (mine && !g.icon.isEmpty()) {
            const StatusTick tick = _statusTick(message.status);
            ChatStatusIcon::paintTick(*painter, QRectF(g.icon), tick.doubleTick, tick.color);
        }
    }
    painter->restore();
}

void LiveChatDelegate::_requestPicture(const QString &url) const
{
    // Marked before the load begins, so a repaint while it is under way doesn't start another.
    m_cache->pictures[url].requested = true;
    const qreal ratio = m_view->devicePixelRatioF();
    // Asks for real pixels: 210 at ratio 2 makes a side of 420.
    const int side = int(scaled(210) * ratio);
    // The delegate may be gone when the load finishes; the guarded pointer then reads null and the
    // result is dropped. The cast is needed because painting is const.
    QPointer<LiveChatDelegate> self(const_cast<LiveChatDelegate *>(this));
    // A picture already in the cache answers at once, inside this paint: take it in afterwards.
    KitImageLoader::instance().load(url, QSize(side, side), self, [self, url](QPixmap pixmap) {
        QMetaObject::invokeMethod(
            self,
            [self, url, pixmap] {
                if (self)
                    self->_pictureArrived(url, pixmap);
            },
            Qt::QueuedConnection);
    });
}

// Stores the result, forgets the layout of every row with this address and asks for a new list
// layout. A null pixmap marks the picture as failed, which turns those rows into links.
void LiveChatDelegate::_pictureArrived(const QString &url, const QPixmap &pixmap)
{
    Cache::Picture &picture = m_cache->pictures[url];
    if (pixmap.isNull()) {
        picture.failed = true;
    } else {
        picture.pixmap = pixmap;
        const int width = scaled(210);
        const qreal aspect = qreal(pixmap.height()) / std::max(1, pixmap.width());
        // Keeps extreme shapes within bounds; paintPicture crops what doesn't fit. At scale 1,
        // 800x600 gives 157.5 and so 158, while 1000x200 would give 42 and is raised to 80.
        picture.height = std::clamp(int(std::round(width * aspect)), scaled(80), scaled(320));
    }
    const auto *model = qobject_cast<const LiveChatModel *>(m_view->model());
    if (!model)
        return;
    QModelIndex changed;
    for (qsizetype i = 0; i < model->rows().size(); ++i)
        if (model->rows()[i].message.mediaUrl == url) {
            forget(model->rows()[i].message.id);
            if (!changed.isValid())
                changed = model->index(int(i));
        }
    // One signal is enough for all the rows, because the view answers it by laying out the whole
    // list.
    if (changed.isValid())
        emit sizeHintChanged(changed);
}

// Finds what a point in the viewport would open. The point is moved into the bubble's coordinates
// first: with the row's top at 300 and an origin of (12, 12), (50, 340) becomes (38, 28). Outside
// the content box there is no target.
LiveChatDelegate::Target LiveChatDelegate::targetAt(
    const QModelIndex &index, const QRect &rowRect, const QPoint &point) const
{
    const LiveChatModel::Row *found = rowAt(index);
    if (!found)
        return {};
    const LiveChatModel::Row &row = *found;
    const Layout &layout = _layout(row, rowRect.width(), index.row() == 0, isLastRow(index));
    const QPoint local = point - rowRect.topLeft() - layout.origin;
    const QRect content = layout.bubble.content;
    if (!content.contains(local))
        return {};
    switch (layout.content) {
    case Content::mediaLink:
        return { Target::media, row.message.mediaUrl };
    case Content::picture:
        // A picture shown or still loading opens nothing; a failed one already counts as mediaLink
        // here.
        return {};
    case Content::text: {
        QTextDocument *document = _documentAt(row, content.width());
        // The document knows only its own coordinates, so the corner of the content box is taken
        // off as well.
        const QString anchor = document->documentLayout()->anchorAt(QPointF(local - content.topLeft()));
        if (anchor.isEmpty())
            return {};
        return { Target::link, anchor };
    }
    }
    return {};
}

// The keyboard's counterpart to targetAt: with no point to go by, it takes the first link of the
// text. It starts from contentOf(), so a failed picture has to be looked up in the cache here.
LiveChatDelegate::Target LiveChatDelegate::firstTarget(const QModelIndex &index) const
{
    const LiveChatModel::Row *row = rowAt(index);
    if (!row)
        return {};
    const LiveChatMessage &message = row->message;
    switch (contentOf(message)) {
    case Content::mediaLink:
        return { Target::media, message.mediaUrl };
    case Content::picture:
        return m_cache->pictures.value(message.mediaUrl).failed ? Target { Target::media, message.mediaUrl }
                                                                : Target {};
    case Content::text:
        for (const ChatTextPart &part : ChatLinkifiedText::parts(message.text))
            if (part.link)
                return { Target::link, part.text };
        return {};
    }
    return {};
}

// ---- View ----

LiveChatView::LiveChatView(QWidget *parent)
    : QListView(parent)
    , m_delegate(new LiveChatDelegate(this))
{
    setObjectName(QStringLiteral("liveChatMessages"));
    setItemDelegate(m_delegate);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Rows differ in height, so each one's own size hint has to be asked for.
    setUniformItemSizes(false);
    setLayoutMode(QListView::SinglePass);
    setResizeMode(QListView::Adjust);
    setSpacing(0);
    // Without tracking, moves arrive only while a button is held, and the pointing hand would not
    // appear on hover.
    setMouseTracking(true);
    // The screen's background shows through.
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
}

void LiveChatView::doItemsLayout()
{
    // Rows above the top of the view may change size (a picture that loaded, a new day label): the
    // row at the top stays where it is on screen.
    const QPersistentModelIndex anchor = model() ? indexAt(QPoint(viewport()->width() / 2, 0)) : QModelIndex();
    // Negative when the top row is partly scrolled out. If it goes from -30 to 43 in the new
    // layout, the scroll bar moves on by 73 and the row appears where it was.
    const int before = anchor.isValid() ? visualRect(anchor).top() : 0;
    QListView::doItemsLayout();
    // With the first row at the top nothing above it can have changed size, so there is nothing to
    // make up for.
    if (anchor.isValid() && anchor.row() > 0) {
        const int moved = visualRect(anchor).top() - before;
        if (moved != 0)
            verticalScrollBar()->setValue(verticalScrollBar()->value() + moved);
    }
}

void LiveChatView::reset()
{
    // Must come first: ids that return after the reset may stand for changed rows, and their old
    // layouts would otherwise be used.
    m_delegate->forgetAll();
    QListView::reset();
}

void LiveChatView::dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles)
{
    if (const auto *chat = qobject_cast<const LiveChatModel *>(model())) {
        // Layouts are dropped before the new pass is scheduled, so that pass reckons the changed
        // rows again. The range is also held to the rows the model has.
        for (int row = topLeft.row(); row <= bottomRight.row() && row < chat->rows().size(); ++row)
            m_delegate->forget(chat->rows()[row].message.id);
        // A row drawn differently may have another height.
        scheduleDelayedItemsLayout();
    }
    QListView::dataChanged(topLeft, bottomRight, roles);
}

void LiveChatView::resizeEvent(QResizeEvent *event)
{
    QListView::resizeEvent(event);
    // Rows wrap their text to the list's width: a new width lays them out again, at once.
    if (event->size().width() != event->oldSize().width())
        scheduleDelayedItemsLayout();
}

void LiveChatView::updateGeometries()
{
    // The base call can set its own step from the row sizes, so ours has to follow it.
    QListView::updateGeometries();
    // A wheel step as in the other scrolled pages.
    verticalScrollBar()->setSingleStep(20);
}

// The one lookup behind hover, press and release, so the hand cursor shows just where a click can
// open something.
LiveChatDelegate::Target LiveChatView::_targetAt(const QPoint &point) const
{
    const QModelIndex index = indexAt(point);
    if (!index.isValid())
        return {};
    return m_delegate->targetAt(index, visualRect(index), point);
}

void LiveChatView::_open(const LiveChatDelegate::Target &target)
{
    switch (target.kind) {
    case LiveChatDelegate::Target::link:
        // The error bar is shown only while the list is visible, so a failure doesn't put a
        // message over another screen.
        if (!ChatLinkifiedText::openLink(target.address) && isVisible())
            showChatErrorBar(QStringLiteral("Unable to open this link."));
        break;
    case LiveChatDelegate::Target::media:
        ExternalOpener::openUrl(target.address);
        break;
    case LiveChatDelegate::Target::none:
        break;
    }
}

void LiveChatView::mouseMoveEvent(QMouseEvent *event)
{
    if (_targetAt(event->position().toPoint()).kind == LiveChatDelegate::Target::none)
        viewport()->unsetCursor();
    else
        viewport()->setCursor(Qt::PointingHandCursor);
    QListView::mouseMoveEvent(event);
}

void LiveChatView::mousePressEvent(QMouseEvent *event)
{
    // Another button stores an empty target, which also clears one left by an earlier press.
    m_pressed = event->button() == Qt::LeftButton ? _targetAt(event->position().toPoint()) : LiveChatDelegate::Target();
    QListView::mousePressEvent(event);
}

void LiveChatView::mouseReleaseEvent(QMouseEvent *event)
{
    // Taken and cleared in one step, so a press can open its target once at most.
    const LiveChatDelegate::Target pressed = std::exchange(m_pressed, LiveChatDelegate::Target());
    QListView::mouseReleaseEvent(event);
    // Opens only if the release finds the same target as the press; dragging off a link before
    // letting go cancels the click.
    if (pressed.kind != LiveChatDelegate::Target::none && event->button() == Qt::LeftButton
        && _targetAt(event->position().toPoint()) == pressed)
        _open(pressed);
}

void LiveChatView::leaveEvent(QEvent *event)
{
    viewport()->unsetCursor();
    QListView::leaveEvent(event);
}

void LiveChatView::keyPressEvent(QKeyEvent *event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && currentIndex().isValid()) {
        const LiveChatDelegate::Target target = m_delegate->firstTarget(currentIndex());
        if (target.kind != LiveChatDelegate::Target::none) {
            _open(target);
            // The key is used up here; in rows with nothing to open it goes on to the list's own
            // handling.
            return;
        }
    }
    QListView::keyPressEvent(event);
}
