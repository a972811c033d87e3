/*
 * Gives its callers one solution controller through the registry, and hands out that controller's
 * record only if it was loaded for the requested test.
 */
#include "solution_record.h"

#include "platform/state/controller_registry.h"

SolutionController *sharedSolutionController()
{
    auto &registry = ControllerRegistry::instance();
    if (!registry.isRegistered<SolutionController>())
        return registry.put(new SolutionController, ControllerRegistry::Lifetime::Kept);
    return registry.find<SolutionController>();
}

const SolutionModel *solutionRecordFor(const SolutionController *controller, qint64 testId)
{
    if (!controller || !controller->solutionModel || controller->solutionTestId() != testId)
        return nullptr;
    // Points into the controller's own model, so don't keep it past a change of either.
    return &*controller->solutionModel;
}

QList<AllQuestionList> solutionQuestionsFor(const SolutionController *controller, qint64 testId)
{
    const SolutionModel *record = solutionRecordFor(controller, testId);
    if (!record || !record->data || !record->data->all_question_list)
        return {};
    // Returned by value, so the list stays usable afterwards.
    return *record->data->all_question_list;
}
