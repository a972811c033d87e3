/*
 * Shows the reviews of one item and the dialog for writing one. The first show starts _load(),
 * which stores the reviews, the student's own status and any failure, and _rebuildBody() then
 * makes a fresh widget tree from those members; a changed member is not visible until that runs.
 * The dialog closes with true once a review is accepted, and the page answers by loading again.
 * Both classes run coroutines that can outlast their widget, so they hold a QPointer to it and
 * check it after waiting before they touch members.
 */
#include "desktop_reviews.h"

#include "app/desktop/community/desktop_community.h"
#include "app/desktop/kit/desktop_buttons.h"
#include "app/desktop/kit/desktop_card.h"
#include "app/desktop/kit/desktop_indicators.h"
#include "app/desktop/kit/desktop_net_image.h"
#include "app/desktop/policy/desktop_back.h"
#include "app/desktop/reviews/review_replies.h"
#include "app/desktop/shell/components/shell_page_components.h"
#include "app/restapi/api_services.h"
#include "app/restapi/replies/load_replies.h"
#include "app/widget/load_failed_state.h"
#include "app/widget/kit/body_slot.h"
#include "app/widget/kit/kit_icon.h"
#include "app/widget/kit/label.h"
#include "platform/navigation/navigator.h"

#include <QAbstractButton>
#include <QDebug>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

const QColor starGrey(0xD5, 0xD9, 0xE2);

// A row of five stars, the first `filled` in the star colour.
class StarRow : public QWidget
{
public:
    StarRow(int filled, int size)
        : m_filled(filled)
        , m_size(size)
    {
        // Five stars and four gaps of 2 px: a size of 20 gives a row 108 px wide.
        setFixedSize(5 * size + 4 * 2, size);
        // Only the spoken name needs the clamp. The paint loop stops at five stars anyway, and
        // filled() returns the number as it was given.
        setAccessibleName(QStringLiteral("%1 of 5 stars").arg(std::clamp(filled, 0, 5)));
    }
    int filled() const { return m_filled; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        for (int star = 0; star < 5; ++star) {
            const QRectF box(star * (m_size + 2), 0, m_size, m_size);
            // Positions count from 0, so a value of 3 colours stars 0, 1 and 2 and leaves 3 and 4
            // grey.
            const QColor colour = star < m_filled ? QColor::fromRgba(DesktopColors::ratingStar) : starGrey;
            KitIcon(IconName::star, true).paint(painter, box, m_size, colour);
        }
    }

private:
    int m_filled;
    int m_size;
};

QWidget *_stars(int count, int size = 20)
{
    auto *row = new StarRow(count, size);
    row->setObjectName(QStringLiteral("reviewStars"));
    return row;
}

// One star of the dialog: filled up to the chosen rating.
class StarButton : public QAbstractButton
{
public:
    explicit StarButton(int star)
    {
        setFixedSize(36, 36);
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(QStringLiteral("%1 star%2").arg(star).arg(star == 1 ? QString() : QStringLiteral("s")));
    }
    void setFilled(bool filled)
    {
        m_filled = filled;
        // The fill is a flag of this class and not the button's checked state, so Qt does not know
        // that a repaint is due.
        update();
    }
    bool isFilled() const { return m_filled; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor colour = m_filled ? QColor::fromRgba(DesktopColors::ratingStar) : starGrey;
        // Stars are disabled while a review is being sent; the half-transparent colour shows that,
        // and the chosen rating stays readable.
        if (!isEnabled())
            colour.setAlphaF(0.5);
        KitIcon(IconName::star, true).paint(painter, QRectF(rect()), 32, colour);
    }

private:
    bool m_filled = false;
};

// The average's tile: the figure on a brand tint.
class AverageTile : public QWidget
{
public:
    explicit AverageTile(const QString &text)
        : m_text(text)
    {
        setFixedSize(84, 84);
        // The figure is only painted, not held by a label, so without this name assistive tools
        // would find an empty widget.
        setAccessibleName(text);
        setObjectName(QStringLiteral("reviewsAverage"));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgba(DesktopColors::brand));
        painter.drawRoundedRect(QRectF(rect()), 18, 18);
        painter.setFont(DesktopText::metric().withSize(28).font());
        painter.setPen(Qt::white);
        painter.drawText(rect(), Qt::AlignCenter, m_text);
    }

private:
    QString m_text;
};

// Takes over the layout: setLayout() makes the card the parent of the widgets already placed in
// it, so callers can fill a layout first and need not delete anything.
QWidget *cardAround(QLayout *content)
{
    auto *card = new DesktopDecoratedBox(_cardDecoration());
    card->setLayout(content);
    content->setContentsMargins(22, 22, 22, 22);
    return card;
}

} // namespace

DesktopReviewsScreen::DesktopReviewsScreen(
    qint64 referenceId, const QString &type, const QString &title, QWidget *parent)
    : QWidget(parent)
    , m_referenceId(referenceId)
    , m_type(type)
    , m_title(title)
{
    setObjectName(QStringLiteral("desktopReviewsScreen"));
    auto *content = new QWidget;
    auto *column = desktopPageColumn(content);
    column->addWidget(_header());
    m_bodyHost = new QWidget;
    auto *slot = new QVBoxLayout(m_bodyHost);
    slot->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_bodyHost, 1);
    desktopPageScope(this, content);
    // Gives the page a body before it is first shown. No request is sent here; that waits for
    // showEvent().
    _rebuildBody();
}

void DesktopReviewsScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A show event comes again whenever the page returns to view. The flag limits the automatic
    // load to the first one; later loads come from Refresh, a retry or an accepted review.
    if (m_started)
        return;
    m_started = true;
    _load();
}

double DesktopReviewsScreen::_avgRating(const QList<ReviewModel> &reviews)
{
    // Without this an empty list would divide 0 by 0 and give NaN instead of 0.
    if (reviews.isEmpty())
        return 0;
    double sum = 0;
    // A review without a rating adds 0 but still counts in the divisor: ratings of 5, 4 and none
    // give 9 / 3 = 3.
    for (const ReviewModel &review : reviews)
        sum += double(review.rating.value_or(0));
    return sum / double(reviews.size());
}

QString DesktopReviewsScreen::averageText(double average)
{
    // An exact tie such as 4.25 rounds up; every other value is rounded by its exact decimal value.
    const double quarters = average * 4;
    // A tie at one decimal that a double holds exactly ends in .25 or .75, which makes an odd
    // number of quarters. 4.25 gives 17, so 4.30 is formatted as "4.3"; 4.5 gives 18 and takes the
    // plain path, as does 4.45 with 17.8.
    if (std::floor(quarters) == quarters && std::fmod(quarters, 2) != 0)
        return QString::number(average + 0.05, 'f', 1);
    return QString::number(average, 'f', 1);
}

int DesktopReviewsScreen::filledStars(double average)
{
    // Halves round up: 3.5 fills four stars and 3.49 fills three. The clamp keeps an average
    // outside the scale within the row.
    return std::clamp(int(std::floor(average + 0.5)), 0, 5);
}

QString DesktopReviewsScreen::reviewerName(const ReviewModel &review)
{
    // A missing user, a missing name and a blank name are treated alike, so the tile has a name
    // and a letter for its avatar in each case.
    const QString name = review.user ? review.user->name.value_or(QString()).trimmed() : QString();
    return name.isEmpty() ? QStringLiteral("Student") : name;
}

std::optional<QString> DesktopReviewsScreen::statusText(const std::optional<Json> &myStatus)
{
    return MyReviewStatus::fromAnswer(myStatus).status;
}

QCoro::Task<> DesktopReviewsScreen::_load()
{
    QPointer<DesktopReviewsScreen> self(this);
    // Copied because the page can be destroyed during the first wait, and the status request after
    // it still needs both values. Reading the members at that point would touch a dead object.
    const qint64 referenceId = m_referenceId;
    const QString type = m_type;
    m_loading = true;
    // Puts up the spinner before the first wait. From here on results gather in locals, and the
    // members change only after the last check of self.
    _rebuildBody();
    QList<ReviewModel> reviews;
    std::optional<Json> status;
    std::optional<QString> failure;
    try {
        auto reviewsRequest = ApiServices::getReviews(referenceId, type);
        const EnvelopeReply reply = co_await std::move(reviewsRequest);
        ReviewReplies::ReviewList read = ReviewReplies::readReviews(reply);
        // A reply can arrive and still carry a failure; its text is kept for the page and the
        // status request is skipped.
        failure = read.failure;
        if (!failure) {
            auto statusRequest = ApiServices::getMyReviewStatus(referenceId, type);
            // An exception here fails the whole load, even though the reviews were read: they are
            // moved to the outer list only after this wait.
            status = co_await std::move(statusRequest);
            if (!self)
                co_return;
            reviews = std::move(read.reviews);
        }
    } catch (const std::exception &error) {
        // The technical message goes to the log only; the page shows the general text set below.
        qDebug().noquote() << "[DesktopReviews] not loaded:" << error.what();
        failure = LoadReplies::unreadableText();
    }
    if (!self)
        co_return;
    // A failed load never reads as "no reviews": the reviews of the last good load stay under a
    // strip that says so, or the page says it could not load them.
    m_failure = failure;
    if (!failure) {
        m_reviews = reviews;
        m_myStatus = status;
        // Stays set when a later load fails, which is what makes _rebuildBody() choose the strip
        // over the full failure panel.
        m_loaded = true;
    }
    m_loading = false;
    _rebuildBody();
}

QCoro::Task<> DesktopReviewsScreen::_openWriteReview()
{
    Navigator *navigator = Navigator::instance();
    if (!navigator)
        co_return;
    QPointer<DesktopReviewsScreen> self(this);
    // The dialog gets the status as it is now, as plain text, and does not follow later loads.
    auto *dialog = new _WriteReviewDialog(m_referenceId, m_type, statusText(m_myStatus));
    DialogOptions options;
    // Keeps a click outside the dialog from closing it and losing a half-written review.
    options.barrierDismissible = false;
    const int route = navigator->openDialog(dialog, options, QStringLiteral("writeReview"));
    auto resultTask = navigator->result(route);
    // Resumes when the dialog closes, with the value handed to closeDialog(). An empty result
    // converts to false, so only an accepted review leads to a new load.
    const QVariant result = co_await std::move(resultTask);
    if (self && result.toBool()) {
        auto loadTask = self->_load();
        co_await std::move(loadTask);
    }
}

QWidget *DesktopReviewsScreen::_header()
{
    auto *bar = new DesktopScreenHeader;
    auto *row = bar->row();
    auto *back = desktopHeaderButton(IconName::arrowBack, QStringLiteral("Back"));
    back->setObjectName(QStringLiteral("reviewsBack"));
    connect(back, &QToolButton::clicked, this, [this] { desktopBack(this); });
    row->addWidget(back);
    row->addWidget(new KitLabel(QStringLiteral("Student Reviews"), DesktopText::pageTitle()), 1);
    auto *refresh
        = DesktopButtons::make(QStringLiteral("Refresh"), DesktopButtonStyle::themed(DesktopButtonKind::outlined));
    refresh->setObjectName(QStringLiteral("reviewsRefresh"));
    refresh->setIcon(KitIcon(IconName::refresh).toQIcon(QColor::fromRgba(DesktopColors::brand), 18));
    // The returned task is dropped on purpose of the call: a QCoro task starts at once and runs on
    // without its handle, so nothing has to wait for it here.
    connect(refresh, &QPushButton::clicked, this, [this] { _load(); });
    row->addWidget(refresh);
    auto *write = DesktopButtons::make(QStringLiteral("Write Review"), DesktopButtons::accent());
    write->setObjectName(QStringLiteral("reviewsWrite"));
    write->setIcon(KitIcon(IconName::rateReview).toQIcon(QColor::fromRgba(DesktopColors::onAccent), 18));
    connect(write, &QPushButton::clicked, this, [this] { _openWriteReview(); });
    row->addWidget(write);
    return bar;
}

// The order of the cases matters. Loading comes first, so a refresh replaces the old list with the
// spinner; the failure panel appears only when no load has succeeded yet; any other state shows
// the list, with a strip above it if the latest load failed.
void DesktopReviewsScreen::_rebuildBody()
{
    QWidget *fresh = nullptr;
    if (m_loading) {
        fresh = desktopCentredSpinner();
        fresh->setObjectName(QStringLiteral("reviewsLoading"));
    } else if (m_failure && !m_loaded) {
        auto *panel = new QWidget;
        auto *layout = new QVBoxLayout(panel);
        layout->setContentsMargins(24, 24, 24, 24);
        // The retry button is part of the body that _load() replaces straight away, so its handler
        // goes through afterClick() instead of calling _load() directly.
        layout->addWidget(new ShellPage::LoadFailedPanel(QStringLiteral("Could not load the reviews"), *m_failure,
            afterClick(this, [this] { _load(); })));
        layout->addStretch();
        fresh = panel;
    } else {
        auto *column = new QWidget;
        auto *layout = new QVBoxLayout(column);
        layout->setContentsMargins(24, 24, 24, 24);
        layout->setSpacing(18);
        if (m_failure)
            layout->addWidget(new ShellPage::LoadFailedStrip(*m_failure, afterClick(this, [this] { _load(); })));
        layout->addWidget(_summaryCard());
        layout->addWidget(_reviewList());
        layout->addStretch();
        auto *scroll = desktopColumnScroll(column);
        ShellPage::floatScrollBar(scroll);
        scroll->setObjectName(QStringLiteral("reviewsBody"));
        fresh = scroll;
    }
    // m_body has to follow the widget now in place, because the next rebuild passes it in as the
    // one to replace.
    m_body = swapLayoutChild(m_bodyHost, m_body, fresh);
}

QWidget *DesktopReviewsScreen::_summaryCard()
{
    // Computed afresh from the stored list on each rebuild. With no reviews the average is 0, so
    // the tile reads "0.0" beside five grey stars.
    const double average = _avgRating(m_reviews);
    auto *row = new QHBoxLayout;
    row->setSpacing(20);
    row->addWidget(new AverageTile(averageText(average)), 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(8);
    auto *title = new KitLabel(m_title, DesktopText::pageTitle().withSize(22));
    title->setObjectName(QStringLiteral("reviewsTitle"));
    title->setMaxLines(2);
    title->setSizePolicy(ShellPage::wrappingPolicy());
    texts->addWidget(title);
    auto *line = new QHBoxLayout;
    line->setSpacing(10);
    line->addWidget(_stars(filledStars(average)));
    auto *count = new KitLabel(
        QString::number(m_reviews.size()) + QStringLiteral(" student reviews"), DesktopText::small());
    count->setObjectName(QStringLiteral("reviewsCount"));
    line->addWidget(count);
    line->addStretch();
    texts->addLayout(line);
    // Without a status the row is left out entirely. The stretch after the pill keeps it at its
    // own width instead of filling the line.
    if (const std::optional<QString> status = statusText(m_myStatus)) {
        auto *pillRow = new QHBoxLayout;
        pillRow->addWidget(_statusPill(*status));
        pillRow->addStretch();
        texts->addLayout(pillRow);
    }
    row->addLayout(texts, 1);
    auto *card = cardAround(row);
    card->setObjectName(QStringLiteral("reviewsSummary"));
    return card;
}

QWidget *DesktopReviewsScreen::_statusPill(const QString &status)
{
    auto *pill = new DesktopBadge(QStringLiteral("Your review: ") + status, DesktopTone::review);
    pill->setObjectName(QStringLiteral("reviewsStatus"));
    pill->setAccessibleName(QStringLiteral("Your review: ") + status);
    return pill;
}

QWidget *DesktopReviewsScreen::_reviewList()
{
    auto *column = new QVBoxLayout;
    column->setSpacing(14);
    column->addWidget(new KitLabel(QStringLiteral("Recent Reviews"), DesktopText::sectionTitle()));
    if (m_reviews.isEmpty()) {
        auto *none = new KitLabel(
            QStringLiteral("No reviews yet. Be the first student to share feedback."), DesktopText::body());
        none->setAlignment(Qt::AlignCenter);
        none->setMaxLines(3);
        none->setSizePolicy(ShellPage::wrappingPolicy());
        column->addSpacing(12);
        column->addWidget(none);
        column->addSpacing(12);
    } else {
        for (const ReviewModel &review : std::as_const(m_reviews))
            column->addWidget(_reviewTile(review));
    }
    auto *card = cardAround(column);
    card->setObjectName(QStringLiteral("reviewsList"));
    return card;
}

QWidget *DesktopReviewsScreen::_reviewTile(const ReviewModel &review)
{
    const QString name = reviewerName(review);
    auto *tile = new QWidget;
    tile->setObjectName(QStringLiteral("reviewTile"));
    auto *row = new QHBoxLayout(tile);
    row->setContentsMargins(0, 12, 0, 0);
    row->setSpacing(14);
    // The first letter of the shown name, not the kit's two initials.
    auto *avatar = new DesktopAvatar(name.left(1).toUpper(), QString(), 42);
    row->addWidget(avatar, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    auto *head = new QHBoxLayout;
    auto *nameLabel = new KitLabel(name, DesktopText::bodyStrong().withWeight(700));
    head->addWidget(nameLabel, 1);
    head->addWidget(_stars(int(review.rating.value_or(0)), 17));
    texts->addLayout(head);
    auto *text = new KitLabel(review.review.value_or(QString()), DesktopText::body());
    // A high limit in place of a short preview, so a long review wraps and can be read on the
    // page.
    text->setMaxLines(100);
    text->setSizePolicy(ShellPage::wrappingPolicy());
    texts->addWidget(text);
    row->addLayout(texts, 1);
    return tile;
}

_WriteReviewDialog::_WriteReviewDialog(
    qint64 referenceId, const QString &type, const std::optional<QString> &currentStatus, QWidget *parent)
    : DesktopThemeScope(nullptr, parent)
    , m_referenceId(referenceId)
    , m_type(type)
{
    setObjectName(QStringLiteral("writeReviewDialog"));
    setAccessibleName(QStringLiteral("Write Review"));
    setFillsPage(false);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(26, 24, 26, 26);
    column->setSpacing(0);
    auto *head = new QHBoxLayout;
    head->addWidget(new KitLabel(QStringLiteral("Write Review"), DesktopText::pageTitle().withSize(20)), 1);
    m_close = new QToolButton;
    m_close->setObjectName(QStringLiteral("writeReviewClose"));
    m_close->setIcon(KitIcon(IconName::close).toQIcon(QColor::fromRgba(DesktopColors::mutedText), 18));
    m_close->setIconSize(QSize(18, 18));
    m_close->setFixedSize(34, 34);
    m_close->setAutoRaise(true);
    m_close->setCursor(Qt::PointingHandCursor);
    m_close->setToolTip(QStringLiteral("Close"));
    m_close->setAccessibleName(QStringLiteral("Close"));
    connect(m_close, &QToolButton::clicked, this, [this] { _close(false); });
    head->addWidget(m_close, 0, Qt::AlignTop);
    column->addLayout(head);
    // The column has no spacing of its own, so each gap is added by hand; the one for the status
    // line belongs in this branch and vanishes with it.
    if (currentStatus) {
        column->addSpacing(6);
        auto *status
            = new KitLabel(QStringLiteral("Current review status: ") + *currentStatus, DesktopText::small());
        status->setObjectName(QStringLiteral("writeReviewStatus"));
        column->addWidget(status);
    }
    column->addSpacing(18);
    column->addWidget(new KitLabel(QStringLiteral("Rating"), DesktopText::bodyStrong().withWeight(600)));
    column->addSpacing(6);
    auto *stars = new QHBoxLayout;
    stars->setSpacing(4);
    for (int star = 1; star <= 5; ++star) {
        auto *button = new StarButton(star);
        button->setObjectName(QStringLiteral("writeReviewStar%1").arg(star));
        // The star number is captured by value, since the loop variable changes and is gone by the
        // time of a click.
        connect(button, &QAbstractButton::clicked, this, [this, star] { setRating(star); });
        // The order is relied on later: index 0 holds star 1, and setRating() works out each
        // star's number from its index.
        m_stars.append(button);
        stars->addWidget(button);
    }
    stars->addStretch();
    column->addLayout(stars);
    column->addSpacing(16);
    m_text = new DesktopGrowingTextEdit(4, 6, QStringLiteral("Share your learning experience..."));
    m_text->setObjectName(QStringLiteral("writeReviewText"));
    column->addWidget(m_text);
    column->addSpacing(20);
    DesktopButtonStyle primary = DesktopButtonStyle::themed(DesktopButtonKind::elevated);
    primary.minHeight = 48;
    m_submit = new DesktopBusyButton(
        KitIcon(IconName::send), QStringLiteral("Submit Review"), QStringLiteral("Submitting"), Qt::white, primary);
    m_submit->setObjectName(QStringLiteral("writeReviewSubmit"));
    connect(m_submit, &QPushButton::clicked, this, [this] { _submit(); });
    column->addWidget(m_submit);
    setChild(content);
    setFixedWidth(cardWidth);
}

void _WriteReviewDialog::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    kitPaintDecoration(painter, QRectF(rect()), _cardDecoration(), false);
}

void _WriteReviewDialog::setRating(int rating)
{
    m_rating = rating;
    // The list holds plain QAbstractButton pointers, and the cast is valid because the constructor
    // appends only StarButton objects. A rating of 3 fills indexes 0 to 2 and clears 3 and 4, so a
    // lower choice also empties stars filled before.
    for (int index = 0; index < m_stars.size(); ++index)
        static_cast<StarButton *>(m_stars[index])->setFilled(index + 1 <= m_rating);
}

// Switches the whole dialog between editing and sending. The close button is locked as well, so
// the dialog is not dismissed by it while the answer is still on its way.
void _WriteReviewDialog::_setSubmitting(bool submitting)
{
    m_submitting = submitting;
    m_submit->setBusy(submitting);
    m_close->setEnabled(!submitting);
    for (QAbstractButton *star : std::as_const(m_stars))
        star->setEnabled(!submitting);
}

// The result travels through the Navigator to _openWriteReview(), which is waiting for it: false
// from the close button, true after an accepted review.
void _WriteReviewDialog::_close(bool result)
{
    if (Navigator *navigator = Navigator::instance())
        navigator->closeDialog(this, result);
}

QCoro::Task<> _WriteReviewDialog::_submit()
{
    // A second click during the request ends here, so one review is not sent twice.
    if (m_submitting)
        co_return;
    // What the form lacks speaks for this dialog only: the notice closes with it.
    DesktopSnackOptions formNotice;
    formNotice.place = DesktopSnackPlace::top;
    formNotice.page = this;
    // Stars set a rating from 1 to 5, so 0 means none was chosen. The checks run one after the
    // other and a failed one returns, so at most one notice appears per click.
    if (m_rating == 0) {
        desktopSnack(QStringLiteral("Rating required"), QStringLiteral("Please choose a star rating."), formNotice);
        co_return;
    }
    // Text made only of spaces or line breaks counts as missing, and the trimmed text is also what
    // gets sent.
    const QString text = m_text->toPlainText().trimmed();
    if (text.isEmpty()) {
        desktopSnack(QStringLiteral("Review required"), QStringLiteral("Please write your review."), formNotice);
        co_return;
    }
    QPointer<_WriteReviewDialog> self(this);
    _setSubmitting(true);
    try {
        auto request = ApiServices::submitReview(m_referenceId, m_type, m_rating, text);
        const EnvelopeReply reply = co_await std::move(request);
        const ReviewReplies::Submitted submitted = ReviewReplies::readSubmitted(reply);
        if (submitted.accepted) {
            // Closing comes first and depends on the dialog still being there; the notice is shown
            // either way, because the review has been accepted.
            if (self)
                self->_close(true);
            desktopSnack(QStringLiteral("Review submitted"), submitted.message);
        } else {
            // A refused review leaves the dialog open with its rating and text, ready for another
            // attempt. These notices do not use formNotice, which is tied to the dialog.
            desktopSnack(QStringLiteral("Unable to submit review"), submitted.message);
        }
    } catch (const std::exception &error) {
        desktopSnack(QStringLiteral("Unable to submit review"), QString::fromUtf8(error.what()));
    }
    // Reached after success, refusal and exception alike. The check is needed because the dialog
    // may have been destroyed during the wait, and this call would then use a dead object.
    if (self)
        _setSubmitting(false);
}
