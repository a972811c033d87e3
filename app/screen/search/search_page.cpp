/*
 * Runs the search page: a lasting search box above an area that is thrown away and built again
 * whenever the page's state changes. Typing, Return, focus moves and chip taps set the flags and
 * the history, then call _rebuild, which shows recent terms above a spinner, a prompt, a failure
 * or the hits. The query goes to the registered FilterController, whose changed signal brings
 * another rebuild. Recent terms are kept in Preferences and read again before each addition or
 * removal, and m_history is the copy that gets drawn.
 */
#include "app/screen/search/search_page.h"

#include "app/controller/homecontroller/searchcontroller.h"
#include "app/screen/common/home_icons.h"
#include "app/screen/common/home_style.h"
#include "app/screen/common/phone_pages.h"
#include "app/screen/common/phone_routes.h"
#include "app/screen/common/phone_parts.h"
#include "app/screen/paid_courses/learn_widgets.h"
#include "app/screen/paid_courses/learn_widgets_catalogue.h"
#include "app/screen/profile/account_list_widgets.h"
#include "app/screen/profile/account_widgets.h"
#include "app/theme/app_color.h"
#include "app/theme/home_scale.h"
#include "app/widget/kit/kit_icon.h"
#include "app/widget/kit/label.h"
#include "app/widget/kit/spinner.h"
#include "app/widget/kit/tap_area.h"
#include "app/widget/kit/wrap_layout.h"
#include "app/widget/load_failed_state.h"
#include "platform/state/controller_registry.h"
#include "platform/storage/preferences.h"

#include <QEvent>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScopedValueRollback>
#include <QPainter>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Rounds to the nearest pixel instead of cutting: 12.5 at a scale of 1.1 is 13.75 and becomes 14,
// not 13.
int px(double value)
{
    return int(std::lround(value));
}

QString textOf(const std::optional<QString> &value)
{
    return value.value_or(QString());
}

// A box with a border and rounded corners on the surface colour.
class Rounded : public QWidget
{
public:
    // The radius is used as given, so callers pass it already multiplied by the home scale.
    explicit Rounded(double radius, QWidget *parent = nullptr)
        : QWidget(parent)
        , m_radius(radius)
    { }

protected:
    // The colours are asked for at each paint, so a repaint after a theme change picks up the new
    // ones.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(AppColor::borderColor(this), 1));
        painter.setBrush(AppColor::surfaceColor(this));
        // A 1-pixel pen is centred on its path, so the half-pixel inset keeps the whole line
        // inside the widget. A box 100 wide is stroked from 0.5 to 99.5; without the inset the
        // outer half of the border would be clipped.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), m_radius, m_radius);
    }

private:
    double m_radius;
};

// The pixmap is drawn once, in the given colour and at the context's pixel ratio, so a new colour
// needs a new widget. A null context means a ratio of 1.0.
QWidget *iconWidget(const KitIcon &icon, int side, const QColor &color, const QWidget *context)
{
    auto *label = new QLabel;
    label->setTextFormat(Qt::PlainText);
    label->setPixmap(icon.pixmap(side, color, context ? context->devicePixelRatioF() : 1.0));
    label->setFixedSize(side, side);
    // Presses fall through to the parent, so a tap on the icon inside a chip still reaches the
    // TapArea around it.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

} // namespace

namespace SearchHistory {

// Moves a known term to the front instead of storing it twice: [a, b, c] with " b " gives [b, a,
// c].
QStringList withTerm(const QStringList &history, const QString &term)
{
    const QString trimmed = term.trimmed();
    if (trimmed.isEmpty())
        return history;
    QStringList list = history;
    // Removing one match is enough because the list holds no repeats. The comparison is
    // case-sensitive, so "Bank" and "bank" are two terms.
    list.removeOne(trimmed);
    list.prepend(trimmed);
    // The loop also shortens a stored list that is over the limit by more than one; the oldest
    // terms, at the end, go first.
    while (list.size() > limit)
        list.removeLast();
    return list;
}

// The term is compared as it stands, without trimming, which suits terms that withTerm trimmed
// before storing. A term that is not in the list leaves it unchanged.
QStringList withoutTerm(const QStringList &history, const QString &term)
{
    QStringList list = history;
    list.removeOne(term);
    return list;
}

QStringList read()
{
    return Preferences::instance().getStringList(key).value_or(QStringList());
}

} // namespace SearchHistory

// A purchase outranks both prices, and an offer price outranks the normal one whenever it is a
// number. Price "1,499" with no offer gives the rupee text for 1499; the same price with offer "0"
// gives "Free".
QString searchPriceText(
    const std::optional<QString> &price, const std::optional<QString> &offerPrice, const std::optional<bool> &purchased)
{
    if (purchased.value_or(false))
        return QStringLiteral("Enrolled");
    // Returns no value for absent or unreadable text, which lets the caller tell "no price" from a
    // price of 0.
    const auto amountOf = [](const std::optional<QString> &text) -> std::optional<double> {
        if (!text)
            return std::nullopt;
        QString plain = *text;
        plain.remove(QLatin1Char(','));
        bool ok = false;
        const double value = plain.trimmed().toDouble(&ok);
        return ok && std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
    };
    // Falls from offer to price to 0, so two unreadable prices end as "Free".
    const double amount = amountOf(offerPrice).value_or(amountOf(price).value_or(0));
    if (amount > 0)
        return LearnPriceLine::rupees(QString::number(std::llround(amount)));
    return QStringLiteral("Free");
}

QString searchResultCaption(qsizetype count)
{
    return QString::number(count) + (count == 1 ? QStringLiteral(" result") : QStringLiteral(" results"));
}

SearchPage::SearchPage(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("SearchPage"));
    ControllerRegistry &registry = ControllerRegistry::instance();
    // The page also works without a controller: m_filter stays null, terms are still recorded, and
    // a search ends in the "No results found" card.
    m_filter = registry.isRegistered<FilterController>() ? registry.find<FilterController>() : nullptr;
    if (m_filter)
        connect(m_filter, &Controller::changed, this, [this] { _rebuild(); });

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new LearnAppBar(QStringLiteral("Search"), QStringLiteral("Courses and test series")));
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("searchList"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    auto *content = new QWidget;
    auto *list = new QVBoxLayout(content);
    const double s = HomeScale::of(this);
    list->setContentsMargins(px(14 * s), px(14 * s), px(14 * s), px(20 * s));
    list->setSpacing(px(12 * s));
    // Creates m_field and m_clear, which the handlers and the result rows use, so it has to come
    // before the first rebuild.
    list->addWidget(_searchBox());
    // Only this holder is emptied by _rebuild. The search box stays outside it, so the field keeps
    // its focus and cursor while the results change under it.
    auto *dynamic = new QWidget;
    m_dynamic = new QVBoxLayout(dynamic);
    m_dynamic->setContentsMargins(0, 0, 0, 0);
    m_dynamic->setSpacing(px(12 * s));
    list->addWidget(dynamic);
    list->addStretch(1);
    scroll->setWidget(content);
    // QScrollArea::setWidget switches the content's background filling on, so it is switched off
    // after that call. Otherwise the content would cover the colour painted by paintEvent.
    content->setAutoFillBackground(false);
    column->addWidget(scroll, 1);

    // Comes last because it ends in _rebuild, which needs both the field and m_dynamic.
    _loadHistory();
}

void SearchPage::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), AppColor::screenBackground(this));
}

QWidget *SearchPage::_searchBox()
{
    const double s = HomeScale::of(this);
    auto *box = new Rounded(14 * s);
    box->setObjectName(QStringLiteral("searchBox"));
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(px(12 * s), px(4 * s), px(6 * s), px(4 * s));
    row->setSpacing(px(8 * s));
    row->addWidget(iconWidget(KitIcon(IconName::search), px(20 * s), AppColor::textMutedColor(this), this));
    m_field = new QLineEdit;
    m_field->setObjectName(QStringLiteral("searchField"));
    m_field->setAccessibleName(QStringLiteral("Search for courses or tests"));
    m_field->setPlaceholderText(QStringLiteral("Search for courses or tests"));
    m_field->setFrame(false);
    m_field->setFont(homeFont(500, AppColor::textPrimaryColor(this), 14 * s).font());
    m_field->setMinimumHeight(px(40 * s));
    PhoneParts::themedStyleSheet(m_field, [this] {
        return QStringLiteral("QLineEdit{background:transparent;border:none;color:%1;}")
            .arg(AppColor::textPrimaryColor(this).name());
    });
    // Focus moves of the field reach the page through this filter; QLineEdit has no signal for
    // gaining focus.
    m_field->installEventFilter(this);
    // Any change but the page's own acts as typing: a reader sets the text without typing it.
    connect(m_field, &QLineEdit::textChanged, this, [this](const QString &text) {
        if (!m_settingText)
            _onTextEdited(text);
    });
    // Return searches at any length, so it is the way to look for a one- or two-character term,
    // which typing alone does not search.
    connect(m_field, &QLineEdit::returnPressed, this, [this] { _doSearch(m_field->text()); });
    row->addWidget(m_field, 1);
    m_clear = new QToolButton;
    m_clear->setObjectName(QStringLiteral("searchClear"));
    m_clear->setAccessibleName(QStringLiteral("Clear"));
    m_clear->setToolTip(QStringLiteral("Clear"));
    m_clear->setAutoRaise(true);
    m_clear->setCursor(Qt::PointingHandCursor);
    m_clear->setIcon(KitIcon(IconName::close).toQIcon(AppColor::textSecondaryColor(this), px(18 * s)));
    m_clear->setIconSize(QSize(px(18 * s), px(18 * s)));
    m_clear->hide();
    connect(m_clear, &QToolButton::clicked, this, [this] { _clearField(); });
    row->addWidget(m_clear);
    return box;
}

// Shows the recent terms while the empty field has the focus. The event is only observed and then
// passed on, so the field still handles its own focus change.
bool SearchPage::eventFilter(QObject *watched, QEvent *event)
{
    // The window losing or regaining the focus (another window, the window closing) changes nothing:
    // a rebuild then would run while the window is taken down.
    if (watched == m_field && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)
        && static_cast<QFocusEvent *>(event)->reason() != Qt::ActiveWindowFocusReason) {
        // Losing the focus gives false whatever the text is; gaining it gives true only for an
        // empty field.
        const bool recent = event->type() == QEvent::FocusIn && m_field->text().isEmpty();
        // Rebuilding only on a real change spares the widgets below when, for example, a filled
        // field gains the focus.
        if (recent != m_showRecent) {
            m_showRecent = recent;
            _rebuild();
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Handles changes that the page did not make itself. m_searched is left alone, so once a search
// has been made, shortening the text to "ab" keeps the result area instead of bringing back the
// opening prompt.
void SearchPage::_onTextEdited(const QString &text)
{
    m_clear->setVisible(!text.isEmpty());
    m_showRecent = text.isEmpty() ? m_field->hasFocus() : false;
    // Needed for short text, where no search follows; from three characters on, _doSearch rebuilds
    // again with its own flags.
    _rebuild();
    // Every change from the third character searches (blanks count as typed).
    if (text.size() >= 3)
        _doSearch(text);
}

// Takes the page back to its opening state without touching the stored history.
void SearchPage::_clearField()
{
    {
        // With the flag set, textChanged does not run _onTextEdited. The rollback restores the old
        // value at the end of the block, so later typing is heard again.
        const QScopedValueRollback<bool> own(m_settingText, true);
        m_field->clear();
    }
    m_clear->hide();
    // Hides the last hits even though the controller may still hold them, because _results checks
    // this flag before it reads them.
    m_searched = false;
    m_showRecent = m_field->hasFocus();
    _rebuild();
}

// The common path for typing, Return and chip taps; blank text changes nothing. Each call records
// its term, so typing "bank" stores "ban" and then "bank".
void SearchPage::_doSearch(const QString &text)
{
    const QString term = text.trimmed();
    if (term.isEmpty())
        return;
    m_searched = true;
    m_showRecent = false;
    _rebuild();
    // The term is stored before the request starts, so it is remembered even when the search
    // fails.
    _addToHistory(term);
    if (m_filter)
        m_filter->fetchSearchFilter(term);
}

void SearchPage::_loadHistory()
{
    m_history = SearchHistory::read();
    _rebuild();
}

// Starts from the stored list instead of m_history, so terms written since the last read are kept.
void SearchPage::_addToHistory(const QString &term)
{
    // A blank term would leave the list unchanged, so the write and the rebuild are skipped.
    if (term.trimmed().isEmpty())
        return;
    const QStringList list = SearchHistory::withTerm(SearchHistory::read(), term);
    Preferences::instance().setStringList(SearchHistory::key, list);
    m_history = list;
    _rebuild();
}

// Runs from a button inside the area that it rebuilds, which works because _rebuild defers the
// deletion of the old widgets.
void SearchPage::_removeFromHistory(const QString &term)
{
    const QStringList list = SearchHistory::withoutTerm(SearchHistory::read(), term);
    Preferences::instance().setStringList(SearchHistory::key, list);
    m_history = list;
    _rebuild();
}

// Removing the key is enough: read() turns a missing entry into an empty list.
void SearchPage::_clearHistory()
{
    Preferences::instance().remove(SearchHistory::key);
    m_history.clear();
    _rebuild();
}

// Replaces everything below the search box with widgets made from the present flags, history and
// controller state. Nothing in this area may hold state of its own, since it is lost here.
void SearchPage::_rebuild()
{
    if (!m_dynamic)
        return;
    // takeAt hands over the layout item but not its widget, so the two are disposed of separately.
    // Spacing items have no widget.
    while (QLayoutItem *item = m_dynamic->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            // The old widget lives until the event loop runs again, so it is hidden at once to
            // keep it from showing beside its successor.
            widget->hide();
            // The call may come from a click on this very widget, such as a chip's remove button;
            // deleting it directly would destroy the sender inside its own handler.
            widget->deleteLater();
        }
        delete item;
    }
    // Before the first search the recent terms stay visible even while "ab" is being typed;
    // afterwards they appear only for a focused, empty field.
    if (!m_history.isEmpty() && (m_showRecent || !m_searched))
        m_dynamic->addWidget(_recentSection());
    m_dynamic->addWidget(_results());
}

QWidget *SearchPage::_recentSection()
{
    const double s = HomeScale::of(this);
    auto *section = new QWidget;
    section->setObjectName(QStringLiteral("recentSearches"));
    auto *column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(px(8 * s));
    // The callback checks this pointer, so a click that arrives after the page is gone does
    // nothing.
    QPointer<SearchPage> self(this);
    column->addWidget(new SectionHeader(QStringLiteral("Recent searches"), QStringLiteral("Clear all"), [self] {
        if (self)
            self->_clearHistory();
    }));
    QList<QWidget *> chips;
    for (const QString &term : m_history)
        chips.append(_recentChip(term));
    column->addWidget(KitWrapLayout::wrapping(chips, px(8 * s)));
    return section;
}

// Builds a chip with two separate targets: the TapArea searches for the term, and the button
// beside it forgets it.
QWidget *SearchPage::_recentChip(const QString &term)
{
    const double s = HomeScale::of(this);
    QPointer<SearchPage> self(this);
    auto *chip = new Rounded(16 * s);
    chip->setObjectName(QStringLiteral("recentChip"));
    chip->setAccessibleName(term);
    auto *row = new QHBoxLayout(chip);
    row->setContentsMargins(px(10 * s), px(5 * s), px(6 * s), px(5 * s));
    row->setSpacing(px(6 * s));
    // The lambda owns a copy of the term. It must last through _doSearch, whose rebuild discards
    // this chip while the tap is still being handled.
    auto *tap = new TapArea([self, term] {
        if (!self)
            return;
        {
            // Keeps setText from counting as typing, so the term is searched once, by the call
            // below, even when it is shorter than three characters.
            const QScopedValueRollback<bool> own(self->m_settingText, true);
            self->m_field->setText(term);
        }
        // _onTextEdited was skipped, so the clear button has to be shown here.
        self->m_clear->setVisible(true);
        self->_doSearch(term);
    });
    tap->setObjectName(QStringLiteral("recentChipTerm"));
    tap->setAccessibleName(term);
    auto *line = new QHBoxLayout(tap);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(px(6 * s));
    line->addWidget(iconWidget(homeGlyph(HomeGlyph::history), px(16 * s), AppColor::textMutedColor(this), this));
    auto *label = new KitLabel(term, homeFont(500, AppColor::textPrimaryColor(this), 12.5 * s));
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    line->addWidget(label);
    row->addWidget(tap);
    auto *remove = new QToolButton;
    remove->setObjectName(QStringLiteral("recentChipRemove"));
    remove->setAccessibleName(QStringLiteral("Remove ") + term);
    remove->setAutoRaise(true);
    remove->setCursor(Qt::PointingHandCursor);
    remove->setIcon(KitIcon(IconName::close).toQIcon(AppColor::textMutedColor(this), px(14 * s)));
    remove->setIconSize(QSize(px(14 * s), px(14 * s)));
    connect(remove, &QToolButton::clicked, this, [self, term] {
        if (self)
            self->_removeFromHistory(term);
    });
    row->addWidget(remove);
    return chip;
}

// Picks one state, and the order of the checks decides which: loading, not yet searched, failed,
// nothing found, hits. Moving the hits up would show old results during a new request or after a
// failure.
QWidget *SearchPage::_results()
{
    const double s = HomeScale::of(this);
    // Comes before the m_searched check, so a request that is still running shows its spinner even
    // after the field was cleared.
    if (m_filter && m_filter->isLoading) {
        auto *holder = new QWidget;
        holder->setObjectName(QStringLiteral("searchLoading"));
        auto *line = new QHBoxLayout(holder);
        line->setContentsMargins(0, px(24 * s), 0, 0);
        line->addWidget(new Spinner(LearnColors::navyAction, 3, px(32 * s)), 0, Qt::AlignHCenter);
        return holder;
    }
    if (!m_searched)
        return new LearnEmptyCard(KitIcon(IconName::search), QStringLiteral("Search for courses"),
            QStringLiteral("Type a course or test series name to find it."));
    // A failed search is said as such, never as "No results found" (nor as the hits of an earlier query).
    if (m_filter && m_filter->searchFailure) {
        QPointer<SearchPage> self(this);
        // Copied now, so a retry repeats the controller's term and not whatever the field holds by
        // then. It calls the controller directly and leaves the history alone.
        const QString term = m_filter->searchedTerm;
        return new LoadFailedState(QStringLiteral("Could not search"), *m_filter->searchFailure, afterClick(this, [self, term] {
            if (self && self->m_filter)
                self->m_filter->fetchSearchFilter(term);
        }));
    }
    // With no controller both lists are empty, which leads to the same card as a search without
    // hits.
    const QList<VideoCourse> videos = m_filter ? m_filter->videoPackageResults : QList<VideoCourse>();
    const QList<SearchModel> tests = m_filter ? m_filter->testPackageResults : QList<SearchModel>();
    if (videos.isEmpty() && tests.isEmpty())
        return new LearnEmptyCard(homeGlyph(HomeGlyph::searchOff), QStringLiteral("No results found"),
            QStringLiteral("Try other words, for example the exam name."));
    auto *hits = new QWidget;
    hits->setObjectName(QStringLiteral("searchResults"));
    auto *column = new QVBoxLayout(hits);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(px(8 * s));
    if (!videos.isEmpty()) {
        column->addWidget(new SectionHeader(QStringLiteral("Video courses"), searchResultCaption(videos.size())));
        for (const VideoCourse &hit : videos)
            column->addWidget(_videoRow(hit));
    }
    if (!tests.isEmpty()) {
        // The extra gap parts the two groups, so it is left out when the test series stand alone.
        if (!videos.isEmpty())
            column->addSpacing(px(6 * s));
        column->addWidget(new SectionHeader(QStringLiteral("Test series"), searchResultCaption(tests.size())));
        for (const SearchModel &hit : tests)
            column->addWidget(_testRow(hit));
    }
    return hits;
}

// Puts the rating and the joined facts on one line, for example "24 videos · Enrolled" after the
// stars.
QWidget *SearchPage::_meta(const QStringList &parts, const QString &rating, qint64 reviews)
{
    const double s = HomeScale::of(this);
    auto *meta = new QWidget;
    auto *row = new QHBoxLayout(meta);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(new LearnRating(rating, int(reviews)));
    // The gap is added only when there is a rating text, so an unrated hit has no empty space
    // before its facts.
    if (LearnRating::ratingText(rating))
        row->addSpacing(px(6 * s));
    auto *line = new KitLabel(parts.join(QStringLiteral(" · ")), homeFont(500, AppColor::textSecondaryColor(this), 11.5 * s));
    line->setObjectName(QStringLiteral("searchMeta"));
    // Ignored lets the layout make the label narrower than its text, so a long line cannot widen
    // the row beyond the page.
    line->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(line, 1);
    return meta;
}

// Missing fields become empty texts or zeros, so an incomplete hit still gets a row and can be
// opened.
QWidget *SearchPage::_videoRow(const VideoCourse &hit)
{
    QStringList parts;
    // A count above 0 proves that the optional holds a value, which makes the dereference below
    // valid. A count of 0 is left out of the line.
    if (hit.total_assign_video.value_or(0) > 0)
        parts.append(QString::number(*hit.total_assign_video) + QStringLiteral(" videos"));
    parts.append(searchPriceText(hit.price, hit.offer_price, hit.purchase_or_not));
    PackageDetailsInputs details;
    details.id = hit.id.value_or(0);
    details.title = textOf(hit.title);
    details.image = textOf(hit.image);
    details.price = textOf(hit.price);
    details.offerPrice = textOf(hit.offer_price);
    details.desc = textOf(hit.desc);
    details.videoCount = hit.total_assign_video.value_or(0);
    details.pdfCount = hit.total_pdf;
    details.purchased = hit.purchase_or_not.value_or(false);
    details.purchaseRestricted = hit.purchase_restricted;
    details.restrictionMessage = hit.purchase_restriction_message;
    // The arguments are made now and captured by value, because the hit belongs to a list local to
    // _results that is gone when the row is tapped.
    const QVariantMap a = details.toArguments();
    auto *row = new SearchResultRow(textOf(hit.image), textOf(hit.title), m_field->text(),
        _meta(parts, textOf(hit.avg_rating), hit.total_review.value_or(0)),
        [a] { PhonePages::pushRoute(QStringLiteral("DetailsCourses"), a); });
    row->setObjectName(QStringLiteral("searchVideoRow"));
    row->setAccessibleName(textOf(hit.title));
    return row;
}

// Looks like a video row, but opening it passes on only the id, with 0 for a missing one, and none
// of the hit's texts or prices.
QWidget *SearchPage::_testRow(const SearchModel &hit)
{
    QStringList parts;
    if (hit.total_assign_test.value_or(0) > 0)
        parts.append(QString::number(*hit.total_assign_test) + QStringLiteral(" tests"));
    parts.append(searchPriceText(hit.price, hit.offer_price, hit.purchase_or_not));
    const qint64 id = hit.id.value_or(0);
    auto *row = new SearchResultRow(textOf(hit.image), textOf(hit.title), m_field->text(),
        _meta(parts, textOf(hit.avg_rating), hit.total_review.value_or(0)), [id] {
            PhonePages::pushRoute(QStringLiteral("TestSeriesDetails"), TestSeriesDetailsArguments { id, std::nullopt, false }.toArguments());
        });
    row->setObjectName(QStringLiteral("searchTestRow"));
    row->setAccessibleName(textOf(hit.title));
    return row;
}
