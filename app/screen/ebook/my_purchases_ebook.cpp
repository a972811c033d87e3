/*
 * Shows the e-books a student bought, with an app bar above and a body below. The constructor
 * resets the shared controller and starts the fetch. From then on each change the controller
 * reports runs _rebuild(), which replaces both parts with new ones for the current state: spinner,
 * failure with a retry, empty card or rows of books. A tap on a card opens that book's files.
 */
#include "app/screen/ebook/my_purchases_ebook.h"

#include "app/controller/ebook_controller.h"
#include "app/restapi/replies/load_replies.h"
#include "app/screen/all_pdf_screen/ebook_file_list.h"
#include "app/screen/common/phone_parts.h"
#include "app/screen/common/phone_pages.h"
#include "app/screen/paid_courses/catalogue_frame.h"
#include "app/screen/paid_courses/learn_widgets.h"
#include "app/screen/paid_courses/learn_widgets_catalogue.h"
#include "app/screen/profile/account_list_widgets.h"
#include "app/screen/purchases_course_list/purchase_rules.h"
#include "app/theme/app_color.h"
#include "app/theme/home_scale.h"
#include "app/widget/empty_state.h"
#include "app/widget/lazy_column.h"
#include "app/widget/load_failed_state.h"
#include "platform/state/controller_registry.h"

#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Rounds to the nearest pixel instead of cutting off: 14 * 1.25 = 17.5 gives 18, where a plain
// int() would give 17.
int px(double value)
{
    return int(std::lround(value));
}

} // namespace

MyPurchasesEbook::MyPurchasesEbook(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("MyPurchasesEbook"));
    setAccessibleName(QStringLiteral("My books"));
    ControllerRegistry &registry = ControllerRegistry::instance();
    // A controller that is not registered is allowed for: the pointer stays null and _rebuild()
    // shows the spinner.
    m_ebooks = registry.isRegistered<EbookController>() ? registry.find<EbookController>() : nullptr;
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    if (m_ebooks) {
        connect(m_ebooks, &Controller::changed, this, [this] { _rebuild(); });
        // Emptied first, so this visit never shows the books of an earlier one.
        m_ebooks->isLoading = true;
        // Paging goes back to its start before the fetch as well, since the shared controller
        // would otherwise carry over the values of an earlier visit.
        m_ebooks->hasMore = true;
        m_ebooks->purchasedEbookList.clear();
        m_ebooks->page = 1;
        m_ebooks->fetchPurchaseEbookList();
    }
    // Gives the page its first bar and body without waiting for the controller to report a change.
    _rebuild();
}

QString MyPurchasesEbook::filesLine(int count)
{
    if (count <= 0)
        return QString();
    return QStringLiteral("%1 file%2").arg(count).arg(count == 1 ? "" : "s");
}

// The colour is looked up at each paint, so a change of theme shows with the next one.
void MyPurchasesEbook::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), AppColor::screenBackground(this));
}

void MyPurchasesEbook::_rebuild()
{
    // Having no controller counts as loading, so the code below may use m_ebooks unchecked once
    // this is false.
    const bool loading = !m_ebooks || m_ebooks->isLoading;
    // Stays empty while loading, when the emptied list would read as "0 purchased".
    std::optional<QString> subtitle;
    if (!loading)
        subtitle = QString::number(m_ebooks->purchasedEbookList.size()) + QStringLiteral(" purchased");
    auto *bar = new LearnAppBar(QStringLiteral("My books"), subtitle);
    bar->setObjectName(QStringLiteral("myBooksBar"));
    PhoneParts::swapWidget(m_column, m_bar, bar, 0);
    m_bar = bar;

    const double s = HomeScale::of(this);
    QWidget *body = nullptr;
    // Null while the spinner is shown, so list() gives a list only when one is on the page.
    m_list = nullptr;
    if (loading) {
        body = CatalogueParts::centredSpinner();
    } else {
        auto *list = new RefreshList(nullptr);
        list->setObjectName(QStringLiteral("myBooksList"));
        list->setMargins(px(14 * s), px(14 * s), px(14 * s), px(16 * s));
        list->setSpacing(px(12 * s));
        // The failure is shown only in place of an empty list; books that are there stay on show
        // even with the failure flag set.
        if (m_ebooks->purchasedEbookList.isEmpty() && m_ebooks->purchasedLoadFailed) {
            QPointer<EbookController> ebooks = m_ebooks;
            auto *failed = new LoadFailedState(QStringLiteral("Could not load your books"),
                m_ebooks->purchasedLoadFailure.value_or(
                    LoadReplies::unreadableText()),
                afterClick(m_ebooks, [ebooks] {
                    // Raising isLoading and emitting changed() swaps the page to the spinner
                    // before the fetch starts. That rebuild replaces the very button whose click
                    // is running, so the handler works with its own pointer and touches nothing of
                    // the page.
                    if (!ebooks)
                        return;
                    ebooks->isLoading = true;
                    emit ebooks->changed();
                    ebooks->fetchPurchaseEbookList();
                }));
            failed->setObjectName(QStringLiteral("myBooksError"));
            list->addItem(failed);
        } else if (m_ebooks->purchasedEbookList.isEmpty()) {
            auto *empty = new LearnEmptyCard(KitIcon(IconName::menuBook), QStringLiteral("No books yet"),
                QStringLiteral("E-books you buy will appear here."));
            empty->setObjectName(QStringLiteral("myBooksEmpty"));
            list->addItem(empty);
        } else {
            // Rows are made as they come near the view: a long library costs its screenful.
            QPointer<MyPurchasesEbook> self(this);
            // The rows read this copy, so their count and indexes keep matching if the controller
            // replaces its list.
            const QList<EbookPurchasesModel> books = m_ebooks->purchasedEbookList;
            auto *column = new LazyColumn(
                [self, books](int index) -> QWidget * {
                    return self && index < books.size() ? self->_subjectListItem(books.at(index)) : nullptr;
                },
                px(12 * s), px(96 * s));
            column->setObjectName(QStringLiteral("myBooksRows"));
            column->reset(int(books.size()));
            list->addItem(column);
        }
        list->addStretch();
        m_list = list;
        body = list;
    }
    PhoneParts::swapWidget(m_column, m_body, body, -1, 1);
    m_body = body;
}

// An absent file list counts as 0 files: the note is empty and no count chip is added, but the
// card can still be tapped and passes on an empty list.
QWidget *MyPurchasesEbook::_subjectListItem(const EbookPurchasesModel &book)
{
    const int count = book.file_list ? int(book.file_list->size()) : 0;
    PurchaseCard::Inputs in;
    in.imageUrl = book.image.value_or(QString());
    in.kindTag = learnKindTag(QStringLiteral("E-book"));
    in.title = book.short_desc.value_or(QString());
    in.note = filesLine(count);
    if (count > 0)
        in.chips = { learnCountChip(LearnCount::pdfs, count) };
    in.ctaLabel = QStringLiteral("Open files");
    in.ctaColor = PurchaseRules::cardInk(this);
    in.book = true;
    // Built now and captured by value, since the tap may come after the book's own list has gone.
    const QVariantMap arguments
        = EbookFileList::arguments(book.file_list.value_or(QList<FileList>()), book.short_desc.value_or(QString()));
    in.onTap = [arguments] { PhonePages::pushRoute(QStringLiteral("EbookFileList"), arguments); };
    auto *card = new PurchaseCard(in);
    card->setObjectName(QStringLiteral("myBookCard"));
    // A book without a title still gets a name for screen readers.
    card->setAccessibleName(in.title.isEmpty() ? QStringLiteral("E-book") : in.title);
    return card;
}

RefreshList *MyPurchasesEbook::list() const
{
    return m_list;
}
