/*
 * Builds the parts of a course contents view: a tree of subjects and topics, a list of lessons, a
 * preview of the chosen lesson, the panel or strip shown when loading fails, and a picker for
 * video quality. The owner pushes state in through setContents, sync, setFailure and showLesson,
 * and the widgets redraw from it. A click changes nothing by itself: it goes out through a
 * callback that may be unset, or as a signal, and the highlight moves when the owner pushes the
 * new selection. ContentsArea holds the three panes and places them by hand for the current mode
 * and width.
 */
#include "app/desktop/course_detail/course_detail_parts.h"

#include "app/desktop/kit/desktop_bars.h"
#include "app/desktop/kit/desktop_buttons.h"
#include "app/desktop/kit/desktop_card.h"
#include "app/desktop/kit/desktop_indicators.h"
#include "app/desktop/kit/desktop_lazy_grid.h"
#include "app/desktop/kit/desktop_net_image.h"
#include "app/desktop/kit/desktop_theme.h"
#include "app/desktop/shell/components/desktop_screen_parts.h"
#include "app/desktop/shell/components/shell_page_components.h"
#include "app/widget/kit/kit_icon.h"
#include "app/widget/kit/label.h"
#include "app/widget/kit/spinner.h"
#include "app/widget/kit/text_lines.h"
#include "platform/navigation/focus_place.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace DesktopCourseDetail {

namespace {

QColor brand()
{
    return QColor::fromRgba(DesktopColors::brand);
}

QColor muted()
{
    return QColor::fromRgba(DesktopColors::mutedText);
}

// The pane's header labels (title, subtitle), made by the pane as its first two label children.
void setPaneTexts(DesktopPane *pane, const QString &title, const QString &subtitle)
{
    // Only direct children are searched, so labels deeper in the pane's content are left alone.
    // The order in which the pane made them decides which is the title; with fewer than two labels
    // the header stays as it is.
    const QList<KitLabel *> labels = pane->findChildren<KitLabel *>(Qt::FindDirectChildrenOnly);
    if (labels.size() >= 2) {
        labels[0]->setText(title);
        labels[1]->setText(subtitle);
    }
}

// The result has no parent and belongs to whatever layout takes it. A maxLines of 0 leaves the
// label's own line limit untouched.
KitLabel *label(const QString &text, const KitTextStyle &style, int maxLines = 0)
{
    auto *result = new KitLabel(text, style);
    if (maxLines > 0)
        result->setMaxLines(maxLines);
    // Ignoring the width hint lets a long title shrink with its column instead of forcing the
    // column wider.
    result->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // The label lies on a clickable tile; without this it would be the widget under the mouse, and
    // the tile beneath would miss hover and clicks over the text.
    result->setAttribute(Qt::WA_TransparentForMouseEvents);
    return result;
}

// Equal stretches above and below keep the child in the middle at any height. The box takes the
// child over but has no parent itself, so the caller must put it in a stack or give it one.
QWidget *centred(QWidget *child)
{
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->addStretch(1);
    column->addWidget(child, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return box;
}

QString lessonKind(bool video, bool pdf)
{
    // Both flags are tested first, since either single test would also match a lesson that has
    // both and hide half of it.
    if (video && pdf)
        return QStringLiteral("Video + PDF");
    if (video)
        return QStringLiteral("Video");
    if (pdf)
        return QStringLiteral("PDF notes");
    return QStringLiteral("Lesson");
}

QString titleOr(const std::optional<QString> &title, const QString &fallback)
{
    // An empty title counts as a missing one, so a tile or row does not end up without a name.
    return title && !title->isEmpty() ? *title : fallback;
}

} // namespace

EmptyPanel::EmptyPanel(const QString &title, const QString &message, bool compact, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("courseEmptyPanel"));
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    const int inset = compact ? 18 : 24;
    column->setContentsMargins(inset, inset, inset, inset);
    column->setSpacing(8);
    column->addWidget(new DesktopIconBox(KitIcon(IconName::inbox), DesktopTone::muted, 44), 0, Qt::AlignHCenter);
    auto *heading = new KitLabel(title, DesktopText::bodyStrong().withWeight(700));
    heading->setAlignment(Qt::AlignCenter);
    column->addWidget(heading);
    auto *text = new KitLabel(message, DesktopText::small());
    text->setAlignment(Qt::AlignCenter);
    column->addWidget(text);
    KitDecoration look = desktopCard();
    // An empty shadow replaces the one of the shared card look, on this copy only.
    look.shadow = KitShadow();
    auto *card = new DesktopDecoratedBox(look);
    auto *cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(0, 0, 0, 0);
    cardLayout->addWidget(body);
    // The card may be narrower than this but not wider, so the message wraps into a short block in
    // the middle of a wide page.
    card->setMaximumWidth(compact ? 260 : 460);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->addStretch(1);
    layout->addWidget(card, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    setAccessibleName(title);
}

TapSurface::TapSurface(QWidget *parent)
    : QAbstractButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void TapSurface::setSelected(bool selected)
{
    // Setting the same state again costs no repaint, so callers may pass the selection on without
    // checking it first.
    if (m_selected == selected)
        return;
    m_selected = selected;
    update();
}

QSize TapSurface::sizeHint() const
{
    // The size comes from the layout that the tile's builder installs on it; the fixed size only
    // serves a surface that has none yet.
    return layout() ? layout()->sizeHint() : QSize(200, 40);
}

QSize TapSurface::minimumSizeHint() const
{
    return layout() ? layout()->minimumSize() : QSize(0, 0);
}

bool TapSurface::hasHeightForWidth() const
{
    // Titles may wrap to two lines, so a narrower column needs a taller tile. Answering through
    // the layout lets the parent column ask for that height, and -1 is Qt's way of saying there is
    // no such preference.
    return layout() && layout()->hasHeightForWidth();
}

int TapSurface::heightForWidth(int width) const
{
    return layout() ? layout()->totalHeightForWidth(width) : -1;
}

void TapSurface::paintEvent(QPaintEvent *)
{
    // A plain surface paints nothing, and the background behind it shows through.
    if (!m_selected && !m_hovered && !m_outlined)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(m_outlined ? QPen(QColor::fromRgba(DesktopColors::hairline), 1) : QPen(Qt::NoPen));
    // Selection wins over hover, so the chosen tile keeps its tint under the mouse. The outline is
    // independent of both and comes from the pen alone.
    if (m_selected)
        painter.setBrush(QColor::fromRgba(DesktopColors::brandTint));
    else if (m_hovered)
        painter.setBrush(QColor(0xF6, 0xF7, 0xFB));
    else
        painter.setBrush(Qt::NoBrush);
    // Moving in by half a pixel puts the 1 px pen on whole pixels; on the bare rectangle half of
    // the line would fall outside the widget and be cut off.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
}

void TapSurface::enterEvent(QEnterEvent *event)
{
    QAbstractButton::enterEvent(event);
    m_hovered = true;
    update();
}

void TapSurface::leaveEvent(QEvent *event)
{
    QAbstractButton::leaveEvent(event);
    m_hovered = false;
    update();
}

namespace {

// The 32 px number box of a topic tile.
class NumberBox : public QWidget
{
public:
    NumberBox(int number, bool selected)
        : m_text(QString::number(number))
        , m_selected(selected)
    {
        setFixedSize(32, 32);
        // Clicks on the number pass through to the tile that holds it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_selected ? brand() : QColor::fromRgba(DesktopColors::brandTint));
        painter.drawRoundedRect(QRectF(rect()), 9, 9);
        painter.setPen(m_selected ? QColor(Qt::white) : brand());
        painter.setFont(DesktopText::label().withWeight(700).withSize(13).font());
        painter.drawText(rect(), Qt::AlignCenter, m_text);
    }

private:
    QString m_text;
    bool m_selected;
};

// A glyph painted at a fixed size.
class Glyph : public QWidget
{
public:
    Glyph(const KitIcon &icon, int size, const QColor &color)
        : m_icon(icon)
        , m_color(color)
    {
        setFixedSize(size, size);
        // Glyphs decorate clickable tiles, so the mouse has to reach the tile behind them.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        m_icon.paint(painter, QRectF(rect()), width(), m_color);
    }

private:
    KitIcon m_icon;
    QColor m_color;
};

QString topicMeta(const CategoryWiseData &topic)
{
    // Counts that are missing, zero or negative add no part, and the test also guarantees a value
    // before the dereference. With 12 videos and 3 PDFs the text is "12 videos · 3 PDFs"; with
    // neither it is empty and topicTile leaves out the second line.
    QStringList parts;
    if (topic.total_video.value_or(0) > 0)
        parts << QString::number(*topic.total_video) + QStringLiteral(" videos");
    if (topic.total_pdf.value_or(0) > 0)
        parts << QString::number(*topic.total_pdf) + QStringLiteral(" PDFs");
    return parts.join(QStringLiteral(" · "));
}

// The tile is built for one fixed state: the number box and the arrow take the selection when they
// are made. Calling setSelected later would change only the background, which is why setContents
// makes new tiles.
TapSurface *topicTile(int number, const CategoryWiseData &topic, bool selected)
{
    auto *tile = new TapSurface;
    tile->setObjectName(QStringLiteral("courseTopicTile"));
    tile->setSelected(selected);
    const QString title = titleOr(topic.title, QStringLiteral("Subject"));
    tile->setAccessibleName(title);
    auto *row = new QHBoxLayout(tile);
    row->setContentsMargins(10, 10, 10, 10);
    row->setSpacing(12);
    row->addWidget(new NumberBox(number, selected), 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(label(title, DesktopText::bodyStrong().withSize(13.5), 2));
    const QString meta = topicMeta(topic);
    if (!meta.isEmpty())
        texts->addWidget(label(meta, DesktopText::small().withSize(12)));
    row->addLayout(texts, 1);
    row->addWidget(
        new Glyph(KitIcon(selected ? IconName::expandLess : IconName::expandMore), 20, muted()), 0, Qt::AlignVCenter);
    return tile;
}

TapSurface *subTopicTile(const SubTopicModel &subTopic, bool selected)
{
    auto *tile = new TapSurface;
    tile->setObjectName(QStringLiteral("courseSubTopicTile"));
    tile->setSelected(selected);
    const QString title = titleOr(subTopic.title, QStringLiteral("Topic"));
    tile->setAccessibleName(title);
    auto *row = new QHBoxLayout(tile);
    row->setContentsMargins(10, 8, 8, 8);
    row->setSpacing(8);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(1);
    KitTextStyle style = DesktopText::body().withSize(13);
    // The selected topic is told apart by colour and weight as well as by the background tint.
    if (selected)
        style = style.withColor(brand()).withWeight(600);
    texts->addWidget(label(title, style, 2));
    const QString summary = subTopic.contentSummary();
    if (!summary.isEmpty())
        texts->addWidget(label(summary, DesktopText::small().withSize(12)));
    row->addLayout(texts, 1);
    row->addWidget(new Glyph(KitIcon(IconName::chevronRight), 18, selected ? brand() : muted()), 0, Qt::AlignVCenter);
    return tile;
}

// The sub-topics under the selected topic: indented behind a thin rule.
class SubTopicBlock : public QWidget
{
public:
    SubTopicBlock() { setContentsMargins(22, 2, 0, 6); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // The rule fills x 14 to 16, inside the 22 px left margin, so it does not touch the rows.
        // It starts 4 px down and, being 10 px shorter than the block, ends 6 px above the bottom,
        // where the bottom margin begins.
        painter.fillRect(QRect(14, 4, 2, height() - 10), QColor::fromRgba(DesktopColors::hairline));
    }
};

} // namespace

ContentsTree::ContentsTree(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("courseContentsTree"));
    auto *content = new QWidget;
    // This column lives in the scrolled content. Later calls to setContents empty and refill it,
    // while the pane and its scroll area stay.
    m_column = new QVBoxLayout(content);
    m_column->setContentsMargins(10, 10, 10, 10);
    m_column->setSpacing(4);
    m_pane = new DesktopPane(QStringLiteral("Course contents"), QStringLiteral("0 subjects"), desktopColumnScroll(content));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pane);
}

// Rebuilds the whole tree at each call, header count included. Sub-topics belong to the selected
// topic only, so with no selection, or one whose id is not in the list, the last four arguments
// have no visible effect.
void ContentsTree::setContents(const QList<CategoryWiseData> &topics,
    const std::optional<CategoryWiseData> &selectedTopic, const QList<SubTopicModel> &subTopics,
    const std::optional<SubTopicModel> &selectedSubTopic, bool loadingSubTopics, bool subTopicsFailed)
{
    setPaneTexts(m_pane, QStringLiteral("Course contents"),
        QString::number(topics.size())
            + (topics.size() == 1 ? QStringLiteral(" subject") : QStringLiteral(" subjects")));
    while (QLayoutItem *item = m_column->takeAt(0)) {
        // A click on one of these tiles can lead, through onTopic or onSubTopic, straight back
        // here. Deferred deletion keeps the tile alive until its own click handler has returned.
        if (QWidget *widget = item->widget())
            widget->deleteLater();
        // Taking an item out of the layout hands it to the caller, and deleting it does not delete
        // its widget. The closing stretch is an item without a widget, so this runs for it too.
        delete item;
    }
    for (int i = 0; i < topics.size(); ++i) {
        // The copy is captured by the click handler, which outlives the caller's list.
        const CategoryWiseData topic = topics.at(i);
        const bool selected = selectedTopic && topic.id == selectedTopic->id;
        TapSurface *tile = topicTile(i + 1, topic, selected);
        connect(tile, &QAbstractButton::clicked, this, [this, topic] {
            if (onTopic)
                onTopic(topic);
        });
        m_column->addWidget(tile);
        if (!selected)
            continue;
        auto *block = new SubTopicBlock;
        auto *column = new QVBoxLayout(block);
        column->setContentsMargins(22, 2, 0, 6);
        column->setSpacing(2);
        // The order matters: while loading or after a failure the list may be empty too, and
        // testing emptiness first would claim that the subject has no topics.
        if (loadingSubTopics) {
            column->addWidget(new Spinner(brand(), 2.5, 20), 0, Qt::AlignLeft);
        } else if (subTopicsFailed) {
            auto *none = label(QStringLiteral("Topics not loaded."), DesktopText::small());
            none->setObjectName(QStringLiteral("courseSubTopicsFailed"));
            none->setContentsMargins(10, 6, 0, 6);
            column->addWidget(none);
        } else if (subTopics.isEmpty()) {
            auto *none = label(QStringLiteral("No topics in this subject yet."), DesktopText::small());
            none->setContentsMargins(10, 6, 0, 6);
            column->addWidget(none);
        } else {
            for (const SubTopicModel &subTopic : subTopics) {
                TapSurface *sub = subTopicTile(subTopic, selectedSubTopic && subTopic.id == selectedSubTopic->id);
                connect(sub, &QAbstractButton::clicked, this, [this, subTopic] {
                    if (onSubTopic)
                        onSubTopic(subTopic);
                });
                column->addWidget(sub);
            }
        }
        m_column->addWidget(block);
    }
    // The loop above also removed the old stretch, so a new one is needed to keep the tiles at the
    // top.
    m_column->addStretch(1);
}

// Everything the row shows is worked out once here, so painting only measures and draws. An
// untitled third lesson is called "Lesson 3", from the 1-based number passed in.
LessonRow::LessonRow(int number, const Lesson &lesson, QWidget *parent)
    : QAbstractButton(parent)
    , m_lesson(lesson)
    , m_title(titleOr(lesson.title, QStringLiteral("Lesson ") + QString::number(number)))
    , m_duration(_lessonDuration(lesson.time.value_or(QString())))
    , m_video(_hasVideoContent(lesson))
    , m_pdf(_isPdfContent(lesson))
{
    m_kind = lessonKind(m_video, m_pdf);
    setObjectName(QStringLiteral("courseLessonRow"));
    setAccessibleName(m_title);
    setAccessibleDescription(m_kind);
    setText(m_title);
    setCursor(Qt::PointingHandCursor);
    // The grid in LessonsPane reserves this same constant for each tile, so row and slot must
    // change together.
    setFixedHeight(rowHeight);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

void LessonRow::setSelected(bool selected)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    update();
}

void LessonRow::enterEvent(QEnterEvent *event)
{
    QAbstractButton::enterEvent(event);
    m_hovered = true;
    update();
}

void LessonRow::leaveEvent(QEvent *event)
{
    QAbstractButton::leaveEvent(event);
    m_hovered = false;
    update();
}

void LessonRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The highlight stands 2 px in from top and bottom, so the highlights of two touching rows are
    // 4 px apart. All positions below are measured from this box.
    const QRectF box = QRectF(rect()).adjusted(8, 2, -8, -2);
    if (m_selected || m_hovered) {
        QPainterPath path;
        path.addRoundedRect(box, 10, 10);
        painter.fillPath(path, m_selected ? QColor::fromRgba(DesktopColors::brandTint) : QColor(0xF6, 0xF7, 0xFB));
        if (m_selected) {
            painter.save();
            // Clipping to the rounded shape makes the 3 px bar follow the corners. The restore
            // matters, because the clip would otherwise stay on for the icon and texts.
            painter.setClipPath(path);
            painter.fillRect(QRectF(box.left(), box.top(), 3, box.height()), brand());
            painter.restore();
        }
    }
    // The glyph: a play circle for video, a PDF for notes only, an article otherwise.
    KitIcon icon(IconName::article);
    QColor iconColor = muted();
    if (m_video)
        icon = KitIcon(IconName::playCircle, m_selected);
    else if (m_pdf)
        icon = KitIcon(IconName::pictureAsPdf);
    // The brand colour of a selected row takes precedence over the red of a notes-only lesson, and
    // a lesson with both kinds is coloured as a video.
    if (m_selected)
        iconColor = brand();
    else if (m_pdf && !m_video)
        iconColor = QColor::fromRgba(DesktopColors::danger);
    const QRectF iconBox(box.left() + 12, box.center().y() - 11, 22, 22);
    icon.paint(painter, iconBox, 22, iconColor);

    const KitTextStyle durationStyle = DesktopText::small().withSize(12);
    // The free space is used up from the right. In a row 400 px wide the box ends at 392 and this
    // is 380; a duration 30 px wide fills 350 to 380 and moves the edge to 338. The title starts
    // at 54, after the icon, and gets 284 px. Without a duration it may run on to 380.
    qreal right = box.right() - 12;
    if (!m_duration.isEmpty()) {
        painter.setFont(durationStyle.font());
        const qreal width = QFontMetricsF(durationStyle.font()).horizontalAdvance(m_duration);
        painter.setPen(muted());
        painter.drawText(
            QRectF(right - width, box.top(), width, box.height()), Qt::AlignVCenter | Qt::AlignRight, m_duration);
        right -= width + 12;
    }
    const qreal left = iconBox.right() + 12;
    // In a very narrow row the difference can drop below zero; the floor keeps a usable width for
    // fitting the lines.
    const qreal textWidth = std::max<qreal>(20, right - left);
    KitTextStyle titleStyle = DesktopText::bodyStrong().withSize(13);
    if (m_selected)
        titleStyle = titleStyle.withColor(brand()).withWeight(600);
    const QFont titleFont = titleStyle.font();
    const QStringList lines = fitTextLines(m_title, titleFont, textWidth, 2);
    const qreal lineHeight = QFontMetricsF(titleFont).height();
    const QFont kindFont = DesktopText::small().withSize(11.5).font();
    const qreal kindHeight = QFontMetricsF(kindFont).height();
    // Title lines and the kind line are centred as one block. With two lines of 18 px, a kind line
    // of 15 and a centre at 40, the block is 51 high and starts at 14.5; the loop then leaves y at
    // 50.5 for the kind line.
    qreal y = box.center().y() - (lines.size() * lineHeight + kindHeight) / 2;
    painter.setFont(titleFont);
    painter.setPen(titleStyle.color);
    for (const QString &line : lines) {
        painter.drawText(QRectF(left, y, textWidth, lineHeight), Qt::AlignLeft | Qt::AlignVCenter, line);
        y += lineHeight;
    }
    painter.setFont(kindFont);
    painter.setPen(muted());
    painter.drawText(QRectF(left, y, textWidth, kindHeight), Qt::AlignLeft | Qt::AlignVCenter, m_kind);
}

LessonsPane::LessonsPane(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("courseLessonsPane"));
    m_stack = new QStackedWidget;
    m_spinnerPage = centred(new Spinner(brand(), 3, 32));
    m_emptyPage = new EmptyPanel(
        QStringLiteral("No lessons here yet"), QStringLiteral("Choose another topic on the left."), true);
    // This page stays empty until setFailure puts a panel into its slot.
    m_failedPage = new QWidget;
    m_failedSlot = new QVBoxLayout(m_failedPage);
    m_failedSlot->setContentsMargins(16, 16, 16, 16);
    auto *listContent = new QWidget;
    m_list = new QVBoxLayout(listContent);
    m_list->setContentsMargins(0, 6, 0, 6);
    m_list->setSpacing(0);
    // The strip's slot comes first in the scrolled column, so a failure notice stands above the
    // rows already loaded and scrolls with them.
    m_stripSlot = new QVBoxLayout;
    m_stripSlot->setContentsMargins(12, 0, 12, 6);
    m_list->addLayout(m_stripSlot);
    // The rows stand above the more row, in the tab order too.
    auto measure = [](int width) {
        // One column of full-width tiles, each as high as a lesson row.
        return DesktopLazyGrid::Tiles { 1, QSizeF(width, LessonRow::rowHeight), 0 };
    };
    // Rows are made on request through _makeRow, so a long course does not need a widget for each
    // lesson up front. The callback reads m_lessons and m_selectedId at that moment.
    m_rows = new DesktopLazyGrid(measure, [this](int index) { return _makeRow(index); });
    // One Tab stop however long the list: the play button beside it stays a few Tabs away.
    m_rows->setArrowList(QStringLiteral("Lessons"));
    m_moreRow = new QWidget;
    auto *moreLayout = new QHBoxLayout(m_moreRow);
    moreLayout->setContentsMargins(16, 8, 16, 8);
    m_more = DesktopButtons::make(QStringLiteral("Show more lessons"), DesktopButtons::small(false));
    m_more->setObjectName(QStringLiteral("courseShowMoreLessons"));
    m_more->setIcon(KitIcon(IconName::expandMore).toQIcon(brand(), 18));
    m_moreSpinner = new Spinner(brand(), 2, 14);
    m_moreSpinner->hide();
    moreLayout->addStretch(1);
    moreLayout->addWidget(m_moreSpinner);
    moreLayout->addWidget(m_more);
    moreLayout->addStretch(1);
    connect(m_more, &QPushButton::clicked, this, [this] {
        if (onLoadMore)
            onLoadMore();
    });
    m_list->addWidget(m_rows);
    m_list->addWidget(m_moreRow);
    m_list->addStretch(1);
    m_scroll = desktopColumnScroll(listContent);
    // A stacked widget shows the first page added to it, so the spinner stands here until
    // _showPage picks a page.
    m_stack->addWidget(m_spinnerPage);
    m_stack->addWidget(m_emptyPage);
    m_stack->addWidget(m_failedPage);
    m_stack->addWidget(m_scroll);
    m_pane = new DesktopPane(QStringLiteral("Lessons"), QStringLiteral("Loading..."), m_stack);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pane);
}

// The plus sign says that more pages exist: 20 lessons with more to come read "20+ lessons", a
// single last one "1 lesson". Loading a further page keeps the count, since "Loading..." is used
// only while there is nothing to count.
QString LessonsPane::subtitleFor(bool loading, int count, bool hasMore)
{
    if (loading && count == 0)
        return QStringLiteral("Loading...");
    return QString::number(count) + (hasMore ? QStringLiteral("+") : QString())
        + (count == 1 ? QStringLiteral(" lesson") : QStringLiteral(" lessons"));
}

// Returns just the rows the grid holds at the moment, which may be fewer than the lessons. Rows
// made later pick up the selection in _makeRow.
QList<LessonRow *> LessonsPane::rows() const
{
    QList<LessonRow *> rows;
    for (QWidget *tile : m_rows->tiles()) {
        if (auto *row = qobject_cast<LessonRow *>(tile))
            rows << row;
    }
    return rows;
}

int LessonsPane::rowsBuilt() const
{
    return m_rows->madeCount();
}

LessonRow *LessonsPane::_makeRow(int index)
{
    // The grid may get a null tile back for an index outside the current list.
    if (index < 0 || index >= m_lessons.size())
        return nullptr;
    auto *row = new LessonRow(index + 1, m_lessons.at(index));
    // The first test keeps rows unmarked when nothing is selected, whatever id the row has.
    row->setSelected(m_selectedId && row->lessonId() == m_selectedId);
    // The handler may hold the bare row pointer because the row is also the sender: when the row
    // is destroyed, the connection goes with it.
    connect(row, &QAbstractButton::clicked, this, [this, row] {
        if (onLesson)
            onLesson(row->lesson());
    });
    return row;
}

// Takes the complete list each time, not just the new page. A changed generation forces a rebuild
// even if the lessons look the same.
void LessonsPane::sync(const QString &title, bool loading, const QList<Lesson> &lessons,
    const std::optional<qint64> &selectedId, bool hasMore, quint64 generation)
{
    const QString subtitle = subtitleFor(loading, lessons.size(), hasMore);
    // The header is rewritten only when it changes. _showPage may have stored "Not loaded" in
    // m_subtitle, and the difference found here then brings the count back.
    if (title != m_title || subtitle != m_subtitle) {
        m_title = title;
        m_subtitle = subtitle;
        setPaneTexts(m_pane, title, subtitle);
    }
    // A list that starts afresh, or one that no longer begins with the rows shown, is rebuilt;
    // otherwise only the new page is added.
    bool restart = !m_hasGeneration || generation != m_generation || lessons.size() < m_lessons.size();
    // The new list is at least as long as the old one here, so both lookups are in range. With 20
    // rows shown and 40 lessons arriving, ids 0 and 19 are compared: if both match, the first 20
    // rows stay and the count grows to 40; if either differs, the grid starts again.
    if (!restart && !m_lessons.isEmpty()) {
        const qsizetype last = m_lessons.size() - 1;
        restart = lessons.at(last).id != m_lessons.at(last).id || lessons.at(0).id != m_lessons.at(0).id;
    }
    // Both members must be set before the grid is reset or extended, because it builds its rows
    // from them through _makeRow.
    m_lessons = lessons;
    m_selectedId = selectedId;
    if (restart) {
        m_generation = generation;
        m_hasGeneration = true;
        m_rows->reset(int(lessons.size()));
    } else {
        m_rows->setCount(int(lessons.size()));
    }
    // Rows that survived still carry the old selection, so it is passed to each of them.
    for (LessonRow *row : rows())
        row->setSelected(selectedId && row->lessonId() == selectedId);

    m_moreRow->setVisible(hasMore && !lessons.isEmpty());
    m_more->setText(loading ? QStringLiteral("Loading...") : QStringLiteral("Show more lessons"));
    // A disabled button sends no clicks, so a page that is on its way is not asked for twice.
    m_more->setEnabled(!loading);
    m_more->setIcon(loading ? QIcon() : KitIcon(IconName::expandMore).toQIcon(brand(), 18));
    m_moreSpinner->setVisible(loading);
    // _showPage decides from this flag, so it has to be stored before that call.
    m_loading = loading;
    _showPage();
}

// Passing no failure clears the last one. Otherwise both forms are built at once, a full panel for
// an empty list and a strip for a list with rows, and _showPage shows the fitting one as the list
// changes.
void LessonsPane::setFailure(std::optional<Failure> failure)
{
    if (m_failedPanel) {
        // The retry control sits inside the old panel and may be what led here, so deletion is
        // deferred. Hiding it first takes it off the screen at once.
        m_failedPanel->hide();
        m_failedPanel->deleteLater();
        m_failedPanel = nullptr;
    }
    if (m_strip) {
        m_strip->hide();
        m_strip->deleteLater();
        m_strip = nullptr;
    }
    m_failure = std::move(failure);
    if (m_failure) {
        m_failedPanel = new ShellPage::LoadFailedPanel(m_failure->title, m_failure->reason, m_failure->retry, m_failedPage);
        m_failedSlot->addWidget(m_failedPanel, 0, Qt::AlignTop);
        m_strip = new ShellPage::LoadFailedStrip(m_failure->title + QStringLiteral(". ") + m_failure->reason,
            m_failure->retry, m_scroll->widget());
        m_stripSlot->addWidget(m_strip);
    }
    _showPage();
}

void LessonsPane::_showPage()
{
    // A failure is held back while a load is running, so a retry shows the spinner or the plain
    // rows rather than the old message.
    const bool failed = m_failure && !m_loading;
    if (m_strip)
        m_strip->setVisible(failed && !m_lessons.isEmpty());
    // A list that did not load has no count to tell.
    if (failed && m_lessons.isEmpty() && m_subtitle != QStringLiteral("Not loaded")) {
        // Storing the text as well as showing it lets the next sync notice that the header no
        // longer matches.
        m_subtitle = QStringLiteral("Not loaded");
        setPaneTexts(m_pane, m_title, m_subtitle);
    }
    // Rows always win: the spinner, failure and empty pages need an empty list. Loading the second
    // page therefore leaves the first in view, with the small spinner beside the button.
    QWidget *page = m_scroll;
    if (m_loading && m_lessons.isEmpty())
        page = m_spinnerPage;
    else if (failed && m_lessons.isEmpty())
        page = m_failedPage;
    else if (m_lessons.isEmpty())
        page = m_emptyPage;
    m_stack->setCurrentWidget(page);
}

namespace {

// Over the cover: the dark veil that leaves the picture at 60 %, and the white disc with its glyph.
class CoverVeil : public QWidget
{
public:
    CoverVeil(bool video, QWidget *parent)
        : QWidget(parent)
        , m_video(video)
    {
        // The veil covers the whole cover button, so it must let the clicks through.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath veil;
        veil.addRoundedRect(QRectF(rect()), 12, 12);
        // An alpha of 102 out of 255 is 40 %, which leaves the other 60 % to the picture.
        painter.fillPath(veil, QColor(0x0E, 0x0F, 0x2A, 102));
        const QRectF disc(width() / 2.0 - 32, height() / 2.0 - 32, 64, 64);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        painter.drawEllipse(disc);
        KitIcon(m_video ? IconName::playArrow : IconName::description).paint(painter, disc, 34, brand());
    }

private:
    bool m_video;
};

// The preview's 16:9 cover: the thumbnail under the veil, and the watch bar along the bottom.
class PreviewCover : public QAbstractButton
{
public:
    PreviewCover(const Lesson &lesson, bool video, int percent)
    {
        setObjectName(QStringLiteral("coursePreviewCover"));
        setAccessibleName(QStringLiteral("Lesson cover"));
        setCursor(Qt::PointingHandCursor);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        // Without this flag the layout would not ask heightForWidth, and the cover would lose its
        // 16:9 shape as the column changes width.
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
        // Image, veil and bar are siblings without a layout. Later siblings lie on top, so the
        // order of creation keeps the watch bar above the veil and the veil above the image.
        m_image = new DesktopNetImage(
            lesson.thumbnail.value_or(QString()), KitIcon(video ? IconName::playArrow : IconName::pictureAsPdf), this);
        m_image->setCornerRadius(12);
        m_image->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_veil = new CoverVeil(video, this);
        m_bar = new DesktopProgressBar(percent / 100.0, 4, QColor::fromRgba(DesktopColors::accentYellow),
            DesktopColors::withOpacity(DesktopColors::white, 0.3), this);
        m_bar->setObjectName(QStringLiteral("coursePreviewBar"));
        m_bar->setVisible(percent > 0);
    }
    bool hasHeightForWidth() const override { return true; }
    // A width of 640 gives 360; the integer division rounds down.
    int heightForWidth(int width) const override { return width * 9 / 16; }
    QSize sizeHint() const override { return QSize(360, 203); }

protected:
    void resizeEvent(QResizeEvent *) override
    {
        // No layout manages these children, so each resize must place them again.
        m_image->setGeometry(rect());
        m_veil->setGeometry(rect());
        m_bar->setGeometry(0, height() - 4, width(), 4);
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0x0E, 0x0F, 0x2A));
        // This ground lies beneath the image and shows wherever the image leaves it uncovered,
        // with the same corner radius.
        painter.drawRoundedRect(QRectF(rect()), 12, 12);
    }

private:
    DesktopNetImage *m_image;
    CoverVeil *m_veil;
    DesktopProgressBar *m_bar;
};

} // namespace

LessonPreview::LessonPreview(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("courseLessonPreview"));
    m_slot = new QVBoxLayout(this);
    m_slot->setContentsMargins(0, 0, 0, 0);
}

// Builds a new body for the lesson at each call and then retires the old one. No lesson gives a
// card with a hint instead.
void LessonPreview::showLesson(const std::optional<Lesson> &lesson, const LessonProgress &progress)
{
    // The old body goes once the new one stands in its place, handing focus to the same control in it
    // ("Play video" after the player closes; its name may have turned to "Resume video").
    QWidget *old = std::exchange(m_body, nullptr);
    // The guard runs on both ways out, the early return included, when m_body already points to
    // the new body. Focus is handed over before the old body is hidden, since hiding a focused
    // widget makes Qt move the focus elsewhere. Deletion is deferred because a button in the old
    // body may have led here.
    const auto retire = qScopeGuard([this, old] {
        if (!old)
            return;
        handFocusOver(old, m_body, this);
        m_slot->removeWidget(old);
        old->hide();
        old->deleteLater();
    });
    // The text stays empty unless the lesson has a video.
    m_playText.clear();
    if (!lesson) {
        auto *card = new DesktopDecoratedBox(desktopCard());
        auto *layout = new QVBoxLayout(card);
        layout->addWidget(new EmptyPanel(QStringLiteral("Choose a lesson"),
            QStringLiteral("Pick a video or PDF from the list to see it here."), true));
        m_body = card;
        m_slot->addWidget(card);
        return;
    }
    const bool video = _hasVideoContent(*lesson);
    const bool pdf = _isPdfContent(*lesson);
    const int percent = progress.percent();

    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(14);
    auto *cover = new PreviewCover(*lesson, video, percent);
    // Video comes first when a lesson has both kinds; its notes then open from the "View PDF"
    // button. With neither kind, or no callback set, the click does nothing.
    connect(cover, &QAbstractButton::clicked, this, [this, video, pdf] {
        if (video && onPlay)
            onPlay();
        else if (pdf && onPdf)
            onPdf();
    });
    column->addWidget(cover);
    auto *title = new KitLabel(titleOr(lesson->title, QStringLiteral("Lesson")), DesktopText::cardTitle());
    title->setObjectName(QStringLiteral("coursePreviewTitle"));
    title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    column->addWidget(title);

    auto *badges = new QHBoxLayout;
    badges->setSpacing(8);
    QString kind = QStringLiteral("Video lesson");
    if (video && pdf)
        kind = QStringLiteral("Video + PDF");
    else if (pdf)
        kind = QStringLiteral("PDF notes");
    badges->addWidget(
        new DesktopBadge(kind, DesktopTone::muted, KitIcon(video ? IconName::videocam : IconName::pictureAsPdf)));
    const QString duration = _lessonDuration(lesson->time.value_or(QString()));
    if (!duration.isEmpty())
        badges->addWidget(new DesktopBadge(duration, DesktopTone::muted, KitIcon(IconName::schedule)));
    // Completion outranks the percentage, so a finished lesson shows one badge, not two. A lesson
    // at 0 % shows neither.
    if (progress.complete)
        badges->addWidget(
            new DesktopBadge(QStringLiteral("Completed"), DesktopTone::success, KitIcon(IconName::checkCircle)));
    else if (percent > 0)
        badges->addWidget(new DesktopBadge(
            QString::number(percent) + QStringLiteral("% watched"), DesktopTone::brand, KitIcon(IconName::timelapse)));
    badges->addStretch(1);
    column->addLayout(badges);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    if (video) {
        // At 35 % the button reads "Resume video". Below 1 %, or once the lesson is complete, it
        // reads "Play video", even if the percentage is 100.
        m_playText = percent < 1 || progress.complete ? QStringLiteral("Play video") : QStringLiteral("Resume video");
        QPushButton *play = DesktopButtons::make(m_playText, DesktopButtons::small(true));
        play->setObjectName(QStringLiteral("coursePlayVideo"));
        play->setIcon(KitIcon(IconName::playArrow).toQIcon(Qt::white, 18));
        connect(play, &QPushButton::clicked, this, [this] {
            if (onPlay)
                onPlay();
        });
        buttons->addWidget(play);
    }
    if (pdf) {
        // Without a video this is the main action and takes the style of the play button, with a
        // white icon to match. Beside a play button it takes the secondary style and a
        // brand-coloured icon.
        QPushButton *view = DesktopButtons::make(QStringLiteral("View PDF"), DesktopButtons::small(!video));
        view->setObjectName(QStringLiteral("courseViewPdf"));
        view->setIcon(KitIcon(IconName::pictureAsPdf).toQIcon(video ? brand() : QColor(Qt::white), 18));
        connect(view, &QPushButton::clicked, this, [this] {
            if (onPdf)
                onPdf();
        });
        buttons->addWidget(view);
    }
    if (video) {
        QPushButton *download = DesktopButtons::make(QStringLiteral("Download"), DesktopButtons::small(false));
        download->setObjectName(QStringLiteral("courseDownloadVideo"));
        download->setIcon(KitIcon(IconName::download).toQIcon(brand(), 18));
        connect(download, &QPushButton::clicked, this, [this] {
            if (onDownload)
                onDownload();
        });
        buttons->addWidget(download);
    }
    buttons->addStretch(1);
    column->addLayout(buttons);
    column->addStretch(1);

    auto *card = new DesktopDecoratedBox(desktopCard());
    auto *cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(0, 0, 0, 0);
    cardLayout->addWidget(desktopColumnScroll(content));
    // This must be set before the function ends, since the guard passes the focus on to m_body.
    m_body = card;
    m_slot->addWidget(card);
}

// Reports the choice through the chosen signal, as the index into the labels given here, or -1
// when the close button is used. It does not close itself; that is up to the listener.
QualityPicker::QualityPicker(const QStringList &labels, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("videoQualityPicker"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto *heading = new QHBoxLayout;
    heading->addWidget(new KitLabel(QStringLiteral("Choose video quality"), DesktopTheme::dialogTitle()), 1);
    auto *close = new QToolButton;
    close->setObjectName(QStringLiteral("videoQualityClose"));
    close->setAccessibleName(QStringLiteral("Close"));
    close->setToolTip(QStringLiteral("Close"));
    close->setAutoRaise(true);
    close->setIcon(KitIcon(IconName::close).toQIcon(muted(), 20));
    close->setCursor(Qt::PointingHandCursor);
    connect(close, &QToolButton::clicked, this, [this] { emit chosen(-1); });
    heading->addWidget(close);
    column->addLayout(heading);
    auto *intro = new KitLabel(
        QStringLiteral("Select the quality you want to save for offline viewing."), DesktopText::small());
    intro->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    column->addWidget(intro);
    column->addSpacing(4);
    for (int i = 0; i < labels.size(); ++i) {
        auto *option = new TapSurface;
        option->setObjectName(QStringLiteral("videoQualityOption"));
        option->setOutlined(true);
        const QString text = labels.at(i) + QStringLiteral(" quality");
        option->setAccessibleName(text);
        auto *row = new QHBoxLayout(option);
        row->setContentsMargins(12, 12, 12, 12);
        row->setSpacing(12);
        row->addWidget(new Glyph(KitIcon(IconName::download), 20, brand()));
        row->addWidget(label(text, DesktopText::bodyStrong()), 1);
        row->addWidget(new Glyph(KitIcon(IconName::chevronRight), 20, muted()));
        // The index is captured by value, so each option keeps its own number after the loop has
        // moved on.
        connect(option, &QAbstractButton::clicked, this, [this, i] { emit chosen(i); });
        column->addWidget(option);
    }
}

ContentsArea::ContentsArea(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("courseContentsArea"));
    m_spinner = centred(new Spinner(brand(), 3, 36));
    // The centred box comes without a parent. Here no layout adopts it, so it has to be given one
    // to appear inside this area.
    m_spinner->setParent(this);
    m_empty = new EmptyPanel(QStringLiteral("No lessons yet"),
        QStringLiteral("Lessons will appear here as soon as they are added to this course."), false, this);
    m_failed = new QWidget(this);
    // Passing the parent installs the layout on it; setFailure later finds it there and fills it.
    new QVBoxLayout(m_failed);
    m_tree = new ContentsTree(this);
    m_lessons = new LessonsPane(this);
    m_preview = new LessonPreview(this);
    // This comes last because placing touches all six children, which must exist by then.
    setMode(Mode::spinner);
}

void ContentsArea::setMode(Mode mode)
{
    m_mode = mode;
    _place();
}

// Only fills the failure page. It comes into view through setMode with the failed mode, and the
// two calls can be made in either order.
void ContentsArea::setFailure(const QString &reason, DeferredRetry retry)
{
    QLayout *layout = m_failed->layout();
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            // The retry being run may belong to this very panel, so it is hidden now and deleted
            // once control is back in the event loop.
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    layout->addWidget(new ShellPage::LoadFailedPanel(
        QStringLiteral("Could not load the course contents"), reason, std::move(retry), m_failed));
    layout->setAlignment(Qt::AlignTop);
}

void ContentsArea::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    _place();
}

// The single place that decides what is visible and where, run after each change of mode or size.
// All children get their geometry, hidden ones too, so a later switch finds them in place.
void ContentsArea::_place()
{
    const bool row = m_mode == Mode::row;
    m_spinner->setVisible(m_mode == Mode::spinner);
    m_empty->setVisible(m_mode == Mode::empty);
    m_failed->setVisible(m_mode == Mode::failed);
    m_tree->setVisible(row);
    m_lessons->setVisible(row);
    // Asked once, so that the preview's visibility, the width of the lesson list and the signal
    // below agree.
    const bool preview = showsPreview();
    m_preview->setVisible(row && preview);
    m_spinner->setGeometry(rect());
    m_empty->setGeometry(rect());
    m_failed->setGeometry(rect());
    const int width = this->width();
    const int height = this->height();
    const int treeWidth = width >= wideTreeFrom ? 330 : 290;
    const int previewWidth = width >= widePreviewFrom ? 420 : 360;
    m_tree->setGeometry(0, 0, treeWidth, height);
    const int lessonsLeft = treeWidth + 16;
    // The list takes what the side panes leave. In 1400 px with a tree of 330 and a preview of
    // 420, it runs from 346 to 964 and is 618 wide; without the preview it reaches the right edge.
    const int lessonsRight = preview ? width - previewWidth - 16 : width;
    // In a very narrow window the right edge can fall left of the left one; the width then stops
    // at 0 instead of going negative.
    m_lessons->setGeometry(lessonsLeft, 0, std::max(0, lessonsRight - lessonsLeft), height);
    m_preview->setGeometry(width - previewWidth, 0, previewWidth, height);
    if (preview != m_previewShown) {
        // The new state is stored before the signal goes out, so a listener that causes another
        // placement does not set off the same signal again.
        m_previewShown = preview;
        emit previewShownChanged(preview);
    }
}

} // namespace DesktopCourseDetail
