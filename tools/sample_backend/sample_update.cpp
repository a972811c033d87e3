/*
 * Serves a sample app update: a policy answer and the installer it points to, both built once when
 * the routes are set up. The script's bytes come first, and the policy's checksum and size are
 * taken from those same bytes, so the two routes agree. The offer changes only the policy; the
 * installer is served even without one.
 */
#include "sample_update.h"

#include <QCryptographicHash>

// The build the stand-in installer installs, as the program reports its version.
#define SAMPLE_UPDATE_VERSION "1.5.21+61"

namespace SampleUpdate {

QByteArray installerScript()
{
    // Without /LOG= the script's messages go to /dev/null, and without both /RELAUNCH=1 and a
    // program path it stops after recording the version. The pid is written before the wait, and
    // exec keeps it, so it stays right for the new program.
    return QByteArrayLiteral(
        "#!/bin/sh\n"
        "# Stand-in installer of the sample academy: records how it was started. In a sample run\n"
        "# (scripts/run) it records its build as installed and, asked to relaunch, starts the program\n"
        "# again once the running one has closed.\n"
        "log=/dev/null\n"
        "relaunch=0\n"
        "for arg in \"$@\"; do case \"$arg\" in /LOG=*) log=\"${arg#/LOG=}\" ;; /RELAUNCH=1) relaunch=1 ;; esac; done\n"
        "echo \"sample installer started: $*\" >> \"$log\"\n"
        "[ -n \"$KESTOVAR_SAMPLE_VERSION_FILE\" ] && echo \"" SAMPLE_UPDATE_VERSION "\" > \"$KESTOVAR_SAMPLE_VERSION_FILE\"\n"
        "[ \"$relaunch\" = 1 ] && [ -n \"$KESTOVAR_SAMPLE_PROGRAM\" ] || exit 0\n"
        "# This process becomes the new program: scripts/run waits for it as it waited for the old one.\n"
        "[ -n \"$KESTOVAR_SAMPLE_RELAUNCH_PID\" ] && echo $$ > \"$KESTOVAR_SAMPLE_RELAUNCH_PID\"\n"
        "old=\"$KESTOVAR_SAMPLE_PROGRAM_PID\"\n"
        "while [ -n \"$old\" ] && kill -0 \"$old\" 2>/dev/null; do sleep 0.2; done\n"
        "echo \"sample installer relaunches $KESTOVAR_SAMPLE_PROGRAM\" >> \"$log\"\n"
        "export KESTOVAR_SAMPLE_PROGRAM_PID=$$\n"
        "exec \"$KESTOVAR_SAMPLE_PROGRAM\"\n");
}

void install(RouteServer &server, const QString &baseUrl, Offer offer)
{
    const QByteArray installer = installerScript();
    const QString installerPath = QStringLiteral("/storage/updates/Kestovar-Setup-1.5.21.exe");
    server.route("GET", installerPath,
        [installer](const RouteRequest &) { return RouteResponse::bytes(installer, "application/octet-stream"); });
    Json data { { "update_available", offer != Offer::none } };
    if (offer != Offer::none) {
        data["mode"] = offer == Offer::required ? "required" : "reminder";
        // The build and version repeat SAMPLE_UPDATE_VERSION and the installer's file name by
        // hand, so change them together.
        data["minimum_build"] = 61;
        data["latest_version"] = "1.5.21";
        // mid(1) drops the path's leading slash, so baseUrl must end in one.
        data["download_url"] = (baseUrl + installerPath.mid(1)).toStdString();
        data["sha256"] = QCryptographicHash::hash(installer, QCryptographicHash::Sha256).toHex().toStdString();
        data["size"] = installer.size();
        data["message"] = "Smoother video playback and faster test reports.";
        data["reminders_per_day"] = 3;
    }
    data["offline_content_epoch"] = 1;
    // The handler holds its own copy of the policy, because requests arrive after install() has
    // returned.
    server.route("POST", QStringLiteral("/api/app-update-policy"), [data](const RouteRequest &) {
        return RouteResponse::json(Json { { "status_code", 200 }, { "data", data } });
    });
}

} // namespace SampleUpdate
