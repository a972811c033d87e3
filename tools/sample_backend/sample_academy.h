#pragma once

// The sample academy: the fixtures under data/ served the way the academy backend answers the desktop
// client. One student signs in by password or OTP; every other endpoint wants one of the bearer tokens
// issued since start-up. Media the fixtures name as "${MEDIA}/<file>" are drawn at start-up.

#include "route_server.h"
#include "sample_lessons.h"
#include "sample_results.h"
#include "sample_tests.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <memory>

class SampleAcademy
{
public:
    // The data folder of the source tree (set by the build), used when none is given.
    static QString defaultDataDir();
    // The fixture files of the data folder, by name.
    static QStringList fixtureFiles(const QString &dataDir);

    // tokenFile keeps the tokens it issues across restarts (only their SHA-256 digests are written);
    // empty keeps them for this run only.
    explicit SampleAcademy(const QString &dataDir = defaultDataDir(), const QString &tokenFile = QString());
    ~SampleAcademy();

    // Reads the fixtures, draws the media and listens on 127.0.0.1 (port 0 picks a free one).
    // Answers false with the reason when any step fails.
    bool start(quint16 port, QString *error);

    quint16 port() const { return m_port; }
    QString baseUrl() const; // "http://127.0.0.1:<port>/"
    QString apiBase() const; // baseUrl() + "api/"
    RouteServer &server() { return *m_server; } // after start()

private:
    friend class SampleCheckout;
    friend class SampleCourses;
    friend class SampleCommunity;
    friend class SampleCommunityPosts;
    friend class SampleEbooks;
    friend class SampleLiveClasses;
    friend class SampleSignUp;
    friend class SampleSupport;
    bool loadFixtures(QString *error);
    void drawMedia();
    void addRoutes();
    void api(const QByteArray &method, const QString &path, bool tokenRequired, RouteServer::Handler handler);
    bool hasValidToken(const RouteRequest &request) const;
    QString issueToken();

    // The signed-in student's id (registering replaces the student).
    qint64 studentId() const;
    // What each student bought at the store while the server runs, by item id (package ids and e-book
    // ids never meet): every package and e-book reply then says bought for that student.
    void recordBought(qint64 itemId);
    bool hasBought(qint64 itemId) const;
    // Sets "purchase_or_not" on every record in `value` that carries it and names an item the student
    // bought at the store.
    void dressBought(Json &value) const;

    RouteResponse login(const RouteRequest &request);
    RouteResponse sendOtp(const RouteRequest &request);
    RouteResponse verifyOtp(const RouteRequest &request);
    RouteResponse setPassword(const RouteRequest &request);
    RouteResponse notifications(const RouteRequest &request) const;
    RouteResponse purchases(const RouteRequest &request) const;
    RouteResponse favourites(const RouteRequest &request) const;
    RouteResponse updateProfile(const RouteRequest &request);
    RouteResponse updateProfileImage(const RouteRequest &request);
    Json &profile();

    QString m_dataDir;
    std::unique_ptr<RouteServer> m_server;
    quint16 m_port = 0;
    QHash<QString, Json> m_fixtures; // file name without ".json"
    QHash<QString, QByteArray> m_media; // "/storage/<file>" -> bytes
    int m_uploads = 0; // profile photos received, for unique names
    void loadTokens();
    void saveTokens() const;
    static QString tokenDigest(const QByteArray &token);

    QString m_tokenFile;
    QSet<QString> m_tokens; // SHA-256 digests of the tokens issued
    QString m_password;
    QSet<QString> m_otpPending; // mobile numbers an OTP was sent to
    QHash<qint64, QSet<qint64>> m_bought; // student id -> items bought at the store
    SampleLessons m_lessons;
    std::unique_ptr<SampleResults> m_results;
    std::unique_ptr<SampleTests> m_tests;
};
