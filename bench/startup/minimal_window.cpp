// The yardstick for the program's start-up: a bare Qt Widgets program that shows one empty window of
// the same size and quits once it is on screen.

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <cstdio>

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Kestovar Training Academy"));
    window.setGeometry(10, 10, 1280, 720);
    window.show();
    (void)window.grab();
    std::printf("first-frame-ns %lld\n",
                static_cast<long long>(
                    std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
                        .count()));
    std::fflush(stdout);
    QTimer::singleShot(0, &window, [&window] { window.close(); });
    return application.exec();
}
