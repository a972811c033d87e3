#pragma once

#include <chrono>

class QWidget;
struct ShellFixture;

// The phone's main screens opened on a fixture as their own tests open them, against the fake backend.
// Each answers the page once it shows what it holds (null when it did not).
namespace PhoneScreens {

QWidget *signIn(ShellFixture &f);
QWidget *code(ShellFixture &f);
// The phone shell with its feed's categories and course rail on screen.
QWidget *home(ShellFixture &f);
// The shell with the home pop-up open over it, as at launch.
QWidget *homePopup(ShellFixture &f);
// The shell with its drawer open (answers the shell).
QWidget *drawer(ShellFixture &f);
// A course not bought yet, on the tab `tab` (0 overview, 1 content, 6 reviews).
QWidget *courseDetails(ShellFixture &f, int tab);
// A bought sub-topic of three lessons with a video and notes each; the lessons arrive after `late`.
QWidget *lessonList(ShellFixture &f, std::chrono::milliseconds late = std::chrono::milliseconds(0));
// A timed attempt of three questions over two subjects.
QWidget *examPlayer(ShellFixture &f);
// A result of six questions over two subjects with the student ranked.
QWidget *result(ShellFixture &f);
QWidget *profile(ShellFixture &f);
// A bought test series of a free mock and, with `withPasswordTest`, a mock behind a password.
QWidget *seriesDetails(ShellFixture &f, bool withPasswordTest = true);
QWidget *checkout(ShellFixture &f);
QWidget *downloads(ShellFixture &f);
QWidget *search(ShellFixture &f);

} // namespace PhoneScreens
