#pragma once

#include <QAccessible>
#include <QList>
#include <QStringList>

#include <functional>

class QKeyEvent;
class QWidget;

// Space, Return or Enter without modifiers (the keypad's count): the keys that press a button.
bool isPressKey(const QKeyEvent *key);

// A widget that takes taps without being a button (a card, a picture, a painted tab) gets the face a
// screen reader and the keyboard know from buttons: an object of `role` with a Press action that runs
// `press`, reachable with Tab and pressed with Space or Enter. Its name is its accessible name, or else
// the texts it shows. Mouse handling stays the widget's own. Call it before anything asks the widget
// for its accessible interface (in its constructor).
void makePressable(QWidget *widget, std::function<void()> press, QAccessible::Role role = QAccessible::Button);

// A pressable made by a base class that knows it only as a button takes the role of what it is (an
// answer option is a radio button). Call it in the constructor, like makePressable.
void setPressableRole(QWidget *widget, QAccessible::Role role);

// A pressable tab tells a reader whether it is the selected one.
void setPressableSelected(QWidget *widget, bool selected);

// A pressable choice (an answer option, role RadioButton or CheckBox) tells a reader that it can be
// checked and whether it is; the first call makes it checkable.
void setPressableChecked(QWidget *widget, bool checked);

// For a widget that paints its own segments: one tab per label, a child that mouse input passes
// through, named by its label; pressing it runs `onPress` with its index. The owner lays each over
// its segment and keeps the selection told (setPressableSelected).
QList<QWidget *> makePressableTabs(
    QWidget *owner, const QStringList &labels, int selected, std::function<void(int)> onPress);
