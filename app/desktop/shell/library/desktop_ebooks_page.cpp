/*
 * Shows the e-book library as a fixed-width list on the left and the chosen e-book's PDF files, or
 * a notice, on the right. Each time the controller signals a change, _build copies its lists,
 * indexes the purchases by e-book id, settles which e-book is shown and replaces the contents of
 * both sides. A click on a row takes the lighter path through _select, which keeps the rows and
 * swaps only the highlight and the detail. Rows are made on demand from the copied lists, so the
 * copies, the index and the selected id must be current before the list asks for a row.
 */
#include "desktop_ebooks_page.h"

#include "app/controller/ebook_controller.h"
#include "app/desktop/kit/desktop_indicators.h"
#include "app/desktop/kit/desktop_net_image.h"
#include "app/desktop/media/desktop_pdf_viewer.h"
#include "app/desktop/kit/desktop_theme.h"
#include "app/widget/kit/wrap_layout.h"
#include "app/desktop/shell/components/shell_page_components.h"
#include "app/widget/kit/kit_icon.h"
#include "app/widget/kit/label.h"
#include "app/widget/lazy_column.h"
#include "app/widget/load_failed_state.h"
#include "platform/state/controller_registry.h"
#include "platform/navigation/navigator.h"
#include "platform/display/plain_tool_tip.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The leading FF is the alpha byte, which QColor::fromRgba keeps; without it the status text would
// be transparent.
constexpr QRgb kUnlockedGreen = 0xFF12775A;
constexpr int kListWidth = 390;
// The space between the list card and the detail. It is the detail's left margin alone, since the
// list's column has a right margin of 0.
constexpr int kPanelGap = 18;
// 20 rather than 24, so two file cards fit side by side next to the list at 1280 px.
constexpr int kPageInset = ShellPage::pageInset;
// Used between rows and also between the failure strip and the first row, so the strip lines up
// with the list's rhythm.
constexpr int kRowGap = 10;
// A row's height before one is measured: the thumbnail and its margins.
constexpr int kRowEstimate = 78;

// A text that is present but blank, such as "  ", counts as none. After true the caller may
// dereference the optional.
bool hasText(const std::optional<QString> &text)
{
    return text && !text->trimmed().isEmpty();
}

} // namespace

// ---- Rows, file cards and the locked panel ----

DesktopEbooksPage::LibraryRow::LibraryRow(const QString &title, const QString &subtitle, const QString &imageUrl,
    bool selected, bool locked, std::function<void()> onTap, QWidget *parent)
    : QAbstractButton(parent)
    , m_selected(selected)
    , m_locked(locked)
{
    setCursor(Qt::PointingHandCursor);
    // The row is reached with Tab, but a click does not take the keyboard focus.
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(title);
    // The title is cut to one line; the whole of it shows on hover.
    setPlainToolTip(this, title);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(12);
    auto *thumb = new DesktopNetImage(imageUrl, KitIcon(IconName::book), this);
    // 54 plus the 12 px margins above and below gives the 78 of kRowEstimate; change them
    // together.
    thumb->setFixedSize(54, 54);
    thumb->setCornerRadius(10);
    // Mouse events fall through to the row, so pressing the picture presses the button beneath it.
    // The labels below get the same treatment.
    thumb->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(thumb, 0, Qt::AlignVCenter);

    auto *texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(2);
    auto *heading = new KitLabel(title, DesktopText::cardTitle().withSize(14), this);
    // Ignored drops the label's own width wish, so a long title cannot push the row wider than the
    // list column.
    heading->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    texts->addWidget(heading);
    auto *line = new KitLabel(subtitle, DesktopText::small(), this);
    line->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    texts->addWidget(line);
    const QColor statusColor = locked ? QColor::fromRgba(DesktopColors::brand) : QColor::fromRgba(kUnlockedGreen);
    auto *status = new KitLabel(locked ? QStringLiteral("Purchase from app") : QStringLiteral("Unlocked"),
        DesktopText::small().withWeight(600).withColor(statusColor), this);
    status->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    texts->addWidget(status);
    row->addLayout(texts, 1);
    for (QWidget *label :
        { static_cast<QWidget *>(heading), static_cast<QWidget *>(line), static_cast<QWidget *>(status) })
        label->setAttribute(Qt::WA_TransparentForMouseEvents);

    // An empty handler makes the click do nothing. The handler given by _makeRow leaves the rows
    // in place, so a row outlives its own click.
    connect(this, &QAbstractButton::clicked, this, [onTap = std::move(onTap)] {
        if (onTap)
            onTap();
    });
}

// The early return lets _select call this on every made row while only those whose state changes
// repaint. The locked state has no setter: a new purchase shows once _build makes new rows.
void DesktopEbooksPage::LibraryRow::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    update();
}

void DesktopEbooksPage::LibraryRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A 1 px pen is centred on the path, so a path at 0.5 paints exactly the pixel from 0 to 1.
    // Without the inset the line would blur over two pixels and lose its outer half.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // Selection is tested before hover, so the selected row keeps its tint under the mouse.
    const QColor fill = m_selected ? QColor::fromRgba(DesktopColors::brandTint)
        : underMouse()             ? QColor::fromRgba(DesktopColors::backButtonFill)
                                   : QColor(Qt::white);
    const QColor border
        = m_selected ? QColor::fromRgba(DesktopColors::brand) : QColor::fromRgba(DesktopColors::hairline);
    painter.setPen(QPen(border, m_selected ? 1.5 : 1.0));
    painter.setBrush(fill);
    painter.drawRoundedRect(box, 14, 14);
}

DesktopEbooksPage::PdfFileCard::PdfFileCard(const QString &title, std::function<void()> onTap, QWidget *parent)
    : QAbstractButton(parent)
    , m_title(title)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(title);
    setPlainToolTip(this, title);
    // Every card has the same size, which keeps the wrapped rows even. Two cards and the 12 px gap
    // between them need 260 + 12 + 260 = 532 px.
    setFixedSize(cardWidth, 84);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(12);
    auto *icon = new DesktopIconBox(KitIcon(IconName::pictureAsPdf), DesktopTone::danger, 44, this);
    icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(icon, 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(2);
    // This stretch and its twin after the caption centre the texts, whether the title takes one
    // line or two.
    texts->addStretch(1);
    auto *heading = new KitLabel(title, DesktopText::cardTitle().withSize(14), this);
    heading->setMaxLines(2);
    heading->setSizePolicy(ShellPage::wrappingPolicy());
    heading->setAttribute(Qt::WA_TransparentForMouseEvents);
    texts->addWidget(heading);
    auto *caption = new KitLabel(QStringLiteral("Open PDF"), DesktopText::small(), this);
    caption->setAttribute(Qt::WA_TransparentForMouseEvents);
    texts->addWidget(caption);
    texts->addStretch(1);
    row->addLayout(texts, 1);
    connect(this, &QAbstractButton::clicked, this, [onTap = std::move(onTap)] {
        if (onTap)
            onTap();
    });
}

void DesktopEbooksPage::PdfFileCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(
        QPen(m_hover ? QColor::fromRgba(DesktopColors::controlBorder) : QColor::fromRgba(DesktopColors::hairline), 1));
    painter.setBrush(m_hover ? QColor::fromRgba(DesktopColors::backButtonFill) : QColor(Qt::white));
    painter.drawRoundedRect(box, 14, 14);
}

// paintEvent reads only m_hover, so entering and leaving must both set the flag and ask for a
// repaint.
void DesktopEbooksPage::PdfFileCard::enterEvent(QEnterEvent *event)
{
    QAbstractButton::enterEvent(event);
    m_hover = true;
    update();
}

void DesktopEbooksPage::PdfFileCard::leaveEvent(QEvent *event)
{
    QAbstractButton::leaveEvent(event);
    m_hover = false;
    update();
}

// Only the two texts differ from a plain empty state: "Algebra" and "Ebook" give the heading
// "Ebook locked" and a message that starts "Algebra is visible here."
DesktopEbooksPage::LockedPurchasePanel::LockedPurchasePanel(
    const QString &itemTitle, const QString &kindLabel, QWidget *parent)
    : ShellPage::EmptyState(kindLabel + QStringLiteral(" locked"),
        itemTitle
            + QStringLiteral(
                " is visible here. To unlock and access it on Windows, purchase it from the mobile app first."),
        QString(), {}, parent)
{ }

// ---- The page ----

DesktopEbooksPage::DesktopEbooksPage(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("desktopEbooksPage"));
    auto &registry = ControllerRegistry::instance();
    // Without a registered controller the page still builds, from empty lists. The pointer is
    // guarded, so later uses test it again in case the controller has gone.
    if (registry.isRegistered<EbookController>())
        m_controller = registry.find<EbookController>();

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    // Left: the list of e-books, stretched to the page's height and scrolling inside its card.
    auto *listHolder = new QWidget;
    // The slot stays for the page's lifetime and _build swaps what is in it, so the card around it
    // and the refresh button survive each rebuild.
    m_listSlot = new QVBoxLayout(listHolder);
    m_listSlot->setContentsMargins(0, 0, 0, 0);
    auto *refresh = new QToolButton;
    refresh->setObjectName(QStringLiteral("ebooksRefresh"));
    refresh->setIcon(KitIcon(IconName::refresh).toQIcon(QColor::fromRgba(DesktopColors::brand), 20));
    refresh->setIconSize(QSize(20, 20));
    refresh->setFixedSize(36, 36);
    refresh->setAutoRaise(true);
    refresh->setCursor(Qt::PointingHandCursor);
    refresh->setToolTip(QStringLiteral("Refresh"));
    refresh->setAccessibleName(QStringLiteral("Refresh"));
    // The 18 px radius is half the button's 36 px side, which makes the hover fill a circle.
    refresh->setStyleSheet(QStringLiteral("QToolButton { border: none; border-radius: 18px; background: transparent; }"
                                          "QToolButton:hover { background: #EEF0FB; }"));
    // The returned task is dropped: a QCoro task starts when called and runs on without its
    // handle. The page itself redraws only when the controller emits changed.
    connect(refresh, &QToolButton::clicked, this, [this] {
        if (m_controller)
            _refresh(m_controller);
    });
    auto *list = new ShellPage::SectionCard(QStringLiteral("Ebooks"),
        QStringLiteral("All PDF study materials. Purchase from the mobile app to unlock reading on Windows."),
        listHolder, true, refresh);
    list->setObjectName(QStringLiteral("ebooksListCard"));
    list->setFixedWidth(kListWidth);
    auto *left = new QVBoxLayout;
    left->setContentsMargins(kPageInset, kPageInset, 0, kPageInset);
    left->addWidget(list);
    row->addLayout(left);

    // Right: the selected e-book; its page scrolls when the files do not fit.
    auto *detailHolder = new QWidget;
    m_detailSlot = new QVBoxLayout(detailHolder);
    m_detailSlot->setContentsMargins(kPanelGap, kPageInset, kPageInset, kPageInset);
    // The scroll area is made once and kept, so _showDetail can read its position before a swap
    // and put it back afterwards.
    m_detailScroll = ShellPage::plainScroll(detailHolder);
    row->addWidget(m_detailScroll, 1);

    if (m_controller)
        connect(m_controller, &Controller::changed, this, [this] { _build(); });
    // The first build covers data the controller already holds, for which no signal may follow. It
    // must come after both slots and the detail's scroll area exist, because _build uses them
    // unchecked.
    _build();
}

// With the subject "  " and the short description " Algebra " the title is "Algebra".
QString DesktopEbooksPage::_ebookTitle(const EbookModel &ebook)
{
    if (hasText(ebook.subject))
        return ebook.subject->trimmed();
    if (hasText(ebook.short_desc))
        return ebook.short_desc->trimmed();
    return QStringLiteral("Ebook");
}

QCoro::Task<> DesktopEbooksPage::_refresh(EbookController *controller)
{
    if (!controller)
        co_return;
    // Both start before either is awaited, so they run together.
    auto ebooks = controller->getEbookList(1);
    auto purchased = controller->fetchPurchaseEbookList();
    // The wait lasts as long as the slower fetch: 2 s and 3 s take about 3 s, not 5. The
    // controller pointer is not used from here on, so it need not outlive the first suspension in
    // this function.
    co_await std::move(ebooks);
    co_await std::move(purchased);
}

// The result points into m_purchased and holds only until the next _build replaces that list, so
// it must not be stored.
const EbookPurchasesModel *DesktopEbooksPage::_purchaseOf(const EbookModel &ebook) const
{
    if (!ebook.id)
        return nullptr;
    const auto at = m_purchaseAt.constFind(*ebook.id);
    return at == m_purchaseAt.cend() ? nullptr : &m_purchased[*at];
}

// The flag alone unlocks an e-book but brings no files, as these come from the purchase record.
// Until a record is there, _buildDetail shows "No PDF files found".
bool DesktopEbooksPage::_isUnlocked(const EbookModel &ebook) const
{
    // Both sources count: the flag may have been computed before the purchased list arrived.
    return ebook.purchase_or_not == true || _purchaseOf(ebook) != nullptr;
}

QList<DesktopEbooksPage::LibraryRow *> DesktopEbooksPage::rows() const
{
    QList<LibraryRow *> made;
    if (m_list) {
        // The unchecked cast holds because the list gets its rows from _makeRow, which returns
        // nothing but LibraryRow.
        for (QWidget *row : m_list->rows())
            made << static_cast<LibraryRow *>(row);
    }
    return made;
}

void DesktopEbooksPage::_select(std::optional<qint64> id)
{
    // The rows stay; only their highlight and the detail change.
    m_selectedId = id;
    // Rows not made yet come back null and are skipped. They pick up the highlight later in
    // _makeRow, which reads m_selectedId, so the id is set before this loop.
    if (m_list) {
        for (int i = 0; i < m_ebooks.size(); ++i) {
            if (auto *row = static_cast<LibraryRow *>(m_list->row(i)))
                row->setSelected(m_ebooks[i].id && m_ebooks[i].id == id);
        }
    }
    std::optional<EbookModel> shown;
    // The test for a present id matters because two empty optionals compare equal, and an empty id
    // would otherwise match the first e-book without one.
    const auto it = std::find_if(
        m_ebooks.cbegin(), m_ebooks.cend(), [&](const EbookModel &ebook) { return ebook.id && ebook.id == id; });
    if (it != m_ebooks.cend())
        shown = *it;
    else if (!m_ebooks.isEmpty())
        shown = m_ebooks.first();
    _showDetail(shown);
}

void DesktopEbooksPage::_build()
{
    // Rows and detail work on these copies, so indexes handed to the list stay matched to m_ebooks
    // until the next build.
    m_ebooks = m_controller ? m_controller->ebookList : QList<EbookModel>();
    m_purchased = m_controller ? m_controller->purchasedEbookList : QList<EbookPurchasesModel>();
    m_purchaseAt.clear();
    m_purchaseAt.reserve(m_purchased.size());
    // For records with ids 7, 9, 7 the index ends as 7 at 0 and 9 at 1: on the third, value()
    // finds the 0 already stored and inserts that again instead of 2.
    for (qsizetype i = 0; i < m_purchased.size(); ++i) {
        // The first record of an id counts, as a search from the start would find it.
        if (m_purchased[i].id)
            m_purchaseAt.insert(*m_purchased[i].id, m_purchaseAt.value(*m_purchased[i].id, i));
    }

    std::optional<EbookModel> shown;
    // Nothing chosen yet: the first e-book is shown and its id remembered, so later rebuilds stay
    // on it even if the order changes. With no e-books, shown stays unset and the next build tries
    // again.
    if (!m_selectedId) {
        if (!m_ebooks.isEmpty())
            shown = m_ebooks.first();
        if (shown && shown->id)
            m_selectedId = shown->id;
    } else {
        // If the chosen e-book has left the list, the first is shown instead but m_selectedId is
        // kept, so the choice returns should a later list hold it again.
        const auto it = std::find_if(
            m_ebooks.cbegin(), m_ebooks.cend(), [&](const EbookModel &ebook) { return ebook.id == m_selectedId; });
        if (it != m_ebooks.cend())
            shown = *it;
        else if (!m_ebooks.isEmpty())
            shown = m_ebooks.first();
        else
            shown = EbookModel {};
    }

    // Read before the layout is cleared, while the old scroll area still exists. After a build
    // that showed a notice instead of rows there is none, and the position is 0.
    const int listScroll = m_listScroll ? m_listScroll->verticalScrollBar()->value() : 0;
    ShellPage::clearLayout(m_listSlot);
    // Both pointers are reset because _buildList sets them only when it makes rows; for a notice
    // they must stay null.
    m_listScroll = nullptr;
    m_list = nullptr;
    m_listSlot->addWidget(_buildList());
    if (!m_listScroll)
        m_listSlot->addStretch(1);
    // Shown now rather than on the layout's next pass, so a rebuild never leaves a blank frame.
    if (isVisible()) {
        for (int i = 0; i < m_listSlot->count(); ++i) {
            if (QWidget *widget = m_listSlot->itemAt(i)->widget())
                widget->show();
        }
    }
    // Restored only after the new list is in place, since a scroll bar holds a value just within
    // its current range.
    if (m_listScroll)
        m_listScroll->verticalScrollBar()->setValue(listScroll);
    _showDetail(shown);
}

// Shared by _build and _select, so the detail is replaced in one way whether the data or the
// selection changed.
void DesktopEbooksPage::_showDetail(const std::optional<EbookModel> &shown)
{
    const int detailScroll = m_detailScroll->verticalScrollBar()->value();
    ShellPage::clearLayout(m_detailSlot);
    // The pointers refer to cards in the detail just cleared, and _buildDetail appends the new
    // ones, so the list must be emptied between the two.
    m_fileCards.clear();
    m_detail = _buildDetail(shown);
    m_detailSlot->addWidget(m_detail);
    if (isVisible())
        m_detail->show();
    m_detailScroll->verticalScrollBar()->setValue(detailScroll);
}

QWidget *DesktopEbooksPage::_buildList()
{
    // A failed fetch is said as such, never as "No ebooks loaded".
    if (m_ebooks.isEmpty() && m_controller && m_controller->ebookLoadFailure)
        return new ShellPage::LoadFailedPanel(QStringLiteral("Could not load the ebooks"), *m_controller->ebookLoadFailure,
            afterClick(this, [this] { _refresh(m_controller.data()); }));
    // Reached only when no failure is recorded, so this notice means an empty library or one not
    // fetched yet.
    if (m_ebooks.isEmpty())
        return new ShellPage::EmptyState(
            QStringLiteral("No ebooks loaded"), QStringLiteral("Refresh to sync available study material."));
    auto *column = new QWidget;
    auto *layout = new QVBoxLayout(column);
    // Room for the rows' borders at the scroll edges.
    layout->setContentsMargins(0, 0, 4, 0);
    // The list brings its own row gap and the strip adds its space by hand, so the layout must not
    // add more.
    layout->setSpacing(0);
    // A refresh that failed keeps the ebooks shown, under a strip that says so for as long as it stands.
    if (m_controller && m_controller->ebookLoadFailure) {
        // The failure's own words: the narrow list column has room for them, not for a heading too.
        auto *strip = new ShellPage::LoadFailedStrip(
            *m_controller->ebookLoadFailure, afterClick(this, [this] { _refresh(m_controller.data()); }), column);
        strip->setObjectName(QStringLiteral("ebooksRefreshFailed"));
        layout->addWidget(strip);
        layout->addSpacing(kRowGap);
    }
    // The callback also runs after this build, as scrolling brings new rows into view. It reads
    // the page's members then, not values captured now.
    m_list = new LazyColumn([this](int index) { return _makeRow(index); }, kRowGap, kRowEstimate);
    m_list->setObjectName(QStringLiteral("ebooksRows"));
    m_list->reset(int(m_ebooks.size()));
    layout->addWidget(m_list);
    // Takes up the spare height, so a short list stays at the top of the card.
    layout->addStretch(1);
    m_listScroll = ShellPage::plainScroll(column);
    m_listScroll->setObjectName(QStringLiteral("ebooksList"));
    return m_listScroll;
}

DesktopEbooksPage::LibraryRow *DesktopEbooksPage::_makeRow(int index)
{
    // No bounds check here: the index must be below the count given to reset(), which is the size
    // of m_ebooks.
    const EbookModel &ebook = m_ebooks[index];
    // Only the missing value falls through: an empty description is shown empty.
    const QString subtitle = ebook.short_desc ? *ebook.short_desc
        : ebook.desc                          ? *ebook.desc
                                              : QStringLiteral("PDF study material");
    const bool selected = ebook.id && ebook.id == m_selectedId;
    // The click handler gets its own copy of the id, because the reference above ends with the
    // next rebuild of m_ebooks.
    const std::optional<qint64> id = ebook.id;
    // simplified() folds line breaks and runs of spaces, so "Unit 1\n  Sets" fits the row as "Unit
    // 1 Sets".
    return new LibraryRow(_ebookTitle(ebook), subtitle.simplified(), ebook.image.value_or(QString()), selected,
        !_isUnlocked(ebook), [this, id] { _select(id); });
}

ShellPage::SectionCard *DesktopEbooksPage::_buildDetail(const std::optional<EbookModel> &shown)
{
    const EbookPurchasesModel *record = shown ? _purchaseOf(*shown) : nullptr;
    const bool unlocked = shown && _isUnlocked(*shown);
    // A missing record and a record without a file list both end as an empty list, so the branches
    // below need test only for emptiness.
    const QList<FileList> files = record && record->file_list ? *record->file_list : QList<FileList>();
    const QString title = shown ? _ebookTitle(*shown) : QStringLiteral("Select an ebook");
    const QString subtitle = unlocked ? QString::number(files.size()) + QStringLiteral(" PDF files available")
                                      : QStringLiteral("Locked on Windows until purchased from mobile app");

    QWidget *content = nullptr;
    // Tested first because unlocked is also false when nothing is shown, and the last branch would
    // then present a locked e-book.
    if (!shown) {
        content = new ShellPage::EmptyState(
            QStringLiteral("No ebook selected"), QStringLiteral("Choose an ebook from the left list."));
    } else if (unlocked && files.isEmpty()) {
        content = new ShellPage::EmptyState(
            QStringLiteral("No PDF files found"), QStringLiteral("This purchased ebook has no readable files yet."));
    } else if (unlocked) {
        content = new QWidget;
        auto *wrap = new KitWrapLayout(12, 12, content);
        for (int i = 0; i < files.size(); ++i) {
            // Copied by value, since the click handler runs long after the local list is gone.
            const FileList file = files[i];
            // Untitled files are numbered by their place among all the files: if only the third
            // has no title, it is "PDF 3", not "PDF 1".
            const QString cardTitle = hasText(file.title) ? file.title->trimmed() : QStringLiteral("PDF %1").arg(i + 1);
            auto *card = new PdfFileCard(cardTitle, [this, file, title] { _openFile(file, title); });
            wrap->addWidget(card);
            m_fileCards << card;
        }
    } else {
        content = new LockedPurchasePanel(title, QStringLiteral("Ebook"));
    }
    auto *card = new ShellPage::SectionCard(title, subtitle, content, false);
    card->setObjectName(QStringLiteral("ebookDetailCard"));
    return card;
}

void DesktopEbooksPage::_openFile(const FileList &file, const QString &ebookTitle) const
{
    // A file without a usable path still has its card, but clicking it does nothing.
    if (!file.file || file.file->trimmed().isEmpty())
        return;
    Navigator *navigator = Navigator::instance();
    if (!navigator)
        return;
    // An untitled file opens under the e-book's title, not under the "PDF 3" style name its card
    // carries.
    const QString title = hasText(file.title) ? file.title->trimmed() : ebookTitle;
    navigator->push(new DesktopPdfViewerScreen(
                        title, file.file->trimmed(), ebookTitle, std::nullopt, QStringLiteral("General"), std::nullopt),
        QStringLiteral("/DesktopPdfViewerScreen"));
}
