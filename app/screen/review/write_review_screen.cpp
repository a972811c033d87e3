/*
 * Shows the form for rating and reviewing one item, with a banner for the state of a review
 * already filed. The constructor builds the page and then asks for that state, so the form can be
 * used while the answer is on its way. Star taps go through setRating; the button starts _submit,
 * which checks the input, sends it, reports in a snack and closes the page once the review is
 * accepted. Both requests resume after a wait during which the page may have gone, so they test a
 * guarded pointer before touching a member.
 */
#include "app/screen/review/write_review_screen.h"

#include "app/models/review/reviewmodel.h"
#include "app/restapi/api_services.h"
#include "app/screen/common/home_style.h"
#include "app/screen/common/phone_pages.h"
#include "app/screen/paid_courses/catalogue_frame.h"
#include "app/screen/paid_courses/learn_widgets.h"
#include "app/screen/paid_test_series_list/test_widgets_cards.h"
#include "app/screen/profile/account_widgets.h"
#include "app/screen/review/review_rules.h"
#include "app/theme/app_color.h"
#include "app/theme/phone_palette.h"
#include "app/widget/kit/label.h"
#include "platform/async/timeout.h"
#include "platform/json/json.h"
#include "platform/navigation/navigator.h"

#include <QCoroSignal>
#include <QHBoxLayout>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QTextBoundaryFinder>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace {

// Each value is rounded on its own, so scaled parts need not add up to the scaled sum: at a scale
// of 1.1, 14, 22 and 10 give 15 + 24 + 11 = 50, while 46 gives 51.
int scaled(double value)
{
    return int(std::round(value * learnScale()));
}

// The banner and statusMessage both take their text from this one look, so the two cannot differ.
struct BannerLook {
    QString message;
    KitIcon icon;
    QColor accent;
    QColor background;
};

// The match is exact and case-sensitive: "pending", "Active" and an empty text all get the
// awaiting-approval look at the end.
BannerLook bannerLook(const QString &status)
{
    if (status == QLatin1String("active"))
        return { QStringLiteral("Your review has been approved and is now visible."), KitIcon(IconName::checkCircle),
            PhonePalette::success, PhonePalette::successTint };
    if (status == QLatin1String("rejected"))
        return { QStringLiteral("Your review was not approved by the moderator."), KitIcon(IconName::cancel),
            PhonePalette::error, PhonePalette::errorTint };
    return { QStringLiteral("Your review is awaiting moderator approval."), KitIcon(IconName::hourglassTop, true),
        PhonePalette::amber, PhonePalette::amberTint };
}

// The tinted strip with an icon and the message in the accent colour.
class StatusBanner : public QWidget
{
public:
    explicit StatusBanner(const BannerLook &look)
        : m_look(look)
    {
        setObjectName(QStringLiteral("reviewStatusBanner"));
        setAccessibleName(look.message);
        auto *row = new QHBoxLayout(this);
        // The icon is painted and not part of the layout, so the left margin reserves its room: 14
        // before it, 22 for it and 10 after it, each scaled separately to agree with paintEvent.
        row->setContentsMargins(scaled(14) + scaled(22) + scaled(10), scaled(12), scaled(14), scaled(12));
        m_label = new KitLabel(look.message, homeFont(600, look.accent, 13.5 * learnScale()));
        m_label->setMaxLines(3);
        row->addWidget(m_label, 1);
    }

protected:
    // The scrolling column sizes rows by their hint: the wrapped message needs its height for the width.
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        const QMargins margins = layout()->contentsMargins();
        const int text = m_label->heightForWidth(width() - margins.left() - margins.right());
        // heightForWidth gives -1 when the label has no such height. Setting a minimum can cause
        // another resize, so an unchanged height is skipped and the resizing comes to rest.
        if (text > 0 && text != m_label->minimumHeight()) {
            m_label->setMinimumHeight(text);
            setMinimumHeight(text + margins.top() + margins.bottom());
        }
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor border = m_look.accent;
        border.setAlphaF(0.3);
        QColor fill = m_look.background;
        if (AppColor::isDark(this)) {
            // In the dark theme the accent at 15 % replaces the fixed tint, so the page behind
            // shows through.
            fill = m_look.accent;
            fill.setAlphaF(0.15);
        }
        painter.setPen(QPen(border, 1));
        painter.setBrush(fill);
        // The half-pixel inset keeps the one-pixel outline whole; centred on the widget's edge,
        // half of it would be cut off.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
        const int icon = scaled(22);
        m_look.icon.paint(painter, QRectF(scaled(14), (height() - icon) / 2.0, icon, icon), icon, m_look.accent);
    }

private:
    BannerLook m_look;
    KitLabel *m_label;
};

} // namespace

WriteReviewScreen::WriteReviewScreen(qint64 refId, const QString &type, QWidget *parent)
    : QWidget(parent)
    , m_refId(refId)
    , m_type(type)
{
    setObjectName(QStringLiteral("writeReviewScreen"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *frame = new CatalogueFrame;
    outer->addWidget(frame);
    frame->setAppBar(new LearnAppBar(QStringLiteral("Your review"), QStringLiteral("Help other students decide")));

    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget;
    // Kept as a member because the status banner is inserted at its top later, when the answer
    // arrives.
    m_column = new QVBoxLayout(content);
    m_column->setContentsMargins(scaled(16), scaled(16), scaled(16), scaled(24));
    m_column->setSpacing(scaled(16));

    // The rating card.
    auto *card = new LearnCardBox(16);
    auto *cardColumn = new QVBoxLayout(card);
    cardColumn->setContentsMargins(scaled(16), scaled(18), scaled(16), scaled(18));
    cardColumn->setSpacing(scaled(12));
    auto *question = new KitLabel(QStringLiteral("How would you rate ") + _kind(type) + QStringLiteral("?"),
        homeFont(700, AppColor::textPrimaryColor(), 16 * learnScale()));
    question->setMaxLines(2);
    question->setAlignment(Qt::AlignHCenter);
    cardColumn->addWidget(question);
    m_stars = new StarPicker(0, [this](int rating) { setRating(rating); }, 42);
    cardColumn->addWidget(m_stars, 0, Qt::AlignHCenter);
    m_ratingWord = new KitLabel(QString(), homeFont(600, AppColor::textMutedColor(), 14 * learnScale()));
    m_ratingWord->setObjectName(QStringLiteral("ratingWord"));
    m_ratingWord->setAlignment(Qt::AlignHCenter);
    cardColumn->addWidget(m_ratingWord);
    // Fills the word for rating 0; it needs m_ratingWord, so it comes after the label is made.
    _refreshRatingWord();
    m_column->addWidget(card);

    // The review text and its counter.
    m_text = new QPlainTextEdit;
    m_text->setObjectName(QStringLiteral("reviewText"));
    m_text->setFrameShape(QFrame::NoFrame);
    m_text->setPlaceholderText(QStringLiteral("What did you like? What could be better?"));
    m_text->setAccessibleName(QStringLiteral("Your review"));
    // Tab goes on to "Submit review" instead of typing a tab character.
    m_text->setTabChangesFocus(true);
    // The field's height is bound to its text font: at least five lines and at most eight, plus 12
    // scaled pixels, after which the text scrolls inside it.
    const QFontMetrics metrics(accountInputText(this).font());
    m_text->setMinimumHeight(metrics.lineSpacing() * 5 + scaled(12));
    m_text->setMaximumHeight(metrics.lineSpacing() * 8 + scaled(12));
    auto *field = new AccountInputField(m_text, accountInput(this, QStringLiteral("What did you like? What could be better?")));
    m_counter = new KitLabel(QStringLiteral("0 characters"), homeFont(500, AppColor::textMutedColor(), 12 * learnScale()));
    m_counter->setObjectName(QStringLiteral("reviewCounter"));
    m_counter->setAlignment(Qt::AlignRight);
    connect(m_text, &QPlainTextEdit::textChanged, this, [this] {
        m_counter->setText(QString::number(perceivedLength(m_text->toPlainText())) + QStringLiteral(" characters"));
    });
    m_column->addWidget(new FormSection(KitIcon(IconName::rateReview), QStringLiteral("Your review"), { field, m_counter }));

    m_cta = new TestCta(
        QStringLiteral("Submit review"),
        [this] {
            // The task starts at once and goes on after this local handle is destroyed, so letting
            // it go out of scope does not cancel the sending.
            if (!m_submitting)
                auto submitting = _submit();
        },
        KitIcon(IconName::send), false, 50);
    m_cta->setObjectName(QStringLiteral("submitReview"));
    m_column->addWidget(m_cta);
    auto *note = new KitLabel(QStringLiteral("Reviews are checked by a moderator before they appear."),
        homeFont(500, AppColor::textMutedColor(), 12 * learnScale()));
    note->setMaxLines(2);
    note->setAlignment(Qt::AlignHCenter);
    m_column->addWidget(note);
    // Takes up the spare height of a tall window, so the cards stay together at the top.
    m_column->addStretch(1);
    scroll->setWidget(content);
    // setWidget turns the content's background filling on, so this has to come after it; otherwise
    // the content would cover the frame's own background.
    content->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    frame->setBody(scroll);

    // Comes last because the coroutine runs straight away up to its first wait, and its answer
    // needs the finished column.
    auto checking = _checkExistingReview();
}

// The order decides when several words match: "Test Book" is a test series, "EBook" a book, and
// "video" or an empty type falls through to a course.
QString WriteReviewScreen::_kind(const QString &type)
{
    const QString t = type.toLower();
    if (t.contains(QLatin1String("test")))
        return QStringLiteral("this test series");
    if (t.contains(QLatin1String("ebook")) || t.contains(QLatin1String("book")))
        return QStringLiteral("this book");
    return QStringLiteral("this course");
}

QString WriteReviewScreen::ratingWord(int rating)
{
    // The rating is the index: 0 is the prompt, 1 "Poor" and 5 "Excellent". The clamp keeps an
    // outside value within the six entries.
    static const QStringList words { "Tap a star to rate", "Poor", "Fair", "Good", "Very good", "Excellent" };
    return words[std::clamp(rating, 0, 5)];
}

QString WriteReviewScreen::statusMessage(const QString &status)
{
    return bannerLook(status).message;
}

// Counts what a reader sees as characters, not UTF-16 units: an "e" followed by a combining accent
// counts as one. The finder starts at 0 and stops at the end of each cluster, so "abc" gives 1, 2,
// 3 and then -1, a count of 3.
int WriteReviewScreen::perceivedLength(const QString &text)
{
    if (text.isEmpty())
        return 0;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

void WriteReviewScreen::setRating(int rating)
{
    m_rating = std::clamp(rating, 0, 5);
    // The picker draws the rating it was made with: a new one shows the new rating (the old one may be
    // handling the tap, so it goes later).
    auto *stars = new StarPicker(m_rating, [this](int chosen) { setRating(chosen); }, 42);
    if (QLayout *layout = m_stars->parentWidget()->layout()) {
        // replaceWidget hands back the old layout item, which the caller must free. Deleting the
        // item leaves the old picker itself alive, so it is hidden now and destroyed once control
        // is back in the event loop.
        delete layout->replaceWidget(m_stars, stars);
        m_stars->hide();
        m_stars->deleteLater();
        m_stars = stars;
    } else {
        // With no layout to put it in, the new picker is dropped and the old one stays, though
        // m_rating already holds the new value.
        delete stars;
    }
    _refreshRatingWord();
}

void WriteReviewScreen::_refreshRatingWord()
{
    m_ratingWord->setText(ratingWord(m_rating));
    m_ratingWord->setTextStyle(m_ratingWord->textStyle().withColor(
        m_rating > 0 ? QColor::fromRgba(0xFFE2A900) : AppColor::textMutedColor(this)));
}

QWidget *WriteReviewScreen::_buildStatusBanner(const QString &status)
{
    return new StatusBanner(bannerLook(status));
}

QCoro::Task<> WriteReviewScreen::_checkExistingReview()
{
    // Taken before the first wait: afterwards the form may be destroyed, and even reading a member
    // would then be invalid.
    QPointer<WriteReviewScreen> self(this);
    auto asking = ApiServices::getMyReviewStatus(m_refId, m_type);
    const std::optional<Json> answer = co_await std::move(asking);
    const MyReviewStatus mine = MyReviewStatus::fromAnswer(answer);
    // An answer that is not known changes nothing. A known one without a status still goes on, and
    // takes away a banner shown earlier.
    if (!self || !mine.known)
        co_return;
    const std::optional<QString> status = mine.status;
    m_existingStatus = status;
    if (m_banner) {
        m_banner->hide();
        m_banner->deleteLater();
    }
    if (status) {
        m_banner = _buildStatusBanner(*status);
        // Index 0 places the banner above the rating card; inserting it also makes the content its
        // parent, which then owns it.
        m_column->insertWidget(0, m_banner);
    }
}

bool WriteReviewScreen::_stillShown() const
{
    // Still open, even when another page covers it for a moment: a reply is acted on until the form
    // has been closed.
    Navigator *navigator = Navigator::instance();
    // With no navigator to ask, visibility stands in for being open.
    return navigator ? navigator->contains(this) : isVisible();
}

bool WriteReviewScreen::_onTop() const
{
    Navigator *navigator = Navigator::instance();
    QWidget *top = navigator ? navigator->currentPage() : nullptr;
    // The navigator's top page may be this form or a widget that contains it. Without a navigator
    // the answer is false, which the closing loop in _submit relies on.
    return top && (top == this || top->isAncestorOf(this));
}

void WriteReviewScreen::_snack(const QString &text, bool success)
{
    phoneSnack(text,
        { .background = success ? PhonePalette::success : PhonePalette::failure, .textColor = Qt::white,
            .duration = std::chrono::milliseconds(4000) });
}

void WriteReviewScreen::_setSubmitting(bool submitting)
{
    // The flag is what turns a second _submit away; the button's busy state goes with it, so both
    // change only here.
    m_submitting = submitting;
    m_cta->setCtaBusy(submitting);
}

QCoro::Task<> WriteReviewScreen::_submit()
{
    if (m_submitting)
        co_return;
    // 0 means that no star was chosen. The rating is checked before the text, so a form with
    // neither reports only the rating.
    if (m_rating == 0) {
        _snack(QStringLiteral("Please provide a rating"), false);
        co_return;
    }
    const QString text = m_text->toPlainText();
    if (text.isEmpty()) {
        _snack(QStringLiteral("Please write a review"), false);
        co_return;
    }
    QPointer<WriteReviewScreen> self(this);
    // Set before the request starts, so a tap during the wait finds the form busy. Every path that
    // keeps the form open for another try has to reset it.
    _setSubmitting(true);
    bool accepted = false;
    try {
        auto sending = ApiServices::submitReview(m_refId, m_type, m_rating, text);
        const EnvelopeReply reply = co_await std::move(sending);
        // A form closed during the request drops the reply: no snack appears over whatever page is
        // shown by then.
        if (!self || !_stillShown())
            co_return;
        // An unreadable body throws here and ends in the handler below, which frees the button
        // again.
        const ReviewRules::Submitted submitted = ReviewRules::readSubmitted(reply);
        const QString &message = submitted.message;
        accepted = submitted.accepted;
        if (accepted) {
            _snack(message.isEmpty() ? QStringLiteral("Review Submitted Successfully") : message, true);
        } else {
            // Only a refusal frees the button, with the rating and text left in place for another
            // try.
            _setSubmitting(false);
            _snack(message.isEmpty() ? QStringLiteral("Failed to submit review") : message, false);
        }
    } catch (const std::exception &error) {
        // The request can also fail after the form has gone, so the same check comes before any
        // member is used.
        if (self && _stillShown()) {
            _setSubmitting(false);
            _snack(QStringLiteral("Something went wrong: ") + QString::fromUtf8(error.what()), false);
        }
        co_return;
    }
    if (!accepted)
        co_return;
    // The form stays busy until it closes: a second tap meanwhile would file a second review.
    auto delayTask = delay(std::chrono::milliseconds(1500));
    // Leaves the success snack 1.5 seconds over the form before the page closes.
    co_await std::move(delayTask);
    // Covered by another page by then: it closes as soon as it is the top page again.
    while (self && _stillShown() && !_onTop()) {
        // Fetched anew on each round, since the wait below may outlast the navigator known before
        // it.
        Navigator *navigator = Navigator::instance();
        if (!navigator)
            co_return;
        // A route change need not bring this form to the top, so the loop tests everything again
        // after each one, and ends without closing anything if the form was closed meanwhile.
        auto routeChangedTask = qCoro(navigator, &Navigator::routeChanged);
        co_await std::move(routeChangedTask);
    }
    // The navigator exists here: without one _onTop is false, and a form still visible would have
    // returned inside the loop.
    if (self && _stillShown())
        Navigator::instance()->back(QVariant(true));
}
