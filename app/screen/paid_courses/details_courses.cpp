/*
 * Builds the details page of one video package, with a header, an update marquee, tabs and a
 * bottom bar for buying, along with price, faculty and review helpers that stand outside the
 * class. The constructor connects the controller's change signal to _render() and starts the
 * fetches; _render() then replaces the page with one built from m_inputs and the controller's
 * current data. Switching tabs or the demo list takes the same path. The controller may hold data
 * of another package, so the header, content, faculty and reviews compare its stored keys with
 * this package first. The scroll offset and the leaderboard widget are carried across rebuilds.
 */
#include "app/screen/paid_courses/details_courses.h"

#include "app/context/app_routes.h"
#include "app/controller/allcoursesvideocontroller/getvideocoursescontroller.h"
#include "app/controller/purchase_video_controller.h"
#include "app/controller/review_prompt_service.h"
#include "app/screen/common/home_style.h"
#include "app/screen/common/phone_pages.h"
#include "app/screen/common/phone_gates.h"
#include "app/screen/common/phone_routes.h"
#include "app/screen/paid_courses/catalogue_frame.h"
#include "app/screen/paid_courses/learn_widgets.h"
#include "app/screen/paid_courses/learn_widgets_catalogue.h"
#include "app/screen/paid_courses/learn_widgets_reviews.h"
#include "app/widget/load_failed_state.h"
#include "app/screen/paid_courses/subjectlist_data.h"
#include "app/theme/app_color.h"
#include "app/widget/course_update_marquee.h"
#include "app/widget/curriculum_notice.h"
#include "app/widget/kit/label.h"
#include "platform/launcher/external_opener.h"
#include "platform/state/controller_registry.h"
#include "platform/navigation/navigator.h"

#include <QAbstractTextDocumentLayout>
#include <QDate>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPainter>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTextDocument>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Turns a design size into whole pixels, rounding halves away from zero. With a scale of 1.25,
// sc(14) is 17.5 and becomes 18.
int sc(double value)
{
    return int(std::lround(value * learnScale()));
}

// Surrounding spaces are ignored, so " 499 " reads as 499. Text that is not a number, the empty
// string included, gives nullopt, which calculateDiscount() counts as 0.
std::optional<double> amountOf(const QString &text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok ? std::optional<double>(value) : std::nullopt;
}

KitLabel *text(const QString &value, const KitTextStyle &style, int maxLines = 1)
{
    auto *label = new KitLabel(value, style);
    label->setMaxLines(maxLines);
    label->setAccessibleName(value);
    if (maxLines != 1) {
        // Wrapped text gets taller as it gets narrower. Without height-for-width the layout would
        // not ask the label for the height its lines need at the given width.
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        label->setSizePolicy(policy);
    }
    return label;
}

QWidget *column(const QList<QWidget *> &items, int spacing, const QMargins &margins = {})
{
    return DetailsParts::column(items, spacing, margins);
}

// A bar on the surface colour with a top border, the bottom bars of the details screens.
class BottomBarBox : public QWidget
{
protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), AppColor::surfaceColor(this));
        painter.setPen(QPen(AppColor::borderColor(this), 1));
        painter.drawLine(0, 0, width(), 0);
    }
};

// The tab strip: 52 high on the surface colour with a bottom border.
class TabStrip : public QWidget
{
protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), AppColor::surfaceColor(this));
        painter.setPen(QPen(AppColor::borderColor(this), 1));
        painter.drawLine(0, height() - 1, width(), height() - 1);
    }
};

// A full price, struck through.
class StruckText : public QWidget
{
public:
    StruckText(const QString &text, const KitTextStyle &style)
        : m_text(text)
        , m_style(style)
    {
        setAccessibleName(text);
        QFont font = style.font();
        font.setStrikeOut(true);
        setFont(font);
        // Measured with the same struck-out font that paintEvent() draws with, so the box matches
        // the text. The size is fixed here once and does not follow a later font change.
        setFixedSize(QFontMetrics(font).horizontalAdvance(text) + 2, QFontMetrics(font).height());
    }
    QString text() const { return m_text; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setPen(m_style.color);
        painter.setFont(font());
        painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, m_text);
    }

private:
    QString m_text;
    KitTextStyle m_style;
};

// A rounded green pill of white bold text.
KitPill *discountPill(const QString &discount, const QColor &color)
{
    return new KitPill(discount + QStringLiteral("% OFF"), homeFont(700, Qt::white, 11 * learnScale()), color, 6);
}

} // namespace

// ---- HTML view ----

KitRichTextView *catalogueHtmlView(const QString &html, const QString &css)
{
    // Clicked links go to _launchUrl(), which ignores anything that is not a web address.
    auto *view = new KitRichTextView(css, [](const QUrl &url) { DetailsCourses::_launchUrl(url); },
        Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse);
    // List bullets take the palette's text colour, not the style sheet's.
    view->setTextColor(AppColor::textPrimaryColor());
    view->setHtml(html);
    // Must follow setHtml(), because the name is taken from the document's plain text, without
    // tags.
    view->setAccessibleName(view->document()->toPlainText().trimmed());
    return view;
}

// ---- Price rules ----

namespace PackagePrice {

// Gives the saving as a whole percentage in text form, without the sign: a price of 999 and an
// offer of 499 give 50.05, so "50". A missing value or a price of 0 gives "0", which also keeps
// the division from running on zero. An offer above the price gives a negative number: 100 and 120
// give "-20". An empty offer counts as 0 and would give "100", so callers also need offerApplies()
// before showing the result.
QString calculateDiscount(const std::optional<QString> &price, const std::optional<QString> &offer)
{
    if (!price || !offer)
        return QStringLiteral("0");
    const double p = amountOf(*price).value_or(0);
    const double o = amountOf(*offer).value_or(0);
    if (p == 0)
        return QStringLiteral("0");
    return QString::number(qint64(std::round((p - o) / p * 100)));
}

// The two values are compared as text, not as amounts. A missing price counts as an empty string,
// so any non-empty offer applies to it.
bool offerApplies(const std::optional<QString> &price, const std::optional<QString> &offer)
{
    return offer && !offer->isEmpty() && *offer != price.value_or(QString());
}

// Savings that round to nothing show no pill either: 1000 with an offer of 997 is 0.3 percent,
// which becomes "0".
bool showsPill(const std::optional<QString> &price, const std::optional<QString> &offer)
{
    const QString discount = calculateDiscount(price, offer);
    // A negative discount (an offer above the price) is no saving to show.
    return offerApplies(price, offer) && discount != QLatin1String("0") && !discount.startsWith(QLatin1Char('-'));
}

// The first value is the amount to pay, the second the full price to strike through. A price of
// "999" with an offer of "499" gives 499 and 999, each with the rupee sign. Without an applicable
// offer the second is empty, and priceBar() then leaves the struck text out.
QPair<QString, QString> amounts(const std::optional<QString> &price, const std::optional<QString> &offer)
{
    const QString rupee = QString(QChar(0x20B9));
    if (offerApplies(price, offer))
        return { rupee + *offer, rupee + price.value_or(QString()) };
    return { rupee + price.value_or(QString()), QString() };
}

QWidget *priceBar(const std::optional<QString> &price, const std::optional<QString> &offer, std::function<void()> onBuy,
    const QColor &pillColor)
{
    auto *bar = new BottomBarBox;
    bar->setObjectName(QStringLiteral("priceBar"));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(sc(16), sc(12), sc(16), sc(12));
    const auto [pay, struck] = amounts(price, offer);
    auto *left = new QVBoxLayout;
    left->setSpacing(sc(4));
    auto *amountRow = new QHBoxLayout;
    amountRow->setSpacing(sc(8));
    amountRow->addWidget(text(pay, homeFont(700, AppColor::textPrimaryColor(), 20 * learnScale())));
    if (!struck.isEmpty())
        amountRow->addWidget(new StruckText(struck, homeFont(500, AppColor::textMutedColor(), 13 * learnScale())));
    amountRow->addStretch(1);
    left->addLayout(amountRow);
    if (showsPill(price, offer)) {
        auto *pill = discountPill(calculateDiscount(price, offer), pillColor);
        // The alignment keeps the pill at its own width; without it the column would stretch it
        // across the bar.
        left->addWidget(pill, 0, Qt::AlignLeft);
    }
    row->addLayout(left, 1);
    // An empty callback gives a bar that shows the price alone, with no button.
    if (onBuy) {
        auto *buy = new LearnMiniButton(
            {}, QStringLiteral("Buy now"), LearnColors::accent, LearnColors::accentInk, QColor(), sc(44), std::move(onBuy));
        buy->setAccessibleName(QStringLiteral("Buy now"));
        buy->setMinimumWidth(sc(130));
        row->addWidget(buy);
    }
    return bar;
}

QWidget *restrictedBar(const std::optional<QString> &message, std::function<void()> onCoupon)
{
    auto *bar = new BottomBarBox;
    bar->setObjectName(QStringLiteral("restrictedBar"));
    auto *layout = new QVBoxLayout(bar);
    layout->setContentsMargins(sc(16), sc(12), sc(16), sc(12));
    layout->setSpacing(sc(10));
    auto *row = new QHBoxLayout;
    row->setSpacing(sc(10));
    auto *tile = new KitPill(QString(), homeFont(600, LearnColors::navyAction, 12), AppColor::softTint(nullptr, LearnColors::navyAction),
        8, KitIcon(IconName::adminPanelSettings));
    row->addWidget(tile, 0, Qt::AlignTop);
    // The stock text stands in only when there is no message at all; an empty message is shown as
    // it is.
    const QString shown = message.value_or(QString::fromUtf8(defaultRestriction));
    // The high line limit lets a long restriction message wrap in full, where the default of one
    // line would cut it.
    row->addWidget(text(shown, homeFont(500, AppColor::textPrimaryColor(), 12.5 * learnScale(), 1.35), 100), 1);
    layout->addLayout(row);
    auto *coupon = new LearnMiniButton({}, QStringLiteral("Use Coupon"), Qt::transparent, LearnColors::navyAction,
        LearnColors::navyAction, sc(42), std::move(onCoupon));
    coupon->setAccessibleName(QStringLiteral("Use Coupon"));
    layout->addWidget(coupon);
    return bar;
}

} // namespace PackagePrice

// ---- Shared pieces ----

PinnedTabsPage::PinnedTabsPage(const QList<QWidget *> &head, const QStringList &labels, int selected,
    std::function<void(int)> onChanged, QWidget *view, QWidget *parent)
    : RefreshList({}, parent)
{
    for (QWidget *item : head)
        addItem(item);
    // This strip is part of the scrolled content. A second copy of the tabs, made below, takes its
    // place once it has scrolled out at the top.
    m_strip = new TabStrip;
    m_strip->setFixedHeight(sc(52));
    auto *stripRow = new QVBoxLayout(m_strip);
    // The bottom margin of one pixel keeps the tabs off the border line that TabStrip paints in
    // its last row.
    stripRow->setContentsMargins(0, 0, 0, 1);
    stripRow->addWidget(new LearnTabs(labels, selected, onChanged));
    addItem(m_strip);
    addItem(DetailsParts::column({ view }, 0, QMargins(sc(14), sc(14), sc(14), sc(24))));
    addStretch();
    // The parent is the page and not the scrolled content, so this copy stays in place while the
    // list moves. It gets the same labels, selection and callback as the strip, which is why
    // onChanged is copied rather than moved into the first one.
    m_pinned = new LearnTabs(labels, selected, onChanged, this);
    m_pinned->setObjectName(QStringLiteral("pinnedTabs"));
    m_pinned->hide();
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { _place(); });
}

void PinnedTabsPage::resizeEvent(QResizeEvent *event)
{
    RefreshList::resizeEvent(event);
    _place();
}

// Runs on each scroll and resize, because the first changes whether the strip is in view and the
// second its width. With the strip at y 300, the pinned copy is hidden at offset 300 and shown
// from 301. Its height is one less than the strip's, leaving out the border row.
void PinnedTabsPage::_place()
{
    m_pinned->setGeometry(0, 0, viewport()->width(), m_strip->height() - 1);
    m_pinned->setVisible(verticalScrollBar()->value() > m_strip->y());
    m_pinned->raise();
}

namespace DetailsParts {

// Stacks the widgets from top to bottom in a new holder, which becomes their parent. Null entries
// are skipped, so a caller can pass an optional widget without checking it. The holder itself has
// no parent yet, and the caller has to place it.
QWidget *column(const QList<QWidget *> &items, int spacing, const QMargins &margins)
{
    auto *holder = new QWidget;
    auto *layout = new QVBoxLayout(holder);
    layout->setContentsMargins(margins);
    layout->setSpacing(spacing);
    for (QWidget *item : items)
        if (item)
            layout->addWidget(item);
    return holder;
}

QWidget *facultySection(const QList<Faculty> &faculty, const QString &heading)
{
    auto *head = new QWidget;
    auto *row = new QHBoxLayout(head);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(sc(8));
    row->addWidget(LearnParts::glyph(IconName::person, sc(22), sc(20), LearnColors::navyAction));
    row->addWidget(text(heading, homeFont(800, AppColor::textPrimaryColor(), 15 * learnScale())));
    row->addStretch(1);
    const int count = int(faculty.size());
    // The second placeholder takes the plural ending: 1 gives "1 teacher", while 0 and 3 give "0
    // teachers" and "3 teachers".
    row->addWidget(text(QStringLiteral("%1 teacher%2").arg(count).arg(count == 1 ? QString() : QStringLiteral("s")),
        homeFont(500, AppColor::textSecondaryColor(), 12 * learnScale())));
    QList<LearnFaculty> cards;
    for (const Faculty &member : faculty)
        cards.append({ member.image.value_or(QString()), member.name.value_or(QString()), member.subject.value_or(QString()) });
    return column({ head, new LearnFacultyGrid(cards) }, sc(12));
}

// Opens the review form, waits for its result and reloads the reviews if that result is true. The
// type is taken by value because the coroutine still needs it after the wait, when a caller's
// string could be gone.
QCoro::Task<> writeReviewThenReload(GetVideoCoursesController *controller, qint64 id, QString type)
{
    // The form can stay open for long, so the controller is watched and not used again if it has
    // been destroyed meanwhile.
    QPointer<GetVideoCoursesController> guard(controller);
    const int route = PhonePages::pushRoute(
        QStringLiteral("WriteReviewScreen"), { { QStringLiteral("refId"), id }, { QStringLiteral("type"), type } });
    // Route 0 is taken to mean that nothing was opened, so there is no result to wait for.
    if (route == 0)
        co_return;
    auto resultTask = Navigator::instance()->result(route);
    const QVariant result = co_await std::move(resultTask);
    // Closing the form without a result gives an invalid QVariant, which reads as false, and the
    // list is then left as it is.
    if (result.toBool() && guard) {
        auto fetchReviewsTask = guard->fetchReviews(id, type);
        co_await std::move(fetchReviewsTask);
    }
}

// The five keys are set up front, so a star level nobody chose is present with 0. Ratings of 5, 5,
// 3 and one missing give 2 for five stars, 1 for three and 0 for the rest. A missing rating
// becomes 0 and, like others outside 1 to 5, is not counted.
QMap<int, int> starCounts(const QList<ReviewModel> &reviews)
{
    QMap<int, int> counts { { 5, 0 }, { 4, 0 }, { 3, 0 }, { 2, 0 }, { 1, 0 } };
    for (const ReviewModel &review : reviews) {
        const qint64 rating = review.rating.value_or(0);
        if (rating >= 1 && rating <= 5)
            ++counts[int(rating)];
    }
    return counts;
}

// Puts the summary first when there are reviews, then the rate card, then one of three endings:
// the failure, the empty card or the review tiles. A failure is shown only while the list is
// empty, so a reload that fails does not hide reviews already held.
QWidget *reviewsSection(const QList<ReviewModel> &reviews, double average, const QString &rateLabel,
    const QString &emptyMessage, std::function<void()> onRate, const std::optional<QString> &failure,
    DeferredRetry retry)
{
    QList<QWidget *> items;
    if (!reviews.isEmpty())
        items.append(new LearnReviewSummary(average, starCounts(reviews)));
    items.append(new LearnRateCard(rateLabel, std::move(onRate)));
    // A failed load is said as such, never as "No reviews yet".
    if (reviews.isEmpty() && failure) {
        items.append(new LoadFailedState(QStringLiteral("Could not load the reviews"), *failure, std::move(retry)));
        return column(items, sc(12));
    }
    if (reviews.isEmpty()) {
        items.append(new LearnEmptyCard(IconName::rateReview, QStringLiteral("No reviews yet"), emptyMessage));
        return column(items, sc(12));
    }
    // The tiles get a holder of their own because they sit closer together, at 8, than the
    // sections around them, at 12.
    auto *tiles = new QWidget;
    auto *list = new QVBoxLayout(tiles);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(sc(8));
    for (const ReviewModel &review : reviews) {
        // A review without a user, or whose user has no name, is shown under "Student".
        const QString name = review.user ? review.user->name.value_or(QStringLiteral("Student")) : QStringLiteral("Student");
        list->addWidget(new LearnReviewTile(name, int(review.rating.value_or(0)), review.review.value_or(QString()),
            DetailsCourses::_formatReviewDate(review.created_at)));
    }
    items.append(tiles);
    return column(items, sc(12));
}

} // namespace DetailsParts

// ---- Screen ----

DetailsCourses::DetailsCourses(const PackageDetailsInputs &inputs, QWidget *parent)
    : CatalogueFrame(parent)
    , m_inputs(inputs)
    , m_controller(ControllerRegistry::instance().find<GetVideoCoursesController>())
{
    setAccessibleName(QStringLiteral("Course details"));
    setAppBar(new LearnAppBar(QStringLiteral("Course details")));
    // Connected before the fetches start, so a change signalled right at their beginning already
    // reaches _render().
    connect(m_controller, &Controller::changed, this, &DetailsCourses::_render);
    // The three fetches are started without waiting for one another. Their results are picked up
    // from the controller when it signals a change.
    m_controller->fetchVideoCategoryList(inputs.id, QStringLiteral("paid"));
    m_controller->fetchVideoCategoryList(inputs.id, QStringLiteral("free"));
    m_controller->fetchReviews(inputs.id, QStringLiteral("Video Package"));
    _render();
    // The footer is built once, from the inputs alone. _render() replaces only the body, so a
    // change in m_inputs that should alter the bar would need another setFooter().
    setFooter(_bottomBar());
}

// Each entry pairs a label with a tab id, and the list order is the display order. Ids are not
// positions: Faculty stands at position 2 but has id 4. _buildTabView() switches on the ids, so a
// new tab needs a case there too.
QList<QPair<QString, int>> DetailsCourses::_tabs()
{
    return { { QStringLiteral("Overview"), 0 }, { QStringLiteral("Content"), 1 }, { QStringLiteral("Faculty"), 4 },
        { QStringLiteral("Leaderboard"), 5 }, { QStringLiteral("Reviews"), 6 } };
}

// Compared with the controller's facultyOf, paidSubjectsOf and freeSubjectsOf to tell whether its
// data belongs to this package. Package 42 gives "video:42". Reviews use a different form, "Video
// Package:42", so the two must not be mixed.
QString DetailsCourses::_key() const
{
    return QStringLiteral("video:%1").arg(m_inputs.id);
}

// Takes fixed colours out of inline styles, which would otherwise win over the theme's style sheet
// and could be unreadable on its surface. Other declarations stay:
// style="color:red;font-size:14px" becomes style="font-size:14px". Missing HTML gives an empty
// string.
QString DetailsCourses::_htmlForTheme(const std::optional<QString> &html)
{
    if (!html)
        return QString();
    static const QRegularExpression styleAttribute(
        QStringLiteral("(\\bstyle\\s*=\\s*)(\"([^\"]*)\"|'([^']*)')"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression colour(
        QStringLiteral("color\\s*:\\s*[^;\"']+;?"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression background(
        QStringLiteral("(?:background-color|background)\\s*:\\s*[^;\"']+;?"), QRegularExpression::CaseInsensitiveOption);
    // Only inside style values: the text a student reads keeps every word.
    QString out;
    // Marks the end of the last attribute handled. The text from there to the next match is copied
    // unchanged, and the rest after the loop.
    qsizetype at = 0;
    auto it = styleAttribute.globalMatch(*html);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        out += html->mid(at, match.capturedStart() - at);
        // Tests whether the group took part in the match, not whether it holds text, so an empty
        // style="" is still seen as double quoted.
        const bool doubleQuoted = match.capturedStart(3) >= 0;
        QString value = doubleQuoted ? match.captured(3) : match.captured(4);
        value.remove(colour);
        value.remove(background);
        // The original kind of quote is put back, because the value may contain the other kind.
        const QString quote = doubleQuoted ? QStringLiteral("\"") : QStringLiteral("'");
        out += match.captured(1) + quote + value + quote;
        at = match.capturedEnd();
    }
    out += html->mid(at);
    return out;
}

// Accepts a date alone or followed by a time with an optional offset, and prints only the date as
// written, with no conversion to local time. Blank text, another format or a day that does not
// exist, such as 30 February, gives an empty string.
QString DetailsCourses::_formatReviewDate(const std::optional<QString> &createdAt)
{
    if (!createdAt || createdAt->trimmed().isEmpty())
        return QString();
    static const QRegularExpression pattern(QStringLiteral(
        "^(\\d{4})-(\\d{2})-(\\d{2})(?:[T ](\\d{2}):(\\d{2})(?::(\\d{2})(?:\\.\\d+)?)?(?:Z|[+-]\\d{2}:?\\d{2})?)?$"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = pattern.match(createdAt->trimmed());
    if (!match.hasMatch())
        return QString();
    const QDate date(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
    if (!date.isValid())
        return QString();
    static const char *months[] = { "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec" };
    // Months count from 1 and the table from 0, so month 3 picks index 2, "Mar". The day is
    // printed as a number, so "07" becomes 7.
    return QStringLiteral("%1 %2 %3").arg(date.day()).arg(QString::fromLatin1(months[date.month() - 1])).arg(date.year());
}

// Looks for each word anywhere in the lower-cased title and takes the first hit, so the order of
// the rules matters. "PDF download" gets the download icon because "download" stands above "pdf".
// A title that matches nothing gets the check mark.
IconName DetailsCourses::_infoIcon(const QString &title)
{
    const QString t = title.toLower();
    // Entries have to be lower case, since the title is lower-cased before the comparison.
    static const QList<QPair<const char *, IconName>> rules {
        { "valid", IconName::event },
        { "lang", IconName::translate },
        { "type", IconName::smartDisplay },
        { "record", IconName::smartDisplay },
        { "download", IconName::download },
        { "access", IconName::lockOpen },
        { "certif", IconName::verified },
        { "doubt", IconName::forum },
        { "support", IconName::forum },
        { "test", IconName::taskAlt },
        { "quiz", IconName::taskAlt },
        { "video", IconName::playCircle },
        { "pdf", IconName::description },
        { "note", IconName::description },
        { "material", IconName::description },
    };
    for (const auto &[word, icon] : rules)
        if (t.contains(QLatin1String(word)))
            return icon;
    return IconName::checkCircle;
}

// The message with the counts has to stay first, because _render() removes the first entry while
// the counts are unknown.
QStringList DetailsCourses::_courseUpdateMessages(std::optional<qint64> videos, std::optional<qint64> pdfs)
{
    return { QStringLiteral("Course updates: %1 videos and %2 PDFs available").arg(videos.value_or(0)).arg(pdfs.value_or(0)),
        QStringLiteral("Check Content tab for latest lessons, PDFs and free demo materials") };
}

// Switches the counts to those of the user's purchase and hides them until that purchase is found.
// If the purchase controller is not registered, they stay hidden.
void DetailsCourses::takeCountsFromPurchase()
{
    m_countsPending = true;
    ControllerRegistry &registry = ControllerRegistry::instance();
    m_purchases = registry.isRegistered<PurchaseVideoController>() ? registry.find<PurchaseVideoController>() : nullptr;
    if (m_purchases)
        connect(m_purchases, &Controller::changed, this, &DetailsCourses::_readPurchaseCounts);
    // The purchases may be loaded already, in which case no further change signal has to come, so
    // they are read at once.
    _readPurchaseCounts();
    // When the read above found the purchase it has already rendered. Otherwise the page is
    // rebuilt here to take the old counts away.
    if (m_countsPending)
        _render();
}

// Runs both directly and on each change of the purchases, and does nothing once the counts have
// been found.
void DetailsCourses::_readPurchaseCounts()
{
    if (!m_countsPending || !m_purchases)
        return;
    for (const PurchasesModel &purchase : std::as_const(m_purchases->purchaseList)) {
        // The type is checked along with the id, because the id alone does not say that the
        // purchase is a video package.
        if (purchase.test_video_id == m_inputs.id && purchase.purchase_type == QLatin1String("Video Package")) {
            // Cleared before _render(), which would otherwise still leave the counts out. With the
            // signal disconnected as well, later purchase changes no longer rebuild this page.
            m_countsPending = false;
            disconnect(m_purchases, &Controller::changed, this, &DetailsCourses::_readPurchaseCounts);
            // Once the purchase is found, a missing total is taken as a known 0 and shown.
            m_inputs.videoCount = purchase.total_assign_video.value_or(0);
            m_inputs.pdfCount = purchase.total_assign_pdf.value_or(0);
            _render();
            return;
        }
    }
}

// Takes a tab id from _tabs(), not a position.
void DetailsCourses::selectTab(int tabId)
{
    m_selectedTab = tabId;
    _render();
}

// Records only what was asked for. _content() shows the demo list only if there are free subjects
// too.
void DetailsCourses::setFreeDemo(bool shown)
{
    m_freeDemo = shown;
    _render();
}

void DetailsCourses::_render()
{
    if (m_controller->isLoading) {
        // The controller can signal several changes during one load. The spinner is put up on the
        // first and left alone on the others.
        if (!m_loadingShown) {
            m_loadingShown = true;
            // The spinner replaces the page, so the pointer is dropped here. The page built after
            // loading then starts from offset 0.
            m_page = nullptr;
            if (m_board)
                m_board->setParent(this); // kept, hidden, until the leaderboard tab shows again
            setBody(CatalogueParts::centredSpinner());
        }
        return;
    }
    m_loadingShown = false;
    // Read from the old page before setBody() replaces it.
    const int offset = m_page ? m_page->verticalScrollBar()->value() : 0;
    // The leaderboard loads once: it moves into the new page instead of being built again, and waits
    // hidden under this screen meanwhile, so it goes with the screen.
    if (m_board)
        m_board->setParent(this);
    QStringList labels;
    // An unknown tab id leaves this at 0, the Overview tab, which agrees with the default case in
    // _buildTabView().
    int selectedIndex = 0;
    const auto tabs = _tabs();
    for (int i = 0; i < tabs.size(); ++i) {
        labels.append(tabs[i].first);
        if (tabs[i].second == m_selectedTab)
            selectedIndex = i;
    }
    // Counts not known yet read as nothing, never as 0.
    QStringList updates = _courseUpdateMessages(m_inputs.videoCount, m_inputs.pdfCount);
    if (m_countsPending)
        updates.removeFirst();
    auto *marquee = new CourseUpdateMarquee(updates, QStringLiteral("video_course"), int(m_inputs.id));
    auto *page = new PinnedTabsPage({ column({ _buildHeader() }, 0, QMargins(sc(14), sc(12), sc(14), 0)),
                                        column({ marquee }, 0, QMargins(sc(14), sc(6), sc(14), sc(6))) },
        labels, selectedIndex,
        [this, tabs](int index) {
            // The tabs report a position, which is turned back into a tab id here: position 2
            // becomes id 4.
            if (index >= 0 && index < tabs.size())
                selectTab(tabs[index].second);
        },
        _buildTabView());
    page->setObjectName(QStringLiteral("detailsPage"));
    setBody(page);
    m_page = page;
    page->verticalScrollBar()->setValue(offset);
}

QWidget *DetailsCourses::_buildHeader()
{
    LearnCourseHeader::Inputs header;
    header.image = m_inputs.image.value_or(QString());
    header.title = m_inputs.title.value_or(QString());
    header.kindLabel = QStringLiteral("Recorded video course");
    // When the controller holds reviews of another package, the header shows "0.0" and no reviews
    // instead of that package's figures.
    const bool reviewsOurs = m_controller->reviewsOf == QStringLiteral("Video Package:%1").arg(m_inputs.id);
    header.rating = QString::number(reviewsOurs ? m_controller->avgRating() : 0.0, 'f', 1);
    header.reviewCount = reviewsOurs ? int(m_controller->packageReviews.size()) : 0;
    // While the purchase counts are awaited the chips are left out, so the header does not show
    // numbers about to change.
    if (!m_countsPending)
        header.chips = { learnCountChip(LearnCount::videos, int(m_inputs.videoCount.value_or(0))),
            learnCountChip(LearnCount::pdfs, int(m_inputs.pdfCount.value_or(0))) };
    // The feature icons are checked against the faculty key, so they appear only when the faculty
    // data is this package's as well.
    if (m_controller->facultyOf == _key()) {
        for (const CourseIcon &icon : m_controller->featureIcons) {
            const QString title = icon.title.value_or(QString());
            const QString description = icon.description.value_or(QString()).trimmed();
            // A fact with a blank description repeats its title there, so the line is not left
            // empty.
            header.facts.append(LearnFact { KitIcon(_infoIcon(title)), title, description.isEmpty() ? title : description });
        }
    }
    header.enrolled = isPurchased();
    return new LearnCourseHeader(header);
}

QWidget *DetailsCourses::_buildTabView()
{
    switch (m_selectedTab) {
    case 1:
        return _content();
    case 4:
        return _faculty();
    case 5:
        return _leaderboard();
    case 6:
        return _reviews();
    default:
        return _overview();
    }
}

QWidget *DetailsCourses::_overview()
{
    const QColor ink = AppColor::textPrimaryColor();
    // A single arg() call fills all the %1 places with the ink colour. The percent sign in "150%"
    // has no digit after it and stays as it is.
    const QString css = QStringLiteral(
        "body { margin: 0; color: %1; font-size: 13px; font-family: 'Poppins', 'Noto Sans Tamil'; line-height: 150%; }"
        " p, span, div, li, font, h1, h2, h3, h4, h5, h6 { color: %1; } strong, b { color: %1; font-weight: 700; }")
                            .arg(ink.name());
    auto *title = text(QStringLiteral("About this course"), homeFont(700, ink, 15));
    // The inline colours are removed first, so the colours of the style sheet above take effect.
    auto *html = catalogueHtmlView(_htmlForTheme(m_inputs.desc), css);
    html->setObjectName(QStringLiteral("overviewHtml"));
    auto *doubt = new LearnDoubtCard(isPurchased(), [this] { _openDoubts(); });
    return column({ title, html, doubt }, sc(12));
}

QWidget *DetailsCourses::_content()
{
    QList<CategoryWiseData> course;
    // Only active subjects of the paid list are kept. The free list below is taken whole, without
    // a status check.
    if (m_controller->paidSubjectsOf == _key())
        for (const CategoryWiseData &subject : m_controller->paidSubjects)
            if (subject.status == QLatin1String("active"))
                course.append(subject);
    const QList<CategoryWiseData> free
        = m_controller->freeSubjectsOf == _key() ? m_controller->freeSubjects : QList<CategoryWiseData>();
    const bool demoAvailable = !free.isEmpty();
    // If the free list is empty, the course content is shown even though the demo was asked for,
    // and the switch between the two is left out.
    const bool demoShown = m_freeDemo && demoAvailable;
    const QList<CategoryWiseData> listed = demoShown ? free : course;
    QList<QWidget *> items;
    if (demoAvailable) {
        items.append(new LearnSegment({ QStringLiteral("Course content"), QStringLiteral("Free demo") }, demoShown ? 1 : 0,
            [this](int index) { setFreeDemo(index == 1); }));
    }
    // A failed load is said as such, never as "No course content available yet".
    if (listed.isEmpty() && !demoShown && m_controller->paidSubjectsFailure
        && m_controller->paidSubjectsFailureOf == _key()) {
        QPointer<DetailsCourses> self(this);
        items.append(new LoadFailedState(QStringLiteral("Could not load the course content"),
            *m_controller->paidSubjectsFailure, afterClick(this, [self] {
                if (self) {
                    // A retry asks for both lists again, as the constructor did, so the free demo
                    // is refreshed along with the paid content.
                    self->m_controller->fetchVideoCategoryList(self->m_inputs.id, QStringLiteral("paid"));
                    self->m_controller->fetchVideoCategoryList(self->m_inputs.id, QStringLiteral("free"));
                }
            })));
        return column(items, sc(12));
    }
    if (listed.isEmpty()) {
        auto *empty = text(QStringLiteral("No course content available yet"),
            homeFont(500, AppColor::textSecondaryColor(), 13 * learnScale()));
        empty->setAlignment(Qt::AlignCenter);
        items.append(column({ empty }, 0, QMargins(0, sc(24), 0, sc(24))));
        return column(items, sc(12));
    }
    for (int i = 0; i < listed.size(); ++i) {
        const CategoryWiseData &subject = listed[i];
        LearnSubjectCard::Inputs card;
        card.index = i;
        card.title = subject.title.value_or(QString());
        card.videoCount = int(subject.total_video.value_or(0));
        card.pdfCount = int(subject.total_pdf.value_or(0));
        card.free = demoShown;
        // A notice of spaces alone counts as none. Passing this test also proves that the optional
        // holds a value, so it can be dereferenced in the next line.
        if (!subject.notice.value_or(QString()).trimmed().isEmpty())
            card.notice = new CurriculumNotice(*subject.notice, subject.notice_color.value_or(QString()));
        // The tap comes after this method has returned and its list is gone, so title and id are
        // copied instead of keeping a reference to the subject.
        const QString title = subject.title.value_or(QString());
        const qint64 id = subject.id.value_or(0);
        const qint64 packageId = m_inputs.id;
        QPointer<DetailsCourses> self(this);
        // The tap goes to the access form gate first, and the subject opens from the callback
        // handed to it. The screen may be gone by then, so self is checked inside that callback.
        card.onTap = [self, title, id, packageId] {
            PhoneGates::openAccessFormsIfAllowed(
                [self, title, id] {
                    if (self)
                        self->_openCourseContentWithReviewPrompt(title, id);
                },
                packageId, QStringLiteral("video_course"));
        };
        items.append(new LearnSubjectCard(card));
    }
    return column(items, sc(9));
}

// Starts the coroutine and drops its task, so the caller does not wait until the subject screen is
// closed.
void DetailsCourses::_openCourseContentWithReviewPrompt(const QString &subjectTitle, qint64 subjectId)
{
    _openSubject(subjectTitle, subjectId);
}

// Opens the subject's screen, waits until it is closed and then gives the review prompt its
// chance. The title is taken by value because the coroutine can outlive the caller's string.
QCoro::Task<> DetailsCourses::_openSubject(QString title, qint64 id)
{
    QPointer<DetailsCourses> self(this);
    const int route = PhonePages::push(
        new SubjectListData(id, m_inputs.id, title, m_inputs.title.value_or(QString())), QStringLiteral("SubjectListData"));
    // The id and name are read before the wait, because m_inputs may no longer exist when it ends.
    const qint64 packageId = m_inputs.id;
    const QString name = m_inputs.title.value_or(QStringLiteral("this course"));
    auto routeClosedTask = PhonePages::routeClosed(route);
    co_await std::move(routeClosedTask);
    // The prompt needs this screen as its parent. It is skipped if the screen was destroyed or is
    // no longer in the navigator, for example when the user has left the course altogether.
    if (!self || !Navigator::instance() || !Navigator::instance()->contains(self))
        co_return;
    auto maybePromptTask = ReviewPromptService::maybePrompt(
        QPointer<QWidget>(self.data()), packageId, name, QStringLiteral("Video Package"));
    co_await std::move(maybePromptTask);
}

void DetailsCourses::_openDoubts()
{
    // The doubt card has the same callback whether or not the course is purchased, so the check is
    // made here on each click.
    if (!isPurchased()) {
        PhonePages::redSnackBar(QStringLiteral("Please enroll in this course to ask doubts"));
        return;
    }
    PhonePages::pushRoute(QStringLiteral("DoubtThreadScreen"),
        DoubtThreadArguments {
            m_inputs.id, QStringLiteral("Course Doubt"), m_inputs.title.value_or(QStringLiteral("Video Course")) }
            .toArguments());
}

void DetailsCourses::_launchUrl(const QUrl &url)
{
    // Only web addresses leave the app, through the one vetted opener.
    if (url.isEmpty() || !KitRichTextView::isWebAddress(url))
        return;
    ExternalOpener::openUrl(url);
}

QWidget *DetailsCourses::_faculty()
{
    // Faculty of another package counts as none, so the empty card is shown instead.
    const QList<Faculty> faculty = m_controller->facultyOf == _key() ? m_controller->facultyMembers : QList<Faculty>();
    if (faculty.isEmpty())
        return new LearnEmptyCard(IconName::group, QStringLiteral("No faculty information available"), QString());
    return DetailsParts::facultySection(faculty);
}

// Built on the first visit to the tab and handed back unchanged on later rebuilds, where column()
// takes it into the new page. The user's place in the board is thus not lost to a fresh build.
QWidget *DetailsCourses::_leaderboard()
{
    if (!m_board)
        m_board = AppRoutes::build(QStringLiteral("LeaderboardScreen"),
            LeaderboardArguments { m_inputs.id, m_inputs.title.value_or(QStringLiteral("Course")), QStringLiteral("course"), true }
                .toArguments());
    return m_board;
}

QWidget *DetailsCourses::_reviews()
{
    const bool ours = m_controller->reviewsOf == QStringLiteral("Video Package:%1").arg(m_inputs.id);
    QPointer<DetailsCourses> self(this);
    // The average is passed even when the reviews belong to another package. That does no harm,
    // since reviewsSection() uses it only when the list is not empty, and the list is empty in
    // that case.
    return DetailsParts::reviewsSection(ours ? m_controller->packageReviews : QList<ReviewModel>(), m_controller->avgRating(),
        isPurchased() ? QStringLiteral("Rate this course") : QStringLiteral("Purchase to rate this course"),
        QStringLiteral("Be the first to share how this course helped you."),
        [self] {
            if (self)
                self->_rate();
        },
        ours ? m_controller->reviewsFailure : std::nullopt,
        afterClick(this, [self] {
            if (self)
                self->m_controller->fetchReviews(self->m_inputs.id, QStringLiteral("Video Package"));
        }));
}

QCoro::Task<> DetailsCourses::_rate()
{
    // The rate card is shown to everyone, with a different label for those who have not purchased,
    // so the purchase is checked again before the form opens.
    if (!isPurchased()) {
        PhonePages::redSnackBar(QStringLiteral("Please purchase this course to write a review"));
        co_return;
    }
    // Only the controller, the id and the type are handed on, so the wait for the form does not
    // depend on this screen staying alive.
    auto writeReviewThenReloadTask
        = DetailsParts::writeReviewThenReload(m_controller, m_inputs.id, QStringLiteral("Video Package"));
    co_await std::move(writeReviewThenReloadTask);
}

// Chooses the footer. A purchased course has none. Otherwise a restriction comes first: with
// showPrice 0 and the restriction set, the coupon bar still appears. Without a restriction the
// price bar needs showPrice to be exactly 1, and a missing value counts as 0.
QWidget *DetailsCourses::_bottomBar()
{
    if (isPurchased())
        return nullptr;
    const bool restricted = m_inputs.purchaseRestricted.value_or(false);
    if (m_inputs.showPrice.value_or(0) != 1 && !restricted)
        return nullptr;
    // The arguments are collected now and copied into the callback, which therefore does not use
    // this screen when it is clicked.
    const QVariantMap buy = BuyArguments { m_inputs.id, m_inputs.title.value_or(QString()), m_inputs.image.value_or(QString()),
        m_inputs.price.value_or(QString()), m_inputs.offerPrice.value_or(QString()), QStringLiteral("Video Package") }
                                .toArguments();
    auto open = [buy] { PhonePages::pushRoute(QStringLiteral("BuyPage"), buy); };
    // The coupon button opens the same BuyPage, with the same arguments, as the buy button.
    if (restricted)
        return PackagePrice::restrictedBar(m_inputs.restrictionMessage, open);
    return PackagePrice::priceBar(m_inputs.price, m_inputs.offerPrice, open);
}
