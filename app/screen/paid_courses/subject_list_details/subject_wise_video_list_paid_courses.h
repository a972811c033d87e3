#pragma once

#include "app/screen/paid_courses/subject_list_details/lesson_list_screen.h"

// The lessons of a sub-topic of a paid video package.
class SubjectWiseVideoListPaidCourses : public LessonListScreen
{
    Q_OBJECT
public:
    explicit SubjectWiseVideoListPaidCourses(const LessonListInputs &inputs, QWidget *parent = nullptr)
        : LessonListScreen(Variant::paid, inputs, parent)
    { }
};
