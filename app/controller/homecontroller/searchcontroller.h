#pragma once

#include "app/models/other/searchmodel.h"
#include "platform/state/controller.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <optional>

// The hits of the catalogue search. A reply to a query that a later one replaced is dropped.
class FilterController : public Controller
{
    Q_OBJECT
public:
    explicit FilterController(QObject *parent = nullptr);

    bool isLoading = false;
    QList<SearchModel> testPackageResults;
    QList<VideoCourse> videoPackageResults;
    // The last query asked, and why its search failed (none when the backend answered).
    QString searchedTerm;
    std::optional<QString> searchFailure;

    QCoro::Task<> fetchSearchFilter(QString search);

private:
    quint64 m_generation = 0;
};
