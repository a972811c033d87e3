// The lesson list of the course screen with hundreds or thousands of lessons: the cost of adding one
// page of 12 at a given list length (the rows shown stay; only the page is built and laid out), of
// showing a whole long list at once, and of painting the list after a scroll.
// Run offscreen: QT_QPA_PLATFORM=offscreen bench_course_lessons

#include "app/desktop/course_detail/course_detail_parts.h"

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>

#include <benchmark/benchmark.h>

namespace {

using DesktopCourseDetail::Lesson;
using DesktopCourseDetail::LessonsPane;

QList<Lesson> lessons(int count)
{
    QList<Lesson> list;
    for (int i = 0; i < count; ++i) {
        Lesson lesson;
        lesson.id = i + 1;
        lesson.title = QStringLiteral("Lesson %1: worked examples of the chapter with a longer title").arg(i + 1);
        if (i % 3 == 0)
            lesson.pdf_file = QStringLiteral("https://example.com/notes%1.pdf").arg(i);
        else
            lesson.video_link = QStringLiteral("https://example.com/lesson%1.mp4").arg(i);
        lesson.time = QString::number(300 + i * 7);
        list << lesson;
    }
    return list;
}

void settle(QWidget &widget)
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    widget.repaint();
}

// One page appended to a list already holding state.range(0) lessons.
void appendPage(benchmark::State &state)
{
    const int shown = static_cast<int>(state.range(0));
    const QList<Lesson> all = lessons(shown + 12);
    for (auto _ : state) {
        state.PauseTiming();
        LessonsPane pane;
        pane.resize(620, 700);
        pane.show();
        pane.sync(QStringLiteral("Sub-topic"), false, all.mid(0, shown), 1, true, 1);
        settle(pane);
        state.ResumeTiming();
        pane.sync(QStringLiteral("Sub-topic"), false, all, 1, true, 1);
        settle(pane);
    }
}
BENCHMARK(appendPage)->Arg(0)->Arg(120)->Arg(288)->Arg(588)->Arg(1188)->Arg(2988)->Unit(benchmark::kMillisecond);

// A list of state.range(0) lessons shown at once in an empty pane (a reload, another sub-topic).
void showList(benchmark::State &state)
{
    const QList<Lesson> all = lessons(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        LessonsPane pane;
        pane.resize(620, 700);
        pane.show();
        pane.sync(QStringLiteral("Sub-topic"), false, {}, std::nullopt, true, 1);
        settle(pane);
        state.ResumeTiming();
        pane.sync(QStringLiteral("Sub-topic"), false, all, 1, true, 2);
        settle(pane);
    }
}
BENCHMARK(showList)->Arg(300)->Arg(3000)->Unit(benchmark::kMillisecond);

// Painting the list after a scroll step, with state.range(0) rows.
void scrollPaint(benchmark::State &state)
{
    LessonsPane pane;
    pane.resize(620, 700);
    pane.show();
    pane.sync(QStringLiteral("Sub-topic"), false, lessons(static_cast<int>(state.range(0))), 1, false, 1);
    settle(pane);
    QScrollArea *scroll = pane.findChild<QScrollArea *>();
    QScrollBar *bar = scroll->verticalScrollBar();
    int step = 0;
    for (auto _ : state) {
        bar->setValue((step++ * 120) % std::max(1, bar->maximum()));
        scroll->viewport()->repaint();
    }
}
BENCHMARK(scrollPaint)->Arg(24)->Arg(300)->Arg(600)->Arg(3000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
