#pragma once

#include <QColor>
#include <QFont>
#include <QPointer>
#include <QWidget>

#include <chrono>
#include <functional>

class QLabel;
class QPushButton;
class QToolButton;

// One floating notice: a rounded bar at the bottom of the window with its text, under an optional
// bold title.
struct SnackBarSpec {
    QString text;
    // Shown when the pointer rests on the text (the whole of a text shortened to fit).
    QString toolTip;
    QColor background = QColor(0xFF0F172A);
    QColor textColor = Qt::white;
    QFont font;
    int margin = 10;
    int radius = 12;
    std::chrono::milliseconds duration { 4000 };
    QString title;
    // A thin outline; none when invalid.
    QColor borderColor;
    // The widest the bar grows (centred); 0 for the window's width less the margins.
    int maxWidth = 0;
    // At the top of the window instead of the bottom.
    bool atTop = false;
    // An action button at the right end. A notice with an action stays until the action is used or
    // the notice is dismissed (its close button, or the next notice). While a dialog or sheet is open
    // a notice never lies over its panel: it sits above the panel, or waits until the dialog closes.
    QString actionLabel;
    std::function<void()> onAction;
};

// Shows floating notices over whatever page is on top, one at a time. Lives in the root view.
class ScaffoldMessenger : public QWidget
{
    Q_OBJECT
public:
    explicit ScaffoldMessenger(QWidget *host);
    ~ScaffoldMessenger() override;

    void showSnackBar(const SnackBarSpec &details);
    void hideCurrentSnackBar();
    // While a dialog on screen already says text, a notice saying the same is not shown (one on
    // screen goes). Empty text ends it.
    void setMutedText(const QString &text);

    bool isShowing() const;
    // What the notice on screen says and how it looks (for tests and accessibility checks).
    QString currentText() const;
    QString currentTitle() const;
    // The action button of the notice on screen (null when none).
    QPushButton *currentAction() const;
    QColor currentBackground() const;
    std::chrono::milliseconds currentDuration() const { return m_spec.duration; }
    int shownCount() const { return m_shownCount; }

signals:
    // A notice went on screen (it may be replaced by the next before anyone looks).
    void snackBarShown(const QString &text);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void place();
    // Places the notice again once the events of this turn have settled (dialogs lay out late).
    void schedulePlace();
    // The panel of the topmost open dialog in host coordinates; empty when none is open.
    QRect dialogPanel() const;

    QPointer<QWidget> m_host;
    QLabel *m_title = nullptr;
    QLabel *m_label = nullptr;
    QPushButton *m_action = nullptr;
    QToolButton *m_dismiss = nullptr;
    SnackBarSpec m_spec;
    quint64 m_generation = 0;
    // A notice is current (shown, or waiting for a dialog to close).
    bool m_active = false;
    bool m_placePending = false;
    int m_shownCount = 0;
    QString m_mutedText;
};

// The process-wide handle of the root messenger: notices reach it without a screen.
class ScaffoldMessengerKey
{
public:
    ScaffoldMessenger *currentState() const { return m_state.data(); }
    void attach(ScaffoldMessenger *messenger) { m_state = messenger; }

private:
    QPointer<ScaffoldMessenger> m_state;
};

inline ScaffoldMessengerKey scaffoldMessengerKey;
