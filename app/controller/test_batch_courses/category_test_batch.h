#pragma once

#include "app/models/paidcourses/categorymodel.h"
#include "platform/state/controller.h"

#include <QCoroTask>
#include <QList>

// The categories of test batches.
class CategoryTestBatchController : public Controller
{
    Q_OBJECT
public:
    explicit CategoryTestBatchController(QObject *parent = nullptr);

    bool isLoading = false;
    QList<CategoryData> categories;

    QCoro::Task<> fetchCategoryData();

private:
    quint64 m_generation = 0;
};
