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

constexpr QRgb kUnlockedGreen = 0xFF12775A;
constexpr int kListWidth = 390;
constexpr int kPanelGap = 18;
// 20 rather than 24, so two file cards fit side by side next to the list at 1280 px.
constexpr int kPageInset = ShellPage::pageInset;

bool hasText(const std::optional<QString> &text)
{
    return text && !text->trimmed().isEmpty();
}

// A purchase record matches an e-book only by a present, equal id.
const EbookPurchasesModel *purchaseOf(const EbookModel &ebook, const QList<EbookPurchasesModel> &purchased)
{
    if (!ebook.id)
        return nullptr;
    const auto it = std::find_if(
        purchased.cbegin(), purchased.cend(), [&](const EbookPurchasesModel &record) { return record.id == ebook.id; });
    return it == purchased.cend() ? nullptr : &*it;
}

bool isUnlocked(const EbookModel &ebook, const QList<EbookPurchasesModel> &purchased)
{
    // Both sources count: the flag may have been computed before the purchased list arrived.
    return ebook.purchase_or_not == true || purchaseOf(ebook, purchased) != nullptr;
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
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(title);
    // The title is cut to one line; the whole of it shows on hover.
    setPlainToolTip(this, title);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(12);
    auto *thumb = new DesktopNetImage(imageUrl, KitIcon(IconName::book), this);
    thumb->setFixedSize(54, 54);
    thumb->setCornerRadius(10);
    thumb->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(thumb, 0, Qt::AlignVCenter);

    auto *texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(2);
    auto *heading = new KitLabel(title, DesktopText::cardTitle().withSize(14), this);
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

    connect(this, &QAbstractButton::clicked, this, [onTap = std::move(onTap)] {
        if (onTap)
            onTap();
    });
}

void DesktopEbooksPage::LibraryRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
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
    if (registry.isRegistered<EbookController>())
        m_controller = registry.find<EbookController>();

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    // Left: the list of e-books, stretched to the page's height and scrolling inside its card.
    auto *listHolder = new QWidget;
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
    refresh->setStyleSheet(QStringLiteral("QToolButton { border: none; border-radius: 18px; background: transparent; }"
                                          "QToolButton:hover { background: #EEF0FB; }"));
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
    m_detailScroll = ShellPage::plainScroll(detailHolder);
    row->addWidget(m_detailScroll, 1);

    if (m_controller)
        connect(m_controller, &Controller::changed, this, [this] { _build(); });
    _build();
}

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
    co_await std::move(ebooks);
    co_await std::move(purchased);
}

void DesktopEbooksPage::_select(std::optional<qint64> id)
{
    m_selectedId = id;
    _build();
}

void DesktopEbooksPage::_build()
{
    const QList<EbookModel> ebooks = m_controller ? m_controller->ebookList : QList<EbookModel>();
    const QList<EbookPurchasesModel> purchased
        = m_controller ? m_controller->purchasedEbookList : QList<EbookPurchasesModel>();

    std::optional<EbookModel> shown;
    if (!m_selectedId) {
        if (!ebooks.isEmpty())
            shown = ebooks.first();
        if (shown && shown->id)
            m_selectedId = shown->id;
    } else {
        const auto it = std::find_if(
            ebooks.cbegin(), ebooks.cend(), [&](const EbookModel &ebook) { return ebook.id == m_selectedId; });
        if (it != ebooks.cend())
            shown = *it;
        else if (!ebooks.isEmpty())
            shown = ebooks.first();
        else
            shown = EbookModel {};
    }

    const int listScroll = m_listScroll ? m_listScroll->verticalScrollBar()->value() : 0;
    const int detailScroll = m_detailScroll->verticalScrollBar()->value();
    ShellPage::clearLayout(m_listSlot);
    ShellPage::clearLayout(m_detailSlot);
    m_listScroll = nullptr;
    m_rows.clear();
    m_fileCards.clear();
    m_listSlot->addWidget(_buildList(ebooks, purchased));
    if (!m_listScroll)
        m_listSlot->addStretch(1);
    m_detail = _buildDetail(shown, purchased);
    m_detailSlot->addWidget(m_detail);
    // Shown now rather than on the layout's next pass, so a rebuild never leaves a blank frame.
    if (isVisible()) {
        for (int i = 0; i < m_listSlot->count(); ++i) {
            if (QWidget *widget = m_listSlot->itemAt(i)->widget())
                widget->show();
        }
        m_detail->show();
    }
    if (m_listScroll)
        m_listScroll->verticalScrollBar()->setValue(listScroll);
    m_detailScroll->verticalScrollBar()->setValue(detailScroll);
}

QWidget *DesktopEbooksPage::_buildList(const QList<EbookModel> &ebooks, const QList<EbookPurchasesModel> &purchased)
{
    // A failed fetch is said as such, never as "No ebooks loaded".
    if (ebooks.isEmpty() && m_controller && m_controller->ebookLoadFailure)
        return new ShellPage::LoadFailedPanel(QStringLiteral("Could not load the ebooks"), *m_controller->ebookLoadFailure,
            afterClick(this, [this] { _refresh(m_controller.data()); }));
    if (ebooks.isEmpty())
        return new ShellPage::EmptyState(
            QStringLiteral("No ebooks loaded"), QStringLiteral("Refresh to sync available study material."));
    auto *column = new QWidget;
    auto *layout = new QVBoxLayout(column);
    // Room for the rows' borders at the scroll edges.
    layout->setContentsMargins(0, 0, 4, 0);
    layout->setSpacing(10);
    // A refresh that failed keeps the ebooks shown, under a strip that says so for as long as it stands.
    if (m_controller && m_controller->ebookLoadFailure) {
        // The failure's own words: the narrow list column has room for them, not for a heading too.
        auto *strip = new ShellPage::LoadFailedStrip(
            *m_controller->ebookLoadFailure, afterClick(this, [this] { _refresh(m_controller.data()); }), column);
        strip->setObjectName(QStringLiteral("ebooksRefreshFailed"));
        layout->addWidget(strip);
    }
    for (const EbookModel &ebook : ebooks) {
        // Only the missing value falls through: an empty description is shown empty.
        const QString subtitle = ebook.short_desc ? *ebook.short_desc
            : ebook.desc                          ? *ebook.desc
                                                  : QStringLiteral("PDF study material");
        const bool selected = ebook.id && ebook.id == m_selectedId;
        const std::optional<qint64> id = ebook.id;
        auto *row = new LibraryRow(_ebookTitle(ebook), subtitle.simplified(), ebook.image.value_or(QString()), selected,
            !isUnlocked(ebook, purchased), [this, id] { _select(id); });
        layout->addWidget(row);
        m_rows << row;
    }
    layout->addStretch(1);
    m_listScroll = ShellPage::plainScroll(column);
    m_listScroll->setObjectName(QStringLiteral("ebooksList"));
    return m_listScroll;
}

ShellPage::SectionCard *DesktopEbooksPage::_buildDetail(
    const std::optional<EbookModel> &shown, const QList<EbookPurchasesModel> &purchased)
{
    const EbookPurchasesModel *record = shown ? purchaseOf(*shown, purchased) : nullptr;
    const bool unlocked = shown && isUnlocked(*shown, purchased);
    const QList<FileList> files = record && record->file_list ? *record->file_list : QList<FileList>();
    const QString title = shown ? _ebookTitle(*shown) : QStringLiteral("Select an ebook");
    const QString subtitle = unlocked ? QString::number(files.size()) + QStringLiteral(" PDF files available")
                                      : QStringLiteral("Locked on Windows until purchased from mobile app");

    QWidget *content = nullptr;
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
            const FileList file = files[i];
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
    if (!file.file || file.file->trimmed().isEmpty())
        return;
    Navigator *navigator = Navigator::instance();
    if (!navigator)
        return;
    const QString title = hasText(file.title) ? file.title->trimmed() : ebookTitle;
    navigator->push(new DesktopPdfViewerScreen(
                        title, file.file->trimmed(), ebookTitle, std::nullopt, QStringLiteral("General"), std::nullopt),
        QStringLiteral("/DesktopPdfViewerScreen"));
}
