#pragma once

#include "app/models/paidcourses/categorymodel.h"
#include "platform/state/controller.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <optional>

// The categories of test batches.
class CategoryTestBatchController : public Controller
{
    Q_OBJECT
public:
    explicit CategoryTestBatchController(QObject *parent = nullptr);

    bool isLoading = false;
    QList<CategoryData> categories;
    // Why the last fetch failed, in words; none after one that arrived.
    std::optional<QString> loadFailure;

    QCoro::Task<> fetchCategoryData();

private:
    quint64 m_generation = 0;
};
