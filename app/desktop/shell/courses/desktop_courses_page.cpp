#include "desktop_courses_page.h"

#include "app/controller/purchase_video_controller.h"
#include "app/desktop/kit/desktop_buttons.h"
#include "app/desktop/kit/desktop_choosers.h"
#include "app/desktop/kit/desktop_indicators.h"
#include "app/desktop/kit/desktop_card.h"
#include "app/desktop/kit/desktop_lazy_grid.h"
#include "app/desktop/kit/desktop_net_image.h"
#include "app/desktop/kit/desktop_tiles.h"
#include "app/desktop/shell/components/shell_page_components.h"
#include "app/widget/load_failed_state.h"
#include "app/widget/kit/body_slot.h"
#include "app/widget/kit/image_loader.h"
#include "app/widget/kit/kit_icon.h"
#include "app/widget/kit/label.h"
#include "app/widget/kit/spinner.h"
#include "app/widget/kit/text_lines.h"
#include "app/widget/kit/wrap_layout.h"
#include "platform/state/controller_registry.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainterPath>
#include <QPointer>
#include <QPainter>
#include <QFontMetricsF>
#include <QTextLayout>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimeZone>
#include <QVBoxLayout>

#include <algorithm>
#include <numeric>
#include <array>
#include <cmath>
#include <memory>
#include <optional>

namespace DesktopCourses {

namespace {

struct KindLook {
    QString badge;
    IconName glyph;
    DesktopTone tone;
};

KindLook lookOf(const QString &kind)
{
    if (kind == DesktopPurchaseRouting::videoPackage)
        return { QStringLiteral("Video course"), IconName::videocam, DesktopTone::brand };
    if (kind == DesktopPurchaseRouting::testPackage)
        return { QStringLiteral("Test series"), IconName::factCheck, DesktopTone::review };
    if (kind == DesktopPurchaseRouting::testBatch)
        return { QStringLiteral("Test batch"), IconName::layers, DesktopTone::info };
    if (kind == DesktopPurchaseRouting::ebook)
        return { QStringLiteral("Ebook"), IconName::book, DesktopTone::warning };
    return { QStringLiteral("Course"), IconName::school, DesktopTone::brand };
}

struct MetaItem {
    IconName glyph;
    QString text;
};

// The counts worth showing, in the order videos, PDFs, tests; the words stay plural for 1.
QList<MetaItem> metaItems(const PurchasesModel &purchase)
{
    QList<MetaItem> items;
    if (purchase.total_assign_video.value_or(0) > 0)
        items.append(
            { IconName::playArrow, QString::number(*purchase.total_assign_video) + QStringLiteral(" videos") });
    if (purchase.total_assign_pdf.value_or(0) > 0)
        items.append({ IconName::pictureAsPdf, QString::number(*purchase.total_assign_pdf) + QStringLiteral(" PDFs") });
    if (purchase.total_assign_test.value_or(0) > 0)
        items.append({ IconName::factCheck, QString::number(*purchase.total_assign_test) + QStringLiteral(" tests") });
    return items;
}

// A card is made in the turn that shows it, and under the window's style sheet each widget costs its
// own styling: a card is the lift, one face that draws everything that takes no input, the picture
// (it loads on its own) and the open button.

// The counts as DesktopMeta items wrapping 12 apart, 4 between rows.
class CountsPainter
{
public:
    explicit CountsPainter(QList<MetaItem> items)
        : m_items(std::move(items))
    {
        // Measured once: the card asks again at each paint.
        for (const MetaItem &item : std::as_const(m_items))
            m_sizes << DesktopMeta::sizeFor(item.text);
    }

    bool isEmpty() const { return m_items.isEmpty(); }
    int heightFor(int width) const { return _arrange(width, nullptr); }

    void paint(QPainter &painter, const QRect &rect) const
    {
        QList<QRect> places;
        _arrange(rect.width(), &places);
        for (qsizetype i = 0; i < places.size(); ++i)
            DesktopMeta::paint(
                painter, QRectF(places[i].translated(rect.topLeft())), KitIcon(m_items[i].glyph), m_items[i].text);
    }

private:
    static constexpr int spacing = 12;
    static constexpr int runSpacing = 4;

    // Answers the height the items take at width and, when asked, where each goes.
    int _arrange(int width, QList<QRect> *places) const
    {
        int x = 0;
        int y = 0;
        int rowHeight = 0;
        bool rowStarted = false;
        const int limit = width > 0 ? width : QWIDGETSIZE_MAX;
        for (const QSize &size : m_sizes) {
            const QSize hint = size.boundedTo(QSize(limit, QWIDGETSIZE_MAX));
            if (rowStarted && x + spacing + hint.width() > width) {
                x = 0;
                y += rowHeight + runSpacing;
                rowHeight = 0;
                rowStarted = false;
            }
            if (rowStarted)
                x += spacing;
            if (places)
                places->append(QRect(QPoint(x, y), hint));
            x += hint.width();
            rowHeight = std::max(rowHeight, hint.height());
            rowStarted = true;
        }
        return y + rowHeight;
    }

    QList<MetaItem> m_items;
    QList<QSize> m_sizes;
};

// One line as a label draws it: centred in its row, half the leading above the glyphs, cut with an
// ellipsis. It is shaped once, and measured and drawn from that one shaping; a line that does not fit
// is cut and shaped again only when the width it gets changes.
class LabelLine
{
public:
    LabelLine(const QString &text, const KitTextStyle &style)
        : m_text(text)
        , m_style(style)
    { }

    qreal naturalWidth() const { return _full().width; }

    void paint(QPainter &painter, const QRectF &rect, const QColor &fallback) const
    {
        const Shaped &full = _full();
        const Shaped *shown = &full;
        if (full.width > rect.width()) {
            if (!m_cut || m_cutWidth != rect.width()) {
                m_cutWidth = rect.width();
                m_cut = _shape(QFontMetricsF(m_style.font()).elidedText(m_text, Qt::ElideRight, rect.width()));
            }
            shown = &*m_cut;
        }
        const qreal lineHeight = m_style.lineHeight();
        const qreal top = rect.top() + (rect.height() - lineHeight) / 2;
        const qreal baseline = top + (lineHeight - (full.ascent + full.descent)) / 2 + full.ascent;
        painter.setPen(m_style.color.isValid() ? m_style.color : fallback);
        shown->layout->draw(&painter, QPointF(rect.left(), baseline - shown->lineAscent));
    }

private:
    struct Shaped {
        std::shared_ptr<QTextLayout> layout;
        qreal width = 0;
        qreal ascent = 0;
        qreal descent = 0;
        qreal lineAscent = 0;
    };

    const Shaped &_full() const
    {
        if (!m_full)
            m_full = _shape(m_text);
        return *m_full;
    }

    Shaped _shape(const QString &text) const
    {
        Shaped shaped;
        const QFont font = m_style.font();
        shaped.layout = std::make_shared<QTextLayout>(text, font);
        QTextOption option;
        option.setWrapMode(QTextOption::NoWrap);
        shaped.layout->setTextOption(option);
        shaped.layout->setCacheEnabled(true);
        shaped.layout->beginLayout();
        QTextLine line = shaped.layout->createLine();
        if (line.isValid())
            line.setLineWidth(QWIDGETSIZE_MAX);
        shaped.layout->endLayout();
        const QFontMetricsF metrics(font);
        shaped.width = line.isValid() ? line.horizontalAdvance() : 0;
        shaped.ascent = metrics.ascent();
        shaped.descent = metrics.descent();
        shaped.lineAscent = line.isValid() ? line.ascent() : metrics.ascent();
        return shaped;
    }

    QString m_text;
    KitTextStyle m_style;
    mutable std::optional<Shaped> m_full;
    mutable std::optional<Shaped> m_cut;
    mutable qreal m_cutWidth = -1;
};

// The caption (done on the left, the percentage on the right) 6 above a 6 px DesktopProgressBar.
class ProgressPainter
{
public:
    ProgressPainter(const PurchaseCardTexts &texts, int top)
        : m_done(texts.progressDone, DesktopText::small())
        , m_percent(texts.progressPercent, _percentStyle())
        , m_fraction(DesktopProgressBar::shownFraction(texts.progress))
        , m_top(top)
    { }

    int height() const { return m_top + _rowHeight() + spacing + barHeight; }

    void paint(QPainter &painter, const QRect &rect, const QColor &fallback) const
    {
        const int row = std::max(0, std::min(_rowHeight(), rect.height() - m_top - spacing - barHeight));
        const int percentWidth = std::min(_percentWidth(), rect.width());
        const int doneWidth = std::max(0, rect.width() - percentWidth - spacing);
        const int top = rect.top() + m_top;
        m_done.paint(painter, QRect(rect.left(), top, doneWidth, row), fallback);
        m_percent.paint(painter, QRect(rect.right() + 1 - percentWidth, top, percentWidth, row), fallback);
        DesktopProgressBar::paint(
            painter, QRectF(rect.left(), top + row + spacing, rect.width(), barHeight), m_fraction, barHeight);
    }

private:
    static constexpr int spacing = 6;
    static constexpr int barHeight = 6;

    static KitTextStyle _percentStyle()
    {
        return DesktopText::small().withWeight(600).withColor(QColor::fromRgba(DesktopColors::ink));
    }
    static int _rowHeight()
    {
        return int(std::max(std::ceil(DesktopText::small().lineHeight()), std::ceil(_percentStyle().lineHeight())));
    }
    int _percentWidth() const
    {
        if (m_percentWidth < 0)
            m_percentWidth = int(std::ceil(m_percent.naturalWidth())) + 1;
        return m_percentWidth;
    }

    LabelLine m_done;
    LabelLine m_percent;
    qreal m_fraction;
    int m_top;
    mutable int m_percentWidth = -1;
};

// The 16:9 picture, rounded at the top, with the kind badge top-left and the expiry tag bottom-left,
// 10 from the edges, composed once per size and state: a list repainting many cards (a scroll, a
// hover) then only copies it. While bytes arrive a flat brand tint stands in; a blank address or a
// failure shows the placeholder.
class CoverPainter
{
public:
    CoverPainter(const QString &imageUrl, const KindLook &look, const QString &badge, const QString &tag)
        : m_url(imageUrl)
        , m_look(look)
        , m_badge(badge)
        , m_tag(tag)
        , m_state(KitImageLoader::isBlankAddress(imageUrl) ? State::placeholder : State::loading)
    { }

    // Asks for the picture at the size it is shown, once the card is on screen; a clearly larger box
    // asks again. changed runs when the picture came (or failed).
    void request(QWidget *owner, const QSize &size, std::function<void()> changed)
    {
        if (KitImageLoader::isBlankAddress(m_url) || !owner->isVisible() || size.isEmpty())
            return;
        const QSize needed = size * owner->devicePixelRatioF();
        if (!DesktopNetImage::needsDecode(m_requested, needed))
            return;
        m_requested = needed;
        QPointer<QWidget> alive(owner);
        KitImageLoader::instance().load(m_url, needed, owner, [this, alive, changed](QPixmap pixmap) {
            if (!alive)
                return;
            if (pixmap.isNull()) {
                if (m_pixmap.isNull())
                    m_state = State::failed;
            } else {
                m_pixmap = pixmap;
                m_state = State::loaded;
            }
            m_composed = QPixmap();
            changed();
        });
    }

    void paint(QPainter &painter, const QSize &size, qreal ratio)
    {
        const QSize pixels = (QSizeF(size) * ratio).toSize();
        if (pixels.isEmpty())
            return;
        if (m_composed.size() != pixels || m_composed.devicePixelRatio() != ratio)
            _compose(size, ratio);
        painter.drawPixmap(0, 0, m_composed);
    }

private:
    using State = DesktopNetImage::State;

    void _compose(const QSize &size, qreal ratio)
    {
        const QRectF box(QPointF(0, 0), QSizeF(size));
        m_composed = DesktopNetImage::compose(size, ratio, DesktopNetImage::roundedOutline(box, 16, 16, 0, 0),
            m_state, m_pixmap, KitIcon(m_look.glyph));
        QPainter painter(&m_composed);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.setRenderHint(QPainter::TextAntialiasing);
        const QSize badge = DesktopBadge::sizeFor(m_badge, true);
        DesktopBadge::paint(painter, QRectF(QPointF(10, 10), badge), m_badge, KitIcon(m_look.glyph),
            desktopToneForeground(m_look.tone), desktopToneBackground(m_look.tone));
        if (!DesktopCoverCard::isBlank(m_tag)) {
            QSize tag = DesktopImageTag::sizeFor(m_tag);
            tag.setWidth(qMin(tag.width(), size.width() - 20));
            DesktopImageTag::paint(painter, QRectF(QPointF(10, size.height() - 10 - tag.height()), tag), m_tag);
        }
    }

    QString m_url;
    KindLook m_look;
    QString m_badge;
    QString m_tag;
    State m_state;
    QPixmap m_pixmap;
    QPixmap m_composed;
    QSize m_requested;
};

// Cuts a column of parts that does not fit its space as Qt's box layouts cut one whose parts cannot
// shrink: the biggest give way first, down to a common size. The card's parts were laid out so
// before it drew them itself, and its look stays the same.
void squeezeColumn(QList<int> &sizes, int space)
{
    if (sizes.isEmpty() || std::accumulate(sizes.begin(), sizes.end(), 0) <= space)
        return;
    QList<int> sorted = sizes;
    std::sort(sorted.begin(), sorted.end());
    const int count = int(sorted.size());
    int sum = 0;
    int index = 0;
    int used = 0;
    int current = 0;
    while (index < count && used < space) {
        current = sorted[index];
        used = sum + current * (count - index);
        sum += current;
        ++index;
    }
    --index;
    const int deficit = used - space;
    const int items = count - index;
    const int largest = current - deficit / items;
    const int remainder = deficit % items;
    int rest = 0;
    for (int &size : sizes) {
        int most = largest;
        rest += remainder;
        if (rest >= items) {
            --most;
            rest -= items;
        }
        size = std::max(0, std::min(size, most));
    }
}

// The card box (a tap box: the decoration, one click target with a ripple) with the texts under the
// picture and a hairline above the footer.
class PurchaseCardFace : public DesktopTapBox
{
public:
    PurchaseCardFace(const PurchaseCardTexts &texts, QList<MetaItem> counts, CoverPainter cover,
        QAbstractButton *button, std::function<void()> onTap)
        : DesktopTapBox(std::move(onTap))
        , m_texts(texts)
        , m_counts(std::move(counts))
        , m_progress(texts, texts.meta.isEmpty() ? 0 : 10)
        , m_cover(std::move(cover))
        , m_status(texts.status, DesktopText::small())
        , m_button(button)
    {
        m_button->setParent(this);
        // A reader hears the title, then what the picture and the texts under it say.
        QStringList parts = { m_texts.badge };
        if (!m_texts.expiry.isEmpty())
            parts << m_texts.expiry;
        parts << m_texts.meta;
        if (m_texts.showsProgress)
            parts << m_texts.progressDone << m_texts.progressPercent;
        parts << m_texts.status;
        setAccessibleName(m_texts.title);
        setAccessibleDescription(parts.join(QStringLiteral(", ")));
    }

    // Where the title's lines are drawn.
    QRect titleRect() const { return m_places.title; }

    // The grid gives every card the same box: 16:9 for the picture and 176 under it. Asked for before
    // the grid places the card, so it measures no text.
    QSize sizeHint() const override { return QSize(320, 180 + 176); }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        DesktopTapBox::resizeEvent(event);
        _place();
        m_button->setGeometry(m_places.button);
        _requestCover();
    }

    void showEvent(QShowEvent *event) override
    {
        DesktopTapBox::showEvent(event);
        _requestCover();
    }

    void paintEvent(QPaintEvent *event) override
    {
        DesktopTapBox::paintEvent(event);
        QPainter painter(this);
        m_cover.paint(painter, QSize(width(), m_places.cover), devicePixelRatioF());
        painter.setRenderHint(QPainter::TextAntialiasing);
        const QColor fallback = palette().color(QPalette::WindowText);

        const KitTextStyle titleStyle = _titleStyle();
        const QFont titleFont = titleStyle.font();
        const QFontMetricsF titleMetrics(titleFont);
        painter.setFont(titleFont);
        painter.setPen(titleStyle.color.isValid() ? titleStyle.color : fallback);
        qreal lineTop = m_places.title.top();
        for (const QString &line : _titleLines(m_places.title.width())) {
            const qreal baseline = lineTop
                + (titleStyle.lineHeight() - (titleMetrics.ascent() + titleMetrics.descent())) / 2
                + titleMetrics.ascent();
            painter.drawText(QPointF(m_places.title.left(), baseline), line);
            lineTop += titleStyle.lineHeight();
        }
        if (!m_counts.isEmpty())
            m_counts.paint(painter, m_places.counts);
        if (m_texts.showsProgress)
            m_progress.paint(painter, m_places.progress, fallback);
        painter.fillRect(m_places.divider, QColor::fromRgba(DesktopColors::hairline));
        m_status.paint(painter, QRectF(m_places.status), fallback);
    }

private:
    static constexpr int padding = 16;
    static constexpr int top = 14;
    static constexpr int bottom = 14;
    static constexpr int titleGap = 8;
    static constexpr int footerGap = 10;
    static constexpr int footerSpacing = 10;

    static KitTextStyle _titleStyle() { return DesktopText::cardTitle().withSize(14.5); }

    // Up to two lines, the second cut with an ellipsis; kept for the last width asked.
    const QStringList &_titleLines(int width) const
    {
        if (width != m_titleWidth) {
            m_titleWidth = width;
            m_titleLines = m_texts.title.isEmpty()
                ? QStringList()
                : fitTextLines(m_texts.title, _titleStyle().font(), std::max(1, width), 2,
                      QTextOption::WrapAtWordBoundaryOrAnywhere);
        }
        return m_titleLines;
    }

    void _requestCover()
    {
        m_cover.request(this, QSize(width(), m_places.cover), [this] { update(0, 0, width(), m_places.cover); });
    }

    QSize _buttonSize() const
    {
        if (!m_buttonSize.isValid())
            m_buttonSize = m_button->sizeHint();
        return m_buttonSize;
    }

    // The parts under the picture, top to bottom, at their own heights: title, gap, counts, progress,
    // the room between (none), hairline, gap, footer.
    QList<int> _column(int width) const
    {
        const int inner = std::max(0, width - 2 * padding);
        const int titleLines = std::max(1, int(_titleLines(inner).size()));
        const int footer = std::max(int(std::ceil(DesktopText::small().lineHeight())), _buttonSize().height());
        return { int(std::ceil(titleLines * _titleStyle().lineHeight())), titleGap,
            m_counts.isEmpty() ? 0 : m_counts.heightFor(inner), m_texts.showsProgress ? m_progress.height() : 0, 0, 1,
            footerGap, footer };
    }

    void _place()
    {
        const int inner = std::max(0, width() - 2 * padding);
        QList<int> column = _column(width());
        QList<int> outer = { int(std::lround(width() * 9.0 / 16.0)),
            std::accumulate(column.begin(), column.end(), 0) + top + bottom };
        squeezeColumn(outer, height());
        const int space = std::max(0, height() - outer[0] - top - bottom);
        squeezeColumn(column, std::min(space, outer[1] - top - bottom));
        // Spare room goes between the progress and the hairline.
        column[4] += std::max(0, space - std::accumulate(column.begin(), column.end(), 0));
        QList<int> at;
        int y = outer[0] + top;
        for (int size : std::as_const(column)) {
            at << y;
            y += size;
        }
        m_places.cover = outer[0];
        m_places.title = QRect(padding, at[0], inner, column[0]);
        m_places.counts = QRect(padding, at[2], inner, column[2]);
        m_places.progress = QRect(padding, at[3], inner, column[3]);
        m_places.divider = QRect(padding, at[5], inner, column[5]);
        const QSize button = _buttonSize();
        const int footer = column[7];
        m_places.status = QRect(padding, at[7], std::max(0, inner - footerSpacing - button.width()), footer);
        m_places.button
            = QRect(padding + inner - button.width(), at[7], button.width(), std::min(button.height(), footer));
    }

    struct Places {
        int cover = 0;
        QRect title;
        QRect counts;
        QRect progress;
        QRect divider;
        QRect status;
        QRect button;
    };

    PurchaseCardTexts m_texts;
    CountsPainter m_counts;
    ProgressPainter m_progress;
    CoverPainter m_cover;
    LabelLine m_status;
    QAbstractButton *m_button;
    Places m_places;
    mutable int m_titleWidth = -1;
    mutable QStringList m_titleLines;
    mutable QSize m_buttonSize;
};

// Month names are fixed: the tag reads the same on every system language.
const std::array<const char *, 12> monthNames
    = { "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec" };

} // namespace

const QStringList &tabKinds()
{
    static const QStringList kinds = { allKinds, DesktopPurchaseRouting::videoPackage,
        DesktopPurchaseRouting::testPackage, DesktopPurchaseRouting::testBatch, DesktopPurchaseRouting::ebook };
    return kinds;
}

QString purchaseTypeLabel(const QString &kind)
{
    if (kind == allKinds)
        return QStringLiteral("All");
    if (kind == DesktopPurchaseRouting::videoPackage)
        return QStringLiteral("Video Courses");
    if (kind == DesktopPurchaseRouting::testPackage)
        return QStringLiteral("Test Series");
    if (kind == DesktopPurchaseRouting::testBatch)
        return QStringLiteral("Test Batch");
    if (kind == DesktopPurchaseRouting::ebook)
        return QStringLiteral("Ebooks");
    return kind;
}

std::optional<QDate> parseExpiryDate(const QString &text)
{
    // A calendar date, optionally with a time and a zone: "2025-03-05", "20250305",
    // "2025-03-05 10:30:00", "2025-03-05T10:30:00.000000Z", "2025-03-05T23:00:00+05:30".
    static const QRegularExpression pattern(QStringLiteral(
        R"(^([+-]?\d{4,6})-?(\d\d)-?(\d\d)(?:[ T](\d\d)(?::?(\d\d)(?::?(\d\d)(?:[.,](\d+))?)?)?( ?[zZ]| ?([-+])(\d\d)(?::?(\d\d))?)?)?$)"));
    const QRegularExpressionMatch match = pattern.match(text.trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    const QDate date(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
    if (!date.isValid())
        return std::nullopt;
    const int hour = match.captured(4).toInt();
    const int minute = match.captured(5).toInt();
    const int second = match.captured(6).toInt();
    if (hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    if (match.captured(9).isEmpty())
        return date;
    // A time with an offset names the day as it is in UTC.
    const int sign = match.captured(9) == QLatin1String("-") ? -1 : 1;
    const int offset = sign * (match.captured(10).toInt() * 3600 + match.captured(11).toInt() * 60);
    const QDateTime at(date, QTime(hour, minute, second), QTimeZone(offset));
    if (!at.isValid())
        return std::nullopt;
    return at.toUTC().date();
}

QString expiryTag(const std::optional<QString> &expiryDate)
{
    if (!expiryDate)
        return QString();
    const std::optional<QDate> date = parseExpiryDate(*expiryDate);
    if (!date)
        return QString();
    return QStringLiteral("Valid till %1 %2 %3")
        .arg(date->day())
        .arg(QLatin1String(monthNames[size_t(date->month() - 1)]))
        .arg(date->year(), 4, 10, QLatin1Char('0'));
}

PurchaseCardTexts PurchaseCardTexts::of(const PurchasesModel &purchase)
{
    const QString kind = purchase.purchase_type.value_or(QString());
    const bool ebook = kind == DesktopPurchaseRouting::ebook;
    const qint64 total = purchase.total_items.value_or(0);
    const qint64 done = purchase.completed_items.value_or(0);

    PurchaseCardTexts texts;
    const QString title = purchase.title.value_or(QString());
    texts.title = title.trimmed().isEmpty() ? QStringLiteral("Course") : title;
    texts.badge = lookOf(kind).badge;
    texts.expiry = expiryTag(purchase.expiry_date);
    for (const MetaItem &item : metaItems(purchase))
        texts.meta << item.text;

    texts.showsProgress = !ebook;
    texts.progress = ShellPage::normalizeProgress(purchase.progress);
    texts.progressDone
        = total < 1 ? QStringLiteral("Not started") : QStringLiteral("%1 of %2 done").arg(done).arg(total);
    texts.progressPercent = QString::number(qRound(texts.progress * 100)) + QLatin1Char('%');

    if (ebook) {
        texts.status = QStringLiteral("Read on this PC");
    } else if (total > 0) {
        const qint64 remaining = total - done;
        if (remaining > 0) {
            const bool tests = kind == DesktopPurchaseRouting::testPackage;
            const QString unit = tests ? QStringLiteral("test") : QStringLiteral("item");
            texts.status = QStringLiteral("%1 %2%3 to go")
                               .arg(remaining)
                               .arg(unit, remaining == 1 ? QString() : QStringLiteral("s"));
        } else {
            texts.status = QStringLiteral("Completed");
        }
    } else {
        texts.status = QStringLiteral("Not started yet");
    }

    if (ebook) {
        texts.button = QStringLiteral("Read");
        texts.primaryButton = false;
    } else if (kind == DesktopPurchaseRouting::testPackage) {
        texts.button = QStringLiteral("Open tests");
    } else {
        texts.button = done < 1 ? QStringLiteral("Start") : QStringLiteral("Continue");
    }
    return texts;
}

DesktopPurchaseCard::DesktopPurchaseCard(const PurchasesModel &purchase, std::function<void()> onTap, QWidget *parent)
    : DesktopHoverLift(nullptr, parent)
    , m_texts(PurchaseCardTexts::of(purchase))
{
    const QString kind = purchase.purchase_type.value_or(QString());
    const KindLook look = lookOf(kind);
    // The white card box covers the middle of its shadow.
    setRestingShadow(DesktopShadows::soft(), true);

    m_button = new DesktopLightButton(m_texts.button, DesktopButtons::small(m_texts.primaryButton));
    const IconName buttonGlyph = !m_texts.primaryButton ? IconName::book
        : kind == DesktopPurchaseRouting::testPackage   ? IconName::factCheck
                                                        : IconName::playArrow;
    m_button->setIcon(
        KitIcon(buttonGlyph)
            .toQIcon(m_texts.primaryButton ? QColor(Qt::white) : QColor::fromRgba(DesktopColors::ink), 16));
    m_button->setIconSize(QSize(16, 16));

    CoverPainter cover(purchase.image.value_or(QString()), look, m_texts.badge, m_texts.expiry);
    auto run = [onTap = std::move(onTap)] {
        if (onTap)
            onTap();
    };
    m_face = new PurchaseCardFace(m_texts, metaItems(purchase), std::move(cover), m_button, run);
    connect(m_button, &QAbstractButton::clicked, this, run);
    setChild(m_face);
    setAccessibleName(m_texts.title);
    // The face is the card's control (and holds the hand cursor): it reads as the card.
    m_face->setAccessibleName(m_texts.title);
}

QRect DesktopPurchaseCard::titleRect() const
{
    const QRect title = static_cast<const PurchaseCardFace *>(m_face)->titleRect();
    return title.translated(m_face->pos());
}

LoadMoreButton::LoadMoreButton(bool loading, std::function<void()> onPress, QWidget *parent)
    : QPushButton(parent)
    , m_onPress(std::move(onPress))
{
    DesktopButtonStyle style = DesktopButtonStyle::themed(DesktopButtonKind::filled);
    style.minHeight = minHeight;
    // Loading keeps the brand fill, so the white spinner stays readable.
    style.disabledBackground = QColor::fromRgba(DesktopColors::brand);
    style.disabledForeground = Qt::white;
    style.applyTo(this);
    setObjectName(QStringLiteral("coursesLoadMore"));
    setCursor(Qt::PointingHandCursor);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(22, 0, 22, 0);
    row->setSpacing(8);
    row->addStretch(1);
    m_icon = new QLabel(this);
    m_icon->setTextFormat(Qt::PlainText);
    m_icon->setPixmap(KitIcon(IconName::expandMore).toQIcon(Qt::white, 20).pixmap(20, 20));
    m_icon->setFixedSize(20, 20);
    m_icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(m_icon, 0, Qt::AlignVCenter);
    m_spinner = new Spinner(Qt::white, 2, 16, this);
    m_spinner->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(m_spinner, 0, Qt::AlignVCenter);
    m_label = new KitLabel(QString(), DesktopTheme::buttonText().withColor(Qt::white), this);
    m_label->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(m_label, 0, Qt::AlignVCenter);
    row->addStretch(1);

    connect(this, &QPushButton::clicked, this, [this] {
        if (!m_loading && m_onPress)
            m_onPress();
    });
    m_loading = !loading; // so the first call below applies
    setLoading(loading);
}

void LoadMoreButton::setLoading(bool loading)
{
    if (loading == m_loading)
        return;
    m_loading = loading;
    m_icon->setVisible(!loading);
    m_spinner->setVisible(loading);
    m_label->setText(label());
    setAccessibleName(label());
    setEnabled(!loading);
    updateGeometry();
}

QString LoadMoreButton::label() const
{
    return m_loading ? QStringLiteral("Loading...") : QStringLiteral("Load more purchases");
}

QSize LoadMoreButton::sizeHint() const
{
    const QSize inner = layout() ? layout()->sizeHint() : QSize();
    return QSize(inner.width(), std::max(minHeight, inner.height()));
}

} // namespace DesktopCourses

using namespace DesktopCourses;

DesktopCoursesPage::DesktopCoursesPage(OpenPurchase open, QWidget *parent)
    : QWidget(parent)
    , m_open(std::move(open))
    , m_controller(ControllerRegistry::instance().find<PurchaseVideoController>())
{
    setAccessibleName(QStringLiteral("My Courses"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("coursesScroll"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    ShellPage::floatScrollBar(m_scroll);
    auto *content = new QWidget;
    m_column = new QVBoxLayout(content);
    m_column->setContentsMargins(ShellPage::pageInset, 20, ShellPage::pageInset, 24);
    m_column->setSpacing(0);
    setScrollBody(m_scroll, content);
    outer->addWidget(m_scroll);
    if (m_controller)
        connect(m_controller, &Controller::changed, this, &DesktopCoursesPage::_update);
    _update();
}

QList<PurchasesModel> DesktopCoursesPage::_filteredItems(const QList<PurchasesModel> &items, const QString &kind)
{
    if (kind == allKinds)
        return items;
    QList<PurchasesModel> out;
    for (const PurchasesModel &item : items) {
        if (item.purchase_type == kind)
            out << item;
    }
    return out;
}

int DesktopCoursesPage::_countForType(const QList<PurchasesModel> &items, const QString &kind)
{
    if (kind == allKinds)
        return int(items.size());
    return int(std::count_if(
        items.begin(), items.end(), [&](const PurchasesModel &item) { return item.purchase_type == kind; }));
}

QStringList DesktopCoursesPage::visibleKinds(const QList<PurchasesModel> &items)
{
    QStringList kinds;
    for (const QString &kind : tabKinds()) {
        if (kind == allKinds || _countForType(items, kind) > 0)
            kinds << kind;
    }
    return kinds;
}

void DesktopCoursesPage::_selectKind(const QString &kind)
{
    m_selected = kind;
    _update();
}

void DesktopCoursesPage::_update()
{
    const QList<PurchasesModel> items = m_controller ? m_controller->purchaseList : QList<PurchasesModel>();
    const QStringList kinds = visibleKinds(items);
    if (!kinds.contains(m_selected))
        m_selected = allKinds;
    const QList<PurchasesModel> shown = _filteredItems(items, m_selected);
    const bool loading = (m_controller && m_controller->isLoading) || m_fetching;
    const std::optional<QString> failure = m_controller ? m_controller->loadFailure : std::nullopt;
    // A failed fetch never reads as "No courses yet": with nothing loaded the panel says so, and over
    // cards already shown a strip does.
    const Shape shape = items.isEmpty() && loading ? Shape::spinner
        : items.isEmpty() && failure               ? Shape::failed
        : shown.isEmpty()                          ? Shape::empty
                                                   : Shape::cards;
    const std::optional<QString> said = loading ? m_shownFailure : failure;
    if (!m_body || shape != m_shape || (shape == Shape::cards && said != m_shownFailure)) {
        m_shownFailure = said;
        _rebuild(shape);
    } else if (kinds != m_kinds) {
        // A kind came or went: a new tab row in the old one's place.
        QWidget *old = m_tabs;
        QWidget *fresh = _buildTabs();
        if (old) {
            delete m_bodyColumn->replaceWidget(old, fresh);
            old->hide();
            old->deleteLater();
            fresh->show();
        }
    } else if (m_tabs) {
        for (int i = 0; i < kinds.size(); ++i) {
            if (DesktopTab *tab = m_tabs->tab(i))
                tab->setCount(_countForType(items, kinds[i]));
        }
        if (m_tabs->selectedIndex() != kinds.indexOf(m_selected))
            m_tabs->setSelectedIndex(int(kinds.indexOf(m_selected)));
    }
    if (m_shape == Shape::cards) {
        _showCards(shown);
        _showLoadMore();
    }
}

void DesktopCoursesPage::_rebuild(Shape shape)
{
    auto *fresh = new QWidget;
    m_bodyColumn = new QVBoxLayout(fresh);
    m_bodyColumn->setContentsMargins(0, 0, 0, 0);
    m_bodyColumn->setSpacing(0);
    m_bodyColumn->addWidget(_buildTabs());
    m_bodyColumn->addSpacing(20);
    m_shape = shape;
    m_grid = nullptr;
    m_madeItems.clear();
    m_loadMore = nullptr;
    m_moreRow = nullptr;

    if (shape == Shape::spinner) {
        m_bodyColumn->addStretch(1);
        auto *spinner = new Spinner(QColor::fromRgba(DesktopColors::brand), 4, 36);
        spinner->setObjectName(QStringLiteral("coursesSpinner"));
        m_bodyColumn->addWidget(spinner, 0, Qt::AlignHCenter);
        m_bodyColumn->addStretch(2);
    } else if (shape == Shape::failed) {
        m_shownFailure = m_controller ? m_controller->loadFailure : std::nullopt;
        m_bodyColumn->addWidget(new ShellPage::LoadFailedPanel(QStringLiteral("Could not load your courses"),
            m_shownFailure.value_or(QString()), afterClick(this, [this] { _refresh(m_controller); })));
        m_bodyColumn->addStretch(1);
    } else if (shape == Shape::empty) {
        m_bodyColumn->addWidget(new ShellPage::EmptyState(QStringLiteral("No courses yet"),
            QStringLiteral(
                "Courses, test series and ebooks you buy in the Kestovar mobile app appear here automatically.")));
        m_bodyColumn->addStretch(1);
    } else {
        if (m_shownFailure) {
            m_bodyColumn->addWidget(
                new ShellPage::LoadFailedStrip(*m_shownFailure, afterClick(this, [this] { _refresh(m_controller); })));
            m_bodyColumn->addSpacing(16);
        }
        m_grid = _buildGrid();
        m_bodyColumn->addWidget(m_grid);
        // The load-more button's row stays in the body; it is hidden while there is nothing more.
        auto *moreRow = new QWidget;
        auto *moreColumn = new QVBoxLayout(moreRow);
        moreColumn->setContentsMargins(0, 24, 0, 0);
        auto *more = new LoadMoreButton(m_fetching, [this] { _loadMore(m_controller); });
        moreColumn->addWidget(more, 0, Qt::AlignHCenter);
        m_loadMore = more;
        m_moreRow = moreRow;
        moreRow->setVisible(false);
        m_bodyColumn->addWidget(moreRow);
        m_bodyColumn->addStretch(1);
    }

    if (m_body) {
        m_column->removeWidget(m_body);
        m_body->hide();
        // Deleted later: the rebuild may run from a click on a widget inside the old body.
        m_body->deleteLater();
    }
    m_body = fresh;
    // Swapped in place, so the scroll position stays where the student left it.
    m_column->addWidget(fresh, 1);
    // Shown now rather than on the next pass of the event loop, so the old body never leaves a gap.
    fresh->show();
}

QWidget *DesktopCoursesPage::_buildTabs()
{
    const QList<PurchasesModel> items = m_controller ? m_controller->purchaseList : QList<PurchasesModel>();
    m_kinds = visibleKinds(items);
    QList<DesktopTabs::TabSpec> tabs;
    for (const QString &kind : std::as_const(m_kinds))
        tabs.append({ purchaseTypeLabel(kind), _countForType(items, kind) });
    auto *refresh
        = DesktopButtons::make(QStringLiteral("Refresh"), DesktopButtonStyle::themed(DesktopButtonKind::text));
    refresh->setObjectName(QStringLiteral("coursesRefresh"));
    refresh->setIcon(KitIcon(IconName::refresh).toQIcon(QColor::fromRgba(DesktopColors::brand), 18));
    refresh->setEnabled(!m_fetching);
    connect(refresh, &QPushButton::clicked, this, [this] { _refresh(m_controller); });
    m_refreshButton = refresh;
    auto *tabRow = new DesktopTabs(tabs, int(m_kinds.indexOf(m_selected)), refresh);
    tabRow->setObjectName(QStringLiteral("coursesTabs"));
    connect(tabRow, &DesktopTabs::changed, this, [this](int index) {
        if (index >= 0 && index < m_kinds.size())
            _selectKind(m_kinds[index]);
    });
    m_tabs = tabRow;
    return tabRow;
}

DesktopLazyGrid *DesktopCoursesPage::_buildGrid()
{
    constexpr qreal minTileWidth = 260;
    auto measure = [](int width) {
        const int columns = ShellPage::CardGrid::columnsFor(width, minTileWidth);
        return DesktopLazyGrid::Tiles {
            columns, ShellPage::CardGrid::tileSize(width, columns), qreal(ShellPage::CardGrid::gap) };
    };
    auto *grid = new DesktopLazyGrid(measure, [this](int index) { return _card(index); }, int(minTileWidth));
    // The cards' resting shadows come from one underlay for the grid; a card makes its own only
    // for the hover shadow, when hovered.
    grid->setTileShadow(DesktopShadows::soft(), 16, QMargins(0, DesktopHoverLift::liftDistance, 0, 0), true);
    return grid;
}

void DesktopCoursesPage::_showCards(const QList<PurchasesModel> &shown)
{
    // Rows are read from the controller's list when made, never copied whole: a copy held here would
    // make the controller copy its whole list on its next append.
    m_rows.clear();
    if (m_controller && m_selected != allKinds) {
        const QList<PurchasesModel> &items = m_controller->purchaseList;
        for (qsizetype i = 0; i < items.size(); ++i) {
            if (items[i].purchase_type == m_selected)
                m_rows << int(i);
        }
    }
    if (!m_grid)
        return;
    // The rows made stay where their purchase is the same; those whose purchase changed are made again,
    // and a longer or shorter list adds or drops rows at its end.
    m_grid->setCount(int(shown.size()));
    QList<int> changed;
    for (auto it = m_madeItems.begin(); it != m_madeItems.end();) {
        if (it->first >= shown.size() || !m_grid->tile(it->first)) {
            it = m_madeItems.erase(it);
            continue;
        }
        if (!(it->second == shown[it->first]))
            changed << it->first;
        ++it;
    }
    for (int index : std::as_const(changed))
        m_grid->remake(index);
}

QWidget *DesktopCoursesPage::_card(int index)
{
    if (!m_controller || index < 0)
        return nullptr;
    const QList<PurchasesModel> &items = m_controller->purchaseList;
    const int row = m_selected == allKinds ? index : m_rows.value(index, -1);
    if (row < 0 || row >= items.size())
        return nullptr;
    const PurchasesModel purchase = items.at(row);
    m_madeItems.insert_or_assign(index, purchase);
    // Made under the grid: a card made on its own and moved there would be styled twice.
    const auto open = [this, purchase] {
        if (m_open)
            m_open(purchase);
    };
    auto *card = new DesktopPurchaseCard(purchase, open, m_grid);
    card->setRestingShadow(KitShadow());
    return card;
}

void DesktopCoursesPage::_showLoadMore()
{
    if (!m_moreRow || !m_loadMore)
        return;
    m_loadMore->setLoading(m_fetching);
    m_moreRow->setVisible(m_controller && m_controller->hasMore);
}

void DesktopCoursesPage::_setFetching(bool fetching)
{
    m_fetching = fetching;
    if (m_refreshButton)
        m_refreshButton->setEnabled(!fetching);
    if (m_loadMore)
        m_loadMore->setLoading(fetching);
    // With nothing loaded the spinner comes and goes with the fetch; at its end a failure strip may
    // come or go over the cards.
    if (!fetching || !m_controller || m_controller->purchaseList.isEmpty())
        _update();
}

QCoro::Task<> DesktopCoursesPage::_loadMore(PurchaseVideoController *controller)
{
    if (!controller || !controller->hasMore || m_fetching)
        co_return;
    QPointer<DesktopCoursesPage> self(this);
    QPointer<PurchaseVideoController> owner(controller);
    const int next = controller->page + 1;
    _setFetching(true);
    bool arrived = false;
    try {
        auto fetch = controller->fetchPurchaseEbookList(next, false);
        arrived = co_await std::move(fetch);
    } catch (const std::exception &error) {
        qDebug().noquote() << "[DesktopCourses] page" << next << "not loaded:" << error.what();
    }
    // The controller outlives the page: its page number moves on even when the page is gone.
    if (owner && arrived)
        owner->page = next;
    if (self)
        _setFetching(false);
}

QCoro::Task<> DesktopCoursesPage::_refresh(PurchaseVideoController *controller)
{
    if (!controller || m_fetching)
        co_return;
    QPointer<DesktopCoursesPage> self(this);
    QPointer<PurchaseVideoController> owner(controller);
    _setFetching(true);
    bool arrived = false;
    try {
        auto fetch = controller->fetchPurchaseEbookList(1, true);
        arrived = co_await std::move(fetch);
    } catch (const std::exception &error) {
        qDebug().noquote() << "[DesktopCourses] refresh failed:" << error.what();
    }
    // A failed refresh keeps the loaded pages, so the page number stays with them.
    if (owner && arrived)
        owner->page = 1;
    if (self)
        _setFetching(false);
}
