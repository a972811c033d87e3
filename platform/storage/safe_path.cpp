/*
 * Turns outside text into single path segments of bounded UTF-8 size and decides whether one path
 * lies below another. segment cleans a name and shortens it through capUtf8, while isInside sends
 * both paths through resolved and compares what comes back. Nothing is kept between calls: the
 * path checks read the file system each time.
 */
#include "safe_path.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

namespace SafePath {

namespace {

int utf8Length(char32_t codePoint)
{
    if (codePoint < 0x80)
        return 1;
    if (codePoint < 0x800)
        return 2;
    if (codePoint < 0x10000)
        return 3;
    return 4;
}

// The length in code units of the extension to keep ("." and up to 10 letters or digits), or 0.
qsizetype extensionLength(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // A dot at index 0 starts a hidden name, not an extension, so ".pdf" keeps nothing.
    if (dot <= 0)
        return 0;
    const qsizetype length = name.size() - dot;
    if (length < 2 || length > 11)
        return 0;
    for (qsizetype i = dot + 1; i < name.size(); ++i) {
        const QChar c = name.at(i);
        // Only ASCII passes, so the extension takes one byte per character, at most 11 with its
        // dot.
        if (c.unicode() >= 0x80 || !c.isLetterOrNumber())
            return 0;
    }
    return length;
}

std::filesystem::path fsPath(const QString &path)
{
    return std::filesystem::path(path.toStdU16String());
}

// Walks the path component by component, following every link, dangling ones too (writing
// through a dangling link creates its target). Beyond the first missing component the rest is
// only normalised. None after too many links (a loop).
std::optional<std::filesystem::path> resolveComponents(const std::filesystem::path &absolute, int depth)
{
    // depth counts links nested in one another, not path components, so two links that point at
    // each other end here instead of recursing without end.
    if (depth > 40)
        return std::nullopt;
    std::filesystem::path current = absolute.root_path();
    bool missing = false;
    for (const std::filesystem::path &part : absolute.relative_path()) {
        if (part.empty() || part == ".")
            continue;
        if (part == "..") {
            // current has had its links followed already, so this is the real parent: with /a/link
            // leading to /b/c, /a/link/../x becomes /b/x.
            current = current.parent_path();
            continue;
        }
        std::filesystem::path next = current / part;
        if (missing) {
            current = next;
            continue;
        }
        std::error_code error;
        const std::filesystem::file_status status = std::filesystem::symlink_status(next, error);
        if (status.type() == std::filesystem::file_type::symlink) {
            std::filesystem::path target = std::filesystem::read_symlink(next, error);
            if (error)
                return std::nullopt;
            // A relative target starts from the folder that holds the link, not from the working
            // directory: /a/link with target ../b leads to /b.
            if (target.is_relative())
                target = current / target;
            const std::optional<std::filesystem::path> followed
                = resolveComponents(target.lexically_normal(), depth + 1);
            if (!followed)
                return std::nullopt;
            current = *followed;
        } else {
            if (status.type() == std::filesystem::file_type::not_found || error)
                missing = true;
            current = next;
        }
    }
    return current;
}

} // namespace

// Adds up whole code points and stops before the first that would pass the limit: "aé€" with 4
// bytes counts 1, then 3, then 6, and gives "aé". A limit of zero or less gives an empty text.
QString capUtf8(const QString &text, int maxBytes)
{
    int bytes = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text.at(i);
        qsizetype units = 1;
        char32_t codePoint = c.unicode();
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            codePoint = QChar::surrogateToUcs4(c, text.at(i + 1));
            units = 2;
        }
        const int length = utf8Length(codePoint);
        if (bytes + length > maxBytes)
            break;
        bytes += length;
        i += units;
    }
    return text.left(i);
}

QString segment(const QString &name, const QString &fallback)
{
    QString result;
    result.reserve(name.size());
    for (const QChar c : name) {
        if (c.category() != QChar::Other_Control)
            result.append(c);
    }
    // Must come after the control characters are dropped, since one of them between two dots would
    // hide a "..".
    if (!result.isEmpty() && result.count(QLatin1Char('.')) == result.size())
        result = QStringLiteral("_");

    if (result.toUtf8().size() > kMaxSegmentBytes) {
        // For 300 ASCII characters ending in ".pdf", the suffix takes 4 bytes and the stem is cut
        // to 196, which makes 200.
        const qsizetype extension = extensionLength(result);
        const QString suffix = result.right(extension);
        const QString stem = result.left(result.size() - extension);
        result = capUtf8(stem, kMaxSegmentBytes - static_cast<int>(suffix.toUtf8().size())) + suffix;
    }
    // The fallback goes out as given, neither cleaned nor capped.
    if (result.isEmpty())
        return fallback.isEmpty() ? QStringLiteral("_") : fallback;
    return result;
}

QString resolved(const QString &path)
{
    if (path.isEmpty())
        return QString();
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(fsPath(path), error);
    if (error)
        return QString();
    const std::optional<std::filesystem::path> result = resolveComponents(absolute, 0);
    // Empty stands for failure too, such as a loop of links; isInside then answers false.
    return result ? QString::fromStdU16String(result->u16string()) : QString();
}

bool isInside(const QString &root, const QString &path)
{
    const QString resolvedRoot = resolved(root);
    const QString resolvedPath = resolved(path);
    if (resolvedRoot.isEmpty() || resolvedPath.isEmpty())
        return false;
    // Compared by components; a trailing separator gives an empty last component, which is skipped.
    const auto components = [](const QString &text) {
        std::vector<std::filesystem::path> parts;
        for (const std::filesystem::path &part : fsPath(text)) {
            if (!part.empty())
                parts.push_back(part);
        }
        return parts;
    };
    const std::vector<std::filesystem::path> rootParts = components(resolvedRoot);
    const std::vector<std::filesystem::path> childParts = components(resolvedPath);
    // The root itself is not inside. This also guarantees that std::equal has enough child parts
    // to read. Whole components are compared, so /a/bc is not below /a/b although the text starts
    // alike.
    if (childParts.size() <= rootParts.size())
        return false;
    return std::equal(rootParts.begin(), rootParts.end(), childParts.begin());
}

} // namespace SafePath
