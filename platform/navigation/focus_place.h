#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

// Where keyboard (and reader) focus stands inside a part of a window, kept so that focus can go back
// there after the part was rebuilt, replaced by a page or covered by a dialog: to the control itself
// while it is still shown, else to the control of the part as it is now that has the same key, else to
// the one standing at the same place in its Tab order. A control's key is its `focusKey` property
// where it sets one (names that repeat or change), else its class, object name and accessible name.
// Focus is always given with Qt::OtherFocusReason: a rebuild or a route change is no keyboard use.
class FocusPlace
{
public:
    static constexpr const char *keyProperty = "focusKey";

    FocusPlace() = default;
    // Where focus is now, when it is inside `scope` (the scope itself included); else an empty place.
    static FocusPlace inside(const QWidget *scope);
    // The place of `control` inside `scope`.
    static FocusPlace of(QWidget *control, const QWidget *scope);

    bool isEmpty() const { return m_key.isEmpty() && !m_control; }
    QWidget *control() const { return m_control; }
    QString key() const { return m_key; }

    // The control in `scope` that stands where this place stood, or null.
    QWidget *findIn(const QWidget *scope) const;
    // Focuses findIn(scope); answers whether it did.
    bool restoreIn(QWidget *scope) const;

    static QString keyOf(const QWidget *control);

private:
    QPointer<QWidget> m_control;
    QString m_key;
    QString m_kind; // class and object name: what stays when the accessible name changes
    int m_nth = 0; // among the scope's controls with the same key
    int m_kindNth = 0; // among those of the same kind
    int m_stop = -1; // among the scope's Tab stops
};

// The rule every rebuild follows. Call it after `fresh` took its place in the window and before `old`
// is hidden or deleted: when focus is inside `old`, `fresh` is shown and the same control in it takes
// focus, or `fallback` when it has none (nothing left to stand on: a spinner), so focus never falls to
// the window's first stop and never arrives with Qt's Tab reason. Does nothing when focus is elsewhere.
void handFocusOver(QWidget *old, QWidget *fresh, QWidget *fallback);

// The first control of `scope` a Tab would reach, or null.
QWidget *firstTabStop(const QWidget *scope);

// For a screen that swaps several parts in one go: remembers the place inside `scope` and clears focus
// (so no part being hidden hands it on with Qt's Tab reason), and at its end gives focus to the same
// control of the parts as they are then, or to the scope itself when none stands there.
class FocusKeeper
{
public:
    explicit FocusKeeper(QWidget *scope);
    ~FocusKeeper();
    FocusKeeper(const FocusKeeper &) = delete;
    FocusKeeper &operator=(const FocusKeeper &) = delete;

private:
    QPointer<QWidget> m_scope;
    FocusPlace m_place;
};
