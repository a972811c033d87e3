#pragma once

#include "app/models/paidcourses/categorymodel.h"
#include "platform/json/json_fwd.h"
#include "platform/state/controller.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

// The exam categories of one catalogue kind. Every kind shares the one list: the latest fetch owns it,
// and a reply to an earlier fetch (or its background refresh) is dropped.
class CategoryController : public Controller
{
    Q_OBJECT
public:
    explicit CategoryController(QObject *parent = nullptr);

    bool isLoading = false;
    QList<CategoryData> categories;
    // The kind the categories were fetched for (none before the first reply): screens of another
    // kind show their own loading or empty state instead.
    std::optional<QString> categoriesKind;
    // Why the last fetch of loadFailureKind failed (no connection, a server error, an unreadable
    // reply); none after one that arrived. Screens say it in place of "no categories".
    std::optional<QString> loadFailure;
    QString loadFailureKind;

    // Kinds: "paid_video_course", "free_video_course", "paid_test_series", "free_test_series", "ebook".
    QCoro::Task<> fetchCategoryData(QString kind, bool forceRefresh = false);
    // Reads the envelope's data (a list of objects) into categories; throws on data of the wrong shape.
    void _applyPayload(const Json &envelope);

private:
    // What _applyPayload reads, touching nothing else (it runs on a pool thread).
    static QList<CategoryData> _readPayload(const Json &envelope);
    void _take(QList<CategoryData> list);
    QCoro::Task<> _onBackgroundRefresh(quint64 generation, std::shared_ptr<const Json> envelope);

    quint64 m_generation = 0;
    QString m_kind;
};
