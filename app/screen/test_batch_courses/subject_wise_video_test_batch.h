#pragma once

#include "app/screen/paid_courses/subject_list_details/lesson_list_screen.h"

// The lessons of a sub-topic of a test batch, or the contents of a test package's sub-topic.
class SubjectWiseVideoTestBatch : public LessonListScreen
{
    Q_OBJECT
public:
    explicit SubjectWiseVideoTestBatch(const LessonListInputs &inputs, QWidget *parent = nullptr)
        : LessonListScreen(Variant::testBatch, inputs, parent)
    { }
};
