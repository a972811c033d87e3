#pragma once

#include "app/theme/phone_palette.h"
#include "app/widget/kit/kit_icon.h"
#include "app/widget/kit/text_style.h"
#include "platform/json/json_fwd.h"

#include <QAbstractButton>
#include <QColor>
#include <QList>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>
#include <utility>

class KitLabel;
class QLineEdit;
class QScrollArea;
class QVariantAnimation;
class QVBoxLayout;
class Spinner;

// The sign-in screens' fixed colours (they do not follow the dark theme).
namespace AuthColors {
inline const QColor &brand = PhonePalette::brand;
inline const QColor &gold = PhonePalette::gold;
inline const QColor &error = PhonePalette::error;
inline const QColor &success = PhonePalette::success;
inline const QColor muted = PhonePalette::slateLight;
inline const QColor paleSlate = PhonePalette::slatePale;
inline const QColor hairline = QColor::fromRgba(0xFFE2E8F0);
inline const QColor dark = PhonePalette::ink;
inline const QColor secondary = PhonePalette::slate;
inline const QColor buttonInk = PhonePalette::goldInk;
inline const QColor &tile = PhonePalette::brandTint;
inline const QColor paleIndigo = PhonePalette::lavender;
} // namespace AuthColors

// The sign-in screens' own scale rule.
class AuthScale
{
public:
    static double of(QSize screen);
    static double of(const QWidget *context);
    // The two-panel frame: a wide landscape screen.
    static bool twoPanels(QSize screen);
    // The screen a widget is shown on (the window once shown, else the app's screen size).
    static QSize screenOf(const QWidget *context);
};

// Builds a sign-in page's content into `page` (which gets a plain column layout) at the window's scale,
// and builds it again whenever a resize changes that scale: content built at one width and then
// narrowed keeps the old sizes and is cut at the side. What the student typed, the errors shown, a
// password shown by its eye and the focus carry over to the new content by object name; `restore` then
// puts back what only the page knows (a chip chosen, a busy mark).
void authFollowWindowScale(
    QWidget *page, std::function<QWidget *(qreal scale)> build, std::function<void()> restore = {});

// The kit's text style: the family follows the weight; sizes come scaled by the caller.
KitTextStyle _font(int weight, const QColor &color, qreal size, qreal height = 1.35);

// The back control: a translucent white square with a back arrow.
class AuthBackButton : public QAbstractButton
{
    Q_OBJECT
public:
    AuthBackButton(std::function<void()> onTap, qreal size, QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qreal m_size;
};

// The sign-up steps: t segments, the first c gold, then "Step c of t".
class AuthStepBar : public QWidget
{
    Q_OBJECT
public:
    AuthStepBar(std::pair<int, int> step, qreal scale, QWidget *parent = nullptr);
    std::pair<int, int> step() const { return m_step; }
    // Whether segment i (from 1) is filled.
    static bool filled(std::pair<int, int> step, int segment) { return segment <= step.first; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::pair<int, int> m_step;
    qreal m_scale;
};

// The academy's sign-in statistics: one process-wide list, kept through failures.
class AuthStatsCard : public QWidget
{
    Q_OBJECT
public:
    using Pair = std::pair<QString, QString>; // value, label

    explicit AuthStatsCard(qreal scale, QWidget *parent = nullptr);

    QList<Pair> pairs() const { return m_pairs; }
    // The pairs a statistics reply gives, or none when the reply does not count.
    static std::optional<QList<Pair>> readPairs(const Json &reply);
    // The last list any card loaded (starts empty).
    static QList<Pair> shared();
    static void resetShared();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void _load();
    void _show(const QList<Pair> &pairs);

    qreal m_scale;
    QList<Pair> m_pairs;
};

// The brand header's content: logo and names, tagline, the five exam badges, the statistics.
class AuthBrandContent : public QWidget
{
    Q_OBJECT
public:
    explicit AuthBrandContent(qreal scale, QWidget *parent = nullptr);
};

// The page frame: two panels on a wide landscape screen, else one scrolling column of a brand
// header over a white sheet. The body and footer move between the two as the window changes.
class AuthLayout : public QWidget
{
    Q_OBJECT
public:
    struct Inputs {
        QWidget *body = nullptr;
        QWidget *footer = nullptr;
        bool showBrand = false;
        std::function<void()> onBack;
        std::optional<std::pair<int, int>> step;
    };
    explicit AuthLayout(const Inputs &inputs, QWidget *parent = nullptr);

    bool showsTwoPanels() const { return m_twoPanels; }
    QWidget *body() const { return m_inputs.body; }
    AuthStepBar *stepBar() const { return m_stepBar; }
    AuthBackButton *backButton() const { return m_back; }
    AuthBrandContent *brand() const { return m_brand; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void _arrange(bool force);
    QWidget *_twoPanelFrame();
    QWidget *_compactFrame(qreal scale);

    Inputs m_inputs;
    QVBoxLayout *m_root;
    QWidget *m_frame = nullptr;
    AuthStepBar *m_stepBar = nullptr;
    AuthBackButton *m_back = nullptr;
    AuthBrandContent *m_brand = nullptr;
    bool m_twoPanels = false;
    bool m_arranged = false;
};

// Icon tile (optional), heading and subtitle.
class AuthTitle : public QWidget
{
    Q_OBJECT
public:
    AuthTitle(const QString &title, QWidget *subtitle, qreal scale, const KitIcon &icon = {},
        std::optional<QColor> iconColor = std::nullopt, std::optional<QColor> iconBackground = std::nullopt,
        QWidget *parent = nullptr);
    // The subtitle's default style at a scale.
    static KitTextStyle subtitleStyle(qreal scale);
    QWidget *subtitle() const { return m_subtitle; }
    void setSubtitle(QWidget *subtitle);

private:
    QVBoxLayout *m_column;
    QWidget *m_subtitle;
};

// A two-way (or more) switch: a pale track, the selected segment white.
class AuthSegmented : public QWidget
{
    Q_OBJECT
public:
    AuthSegmented(const QStringList &labels, int selected, std::function<void(int)> onChanged, qreal scale,
        QWidget *parent = nullptr);
    int selected() const { return m_selected; }
    void setSelected(int index);
    QRectF segmentRect(int index) const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QStringList m_labels;
    int m_selected;
    std::function<void(int)> m_onChanged;
    QList<QWidget *> m_tabs; // the segments as tabs for screen readers and the keyboard
    qreal m_scale;
    qreal m_position;
    QVariantAnimation *m_animation;
};

// The eye of a password field.
class AuthEyeButton : public QAbstractButton
{
    Q_OBJECT
public:
    AuthEyeButton(bool visible, std::function<void()> onTap, qreal scale, QWidget *parent = nullptr);
    bool shown() const { return m_visible; }
    void setShown(bool visible);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_visible;
    qreal m_scale;
};

// A labelled text field; phone mode takes at most 10 digits behind a "+91" prefix.
class AuthTextField : public QWidget
{
    Q_OBJECT
public:
    enum class Action { none, next, done };
    struct Inputs {
        QString label;
        QString hint;
        KitIcon icon;
        bool obscure = false;
        AuthEyeButton *suffix = nullptr;
        std::optional<QString> errorText;
        std::function<void(const QString &)> onChanged;
        std::function<void(const QString &)> onSubmitted;
        Action action = Action::none;
        bool isPhone = false;
        QString objectName;
    };
    AuthTextField(const Inputs &inputs, qreal scale, QWidget *parent = nullptr);
    // A hidden password with its own eye that shows and hides it.
    static AuthTextField *password(Inputs inputs, qreal scale);

    QLineEdit *controller() const { return m_edit; }
    QString text() const;
    void setText(const QString &text);
    void setObscure(bool obscure);
    std::optional<QString> errorText() const { return m_error; }
    void setErrorText(const std::optional<QString> &text);
    QColor outlineColor() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    class Frame;
    Inputs m_inputs;
    qreal m_scale;
    Frame *m_frame;
    QLineEdit *m_edit;
    KitLabel *m_errorLabel;
    std::optional<QString> m_error;
};

// The two live password marks; they inform and block nothing.
class AuthPasswordRules : public QWidget
{
    Q_OBJECT
public:
    AuthPasswordRules(QLineEdit *password, QLineEdit *confirm, qreal scale, QWidget *parent = nullptr);
    // "At least 8 characters" on the untrimmed text.
    static bool longEnough(const QString &password) { return password.size() >= 8; }
    // "Passwords match": a non-empty password equal to its confirmation.
    static bool matching(const QString &password, const QString &confirm)
    {
        return !password.isEmpty() && confirm == password;
    }
    bool lengthMet() const;
    bool matchMet() const;

private:
    void _update();
    QPointer<QLineEdit> m_password;
    QPointer<QLineEdit> m_confirm;
    qreal m_scale;
    QList<std::pair<QWidget *, KitLabel *>> m_marks;
};

// The gold call to action: tappable only when enabled and not loading.
class AuthPrimaryButton : public QAbstractButton
{
    Q_OBJECT
public:
    AuthPrimaryButton(const QString &label, std::function<void()> onTap, qreal scale, bool loading = false,
        bool enabled = true, bool showArrow = false, QWidget *parent = nullptr);
    QString label() const { return m_label; }
    void setLabel(const QString &label);
    bool loading() const { return m_loading; }
    bool isTappable() const { return m_enabledLook && !m_loading; }
    bool enabledLook() const { return m_enabledLook; }
    void setState(bool loading, bool enabled);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // The fill for an enabled or disabled look.
    static QColor fill(bool enabled) { return enabled ? AuthColors::gold : AuthColors::paleSlate; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void _sync();
    QString m_label;
    qreal m_scale;
    bool m_loading;
    bool m_enabledLook;
    bool m_showArrow;
    Spinner *m_spinner;
};

// "prompt link": the link bold in brand indigo, centred.
class AuthLinkLine : public QWidget
{
    Q_OBJECT
public:
    AuthLinkLine(const QString &prompt, const QString &linkText, std::function<void()> onTap, qreal scale,
        QWidget *parent = nullptr);
    QAbstractButton *link() const { return m_link; }

private:
    QAbstractButton *m_link;
};

// A text link in brand indigo.
class AuthTextLink : public QAbstractButton
{
    Q_OBJECT
public:
    AuthTextLink(const QString &text, std::function<void()> onTap, qreal scale, Qt::Alignment alignment,
        QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    KitTextStyle m_style;
    Qt::Alignment m_alignment;
};

// The green help card.
class AuthWhatsAppCard : public QAbstractButton
{
    Q_OBJECT
public:
    AuthWhatsAppCard(std::function<void()> onTap, qreal scale, QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qreal m_scale;
};

// "By continuing you agree to our Terms and Privacy Policy", the names opening their pages.
class AuthLegalLine : public QWidget
{
    Q_OBJECT
public:
    explicit AuthLegalLine(qreal scale, QWidget *parent = nullptr);
    QAbstractButton *termsLink() const { return m_terms; }
    QAbstractButton *privacyLink() const { return m_privacy; }

private:
    QAbstractButton *m_terms;
    QAbstractButton *m_privacy;
};

// Four code boxes editing the code controller; digits only.
class AuthCodeBoxes : public QWidget
{
    Q_OBJECT
public:
    AuthCodeBoxes(QLineEdit *controller, std::function<void(const QString &)> onCompleted, qreal scale,
        QWidget *parent = nullptr);
    QSize sizeHint() const override;
    // A pasted text fills the boxes with its digits: a whole code replaces what was typed, a shorter
    // run of digits continues it.
    void pasteCode(const QString &text);
    // What the boxes hold, and a replacement for it (its digits, four at most) as typing it would be.
    QString code() const;
    void setCode(const QString &text);

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void _changed(const QString &text);
    QPointer<QLineEdit> m_controller;
    std::function<void(const QString &)> m_onCompleted;
    qreal m_scale;
    QString m_lastCompleted;
    QString m_told; // the code a reader was last told
};

// The whole body of a code screen: title with the number, the boxes, the resend line, the button.
class AuthOtpBody : public QWidget
{
    Q_OBJECT
public:
    struct Inputs {
        QLineEdit *controller = nullptr;
        QString mobile;
        int secondsLeft = 0;
        std::function<void(const QString &)> onCompleted;
        std::function<void()> onResend;
        std::function<void()> onVerify;
        std::function<void()> onChangeNumber;
    };
    AuthOtpBody(const Inputs &inputs, qreal scale, QWidget *parent = nullptr);

    static QString _pretty(const QString &mobile);
    // The countdown as shown: whole minutes, ":", two-digit seconds.
    static QString countdownText(int secondsLeft);
    void setSecondsLeft(int seconds);
    AuthPrimaryButton *verifyButton() const { return m_verify; }
    AuthCodeBoxes *boxes() const { return m_boxes; }
    // The resend line's texts as shown ("Resend code", or the prompt and the time).
    QStringList resendTexts() const;

private:
    void _buildResend();
    Inputs m_inputs;
    qreal m_scale;
    AuthCodeBoxes *m_boxes;
    QWidget *m_resendHolder;
    QWidget *m_resend = nullptr;
    AuthPrimaryButton *m_verify;
};
