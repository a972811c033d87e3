/*
 * Builds the form's widgets from one AccessGateForm and keeps what the student enters under each
 * field_key: m_answers for text and choices, m_paths, m_names and m_pickOrder for files. Widgets
 * write to these through _setAnswer() and _pickFile(), and _rebuild() makes the body anew from
 * them. _submit() checks the required fields, sends answers and files together, and then closes
 * the route, switches to the waiting notice, or reports the error and leaves the form for another
 * try. m_busy keeps a second submission from starting while one is running.
 */
#include "app/screen/access_forms/access_form_gate_screen.h"

#include "app/restapi/api_services.h"
#include "app/screen/access_forms/access_form_rules.h"
#include "app/screen/common/home_style.h"
#include "app/screen/paid_courses/learn_widgets.h"
#include "app/screen/profile/account_widgets.h"
#include "app/theme/app_color.h"
#include "app/theme/phone_palette.h"
#include "app/widget/kit/body_slot.h"
#include "app/widget/kit/kit_label.h"
#include "app/widget/notices.h"
#include "platform/json/json.h"
#include "platform/json/json_values.h"
#include "platform/pickers/file_picker.h"
#include "platform/navigation/navigator.h"

#include <QComboBox>
#include <QDebug>
#include <QFileInfo>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <cmath>

namespace {

const QString kUnableToSubmit = QStringLiteral("Unable to submit details. Please try again.");

// Turns a design size into whole pixels; at a learnScale() of 1.25, 42 gives 52.5, which rounds to
// 53.
int scaled(double value)
{
    return int(std::round(value * learnScale()));
}

bool isUploadType(const QString &type)
{
    return type == QLatin1String("file_document") || type == QLatin1String("file_image");
}

// A card filled and outlined in its own colours (the pending notice).
class ToneCard : public QWidget
{
public:
    ToneCard(const QColor &fill, const QColor &outline)
        : m_fill(fill)
        , m_outline(outline)
    { }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(m_outline, 1));
        painter.setBrush(m_fill);
        // Moved in by half a pixel on each side: the 1-pixel pen is centred on the path, and on
        // the bare rect its outer half would be cut off at the widget's edge.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
    }

private:
    QColor m_fill;
    QColor m_outline;
};

// A round tinted badge holding an icon, named by what it shows (a screen reader meets it as a button).
LearnIconButton *iconBadge(const KitIcon &icon, const QColor &ink, const QColor &fill, const QString &name)
{
    auto *badge = new LearnIconButton(icon, QString(), scaled(42), scaled(22));
    badge->setFill(fill, scaled(21));
    badge->setIconColor(ink);
    // Disabled because the badge is a picture only and has no action to run.
    badge->setEnabled(false);
    badge->setAccessibleName(name);
    return badge;
}

} // namespace

// Picks the form to show: the blocking one if the result names one, else the first in the list.
// value(0) gives a default-constructed form for an empty list, where at(0) would be out of range.
// m_form is the screen's own copy, which _submit() changes once the answers are accepted.
AccessFormGateScreen::AccessFormGateScreen(
    const QString &packageType, qint64 packageId, const AccessFormCheckResult &result, QWidget *parent)
    : QWidget(parent)
    , m_packageType(packageType)
    , m_packageId(packageId)
    , m_form(result.blockingForm().value_or(result.forms.value(0)))
{
    setObjectName(QStringLiteral("AccessFormGateScreen"));
    setAccessibleName(QStringLiteral("Required details"));
    // Gives each key that takes text or a choice an empty answer to start with. Two fields may
    // carry the same key; they then share one answer, and the second adds nothing here.
    for (const AccessFormFieldModel &field : m_form.fields) {
        if (!isUploadType(field.type) && !m_answers.contains(field.field_key))
            m_answers.insert(field.field_key, QString());
    }
    setAutoFillBackground(true);
    QPalette palette; // only the roles set here; the rest follow the theme
    palette.setColor(QPalette::Window, AppColor::screenBackground(this));
    setPalette(palette);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new LearnAppBar(QStringLiteral("Required details"), QStringLiteral("One-time verification")));
    m_scroll = new QScrollArea;
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    column->addWidget(m_scroll, 1);
    _rebuild();
}

// True for the pair of flags that _submit() sets when an accepted submission does not yet let the
// student on; _buildBody() then shows the notice in place of the fields.
bool AccessFormGateScreen::isPendingApproval() const
{
    return m_form.submitted && !m_form.can_continue;
}

// Replaces the whole body instead of updating single widgets. Whatever must survive has to be in
// the members the builders read, such as m_answers and m_paths; state kept only in a widget is
// lost.
void AccessFormGateScreen::_rebuild()
{
    // Read before the swap and set again at the end, so that picking a file low in a long form
    // does not lose the student's place.
    const int scrolled = m_scroll->verticalScrollBar()->value();
    // Has to come before _buildBody(): the field builders append to these lists, and editors of
    // the old body would otherwise stay registered beside the new ones.
    m_editors.clear();
    QWidget *body = _buildBody();
    swapScrollBody(m_scroll, body);
    // setWidget turns the body's fill on, and under the app's style sheet the body does not take the
    // screen's palette: it would fill with Qt's default grey. Left clear, the screen's colour shows.
    body->setAutoFillBackground(false);
    m_scroll->verticalScrollBar()->setValue(scrolled);
}

QWidget *AccessFormGateScreen::_buildBody()
{
    const double s = learnScale();
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(scaled(16), scaled(16), scaled(16), scaled(24));
    column->setSpacing(scaled(14));
    column->addWidget(_headerCard());
    if (isPendingApproval()) {
        // The waiting view has no submit button. The null tells _setBusy() so, which matters
        // because _submit() still calls it after the rebuild that leads here.
        m_cta = nullptr;
        column->addWidget(_pendingCard());
        column->addStretch(1);
        return body;
    }
    // Both groups keep the form's own order, but an upload listed between two text fields moves
    // down to the Documents section. A group without fields gets no section.
    QList<QWidget *> details;
    QList<QWidget *> documents;
    for (const AccessFormFieldModel &field : m_form.fields)
        (field.isUpload() ? documents : details).append(_buildField(field));
    if (!details.isEmpty())
        column->addWidget(new FormSection(IconName::editNote, QStringLiteral("Your details"), details));
    if (!documents.isEmpty())
        column->addWidget(new FormSection(IconName::uploadFile, QStringLiteral("Documents"), documents));
    column->addWidget(kitLabel(QStringLiteral("Your name, mobile and email are taken from your profile. Documents "
                                               "are checked by the admin team."),
        homeFont(500, AppColor::textMutedColor(), 12 * s, 1.4), 4));
    // The new button takes over m_busy, so a rebuild during a running submission does not bring
    // back a button that looks ready.
    m_cta = new NavyCta(
        m_form.submit_button_text, [this] { _submit(); }, IconName::send, m_busy);
    column->addWidget(m_cta);
    column->addStretch(1);
    return body;
}

// Stays on top in both states, above the fields as well as above the waiting notice. A form
// without a description gets a stock text.
QWidget *AccessFormGateScreen::_headerCard()
{
    const double s = learnScale();
    auto *card = new LearnCardBox(16);
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(scaled(16), scaled(16), scaled(16), scaled(16));
    row->setSpacing(scaled(12));
    const QColor navy = LearnColors::navyAction;
    row->addWidget(iconBadge(KitIcon(IconName::verifiedUser, true), AppColor::isDark() ? PhonePalette::brandPale : navy,
                       AppColor::softTint(nullptr, navy, 0.30), QStringLiteral("One-time verification")),
        0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(scaled(4));
    texts->addWidget(kitLabel(m_form.title, homeFont(800, AppColor::textPrimaryColor(), 16 * s), 2));
    const QString description = m_form.description.isEmpty()
        ? QStringLiteral("Please upload the required document/photo once to continue. Your name, mobile and email are "
                         "already taken from your profile.")
        : m_form.description;
    texts->addWidget(kitLabel(description, homeFont(500, AppColor::textSecondaryColor(), 13 * s, 1.4), 8));
    row->addLayout(texts, 1);
    return card;
}

QWidget *AccessFormGateScreen::_pendingCard()
{
    const double s = learnScale();
    const QColor amber = PhonePalette::amberDeep;
    const bool dark = AppColor::isDark();
    // The dark theme lays one amber at different strengths over the background: alpha 46 of 255 is
    // about 18 percent for the fill, and 120 about 47 percent for the outline. The light theme
    // uses solid palette colours. The choice is made when the card is built.
    auto *card = new ToneCard(dark ? QColor(180, 83, 9, 46) : PhonePalette::amberWash,
        dark ? QColor(180, 83, 9, 120) : PhonePalette::amberLight);
    card->setObjectName(QStringLiteral("pendingCard"));
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(scaled(16), scaled(16), scaled(16), scaled(16));
    row->setSpacing(scaled(12));
    row->addWidget(iconBadge(KitIcon(IconName::hourglassTop, true), dark ? PhonePalette::amberLight : amber,
                       dark ? QColor(180, 83, 9, 70) : PhonePalette::amberTint, QStringLiteral("Waiting for approval")),
        0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(scaled(4));
    texts->addWidget(kitLabel(QStringLiteral("Details submitted"),
        homeFont(800, dark ? PhonePalette::amberPale : PhonePalette::amberInk, 15 * s)));
    texts->addWidget(kitLabel(QStringLiteral("Your submission is waiting for admin approval. You can access this "
                                              "section once it is approved."),
        homeFont(500, dark ? PhonePalette::amberTint : QColor::fromRgba(0xFF78350F), 13 * s, 1.4), 6));
    row->addLayout(texts, 1);
    return card;
}

// Text is the fallback, not a case of its own: a field type this screen does not know still gets a
// line the student can fill in.
QWidget *AccessFormGateScreen::_buildField(const AccessFormFieldModel &field)
{
    if (field.isUpload())
        return _uploadField(field);
    if (field.type == QLatin1String("dropdown"))
        return _dropdownField(field);
    return _textField(field);
}

QWidget *AccessFormGateScreen::_textField(const AccessFormFieldModel &field)
{
    auto *view = new QWidget;
    auto *column = new QVBoxLayout(view);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(scaled(6));
    column->addWidget(new FieldLabel(field.label, field.is_required));
    auto *edit = new QLineEdit;
    edit->setObjectName(QStringLiteral("field_") + field.field_key);
    // The type picks the keyboard only; no format is checked.
    if (field.type == QLatin1String("number"))
        edit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    else if (field.type == QLatin1String("email"))
        edit->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    const QString key = field.field_key;
    edit->setText(m_answers.value(key));
    // A list per key, because fields that share a key each have an editor, and _setAnswer() has to
    // reach them all.
    m_editors[key].append(edit);
    // textEdited fires for the user's typing only, not for setText(). With textChanged, the
    // copying that _setAnswer() does between editors would call it again. The lambda holds its own
    // copy of the key, since the field reference need not last as long as the editor.
    connect(
        edit, &QLineEdit::textEdited, this, [this, key, edit](const QString &text) { _setAnswer(key, text, edit); });
    const QString hint = field.placeholder.isEmpty() ? QStringLiteral("Enter ") + field.label : field.placeholder;
    column->addWidget(new AccountInputField(edit, accountInput(this, hint)));
    if (!field.help_text.isEmpty())
        column->addWidget(
            kitLabel(field.help_text, homeFont(500, AppColor::textMutedColor(), 11.5 * learnScale()), 3));
    return view;
}

QWidget *AccessFormGateScreen::_dropdownField(const AccessFormFieldModel &field)
{
    auto *view = new QWidget;
    auto *column = new QVBoxLayout(view);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(scaled(6));
    column->addWidget(new FieldLabel(field.label, field.is_required));
    auto *combo = new QComboBox;
    combo->setObjectName(QStringLiteral("field_") + field.field_key);
    combo->addItems(field.options);
    const QString key = field.field_key;
    const QString current = m_answers.value(key);
    // Set after addItems(), which selects the first entry of a box that was empty; without this an
    // unanswered field would look answered. A stored answer that is not among the options gives -1
    // too, so nothing is shown as chosen.
    combo->setCurrentIndex(current.isEmpty() ? -1 : field.options.indexOf(current));
    m_editors[key].append(combo);
    // activated reports the user's choice only, so the setCurrentIndex() calls in _setAnswer() do
    // not come back through here.
    connect(combo, &QComboBox::activated, this,
        [this, key, combo](int index) { _setAnswer(key, combo->itemText(index), combo); });
    column->addWidget(new AccountInputField(combo, accountInput(this, QStringLiteral("Select ") + field.label)));
    if (!field.help_text.isEmpty())
        column->addWidget(
            kitLabel(field.help_text, homeFont(500, AppColor::textMutedColor(), 11.5 * learnScale()), 3));
    return view;
}

// The form's own help text wins. Otherwise the hint is put together from type and limit: a
// file_image with max_size_mb 0 reads "JPG, PNG or WEBP up to 5 MB", and another upload type with
// 20 reads "PDF, JPG, PNG or WEBP up to 20 MB".
QString AccessFormGateScreen::uploadHint(const AccessFormFieldModel &field)
{
    if (!field.help_text.isEmpty())
        return field.help_text;
    const bool image = field.type == QLatin1String("file_image");
    const qint64 limit = field.max_size_mb > 0 ? field.max_size_mb : (image ? 5 : 10);
    return (image ? QStringLiteral("JPG, PNG or WEBP up to ") : QStringLiteral("PDF, JPG, PNG or WEBP up to "))
        + QString::number(limit) + QStringLiteral(" MB");
}

// A type other than file_image gets the document list with PDF. Both jpg and jpeg are listed since
// files of that format carry either ending, though the hint names only JPG.
QStringList AccessFormGateScreen::pickerExtensions(const QString &type)
{
    if (type == QLatin1String("file_image"))
        return { QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"), QStringLiteral("webp") };
    return { QStringLiteral("pdf"), QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"),
        QStringLiteral("webp") };
}

QWidget *AccessFormGateScreen::_uploadField(const AccessFormFieldModel &field)
{
    auto *view = new QWidget;
    auto *column = new QVBoxLayout(view);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(scaled(6));
    // A stored path is what marks the field as filled: it brings the Selected badge and the file's
    // name, where an empty field shows a prompt.
    const bool picked = !m_paths.value(field.field_key).isEmpty();
    column->addWidget(new FieldLabel(
        field.label, field.is_required, picked ? new StatusBadge(QStringLiteral("Selected"), true) : nullptr));
    QString title = m_names.value(field.field_key);
    if (!picked)
        title = field.type == QLatin1String("file_image") ? QStringLiteral("Choose a photo")
                                                          : QStringLiteral("Choose a file");
    // The lambda copies the field, because the tap comes after this call has returned and should
    // not depend on the reference.
    auto *box = new UploadBox(
        title, uploadHint(field), [this, field] { _pickFile(field); }, picked);
    box->setObjectName(QStringLiteral("upload_") + field.field_key);
    column->addWidget(box);
    return view;
}

// Takes the field by value, as a coroutine keeps its own copy of such a parameter; a reference
// would have to stay valid for as long as the picker is open.
QCoro::Task<> AccessFormGateScreen::_pickFile(AccessFormFieldModel field)
{
    QPointer<AccessFormGateScreen> self(this);
    const QString title = field.type == QLatin1String("file_image") ? QStringLiteral("Choose a photo")
                                                                    : QStringLiteral("Choose a file");
    auto picking = FilePicker::instance()->pickFile(title, pickerExtensions(field.type), QString());
    const std::optional<QString> path = co_await std::move(picking);
    // The screen can be destroyed while the picker is open, so self is tested before the members
    // below are touched. A cancelled pick also ends here and leaves an earlier choice for this
    // field in place.
    if (!self || !path || path->isEmpty())
        co_return;
    m_paths.insert(field.field_key, *path);
    m_names.insert(field.field_key, QFileInfo(*path).fileName());
    // Choosing another file for the same key replaces the path but keeps the key's place, so each
    // key is sent once.
    if (!m_pickOrder.contains(field.field_key))
        m_pickOrder.append(field.field_key);
    _rebuild();
}

// Stops at the first required field without an answer, in the form's order, so one toast is shown
// at a time. Text made of spaces counts as missing, in line with the trimming in _submit().
bool AccessFormGateScreen::_validateRequiredFields()
{
    for (const AccessFormFieldModel &field : m_form.fields) {
        if (!field.is_required)
            continue;
        if (field.isUpload()) {
            if (m_paths.value(field.field_key).isEmpty()) {
                errorToast(QStringLiteral("Please upload ") + field.label);
                return false;
            }
        } else if (m_answers.value(field.field_key).trimmed().isEmpty()) {
            errorToast(QStringLiteral("Please enter ") + field.label);
            return false;
        }
    }
    return true;
}

// Stores the answer and shows it in the other editors that share the key. The editor it came from
// is skipped, since setText() on a line being typed in would move its cursor to the end.
void AccessFormGateScreen::_setAnswer(const QString &key, const QString &text, const QWidget *from)
{
    m_answers.insert(key, text);
    for (const QPointer<QWidget> &editor : m_editors.value(key)) {
        if (!editor || editor == from)
            continue;
        // A line and a box may share a key. Text that is not one of the box's options makes
        // findText() return -1, which leaves the box with nothing selected.
        if (auto *line = qobject_cast<QLineEdit *>(editor.data()))
            line->setText(text);
        else if (auto *combo = qobject_cast<QComboBox *>(editor.data()))
            combo->setCurrentIndex(text.isEmpty() ? -1 : combo->findText(text));
    }
}

void AccessFormGateScreen::_setBusy(bool busy)
{
    m_busy = busy;
    if (m_cta)
        m_cta->setBusy(busy);
}

// Closes the route only while this screen is the current page, so an answer that arrives with
// another page on top does not close that page. The value is what AccessFormGate::openIfAllowed()
// is waiting for.
void AccessFormGateScreen::_closeWith(bool value)
{
    Navigator *navigator = Navigator::instance();
    if (navigator && navigator->currentPage() == this)
        navigator->back(value);
}

QCoro::Task<> AccessFormGateScreen::_submit()
{
    // The busy test comes first, so a second tap during a submission causes neither another
    // request nor a toast about a missing field.
    if (m_busy || !_validateRequiredFields())
        co_return;
    Json answers = Json::object();
    for (const AccessFormFieldModel &field : m_form.fields) {
        // Uploads travel in the files list instead, and a key shared by several fields is written
        // once. Below, " 42 " goes out as "42", while a blank answer is left out altogether, so
        // the backend sees no entry for it.
        if (field.isUpload() || answers.contains(field.field_key.toStdString()))
            continue;
        const QString text = m_answers.value(field.field_key).trimmed();
        if (!text.isEmpty())
            answers[field.field_key.toStdString()] = text.toStdString();
    }
    // Follows the order in which the keys were first picked, which can differ from the form's
    // order.
    QList<QPair<QString, QString>> files;
    for (const QString &key : std::as_const(m_pickOrder))
        files.append({ key, m_paths.value(key) });
    QPointer<AccessFormGateScreen> self(this);
    _setBusy(true);
    bool failed = false;
    try {
        auto sending = ApiServices::submitAccessForm(m_form.form_id, answers, files, m_packageId, m_packageType);
        const HttpReply reply = co_await std::move(sending);
        const AccessFormRules::Submitted answer = AccessFormRules::readSubmitted(reply.body, reply.statusCode);
        if (answer.accepted) {
            const bool canContinue = answer.canContinue;
            successToast(answer.message.value_or(m_form.success_message));
            if (self) {
                if (canContinue) {
                    // The return below skips the _setBusy(false) at the end, so the flag is reset
                    // here, before the route closes.
                    m_busy = false;
                    _closeWith(true);
                    co_return;
                }
                // Records the outcome in the local copy, which makes isPendingApproval() true: the
                // rebuild then shows the waiting notice without asking the backend again.
                m_form.submitted = true;
                m_form.can_continue = false;
                _rebuild();
            }
        } else {
            // A refusal changes neither the form nor the answers, so the student can correct them
            // and send again.
            errorToast(answer.message.value_or(kUnableToSubmit));
        }
    } catch (const std::exception &e) {
        qDebug() << "[AccessFormGateScreen] submission failed:" << e.what();
        failed = true;
    }
    if (failed)
        errorToast(kUnableToSubmit);
    if (self)
        _setBusy(false);
}
