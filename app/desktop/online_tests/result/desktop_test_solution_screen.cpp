/*
 * Builds the review page of one submitted test: a left column with score, filters and numbered
 * bubbles, the chosen question in the middle, and an analysis column on the right. The questions
 * come from a shared controller, and nothing is cached here except the language, the two filters
 * and the selected position. Each setter changes that state and then calls _rebuild, which builds
 * a new body from the record and swaps it in under the fixed page bar. The selected position
 * counts within the filtered list, so it has to be read together with the filters.
 */
#include "desktop_test_solution_screen.h"

#include "app/controller/test_details_controller.h"
#include "app/desktop/kit/desktop_bars.h"
#include "app/desktop/kit/desktop_card.h"
#include "app/desktop/kit/desktop_choosers.h"
#include "app/desktop/kit/desktop_theme.h"
#include "app/desktop/online_tests/desktop_html_view.h"
#include "app/desktop/online_tests/desktop_test_texts.h"
#include "app/desktop/online_tests/result/result_rank_rules.h"
#include "app/desktop/online_tests/result/result_widgets.h"
#include "app/desktop/online_tests/result/solution_record.h"
#include "app/desktop/policy/desktop_back.h"
#include "app/desktop/shell/components/desktop_screen_parts.h"
#include "app/widget/kit/body_slot.h"
#include "app/widget/kit/kit_icon.h"
#include "app/widget/kit/label.h"
#include "app/widget/kit/spinner.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QEasingCurve>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QAbstractItemView>
#include <QFontMetrics>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>

namespace {

// The subject chooser in the desktop look: the desktop style draws no combo box of its own, and the
// base style's is a grey bevel.
class SubjectBox : public QComboBox
{
public:
    SubjectBox() { setFixedHeight(40); }

protected:
    // Draws the whole closed box without calling the base class, so text, arrow and border all
    // have to be painted here. The popup list is a separate view, which is why its visibility is
    // checked as well: the border keeps its active colour while the list is open, even if the box
    // itself has lost focus.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool active = hasFocus() || view()->isVisible();
        painter.setPen(QPen(QColor::fromRgba(active ? DesktopColors::brand : DesktopColors::controlBorder), 1));
        painter.setBrush(Qt::white);
        // A 1 px pen is centred on the path, so insetting by half a pixel keeps the border inside
        // the widget and on whole pixels.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        const QFont font = DesktopText::body().font();
        // The right inset of 36 leaves room for the arrow, which starts 32 px from the right edge
        // and is 20 px wide. In a box 270 px wide the text gets x 12 to 234 and the arrow x 238 to
        // 258. Longer subjects are cut with an ellipsis.
        const QRect text = rect().adjusted(12, 0, -36, 0);
        painter.setFont(font);
        painter.setPen(QColor::fromRgba(DesktopColors::ink));
        painter.drawText(text, Qt::AlignVCenter | Qt::AlignLeft,
            QFontMetrics(font).elidedText(currentText(), Qt::ElideRight, text.width()));
        KitIcon(IconName::expandMore)
            .paint(painter, QRectF(width() - 32, (height() - 20) / 2.0, 20, 20), 20,
                QColor::fromRgba(DesktopColors::mutedText));
    }
};

// Status colours as ARGB with the alpha byte set, because they are read with QColor::fromRgba,
// which would make a value without it fully transparent. Green marks correct, red wrong and grey
// skipped; amber is used for the negative marks and the explanation icon.
constexpr QRgb kGreen = 0xFF12775A;
constexpr QRgb kRed = 0xFFBE2530;
constexpr QRgb kGrey = 0xFF5F667C;
constexpr QRgb kAmber = 0xFF995500;

// Replaces the alpha of the colour instead of scaling it, so a colour that is already translucent
// does not get fainter still. The argument is left unchanged.
QColor tint(const QColor &color, qreal alpha)
{
    QColor out = color;
    out.setAlphaF(alpha);
    return out;
}

KitDecoration cardDecoration()
{
    // The plain QColor constructor ignores alpha, so the six-digit border value comes out opaque
    // here.
    return KitDecoration { Qt::white, 16, QColor(0xE3E6EE), 1, DesktopShadows::soft() };
}

// A 46 × 46 numbered bubble in its question's status colour, brand-filled when shown. A bubble that
// becomes shown or stops being shown fills or empties over 160 ms.
class QuestionBubble : public QAbstractButton
{
public:
    // Starts from the look the question had before the rebuild, not from its new state. Bubbles
    // are created anew on each rebuild and can't remember that look themselves, so the caller
    // passes it as wasShown. With shown true and wasShown false the fill runs from 0 to 1; when
    // both are equal nothing is animated.
    QuestionBubble(int number, const QColor &color, bool shown, bool wasShown)
        : m_color(color)
        , m_shown(shown)
        , m_fill(wasShown ? 1 : 0)
    {
        setObjectName(QStringLiteral("questionBubble"));
        setText(QString::number(number));
        setAccessibleName(QStringLiteral("Question %1").arg(number));
        setFixedSize(46, 46);
        setCursor(Qt::PointingHandCursor);
        if (shown == wasShown)
            return;
        // The animation is a child of the bubble, so it is destroyed with it if another rebuild
        // replaces the bubble before the 160 ms are over. Otherwise DeleteWhenStopped removes it
        // at the end.
        auto *animation = new QVariantAnimation(this);
        animation->setDuration(160);
        animation->setEasingCurve(QEasingCurve::OutCubic);
        animation->setStartValue(m_fill);
        animation->setEndValue(shown ? 1.0 : 0.0);
        connect(animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
            m_fill = value.toReal();
            update();
        });
        animation->start(QAbstractAnimation::DeleteWhenStopped);
    }
    // Gives the final state at once, while fill() may still be on its way there.
    bool isShown() const { return m_shown; }
    // How far the brand fill has come in: 0 in the status tint, 1 filled.
    qreal fill() const { return m_fill; }

protected:
    // QAbstractButton paints nothing itself. Border, background and number are each blended by the
    // same m_fill, so the three change together and a half-filled bubble keeps a readable number.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The 1 px inset leaves room for the outer half of the 1.2 px pen, which would otherwise
        // be clipped at the widget's edge.
        const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
        const QColor brand = QColor::fromRgba(DesktopColors::brand);
        painter.setPen(m_fill >= 1 ? QPen(Qt::NoPen) : QPen(mixed(m_color, brand, m_fill), 1.2));
        painter.setBrush(mixed(tint(m_color, 0.12), brand, m_fill));
        painter.drawRoundedRect(box, 12, 12);
        QFont font = DesktopText::bodyStrong().font();
        painter.setFont(font);
        painter.setPen(mixed(m_color, Qt::white, m_fill));
        painter.drawText(box, Qt::AlignCenter, text());
    }

private:
    // Blends each channel linearly, alpha included, which lets the pale status tint turn into the
    // solid brand colour. A channel going from 0.2 to 1.0 at t = 0.25 becomes 0.4.
    // QColor::fromRgbF expects channels from 0 to 1, so t must stay within 0 and 1; an easing
    // curve that overshoots would break that.
    static QColor mixed(const QColor &from, const QColor &to, qreal t)
    {
        const auto mix = [t](float a, float b) { return a + (b - a) * float(t); };
        return QColor::fromRgbF(mix(from.redF(), to.redF()), mix(from.greenF(), to.greenF()),
            mix(from.blueF(), to.blueF()), mix(from.alphaF(), to.alphaF()));
    }

    QColor m_color;
    bool m_shown;
    qreal m_fill;
};

// A filter chip: yellow tint, brand border and bold brand text when selected.
QAbstractButton *filterChip(const QString &label, bool selected)
{
    auto *chip = new QToolButton;
    chip->setText(label);
    chip->setAccessibleName(label);
    chip->setCursor(Qt::PointingHandCursor);
    // Selection is a matter of style, fixed when the chip is made. A click changes the filter and
    // rebuilds the panel with new chips, so a checked state of the button's own would be a second
    // record of the same fact.
    chip->setCheckable(false);
    chip->setStyleSheet(selected
            ? QStringLiteral("QToolButton { background: #FDF6CC; border: 1.4px solid #31328F; border-radius: 16px; "
                             "color: #31328F; font-weight: 700; padding: 6px 9px; }")
            : QStringLiteral("QToolButton { background: white; border: 1px solid #E3E6EE; border-radius: 16px; "
                             "color: #3A4057; padding: 6px 9px; }"));
    return chip;
}

// Fill, border and value take their shade from the one colour passed in, at 8 %, 25 % and full
// strength. The box is returned without a parent, so the caller has to add it to a layout that
// will own it.
QWidget *miniMetric(IconName icon, const QString &value, const QString &label, const QColor &color)
{
    auto *box = new DesktopDecoratedBox(KitDecoration { tint(color, 0.08), 12, tint(color, 0.25), 1, {} });
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(2);
    column->addWidget(new ResultIconDisc(KitIcon(icon), color, 22, false));
    auto *valueLabel = new KitLabel(value, DesktopText::metric().withSize(20).withColor(color));
    valueLabel->setMaxLines(1);
    column->addWidget(valueLabel);
    column->addWidget(new KitLabel(label, DesktopText::small()));
    return box;
}

// The label takes the stretch, which pushes the value to the right edge, so the values of stacked
// rows line up there whatever their labels' lengths.
QWidget *analysisRow(IconName icon, const QString &label, const QString &value, const QColor &color)
{
    auto *row = new QWidget;
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 4, 0, 4);
    line->setSpacing(10);
    line->addWidget(new ResultIconDisc(KitIcon(icon), color, 32));
    line->addWidget(new KitLabel(label, DesktopText::body()), 1);
    line->addWidget(new KitLabel(value, DesktopText::bodyStrong().withColor(color)));
    return row;
}

// A small dot in a status colour.
class StatusDot : public QWidget
{
public:
    explicit StatusDot(const QColor &color)
        : m_color(color)
    {
        setFixedSize(10, 10);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_color);
        painter.drawEllipse(QRectF(rect()));
    }

private:
    QColor m_color;
};

// Gives a side column its fixed width and white background. With the left at 310 and the right at
// 330, the middle column takes what remains: 560 px of a 1200 px row. The child is reparented into
// the returned box.
QWidget *panel(QWidget *child, int width)
{
    auto *box = new DesktopDecoratedBox(KitDecoration { Qt::white, 0, {}, 0, {} });
    box->setFixedWidth(width);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(child);
    return box;
}

} // namespace

// The page bar and the body host are built once and stay; later rebuilds replace just what lies
// inside the host. The first _rebuild runs here so the screen has a body before any request is
// made, and it has to come after m_bodyHost and the controller are set, since it uses both.
DesktopTestSolutionScreen::DesktopTestSolutionScreen(qint64 testId, const QString &title, QWidget *parent)
    : QWidget(parent)
    , testId(testId)
    , title(title)
{
    setObjectName(QStringLiteral("desktopTestSolutionScreen"));
    setAccessibleName(title);
    m_solutionCtrl = sharedSolutionController();
    auto *content = new QWidget;
    auto *column = desktopPageColumn(content);
    m_languageSwitch = new DesktopSegmented({ QStringLiteral("English"), QStringLiteral("தமிழ்") }, 0);
    m_languageSwitch->setObjectName(QStringLiteral("solutionLanguage"));
    // The order of the two segments is the contract: index 1 is Tamil and anything else English.
    // setLanguage maps the same way back when it sets the switch.
    connect(m_languageSwitch, &DesktopSegmented::changed, this,
        [this](int index) { setLanguage(index == 1 ? QStringLiteral("tamil") : QStringLiteral("english")); });
    auto *refresh = new QToolButton;
    refresh->setObjectName(QStringLiteral("solutionRefresh"));
    refresh->setIcon(KitIcon(IconName::refresh).toQIcon(QColor::fromRgba(DesktopColors::ink), 20));
    refresh->setIconSize(QSize(20, 20));
    refresh->setFixedSize(40, 40);
    refresh->setAutoRaise(true);
    refresh->setCursor(Qt::PointingHandCursor);
    refresh->setToolTip(QStringLiteral("Refresh solutions"));
    refresh->setAccessibleName(QStringLiteral("Refresh solutions"));
    // The returned task is dropped on purpose: a QCoro task starts running when called and goes on
    // without its handle. _load therefore has to guard itself against the screen being closed
    // meanwhile.
    connect(refresh, &QToolButton::clicked, this, [this] { _load(); });
    auto *bar = new DesktopPageBar(title, QStringLiteral("Solutions"), { m_languageSwitch, refresh });
    connect(bar, &DesktopPageBar::back, this, [this] { desktopBack(this); });
    column->addWidget(bar);
    m_bodyHost = new QWidget;
    (new QVBoxLayout(m_bodyHost))->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_bodyHost, 1);
    desktopPageScope(this, content);
    // The controller is shared, so its record or loading flag can change without this screen
    // having asked. Passing this as the context ends the connection when the screen is destroyed.
    if (m_solutionCtrl)
        connect(m_solutionCtrl, &Controller::changed, this, [this] { _rebuild(); });
    _rebuild();
    // After the first frame: until then the record already held (normally this test's) shows.
    QTimer::singleShot(0, this, [this] { _load(); });
}

// Reduces the different spellings of an answer to one lower-case key, so a chosen and a correct
// answer can be compared. "B", "option_b" and "ans_b" all give "b". Missing, blank and "null"
// values give an empty key, which callers read as no answer.
QString DesktopTestSolutionScreen::_answerKey(const std::optional<QString> &value)
{
    const QString text = value.value_or(QString()).trimmed().toLower();
    if (text.isEmpty() || text == QLatin1String("null"))
        return {};
    // The exact forms must be tried before the scan below: in "ans_c" the scan would stop at the
    // "a" of the prefix and return the wrong letter.
    for (const QString &letter :
        { QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d") }) {
        if (text == letter || text == QStringLiteral("option_") + letter || text == QStringLiteral("ans_") + letter)
            return letter;
    }
    // Catches decorated forms, such as "(b)", by taking the first letter from a to d.
    for (const QChar c : text) {
        if (c >= QLatin1Char('a') && c <= QLatin1Char('d'))
            return QString(c);
    }
    // With no such letter the first character serves as the key, so "2" on both sides still
    // compares as equal.
    return text.left(1);
}

// Yields exactly Correct, Wrong or Skipped. These strings are also the chip labels, the values of
// m_statusFilter and what _statusColor tests, so a change to one has to be made in all of them. A
// question counts as answered only if it has a key and attend is true. The right answer is read
// from hindi_ans whichever language is shown; if that is empty, an answered question comes out as
// Wrong.
QString DesktopTestSolutionScreen::_questionStatus(const AllQuestionList &question)
{
    const QString chosen = _answerKey(question.user_selected_ans);
    if (chosen.isEmpty() || question.attend != true)
        return QStringLiteral("Skipped");
    return chosen == _answerKey(question.hindi_ans) ? QStringLiteral("Correct") : QStringLiteral("Wrong");
}

// A status outside the three known ones gets the brand colour.
QColor DesktopTestSolutionScreen::_statusColor(const QString &status)
{
    if (status == QLatin1String("Correct"))
        return QColor::fromRgba(kGreen);
    if (status == QLatin1String("Wrong"))
        return QColor::fromRgba(kRed);
    if (status == QLatin1String("Skipped"))
        return QColor::fromRgba(kGrey);
    return QColor::fromRgba(DesktopColors::brand);
}

// Accepts plain seconds, m:s or h:m:s. "95" and "1:35" both give 95, and "01:02:03" gives 3723. A
// part that isn't a number counts as 0, and text with any other number of parts, such as "12.5",
// gives 0 altogether.
int DesktopTestSolutionScreen::_questionSeconds(const AllQuestionList &question)
{
    const QString text = question.time_taken.value_or(QString()).trimmed();
    if (text.isEmpty() || text == QLatin1String("null"))
        return 0;
    bool whole = false;
    const int seconds = text.toInt(&whole);
    if (whole)
        return seconds;
    const QStringList parts = text.split(QLatin1Char(':'));
    QList<int> values;
    for (const QString &part : parts)
        values.append(part.trimmed().toInt());
    if (values.size() == 2)
        return values[0] * 60 + values[1];
    if (values.size() == 3)
        return values[0] * 3600 + values[1] * 60 + values[2];
    return 0;
}

double DesktopTestSolutionScreen::_markValue(const std::optional<QString> &text)
{
    bool ok = false;
    const double value = text.value_or(QString()).trimmed().toDouble(&ok);
    return ok && std::isfinite(value) ? value : 0;
}

// Uses the same formatter as the result screen's _fmt, so a mark reads the same on both screens.
QString DesktopTestSolutionScreen::_markText(double value)
{
    return ResultRank::formatNumber(value);
}

// Shows at most two units and drops the seconds once there are hours: 45 gives "45s", 95 gives "1m
// 35s" and 3725 gives "1h 2m". Zero and negative input give "0s".
QString DesktopTestSolutionScreen::_formatDuration(int seconds)
{
    if (seconds < 1)
        return QStringLiteral("0s");
    const int h = seconds / 3600;
    const int m = (seconds % 3600) / 60;
    const int s = seconds % 60;
    if (h > 0)
        return QStringLiteral("%1h %2m").arg(h).arg(m);
    if (m < 1)
        return QStringLiteral("%1s").arg(s);
    return QStringLiteral("%1m %2s").arg(m).arg(s);
}

// Collects the distinct names for the subject box, trimmed in the same way as _filteredQuestions
// trims them; if the two differed, a chosen subject would match nothing. Questions without a
// subject add no entry and are reached through All.
QStringList DesktopTestSolutionScreen::_subjects(const QList<AllQuestionList> &questions)
{
    QStringList subjects;
    for (const AllQuestionList &q : questions) {
        const QString subject = q.subject_name.value_or(QString()).trimmed();
        if (!subject.isEmpty() && !subjects.contains(subject))
            subjects.append(subject);
    }
    std::sort(subjects.begin(), subjects.end());
    return subjects;
}

QString DesktopTestSolutionScreen::_decodeEntities(const QString &text)
{
    return DesktopTestTexts::decodeInstructionHtml(text);
}

// Asks the controller each time instead of keeping a copy, so a rebuild after a refresh works on
// the new record. The test id goes along because the controller is shared.
QList<AllQuestionList> DesktopTestSolutionScreen::questions() const
{
    return solutionQuestionsFor(m_solutionCtrl, testId);
}

// Keeps the questions that pass both filters, in record order. m_selected, the bubble numbers and
// the shown question all refer to positions in this list. "All" switches a filter off.
QList<AllQuestionList> DesktopTestSolutionScreen::_filteredQuestions() const
{
    QList<AllQuestionList> filtered;
    for (const AllQuestionList &q : questions()) {
        if (m_subjectFilter != QLatin1String("All") && m_subjectFilter != q.subject_name.value_or(QString()).trimmed())
            continue;
        if (m_statusFilter != QLatin1String("All") && m_statusFilter != _questionStatus(q))
            continue;
        filtered.append(q);
    }
    return filtered;
}

// Sets the switch as well, so it stays in step when the language is changed from code and not by a
// click. The selection is left alone: the filtered list doesn't depend on the language, so the
// same question stays open.
void DesktopTestSolutionScreen::setLanguage(const QString &language)
{
    m_language = language;
    if (m_languageSwitch)
        m_languageSwitch->setSelectedIndex(language == QLatin1String("tamil") ? 1 : 0);
    _rebuild();
}

// The old position belonged to the old filtered list and would point to an unrelated question in
// the new one, so the selection returns to the first.
void DesktopTestSolutionScreen::setStatusFilter(const QString &filter)
{
    m_statusFilter = filter;
    m_selected = 0;
    _rebuild();
}

// An empty subject means no filter. The selection restarts for the same reason as in
// setStatusFilter.
void DesktopTestSolutionScreen::setSubjectFilter(const QString &subject)
{
    m_subjectFilter = subject.isEmpty() ? QStringLiteral("All") : subject;
    m_selected = 0;
    _rebuild();
}

void DesktopTestSolutionScreen::setSelectedPosition(int position)
{
    // The bubble shown so far empties while the new one fills.
    m_bubbleLeaving = m_selected;
    m_selected = position;
    _rebuild();
    m_bubbleLeaving = -1;
}

// Fetches the record and then shows it from the first question, since the new list may be shorter
// or different. Without a controller it goes straight on to the rebuild.
QCoro::Task<> DesktopTestSolutionScreen::_load()
{
    // The screen can be closed while the request is pending. The coroutine then resumes with a
    // dangling this, so no member may be touched after the co_await until self has been checked.
    QPointer<DesktopTestSolutionScreen> self(this);
    QPointer<SolutionController> controller = m_solutionCtrl;
    if (controller) {
        auto fetchTestSolutionResultTask = controller->fetchTestSolutionResult(testId);
        co_await std::move(fetchTestSolutionResultTask);
    }
    if (!self)
        co_return;
    m_selected = 0;
    _rebuild();
}

// Shared by two cases: no questions for the test at all, and filters that leave none. The
// stretches above and below keep the card centred vertically in whatever space the caller gives
// it.
QWidget *DesktopTestSolutionScreen::_emptyState(const QString &heading, const QString &message)
{
    auto *holder = new QWidget;
    auto *outer = new QVBoxLayout(holder);
    outer->addStretch();
    auto *card = new DesktopDecoratedBox(cardDecoration());
    card->setFixedWidth(460);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(28, 28, 28, 28);
    column->setSpacing(10);
    column->addWidget(new ResultIconDisc(KitIcon(IconName::factCheck), QColor::fromRgba(DesktopColors::brand), 56), 0,
        Qt::AlignHCenter);
    auto *titleLabel = new KitLabel(heading, DesktopText::cardTitle());
    titleLabel->setAlignment(Qt::AlignCenter);
    column->addWidget(titleLabel);
    auto *messageLabel = new KitLabel(message, DesktopText::body());
    messageLabel->setAlignment(Qt::AlignCenter);
    messageLabel->setMaxLines(3);
    column->addWidget(messageLabel);
    outer->addWidget(card, 0, Qt::AlignHCenter);
    outer->addStretch();
    return holder;
}

// Chooses one of three bodies: spinner, empty state or the three columns. Loading is tested first,
// so a refresh shows the spinner even if questions are already held. Widgets of the old body are
// not reused; anything that has to survive a rebuild must be kept in a member.
void DesktopTestSolutionScreen::_rebuild()
{
    QWidget *fresh = nullptr;
    const QList<AllQuestionList> all = questions();
    if (m_solutionCtrl && m_solutionCtrl->isLoading) {
        fresh = new QWidget;
        auto *column = new QVBoxLayout(fresh);
        column->addStretch();
        column->addWidget(new Spinner(QColor::fromRgba(DesktopColors::brand), 4, 36), 0, Qt::AlignHCenter);
        column->addStretch();
    } else if (all.isEmpty()) {
        fresh = _emptyState(QStringLiteral("Solutions not available"),
            QStringLiteral("The solution review will appear after the attempt data is available."));
    } else {
        const QList<AllQuestionList> filtered = _filteredQuestions();
        // The selection is clamped to the list: position 9 with four matches shows index 3. The
        // empty case is split off because std::clamp needs its upper bound not to be below the
        // lower one, and here it would be -1.
        const int shown = filtered.isEmpty() ? 0 : std::clamp(m_selected, 0, int(filtered.size()) - 1);
        fresh = new QWidget;
        auto *row = new QHBoxLayout(fresh);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        row->addWidget(panel(_leftPanel(all, filtered, shown), 310));
        // With no match the side columns stay, so the filters can still be changed from the left
        // one.
        if (filtered.isEmpty())
            row->addWidget(_emptyState(QStringLiteral("No questions match this filter"),
                               QStringLiteral("Try changing the subject or status filter.")),
                1);
        else
            row->addWidget(desktopColumnScroll(_questionReview(filtered.at(shown), shown)), 1);
        row->addWidget(panel(desktopColumnScroll(_rightPanel(all)), 330));
    }
    if (m_body)
        m_body->hide();
    m_body = swapLayoutChild(m_bodyHost, m_body, fresh);
}

// Takes both lists: the full one supplies the subjects and the total, the filtered one the
// bubbles. The position in shown is already clamped by _rebuild, so it matches a bubble whenever
// there is one.
QWidget *DesktopTestSolutionScreen::_leftPanel(
    const QList<AllQuestionList> &all, const QList<AllQuestionList> &filtered, int shown)
{
    const SolutionModel *record = solutionRecordFor(m_solutionCtrl, testId);
    std::optional<AttendDetail> detail;
    if (record && record->data)
        detail = record->data->attend_detail;
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(20, 20, 20, 12);
    column->setSpacing(12);
    column->addWidget(new KitLabel(QStringLiteral("Attempt Summary"), DesktopText::cardTitle()));
    auto *metrics = new QHBoxLayout;
    // The score is net of the negative marks: marks of 42.5 with a negative mark of 3.25 give
    // 39.25. If the record has no attempt detail, both tiles show 0.
    metrics->setSpacing(10);
    const QString net
        = detail ? _markText(_markValue(detail->marks) - _markValue(detail->negative_mark)) : QStringLiteral("0");
    metrics->addWidget(
        miniMetric(IconName::emojiEvents, net, QStringLiteral("Score"), QColor::fromRgba(DesktopColors::brand)));
    metrics->addWidget(
        miniMetric(IconName::checkCircle, QString::number(detail && detail->correct ? *detail->correct : 0),
            QStringLiteral("Correct"), QColor::fromRgba(kGreen)));
    column->addLayout(metrics);

    column->addWidget(new KitLabel(QStringLiteral("Subject"), DesktopText::label()));
    auto *subject = new SubjectBox;
    subject->setObjectName(QStringLiteral("solutionSubject"));
    subject->setAccessibleName(QStringLiteral("Subject"));
    subject->addItem(QStringLiteral("All"));
    subject->addItems(_subjects(all));
    // Set before the connection is made. The activated signal comes from a user's choice and not
    // from setCurrentText, so restoring the filter here can't start another rebuild.
    subject->setCurrentText(m_subjectFilter);
    // setSubjectFilter rebuilds the body, and this box is part of it. The zero timer lets the box
    // finish handling its own signal first, and the text is copied beforehand because the box may
    // be gone when the timer fires.
    connect(subject, &QComboBox::activated, this, [this, subject](int) {
        const QString chosen = subject->currentText();
        QTimer::singleShot(0, this, [this, chosen] { setSubjectFilter(chosen); });
    });
    column->addWidget(subject);

    auto *chips = new QHBoxLayout;
    chips->setSpacing(4);
    for (const QString &label :
        { QStringLiteral("All"), QStringLiteral("Correct"), QStringLiteral("Wrong"), QStringLiteral("Skipped") }) {
        auto *chip = filterChip(label, label == m_statusFilter);
        connect(chip, &QAbstractButton::clicked, this, [this, label] { setStatusFilter(label); });
        chips->addWidget(chip);
    }
    chips->addStretch();
    column->addLayout(chips);
    column->addWidget(new DesktopDivider);
    auto *heading = new QHBoxLayout;
    heading->addWidget(new KitLabel(QStringLiteral("Questions"), DesktopText::bodyStrong()), 1);
    auto *count = new KitLabel(QStringLiteral("%1/%2").arg(filtered.size()).arg(all.size()), DesktopText::small());
    count->setObjectName(QStringLiteral("solutionCount"));
    heading->addWidget(count);
    column->addLayout(heading);

    auto *grid = new QWidget;
    auto *gridLayout = new QGridLayout(grid);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    gridLayout->setSpacing(9);
    for (int i = 0; i < filtered.size(); ++i) {
        // During a move from position 2 to 5, bubble 2 gets wasShown true and shown false and
        // empties, while bubble 5 gets the opposite and fills. With no move under way wasShown
        // equals shown, so nothing animates.
        const bool wasShown = m_bubbleLeaving >= 0 ? i == m_bubbleLeaving : i == shown;
        auto *bubble = new QuestionBubble(i + 1, _statusColor(_questionStatus(filtered[i])), i == shown, wasShown);
        connect(bubble, &QAbstractButton::clicked, this, [this, i] { setSelectedPosition(i); });
        // Five bubbles to a row: index 7, numbered 8, lands in row 1, column 2. Five of 46 px with
        // four gaps of 9 px take 266 px, which fits the 270 px left between the panel's margins.
        gridLayout->addWidget(bubble, i / 5, i % 5);
    }
    // The division rounds up to the first unused row: 12 bubbles fill rows 0 to 2, and row 3 gets
    // the stretch. Together with the unused column 5 it takes up the spare space, so the bubbles
    // stay packed at the top left.
    gridLayout->setRowStretch(int((filtered.size() + 4) / 5), 1);
    gridLayout->setColumnStretch(5, 1);
    column->addWidget(desktopColumnScroll(grid), 1);
    return content;
}

// Questions, options and explanations all go through here, so they share decoding, line height and
// colours and differ in pixel size. Empty text is shown as "-", which keeps an option without text
// visible as a row.
QWidget *DesktopTestSolutionScreen::_htmlBlock(const QString &text, int pixelSize)
{
    // Pictures of a question or an explanation come through the shared view's image loading.
    auto *view = new DesktopHtmlView(QStringLiteral("<div style=\"line-height: 150%;\">")
            + _decodeEntities(text.isEmpty() ? QStringLiteral("-") : text) + QStringLiteral("</div>"),
        QStringLiteral("body { color: #1B1F2E; } p { margin: 0; }"));
    QFont font = DesktopText::body().font();
    font.setPixelSize(pixelSize);
    view->document()->setDefaultFont(font);
    // The fixed vertical policy holds the view to the height of its size hint, so it isn't
    // stretched by the column around it.
    view->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return view;
}

// Correct is tested before chosen, so a right choice appears once, in green. After a wrong choice
// two tiles are marked: the chosen one in red and the right one in green. An empty answer key
// equals none of the letters, so it marks no tile.
QWidget *DesktopTestSolutionScreen::_optionTile(const QString &letter, const QString &text, const AllQuestionList &q)
{
    const bool correct = letter == _answerKey(q.hindi_ans);
    const bool chosen = letter == _answerKey(q.user_selected_ans);
    QColor accent = QColor(0xE3E6EE);
    QColor fill = Qt::white;
    qreal border = 1;
    KitIcon icon(IconName::radioButtonUnchecked);
    QColor iconColor = QColor::fromRgba(kGrey);
    if (correct) {
        accent = QColor::fromRgba(kGreen);
        fill = tint(accent, 0.09);
        border = 1.4;
        icon = KitIcon(IconName::checkCircle, true);
        iconColor = accent;
    } else if (chosen) {
        accent = QColor::fromRgba(kRed);
        fill = tint(accent, 0.08);
        border = 1.4;
        icon = KitIcon(IconName::cancel, true);
        iconColor = accent;
    }
    auto *tile = new DesktopDecoratedBox(KitDecoration { fill, 12, accent, border, {} });
    tile->setObjectName(correct ? QStringLiteral("optionCorrect")
                                : (chosen ? QStringLiteral("optionChosen") : QStringLiteral("option")));
    auto *row = new QHBoxLayout(tile);
    row->setContentsMargins(12, 10, 14, 10);
    row->setSpacing(12);
    const QColor letterColor = correct || chosen ? accent : QColor::fromRgba(kGrey);
    auto *letterBox = new DesktopDecoratedBox(KitDecoration { tint(letterColor, 0.12), 10, {}, 0, {} });
    letterBox->setFixedSize(34, 34);
    auto *letterLayout = new QVBoxLayout(letterBox);
    letterLayout->setContentsMargins(0, 0, 0, 0);
    auto *letterLabel = new KitLabel(letter.toUpper(), DesktopText::bodyStrong().withColor(letterColor));
    letterLabel->setAlignment(Qt::AlignCenter);
    letterLayout->addWidget(letterLabel);
    row->addWidget(letterBox, 0, Qt::AlignTop);
    row->addWidget(_htmlBlock(text, 15), 1);
    row->addWidget(new ResultIconDisc(icon, iconColor, 22, false), 0, Qt::AlignVCenter);
    return tile;
}

// Builds the middle column for one question. The position is used for the heading alone, which
// therefore shows the same number as the bubble in the filtered grid.
QWidget *DesktopTestSolutionScreen::_questionReview(const AllQuestionList &q, int shown)
{
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(24, 20, 24, 24);
    column->setSpacing(16);

    auto *card = new DesktopDecoratedBox(cardDecoration());
    card->setObjectName(QStringLiteral("solutionQuestionCard"));
    auto *cardColumn = new QVBoxLayout(card);
    cardColumn->setContentsMargins(22, 20, 22, 22);
    cardColumn->setSpacing(14);
    auto *meta = new QHBoxLayout;
    meta->setSpacing(10);
    const QString status = _questionStatus(q);
    const QColor color = _statusColor(status);
    auto *badge = new DesktopDecoratedBox(KitDecoration { tint(color, 0.12), 12, tint(color, 0.35), 1, {} });
    auto *badgeLayout = new QHBoxLayout(badge);
    badgeLayout->setContentsMargins(10, 3, 10, 3);
    badgeLayout->addWidget(new KitLabel(status, DesktopText::small().withColor(color).withWeight(700)));
    meta->addWidget(badge);
    QString subject = q.subject_name.value_or(QString()).trimmed();
    if (subject.isEmpty())
        subject = QStringLiteral("General");
    auto *subjectLabel = new KitLabel(subject, DesktopText::small());
    subjectLabel->setMaxLines(1);
    meta->addWidget(subjectLabel, 1);
    meta->addWidget(new ResultIconDisc(KitIcon(IconName::timer), QColor::fromRgba(kGrey), 18, false));
    meta->addWidget(new KitLabel(_formatDuration(_questionSeconds(q)), DesktopText::small()));
    cardColumn->addLayout(meta);
    cardColumn->addWidget(
        new KitLabel(QStringLiteral("Question %1").arg(shown + 1), DesktopText::cardTitle().withSize(18)));
    const QString english = q.question_english.value_or(QString()).trimmed();
    const QString tamil = q.question_hindi.value_or(QString()).trimmed();
    // The question falls back to the other language when the chosen one is blank. The fields named
    // hindi supply the text shown as Tamil.
    const QString questionText = m_language == QLatin1String("tamil") ? (tamil.isEmpty() ? english : tamil)
                                                                      : (english.isEmpty() ? tamil : english);
    cardColumn->addWidget(_htmlBlock(questionText, 17));
    // Option A decides for all four, so the options of a question are never mixed from both field
    // sets. English is used if it is selected and English option A has text; in every other case
    // the four hindi fields are shown.
    const bool useEnglish
        = m_language == QLatin1String("english") && !q.option_english_a.value_or(QString()).trimmed().isEmpty();
    const std::optional<QString> options[]
        = { useEnglish ? q.option_english_a : q.option_hindi_a, useEnglish ? q.option_english_b : q.option_hindi_b,
              useEnglish ? q.option_english_c : q.option_hindi_c, useEnglish ? q.option_english_d : q.option_hindi_d };
    static const char *const letters[] = { "a", "b", "c", "d" };
    for (int i = 0; i < 4; ++i)
        cardColumn->addWidget(_optionTile(QString::fromLatin1(letters[i]), options[i].value_or(QString()), q));
    column->addWidget(card);

    auto *explanation = new DesktopDecoratedBox(cardDecoration());
    auto *explanationColumn = new QVBoxLayout(explanation);
    explanationColumn->setContentsMargins(22, 18, 22, 20);
    explanationColumn->setSpacing(10);
    auto *head = new QHBoxLayout;
    head->setSpacing(8);
    head->addWidget(new ResultIconDisc(KitIcon(IconName::lightbulb), QColor::fromRgba(kAmber), 22, false));
    head->addWidget(new KitLabel(QStringLiteral("Explanation"), DesktopText::cardTitle()), 1);
    explanationColumn->addLayout(head);
    // The explanation exists in one version, so it doesn't follow the language switch. The trimmed
    // text serves for the blank test and the untrimmed text is displayed.
    const QString text = q.explanation.value_or(QString());
    if (text.trimmed().isEmpty()) {
        auto *none
            = new KitLabel(QStringLiteral("No explanation available for this question."), DesktopText::body());
        none->setMaxLines(2);
        explanationColumn->addWidget(none);
    } else {
        explanationColumn->addWidget(_htmlBlock(text, 15));
    }
    column->addWidget(explanation);
    column->addStretch();
    return content;
}

// Works on the full list, so the figures don't change with the filters. Totals recorded with the
// attempt take precedence, and those counted from the questions stand in where a value is missing.
QWidget *DesktopTestSolutionScreen::_rightPanel(const QList<AllQuestionList> &all)
{
    const SolutionModel *record = solutionRecordFor(m_solutionCtrl, testId);
    std::optional<AttendDetail> detail;
    if (record && record->data)
        detail = record->data->attend_detail;
    int answered = 0, wrong = 0, skipped = 0, seconds = 0;
    for (const AllQuestionList &q : all) {
        // Answered needs just an answer key, whereas Skipped comes from _questionStatus, which
        // also looks at attend. The two counts therefore follow different tests.
        if (!_answerKey(q.user_selected_ans).isEmpty())
            ++answered;
        const QString status = _questionStatus(q);
        wrong += status == QLatin1String("Wrong");
        skipped += status == QLatin1String("Skipped");
        seconds += _questionSeconds(q);
    }
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(6);
    column->addWidget(new KitLabel(QStringLiteral("Analysis"), DesktopText::cardTitle()));
    // Falls back separately for each figure, so a record that holds one total but lacks another
    // still shows the one it has.
    auto number
        = [](const std::optional<qint64> &value, int fallback) { return QString::number(value ? *value : fallback); };
    column->addWidget(analysisRow(IconName::checkCircle, QStringLiteral("Answered"),
        number(detail ? detail->total_attend_question : std::nullopt, answered), QColor::fromRgba(kGreen)));
    column->addWidget(analysisRow(IconName::radioButtonUnchecked, QStringLiteral("Skipped"),
        number(detail ? detail->total_not_answer_question : std::nullopt, skipped), QColor::fromRgba(kGrey)));
    column->addWidget(analysisRow(IconName::cancel, QStringLiteral("Wrong"),
        number(detail ? detail->in_correct : std::nullopt, wrong), QColor::fromRgba(kRed)));
    // Negative marks have no counted substitute, so without attempt detail the row shows the text
    // for 0.
    column->addWidget(analysisRow(IconName::removeCircle, QStringLiteral("Negative"),
        _markText(detail ? _markValue(detail->negative_mark) : 0), QColor::fromRgba(kAmber)));
    column->addWidget(analysisRow(IconName::schedule, QStringLiteral("Total time"),
        _formatDuration(detail && detail->attend_time ? int(*detail->attend_time) : seconds),
        QColor::fromRgba(DesktopColors::brand)));
    column->addSpacing(12);
    column->addWidget(new KitLabel(QStringLiteral("Question Time"), DesktopText::cardTitle()));
    // Lists the first 12 questions at most, numbered by their place in the full list. With 30
    // questions the line below reads "+18 more questions"; with exactly 12 it is left out.
    for (int i = 0; i < qMin<qsizetype>(12, all.size()); ++i) {
        auto *line = new QHBoxLayout;
        line->setSpacing(10);
        line->addWidget(new StatusDot(_statusColor(_questionStatus(all[i]))));
        line->addWidget(new KitLabel(QStringLiteral("Question %1").arg(i + 1), DesktopText::body()), 1);
        line->addWidget(new KitLabel(_formatDuration(_questionSeconds(all[i])), DesktopText::bodyStrong()));
        column->addLayout(line);
    }
    if (all.size() > 12)
        column->addWidget(
            new KitLabel(QStringLiteral("+%1 more questions").arg(all.size() - 12), DesktopText::small()));
    column->addStretch();
    return content;
}
