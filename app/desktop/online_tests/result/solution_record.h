#pragma once

#include "app/controller/test_details_controller.h"

#include <QString>

// The shared solution controller of the result and solution screens: the registered one, or a new
// one registered now.
SolutionController *sharedSolutionController();

// The record the controller holds for this test, or null: another test's record counts as none.
const SolutionModel *solutionRecordFor(const SolutionController *controller, qint64 testId);

// The questions of the record for this test (empty when there is none).
QList<AllQuestionList> solutionQuestionsFor(const SolutionController *controller, qint64 testId);
