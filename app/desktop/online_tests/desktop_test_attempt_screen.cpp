#include "desktop_test_attempt_screen.h"

#include "app/controller/homecontroller/usercontroller.h"
#include "app/desktop/kit/desktop_bars.h"
#include "app/desktop/kit/desktop_buttons.h"
#include "app/desktop/kit/desktop_card.h"
#include "app/desktop/kit/desktop_dialog.h"
#include "app/desktop/kit/desktop_indicators.h"
#include "app/desktop/kit/desktop_net_image.h"
#include "app/desktop/kit/desktop_style.h"
#include "app/desktop/kit/desktop_theme.h"
#include "app/desktop/online_tests/desktop_attempt_scoring.h"
#include "app/desktop/online_tests/desktop_html_view.h"
#include "app/desktop/online_tests/desktop_test_texts.h"
#include "app/desktop/online_tests/result/desktop_test_result_screen.h"
#include "app/desktop/shell/components/desktop_screen_parts.h"
#include "app/desktop/shell/components/purchase_routing.h"
#include "app/restapi/api_services.h"
#include "app/restapi/replies/reply_rules.h"
#include "app/restapi/test_submit_model_series_service.h"
#include "app/widget/kit/body_slot.h"
#include "app/widget/kit/kit_icon.h"
#include "app/widget/kit/kit_label.h"
#include "app/widget/kit/spinner.h"
#include "app/widget/notices.h"
#include "platform/async/clock.h"
#include "platform/async/timeout.h"
#include "platform/state/controller_registry.h"
#include "platform/state/navigator.h"
#include "platform/state/scaffold_messenger.h"

#include <QCoroTimer>
#include <QDebug>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

// A white bar of the given height across the screen, its row inset 24 px on both sides.
QWidget *whiteBar(int height, int spacing, QHBoxLayout **row)
{
    auto *bar = new QWidget;
    bar->setFixedHeight(height);
    bar->setAutoFillBackground(true);
    QPalette palette = bar->palette();
    palette.setColor(QPalette::Window, Qt::white);
    bar->setPalette(palette);
    *row = new QHBoxLayout(bar);
    (*row)->setContentsMargins(24, 0, 24, 0);
    (*row)->setSpacing(spacing);
    return bar;
}

const QRgb kAnswered = 0xFF12775A;
const QRgb kNotAnswered = 0xFFBE2530;
const QRgb kMarked = 0xFF7A4BC2;
const QRgb kMarkedDot = 0xFF3DDC97;
const QRgb kNotVisited = 0xFFE7E9F0;
const QRgb kNotVisitedText = 0xFF5F667C;
const QRgb kReviewAmber = 0xFFB7791F;

std::function<void(const QString &, const QString &)> &noticePresenter()
{
    static std::function<void(const QString &, const QString &)> presenter;
    return presenter;
}

std::optional<Profile> currentProfile()
{
    if (!ControllerRegistry::instance().isRegistered<UserController>())
        return std::nullopt;
    return ControllerRegistry::instance().find<UserController>()->userProfile.value();
}

QString trimmedOr(const std::optional<QString> &text)
{
    return text.value_or(QString()).trimmed();
}

QString htmlCss(qreal size)
{
    return QStringLiteral("body { margin: 0; color: #1B1F2E; font-size: %1px; line-height: 150%; } p { margin: 0; }")
        .arg(size);
}

// The question or option text as shown: "-" for nothing, else the decoded HTML.
QWidget *htmlBlock(const QString &text, qreal size)
{
    const QString shown
        = text.trimmed().isEmpty() ? QStringLiteral("-") : DesktopTestTexts::decodeInstructionHtml(text);
    auto *view = new DesktopHtmlView(shown, htmlCss(size));
    QFont font = DesktopText::body().font();
    font.setPixelSize(int(std::round(size)));
    view->document()->setDefaultFont(font);
    return view;
}

// A small square of a palette state, with a count or a number in it.
class PaletteBox : public QAbstractButton
{
public:
    PaletteBox(_PaletteState state, const QString &text, int side, bool current)
        : m_state(state)
        , m_side(side)
        , m_current(current)
    {
        setText(text);
        setFixedSize(side, side);
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(text);
    }

    static QColor fill(_PaletteState state)
    {
        switch (state) {
        case _PaletteState::answered:
            return QColor::fromRgba(kAnswered);
        case _PaletteState::notAnswered:
            return QColor::fromRgba(kNotAnswered);
        case _PaletteState::marked:
        case _PaletteState::answeredMarked:
            return QColor::fromRgba(kMarked);
        case _PaletteState::notVisited:
            break;
        }
        return QColor::fromRgba(kNotVisited);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
        painter.setPen(m_current ? QPen(QColor::fromRgba(DesktopColors::accentYellow), 3) : Qt::NoPen);
        painter.setBrush(fill(m_state));
        painter.drawRoundedRect(box, 8, 8);
        if (m_state == _PaletteState::answeredMarked) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor::fromRgba(kMarkedDot));
            const qreal dot = std::max(6, m_side / 6);
            painter.drawEllipse(QRectF(box.right() - dot - 3, box.bottom() - dot - 3, dot, dot));
        }
        QFont font = DesktopText::label().font();
        font.setPixelSize(m_side >= 30 ? 13 : 11);
        font.setWeight(QFont::DemiBold);
        painter.setFont(font);
        painter.setPen(m_state == _PaletteState::notVisited ? QColor::fromRgba(kNotVisitedText) : QColor(Qt::white));
        painter.drawText(box, Qt::AlignCenter, text());
    }

private:
    _PaletteState m_state;
    int m_side;
    bool m_current;
};

// A row of the top bar's gradient.
class GradientBar : public QWidget
{
protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        QLinearGradient gradient(rect().topLeft(), rect().topRight());
        gradient.setColorAt(0, QColor::fromRgba(DesktopColors::brandDeep));
        gradient.setColorAt(1, QColor::fromRgba(DesktopColors::brand));
        painter.fillRect(rect(), gradient);
    }
};

// A rounded box in one colour (the timer chip, the language choices, the tiles of the dialog).
class FilledBox : public QWidget
{
public:
    FilledBox(const QColor &fill, qreal radius, const QColor &border = QColor())
        : m_fill(fill)
        , m_radius(radius)
        , m_border(border)
    { }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(m_border.isValid() ? QPen(m_border, 1) : Qt::NoPen);
        painter.setBrush(m_fill);
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), m_radius, m_radius);
    }

private:
    QColor m_fill;
    qreal m_radius;
    QColor m_border;
};

// A clickable option row: letter in a circle and the option's text.
class OptionRow : public QWidget
{
public:
    OptionRow(const QString &letter, const QString &text, bool chosen, std::function<void()> onClick)
        : m_chosen(chosen)
        , m_onClick(std::move(onClick))
    {
        setObjectName(QStringLiteral("attemptOption_") + letter);
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(QStringLiteral("Option ") + letter.toUpper());
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(14, 12, 14, 12);
        row->setSpacing(14);
        auto *circle = new QLabel(letter.toUpper());
        circle->setFixedSize(32, 32);
        circle->setAlignment(Qt::AlignCenter);
        circle->setStyleSheet(chosen ? QStringLiteral("QLabel { background: #31328F; color: white; border-radius: 16px;"
                                                      " font-weight: 600; }")
                                     : QStringLiteral("QLabel { background: white; color: #31328F; border-radius: 16px;"
                                                      " border: 1.5px solid #CDD2DE; font-weight: 600; }"));
        row->addWidget(circle, 0, Qt::AlignTop);
        QWidget *html = htmlBlock(text, 15.5);
        html->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(html, 1);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(
            QPen(QColor::fromRgba(m_chosen ? DesktopColors::brand : DesktopColors::hairline), m_chosen ? 2 : 1));
        painter.setBrush(m_chosen ? QColor::fromRgba(DesktopColors::brandTint) : QColor(Qt::white));
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 12, 12);
    }
    void mouseReleaseEvent(QMouseEvent *) override
    {
        if (m_onClick)
            m_onClick();
    }

private:
    bool m_chosen;
    std::function<void()> m_onClick;
};

QPushButton *button(const QString &text, const DesktopButtonStyle &style, const QString &name, const KitIcon &icon = {})
{
    QPushButton *made = DesktopButtons::make(text, style);
    made->setObjectName(name);
    made->setAccessibleName(text);
    if (!icon.isNull())
        made->setIcon(icon.toQIcon(style.resolved().foreground, 18));
    return made;
}

DesktopButtonStyle outlined()
{
    return DesktopButtonStyle::themed(DesktopButtonKind::outlined);
}

DesktopButtonStyle filled()
{
    return DesktopButtonStyle::themed(DesktopButtonKind::filled);
}

} // namespace

void DesktopTestAttemptScreen::setNoticePresenter(std::function<void(const QString &, const QString &)> presenter)
{
    noticePresenter() = std::move(presenter);
}

DesktopTestAttemptScreen::DesktopTestAttemptScreen(
    const TestSeries &test, const QString &title, bool practice, QWidget *parent)
    : QWidget(parent)
    , test(test)
    , title(title)
    , practice(practice)
{
    setObjectName(QStringLiteral("desktopTestAttemptScreen"));
    setAccessibleName(test.title.value_or(title));
    _questionStartedAt = Clock::instance().now();
    _startedAt = _questionStartedAt;
    const qint64 minutes = test.time.value_or(0);
    if (minutes >= 1)
        _durationSeconds = minutes * 60;

    auto *content = new QWidget;
    m_column = desktopPageColumn(content);
    m_body = new QWidget;
    m_column->addWidget(m_body, 1);
    desktopPageScope(this, content);
    _rebuild();
    _loadQuestions();
}

DesktopTestAttemptScreen::~DesktopTestAttemptScreen()
{
    if (_clock)
        _clock->stop();
    if (_retryTimer)
        _retryTimer->stop();
}

void DesktopTestAttemptScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_started)
        return;
    m_started = true;
    // Going back (the key or the gesture) asks first; only the screen's own ways out close it.
    if (Navigator *navigator = Navigator::instance()) {
        QPointer<DesktopTestAttemptScreen> self(this);
        navigator->setBackGuard(this, [self] {
            if (!self || self->m_leaving)
                return true;
            if (!self->m_dialog)
                self->_confirmLeave();
            return false;
        });
    }
}

void DesktopTestAttemptScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_overlay)
        m_overlay->setGeometry(rect());
    // The palette column and the compact sizes follow the width.
    const int wide = width() >= 1200 + 48 ? 1 : 0;
    if (m_wide != wide) {
        m_wide = wide;
        if (!_loading)
            _rebuild();
    }
}

bool DesktopTestAttemptScreen::_shown() const
{
    Navigator *navigator = Navigator::instance();
    return !m_leaving && navigator && navigator->contains(this);
}

void DesktopTestAttemptScreen::_close(const QVariant &result)
{
    if (_clock)
        _clock->stop();
    if (_retryTimer)
        _retryTimer->stop();
    Navigator *navigator = Navigator::instance();
    if (!navigator || !navigator->contains(this))
        return;
    m_leaving = true;
    if (!navigator->isDialogOpen())
        navigator->back(result);
}

// ---- Derived values ----

std::optional<QuestionData> DesktopTestAttemptScreen::_current() const
{
    if (_questions.isEmpty())
        return std::nullopt;
    return _questions.at(std::clamp(_index, 0, int(_questions.size()) - 1));
}

qint64 DesktopTestAttemptScreen::_timeLeft() const
{
    if (!_durationSeconds)
        return 0;
    // A deadline against the wall clock: a stalled loop or a sleeping PC adds no time.
    const qint64 left = Clock::instance().now().msecsTo(_startedAt.addSecs(*_durationSeconds)) / 1000;
    return std::max<qint64>(0, left);
}

qint64 DesktopTestAttemptScreen::_elapsedSeconds() const
{
    qint64 elapsed = std::max<qint64>(0, _startedAt.msecsTo(Clock::instance().now()) / 1000);
    if (_durationSeconds)
        elapsed = std::min(elapsed, *_durationSeconds);
    return elapsed;
}

qint64 DesktopTestAttemptScreen::_currentQuestionSeconds() const
{
    const std::optional<QuestionData> current = _current();
    qint64 banked = 0;
    if (current && current->id)
        banked = _questionSeconds.value(*current->id).value_or(0);
    return banked + std::max<qint64>(0, _questionStartedAt.msecsTo(Clock::instance().now()) / 1000);
}

double DesktopTestAttemptScreen::_defaultMark() const
{
    const double mark = test.per_question_mark.value_or(0);
    return mark > 0 ? mark : 1;
}

double DesktopTestAttemptScreen::_negativeMark() const
{
    return DesktopTestTexts::numberIn(test.negative_mark).value_or(0);
}

QString DesktopTestAttemptScreen::_userKey() const
{
    return DesktopAttemptDraft::userKeyFor(currentProfile());
}

DesktopTestAttemptScreen::Legend DesktopTestAttemptScreen::_legend() const
{
    Legend legend;
    int markedAnswered = 0;
    for (const qint64 id : _marked.ids()) {
        if (_answers.contains(id))
            ++markedAnswered;
    }
    legend.answered = int(_answers.size()) - markedAnswered;
    legend.answeredMarked = markedAnswered;
    legend.marked = int(_marked.size()) - markedAnswered;
    for (const qint64 id : _visited.ids()) {
        if (!_answers.contains(id) && !_marked.contains(id))
            ++legend.notAnswered;
    }
    AttemptIdSet seen = _visited;
    for (const auto &entry : _answers.entries())
        seen.insert(entry.first);
    for (const qint64 id : _marked.ids())
        seen.insert(id);
    legend.notVisited = std::clamp(int(_questions.size() - seen.size()), 0, int(_questions.size()));
    return legend;
}

_PaletteState DesktopTestAttemptScreen::_paletteState(int position) const
{
    if (position < 0 || position >= _questions.size() || !_questions.at(position).id)
        return _PaletteState::notVisited;
    const qint64 id = *_questions.at(position).id;
    const bool answered = _answers.contains(id);
    const bool marked = _marked.contains(id);
    if (marked)
        return answered ? _PaletteState::answeredMarked : _PaletteState::marked;
    if (answered)
        return _PaletteState::answered;
    return _visited.contains(id) ? _PaletteState::notAnswered : _PaletteState::notVisited;
}

QString DesktopTestAttemptScreen::_questionText(const QuestionData &question) const
{
    const QString english = trimmedOr(question.question_english);
    const QString second = trimmedOr(question.question_hindi);
    if (_language == QLatin1String("tamil"))
        return second.isEmpty() ? english : second;
    return english.isEmpty() ? second : english;
}

QStringList DesktopTestAttemptScreen::_options(const QuestionData &question) const
{
    // Option a alone decides the language of all four.
    if (_language == QLatin1String("english") && !trimmedOr(question.option_english_a).isEmpty())
        return { question.option_english_a.value_or(QString()), question.option_english_b.value_or(QString()),
            question.option_english_c.value_or(QString()), question.option_english_d.value_or(QString()) };
    return { question.option_hindi_a.value_or(QString()), question.option_hindi_b.value_or(QString()),
        question.option_hindi_c.value_or(QString()), question.option_hindi_d.value_or(QString()) };
}

QStringList DesktopTestAttemptScreen::_subjects() const
{
    QStringList subjects;
    for (const QuestionData &question : _questions) {
        const QString subject = question.subject_name.value_or(QString());
        if (!subject.trimmed().isEmpty() && !subjects.contains(subject))
            subjects.append(subject);
    }
    return subjects;
}

// ---- Loading, restoring, the clock ----

QCoro::Task<> DesktopTestAttemptScreen::_loadQuestions()
{
    QPointer<DesktopTestAttemptScreen> self(this);
    const std::optional<Profile> profile = currentProfile();
    QList<QuestionData> loaded;
    try {
        auto request
            = ApiServices::getQuestionListData(_testId(), profile ? profile->name.value_or(QString()) : QString(),
                profile ? profile->email.value_or(QString()) : QString(),
                profile ? profile->mobile.value_or(QString()) : QString());
        const EnvelopeReply reply = co_await std::move(request);
        const Json &body = reply.decodeBody();
        const bool listed = ReplyRules::statusCodeIs200(body) && body.contains("data") && body.at("data").is_array();
        if (listed) {
            for (const Json &item : body.at("data"))
                loaded.append(QuestionData::fromJson(item));
        } else {
            errorToast(ReplyRules::messageTextOr(body, QStringLiteral("Unable to load test")));
        }
    } catch (const std::exception &error) {
        // A failed load leaves the attempt empty: no clock, and the draft is not touched.
        loaded.clear();
        errorToast(QStringLiteral("Unable to load questions: ") + QString::fromUtf8(error.what()));
    }
    if (!self || !self->_shown())
        co_return;
    _questions = loaded;
    _loading = false;
    _questionStartedAt = Clock::instance().now();
    if (const std::optional<QuestionData> current = _current(); current && current->id)
        _visited.insert(*current->id);
    _rebuild();
    if (!_questions.isEmpty())
        co_await _restoreOrStart();
}

QCoro::Task<> DesktopTestAttemptScreen::_restoreOrStart()
{
    QPointer<DesktopTestAttemptScreen> self(this);
    const QString key = _userKey();
    std::optional<DesktopAttemptDraft> draft = co_await DesktopAttemptDraft::load(key, _testId(), practice);
    if (!self || !self->_shown())
        co_return;
    AttemptIdSet ids;
    for (const QuestionData &question : _questions) {
        if (question.id)
            ids.insert(*question.id);
    }
    if (draft && !ids.isEmpty()) {
        int restored = 0;
        for (const auto &entry : draft->answers.entries()) {
            if (ids.contains(entry.first))
                ++restored;
        }
        const bool expiredAndTimed = draft->isExpired(Clock::instance().now()) && _durationSeconds.has_value();
        bool restore = true;
        if (!expiredAndTimed && practice) {
            auto *text
                = kitLabel(QStringLiteral("You answered %1 of %2 questions in an unfinished practice attempt on this PC.")
                            .arg(restored)
                            .arg(_questions.size()),
                    DesktopTheme::dialogContent(), 4);
            text->setFixedWidth(400);
            QPushButton *again
                = button(QStringLiteral("Start again"), outlined(), QStringLiteral("practiceStartAgain"));
            QPushButton *resume = button(QStringLiteral("Continue"), filled(), QStringLiteral("practiceContinue"));
            QWidget *dialog = _dialogPanel(QStringLiteral("Continue your practice?"), text, { again, resume });
            connect(
                again, &QPushButton::clicked, dialog, [dialog] { Navigator::instance()->closeDialog(dialog, false); });
            connect(
                resume, &QPushButton::clicked, dialog, [dialog] { Navigator::instance()->closeDialog(dialog, true); });
            const QVariant answer = co_await _ask(dialog);
            if (!self || !self->_shown())
                co_return;
            // Closed without an answer: keep the work.
            restore = !answer.isValid() || answer.toBool();
        }
        if (restore) {
            _startedAt = draft->startedAt;
            _answers = {};
            for (const auto &[id, letter] : draft->answers.entries()) {
                if (ids.contains(id))
                    _answers.insert(id, letter);
            }
            _marked = {};
            for (const qint64 id : draft->marked.ids()) {
                if (ids.contains(id))
                    _marked.insert(id);
            }
            _visited = {};
            for (const qint64 id : draft->visited.ids()) {
                if (ids.contains(id))
                    _visited.insert(id);
            }
            _questionSeconds = {};
            for (const auto &[id, seconds] : draft->questionSeconds.entries()) {
                if (ids.contains(id))
                    _questionSeconds.insert(id, seconds);
            }
            _index = std::clamp(draft->index, 0, int(_questions.size()) - 1);
            _language = draft->language;
            _questionStartedAt = Clock::instance().now();
            _rebuild();
            if (expiredAndTimed) {
                _expiredWhileClosed = true;
                _onTimeUp();
                co_return;
            }
            if (!practice)
                _notice(QStringLiteral("Attempt restored"),
                    QStringLiteral("Your %1 saved answers are back. The timer kept running while the app was closed.")
                        .arg(restored));
            _startClock();
            co_return;
        }
        co_await DesktopAttemptDraft::remove(key, _testId(), practice);
        if (!self || !self->_shown())
            co_return;
        // A fresh attempt: nothing of the old one stays.
        _answers = {};
        _marked = {};
        _visited = {};
        _questionSeconds = {};
        _index = 0;
        if (const std::optional<QuestionData> current = _current(); current && current->id)
            _visited.insert(*current->id);
    }
    _startedAt = Clock::instance().now();
    _questionStartedAt = _startedAt;
    _rebuild();
    _startClock();
    co_await _saveDraft();
}

void DesktopTestAttemptScreen::_startClock()
{
    if (_clock)
        _clock->stop();
    else {
        _clock = Clock::instance().createTimer(this);
        connect(_clock, &ClockTimer::timeout, this, [this] { _tick(); });
    }
    _clock->start(std::chrono::seconds(1), true);
}

void DesktopTestAttemptScreen::_tick()
{
    if (!_shown() || _timeUp)
        return;
    ++_ticks;
    if (_ticks % saveEveryTicks == 0)
        _saveDraft();
    if (_durationSeconds) {
        const qint64 left = _timeLeft();
        if (left <= 0) {
            _onTimeUp();
            return;
        }
        if (!_fiveMinuteNoticeShown && left <= 300 && *_durationSeconds > 300) {
            _fiveMinuteNoticeShown = true;
            _notice(QStringLiteral("5 minutes left"),
                QStringLiteral("The test submits automatically when the time is up."));
        } else if (!_oneMinuteNoticeShown && left <= 60 && *_durationSeconds > 60) {
            _oneMinuteNoticeShown = true;
            _notice(QStringLiteral("1 minute left"), QStringLiteral("Your answers will be submitted automatically."));
        }
    }
    _refreshClockTexts();
}

void DesktopTestAttemptScreen::_refreshClockTexts()
{
    const bool red = _durationSeconds && _timeLeft() <= 300;
    if (m_timerChip && m_timerChip->property("red").toBool() != red) {
        _rebuild();
        return;
    }
    if (m_timerText && _durationSeconds)
        m_timerText->setText(DesktopTestTexts::formatTime(_timeLeft()));
    if (m_questionClock)
        m_questionClock->setText(
            DesktopTestTexts::formatTime(_currentQuestionSeconds()) + QStringLiteral(" on this question"));
}

void DesktopTestAttemptScreen::_onTimeUp()
{
    if (_timeUp)
        return;
    _timeUp = true;
    if (_clock)
        _clock->stop();
    // A question the student was asked (leave, submit) no longer applies.
    if (m_dialog && !_submitting)
        Navigator::instance()->closeDialog(m_dialog);
    _rebuild();
    _submit(true);
}

void DesktopTestAttemptScreen::_notice(const QString &title, const QString &text)
{
    if (noticePresenter()) {
        noticePresenter()(title, text);
        return;
    }
    ScaffoldMessenger *messenger = scaffoldMessengerKey.currentState();
    if (!messenger)
        return;
    SnackBarSpec details;
    details.title = title;
    details.text = text;
    details.background = Qt::white;
    details.textColor = QColor::fromRgba(DesktopColors::ink);
    details.borderColor = QColor::fromRgba(DesktopColors::hairline);
    details.font = DesktopText::body().font();
    details.margin = 16;
    details.maxWidth = 520;
    details.atTop = true;
    details.duration = std::chrono::seconds(5);
    messenger->hideCurrentSnackBar();
    messenger->showSnackBar(details);
}

// ---- Moves and answers ----

void DesktopTestAttemptScreen::_captureQuestionTime()
{
    const std::optional<QuestionData> current = _current();
    if (!current || !current->id)
        return;
    const QDateTime now = Clock::instance().now();
    const qint64 seconds = std::max<qint64>(0, _questionStartedAt.msecsTo(now) / 1000);
    if (seconds > 0) {
        _questionSeconds.insert(*current->id, _questionSeconds.value(*current->id).value_or(0) + seconds);
        // Only whole seconds are banked; the rest keeps counting.
        _questionStartedAt = _questionStartedAt.addSecs(seconds);
    }
}

void DesktopTestAttemptScreen::_goTo(int position)
{
    if (_timeUp || position < 0 || position >= _questions.size())
        return;
    _captureQuestionTime();
    _index = position;
    if (const std::optional<QuestionData> current = _current(); current && current->id)
        _visited.insert(*current->id);
    _rebuild();
    _saveDraft();
}

void DesktopTestAttemptScreen::_selectAnswer(const QString &letter)
{
    const std::optional<QuestionData> current = _current();
    if (_timeUp || !current || !current->id)
        return;
    _answers.insert(*current->id, letter);
    _rebuild();
    _saveDraft();
}

void DesktopTestAttemptScreen::_clearAnswer()
{
    const std::optional<QuestionData> current = _current();
    if (_timeUp || !current || !current->id)
        return;
    _answers.remove(*current->id);
    _rebuild();
    _saveDraft();
}

void DesktopTestAttemptScreen::_toggleReview()
{
    const std::optional<QuestionData> current = _current();
    if (_timeUp || !current || !current->id)
        return;
    if (_marked.contains(*current->id))
        _marked.remove(*current->id);
    else
        _marked.insert(*current->id);
    _rebuild();
    _saveDraft();
}

void DesktopTestAttemptScreen::_markForReviewAndNext()
{
    const std::optional<QuestionData> current = _current();
    if (current && current->id && !_marked.contains(*current->id))
        _toggleReview();
    if (_index < _questions.size() - 1)
        _goTo(_index + 1);
}

void DesktopTestAttemptScreen::_setLanguage(const QString &language)
{
    _language = language;
    _rebuild();
}

// ---- Drafts ----

DesktopAttemptDraft DesktopTestAttemptScreen::_draftFromState()
{
    _captureQuestionTime();
    DesktopAttemptDraft draft;
    draft.userKey = _userKey();
    draft.testId = _testId();
    draft.isPractice = practice;
    draft.startedAt = _startedAt;
    draft.durationSeconds = _durationSeconds;
    draft.answers = _answers;
    draft.marked = _marked;
    draft.visited = _visited;
    draft.questionSeconds = _questionSeconds;
    draft.index = _index;
    draft.language = _language;
    return draft;
}

QCoro::Task<> DesktopTestAttemptScreen::_saveDraft()
{
    if (_questions.isEmpty() || _testId() == 0)
        co_return;
    const DesktopAttemptDraft draft = _draftFromState();
    try {
        co_await draft.save();
    } catch (const std::exception &error) {
        qDebug().noquote() << QStringLiteral("Attempt draft save failed: ") + QString::fromUtf8(error.what());
    }
}

// ---- Dialogs, leaving ----

QWidget *DesktopTestAttemptScreen::_dialogPanel(
    const QString &title, QWidget *content, const QList<QPushButton *> &buttons)
{
    QList<QWidget *> actions;
    for (QPushButton *made : buttons)
        actions.append(made);
    auto *dialog = new DesktopDialogPanel(title, content, actions);
    dialog->setMaximumWidth(520);
    return dialog;
}

QCoro::Task<QVariant> DesktopTestAttemptScreen::_ask(QWidget *dialog)
{
    Navigator *navigator = Navigator::instance();
    if (!navigator) {
        delete dialog;
        co_return QVariant();
    }
    DialogOptions options;
    options.barrierDismissible = false;
    m_dialog = dialog;
    const int route = navigator->openDialog(dialog, options, dialog->objectName());
    QPointer<DesktopTestAttemptScreen> self(this);
    const QVariant answer = co_await navigator->result(route);
    // Go on after the navigator has finished closing the dialog, not inside it.
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    if (self)
        m_dialog = nullptr;
    co_return answer;
}

QCoro::Task<bool> DesktopTestAttemptScreen::_confirmLeave()
{
    if (_submitting || _timeUp)
        co_return false;
    QPointer<DesktopTestAttemptScreen> self(this);
    auto *text = kitLabel(_durationSeconds
            ? QStringLiteral("Your answers are saved on this PC. You can come back and continue, "
                             "but the timer keeps running while you are away.")
            : QStringLiteral("Your answers are saved on this PC. You can come back and continue later."),
        DesktopTheme::dialogContent(), 4);
    text->setFixedWidth(440);
    QPushButton *stay = button(
        QStringLiteral("Stay"), DesktopButtonStyle::themed(DesktopButtonKind::text), QStringLiteral("leaveStay"));
    QPushButton *save = button(QStringLiteral("Save and exit"), outlined(), QStringLiteral("leaveSaveAndExit"));
    QPushButton *submit = button(QStringLiteral("Submit test"), filled(), QStringLiteral("leaveSubmit"));
    QWidget *dialog = _dialogPanel(QStringLiteral("Leave this test?"), text, { stay, save, submit });
    dialog->setObjectName(QStringLiteral("leaveTestDialog"));
    connect(stay, &QPushButton::clicked, dialog,
        [dialog] { Navigator::instance()->closeDialog(dialog, QStringLiteral("stay")); });
    connect(save, &QPushButton::clicked, dialog,
        [dialog] { Navigator::instance()->closeDialog(dialog, QStringLiteral("save")); });
    connect(submit, &QPushButton::clicked, dialog,
        [dialog] { Navigator::instance()->closeDialog(dialog, QStringLiteral("submit")); });
    const QString choice = (co_await _ask(dialog)).toString();
    if (!self || !self->_shown())
        co_return false;
    if (choice == QLatin1String("save")) {
        co_await _saveDraft();
        if (!self)
            co_return true;
        if (_clock)
            _clock->stop();
        _close(true);
        co_return true;
    }
    if (choice == QLatin1String("submit")) {
        _submit(false);
        co_return true;
    }
    co_return false;
}

// ---- Submitting ----

QCoro::Task<> DesktopTestAttemptScreen::_submit(bool autoSubmit)
{
    if (_submitting || _questions.isEmpty())
        co_return;
    QPointer<DesktopTestAttemptScreen> self(this);
    if (!autoSubmit) {
        auto *content = new QWidget;
        auto *column = new QVBoxLayout(content);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(16);
        auto *text = kitLabel(QStringLiteral("Once submitted, this attempt will be saved and cannot be changed."),
            DesktopTheme::dialogContent(), 3);
        text->setFixedWidth(420);
        column->addWidget(text);
        auto *tiles = new QHBoxLayout;
        tiles->setSpacing(10);
        const auto tile = [](int count, const QString &caption, QRgb color) {
            auto *box = new FilledBox(DesktopColors::withOpacity(color, 0.10), 12);
            auto *inner = new QVBoxLayout(box);
            inner->setContentsMargins(12, 10, 12, 10);
            inner->setSpacing(2);
            inner->addWidget(kitLabel(QString::number(count), DesktopText::metric().withColor(QColor::fromRgba(color))));
            inner->addWidget(kitLabel(caption, DesktopText::small()));
            return box;
        };
        tiles->addWidget(tile(_answeredCount(), QStringLiteral("Answered"), kAnswered));
        tiles->addWidget(tile(_notAnsweredCount(), QStringLiteral("Not answered"), kNotVisitedText));
        tiles->addWidget(tile(_reviewCount(), QStringLiteral("Review"), kReviewAmber));
        column->addLayout(tiles);
        QPushButton *again = button(QStringLiteral("Review Again"), outlined(), QStringLiteral("submitReviewAgain"));
        QPushButton *confirm = button(QStringLiteral("Submit"), filled(), QStringLiteral("submitConfirm"));
        QWidget *dialog = _dialogPanel(QStringLiteral("Submit test?"), content, { again, confirm });
        dialog->setObjectName(QStringLiteral("submitTestDialog"));
        connect(again, &QPushButton::clicked, dialog, [dialog] { Navigator::instance()->closeDialog(dialog, false); });
        connect(confirm, &QPushButton::clicked, dialog, [dialog] { Navigator::instance()->closeDialog(dialog, true); });
        const QVariant answer = co_await _ask(dialog);
        if (!self || !self->_shown() || answer.toBool() != true)
            co_return;
        // The time may have run out meanwhile and started its own submission.
        if (_submitting)
            co_return;
    }

    _captureQuestionTime();
    _submitting = true;
    _rebuild();

    AttemptScoreInput input;
    input.testId = _testId();
    input.practice = practice;
    input.elapsedSeconds = _elapsedSeconds();
    input.defaultMark = _defaultMark();
    input.negativeMark = _negativeMark();
    const TestSubmissionModel model = DesktopAttemptScoring::score(_questions, _answers, _questionSeconds, input);
    // What is sent is also on the PC first.
    co_await _saveDraft();
    if (!self)
        co_return;

    DesktopAttemptScoring::Outcome outcome;
    try {
        TestSubmitModelSeriesService service;
        std::optional<QString> replyText = co_await withTimeout(service.submitTestSeries(model), submitLimit);
        if (!replyText)
            throw std::runtime_error("no answer in time");
        outcome = DesktopAttemptScoring::readReply(*replyText);
    } catch (const std::exception &) {
        outcome.accepted = false;
        outcome.retryable = true;
        outcome.message = QString::fromLatin1(DesktopAttemptScoring::unreachableMessage);
    }
    if (!self)
        co_return;

    const QString key = _userKey();
    if (outcome.accepted) {
        if (_clock)
            _clock->stop();
        if (_retryTimer)
            _retryTimer->stop();
        _submitMessage.reset();
        co_await DesktopAttemptDraft::remove(key, _testId(), practice);
        if (!self || !self->_shown())
            co_return;
        if (practice) {
            _close(true);
            desktopSnack(QStringLiteral("Practice submitted"),
                QStringLiteral("Your official result and leaderboard rank are unchanged."), { .duration = std::chrono::seconds(4) });
        } else if (Navigator *navigator = Navigator::instance()) {
            m_leaving = true;
            const QString resultTitle = test.title.value_or(QStringLiteral("Test Result"));
            navigator->replace(
                new DesktopTestResultScreen(_testId(), resultTitle), QStringLiteral("/DesktopTestResultScreen"));
        }
        co_return;
    }

    if (!_shown())
        co_return;
    if (!outcome.retryable) {
        co_await DesktopAttemptDraft::remove(key, _testId(), practice);
        if (!self || !self->_shown())
            co_return;
    }
    _submitting = false;
    _submitMessage = outcome.message;
    _retryable = outcome.retryable;
    _rebuild();
    if (autoSubmit && outcome.retryable) {
        if (!_retryTimer) {
            _retryTimer = Clock::instance().createTimer(this);
            connect(_retryTimer, &ClockTimer::timeout, this, [this] {
                if (_shown() && _submitMessage)
                    _submit(true);
            });
        }
        _retryTimer->stop();
        _retryTimer->start(retryDelay, false);
    } else if (!autoSubmit) {
        auto *text = kitLabel(outcome.message
                + (outcome.retryable ? QStringLiteral("\n\nYour answers are saved on this PC. Nothing has been lost.")
                                     : QStringLiteral("\n\nIf you think this is a mistake, contact Kestovar support.")),
            DesktopTheme::dialogContent(), 8);
        text->setFixedWidth(420);
        QPushButton *ok = button(QStringLiteral("OK"), filled(), QStringLiteral("submitFailureOk"));
        QWidget *dialog = _dialogPanel(
            outcome.retryable ? QStringLiteral("Test not submitted yet") : QStringLiteral("Test not accepted"), text,
            { ok });
        dialog->setObjectName(QStringLiteral("submitFailureDialog"));
        connect(ok, &QPushButton::clicked, dialog, [dialog] { Navigator::instance()->closeDialog(dialog, true); });
        co_await _ask(dialog);
    }
}

// ---- Building the screen ----

void DesktopTestAttemptScreen::_rebuild()
{
    m_timerText = nullptr;
    m_questionClock = nullptr;
    m_timerChip = nullptr;
    auto *fresh = new QWidget;
    auto *column = new QVBoxLayout(fresh);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (_loading) {
        column->addStretch();
        column->addWidget(new Spinner(QColor::fromRgba(DesktopColors::brand)), 0, Qt::AlignCenter);
        column->addStretch();
    } else if (_questions.isEmpty()) {
        column->addStretch();
        column->addWidget(_emptyState(), 0, Qt::AlignCenter);
        column->addStretch();
    } else {
        column->addWidget(_topBar());
        column->addWidget(_subjectTabs());
        auto *row = new QHBoxLayout;
        row->setContentsMargins(24, 16, 24, 16);
        row->setSpacing(16);
        row->addWidget(_questionArea(), 1);
        QWidget *palette = _palette();
        palette->setFixedWidth(width() >= 1200 + 48 ? 340 : 300);
        row->addWidget(palette);
        column->addLayout(row, 1);
        column->addWidget(_bottomBar());
    }
    m_body = swapLayoutChild(m_body->parentWidget(), m_body, fresh);

    if (m_overlay) {
        m_overlay->hide();
        m_overlay->deleteLater();
        m_overlay = nullptr;
    }
    if (_timeUp) {
        m_overlay = _timeUpPanel();
        m_overlay->setParent(this);
        m_overlay->setGeometry(rect());
        m_overlay->show();
        m_overlay->raise();
    }
}

QWidget *DesktopTestAttemptScreen::_emptyState()
{
    auto *card = new QWidget;
    card->setFixedWidth(420);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    column->addWidget(new DesktopIconBox(KitIcon(IconName::quiz), DesktopTone::brand, 56), 0, Qt::AlignHCenter);
    auto *text = kitLabel(QStringLiteral("No questions in this test yet."), DesktopText::cardTitle(), 2);
    text->setAlignment(Qt::AlignCenter);
    column->addWidget(text);
    QPushButton *back = button(QStringLiteral("Back"), outlined(), QStringLiteral("attemptEmptyBack"));
    connect(back, &QPushButton::clicked, this, [this] { _close(); });
    column->addWidget(back, 0, Qt::AlignHCenter);
    auto *boxed = new DesktopCard(card);
    boxed->setObjectName(QStringLiteral("attemptEmptyState"));
    return boxed;
}

QWidget *DesktopTestAttemptScreen::_timerChip()
{
    const bool red = _durationSeconds && _timeLeft() <= 300;
    auto *chip = new FilledBox(
        red ? QColor::fromRgba(kNotAnswered) : DesktopColors::withOpacity(DesktopColors::white, 0.12), 12);
    chip->setObjectName(QStringLiteral("attemptTimerChip"));
    chip->setProperty("red", red);
    auto *row = new QHBoxLayout(chip);
    row->setContentsMargins(12, 6, 14, 6);
    row->setSpacing(10);
    auto *icon = new QLabel;
    const KitIcon glyph = _durationSeconds ? KitIcon(IconName::timer) : KitIcon(IconName::allInclusive);
    icon->setPixmap(
        glyph.pixmap(22, red ? QColor(Qt::white) : QColor::fromRgba(DesktopColors::accentYellow), devicePixelRatioF()));
    row->addWidget(icon);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    KitTextStyle big = DesktopText::metric().withColor(Qt::white).withSize(20);
    QFont tabular = big.font();
    if (_durationSeconds) {
        m_timerText = kitLabel(DesktopTestTexts::formatTime(_timeLeft()), big);
        m_timerText->setObjectName(QStringLiteral("attemptTimeLeft"));
        m_timerText->setMinimumWidth(QFontMetrics(tabular).horizontalAdvance(QStringLiteral("000:00")));
        texts->addWidget(m_timerText);
        texts->addWidget(kitLabel(
            QStringLiteral("Time left"), DesktopText::small().withColor(QColor::fromRgba(DesktopColors::heroText))));
    } else {
        texts->addWidget(kitLabel(QStringLiteral("No limit"), big));
        texts->addWidget(kitLabel(
            QStringLiteral("Untimed test"), DesktopText::small().withColor(QColor::fromRgba(DesktopColors::heroText))));
    }
    row->addLayout(texts);
    m_timerChip = chip;
    return chip;
}

QWidget *DesktopTestAttemptScreen::_topBar()
{
    auto *bar = new GradientBar;
    bar->setFixedHeight(68);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(16, 0, 24, 0);
    row->setSpacing(14);
    auto *close = new QToolButton;
    close->setObjectName(QStringLiteral("attemptLeave"));
    close->setToolTip(QStringLiteral("Leave test"));
    close->setAccessibleName(QStringLiteral("Leave test"));
    close->setIcon(KitIcon(IconName::close).toQIcon(Qt::white, 22));
    close->setIconSize(QSize(22, 22));
    close->setFixedSize(40, 40);
    close->setAutoRaise(true);
    close->setCursor(Qt::PointingHandCursor);
    close->setStyleSheet(
        QStringLiteral("QToolButton { border: none; border-radius: 20px; background: rgba(255,255,255,0.10); }"
                       "QToolButton:hover { background: rgba(255,255,255,0.20); }"));
    connect(close, &QToolButton::clicked, this, [this] { _confirmLeave(); });
    row->addWidget(close);

    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(10);
    auto *name = kitLabel(test.title.value_or(title), DesktopText::cardTitle().withColor(Qt::white));
    name->setObjectName(QStringLiteral("attemptTitle"));
    titleRow->addWidget(name, 1);
    if (practice)
        titleRow->addWidget(
            new DesktopBadge(QStringLiteral("Practice"), DesktopTone::brand, KitIcon(IconName::replay)));
    titles->addLayout(titleRow);
    titles->addWidget(kitLabel(
        QStringLiteral("%1 · +%2 / -%3 per question")
            .arg(title, DesktopTestTexts::formatMark(_defaultMark()), DesktopTestTexts::formatMark(_negativeMark())),
        DesktopText::small().withColor(QColor::fromRgba(DesktopColors::heroText))));
    row->addLayout(titles, 1);
    row->addWidget(_timerChip());

    // The language choices.
    auto *languages = new FilledBox(DesktopColors::withOpacity(DesktopColors::white, 0.12), 10);
    auto *choiceRow = new QHBoxLayout(languages);
    choiceRow->setContentsMargins(4, 4, 4, 4);
    choiceRow->setSpacing(4);
    const QList<QPair<QString, QString>> choices { { QStringLiteral("English"), QStringLiteral("english") },
        { QStringLiteral("தமிழ்"), QStringLiteral("tamil") } };
    for (const auto &[text, value] : choices) {
        auto *choice = new QPushButton(text);
        choice->setObjectName(QStringLiteral("attemptLanguage_") + value);
        choice->setAccessibleName(text);
        choice->setCursor(Qt::PointingHandCursor);
        choice->setFont(DesktopText::label().font());
        const bool chosen = _language == value;
        choice->setStyleSheet(chosen
                ? QStringLiteral("QPushButton { background: white; color: #1B1F2E; border: none;"
                                 " border-radius: 8px; padding: 6px 14px; }")
                : QStringLiteral("QPushButton { background: transparent; color: white; border: none;"
                                 " border-radius: 8px; padding: 6px 14px; }"));
        const QString chosenValue = value;
        connect(choice, &QPushButton::clicked, this, [this, chosenValue] { _setLanguage(chosenValue); });
        choiceRow->addWidget(choice);
    }
    row->addWidget(languages);
    return bar;
}

QWidget *DesktopTestAttemptScreen::_subjectTabs()
{
    QHBoxLayout *row = nullptr;
    QWidget *bar = whiteBar(52, 8, &row);
    const QStringList subjects = _subjects();
    if (subjects.size() >= 2) {
        auto *tabs = new QWidget;
        auto *tabRow = new QHBoxLayout(tabs);
        tabRow->setContentsMargins(0, 0, 0, 0);
        tabRow->setSpacing(8);
        const std::optional<QuestionData> current = _current();
        const QString currentSubject = current ? current->subject_name.value_or(QString()) : QString();
        for (const QString &subject : subjects) {
            int count = 0;
            int first = -1;
            for (int i = 0; i < _questions.size(); ++i) {
                if (_questions.at(i).subject_name.value_or(QString()) == subject) {
                    ++count;
                    if (first < 0)
                        first = i;
                }
            }
            auto *pill = new DesktopPill(subject, subject == currentSubject, count);
            pill->setObjectName(QStringLiteral("attemptSubject"));
            connect(pill, &QAbstractButton::clicked, this, [this, first] { _goTo(first); });
            tabRow->addWidget(pill);
        }
        tabRow->addStretch();
        auto *scroll = new QScrollArea;
        scroll->setWidget(tabs);
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        scroll->setFixedHeight(44);
        row->addWidget(scroll, 1);
    } else {
        row->addStretch(1);
    }
    row->addWidget(new DesktopMeta(KitIcon(IconName::save), QStringLiteral("Answers are saved on this PC as you go")));
    return bar;
}

QWidget *DesktopTestAttemptScreen::_questionArea()
{
    const std::optional<QuestionData> current = _current();
    auto *inner = new QWidget;
    auto *column = new QVBoxLayout(inner);
    column->setContentsMargins(24, 22, 24, 24);
    column->setSpacing(16);
    auto *header = new QHBoxLayout;
    header->setSpacing(10);
    auto *pill = new DesktopBadge(QStringLiteral("Question %1").arg(_index + 1), DesktopTone::brand);
    pill->setObjectName(QStringLiteral("attemptQuestionNumber"));
    header->addWidget(pill);
    QString of = QStringLiteral("of %1").arg(_questions.size());
    const QString subject = current ? trimmedOr(current->subject_name) : QString();
    if (!subject.isEmpty())
        of += QStringLiteral(" · ") + subject;
    header->addWidget(kitLabel(of, DesktopText::small()));
    if (current && current->id && _marked.contains(*current->id))
        header->addWidget(
            new DesktopBadge(QStringLiteral("Marked for review"), DesktopTone::review, KitIcon(IconName::bookmark)));
    header->addStretch();
    auto *clock = new QHBoxLayout;
    clock->setSpacing(6);
    auto *clockIcon = new QLabel;
    clockIcon->setPixmap(
        KitIcon(IconName::schedule).pixmap(16, QColor::fromRgba(DesktopColors::mutedText), devicePixelRatioF()));
    clock->addWidget(clockIcon);
    m_questionClock
        = kitLabel(DesktopTestTexts::formatTime(_currentQuestionSeconds()) + QStringLiteral(" on this question"),
            DesktopText::small());
    m_questionClock->setObjectName(QStringLiteral("attemptQuestionClock"));
    clock->addWidget(m_questionClock);
    header->addLayout(clock);
    column->addLayout(header);

    if (current) {
        QWidget *question = htmlBlock(_questionText(*current), 17);
        question->setObjectName(QStringLiteral("attemptQuestionText"));
        column->addWidget(question);
        const QStringList texts = _options(*current);
        const QString chosen = current->id ? _answers.value(*current->id).value_or(QString()) : QString();
        const QStringList letters { QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"),
            QStringLiteral("d") };
        for (int i = 0; i < 4; ++i) {
            const QString letter = letters.at(i);
            column->addWidget(
                new OptionRow(letter, texts.value(i), chosen == letter, [this, letter] { _selectAnswer(letter); }));
        }
    }
    column->addStretch();
    auto *scroll = new QScrollArea;
    scroll->setWidget(inner);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    inner->setAutoFillBackground(false);
    auto *card = new DesktopDecoratedBox;
    auto *cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(1, 1, 1, 1);
    cardLayout->addWidget(scroll);
    card->setObjectName(QStringLiteral("attemptQuestionCard"));
    return card;
}

QWidget *DesktopTestAttemptScreen::_palette()
{
    const std::optional<Profile> profile = currentProfile();
    auto *inner = new QWidget;
    auto *column = new QVBoxLayout(inner);
    column->setContentsMargins(18, 18, 18, 18);
    column->setSpacing(14);

    auto *who = new QHBoxLayout;
    who->setSpacing(12);
    QString name = profile ? trimmedOr(profile->name) : QString();
    if (name.isEmpty())
        name = QStringLiteral("Student");
    who->addWidget(new DesktopAvatar(name, profile ? profile->profile.value_or(QString()) : QString(), 42));
    auto *whoTexts = new QVBoxLayout;
    whoTexts->setSpacing(0);
    whoTexts->addWidget(kitLabel(name, DesktopText::bodyStrong()));
    whoTexts->addWidget(kitLabel(
        practice ? QStringLiteral("Practice attempt") : QStringLiteral("Official attempt"), DesktopText::small()));
    who->addLayout(whoTexts, 1);
    column->addLayout(who);

    const Legend legend = _legend();
    const auto entry = [](_PaletteState state, int count, const QString &caption) {
        auto *item = new QWidget;
        auto *row = new QHBoxLayout(item);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        auto *box = new PaletteBox(state, QString::number(count), 26, false);
        box->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(box);
        auto *text = kitLabel(caption, DesktopText::small(), 2);
        text->setObjectName(QStringLiteral("legend_") + caption);
        row->addWidget(text, 1);
        item->setAccessibleName(caption + QStringLiteral(": ") + QString::number(count));
        return item;
    };
    auto *legendGrid = new QGridLayout;
    legendGrid->setHorizontalSpacing(10);
    legendGrid->setVerticalSpacing(8);
    legendGrid->addWidget(entry(_PaletteState::answered, legend.answered, QStringLiteral("Answered")), 0, 0);
    legendGrid->addWidget(entry(_PaletteState::notAnswered, legend.notAnswered, QStringLiteral("Not answered")), 0, 1);
    legendGrid->addWidget(entry(_PaletteState::marked, legend.marked, QStringLiteral("Marked")), 1, 0);
    legendGrid->addWidget(entry(_PaletteState::notVisited, legend.notVisited, QStringLiteral("Not visited")), 1, 1);
    legendGrid->addWidget(
        entry(_PaletteState::answeredMarked, legend.answeredMarked, QStringLiteral("Answered and marked (counted)")), 2,
        0, 1, 2);
    column->addLayout(legendGrid);
    column->addWidget(new DesktopDivider);

    auto *grid = new QGridLayout;
    grid->setSpacing(8);
    for (int i = 0; i < _questions.size(); ++i) {
        auto *box = new PaletteBox(_paletteState(i), QString::number(i + 1), 38, i == _index);
        box->setObjectName(QStringLiteral("paletteBox"));
        connect(box, &QAbstractButton::clicked, this, [this, i] { _goTo(i); });
        grid->addWidget(box, i / 6, i % 6);
    }
    grid->setColumnStretch(6, 1);
    auto *gridBox = new QWidget;
    auto *gridColumn = new QVBoxLayout(gridBox);
    gridColumn->setContentsMargins(0, 0, 0, 0);
    gridColumn->addLayout(grid);
    gridColumn->addStretch();
    auto *scroll = new QScrollArea;
    scroll->setWidget(gridBox);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    gridBox->setAutoFillBackground(false);
    column->addWidget(scroll, 1);

    QPushButton *submit
        = button(QStringLiteral("Submit test"), filled(), QStringLiteral("paletteSubmit"), KitIcon(IconName::send));
    submit->setEnabled(!_submitting);
    if (_submitting)
        submit->setIcon(Spinner::frameIcon(0.3, Qt::white, 18));
    connect(submit, &QPushButton::clicked, this, [this] { _submit(false); });
    column->addWidget(submit);

    auto *card = new DesktopDecoratedBox;
    auto *cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(0, 0, 0, 0);
    cardLayout->addWidget(inner);
    card->setObjectName(QStringLiteral("attemptPalette"));
    return card;
}

QWidget *DesktopTestAttemptScreen::_bottomBar()
{
    QHBoxLayout *row = nullptr;
    QWidget *bar = whiteBar(70, 10, &row);
    const bool last = _index >= _questions.size() - 1;
    const std::optional<QuestionData> current = _current();
    const bool marked = current && current->id && _marked.contains(*current->id);

    QPushButton *mark = button(last ? QStringLiteral("Mark for review") : QStringLiteral("Mark for review & next"),
        outlined(), QStringLiteral("attemptMarkNext"), KitIcon(IconName::bookmark));
    connect(mark, &QPushButton::clicked, this, [this] { _markForReviewAndNext(); });
    row->addWidget(mark);
    if (marked) {
        QPushButton *unmark = button(QStringLiteral("Unmark"), outlined(), QStringLiteral("attemptUnmark"));
        connect(unmark, &QPushButton::clicked, this, [this] { _toggleReview(); });
        row->addWidget(unmark);
    }
    QPushButton *clear = button(QStringLiteral("Clear response"), DesktopButtonStyle::themed(DesktopButtonKind::text),
        QStringLiteral("attemptClear"));
    connect(clear, &QPushButton::clicked, this, [this] { _clearAnswer(); });
    row->addWidget(clear);
    row->addStretch(1);
    QPushButton *previous = button(QStringLiteral("Previous"), outlined(), QStringLiteral("attemptPrevious"));
    previous->setEnabled(_index > 0);
    connect(previous, &QPushButton::clicked, this, [this] { _goTo(_index - 1); });
    row->addWidget(previous);
    if (last) {
        QPushButton *submit = button(QStringLiteral("Submit test"), DesktopButtons::accent(true),
            QStringLiteral("attemptSubmitLast"), KitIcon(IconName::done));
        submit->setEnabled(!_submitting);
        connect(submit, &QPushButton::clicked, this, [this] { _submit(false); });
        row->addWidget(submit);
    } else {
        QPushButton *next = button(QStringLiteral("Save & next"), DesktopButtons::accent(true),
            QStringLiteral("attemptSaveNext"), KitIcon(IconName::chevronRight));
        next->setProperty(DesktopStyle::iconAfterTextProperty, true);
        connect(next, &QPushButton::clicked, this, [this] { _goTo(_index + 1); });
        row->addWidget(next);
    }
    return bar;
}

QWidget *DesktopTestAttemptScreen::_timeUpPanel()
{
    auto *layer = new FilledBox(QColor(10, 12, 40, 170), 0);
    layer->setObjectName(QStringLiteral("attemptTimeUpPanel"));
    auto *outer = new QVBoxLayout(layer);
    outer->addStretch();
    auto *card = new QWidget;
    card->setFixedWidth(460);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    const bool failed = _submitMessage.has_value();
    const KitIcon icon
        = !failed ? KitIcon(IconName::timerOff) : (_retryable ? KitIcon(IconName::wifiOff) : KitIcon(IconName::error));
    column->addWidget(
        new DesktopIconBox(icon, failed ? DesktopTone::danger : DesktopTone::brand, 56), 0, Qt::AlignLeft);
    const QString heading = !failed
        ? QStringLiteral("Time is up")
        : (_retryable ? QStringLiteral("Test not submitted yet") : QStringLiteral("Test not accepted"));
    auto *headingLabel = kitLabel(heading, DesktopText::sectionTitle(), 2);
    headingLabel->setObjectName(QStringLiteral("timeUpTitle"));
    column->addWidget(headingLabel);
    QString text;
    if (!failed)
        text = _expiredWhileClosed
            ? QStringLiteral("The time ran out while the app was closed. Submitting your %1 saved answers...")
                  .arg(_answeredCount())
            : QStringLiteral("Submitting your %1 answers...").arg(_answeredCount());
    else
        text = *_submitMessage
            + (_retryable ? QStringLiteral("\n\nYour answers are saved on this PC. Trying again automatically.")
                          : QStringLiteral("\n\nIf you think this is a mistake, contact Kestovar support."));
    auto *body = kitLabel(text, DesktopText::body(), 8);
    body->setObjectName(QStringLiteral("timeUpText"));
    column->addWidget(body);
    if (!failed) {
        column->addWidget(new Spinner(QColor::fromRgba(DesktopColors::brand), 4, 32), 0, Qt::AlignLeft);
    } else {
        auto *row = new QHBoxLayout;
        row->setSpacing(10);
        QPushButton *close = button(_retryable ? QStringLiteral("Close and try later") : QStringLiteral("Close"),
            outlined(), QStringLiteral("timeUpClose"));
        connect(close, &QPushButton::clicked, this, [this] {
            if (_retryTimer)
                _retryTimer->stop();
            if (_clock)
                _clock->stop();
            _close();
        });
        row->addWidget(close);
        if (_retryable) {
            QPushButton *again = button(QStringLiteral("Try again"), filled(), QStringLiteral("timeUpTryAgain"));
            again->setEnabled(!_submitting);
            connect(again, &QPushButton::clicked, this, [this] { _submit(true); });
            row->addWidget(again);
        }
        row->addStretch();
        column->addLayout(row);
    }
    auto *boxed = new DesktopCard(card);
    auto *center = new QHBoxLayout;
    center->addStretch();
    center->addWidget(boxed);
    center->addStretch();
    outer->addLayout(center);
    outer->addStretch();
    return layer;
}
