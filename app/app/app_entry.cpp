#include "app_entry.h"

#include "app_engine.h"

#include <QLabel>
#include <QVBoxLayout>

void runApp(engine::Engine *engine)
{
    setAppEngine(engine);
    QWidget *root = engine->rootView();
    auto *layout = new QVBoxLayout(root);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *title = new QLabel(QStringLiteral("Kestovar Training Academy"), root);
    title->setObjectName(QStringLiteral("placeholderTitle"));
    title->setAlignment(Qt::AlignCenter);
    title->setAccessibleName(title->text());
    layout->addWidget(title);
    engine->scheduleFrame();
}
