// kestovar_sample_backend [--port N | N] [--data DIR] [--tokens FILE] [--offer-update | --require-update]
//                         [--firestore HOST:PORT --project ID]
// Serves the sample academy on 127.0.0.1 (port 8787 by default) and prints its API base address.
// It also serves a fake of the cloud file store (/v0/b/...); with --firestore, a scripted member of
// staff answers the live chats on that Firestore emulator.

#include "sample_academy.h"
#include "sample_chat.h"
#include "sample_update.h"

#include <QCommandLineParser>
#include <QDir>
#include <QGuiApplication>
#include <QStandardPaths>

#include <cstdio>
#include <memory>

// Checks the port and list length before anything starts, lets the academy open its server, then
// adds the update and file store routes to that same server. Connections are served by the event
// loop that app.exec() runs at the end, so adding routes after start() is fine. Exit code 2 means
// an unusable argument, 1 means the academy could not start.
int main(int argc, char **argv)
{
    // Media are drawn off screen; the server needs no display.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Drawing text with QPainter needs the font support of a QGuiApplication, so a
    // QCoreApplication would not do. The constructor reads QT_QPA_PLATFORM, hence the variable is
    // set first.
    QGuiApplication app(argc, argv);
    // Must come before the options are built: the default token path below lies in
    // AppLocalDataLocation, which contains the application name.
    QCoreApplication::setApplicationName(QStringLiteral("kestovar_sample_backend"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Sample academy backend for trying the desktop client."));
    parser.addHelpOption();
    QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("Port on 127.0.0.1 (default 8787)."),
        QStringLiteral("port"), QStringLiteral("8787"));
    QCommandLineOption dataOption(QStringLiteral("data"), QStringLiteral("Folder of the fixtures."),
        QStringLiteral("dir"), SampleAcademy::defaultDataDir());
    // Tokens survive a restart, so a client that signed in stays signed in.
    QCommandLineOption tokensOption(QStringLiteral("tokens"),
        QStringLiteral("File of the issued tokens' digests (empty: this run only)."), QStringLiteral("file"),
        QDir(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation))
            .filePath(QStringLiteral("issued_tokens")));
    parser.addOption(portOption);
    parser.addOption(dataOption);
    parser.addOption(tokensOption);
    QCommandLineOption offerUpdate(
        QStringLiteral("offer-update"), QStringLiteral("Offer a newer build (stand-in installer)."));
    QCommandLineOption requireUpdate(QStringLiteral("require-update"), QStringLiteral("Require a newer build."));
    parser.addOption(offerUpdate);
    parser.addOption(requireUpdate);
    QCommandLineOption firestoreOption(QStringLiteral("firestore"),
        QStringLiteral("Firestore emulator (loopback host:port) on which the academy answers live chats."),
        QStringLiteral("host:port"));
    QCommandLineOption projectOption(QStringLiteral("project"),
        QStringLiteral("Cloud project id of the client build (default kestovar-academy)."), QStringLiteral("id"),
        QStringLiteral("kestovar-academy"));
    parser.addOption(firestoreOption);
    parser.addOption(projectOption);
    QCommandLineOption longListsOption(QStringLiteral("long-lists"),
        QStringLiteral("Repeat every list of every reply to this many items (trying very long lists)."),
        QStringLiteral("items"), QStringLiteral("0"));
    parser.addOption(longListsOption);
    QCommandLineOption underCapOption(QStringLiteral("long-lists-under-cap"),
        QStringLiteral("With --long-lists, repeat a reply's lists to fewer items where the full length would take "
                       "it over the client's 32 MiB body cap (the home page at 10,000 items)."));
    parser.addOption(underCapOption);
    parser.addPositionalArgument(QStringLiteral("port"), QStringLiteral("Port, as an alternative to --port."));
    // Ends the program itself on --help or an unknown option, so the code below sees only options
    // declared above.
    parser.process(app);

    // A positional port wins over --port: with "--port 9000 9100" the server takes 9100. Further
    // positional arguments are ignored.
    QString portText = parser.value(portOption);
    if (!parser.positionalArguments().isEmpty())
        portText = parser.positionalArguments().constFirst();
    bool valid = false;
    // toUInt rejects empty text, words and negative numbers but accepts values beyond a port's
    // range. Without the upper bound, the cast to quint16 further down would turn 70000 into 4464.
    // Port 0 passes and lets the system pick a free one.
    const uint port = portText.toUInt(&valid);
    if (!valid || port > 65535) {
        std::fprintf(stderr, "kestovar_sample_backend: not a port: %s\n", qPrintable(portText));
        return 2;
    }

    // A negative count parses without error, so it needs its own test. The default of 0 leaves
    // replies as they are.
    const int listLength = parser.value(longListsOption).toInt(&valid);
    if (!valid || listLength < 0) {
        std::fprintf(stderr, "kestovar_sample_backend: --long-lists takes a count of items\n");
        return 2;
    }
    // These settings are static and apply to replies built from then on, so they are made before
    // the academy exists.
    RouteResponse::repeatListsTo(listLength);
    // A little under the client's cap, so the reply's envelope and headers fit too.
    if (parser.isSet(underCapOption))
        RouteResponse::keepRepliesUnder(31 * 1024 * 1024);

    SampleAcademy academy(parser.value(dataOption), parser.value(tokensOption));
    QString error;
    if (!academy.start(static_cast<quint16>(port), &error)) {
        std::fprintf(stderr, "kestovar_sample_backend: %s\n", qPrintable(error));
        return 1;
    }
    // Comes after start() because baseUrl() holds the port really in use, which for port 0 is
    // known only then. When both update options are given, the required one wins.
    SampleUpdate::install(academy.server(), academy.baseUrl(),
        parser.isSet(requireUpdate)     ? SampleUpdate::Offer::required
            : parser.isSet(offerUpdate) ? SampleUpdate::Offer::reminder
                                        : SampleUpdate::Offer::none);
    // Lives on main's stack, so it lasts until the event loop has ended.
    SampleFileStore files;
    files.install(academy.server());
    // Stays null without --firestore; otherwise it lives until main returns, like the file store.
    std::unique_ptr<SampleAcademyChat> chat;
    if (parser.isSet(firestoreOption)) {
        const QString host = parser.value(firestoreOption);
        if (!host.startsWith(QLatin1String("127.")) && !host.startsWith(QLatin1String("localhost:"))) {
            std::fprintf(stderr, "kestovar_sample_backend: --firestore takes a loopback host:port\n");
            return 2;
        }
        chat = std::make_unique<SampleAcademyChat>(host, parser.value(projectOption));
        chat->start();
        std::printf("Sample academy answers live chats on the Firestore emulator %s (project %s)\n", qPrintable(host),
            qPrintable(parser.value(projectOption)));
    }
    std::printf(
        "Sample backend listening on %s (API base %s)\n", qPrintable(academy.baseUrl()), qPrintable(academy.apiBase()));
    // Output to a pipe is buffered in blocks, so a script waiting for the address would not see it
    // without this flush, as the event loop then runs on with nothing more printed here.
    std::fflush(stdout);
    return app.exec();
}
