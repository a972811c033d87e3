#pragma once

#include "app/screen/paid_courses/learn_widgets.h"
#include "app/theme/phone_palette.h"

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class KitLabel;
class QComboBox;
class QVBoxLayout;
class Spinner;

// Colours of the account forms.
namespace AccountColors {
inline const QColor &ok = PhonePalette::success;
inline const QColor &okTint = PhonePalette::successTint;
inline const QColor okBoxFill = PhonePalette::successWash;
inline const QColor attention = PhonePalette::amberInk;
inline const QColor attentionTint = PhonePalette::amberTint;
inline const QColor &error = PhonePalette::error;
} // namespace AccountColors

// A titled card of a form: the icon and the title in capitals, the children below.
class FormSection : public LearnCardBox
{
    Q_OBJECT
public:
    FormSection(const KitIcon &icon, const QString &title, const QList<QWidget *> &children, QWidget *parent = nullptr);
    QVBoxLayout *body() const { return m_body; }

private:
    QVBoxLayout *m_body;
};

// A pill with a verified seal (ok) or an info icon, green or amber.
class StatusBadge : public KitPill
{
    Q_OBJECT
public:
    StatusBadge(const QString &text, bool ok, QWidget *parent = nullptr);
    // Fill and content colours for a theme.
    static std::pair<QColor, QColor> colors(bool ok, bool dark);
};

// The line above a field: the text, a red " *" when required, the badge at the right end.
class FieldLabel : public QWidget
{
    Q_OBJECT
public:
    FieldLabel(const QString &text, bool required, StatusBadge *badge = nullptr, QWidget *parent = nullptr);
};

// A tappable box for picking a file: icon, title over hint, chevron; green once done.
class UploadBox : public QAbstractButton
{
    Q_OBJECT
public:
    UploadBox(
        const QString &title, const QString &hint, std::function<void()> onTap, bool done, QWidget *parent = nullptr);
    bool done() const { return m_done; }
    QString title() const { return m_title; }
    // Outline, fill and icon colours for a state and theme.
    struct Look {
        QColor outline;
        QColor fill;
        QColor icon;
    };
    static Look look(bool done, bool dark, const QWidget *context = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_title;
    QString m_hint;
    bool m_done;
    KitLabel *m_titleLabel;
    KitLabel *m_hintLabel;
};

// The navy call to action: 50 high, full width; a spinner alone while busy; reacts only when it has
// an action and is not busy.
class NavyCta : public QAbstractButton
{
    Q_OBJECT
public:
    NavyCta(const QString &label, std::function<void()> onTap, const KitIcon &icon = {}, bool busy = false,
        bool outlined = false, QWidget *parent = nullptr);
    void setBusy(bool busy);
    bool busy() const { return m_busy; }
    bool reacts() const { return m_onTap && !m_busy; }
    // The fill and content colours for the state.
    static std::pair<QColor, QColor> colors(bool enabled, bool outlined, const QWidget *context = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::function<void()> m_onTap;
    KitIcon m_icon;
    bool m_busy;
    bool m_outlined;
    Spinner *m_spinner;
};

// Five stars; tapping star n reports n.
class StarPicker : public QWidget
{
    Q_OBJECT
public:
    StarPicker(int rating, std::function<void(int)> onChanged, qreal starSize = 42, QWidget *parent = nullptr);
    QList<QAbstractButton *> stars() const { return m_stars; }

private:
    QList<QAbstractButton *> m_stars;
};

// A title line with a trailing text that is a link when it has an action.
class SectionHeader : public QWidget
{
    Q_OBJECT
public:
    SectionHeader(
        const QString &title, const QString &trailing, std::function<void()> onTap = {}, QWidget *parent = nullptr);
    KitLabel *trailingLabel() const { return m_trailing; }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    KitLabel *m_trailing;
    std::function<void()> m_onTap;
};

// The profile's navy gradient header: a 52 high bar with back button (or a gap) and title, then the body.
class HeroHeader : public QWidget
{
    Q_OBJECT
public:
    HeroHeader(const QString &title, QWidget *body, bool showBack, QWidget *parent = nullptr);
    QAbstractButton *backButton() const { return m_back; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QAbstractButton *m_back = nullptr;
};

// The decoration every account-form field uses.
struct AccountInputDecoration {
    QString hint;
    bool error = false;
    KitIcon icon;
    bool readOnly = false;
    QPointer<QWidget> suffix;

    QColor fill;
    QColor hintColor;
    QColor idleOutline;
    QColor focusedOutline;
    QColor disabledOutline;
    QColor errorOutline;
    qreal radius = 12;
    qreal outlineWidth = 1.5;
};
AccountInputDecoration accountInput(const QWidget *context, const QString &hint, bool error = false,
    const KitIcon &icon = {}, bool readOnly = false, QWidget *suffix = nullptr);
// The style of what the student types into an account field.
KitTextStyle accountInputText(const QWidget *context = nullptr);

// A frame drawing an account decoration around one editor (a line edit or a combo box).
class AccountInputField : public QWidget
{
    Q_OBJECT
public:
    AccountInputField(QWidget *editor, const AccountInputDecoration &decoration, QWidget *parent = nullptr);
    QWidget *editor() const { return m_editor; }
    // The outline colour now (focus, error, disabled).
    QColor currentOutline() const;
    QWidget *trailing() const { return m_trailing; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_editor;
    AccountInputDecoration m_decoration;
    QWidget *m_trailing = nullptr;
    QComboBox *m_combo = nullptr; // the editor, when it is one
    QWidget *m_arrow = nullptr; // the combo box's arrow, drawn by the field
};
