#pragma once

#include "app/models/paidcourses/categorymodel.h"
#include "platform/state/controller.h"

#include <QCoroTask>
#include <QList>
#include <QString>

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
    // Why the last fetch failed, for loadFailureCategoryId (no connection, a server error, an
    // unreadable reply); none after one that arrived.
    std::optional<QString> loadFailure;
    std::optional<qint64> loadFailureCategoryId;

    QCoro::Task<> fetchFreeCourseList(qint64 categoryId);

private:
    quint64 m_generation = 0;
};
