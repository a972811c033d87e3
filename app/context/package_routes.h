#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <optional>

// Arguments of the package routes that the phone screens and the notification taps both open: kept
// here, below both, so each map has one writer and one reader (the route table in app/app reads them).

// Readers and writers of optional route values: a key that is absent or null reads as none, and none
// stays out of the map.
namespace RouteValues {
std::optional<QVariant> present(const QVariantMap &arguments, const QString &key);
std::optional<QString> text(const QVariantMap &arguments, const QString &key);
std::optional<qint64> id(const QVariantMap &arguments, const QString &key);
std::optional<bool> flag(const QVariantMap &arguments, const QString &key);

template<typename T> void insertPresent(QVariantMap &arguments, const QString &key, const std::optional<T> &value)
{
    if (value)
        arguments.insert(key, *value);
}
} // namespace RouteValues

// "DetailsCourses", "FreeDetailsCourses", "DetailsTestBatch": what a details screen opens with; every
// value but the id may be absent, and an absent value stays out of the map.
struct PackageDetailsInputs {
    qint64 id = 0;
    std::optional<QString> title;
    std::optional<QString> image;
    std::optional<QString> price;
    std::optional<QString> offerPrice;
    std::optional<QString> desc;
    std::optional<QString> shortDesc;
    std::optional<qint64> videoCount;
    std::optional<qint64> pdfCount;
    std::optional<qint64> showPrice;
    std::optional<bool> purchased;
    std::optional<bool> purchaseRestricted;
    std::optional<QString> restrictionMessage;

    static PackageDetailsInputs byId(qint64 id);
    QVariantMap toArguments() const;
    static PackageDetailsInputs fromArguments(const QVariantMap &arguments);
};

// "TestSeriesDetails": a test series, optionally with one of its tests to open at once.
struct TestSeriesDetailsArguments {
    qint64 id = 0;
    std::optional<qint64> testId;
    bool openAtOnce = false;

    QVariantMap toArguments() const;
    static TestSeriesDetailsArguments fromArguments(const QVariantMap &arguments);
};

// "DoubtThreadScreen": the doubt thread of a course or test series ("Course Doubt", "Test Series
// Doubt"), under a title; opened from the details screens and from notification taps.
struct DoubtThreadArguments {
    qint64 refId = 0;
    QString doubtType;
    QString title;

    QVariantMap toArguments() const;
    static DoubtThreadArguments fromArguments(const QVariantMap &arguments);
};

// "PurchasesCourse": the student's purchases, opened from notification taps and after a checkout; with
// a back button when it is pushed over another page rather than shown as a shell tab.
struct PurchasesCourseArguments {
    bool showBackButton = false;

    QVariantMap toArguments() const;
    static PurchasesCourseArguments fromArguments(const QVariantMap &arguments);
};
