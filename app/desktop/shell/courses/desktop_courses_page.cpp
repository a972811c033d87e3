#include "desktop_courses_page.h"

#include "app/controller/purchase_video_controller.h"
#include "app/desktop/kit/desktop_buttons.h"
#include "app/desktop/kit/desktop_choosers.h"
#include "app/desktop/kit/desktop_indicators.h"
#include "app/desktop/kit/desktop_lazy_grid.h"
#include "app/desktop/kit/desktop_tiles.h"
#include "app/desktop/shell/components/shell_page_components.h"
#include "app/widget/kit/body_slot.h"
#include "app/widget/kit/kit_icon.h"
#include "app/widget/kit/label.h"
#include "app/widget/kit/spinner.h"
#include "app/widget/kit/wrap_layout.h"
#include "platform/state/controller_registry.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QFontMetricsF>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimeZone>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <cmath>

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
// own styling: the counts and the progress of a card take no input, so each is one widget drawing
// what the kit's items would show, sized as their layouts would size them.

// The counts as DesktopMeta items wrapping 12 apart, 4 between rows.
class PurchaseCounts : public QWidget
{
public:
    explicit PurchaseCounts(QList<MetaItem> items, QWidget *parent = nullptr)
        : QWidget(parent)
        , m_items(std::move(items))
    {
        QStringList said;
        for (const MetaItem &item : std::as_const(m_items)) {
            said << item.text;
            // Measured once: a layout pass asks for the height at several widths.
            m_sizes << DesktopMeta::sizeFor(item.text);
        }
        setAccessibleName(said.join(QStringLiteral(", ")));
    }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return _arrange(width, nullptr); }
    QSize sizeHint() const override
    {
        // One row of everything.
        int width = 0;
        int height = 0;
        for (const QSize &hint : m_sizes) {
            width += hint.width() + (width > 0 ? spacing : 0);
            height = std::max(height, hint.height());
        }
        return QSize(width, height);
    }
    QSize minimumSizeHint() const override
    {
        QSize size;
        for (const QSize &hint : m_sizes) {
            size = size.expandedTo(QSize(std::min(hint.width(), 16 + 4 + 24), hint.height()));
        }
        return size;
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        QList<QRect> places;
        _arrange(width(), &places);
        for (qsizetype i = 0; i < places.size(); ++i)
            DesktopMeta::paint(painter, QRectF(places[i]), KitIcon(m_items[i].glyph), m_items[i].text);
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

// The caption (done on the left, the percentage on the right) 6 above a 6 px DesktopProgressBar.
class PurchaseProgress : public QWidget
{
public:
    PurchaseProgress(const PurchaseCardTexts &texts, int top, QWidget *parent = nullptr)
        : QWidget(parent)
        , m_done(texts.progressDone)
        , m_percent(texts.progressPercent)
        , m_fraction(DesktopProgressBar::shownFraction(texts.progress))
        , m_top(top)
    {
        setAccessibleName(m_done + QStringLiteral(", ") + m_percent);
    }

    QSize sizeHint() const override
    {
        // Measured once: a layout pass asks many times.
        if (!m_hint.isValid()) {
            const int done = int(std::ceil(QFontMetricsF(DesktopText::small().font()).horizontalAdvance(m_done))) + 1;
            m_hint = QSize(std::max(done + spacing + _percentWidth(), 160), m_top + _rowHeight() + spacing + barHeight);
        }
        return m_hint;
    }
    QSize minimumSizeHint() const override { return QSize(_percentWidth(), sizeHint().height()); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // Short of room the caption row gives way first, as the column it stands for would.
        const int row = std::max(0, std::min(_rowHeight(), height() - m_top - spacing - barHeight));
        const int percentWidth = std::min(_percentWidth(), width());
        const int doneWidth = std::max(0, width() - percentWidth - spacing);
        _drawLine(painter, QRect(0, m_top, doneWidth, row), DesktopText::small(), m_done);
        _drawLine(painter, QRect(width() - percentWidth, m_top, percentWidth, row), _percentStyle(), m_percent);
        DesktopProgressBar::paint(
            painter, QRectF(0, m_top + row + spacing, width(), barHeight), m_fraction, barHeight);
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
            m_percentWidth = int(std::ceil(QFontMetricsF(_percentStyle().font()).horizontalAdvance(m_percent))) + 1;
        return m_percentWidth;
    }

    // One line as a label draws it: centred in its row, half the leading above the glyphs, cut with
    // an ellipsis.
    static void _drawLine(QPainter &painter, const QRect &rect, const KitTextStyle &style, const QString &text)
    {
        const QFont font = style.font();
        const QFontMetricsF metrics(font);
        const QString shown = metrics.horizontalAdvance(text) <= rect.width()
            ? text
            : metrics.elidedText(text, Qt::ElideRight, rect.width());
        const qreal lineHeight = style.lineHeight();
        const qreal top = rect.top() + (rect.height() - lineHeight) / 2;
        const qreal baseline = top + (lineHeight - (metrics.ascent() + metrics.descent())) / 2 + metrics.ascent();
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setFont(font);
        painter.setPen(style.color);
        painter.drawText(QPointF(rect.left(), baseline), shown);
    }

    QString m_done;
    QString m_percent;
    qreal m_fraction;
    int m_top;
    mutable QSize m_hint;
    mutable int m_percentWidth = -1;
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
    : QWidget(parent)
    , m_texts(PurchaseCardTexts::of(purchase))
{
    const QString kind = purchase.purchase_type.value_or(QString());
    const KindLook look = lookOf(kind);
    auto *badge = new DesktopBadge(m_texts.badge, look.tone, KitIcon(look.glyph), false, true);
    badge->setAccessibleName(m_texts.badge);

    QList<QWidget *> meta;
    const QList<MetaItem> counts = metaItems(purchase);
    if (!counts.isEmpty())
        meta << new PurchaseCounts(counts);
    if (m_texts.showsProgress)
        meta << new PurchaseProgress(m_texts, m_texts.meta.isEmpty() ? 0 : 10);

    auto *footer = new QWidget;
    auto *row = new QHBoxLayout(footer);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    auto *status = new KitLabel(m_texts.status, DesktopText::small());
    status->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(status, 1);
    m_button = DesktopButtons::make(m_texts.button, DesktopButtons::small(m_texts.primaryButton));
    const IconName buttonGlyph = !m_texts.primaryButton ? IconName::book
        : kind == DesktopPurchaseRouting::testPackage   ? IconName::factCheck
                                                        : IconName::playArrow;
    m_button->setIcon(
        KitIcon(buttonGlyph)
            .toQIcon(m_texts.primaryButton ? QColor(Qt::white) : QColor::fromRgba(DesktopColors::ink), 16));
    m_button->setIconSize(QSize(16, 16));
    row->addWidget(m_button);

    auto *card = new DesktopCoverCard(purchase.image.value_or(QString()), m_texts.title, badge, QString(),
        m_texts.expiry, meta, footer, KitIcon(look.glyph), this);
    m_cover = card;
    auto run = [onTap = std::move(onTap)] {
        if (onTap)
            onTap();
    };
    connect(card, &DesktopCoverCard::tapped, this, run);
    connect(m_button, &QPushButton::clicked, this, run);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(card);
    setAccessibleName(m_texts.title);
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
    const Shape shape = items.isEmpty() && loading ? Shape::spinner
        : shown.isEmpty()                          ? Shape::empty
                                                   : Shape::cards;
    if (!m_body || shape != m_shape) {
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
    } else if (shape == Shape::empty) {
        m_bodyColumn->addWidget(new ShellPage::EmptyState(QStringLiteral("No courses yet"),
            QStringLiteral(
                "Courses, test series and ebooks you buy in the Kestovar mobile app appear here automatically.")));
        m_bodyColumn->addStretch(1);
    } else {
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
    card->cover()->setRestingShadow(KitShadow());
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
    // With nothing loaded the spinner comes and goes with the fetch.
    if (!m_controller || m_controller->purchaseList.isEmpty())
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
