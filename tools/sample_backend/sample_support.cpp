/*
 * Keeps the support chats in memory and serves the chat list, a single thread, sending and the
 * attached pictures. All four handlers share one State, which lives as long as any of them.
 * Sending appends the student's message and queues an answer with a later time. No timer delivers
 * it: the next read of the list or of that thread moves due answers in. Opening a thread clears
 * its unread count, while reading the list leaves it.
 */
#include "sample_support.h"

#include "sample_academy.h"
#include "sample_community.h"

#include <QBuffer>
#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QTimeZone>

#include <cmath>
#include <memory>

namespace {

Json envelope(const Json &data, const QString &message, int status = 200)
{
    return Json { { "status", status == 200 }, { "status_code", status }, { "message", toStdString(message) },
        { "data", data } };
}

RouteResponse ok(const Json &data, const QString &message)
{
    return RouteResponse::json(envelope(data, message));
}

// Sends the status both as the HTTP status and in the body, with an empty object as data, so a
// refusal has the same outer form as a success.
RouteResponse refuse(int status, const QString &message)
{
    return RouteResponse::json(envelope(Json::object(), message, status), status);
}

// Filled by position in braces throughout this code, so a new field belongs at the end; one put
// between others would shift the values after it.
struct Message {
    bool mine = false;
    QString text;
    QString attachment; // absolute address, or empty
    QDateTime at;
};

struct Thread {
    qint64 refId = 0;
    QString type;
    QString name;
    QString contextTitle;
    // How each thread writes its times: "Z", "+05:30" or plain.
    QString timeForm;
    // Oldest first, and never empty once a request can see the thread: the chat list takes the
    // last message without checking.
    QList<Message> messages;
    // Waiting answers in the order they were queued. Only the first is tested for being due, so a
    // later one cannot overtake it.
    QList<Message> dueAnswers;
    int unread = 0;

    // The same moment in three forms: 10:00 UTC is written as "T10:00:00.000000Z", as
    // "T15:30:00+05:30" (19800 seconds ahead), or as the server's local time without any zone.
    // Every other value of timeForm ends in the last form.
    std::string timeText(const QDateTime &at) const
    {
        if (timeForm == QLatin1String("Z"))
            return toStdString(at.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.000000Z")));
        if (timeForm == QLatin1String("offset"))
            return toStdString(at.toTimeZone(QTimeZone(5 * 3600 + 1800)).toString(Qt::ISODate));
        return toStdString(at.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    }

    // Answers whose time has come join the thread as unread.
    void answerDue()
    {
        const QDateTime now = QDateTime::currentDateTime();
        // Moves each due answer exactly once and counts it as unread. An answer due at this very
        // moment is included, so a delay of 0 shows it on the next read.
        while (!dueAnswers.isEmpty() && dueAnswers.first().at <= now) {
            messages.append(dueAnswers.takeFirst());
            ++unread;
        }
    }
};

struct State {
    QList<Thread> threads;
    QString storageBase;
    QHash<QString, QByteArray> uploads; // path under /storage/support/ -> bytes
    int uploadCount = 0;

    // The pointer leads into the list itself and is good only until a thread is added or removed.
    // Gives null when no thread has the id.
    Thread *find(qint64 refId)
    {
        for (Thread &thread : threads)
            if (thread.refId == refId)
                return &thread;
        return nullptr;
    }
};

// " 31 " gives 31; empty or unreadable text gives 0.
qint64 refIdOf(const QString &text)
{
    bool ok = false;
    const qint64 id = text.trimmed().toLongLong(&ok);
    return ok ? id : 0;
}

// Takes whole numbers as well as text, so a ref_id of 12 and one of "12" lead to the same thread.
// Other kinds of value, and absent keys, read as empty.
QString textOf(const Json &object, const char *key)
{
    const auto found = object.find(key);
    if (found == object.end())
        return QString();
    if (found->is_string())
        return toQString(found->get<std::string>());
    if (found->is_number_integer())
        return QString::number(found->get<qint64>());
    return QString();
}

// Six seats round a table, the answer's seat marked.
QByteArray seatingDiagram()
{
    QImage image(420, 300, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0x2E, 0x3B, 0x8D), 3));
    painter.drawEllipse(QPointF(210, 150), 80, 80);
    QFont font;
    font.setPixelSize(18);
    font.setBold(true);
    painter.setFont(font);
    const char *names[] = { "A", "B", "C", "D", "E", "F" };
    for (int i = 0; i < 6; ++i) {
        // Starts at -90 degrees because y grows downwards: seat A sits at the top, (210, 30), and
        // the others follow clockwise every 60 degrees. Seat C, at 30 degrees, lands near (314,
        // 210).
        const double angle = (i * 60.0 - 90.0) * 3.14159265358979 / 180.0;
        const QPointF seat(210 + 120 * std::cos(angle), 150 + 120 * std::sin(angle));
        // Index 2 is seat C, the option the student asks about in the sample course thread, so the
        // two have to change together.
        painter.setBrush(i == 2 ? QColor(0xFA, 0xCD, 0x12) : QColor(0xE6, 0xE9, 0xF5));
        painter.drawEllipse(seat, 22, 22);
        painter.drawText(QRectF(seat.x() - 22, seat.y() - 22, 44, 44), Qt::AlignCenter, QString::fromLatin1(names[i]));
    }
    painter.setBrush(Qt::NoBrush);
    painter.drawText(QRectF(0, 262, 420, 30), Qt::AlignCenter, QStringLiteral("North"));
    // The painter must let go of the image before it is encoded.
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

std::shared_ptr<State> sampleThreads(const QString &baseUrl)
{
    auto state = std::make_shared<State>();
    // The base address has to end in a slash, and the path added here must match the prefix of the
    // download route, or the stored addresses lead nowhere.
    state->storageBase = baseUrl + QStringLiteral("storage/support/");
    // One reading of the clock dates all sample messages, so their spacing is exact. They are
    // fixed at this moment and grow older while the server runs.
    const QDateTime now = QDateTime::currentDateTime();
    const auto message = [](bool mine, const char *text, const QDateTime &at) {
        return Message { mine, QString::fromUtf8(text), QString(), at };
    };
    // Unread is 2 although the staff wrote three messages, so the thread opens with both read and
    // unread answers. The three sample threads each use a different time form, which makes a
    // client parse them all.
    Thread course { 12, QStringLiteral("Course Doubt"), QStringLiteral("Kestovar Admin"),
        QStringLiteral("SBI PO Prelims Complete Course"), QStringLiteral("Z"), {}, {}, 2 };
    // The staff's answer carries a picture, so a thread with one can be opened without sending any.
    state->uploads.insert(QStringLiteral("seating-diagram.png"), seatingDiagram());
    course.messages = { message(true, "In lesson 4, why is the answer to the seating puzzle option C?", now.addSecs(-3 * 3600)),
        message(false, "Because the person facing north sits third from the left. See the diagram in the notes: "
                       "https://kestovar.example/notes/seating",
            now.addSecs(-2 * 3600)),
        Message { false, QStringLiteral("Image"), state->storageBase + QStringLiteral("seating-diagram.png"),
            now.addSecs(-2 * 3600 + 30) },
        message(false, "Let us know if any step is unclear.", now.addSecs(-2 * 3600 + 60)) };
    Thread test { 31, QStringLiteral("Test Series Doubt"), QStringLiteral("Admin"), QString(),
        QStringLiteral("offset"), {}, {}, 0 };
    test.messages = { message(true, "Question 18 of Mock 3 has two correct options.", now.addDays(-1)),
        message(false, "Thanks, we have corrected the key and re-scored your attempt.", now.addDays(-1).addSecs(1800)) };
    Thread general { 7, QStringLiteral("Support"), QStringLiteral("Kestovar Admin"), QString(), QStringLiteral("plain"),
        {}, {}, 1 };
    general.messages = { message(true, "My payment went through but the course is not unlocked.", now.addDays(-9)),
        message(false, "It is unlocked now. Please pull down to refresh My Courses.", now.addDays(-9).addSecs(900)) };
    state->threads = { course, test, general };
    return state;
}

} // namespace

void SampleSupport::install(SampleAcademy &academy)
{
    // The base address is read once here and goes into every attachment address, so it must
    // already be final when this is called.
    const std::shared_ptr<State> state = sampleThreads(academy.baseUrl());

    academy.api("POST", QStringLiteral("all-chat-list"), true, [state](const RouteRequest &) {
        Json rows = Json::array();
        for (Thread &thread : state->threads) {
            // Due answers have to join before the last message is read, so that the preview, the
            // time and the unread count all describe the same state.
            thread.answerDue();
            const Message &last = thread.messages.last();
            rows.push_back(Json { { "ref_id", thread.refId }, { "name", toStdString(thread.name) },
                { "context_title", toStdString(thread.contextTitle) }, { "type", toStdString(thread.type) },
                { "profile_image", nullptr },
                { "last_message", toStdString(last.attachment.isEmpty() ? last.text : QStringLiteral("Image")) },
                { "time", thread.timeText(last.at) }, { "created_at", thread.timeText(last.at) },
                { "unread_count", thread.unread } });
        }
        return ok(rows, QStringLiteral("Chat list"));
    });

    academy.api("POST", QStringLiteral("get-support-ticket"), true, [state](const RouteRequest &r) {
        // An unknown ref_id is answered with an empty list, not an error, so a conversation that
        // has not begun yet can be opened. The thread is created only by the first message.
        Thread *thread = state->find(refIdOf(textOf(r.jsonObject(), "ref_id")));
        if (!thread)
            return ok(Json::array(), QStringLiteral("No messages yet"));
        // This order matters: answers that fall due now are part of this reply, so they are
        // counted first and then cleared with the rest. The other way round they would still show
        // as unread after being read.
        thread->answerDue();
        thread->unread = 0;
        Json messages = Json::array();
        // Ids are numbered afresh from 1 in each reply. They stay steady for a message because
        // messages are only ever appended, but they repeat from thread to thread.
        int id = 1;
        for (const Message &message : std::as_const(thread->messages)) {
            Json row { { "id", id++ }, { "message", toStdString(message.text) }, { "sender_id", message.mine ? 1042 : 1 },
                { "ref_id", thread->refId }, { "type", toStdString(thread->type) }, { "is_mine", message.mine },
                { "created_at", thread->timeText(message.at) } };
            if (!message.attachment.isEmpty()) {
                row["attachment_url"] = toStdString(message.attachment);
                row["attachment_type"] = "image";
            }
            messages.push_back(row);
        }
        return ok(messages, QStringLiteral("Messages"));
    });

    // The app sends JSON, or a multipart form with the picture as "attachment".
    academy.api("POST", QStringLiteral("create-support-ticket"), true, [state](const RouteRequest &r) {
        QString refText;
        QString type;
        QString text;
        QString contextTitle;
        QString attachment;
        // A request without form parts is read as JSON; both ways fill the same five texts, and
        // the checks after them are shared.
        const QList<FormPart> parts = r.formParts();
        if (!parts.isEmpty()) {
            for (const FormPart &part : parts) {
                // An attachment part without a file name matches no other branch either and is
                // passed over, as if no picture had been chosen.
                if (part.name == QLatin1String("attachment") && !part.fileName.isEmpty()) {
                    // The limit is 10485760 bytes, which is 10240 kilobytes; a picture of exactly
                    // that size still passes.
                    if (part.data.size() > 10 * 1024 * 1024)
                        return refuse(422, QStringLiteral("The attachment may not be greater than 10240 kilobytes."));
                    // The name comes from a rising count ("1.jpg", "2.jpg"), not from the sender's
                    // file name, so two uploads cannot replace each other or the sample diagram.
                    const QString path = QStringLiteral("%1.jpg").arg(++state->uploadCount);
                    state->uploads.insert(path, part.data);
                    attachment = state->storageBase + path;
                } else if (part.name == QLatin1String("ref_id")) {
                    refText = QString::fromUtf8(part.data);
                } else if (part.name == QLatin1String("type")) {
                    type = QString::fromUtf8(part.data);
                } else if (part.name == QLatin1String("message")) {
                    text = QString::fromUtf8(part.data);
                } else if (part.name == QLatin1String("context_title")) {
                    contextTitle = QString::fromUtf8(part.data);
                }
            }
        } else {
            const Json body = r.jsonObject();
            refText = textOf(body, "ref_id");
            type = textOf(body, "type");
            text = textOf(body, "message");
            contextTitle = textOf(body, "context_title");
        }
        // A picture may go without words, but blank text alone is refused. Trimming is for this
        // test only; the message is stored as it was typed.
        if (text.trimmed().isEmpty() && attachment.isEmpty())
            return refuse(422, QStringLiteral("The message field is required."));
        // An unreadable or absent ref_id becomes 0, so messages without one all gather in a single
        // thread with that id.
        const qint64 refId = refIdOf(refText);
        Thread *thread = state->find(refId);
        if (!thread) {
            // A new thread goes to the top of the list and takes its type and title from this
            // message. In an existing thread the sent type and title are ignored, and it keeps its
            // place in the list.
            state->threads.prepend(Thread { refId, type.isEmpty() ? QStringLiteral("Support") : type,
                QStringLiteral("Kestovar Admin"), contextTitle, QStringLiteral("plain"), {}, {}, 0 });
            // Fetched from the list after the insert, since the thread to write to is the stored
            // copy and not the temporary one.
            thread = &state->threads.first();
        }
        const QDateTime now = QDateTime::currentDateTime();
        thread->messages.append(Message { true, text, attachment, now });
        // The answer counts from the same moment as the message, and its wording depends on
        // whether a picture came along. The delay is asked for on each send and applies to this
        // answer only.
        thread->dueAnswers.append(Message { false,
            attachment.isEmpty() ? QStringLiteral("Thanks for your message. A mentor has picked this up and will reply here.")
                                 : QStringLiteral("Thanks, we received your picture and are looking at it."),
            QString(), now.addMSecs(SampleCommunity::answerDelayMs()) });
        return ok(Json::object(), QStringLiteral("Message sent"));
    });

    academy.server().routePrefix("GET", QStringLiteral("/storage/support/"), [state](const RouteRequest &r) {
        // What follows the prefix is the key into the uploads: "/storage/support/1.jpg" gives
        // "1.jpg". The bytes come from memory and no file on disk is opened.
        const QString name = r.path.mid(QStringLiteral("/storage/support/").size());
        if (!state->uploads.contains(name))
            return RouteResponse::bytes("Not found", "text/plain", 404);
        return RouteResponse::bytes(
            state->uploads.value(name), name.endsWith(QLatin1String(".png")) ? "image/png" : "image/jpeg");
    });
}
