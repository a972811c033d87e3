#pragma once

#include <QString>

#include <stdexcept>

// A failure of the cloud document database or the cloud file store. what() and message() are the
// server's message (or the transport's), never carrying the API key.
class CloudError : public std::runtime_error
{
public:
    enum class Kind {
        NotSetUp, // no client: the cloud backend was not initialised in this build or run
        InvalidArgument, // a path or value the service cannot take; nothing was sent
        Network, // no reply (connection refused, reset, TLS)
        Timeout, // no whole reply within the time limit
        Server, // the server answered with an error status; status() names it
        BadReply, // a reply that is not what the interface promises (not JSON, too large)
    };

    CloudError(Kind kind, const QString &message, int httpStatus = 0, const QString &status = QString());

    Kind kind() const { return m_kind; }
    // HTTP status of a Server error (404, 403, …), else 0.
    int httpStatus() const { return m_httpStatus; }
    // The server's status name ("NOT_FOUND", "PERMISSION_DENIED", …), empty when none.
    QString status() const { return m_status; }
    QString message() const { return m_message; }

private:
    Kind m_kind;
    int m_httpStatus;
    QString m_status;
    QString m_message;
};
