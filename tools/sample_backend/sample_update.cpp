#include "sample_update.h"

#include <QCryptographicHash>

namespace SampleUpdate {

QByteArray installerScript()
{
    return QByteArrayLiteral("#!/bin/sh\n"
                             "# Stand-in installer of the sample academy: records how it was started.\n"
                             "log=/dev/null\n"
                             "for arg in \"$@\"; do case \"$arg\" in /LOG=*) log=\"${arg#/LOG=}\" ;; esac; done\n"
                             "echo \"sample installer started: $*\" >> \"$log\"\n");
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
        data["minimum_build"] = 61;
        data["latest_version"] = "1.5.21";
        data["download_url"] = (baseUrl + installerPath.mid(1)).toStdString();
        data["sha256"] = QCryptographicHash::hash(installer, QCryptographicHash::Sha256).toHex().toStdString();
        data["size"] = installer.size();
        data["message"] = "Smoother video playback and faster test reports.";
        data["reminders_per_day"] = 3;
    }
    data["offline_content_epoch"] = 1;
    server.route("POST", QStringLiteral("/api/app-update-policy"), [data](const RouteRequest &) {
        return RouteResponse::json(Json { { "status_code", 200 }, { "data", data } });
    });
}

} // namespace SampleUpdate
