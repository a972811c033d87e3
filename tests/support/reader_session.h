#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>

// A test that must be read over the accessibility bus runs its class again in a child process: a
// virtual display (xcb), a private session bus and the accessibility bus, with the bridge always on.
namespace ReaderSession {

// True inside that child process.
bool inside();
// What is missing to start one (a tool or the bus launcher), in words for a skip; empty when all is there.
QString missing();

struct Outcome {
    bool ended = false;
    bool passed = false;
    QByteArray output;
};

// Runs `testClass` of this program inside a session on a display of `screen` ("1280x1000"), with `env`
// as its environment plus what the session needs; waits up to four minutes.
Outcome runClass(const QString &testClass, const QString &screen, QProcessEnvironment env);

} // namespace ReaderSession
