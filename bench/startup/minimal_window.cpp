// The yardstick for the program's start-up: a bare Qt Widgets program with the same GL attribute
// the program sets (shared GL contexts, which the web view needs) that shows one empty window of the
// same size. It prints "painted-ns <wall-clock ns>" once its first frame is painted and, with
// KESTOVAR_EXIT_AFTER_FIRST_FRAME set, then quits; otherwise it stays open (for its memory at idle).
// With --text the window shows one line of text in the default font: the least any first screen with
// words on it pays for, which the empty window does not (the font configuration and database).

#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <chrono>
#include <cstdio>

namespace {

class BareWindow : public QWidget
{
protected:
    void paintEvent(QPaintEvent *event) override
    {
        QWidget::paintEvent(event);
        if (m_painted)
            return;
        m_painted = true;
        // After this paint and the rest of its frame are done, as the program's probe does.
        QTimer::singleShot(0, this, [this] {
            std::printf("painted-ns %lld\n",
                static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                    std::chrono::system_clock::now().time_since_epoch())
                                           .count()));
            std::fflush(stdout);
            if (qEnvironmentVariableIsSet("KESTOVAR_EXIT_AFTER_FIRST_FRAME"))
                close();
        });
    }

private:
    bool m_painted = false;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    BareWindow window;
    window.setWindowTitle(QStringLiteral("Kestovar Training Academy"));
    window.setGeometry(10, 10, 1280, 720);
    window.setAutoFillBackground(true);
    if (QCoreApplication::arguments().contains(QStringLiteral("--text"))) {
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(new QLabel(QStringLiteral("Kestovar Training Academy"), &window), 0, Qt::AlignCenter);
    }
    window.show();
    return application.exec();
}
