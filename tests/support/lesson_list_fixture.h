#pragma once

#include "app/screen/paid_courses/subject_list_details/lesson_list_screen.h"

// The paid course's sub-topic the screen tests open a lesson list on: package 1 "Maths", topic 2
// "Numbers", sub-topic 5 "Algebra".
LessonListInputs sampleLessonListInputs();
