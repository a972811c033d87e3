/*
 * Converts the typed arguments of phone routes to string-keyed maps and back. The opening side
 * fills a struct and calls toArguments; the route's reader rebuilds the struct from the map, so a
 * key has to be spelled alike in both directions. Reading does not report errors: a missing plain
 * value becomes zero, an empty string or false, apart from the embedded flag, which defaults to
 * true. Some readers also accept a second key for the same value.
 */
#include "app/screen/common/phone_routes.h"

using RouteValues::insertPresent;

namespace {

// Presence decides, not content: with an empty "title" and a "description" of "Algebra" the answer
// is the empty string. The alternative is read only when the key is absent.
QString textOr(const QVariantMap &arguments, const QString &key, const QString &alternative)
{
    return arguments.contains(key) ? arguments.value(key).toString() : arguments.value(alternative).toString();
}

} // namespace

QVariantMap LeaderboardArguments::toArguments() const
{
    return { { QStringLiteral("packageId"), packageId }, { QStringLiteral("title"), title },
        { QStringLiteral("kind"), kind }, { QStringLiteral("embedded"), embedded } };
}

LeaderboardArguments LeaderboardArguments::fromArguments(const QVariantMap &arguments)
{
    // The values fill the struct by position, so their order must follow the member declarations.
    // Swapping title and kind, both strings, would still compile. The explicit true matches the
    // member's default; without it a map lacking "embedded" would read as false.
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
    // Filled by position as well: negativeMark, language and title are all strings, so a changed
    // member order would mix them up without a compile error.
    return { arguments.value(QStringLiteral("testId")).toLongLong(), arguments.value(QStringLiteral("duration")).toInt(),
        arguments.value(QStringLiteral("negativeMark")).toString(),
        arguments.value(QStringLiteral("perQuestionMark")).toDouble(), arguments.value(QStringLiteral("language")).toString(),
        arguments.value(QStringLiteral("packageId")).toLongLong(), arguments.value(QStringLiteral("title")).toString() };
}

QVariantMap HostedVideoArguments::toArguments() const
{
    QVariantMap arguments { { QStringLiteral("videoLink"), link }, { QStringLiteral("title"), title },
        { QStringLiteral("durationSeconds"), durationSeconds }, { QStringLiteral("subTopicId"), subTopicId } };
    // The two optional ids are added separately, so that an absent id leaves no key and reads back
    // as none instead of as 0.
    insertPresent(arguments, QStringLiteral("id"), contentId);
    insertPresent(arguments, QStringLiteral("packageId"), packageId);
    return arguments;
}

HostedVideoArguments HostedVideoArguments::fromRoute(const QVariantMap &a)
{
    HostedVideoArguments arguments;
    arguments.link = a.value(QStringLiteral("videoLink")).toString();
    arguments.title = a.value(QStringLiteral("title")).toString();
    arguments.contentId = RouteValues::id(a, QStringLiteral("id"));
    arguments.packageId = RouteValues::id(a, QStringLiteral("packageId"));
    // Unlike the ids above, an absent duration or subtopic reads as 0 and cannot be told from a
    // stored 0.
    arguments.durationSeconds = a.value(QStringLiteral("durationSeconds")).toLongLong();
    arguments.subTopicId = a.value(QStringLiteral("subTopicId")).toLongLong();
    return arguments;
}

QVariantMap BuyArguments::toArguments() const
{
    return { { QStringLiteral("id"), linkId }, { QStringLiteral("title"), description }, { QStringLiteral("image"), image },
        { QStringLiteral("price"), price }, { QStringLiteral("offerPrice"), offerPrice },
        { QStringLiteral("purchaseType"), purchaseType } };
}

BuyArguments BuyArguments::fromArguments(const QVariantMap &a)
{
    BuyArguments item;
    // "id" wins whenever it is present: id 5 with linkId 42 gives 5, and linkId 42 alone gives 42.
    // toArguments writes only "id".
    item.linkId = (a.contains(QStringLiteral("id")) ? a.value(QStringLiteral("id")) : a.value(QStringLiteral("linkId"))).toLongLong();
    item.description = textOr(a, QStringLiteral("title"), QStringLiteral("description"));
    item.image = a.value(QStringLiteral("image")).toString();
    item.price = a.value(QStringLiteral("price")).toString();
    item.offerPrice = a.value(QStringLiteral("offerPrice")).toString();
    item.purchaseType = a.value(QStringLiteral("purchaseType")).toString();
    return item;
}

QVariantMap PdfViewerArguments::toArguments() const
{
    return { { QStringLiteral("url"), url }, { QStringLiteral("title"), title } };
}

PdfViewerArguments PdfViewerArguments::fromArguments(const QVariantMap &a)
{
    return { a.value(QStringLiteral("url")).toString(), a.value(QStringLiteral("title")).toString() };
}

QVariantMap ResultArguments::toArguments() const
{
    return { { QStringLiteral("testId"), testId }, { QStringLiteral("packageId"), packageId },
        { QStringLiteral("type"), type }, { QStringLiteral("title"), title },
        { QStringLiteral("ignoreCooldown"), ignoreCooldown } };
}

ResultArguments ResultArguments::fromArguments(const QVariantMap &a)
{
    // Here an empty label counts as absent, unlike in textOr: an empty "typeLabel" with a "type"
    // of "mock" gives "mock". toArguments writes the value under "type" only.
    QString type = a.value(QStringLiteral("typeLabel")).toString();
    if (type.isEmpty())
        type = a.value(QStringLiteral("type")).toString();
    // A map holding just "testId" yields package 0, empty texts and ignoreCooldown false.
    return { a.value(QStringLiteral("testId")).toLongLong(), a.value(QStringLiteral("packageId")).toLongLong(), type,
        a.value(QStringLiteral("title")).toString(), a.value(QStringLiteral("ignoreCooldown")).toBool() };
}

QVariantMap WebViewArguments::toArguments() const
{
    return { { QStringLiteral("url"), url } };
}

WebViewArguments WebViewArguments::fromArguments(const QVariantMap &a)
{
    // A map without "url" gives an empty address, not a failure.
    return { a.value(QStringLiteral("url")).toString() };
}
