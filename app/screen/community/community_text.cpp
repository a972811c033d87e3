/*
 * Turns post HTML into plain text with two static patterns, built once.
 */
#include "app/screen/community/community_text.h"

#include <QRegularExpression>

namespace CommunityText {

QString _stripHtml(const QString &html)
{
    static const QRegularExpression tags(QStringLiteral("<[^>]*>"));
    static const QRegularExpression spaces(QStringLiteral("\\s+"));
    QString text = html;
    text.replace(tags, QStringLiteral(" "));
    // Must follow the tag pass: two adjacent tags leave two blanks, which become one here.
    text.replace(spaces, QStringLiteral(" "));
    return text.trimmed();
}

} // namespace CommunityText
