#pragma once

#include "app/models/paidcourses/categorymodel.h"
#include "platform/state/controller.h"

#include <QCoroTask>
#include <QList>

#include <optional>

// The free video packages of one category.
class FreeCoursesController : public Controller
{
    Q_OBJECT
public:
    explicit FreeCoursesController(QObject *parent = nullptr);

    bool isLoading = false;
    QList<categorymodel::VideoPackage> freePackages;
    // The category the packages were fetched for (none before the first reply).
    std::optional<qint64> packagesCategoryId;

    QCoro::Task<> fetchFreeCourseList(qint64 categoryId);

private:
    quint64 m_generation = 0;
};
