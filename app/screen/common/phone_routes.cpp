#include "app/screen/common/phone_routes.h"

namespace {

// A key that is absent or null reads as none.
std::optional<QVariant> present(const QVariantMap &arguments, const QString &key)
{
    const QVariant value = arguments.value(key);
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    return value;
}

std::optional<QString> textArg(const QVariantMap &arguments, const QString &key)
{
    const std::optional<QVariant> value = present(arguments, key);
    return value ? std::optional<QString>(value->toString()) : std::nullopt;
}

std::optional<qint64> idArg(const QVariantMap &arguments, const QString &key)
{
    const std::optional<QVariant> value = present(arguments, key);
    return value ? std::optional<qint64>(value->toLongLong()) : std::nullopt;
}

std::optional<bool> boolArg(const QVariantMap &arguments, const QString &key)
{
    const std::optional<QVariant> value = present(arguments, key);
    return value ? std::optional<bool>(value->toBool()) : std::nullopt;
}

template<typename T> void insertPresent(QVariantMap &arguments, const QString &key, const std::optional<T> &value)
{
    if (value)
        arguments.insert(key, *value);
}

} // namespace

QVariantMap LeaderboardArguments::toArguments() const
{
    return { { QStringLiteral("packageId"), packageId }, { QStringLiteral("title"), title },
        { QStringLiteral("kind"), kind }, { QStringLiteral("embedded"), embedded } };
}

LeaderboardArguments LeaderboardArguments::fromArguments(const QVariantMap &arguments)
{
    return { arguments.value(QStringLiteral("packageId")).toLongLong(), arguments.value(QStringLiteral("title")).toString(),
        arguments.value(QStringLiteral("kind")).toString(), arguments.value(QStringLiteral("embedded"), true).toBool() };
}

QVariantMap AttemptArguments::toArguments() const
{
    return { { QStringLiteral("testId"), testId }, { QStringLiteral("duration"), duration },
        { QStringLiteral("negativeMark"), negativeMark }, { QStringLiteral("perQuestionMark"), perQuestionMark },
        { QStringLiteral("language"), language }, { QStringLiteral("packageId"), packageId },
        { QStringLiteral("title"), title } };
}

AttemptArguments AttemptArguments::fromArguments(const QVariantMap &arguments)
{
    return { arguments.value(QStringLiteral("testId")).toLongLong(), arguments.value(QStringLiteral("duration")).toInt(),
        arguments.value(QStringLiteral("negativeMark")).toString(),
        arguments.value(QStringLiteral("perQuestionMark")).toDouble(), arguments.value(QStringLiteral("language")).toString(),
        arguments.value(QStringLiteral("packageId")).toLongLong(), arguments.value(QStringLiteral("title")).toString() };
}

PackageDetailsInputs PackageDetailsInputs::byId(qint64 id)
{
    PackageDetailsInputs inputs;
    inputs.id = id;
    return inputs;
}

QVariantMap PackageDetailsInputs::toArguments() const
{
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
    PackageDetailsInputs in;
    in.id = a.value(QStringLiteral("id")).toLongLong();
    in.title = textArg(a, QStringLiteral("title"));
    in.image = textArg(a, QStringLiteral("image"));
    in.price = textArg(a, QStringLiteral("price"));
    in.offerPrice = textArg(a, QStringLiteral("offerPrice"));
    in.desc = textArg(a, QStringLiteral("desc"));
    in.shortDesc = textArg(a, QStringLiteral("shortDesc"));
    in.videoCount = idArg(a, QStringLiteral("videoCount"));
    in.pdfCount = idArg(a, QStringLiteral("pdfCount"));
    in.showPrice = idArg(a, QStringLiteral("showPrice"));
    in.purchased = boolArg(a, QStringLiteral("purchased"));
    in.purchaseRestricted = boolArg(a, QStringLiteral("purchaseRestricted"));
    in.restrictionMessage = textArg(a, QStringLiteral("restrictionMessage"));
    return in;
}

QVariantMap HostedVideoArguments::toArguments() const
{
    QVariantMap arguments { { QStringLiteral("videoLink"), link }, { QStringLiteral("title"), title },
        { QStringLiteral("durationSeconds"), durationSeconds }, { QStringLiteral("subTopicId"), subTopicId } };
    insertPresent(arguments, QStringLiteral("id"), contentId);
    insertPresent(arguments, QStringLiteral("packageId"), packageId);
    return arguments;
}

HostedVideoArguments HostedVideoArguments::fromRoute(const QVariantMap &a)
{
    HostedVideoArguments arguments;
    arguments.link = a.value(QStringLiteral("videoLink")).toString();
    arguments.title = a.value(QStringLiteral("title")).toString();
    arguments.contentId = idArg(a, QStringLiteral("id"));
    arguments.packageId = idArg(a, QStringLiteral("packageId"));
    arguments.durationSeconds = a.value(QStringLiteral("durationSeconds")).toLongLong();
    arguments.subTopicId = a.value(QStringLiteral("subTopicId")).toLongLong();
    return arguments;
}

QVariantMap TestSeriesDetailsArguments::toArguments() const
{
    QVariantMap arguments { { QStringLiteral("id"), id }, { QStringLiteral("openAtOnce"), openAtOnce } };
    insertPresent(arguments, QStringLiteral("testId"), testId);
    return arguments;
}

TestSeriesDetailsArguments TestSeriesDetailsArguments::fromArguments(const QVariantMap &a)
{
    return { a.value(QStringLiteral("id")).toLongLong(), idArg(a, QStringLiteral("testId")),
        a.value(QStringLiteral("openAtOnce")).toBool() };
}
