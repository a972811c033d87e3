/*
 * Fills the inputs afresh on each call, so a test may change its copy freely.
 */
#include "lesson_list_fixture.h"

LessonListInputs sampleLessonListInputs()
{
    LessonListInputs in;
    in.packageId = 1;
    in.topicId = 2;
    in.subTopicId = 5;
    in.subTopicTitle = QStringLiteral("Algebra");
    in.packageTitle = QStringLiteral("Maths");
    in.topicTitle = QStringLiteral("Numbers");
    return in;
}
