/*
 * Converts route arguments between typed structs and string-keyed maps. Each struct's toArguments
 * and fromArguments must use the same key strings, because a mismatched key isn't reported: it
 * just reads as absent. Optional fields pass through the RouteValues helpers, which keep "absent"
 * apart from zero, false or empty text. Required fields are read straight from the map and fall
 * back to the type's default.
 */
#include "app/context/package_routes.h"

using RouteValues::insertPresent;

std::optional<QVariant> RouteValues::present(const QVariantMap &arguments, const QString &key)
{
    // A missing key gives an invalid QVariant, so the test below covers both an absent key and a
    // stored null.
    const QVariant value = arguments.value(key);
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    return value;
}

std::optional<QString> RouteValues::text(const QVariantMap &arguments, const QString &key)
{
    const std::optional<QVariant> value = present(arguments, key);
    return value ? std::optional<QString>(value->toString()) : std::nullopt;
}

std::optional<qint64> RouteValues::id(const QVariantMap &arguments, const QString &key)
{
    // Presence is judged before conversion: a stored 0 comes back as 0, not as none, and so does
    // text that is not a number, since toLongLong yields 0 for it.
    const std::optional<QVariant> value = present(arguments, key);
    return value ? std::optional<qint64>(value->toLongLong()) : std::nullopt;
}

std::optional<bool> RouteValues::flag(const QVariantMap &arguments, const QString &key)
{
    // A stored false stays a present false. Text converts by QVariant's rule: empty, "0" and
    // "false" are false, other text is true.
    const std::optional<QVariant> value = present(arguments, key);
    return value ? std::optional<bool>(value->toBool()) : std::nullopt;
}

PackageDetailsInputs PackageDetailsInputs::byId(qint64 id)
{
    PackageDetailsInputs inputs;
    inputs.id = id;
    return inputs;
}

QVariantMap PackageDetailsInputs::toArguments() const
{
    // The id is written even when it is 0. For byId(7) no optional is set, so the map holds just
    // "id" = 7.
    QVariantMap arguments { { QStringLiteral("id"), id } };
    insertPresent(arguments, QStringLiteral("title"), title);
    insertPresent(arguments, QStringLiteral("image"), image);
    insertPresent(arguments, QStringLiteral("price"), price);
    insertPresent(arguments, QStringLiteral("offerPrice"), offerPrice);
    insertPresent(arguments, QStringLiteral("desc"), desc);
    insertPresent(arguments, QStringLiteral("shortDesc"), shortDesc);
    insertPresent(arguments, QStringLiteral("videoCount"), videoCount);
    insertPresent(arguments, QStringLiteral("pdfCount"), pdfCount);
    insertPresent(arguments, QStringLiteral("showPrice"), showPrice);
    insertPresent(arguments, QStringLiteral("purchased"), purchased);
    insertPresent(arguments, QStringLiteral("purchaseRestricted"), purchaseRestricted);
    insertPresent(arguments, QStringLiteral("restrictionMessage"), restrictionMessage);
    return arguments;
}

PackageDetailsInputs PackageDetailsInputs::fromArguments(const QVariantMap &a)
{
    using namespace RouteValues;
    PackageDetailsInputs in;
    // No presence check here: a map without an id gives 0, the field's own default.
    in.id = a.value(QStringLiteral("id")).toLongLong();
    in.title = text(a, QStringLiteral("title"));
    in.image = text(a, QStringLiteral("image"));
    in.price = text(a, QStringLiteral("price"));
    in.offerPrice = text(a, QStringLiteral("offerPrice"));
    in.desc = text(a, QStringLiteral("desc"));
    in.shortDesc = text(a, QStringLiteral("shortDesc"));
    // The qualifier is needed: inside this struct a plain id names the data member, which hides
    // the function brought in by the using directive. The counts and showPrice share this reader
    // because they are whole numbers too.
    in.videoCount = RouteValues::id(a, QStringLiteral("videoCount"));
    in.pdfCount = RouteValues::id(a, QStringLiteral("pdfCount"));
    in.showPrice = RouteValues::id(a, QStringLiteral("showPrice"));
    in.purchased = flag(a, QStringLiteral("purchased"));
    in.purchaseRestricted = flag(a, QStringLiteral("purchaseRestricted"));
    in.restrictionMessage = text(a, QStringLiteral("restrictionMessage"));
    return in;
}

QVariantMap TestSeriesDetailsArguments::toArguments() const
{
    QVariantMap arguments { { QStringLiteral("id"), id }, { QStringLiteral("openAtOnce"), openAtOnce } };
    insertPresent(arguments, QStringLiteral("testId"), testId);
    return arguments;
}

TestSeriesDetailsArguments TestSeriesDetailsArguments::fromArguments(const QVariantMap &a)
{
    // The values are matched by position, so they must follow the field order of the struct: id,
    // testId, openAtOnce.
    return { a.value(QStringLiteral("id")).toLongLong(), RouteValues::id(a, QStringLiteral("testId")),
        a.value(QStringLiteral("openAtOnce")).toBool() };
}

QVariantMap DoubtThreadArguments::toArguments() const
{
    return { { QStringLiteral("refId"), refId }, { QStringLiteral("doubtType"), doubtType },
        { QStringLiteral("title"), title } };
}

DoubtThreadArguments DoubtThreadArguments::fromArguments(const QVariantMap &a)
{
    return { a.value(QStringLiteral("refId")).toLongLong(), a.value(QStringLiteral("doubtType")).toString(),
        a.value(QStringLiteral("title")).toString() };
}

QVariantMap PurchasesCourseArguments::toArguments() const
{
    return { { QStringLiteral("showBackButton"), showBackButton } };
}

PurchasesCourseArguments PurchasesCourseArguments::fromArguments(const QVariantMap &a)
{
    // A map without the key reads as false, so the page opens without a back button unless the
    // caller asks for one.
    return { a.value(QStringLiteral("showBackButton")).toBool() };
}
