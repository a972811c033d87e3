#pragma once

// The test kit's general parts: the test card and its parts, small controls, the dialog and sheet,
// the parts of the page before a test and the foot bars of a details screen.

#include "app/screen/paid_test_series_list/test_widgets_base.h"

#include <QCoroTask>
#include <QList>
#include <QStringList>
#include <QVariant>

#include <optional>
#include <utility>
#include <vector>

class QLineEdit;
class QScrollArea;

enum class TestCardState { attempted, ready, upcoming, locked };
enum class TestActionKind { start, view, muted };

// "TestCardState.ready", "TestActionKind.view".
QString toString(TestCardState state);
QString toString(TestActionKind kind);
// What a screen reader says of a card's state or a button's look (empty where the look says nothing).
QString spokenText(TestCardState state);
QString spokenText(TestActionKind kind);

// The score of one attempt.
struct TestScoreInfo {
    double score = 0;
    double total = 0;
    std::optional<int> rank;
    std::optional<int> participants;

    // score / total within 0..1; 0 when the total is not above 0.
    double fraction() const;
    // Below one half (a score over a total of 0 is low).
    bool low() const;
};

struct TestMeta {
    KitIcon icon;
    QString text;
};

struct TestFact {
    QString value;
    QString label;
    std::optional<QColor> color;
};

// Marks as shown: whole numbers without decimals, others with one decimal (halves away from zero).
QString testMarksText(double value);

// The colours of a look: a fill and an ink.
struct TestInkPair {
    QColor fill;
    QColor ink;
};

// A button of the card's foot row, 32 high, coloured by kind.
class TestActionButton : public TestKitButton
{
    Q_OBJECT
public:
    TestActionButton(const QString &label, const KitIcon &icon, TestActionKind kind, std::function<void()> onTap,
        QWidget *parent = nullptr);
    static TestInkPair colors(TestActionKind kind, bool dark);
    TestActionKind kind() const { return m_kind; }

private:
    TestActionKind m_kind;
};

// A thin bar with fully rounded ends: a track and a fill of value (0..1).
class TestThinBar : public QWidget
{
    Q_OBJECT
public:
    TestThinBar(double value, qreal height, const QColor &fill, const QColor &track, QWidget *parent = nullptr);
    double value() const { return m_value; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double m_value;
    QColor m_fill;
    QColor m_track;
};

// One tinted row of the score: trophy (or falling trend), marks, a thin bar and the rank.
class TestScoreBar : public QWidget
{
    Q_OBJECT
public:
    explicit TestScoreBar(const TestScoreInfo &score, QWidget *parent = nullptr);
    // "Rank 3 of 120", "Rank 3", or empty without a rank above 0.
    static QString rankText(std::optional<int> rank, std::optional<int> participants);
    static QColor tone(bool low);
    static QColor fill(bool low, bool dark);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TestScoreInfo m_score;
};

// A horizontal dashed rule 1 high: dashes of 4 every 7 pixels.
class TestDashedLine : public QWidget
{
    Q_OBJECT
public:
    explicit TestDashedLine(const QColor &color, QWidget *parent = nullptr);
    // The dashes (from, to) along a width.
    static std::vector<std::pair<qreal, qreal>> dashes(qreal width);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_color;
};

// The card of one test: state stripe, head row, meta line, score bar, dashed rule and foot row.
class TestCard : public PhoneTapCard
{
    Q_OBJECT
public:
    struct Inputs {
        QString title;
        TestCardState state = TestCardState::ready;
        QList<TestMeta> meta;
        std::optional<QString> badgeText;
        std::optional<TestScoreInfo> score;
        std::optional<QString> secondaryLabel;
        std::function<void()> onSecondary;
        KitIcon statusIcon;
        QString statusText;
        QColor statusColor;
        QWidget *tag = nullptr; // a learnTag, owned by the card
        QList<QWidget *> extras; // owned by the card
        QString primaryLabel;
        KitIcon primaryIcon;
        TestActionKind primaryKind = TestActionKind::start;
        std::function<void()> onTap;
        bool highlighted = false;
    };

    explicit TestCard(const Inputs &inputs, QWidget *parent = nullptr);

    static QColor _stripe(TestCardState state, bool dark);
    static TestInkPair _badgeColors(TestCardState state, bool dark);

    TestActionButton *primaryButton() const { return m_primary; }
    TestActionButton *secondaryButton() const { return m_secondary; }
    bool highlighted() const { return m_highlighted; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPainterPath _shape() const;

    TestCardState m_state;
    bool m_highlighted;
    TestActionButton *m_primary = nullptr;
    TestActionButton *m_secondary = nullptr;
};

// A 32 x 32 outlined square holding an icon.
class TestIconButton : public TestKitButton
{
    Q_OBJECT
public:
    TestIconButton(const KitIcon &icon, const QString &tooltip, std::function<void()> onTap,
        const std::optional<QColor> &color = std::nullopt, QWidget *parent = nullptr);
};

// A scrolling row of pill chips with an optional trailing text.
class TestFilterChips : public QWidget
{
    Q_OBJECT
public:
    TestFilterChips(const QStringList &labels, int selected, std::function<void(int)> onSelect,
        const QString &trailing = QString(), const QList<std::optional<QColor>> &labelColors = {},
        QWidget *parent = nullptr);
    static TestKitButton::Look chipLook(
        int index, int selected, const QList<std::optional<QColor>> &labelColors, bool dark);
    void setSelectedIndex(int index);
    QList<TestKitButton *> chips() const { return m_chips; }

private:
    QList<std::optional<QColor>> m_labelColors;
    QList<TestKitButton *> m_chips;
};

// A rounded one-line search box with a clear button while there is a query.
class TestSearchField : public QWidget
{
    Q_OBJECT
public:
    TestSearchField(const QString &text, const QString &hint, std::function<void(const QString &)> onChanged,
        std::function<void()> onClear, const QString &query, QWidget *parent = nullptr);
    QLineEdit *lineEdit() const { return m_edit; }
    QAbstractButton *clearButton() const { return m_clear; }
    // The query as the caller now holds it (shows or hides the clear button).
    void setQuery(const QString &query);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QLineEdit *m_edit;
    TestKitButton *m_clear;
};

// Two (or more) equal outlined options, 8 apart; the selected one tinted.
class TestLangToggle : public QWidget
{
    Q_OBJECT
public:
    TestLangToggle(
        const QStringList &labels, int selected, std::function<void(int)> onChanged, QWidget *parent = nullptr);
    static TestKitButton::Look optionLook(bool selected, bool dark);
    void setSelectedIndex(int index);
    QList<TestKitButton *> options() const { return m_options; }

private:
    QList<TestKitButton *> m_options;
};

// The main call to action: a full-width yellow button, or its busy form.
class TestCta : public TestKitButton
{
    Q_OBJECT
public:
    TestCta(const QString &label, std::function<void()> onTap, const KitIcon &icon = {}, bool busy = false,
        qreal height = 48, QWidget *parent = nullptr);
    void setCtaBusy(bool busy);
};

// Cancel and confirm side by side.
class TestSheetButtons : public QWidget
{
    Q_OBJECT
public:
    TestSheetButtons(const QString &cancelLabel, const QString &confirmLabel, std::function<void()> onCancel,
        std::function<void()> onConfirm, bool danger, bool busy, QWidget *parent = nullptr);
    TestKitButton *cancelButton() const { return m_cancel; }
    TestKitButton *confirmButton() const { return m_confirm; }
    // Side by side while both labels fit whole in half the width, else one above the other.
    bool isStacked() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    bool _fitsSideBySide(int width) const;
    int _buttonHeight() const;

    int m_spacing;
    bool m_stacked = false;
    TestKitButton *m_cancel;
    TestKitButton *m_confirm;
};

// The dialog's panel: title, message and the button pair.
class TestDialogPanel : public QWidget
{
    Q_OBJECT
public:
    TestDialogPanel(const QString &title, const QString &message, const QString &cancelLabel,
        const QString &confirmLabel, std::function<void()> onCancel, std::function<void()> onConfirm, bool danger,
        QWidget *parent = nullptr);
    TestSheetButtons *buttons() const { return m_buttons; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TestSheetButtons *m_buttons;
};

// A modal dialog of the kit's look. It closes only through the caller's actions (which close the top
// route with a result, Navigator::back(result)) or, when dismissible, a tap outside (no result).
QCoro::Task<QVariant> showTestDialog(QString cancelLabel, QString message, std::function<void()> onCancel,
    std::function<void()> onConfirm, QString confirmLabel, QString title, bool danger = false,
    bool dismissible = true);

// The bottom sheet's panel: handle, title, subtitle, the scrolling body and an optional bottom element.
class TestSheetPanel : public QWidget
{
    Q_OBJECT
public:
    TestSheetPanel(QWidget *body, const QString &subtitle, const QString &title, QWidget *bottom = nullptr,
        QWidget *parent = nullptr);
    // The height the panel takes at a width within a limit (the body scrolls when it does not fit).
    int heightFor(int width, int limit) const;
    QScrollArea *scrollArea() const { return m_scroll; }
    QWidget *head() const { return m_head; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *m_head;
    QScrollArea *m_scroll;
    QWidget *m_body;
    QWidget *m_bottom;
    int m_footInset;
};

// A modal bottom sheet; closes with no result when dragged down or tapped outside. An empty title leaves
// the head to the handle; a maximum width above 0 centres a narrower sheet on wide screens.
QCoro::Task<QVariant> showTestSheet(
    QWidget *body, QString subtitle, QString title, QWidget *bottom = nullptr, int maxWidth = 0);

// The summary card of the page before a test: an amber icon box, the title and chips.
class TestSummaryCard : public QWidget
{
    Q_OBJECT
public:
    TestSummaryCard(
        const QString &title, const QList<QWidget *> &chips, const KitIcon &icon, QWidget *parent = nullptr);
};

// Facts in two equal columns, 8 apart.
class TestFactGrid : public QWidget
{
    Q_OBJECT
public:
    explicit TestFactGrid(const QList<TestFact> &facts, QWidget *parent = nullptr);
};

// One rule line: a navy icon and wrapping text.
class TestRule : public QWidget
{
    Q_OBJECT
public:
    TestRule(const KitIcon &icon, const QString &text, QWidget *parent = nullptr);
};

// The foot bar of a details screen: the price line and the yellow buy button.
class LearnBuyBar : public TestFootBar
{
    Q_OBJECT
public:
    LearnBuyBar(const QString &price, const QString &offerPrice, std::function<void()> onBuy,
        const QString &buttonLabel, QWidget *parent = nullptr);
    TestKitButton *buyButton() const { return m_buy; }

private:
    TestKitButton *m_buy;
};

// The foot bar when buying is not open: a shield, the message and "Use coupon".
class LearnRestrictedBar : public TestFootBar
{
    Q_OBJECT
public:
    LearnRestrictedBar(const QString &message, std::function<void()> onCoupon, QWidget *parent = nullptr);
    TestKitButton *couponButton() const { return m_coupon; }

private:
    TestKitButton *m_coupon;
};
