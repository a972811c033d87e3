/*
 * Shows one test batch as a three-tab page, fed by a catalogue controller from the registry and a
 * detail controller the screen owns. Either controller's change signal runs _render, which
 * rebuilds the body and footer from whatever has loaded so far. Displayed values go through
 * getters that prefer the detail record and fall back to the inputs the screen was opened with.
 * The catalogue controller can hold another package's results, so its lists are matched against
 * this batch's key before they are shown.
 */
#include "app/screen/test_batch_courses/details_test_batch.h"

#include "app/controller/allcoursesvideocontroller/getvideocoursescontroller.h"
#include "app/controller/test_details_controller.h"
#include "app/screen/common/home_style.h"
#include "app/screen/common/phone_pages.h"
#include "app/screen/common/phone_gates.h"
#include "app/screen/common/phone_routes.h"
#include "app/screen/paid_courses/catalogue_frame.h"
#include "app/screen/paid_courses/learn_widgets.h"
#include "app/screen/paid_courses/learn_widgets_catalogue.h"
#include "app/screen/test_batch_courses/subject_test_batch_listdata.h"
#include "app/theme/app_color.h"
#include "app/theme/phone_palette.h"
#include "app/widget/course_update_marquee.h"
#include "app/widget/curriculum_notice.h"
#include "app/widget/kit/label.h"
#include "app/widget/load_failed_state.h"
#include "app/widget/notices.h"
#include "platform/state/controller_registry.h"
#include "platform/navigation/navigator.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Rounds to the nearest whole pixel, with halves going away from zero: at a scale of 1.25, 10
// becomes 12.5 and then 13.
int sc(double value)
{
    return int(std::lround(value * learnScale()));
}

// The high line limit lets server text of unknown length run on, and the accessible name carries
// the full text even if the label cuts it.
KitLabel *wrapped(const QString &value, const KitTextStyle &style)
{
    auto *label = new KitLabel(value, style);
    label->setMaxLines(100);
    label->setAccessibleName(value);
    return label;
}

// The short description's call-out: accent yellow at 8 % with a 4-pixel accent bar down the left.
class CallOut : public QWidget
{
protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 10, 10);
        // The clip must be set before the fills, because both are plain rectangles and only the
        // clip rounds their corners.
        painter.setClipPath(path);
        // A copy, so lowering its alpha leaves the shared accent colour, used at full strength for
        // the bar below, untouched.
        QColor fill = LearnColors::accent;
        fill.setAlphaF(0.08);
        painter.fillRect(rect(), fill);
        painter.fillRect(QRect(0, 0, 4, height()), LearnColors::accent);
    }
};

// A strip on the surface colour with a top border.
class Strip : public QWidget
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

} // namespace

DetailsTestBatch::DetailsTestBatch(const PackageDetailsInputs &inputs, QWidget *parent)
    : CatalogueFrame(parent)
    , m_inputs(inputs)
    , m_controller(ControllerRegistry::instance().find<GetVideoCoursesController>())
    , m_details(new TestDetailsController(this))
{
    setAccessibleName(QStringLiteral("Test batch"));
    setAppBar(new LearnAppBar(QStringLiteral("Test batch")));
    // Both signals are connected before the fetches start, so a change reported during a fetch
    // call already reaches _render.
    connect(m_controller, &Controller::changed, this, &DetailsTestBatch::_render);
    connect(m_details, &Controller::changed, this, &DetailsTestBatch::_render);
    m_controller->fetchTestBatchVideoCategoryList(inputs.id);
    m_details->fetchTestBatchDetailList(inputs.id);
    m_controller->fetchReviews(inputs.id, QStringLiteral("Test Batch"));
    // Gives the screen a body at once, without waiting for the first change signal.
    _render();
}

DetailsTestBatch::~DetailsTestBatch() = default;

// For id 42 this gives "batch:42", the tag compared with the controller's subjects, subject
// failure and faculty. Reviews carry a different tag, "Test Batch:42", so the two are not
// interchangeable.
QString DetailsTestBatch::_key() const
{
    return QStringLiteral("batch:%1").arg(m_inputs.id);
}

// Null until every level of the detail response is present. The pointer leads into data owned by
// m_details, so the getters ask for it afresh instead of keeping it across a reload.
const PackageDetail *DetailsTestBatch::_detail() const
{
    if (!m_details->testDetails || !m_details->testDetails->data || !m_details->testDetails->data->package_detail)
        return nullptr;
    return &*m_details->testDetails->data->package_detail;
}

// Both texts are trimmed and "null" is matched in any letter case. A detail of " NULL " with an
// input of " 499 " therefore gives "499", and a detail of "null" with no input gives an empty
// string.
QString DetailsTestBatch::_fromApiOrWidget(const std::optional<QString> &detail, const std::optional<QString> &input)
{
    const QString fromDetail = detail.value_or(QString()).trimmed();
    if (!fromDetail.isEmpty() && fromDetail.toLower() != QLatin1String("null"))
        return fromDetail;
    const QString fromInput = input.value_or(QString()).trimmed();
    return fromInput.toLower() == QLatin1String("null") ? QString() : fromInput;
}

// Unlike the other text getters this one never returns empty, so the header and the buy page have
// something to show.
QString DetailsTestBatch::_packageTitle() const
{
    const PackageDetail *d = _detail();
    const QString title = _fromApiOrWidget(d ? d->title : std::nullopt, m_inputs.title);
    return title.isEmpty() ? QStringLiteral("Test Batch") : title;
}

QString DetailsTestBatch::_packageImage() const
{
    const PackageDetail *d = _detail();
    return _fromApiOrWidget(d ? d->image : std::nullopt, m_inputs.image);
}

QString DetailsTestBatch::_packagePrice() const
{
    const PackageDetail *d = _detail();
    return _fromApiOrWidget(d ? d->price : std::nullopt, m_inputs.price);
}

// Without an offer the regular price stands in: a price of "499" and no offer gives "499" for
// both. Callers can therefore treat the offer price as the amount to pay.
QString DetailsTestBatch::_packageOfferPrice() const
{
    const PackageDetail *d = _detail();
    const QString offer = _fromApiOrWidget(d ? d->offer_price : std::nullopt, m_inputs.offerPrice);
    return offer.isEmpty() ? _packagePrice() : offer;
}

QString DetailsTestBatch::_packageDescription() const
{
    const PackageDetail *d = _detail();
    return _fromApiOrWidget(d ? d->desc : std::nullopt, m_inputs.desc);
}

QString DetailsTestBatch::_packageShortDesc() const
{
    const PackageDetail *d = _detail();
    return _fromApiOrWidget(d ? d->short_desc : std::nullopt, m_inputs.shortDesc);
}

// A count of 0 in the detail record is a real answer and wins over the input. Only a missing count
// falls back, and a count missing from both reads as 0.
qint64 DetailsTestBatch::_packageContentCount() const
{
    const PackageDetail *d = _detail();
    if (d && d->total_assign_test)
        return *d->total_assign_test;
    return m_inputs.videoCount.value_or(0);
}

qint64 DetailsTestBatch::_packageShowPrice() const
{
    const PackageDetail *d = _detail();
    if (d && d->show_price)
        return *d->show_price;
    return m_inputs.showPrice.value_or(0);
}

// Once the detail record is there its flag decides alone, so a false in it overrides a true in the
// inputs.
bool DetailsTestBatch::_isPurchased() const
{
    const PackageDetail *d = _detail();
    return d ? d->purchase_or_not : m_inputs.purchased.value_or(false);
}

// The inputs are not consulted here, so a batch counts as unrestricted until its detail record
// arrives.
bool DetailsTestBatch::_purchaseRestricted() const
{
    const PackageDetail *d = _detail();
    return d && d->purchase_restricted;
}

QString DetailsTestBatch::_purchaseRestrictionMessage() const
{
    const PackageDetail *d = _detail();
    const QString message = d ? d->purchase_restriction_message.value_or(QString()).trimmed() : QString();
    return message.isEmpty() ? QStringLiteral("Purchase is restricted. Please contact the administrator.") : message;
}

// The price must be switched on with exactly 1 and the offer must parse as a number above zero.
// "499" passes, while "Free", an empty text and "0" do not.
bool DetailsTestBatch::_hasPurchasablePrice() const
{
    bool ok = false;
    const double offer = _packageOfferPrice().toDouble(&ok);
    return _packageShowPrice() == 1 && ok && offer > 0;
}

QStringList DetailsTestBatch::_courseUpdateMessages() const
{
    return { QStringLiteral("Test batch updates: %1 videos/materials available").arg(_packageContentCount()),
        QStringLiteral("Check Test Content tab for latest videos, PDFs and schedules") };
}

// The index is stored first because _render reads it to pick the view: 1 is the content, 2 the
// reviews, and any other value the overview.
void DetailsTestBatch::selectTab(int index)
{
    m_selectedTab = index;
    _render();
}

// The states are tested in a fixed order: loading, failed, empty, then the full page. Each early
// exit also clears the footer, so no purchase bar from an earlier render stays under a spinner or
// message.
void DetailsTestBatch::_render()
{
    if (m_controller->isLoading) {
        // The pointer is dropped because setBody replaces the page it refers to, and a later
        // render would otherwise read its scroll bar.
        m_page = nullptr;
        setBody(CatalogueParts::centredSpinner());
        setFooter(nullptr);
        return;
    }
    // Subjects loaded for another package must not appear here, so a mismatch is treated like an
    // empty list below.
    const bool ours = m_controller->paidSubjectsOf == _key();
    // A failed load is said as such, never as "No Courses Data Found".
    if ((!ours || m_controller->paidSubjects.isEmpty()) && m_controller->paidSubjectsFailure
        && m_controller->paidSubjectsFailureOf == _key()) {
        m_page = nullptr;
        // The retry callback checks this guarded pointer, which turns null if the screen is
        // destroyed first.
        QPointer<DetailsTestBatch> self(this);
        setBody(LoadFailedState::asBody(QStringLiteral("Could not load the test batch"), *m_controller->paidSubjectsFailure,
            afterClick(this, [self] {
                if (self)
                    self->m_controller->fetchTestBatchVideoCategoryList(self->m_inputs.id);
            })));
        setFooter(nullptr);
        return;
    }
    if (!ours || m_controller->paidSubjects.isEmpty()) {
        m_page = nullptr;
        auto *empty = CatalogueParts::centredText(QStringLiteral("No Courses Data Found"), AppColor::textSecondaryColor());
        setBody(empty);
        setFooter(nullptr);
        return;
    }
    // Read before the old page is replaced and given to the new one afterwards, so a controller
    // update does not send the reader back to the top. A first build starts at 0.
    const int offset = m_page ? m_page->verticalScrollBar()->value() : 0;
    const bool reviewsOurs = m_controller->reviewsOf == QStringLiteral("Test Batch:%1").arg(m_inputs.id);
    LearnCourseHeader::Inputs header;
    header.image = _packageImage();
    header.title = _packageTitle();
    header.kindLabel = QStringLiteral("Test batch");
    // Until this batch's own reviews are loaded, the header shows "0.0" and a count of 0 instead
    // of another package's figures.
    header.rating = QString::number(reviewsOurs ? m_controller->avgRating() : 0.0, 'f', 1);
    header.reviewCount = reviewsOurs ? int(m_controller->packageReviews.size()) : 0;
    const int topics = int(m_controller->paidSubjects.size());
    // One subject reads "1 topic" and three read "3 topics". Zero cannot occur, because an empty
    // list has returned above.
    header.chips = { learnChip(IconName::quiz,
        QStringLiteral("%1 topic%2").arg(topics).arg(topics == 1 ? QString() : QStringLiteral("s")),
        PhonePalette::brandTint, PhonePalette::brand) };
    header.enrolled = _isPurchased();
    auto *marquee = new CourseUpdateMarquee(_courseUpdateMessages(), QStringLiteral("test_batch"), int(m_inputs.id));
    QWidget *view = m_selectedTab == 1 ? _content() : (m_selectedTab == 2 ? _reviews() : _overview());
    auto *page = new PinnedTabsPage(
        { DetailsParts::column({ new LearnCourseHeader(header) }, 0, QMargins(sc(14), sc(12), sc(14), 0)),
            DetailsParts::column({ marquee }, 0, QMargins(sc(14), sc(6), sc(14), sc(6))) },
        { QStringLiteral("Overview"), QStringLiteral("Test content"), QStringLiteral("Reviews") }, m_selectedTab,
        [this](int index) { selectTab(index); }, view);
    page->setObjectName(QStringLiteral("detailsPage"));
    setBody(page);
    m_page = page;
    page->verticalScrollBar()->setValue(offset);
    setFooter(_purchaseBar());
}

QWidget *DetailsTestBatch::_overview()
{
    QList<QWidget *> items;
    const QString shortDesc = _packageShortDesc();
    if (!shortDesc.isEmpty()) {
        auto *box = new CallOut;
        auto *inner = new QVBoxLayout(box);
        inner->setContentsMargins(sc(14), sc(10), sc(12), sc(10));
        inner->addWidget(wrapped(shortDesc, homeFont(400, AppColor::textSecondaryColor(), 13 * learnScale(), 1.5)));
        items.append(box);
    }
    const QColor ink = AppColor::textPrimaryColor();
    items.append(wrapped(QStringLiteral("About this batch"), homeFont(700, ink, 15)));
    // The colour is repeated on the listed tags because one set on the body is only inherited and
    // gives way to an element's own. A single arg call fills both %1 markers, and "150%" stays as
    // it is since no digit follows its percent sign.
    const QString css = QStringLiteral(
        "body { padding: 0; margin: 0; color: %1; font-size: 13px; font-family: 'Poppins', 'Noto Sans Tamil'; "
        "line-height: 150%; } p, span, div, li, font, strong, b, h1, h2, h3, h4, h5, h6 { color: %1; }")
                            .arg(ink.name());
    auto *html = catalogueHtmlView(DetailsCourses::_htmlForTheme(_packageDescription()), css);
    html->setObjectName(QStringLiteral("overviewHtml"));
    items.append(html);
    // The faculty list is tagged separately from the subjects, so it needs its own match before it
    // is added.
    if (m_controller->facultyOf == _key() && !m_controller->facultyMembers.isEmpty())
        items.append(DetailsParts::facultySection(m_controller->facultyMembers));
    return DetailsParts::column(items, sc(12));
}

QWidget *DetailsTestBatch::_content()
{
    QList<QWidget *> items;
    const QList<CategoryWiseData> subjects = m_controller->paidSubjects;
    for (int i = 0; i < subjects.size(); ++i) {
        const CategoryWiseData &subject = subjects[i];
        LearnSubjectCard::Inputs card;
        card.index = i;
        card.title = subject.title.value_or(QString());
        card.videoCount = int(subject.total_video.value_or(0));
        card.pdfCount = int(subject.total_pdf.value_or(0));
        // A notice made only of spaces counts as none, and the card then gets no notice widget.
        if (!subject.notice.value_or(QString()).trimmed().isEmpty())
            card.notice = new CurriculumNotice(*subject.notice, subject.notice_color.value_or(QString()));
        // The id and title are copied out for the tap handler, which runs later, when the
        // controller's list may have been replaced.
        const qint64 id = subject.id.value_or(0);
        const QString title = subject.title.value_or(QString());
        QPointer<DetailsTestBatch> self(this);
        const qint64 batchId = m_inputs.id;
        card.onTap = [self, id, title, batchId] {
            PhoneGates::openAccessFormsIfAllowed(
                [self, id, title, batchId] {
                    // The gate may call back after the screen has gone.
                    if (!self)
                        return;
                    // The package title and purchase state are read when the subject opens, not
                    // when the card was built, so details loaded in between are used.
                    PhonePages::push(new SubjectTestBatchListdata(id, batchId, title, self->_packageTitle(), false,
                                             self->_isPurchased()),
                        QStringLiteral("SubjectTestBatchListdata"));
                },
                batchId, QStringLiteral("test_batch"));
        };
        items.append(new LearnSubjectCard(card));
    }
    return DetailsParts::column(items, sc(9));
}

QWidget *DetailsTestBatch::_reviews()
{
    // When the reviews belong to another package, the section gets an empty list and no failure.
    const bool ours = m_controller->reviewsOf == QStringLiteral("Test Batch:%1").arg(m_inputs.id);
    QPointer<DetailsTestBatch> self(this);
    return DetailsParts::reviewsSection(ours ? m_controller->packageReviews : QList<ReviewModel>(), m_controller->avgRating(),
        _isPurchased() ? QStringLiteral("Rate this batch") : QStringLiteral("Purchase to rate this batch"),
        QStringLiteral("Be the first to share how this batch helped you."),
        [self] {
            if (self)
                self->_rate();
        },
        ours ? m_controller->reviewsFailure : std::nullopt,
        afterClick(this, [self] {
            if (self)
                self->m_controller->fetchReviews(self->m_inputs.id, QStringLiteral("Test Batch"));
        }));
}

// The button's callback discards the returned task. QCoro starts a task as soon as it is called,
// so the body still runs.
QCoro::Task<> DetailsTestBatch::_rate()
{
    // The button stays usable for people who have not bought the batch, so purchase is checked
    // here and they get a message instead of the review form.
    if (!_isPurchased()) {
        errorToast(QStringLiteral("Please purchase this test batch to write a review"));
        co_return;
    }
    auto writeReviewThenReloadTask
        = DetailsParts::writeReviewThenReload(m_controller, m_inputs.id, QStringLiteral("Test Batch"));
    co_await std::move(writeReviewThenReloadTask);
}

// Passes the values as currently resolved. With no separate offer, the buy page receives the
// regular price in both price fields.
void DetailsTestBatch::_navigateToBuyPage()
{
    PhonePages::pushRoute(QStringLiteral("BuyPage"),
        BuyArguments { m_inputs.id, _packageTitle(), _packageImage(), _packagePrice(), _packageOfferPrice(),
            QStringLiteral("Test Batch") }
            .toArguments());
}

// A purchased batch gets no bar. Otherwise a restriction takes precedence over the price, so its
// message shows even when the batch has no purchasable price. An unrestricted batch without such a
// price also returns null.
QWidget *DetailsTestBatch::_purchaseBar()
{
    if (_isPurchased() || (!_purchaseRestricted() && !_hasPurchasablePrice()))
        return nullptr;
    if (_purchaseRestricted()) {
        auto *strip = new Strip;
        strip->setObjectName(QStringLiteral("restrictedBar"));
        auto *row = new QHBoxLayout(strip);
        row->setContentsMargins(sc(16), sc(12), sc(16), sc(12));
        row->setSpacing(sc(10));
        row->addWidget(LearnParts::glyph(IconName::lock, sc(20), sc(18), PhonePalette::amber), 0, Qt::AlignTop);
        row->addWidget(wrapped(_purchaseRestrictionMessage(), homeFont(500, AppColor::textSecondaryColor(), 12.5 * learnScale())), 1);
        return strip;
    }
    const std::optional<QString> price = _packagePrice();
    const std::optional<QString> offer = _packageOfferPrice();
    QPointer<DetailsTestBatch> self(this);
    std::function<void()> buy;
    if (_packageShowPrice() == 1)
        buy = [self] {
            if (self)
                self->_navigateToBuyPage();
        };
    return PackagePrice::priceBar(price, offer, buy, QColor::fromRgba(0xFFE74C3C));
}
