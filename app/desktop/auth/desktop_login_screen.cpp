/*
 * Shows the sign-in page and runs the password sign-in. The form is built once and kept, while the
 * panels around it are thrown away and rebuilt whenever a resize crosses a width or height limit,
 * so typed text survives. Signing in is a coroutine: it checks the input, sends the request, and
 * hands a received token to completeSignIn, or else closes the progress display and shows an
 * error. A busy flag keeps a second attempt from starting meanwhile. The OTP and
 * forgotten-password paths open their own dialogs on the navigator.
 */
#include "desktop_login_screen.h"

#include "app/controller/homecontroller/usercontroller.h"
#include "app/desktop/auth/auth_dialogs.h"
#include "app/desktop/auth/auth_reply.h"
#include "app/desktop/auth/desktop_input.h"
#include "app/desktop/auth/sign_in_completion.h"
#include "app/desktop/kit/desktop_bars.h"
#include "app/desktop/kit/desktop_buttons.h"
#include "app/desktop/kit/desktop_indicators.h"
#include "app/desktop/kit/desktop_theme.h"
#include "app/desktop/kit/desktop_warm_up.h"
#include "app/desktop/shell/components/shell_widgets.h"
#include "app/restapi/api_services.h"
#include "app/widget/kit/body_slot.h"
#include "app/widget/kit/kit_icon.h"
#include "app/widget/kit/label.h"
#include "app/widget/notices.h"
#include "platform/state/controller_registry.h"
#include "platform/navigation/navigator.h"
#include "platform/display/plain_tool_tip.h"

#include <QApplication>
#include <QCheckBox>
#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtMath>

namespace {

KitTextStyle regular(qreal size, const QColor &color)
{
    return KitTextStyle { DesktopText::loadedFamily(QStringLiteral("poppins_regular")),
        { QStringLiteral("Noto Sans Tamil") }, 400, color, size, 1.45 };
}

KitTextStyle bold(qreal size, const QColor &color, int weight = 700)
{
    return KitTextStyle { DesktopText::loadedFamily(QStringLiteral("poppins_bold")),
        { QStringLiteral("Noto Sans Tamil") }, weight, color, size, 1.25 };
}

// The Ignored width keeps a long line from forcing its panel wider, and the height-for-width flag
// lets the layout ask how tall the text gets once it wraps.
QSizePolicy wrapping()
{
    QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    return policy;
}

// The brand panel's gradient with two large circles at its right edge.
class BrandSurface : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    // The circles are placed relative to the current size and partly cut off by the right edge. In
    // a panel 800 wide and 1000 high the first is centred at (840, 180) with radius 230, so it
    // shows from x 610 onwards.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillRect(rect(), desktopBrandGradient(QRectF(rect())));
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(255, 255, 255, 14));
        painter.drawEllipse(QPointF(width() + 40, height() * 0.18), 230, 230);
        painter.setBrush(QColor(255, 255, 255, 10));
        painter.drawEllipse(QPointF(width() - 30, height() * 0.92), 170, 170);
    }
};

// A translucent card of the tall brand panel.
class GlassCard : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    // The half-pixel inset centres the 1-pixel outline inside the widget, so no side of it is
    // clipped.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor(255, 255, 255, 40), 1));
        painter.setBrush(QColor(255, 255, 255, 22));
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
    }
};

// The pale yellow notice for new students.
class NewStudentNotice : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor(0xF8, 0xD8, 0x2F, 140), 1));
        painter.setBrush(QColor(0xFF, 0xF8, 0xD9));
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
    }
};

// A vertical scroller whose content is at least as tall as its wrapping lines need at the current width.
class FormScroll : public QScrollArea
{
public:
    using QScrollArea::QScrollArea;

protected:
    // The base class runs first so that the viewport already has its new width. A narrower
    // viewport wraps lines more often and needs more height; setting that as the content's minimum
    // makes the area scroll instead of squeezing the text.
    void resizeEvent(QResizeEvent *event) override
    {
        QScrollArea::resizeEvent(event);
        if (QWidget *content = widget(); content && content->layout())
            content->setMinimumHeight(content->layout()->totalHeightForWidth(viewport()->width()));
    }
};

// "or" in the middle of a hairline.
QWidget *orDivider()
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(new DesktopDivider, 1);
    layout->addWidget(new KitLabel(QStringLiteral("or"), regular(13, QColor::fromRgba(DesktopColors::mutedText))));
    layout->addWidget(new DesktopDivider, 1);
    return row;
}

// With an empty second line the name stands alone at size 16 instead of 18. The stretches above
// and below centre the text against the logo.
QWidget *brandRow(int logo, const QString &line1, const QString &line2, const QColor &ink, const QColor &soft)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(new ShellLogoTile(logo));
    auto *names = new QVBoxLayout;
    names->setSpacing(0);
    names->addStretch();
    names->addWidget(new KitLabel(line1, bold(line2.isEmpty() ? 16 : 18, ink)));
    if (!line2.isEmpty())
        names->addWidget(new KitLabel(line2, regular(13, soft)));
    names->addStretch();
    layout->addLayout(names);
    layout->addStretch();
    return row;
}

} // namespace

DesktopLoginScreen::DesktopLoginScreen(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("desktopLoginScreen"));
    // While the student types, the fonts and shadows of the pages after sign-in are made ready.
    desktopWarmUp();
    // Held for the sign-in paths: _login passes it to completeSignIn and the OTP dialog receives
    // it when it opens.
    m_user = ControllerRegistry::instance().find<UserController>();
    m_root = new QWidget;
    m_root->setAutoFillBackground(true);
    QPalette palette = m_root->palette();
    palette.setColor(QPalette::Window, Qt::white);
    m_root->setPalette(palette);
    m_row = new QHBoxLayout(m_root);
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(0);
    // The form must exist before the first _layout call, which places it into a panel.
    m_formColumn = _buildFormColumn();
    m_scope = new DesktopThemeScope(m_root, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scope);
    // Forced, so that panels exist before any resize arrives. Later resizes are compared with the
    // state recorded here.
    _layout(true);
}

DesktopLoginScreen::~DesktopLoginScreen() = default;

// Called once from the constructor. It creates the fields, the eye button and the checkbox that
// the other methods read, and returns the form without a parent; _buildFormPanel gives it one. The
// fixed width of 380 is what the text heights below are worked out from.
QWidget *DesktopLoginScreen::_buildFormColumn()
{
    auto *form = new QWidget;
    form->setObjectName(QStringLiteral("loginForm"));
    form->setFixedWidth(380);
    auto *column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *welcome = new KitLabel(QStringLiteral("Welcome back"), bold(26, QColor::fromRgba(DesktopColors::ink)));
    column->addWidget(welcome);
    column->addSpacing(6);
    auto *lead = new KitLabel(QStringLiteral("Sign in with the account you use in the Kestovar app."),
        regular(14, QColor::fromRgba(DesktopColors::mutedText)));
    lead->setMaxLines(3);
    // Since the form's width is fixed, the wrapped height can be reserved right away and needs no
    // update on resize.
    lead->setMinimumHeight(qCeil(lead->heightForWidth(380)));
    column->addWidget(lead);
    column->addSpacing(28);

    m_identifier = new DesktopInput(QStringLiteral("Email or mobile number"),
        QStringLiteral("Email address or 10-digit mobile"), KitIcon(IconName::person), DesktopInput::Options {});
    m_identifier->setObjectName(QStringLiteral("loginIdentifier"));
    column->addWidget(m_identifier);
    column->addSpacing(18);

    // Created before the password field because it is passed in as that field's trailing control.
    m_eye = new QToolButton;
    m_eye->setObjectName(QStringLiteral("passwordEye"));
    m_eye->setAutoRaise(true);
    m_eye->setFixedSize(36, 36);
    m_eye->setIconSize(QSize(20, 20));
    m_eye->setCursor(Qt::PointingHandCursor);
    // A Tab stop named "Show password", checked while the password shows.
    m_eye->setFocusPolicy(Qt::TabFocus);
    m_eye->setCheckable(true);
    m_eye->setAccessibleName(QStringLiteral("Show password"));
    m_eye->setStyleSheet(QStringLiteral("QToolButton { border: none; border-radius: 18px; background: transparent; }"
                                        "QToolButton:hover { background: #EEF0F4; }"));
    // Connected to clicked and not toggled: _togglePassword calls setChecked itself, which emits
    // toggled and would call the method again.
    connect(m_eye, &QToolButton::clicked, this, [this] { _togglePassword(); });
    DesktopInput::Options passwordOptions;
    passwordOptions.obscure = true;
    passwordOptions.trailing = m_eye;
    // Enter in the field and the Sign in button both start _login. The returned task is dropped;
    // the coroutine starts at once and carries on by itself, so it has to guard against repeated
    // starts and against the screen going away.
    passwordOptions.onSubmit = [this] { _login(); };
    m_password = new DesktopInput(
        QStringLiteral("Password"), QStringLiteral("Enter your password"), KitIcon(IconName::lock), passwordOptions);
    m_password->setObjectName(QStringLiteral("loginPassword"));
    column->addWidget(m_password);
    // Starting from true and toggling once ends at hidden, which sets the echo mode, icon, tooltip
    // and checked state through the same code as a click. Both the eye and the password field must
    // exist by now.
    m_showPassword = true;
    _togglePassword();
    column->addSpacing(8);

    auto *options = new QHBoxLayout;
    options->setContentsMargins(0, 0, 0, 0);
    m_keepSignedIn = new QCheckBox(QStringLiteral("Keep me signed in"));
    m_keepSignedIn->setObjectName(QStringLiteral("keepSignedIn"));
    m_keepSignedIn->setChecked(true);
    m_keepSignedIn->setAccessibleName(QStringLiteral("Keep me signed in"));
    m_keepSignedIn->setFont(regular(13, QColor::fromRgba(DesktopColors::bodyText)).font());
    options->addWidget(m_keepSignedIn);
    options->addStretch();
    auto *forgot
        = DesktopButtons::make(QStringLiteral("Forgot password?"), DesktopButtonStyle::themed(DesktopButtonKind::text));
    forgot->setObjectName(QStringLiteral("forgotPassword"));
    forgot->setAccessibleName(QStringLiteral("Forgot password?"));
    connect(forgot, &QPushButton::clicked, this, [this] { _showForgotPasswordDialog(); });
    options->addWidget(forgot);
    column->addLayout(options);
    column->addSpacing(14);

    DesktopButtonStyle primary = DesktopButtonStyle::themed(DesktopButtonKind::filled);
    primary.minHeight = 48;
    auto *signIn = DesktopButtons::make(QStringLiteral("Sign in"), primary);
    signIn->setObjectName(QStringLiteral("signInButton"));
    signIn->setAccessibleName(QStringLiteral("Sign in"));
    signIn->setIcon(KitIcon(IconName::arrowForward).toQIcon(Qt::white, 18));
    // The reversed direction puts the arrow after the label instead of before it.
    signIn->setLayoutDirection(Qt::RightToLeft);
    signIn->setFixedHeight(48);
    connect(signIn, &QPushButton::clicked, this, [this] { _login(); });
    column->addWidget(signIn);
    column->addSpacing(18);
    column->addWidget(orDivider());
    column->addSpacing(18);

    DesktopButtonStyle outlined = DesktopButtonStyle::themed(DesktopButtonKind::outlined);
    outlined.minHeight = 48;
    auto *otp = DesktopButtons::make(QStringLiteral("Sign in with OTP"), outlined);
    otp->setObjectName(QStringLiteral("otpButton"));
    otp->setAccessibleName(QStringLiteral("Sign in with OTP"));
    otp->setIcon(KitIcon(IconName::message).toQIcon(QColor::fromRgba(DesktopColors::brand), 18));
    otp->setFixedHeight(48);
    connect(otp, &QPushButton::clicked, this, [this] { _showOtpLoginDialog(); });
    column->addWidget(otp);
    column->addSpacing(22);

    auto *notice = new NewStudentNotice;
    auto *noticeRow = new QHBoxLayout(notice);
    noticeRow->setContentsMargins(14, 12, 14, 12);
    noticeRow->setSpacing(12);
    noticeRow->addWidget(
        new DesktopIconBox(KitIcon(IconName::smartphone), DesktopTone::highlight, 36), 0, Qt::AlignTop);
    auto *noticeTexts = new QVBoxLayout;
    noticeTexts->setSpacing(2);
    noticeTexts->addWidget(
        new KitLabel(QStringLiteral("New to Kestovar?"), bold(14, QColor::fromRgba(DesktopColors::ink), 600)));
    auto *noticeLine
        = new KitLabel(QStringLiteral("Create your account and buy courses in the Kestovar app on your phone "
                                          "(Play Store), then sign in here."),
            regular(12.5, QColor::fromRgba(DesktopColors::bodyText)));
    noticeLine->setMaxLines(4);
    // The width left for the text is 380 minus the side margins (14 + 14), the icon box (36) and
    // the gap (12), which is 304. Change this sum together with those values.
    noticeLine->setMinimumHeight(qCeil(noticeLine->heightForWidth(380 - 28 - 36 - 12)));
    noticeTexts->addWidget(noticeLine);
    noticeRow->addLayout(noticeTexts, 1);
    column->addWidget(notice);
    return form;
}

// Flips m_showPassword first and then derives everything visible from it. The tooltip names what
// the next click does, while the icon and the checked state show the current state.
void DesktopLoginScreen::_togglePassword()
{
    m_showPassword = !m_showPassword;
    m_password->setObscure(!m_showPassword);
    const QString tip = m_showPassword ? QStringLiteral("Hide password") : QStringLiteral("Show password");
    m_eye->setIcon(KitIcon(m_showPassword ? IconName::visibility : IconName::visibilityOff)
                       .toQIcon(QColor::fromRgba(DesktopColors::mutedText), 20));
    setPlainToolTip(m_eye, tip);
    // A click has already flipped the button's own checked state; setting it from m_showPassword
    // also covers the call made while the form is built, where there was no click.
    m_eye->setChecked(m_showPassword);
}

// Builds a fresh panel on each call, since _layout discards the old one. A tall window gets wider
// gaps and the two cards at the bottom; a lower one leaves the cards out so that the heading and
// features have room.
QWidget *DesktopLoginScreen::_buildBrandPanel(bool tall)
{
    auto *panel = new BrandSurface;
    panel->setObjectName(QStringLiteral("loginBrandPanel"));
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(56, 48, 56, 40);
    column->setSpacing(0);
    const QColor soft = QColor::fromRgba(DesktopColors::heroText);
    column->addWidget(brandRow(46, QStringLiteral("Kestovar"), QStringLiteral("Training Academy"), Qt::white, soft));
    column->addSpacing(tall ? 36 : 24);
    auto *heading = new QLabel;
    heading->setTextFormat(Qt::RichText);
    heading->setText(QStringLiteral("Prepare. Practise.<br><span style=\"color:#F8D82F\">Get selected.</span>"));
    // The text holds markup for the line break and the yellow part, so a screen reader is given
    // the plain sentence.
    heading->setAccessibleName(QStringLiteral("Prepare. Practise. Get selected."));
    heading->setFont(bold(34, Qt::white).font());
    heading->setStyleSheet(QStringLiteral("color: #FFFFFF; background: transparent;"));
    column->addWidget(heading);
    column->addSpacing(12);
    auto *lead
        = new KitLabel(QStringLiteral("Your video classes, online tests and results, all in one place on this PC."),
            regular(15, soft));
    lead->setMaxLines(3);
    lead->setMaximumWidth(460);
    lead->setSizePolicy(wrapping());
    column->addWidget(lead);
    column->addSpacing(tall ? 28 : 18);
    const QList<std::tuple<IconName, QString, QString>> features {
        { IconName::videocam, QStringLiteral("Video classes and PDF notes"),
            QStringLiteral("Watch online or download for offline study") },
        { IconName::timer, QStringLiteral("Exam-style online tests"),
            QStringLiteral("Real timer, English and Tamil, answers saved as you go") },
        { IconName::emojiEvents, QStringLiteral("Results, rank and solutions"),
            QStringLiteral("See where you stand and what to revise") },
    };
    for (const auto &[glyph, title, line] : features) {
        auto *row = new QHBoxLayout;
        row->setSpacing(14);
        auto *tile = new DesktopIconBox(KitIcon(glyph), DesktopTone::highlight, 42);
        row->addWidget(tile, 0, Qt::AlignTop);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(1);
        texts->addWidget(new KitLabel(title, bold(15, Qt::white, 600)));
        auto *sub = new KitLabel(line, regular(13, soft));
        // Without this policy the line's full width would count towards the panel's minimum width,
        // instead of the line wrapping.
        sub->setSizePolicy(wrapping());
        texts->addWidget(sub);
        row->addLayout(texts, 1);
        column->addLayout(row);
        column->addSpacing(14);
    }
    // Takes up the spare height, which keeps the features at the top and pushes the cards, if
    // there are any, to the bottom edge.
    column->addStretch(1);
    if (tall) {
        auto *cards = new QHBoxLayout;
        cards->setSpacing(14);
        auto *course = new GlassCard;
        auto *courseColumn = new QVBoxLayout(course);
        courseColumn->setContentsMargins(16, 14, 16, 16);
        courseColumn->setSpacing(4);
        courseColumn->addWidget(new KitLabel(QStringLiteral("Continue your course"), bold(14, Qt::white, 600)));
        courseColumn->addWidget(new KitLabel(QStringLiteral("Pick up where you left off"), regular(12.5, soft)));
        courseColumn->addSpacing(8);
        // The 0.42 here and the 30:00 on the next card are fixed illustrations and do not come
        // from a student's data.
        courseColumn->addWidget(
            new DesktopProgressBar(0.42, 6, QColor::fromRgba(DesktopColors::accentYellow), QColor(255, 255, 255, 46)));
        cards->addWidget(course, 3);
        auto *timer = new GlassCard;
        auto *timerRow = new QHBoxLayout(timer);
        timerRow->setContentsMargins(16, 14, 16, 14);
        timerRow->setSpacing(12);
        timerRow->addWidget(new DesktopIconBox(KitIcon(IconName::timer), DesktopTone::highlight, 40));
        auto *timerTexts = new QVBoxLayout;
        timerTexts->setSpacing(0);
        timerTexts->addWidget(new KitLabel(QStringLiteral("Exam timer"), regular(12.5, soft)));
        timerTexts->addWidget(new KitLabel(QStringLiteral("30:00"), bold(20, Qt::white)));
        timerRow->addLayout(timerTexts, 1);
        cards->addWidget(timer, 2);
        column->addLayout(cards);
    }
    return panel;
}

// Wraps the kept form in a new scrolling panel. showBrand adds the logo row above the form and is
// used in the one-panel layout, where no brand panel stands beside it.
QWidget *DesktopLoginScreen::_buildFormPanel(bool showBrand)
{
    auto *inner = new QWidget;
    auto *column = new QVBoxLayout(inner);
    column->setContentsMargins(48, 32, 48, 32);
    column->setSpacing(0);
    // Together with the stretch below the holder this centres the form vertically while there is
    // spare height; once there is none, both shrink to nothing and the panel scrolls.
    column->addStretch(1);
    auto *holder = new QWidget;
    holder->setFixedWidth(380);
    auto *holderColumn = new QVBoxLayout(holder);
    holderColumn->setContentsMargins(0, 0, 0, 0);
    holderColumn->setSpacing(0);
    if (showBrand) {
        holderColumn->addWidget(brandRow(42, QStringLiteral("Kestovar Training Academy"), QString(),
            QColor::fromRgba(DesktopColors::ink), QColor::fromRgba(DesktopColors::mutedText)));
        holderColumn->addSpacing(26);
    }
    // Adding the form makes it a child of this panel, so deleting the panel would delete the form
    // too. _layout therefore detaches it before it drops the old panels.
    holderColumn->addWidget(m_formColumn);
    column->addWidget(holder, 0, Qt::AlignHCenter);
    column->addStretch(1);
    auto *scroll = new FormScroll;
    scroll->setObjectName(QStringLiteral("loginFormPanel"));
    setScrollBody(scroll, inner);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return scroll;
}

// Runs for each resize step; _layout returns early unless a limit was crossed.
void DesktopLoginScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    _layout(false);
}

// Chooses between two panels and one and rebuilds them around the kept form. The order matters:
// note the focus, detach the form, drop the old panels, build the new ones, then show the form and
// give the focus back.
void DesktopLoginScreen::_layout(bool force)
{
    const bool wide = width() >= twoPanelsFrom;
    const bool tall = height() >= tallFrom;
    // The height only matters with two panels, because the tall flag is used for the brand panel
    // alone. A narrow window that grows past tallFrom is left as it is; when it later becomes
    // wide, the width check triggers a rebuild with the height of that moment.
    if (!force && m_laidOut && wide == m_wide && (!wide || tall == m_tall))
        return;
    m_laidOut = true;
    m_wide = wide;
    m_tall = tall;
    // The form keeps its fields (and what was typed) across layouts.
    QWidget *focused = QApplication::focusWidget();
    // Takes the form out of the old panel, which would otherwise destroy it together with the
    // typed text.
    m_formColumn->setParent(nullptr);
    for (QWidget *panel : std::as_const(m_panels)) {
        // The old panel leaves the row and is hidden at once, so it does not show beside the new
        // one. Its deletion waits for the event loop, as this can run in the middle of a resize
        // event.
        m_row->removeWidget(panel);
        panel->hide();
        panel->deleteLater();
    }
    m_panels.clear();
    if (wide) {
        QWidget *brand = _buildBrandPanel(tall);
        QWidget *form = _buildFormPanel(false);
        // The numbers are stretch factors: of 1000 pixels the brand panel gets about 560 and the
        // form about 440, as far as the minimum widths allow.
        m_row->addWidget(brand, 56);
        m_row->addWidget(form, 44);
        m_panels << brand << form;
    } else {
        QWidget *form = _buildFormPanel(true);
        m_row->addWidget(form, 1);
        m_panels << form;
    }
    // Changing a widget's parent hides it, so the form has to be shown again explicitly.
    m_formColumn->show();
    // Moving the form also takes the focus away from the field being typed in. It is restored only
    // if it was inside the form, so a widget elsewhere does not lose or gain it here.
    if (focused && m_formColumn->isAncestorOf(focused))
        focused->setFocus();
}

// Checks the input first, so a wrong entry costs no request and leaves the busy flag untouched.
// After that the outcome is a token handed to completeSignIn, a refusal shown with the server's
// message, or an exception reported after the try block.
QCoro::Task<> DesktopLoginScreen::_login()
{
    // Enter, or a second click while a request is running, ends here.
    if (m_busy)
        co_return;
    const QString identifier = m_identifier->text().trimmed();
    const QString password = m_password->text().trimmed();
    if (identifier.isEmpty()) {
        errorToast(QStringLiteral("Please enter email or mobile number"));
        co_return;
    }
    if (password.isEmpty()) {
        errorToast(QStringLiteral("Please enter password"));
        co_return;
    }
    // An @ decides which rule applies: 9876543210 is checked as a mobile number and passes, 98765
    // fails that check, and anything with an @ must pass the email check.
    if (identifier.contains(QLatin1Char('@'))) {
        if (!AuthRules::validEmail(identifier)) {
            errorToast(QStringLiteral("Please enter a valid email address"));
            co_return;
        }
    } else if (!AuthRules::validMobile(identifier)) {
        errorToast(QStringLiteral("Please enter a valid 10-digit mobile number"));
        co_return;
    }

    // The screen can be destroyed while the coroutine is suspended. Everything needed later is
    // copied into locals beforehand, and self tells afterwards whether the members may still be
    // touched.
    QPointer<DesktopLoginScreen> self(this);
    QPointer<UserController> user = m_user;
    const bool keepSignedIn = m_keepSignedIn->isChecked();
    // Set before the first suspension, since other events can run as soon as the coroutine waits.
    m_busy = true;
    showProgress();
    // C++ does not allow co_await inside a catch handler, and closing the progress has to be
    // awaited. The handlers therefore only record what happened, and the blocks after the try act
    // on it.
    std::optional<QString> failure;
    bool notSaved = false;
    try {
        auto request = ApiServices::login(identifier, password);
        const EnvelopeReply reply = co_await std::move(request);
        const AuthReply result = AuthReply::read(reply);
        // Both are required: status 200 without a token falls through to the error below.
        if (result.ok() && result.token) {
            SignInEnd end;
            end.keepSignedIn = keepSignedIn;
            // Lets completeSignIn find out whether this screen still exists without holding a
            // pointer that may dangle.
            end.shown = [self] { return !self.isNull(); };
            // On this path the progress is closed by this callback and not by _login. The message
            // is captured by value but lives in the lambda, not in the coroutine's frame, and is
            // read after a suspension; the SignInEnd holding the lambda must therefore outlive the
            // task it returns.
            end.tokenStored = [message = result.message]() -> QCoro::Task<> {
                auto closing = closeProgress();
                co_await std::move(closing);
                if (message && !message->trimmed().isEmpty())
                    successToast(*message);
            };
            auto completing = completeSignIn(*result.token, user, std::move(end));
            co_await std::move(completing);
            co_return;
        }
        // Reached by a refusal and by a success without a token. The progress is closed before the
        // error is shown.
        auto closing = closeProgress();
        co_await std::move(closing);
        // A success without a token cannot sign anyone in.
        errorToast(result.signInFailure(QStringLiteral("Sign-in failed. Please try again.")));
    } catch (const SignInNotSavedError &) {
        // Handled ahead of the general case so that this failure gets its own notice instead of
        // the "An error occurred" text.
        notSaved = true;
    } catch (const std::exception &error) {
        // Also catches AuthReplyError from AuthReply::read, so a token of the wrong type ends as
        // "An error occurred: The server's token is not text."
        failure = QString::fromUtf8(error.what());
    }
    if (notSaved) {
        auto closing = closeProgress();
        co_await std::move(closing);
        showSignInNotSaved();
    }
    if (failure) {
        qDebug().noquote() << "[DesktopLogin] sign-in failed:" << *failure;
        auto closing = closeProgress();
        co_await std::move(closing);
        errorToast(QStringLiteral("An error occurred: ") + *failure);
    }
    // The toasts above do not need the screen, but m_busy is a member and may only be written
    // while the screen still exists.
    if (self)
        m_busy = false;
}

// Without a navigator no dialog is created and the click does nothing.
void DesktopLoginScreen::_showOtpLoginDialog()
{
    if (Navigator *navigator = Navigator::instance()) {
        auto *dialog = new DesktopOtpLoginDialog(m_user);
        // Copies the checkbox as it stands when the dialog opens; later changes to it do not reach
        // the dialog.
        dialog->setKeepSignedIn(m_keepSignedIn->isChecked());
        navigator->openDialog(dialog, authDialogOptions(), QStringLiteral("otpLogin"));
    }
}

// Unlike the OTP dialog this one gets neither the user controller nor the checkbox state, because
// it only sets a new password and the student signs in afterwards.
void DesktopLoginScreen::_showForgotPasswordDialog()
{
    if (Navigator *navigator = Navigator::instance())
        navigator->openDialog(new DesktopForgotPasswordDialog, authDialogOptions(), QStringLiteral("forgotPassword"));
}
