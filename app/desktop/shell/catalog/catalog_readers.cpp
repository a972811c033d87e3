#include "catalog_readers.h"

#include "app/desktop/shell/components/catalog_values.h"
#include "app/restapi/replies/load_replies.h"
#include "app/restapi/api_services.h"
#include "platform/async/off_thread.h"
#include "platform/json/json.h"
#include "platform/json/json_values.h"

#include <QDebug>

#include <algorithm>

namespace DesktopCatalog {

namespace {

const QString categoriesFailed = QStringLiteral("Unable to load categories");
const QString videoPackagesFailed = QStringLiteral("Unable to load video packages");
const QString testPackagesFailed = QStringLiteral("Unable to load test packages");

// Packages without a sequence go last.
constexpr qint64 noSequence = 999999;

// The reply's envelope, or a failure with the backend's message (or the fallback) when it is not ok.
// No reply, a web page in place of the JSON, a cut body or a server error fails in the words the
// transport put in the envelope, as every list does; only a body of the academy's without words takes
// the list's fallback. Nothing is copied: a reply can hold thousands of rows.
const Json &okReply(const EnvelopeReply &reply, const QString &fallback)
{
    const Json &body = reply.decodeBody();
    if (!body.is_object())
        throw DesktopCatalogError(LoadReplies::unreadableText().toStdString());
    if (LoadReplies::failure(body) || !isApiOk(body))
        throw DesktopCatalogError(apiMessage(body, fallback).toStdString());
    return body;
}

// The rows under key of object: a missing or null list is an empty one; a list of another shape is a
// failed load, never an empty list that would stand in for the one shown.
const Json &rowsAt(const Json &object, const char *key)
{
    const Json *rows = LoadReplies::listAt(object, key);
    if (!rows)
        throw DesktopCatalogError(LoadReplies::unreadableText().toStdString());
    return *rows;
}

// The member key of an object; null when it has none or is no object.
const Json &member(const Json &object, const char *key)
{
    static const Json none;
    if (!object.is_object())
        return none;
    const auto found = object.find(key);
    return found == object.end() ? none : *found;
}

// Reads every row with read; a row the model refuses fails the whole list, nothing is returned partly.
template <typename Record, typename Read> QList<Record> readRows(const Json &rows, const QString &fallback, Read read)
{
    QList<Record> out;
    out.reserve(qsizetype(rows.size()));
    try {
        for (const Json &row : rows)
            out.append(read(asMap(row)));
    } catch (const RecordReadError &error) {
        qDebug().noquote() << "[DesktopCatalog] row refused:" << error.what();
        throw DesktopCatalogError(fallback.toStdString());
    }
    return out;
}

template <typename Package> QList<Package> shownPackages(QList<Package> packages)
{
    packages.removeIf([](const Package &package) { return package.id.value_or(0) <= 0; });
    std::stable_sort(packages.begin(), packages.end(), [](const Package &a, const Package &b) {
        return a.sequence.value_or(noSequence) < b.sequence.value_or(noSequence);
    });
    return packages;
}

// read(reply) on a pool thread: a reply can hold thousands of rows, and the window goes on drawing
// while they are decoded and read. The reply is freed there too. What read throws reaches the caller.
template <class Read>
auto readOffThread(EnvelopeReply reply, Read read) -> QCoro::Task<std::invoke_result_t<Read &, const EnvelopeReply &>>
{
    auto reading = runOffThread([reply = std::move(reply), read = std::move(read)]() mutable {
        const EnvelopeReply held = std::move(reply);
        return read(held);
    });
    co_return co_await std::move(reading);
}

} // namespace

QCoro::Task<QList<DesktopCatalogCategory>> fetchDesktopCategories(QString kind)
{
    ApiServices::CacheOptions options;
    options.forceRefresh = true;
    auto request = ApiServices::getCategoryList(kind, options);
    EnvelopeReply reply = co_await std::move(request);
    auto reading = readOffThread(std::move(reply), [](const EnvelopeReply &answer) {
        const Json &body = okReply(answer, categoriesFailed);
        auto categories = readRows<DesktopCatalogCategory>(
            rowsAt(body, "data"), categoriesFailed, [](const Json &row) {
                const CategoryData data = CategoryData::fromJson(row);
                return DesktopCatalogCategory(
                    data.id.value_or(0), cleanCategoryName(data.title, QStringLiteral("Category")));
            });
        categories.removeIf([](const DesktopCatalogCategory &category) { return category.id() <= 0; });
        // Plain code-unit order: upper case before lower case, the same on every machine.
        std::stable_sort(categories.begin(), categories.end(),
            [](const DesktopCatalogCategory &a, const DesktopCatalogCategory &b) { return a.name() < b.name(); });
        return categories;
    });
    co_return co_await std::move(reading);
}

QCoro::Task<QList<VideoPackageList>> fetchDesktopVideoPackages(DesktopCatalogMode mode, DesktopCatalogCategory category)
{
    const bool free = mode == DesktopCatalogMode::free;
    EnvelopeReply reply;
    if (free) {
        auto request = ApiServices::getAllFreeVideoPackage(category.id(), true);
        reply = co_await std::move(request);
    } else {
        ApiServices::CacheOptions options;
        options.forceRefresh = true;
        auto request = ApiServices::getAllVideoPackage(category.id(), options);
        reply = co_await std::move(request);
    }
    auto reading = readOffThread(std::move(reply), [name = category.name(), free](const EnvelopeReply &answer) {
        const Json &body = okReply(answer, videoPackagesFailed);
        const Json &rows = rowsAt(member(body, "data"), free ? "video_package_free" : "video_package");
        auto packages = readRows<VideoPackageList>(rows, videoPackagesFailed, [&name, free](const Json &row) {
            return desktopVideoPackageFromCatalog(categorymodel::VideoPackage::fromJson(row), name, free);
        });
        return shownPackages(std::move(packages));
    });
    co_return co_await std::move(reading);
}

QCoro::Task<QList<TestPackageList>> fetchDesktopTestPackages(DesktopCatalogMode mode, DesktopCatalogCategory category)
{
    const bool free = mode == DesktopCatalogMode::free;
    EnvelopeReply reply;
    if (free) {
        auto request = ApiServices::getAllFreeTestSeries(category.id(), true);
        reply = co_await std::move(request);
    } else {
        ApiServices::CacheOptions options;
        options.forceRefresh = true;
        auto request = ApiServices::getAllPaidTestSeries(category.id(), options);
        reply = co_await std::move(request);
    }
    auto reading = readOffThread(std::move(reply), [name = category.name(), free](const EnvelopeReply &answer) {
        const Json &body = okReply(answer, testPackagesFailed);
        // The test rows come straight under data, not wrapped in an object.
        const Json &rows = rowsAt(body, "data");
        auto packages = readRows<TestPackageList>(rows, testPackagesFailed, [&name, free](const Json &row) {
            return free ? desktopFreeTestPackageFromCatalog(AllTestData::fromJson(row), name)
                        : desktopPaidTestPackageFromCatalog(AllPaidTestData::fromJson(row), name);
        });
        return shownPackages(std::move(packages));
    });
    co_return co_await std::move(reading);
}

VideoPackageList desktopVideoPackageFromCatalog(
    const categorymodel::VideoPackage &row, const QString &categoryName, bool free)
{
    VideoPackageList package;
    package.id = row.id ? row.id : row.package_id;
    package.sequence = row.sequence;
    package.title = row.title;
    package.shortDesc = row.short_desc;
    package.desc = row.desc;
    package.image = row.image;
    package.price = row.price;
    package.offerPrice = row.offer_price;
    package.paymentStatus = row.payment_status;
    package.showPrice = row.show_price;
    package.totalAssignVideo = row.total_assign_video;
    package.avgRating = row.avg_rating;
    package.totalReview = row.total_review.value_or(0);
    package.totalPdf = row.total_pdf;
    package.categoryName = cleanCategoryName(row.category_name, categoryName);
    package.purchaseOrNot = free || row.purchase_or_not == true;
    return package;
}

TestPackageList desktopPaidTestPackageFromCatalog(const AllPaidTestData &row, const QString &categoryName)
{
    TestPackageList package;
    package.id = row.id;
    package.sequence = row.sequence;
    package.title = row.title;
    package.image = row.image;
    package.price = row.price;
    package.offerPrice = row.offer_price;
    package.showPrice = row.show_price;
    package.totalAssignTest = row.total_assign_test;
    package.avgRating = row.avg_rating;
    package.totalReview = row.total_review.value_or(0);
    package.totalPdf = row.total_pdf;
    package.categoryName = cleanCategoryName(row.category_name, categoryName);
    package.purchaseOrNot = row.purchase_or_not == true;
    return package;
}

TestPackageList desktopFreeTestPackageFromCatalog(const AllTestData &row, const QString &categoryName)
{
    TestPackageList package;
    package.id = row.id;
    package.sequence = row.sequence;
    package.title = row.title;
    package.image = row.image;
    package.price = row.price;
    package.offerPrice = row.offer_price;
    package.totalAssignTest = row.total_assign_test;
    package.avgRating = row.avg_rating;
    package.totalReview = row.total_review.value_or(0);
    package.totalPdf = 0;
    package.categoryName = cleanCategoryName(row.category_name, categoryName);
    // Free packages are open to everyone, whatever the row says.
    package.purchaseOrNot = true;
    return package;
}

QString failureText(const std::exception &error)
{
    QString text = QString::fromUtf8(error.what());
    if (text.startsWith(QLatin1String("Exception: ")))
        text.remove(0, 11);
    return text;
}

} // namespace DesktopCatalog
