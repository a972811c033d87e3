/*
 * Shows a single book as a scrolling page with a fixed bar at the bottom. The constructor copies
 * the book, builds the page body from it and then picks the bar by ownership: one that leads to
 * the buy page, or one that opens the files. The book's fields come from the route and don't
 * change while the page lives. Opening the files does not rely on them alone: the purchases are
 * fetched again through the EbookController and searched for this book's id.
 */
#include "app/screen/ebook/book_details.h"

#include "app/controller/ebook_controller.h"
#include "app/screen/all_pdf_screen/ebook_file_list.h"
#include "app/screen/common/home_style.h"
#include "app/screen/common/phone_pages.h"
#include "app/screen/common/phone_routes.h"
#include "app/screen/paid_courses/catalogue_frame.h"
#include "app/screen/paid_courses/details_courses.h"
#include "app/screen/paid_courses/learn_widgets.h"
#include "app/screen/paid_courses/learn_widgets_catalogue.h"
#include "app/screen/paid_test_series_list/test_widgets_base.h"
#include "app/screen/paid_test_series_list/test_widgets_cards.h"
#include "app/theme/app_color.h"
#include "app/theme/phone_palette.h"
#include "app/widget/course_update_marquee.h"
#include "app/widget/kit/kit_label.h"
#include "app/widget/kit/rich_text_view.h"
#include "platform/state/controller_registry.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

using PhoneParts::scaled;

// Doubles as the fallback cover, so imageShow compares against it to keep the logo from being its
// own fallback.
const QString kLogo = QStringLiteral("assets/images/logo.png");

// The panel behind the cover: pale indigo, the muted surface in the dark theme.
class CoverPanel : public QWidget
{
public:
    // The layout takes ownership of the cover and sizes it: of the 260 high panel, 228 remain
    // between the margins, before scaling.
    explicit CoverPanel(QWidget *cover)
    {
        setObjectName(QStringLiteral("bookCover"));
        setFixedHeight(scaled(260));
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(scaled(16), scaled(16), scaled(16), scaled(16));
        column->addWidget(cover);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // The colour is looked up at each paint, so a repaint after a theme change is enough.
        painter.fillRect(rect(), AppColor::isDark(this) ? AppColor::surfaceMutedColor(this) : PhonePalette::brandTint);
    }
};

// Keeps the alpha, which QColor::name() would drop by default. Alpha is written from 0 to 1 with
// two decimals: black at 128 of 255 becomes "rgba(0, 0, 0, 0.50)".
QString cssColor(const QColor &color)
{
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(QString::number(color.alphaF(), 'f', 2));
}

} // namespace

// A missing key gives an invalid QVariant and so a zero id, an empty text or false. Without
// "purchased" the page therefore offers the book for sale.
BookDetails::Book BookDetails::Book::fromArguments(const QVariantMap &a)
{
    Book book;
    book.id = a.value(QStringLiteral("id")).toLongLong();
    book.title = a.value(QStringLiteral("title")).toString();
    book.description = a.value(QStringLiteral("desc")).toString();
    book.image = a.value(QStringLiteral("image")).toString();
    book.price = a.value(QStringLiteral("price")).toString();
    book.offerPrice = a.value(QStringLiteral("offerPrice")).toString();
    book.owned = a.value(QStringLiteral("purchased")).toBool();
    return book;
}

// The member is filled in the initialiser list, before _body() reads it. The controller belongs to
// the registry and is not deleted here.
BookDetails::BookDetails(const Book &book, QWidget *parent)
    : CatalogueFrame(parent)
    , book(book)
    , m_controller(ControllerRegistry::instance().find<EbookController>())
{
    setAccessibleName(book.title);
    setAppBar(new LearnAppBar(book.title, QStringLiteral("E-book")));
    auto *scroll = new RefreshList({});
    scroll->setObjectName(QStringLiteral("bookDetailsBody"));
    scroll->addItem(_body());
    scroll->addStretch();
    setBody(scroll);

    if (book.owned) {
        auto *bar = new TestFootBar(true);
        auto *row = new QHBoxLayout(bar);
        row->setContentsMargins(scaled(16), scaled(12), scaled(16), scaled(12));
        QPointer<BookDetails> self(this);
        // The button's callback checks the page before use. The task from _viewBook() is not kept;
        // the coroutine runs on by itself.
        row->addWidget(new TestCta(QStringLiteral("Read now"), [self] {
            if (self)
                self->_viewBook();
        }, KitIcon(IconName::menuBook), false, 50));
        setFooter(bar);
    } else {
        // The arguments are gathered now and copied into the callback, so the tap doesn't touch
        // the page.
        const QVariantMap buy
            = BuyArguments { book.id, book.title, book.image, book.price, book.offerPrice, QStringLiteral("Ebook") }.toArguments();
        setFooter(new LearnBuyBar(book.price, book.offerPrice,
            [buy] { PhonePages::pushRoute(QStringLiteral("BuyPage"), buy); }, QStringLiteral("Buy now")));
    }
}

// A description of nothing but blanks counts as missing. Empty markup such as "<p></p>" is text
// and passes unchanged.
QString BookDetails::htmlOf(const QString &description)
{
    return description.trimmed().isEmpty() ? QStringLiteral("<p>No description available.</p>") : description;
}

HomeImage *BookDetails::imageShow(const QString &image)
{
    QWidget *fallback = nullptr;
    // SVG pictures have no fallback; the logo itself falls back to nothing.
    if (HomeImage::sourceOf(image) != HomeImage::Source::svg && image != kLogo)
        fallback = homeImage(kLogo, nullptr, HomeImageFit::contain);
    return homeImage(image, fallback, HomeImageFit::contain);
}

// The outer column has no side margins, so the marquee and the cover panel reach both edges, while
// the inner column indents the text by 16. Fonts multiply by learnScale() directly, margins go
// through scaled().
QWidget *BookDetails::_body()
{
    const double s = learnScale();
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, scaled(20));
    column->setSpacing(0);
    column->addWidget(new CourseUpdateMarquee({}, QStringLiteral("ebook"), int(book.id)));
    auto *cover = imageShow(book.image);
    cover->setAccessibleName(book.title);
    column->addWidget(new CoverPanel(cover));

    auto *content = new QWidget;
    auto *inner = new QVBoxLayout(content);
    inner->setContentsMargins(scaled(16), scaled(16), scaled(16), 0);
    inner->setSpacing(scaled(12));
    auto *tagRow = new QHBoxLayout;
    tagRow->setSpacing(scaled(10));
    // An owned book shows the enrolled tag and no price; the constructor makes the same choice for
    // the bar.
    tagRow->addWidget(book.owned ? learnEnrolledTag() : learnKindTag(QStringLiteral("E-book")), 0, Qt::AlignVCenter);
    if (!book.owned)
        tagRow->addWidget(new LearnPriceLine(book.price, book.offerPrice, true, true), 0, Qt::AlignVCenter);
    tagRow->addStretch();
    inner->addLayout(tagRow);
    auto *titleLabel = kitLabel(book.title, homeFont(800, AppColor::textPrimaryColor(), 20 * s, 1.3), 4);
    titleLabel->setObjectName(QStringLiteral("bookTitle"));
    inner->addWidget(titleLabel);

    auto *card = new LearnCardBox;
    auto *cardColumn = new QVBoxLayout(card);
    cardColumn->setContentsMargins(scaled(14), scaled(14), scaled(14), scaled(14));
    cardColumn->setSpacing(scaled(8));
    cardColumn->addWidget(kitLabel(QStringLiteral("About this book"), homeFont(700, AppColor::textPrimaryColor(), 15 * s)));
    // The placeholders are matched by number, not by position: %1 is the body colour, %2 the
    // colour of bold text, %3 the font size. The size is held at 1 pixel or more.
    const QString css = QStringLiteral(
        "body, p, span, div, li { color: %1; font-size: %3px; font-family: 'Poppins', 'Noto Sans Tamil'; font-weight: 500;"
        " line-height: 150%; } body { margin: 0; } strong, b { color: %2; }")
                            .arg(cssColor(AppColor::textSecondaryColor()), cssColor(AppColor::textPrimaryColor()),
                                QString::number(std::max(1, scaled(13))));
    auto *html = catalogueHtmlView(htmlOf(book.description), css);
    html->setObjectName(QStringLiteral("bookDescription"));
    cardColumn->addWidget(html);
    inner->addWidget(card);
    column->addWidget(content);
    return body;
}

// Waits for the fresh list first, and the page may be closed in the meantime, so self is checked
// before any member is used. From there on nothing suspends, so the plain this and the reference
// to the controller's list hold to the end.
QCoro::Task<> BookDetails::_viewBook()
{
    QPointer<BookDetails> self(this);
    auto fetchPurchaseEbookListTask = m_controller->fetchPurchaseEbookList();
    co_await std::move(fetchPurchaseEbookListTask);
    if (!self)
        co_return;
    const QList<EbookPurchasesModel> &bought = m_controller->purchasedEbookList;
    // The id is optional in a purchase; an entry without one is passed over and not dereferenced.
    const auto found = std::find_if(bought.cbegin(), bought.cend(),
        [this](const EbookPurchasesModel &item) { return item.id && *item.id == book.id; });
    // A book that is not among the purchases opens nothing, even if the route called it owned.
    if (found == bought.cend())
        co_return;
    // The heading comes from the purchase's short description, with "Ebook Files" when that is
    // missing or empty. A missing file list opens the page with an empty one.
    const QString title = found->short_desc.value_or(QString());
    PhonePages::push(new EbookFileList(found->file_list.value_or(QList<FileList>()),
                             title.isEmpty() ? QStringLiteral("Ebook Files") : title, m_controller),
        QStringLiteral("EbookFileList"));
}
