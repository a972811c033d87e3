#include "auth_reply.h"

#include <QRegularExpression>

QString AuthReply::messageOr(const QString &fallback) const
{
    return message && !message->trimmed().isEmpty() ? *message : fallback;
}

AuthReply AuthReply::read(const EnvelopeReply &reply)
{
    Json body;
    try {
        body = Json::parse(reply.body.constData(), reply.body.constData() + reply.body.size());
    } catch (const std::exception &) {
        throw AuthReplyError("The server's reply could not be read.");
    }
    if (!body.is_object())
        throw AuthReplyError("The server's reply could not be read.");
    AuthReply out;
    const auto it = body.find("status_code");
    if (it != body.end()) {
        if (it->is_number_integer())
            out.statusCode = int(it->get<qint64>());
        else if (it->is_string())
            out.statusCode = QString::fromStdString(it->get<std::string>()).trimmed().toInt();
    }
    const auto message = body.find("message");
    if (message != body.end() && !message->is_null()) {
        if (!message->is_string())
            throw AuthReplyError("The server's message is not text.");
        out.message = QString::fromStdString(message->get<std::string>());
    }
    const auto data = body.find("data");
    if (data != body.end() && data->is_object()) {
        const auto token = data->find("token");
        if (token != data->end() && !token->is_null()) {
            if (!token->is_string())
                throw AuthReplyError("The server's token is not text.");
            const QString text = QString::fromStdString(token->get<std::string>());
            if (!text.isEmpty())
                out.token = text;
        }
    }
    return out;
}

namespace AuthRules {

bool validMobile(const QString &text)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    return text.size() == 10 && digits.match(text).hasMatch();
}

bool validEmail(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("^[\\w.-]+@([\\w-]+\\.)+[\\w-]{2,4}$"));
    return pattern.match(text).hasMatch();
}

} // namespace AuthRules
