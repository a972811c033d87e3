/*
 * Adds registration, sign-in figures, the e-mail check and the PIN lookups to an academy.
 * Registration rewrites the "student" fixture, the password and the set of mobiles waiting for a
 * code. The e-mail check spans two routes that share a table of keys: one issues a link, the other
 * redeems it against the academy's current profile. The handlers hold a plain pointer to the
 * academy, so it must outlive them.
 */
#include "sample_sign_up.h"

#include "sample_academy.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTextStream>

#include <cstdio>
#include <memory>

namespace {

// The same number goes out as HTTP status and as "status_code", and "status" is true for 200
// alone, so the three cannot disagree.
RouteResponse answer(const Json &data, const QString &message, int status = 200)
{
    return RouteResponse::json(Json { { "status", status == 200 }, { "status_code", status },
                                   { "message", toStdString(message) }, { "data", data } },
        status);
}

// An absent value and one that is not a string both read as empty. A mobile sent as a JSON number
// therefore fails the ten-digit check in registration just like a missing one.
QString field(const Json &body, const char *key)
{
    const auto found = body.find(key);
    return found != body.end() && found->is_string() ? toQString(found->get<std::string>()).trimmed() : QString();
}

// The sample PIN codes the backend knows, and those only the public service knows.
struct Place {
    const char *pin;
    const char *district;
    const char *state;
};
// The two tables share no PIN. 641001 is refused by the backend lookup and found by the postal
// one, which lets a client's second attempt be tried; a PIN in neither table fails in both.
const Place backendPlaces[] = { { "625001", "Madurai", "Tamil Nadu" }, { "600001", "Chennai", "Tamil Nadu" },
    { "411004", "Pune", "Maharashtra" } };
const Place postalPlaces[] = { { "641001", "Coimbatore", "Tamil Nadu" }, { "620001", "Tiruchirappalli", "Tamil Nadu" } };

} // namespace

void SampleSignUp::addRoutes(SampleAcademy &academy)
{
    SampleAcademy *a = &academy;
    // Registration: the new student replaces the sample one and gets the fixed code by "SMS".
    a->api("POST", QStringLiteral("register"), false, [a](const RouteRequest &r) {
        const Json body = r.jsonObject();
        const QString name = field(body, "name");
        const QString email = field(body, "email");
        const QString mobile = field(body, "mobile");
        const auto password = body.find("password");
        if (name.isEmpty())
            return answer(Json::object(), QStringLiteral("The name field is required."), 422);
        if (email.isEmpty() || !email.contains(QLatin1Char('@')))
            return answer(Json::object(), QStringLiteral("The email must be a valid email address."), 422);
        static const QRegularExpression tenDigits(QStringLiteral("^[0-9]{10}$"));
        if (!tenDigits.match(mobile).hasMatch())
            return answer(Json::object(), QStringLiteral("The mobile must be 10 digits."), 422);
        // Read without field(), because that would trim the text and spaces at the ends belong to
        // the password.
        if (password == body.end() || !password->is_string() || password->get<std::string>().size() < 8)
            return answer(Json::object(), QStringLiteral("The password must be at least 8 characters."), 422);
        // A reference into the fixtures, so the assignment to it further down changes the stored
        // student. Nothing may be inserted into the fixtures between the two, as a growing hash
        // can move its entries.
        Json &student = a->m_fixtures[QStringLiteral("student")];
        Json credentials = student.value("credentials", Json::object());
        // There is only one student, so a mobile is taken only if it is the current student's.
        // This refusal carries its text under "error" instead of "message", which is why it does
        // not go through answer().
        if (mobile == field(credentials, "mobile"))
            return RouteResponse::json(Json { { "status", false }, { "status_code", 422 },
                                           { "error", "The mobile has already been taken." } },
                422);
        // Each registration gets the id after the previous student's: 1042, also assumed when the
        // profile has no id, is followed by 1043.
        const qint64 id = student.value("profile", Json::object()).value("id", 1042) + 1;
        // Only these two entries change; whatever else the credentials hold is carried over to the
        // new student.
        credentials["email"] = toStdString(email);
        credentials["mobile"] = toStdString(mobile);
        // Built from nothing, so no city, photo or verified e-mail of the previous student is left
        // in the new profile.
        Json profile { { "id", id }, { "name", toStdString(name) }, { "email", toStdString(email) },
            { "mobile", toStdString(mobile) }, { "email_verified_at", nullptr }, { "email_is_verified", false },
            { "profile", "" }, { "city", nullptr }, { "state", nullptr }, { "gender", nullptr }, { "dob", nullptr },
            { "app_version", nullptr }, { "status", "active" }, { "pin_code", nullptr }, { "address", nullptr },
            { "father_name", nullptr }, { "otp_verify", "0" } };
        Json user = profile;
        // "Asha Devi" becomes "asha-devi". The copy of the name is changed, not the profile's.
        user["slug"] = toStdString(name.toLower().replace(QLatin1Char(' '), QLatin1Char('-')));
        user["is_staff"] = 0;
        student = Json { { "credentials", credentials }, { "profile", profile }, { "user", user } };
        // The password and the waiting code are set after every check has passed, so a refused
        // registration leaves the old student able to sign in.
        a->m_password = toQString(password->get<std::string>());
        a->m_otpPending.insert(mobile);
        return answer(Json::object(), QStringLiteral("Registration successful. An OTP has been sent to your mobile number."));
    });

    a->api("GET", QStringLiteral("app-signin-stats"), false, [](const RouteRequest &) {
        return answer(Json { { "students", "12,000+" }, { "youtube", "3.2L" }, { "campuses", 8 } },
            QStringLiteral("Sign-in statistics"));
    });

    // The e-mail check: the "mail" is a loopback link on the console that marks the address verified.
    auto pending = std::make_shared<QHash<QString, QString>>(); // key → address
    a->api("POST", QStringLiteral("email-verification-send"), true, [a, pending](const RouteRequest &r) {
        const QString email = field(r.jsonObject(), "email");
        if (!email.contains(QLatin1Char('@')))
            return answer(Json::object(), QStringLiteral("The email must be a valid email address."), 422);
        // Every request adds a fresh random key and leaves earlier ones in place, so an older link
        // for the same address still works.
        const QString key = QString::number(QRandomGenerator::system()->generate64(), 16);
        pending->insert(key, email);
        // The path is joined without a slash, so baseUrl() has to end in one.
        const QString link = a->baseUrl() + QStringLiteral("verify-email?key=") + key;
        QTextStream(stdout) << "[sample backend] e-mail check for " << email << ": open " << link << Qt::endl;
        return answer(Json::object(), QStringLiteral("Verification link sent to ") + email);
    });
    // Registered on the server directly with its full path, as the link is opened in a browser
    // that brings nothing but the key.
    a->server().route("GET", QStringLiteral("/verify-email"), [a, pending](const RouteRequest &r) {
        // Taking the key removes it, so a link works once and a second visit gets the 404 page. An
        // unknown key yields an empty address.
        const QString email = pending->take(r.queryItem(QStringLiteral("key")));
        Json &profile = a->profile();
        // The address must still be the profile's, whatever its letter case. A link sent before
        // another student registered with a different address is refused and its key is used up.
        if (email.isEmpty() || email.compare(field(profile, "email"), Qt::CaseInsensitive) != 0)
            return RouteResponse::bytes("<p>This link is no longer valid.</p>", "text/html; charset=utf-8", 404);
        profile["email_is_verified"] = true;
        profile["email_verified_at"] = toStdString(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        return RouteResponse::bytes("<p>Your e-mail address is verified. Return to the app.</p>", "text/html; charset=utf-8");
    });

    a->api("POST", QStringLiteral("pincode-lookup"), true, [](const RouteRequest &r) {
        const QString pin = field(r.jsonObject(), "pin_code");
        for (const Place &place : backendPlaces)
            if (pin == QLatin1String(place.pin))
                return answer(Json { { "pin_code", place.pin }, { "city", place.district }, { "district", place.district },
                                  { "state", place.state } },
                    QStringLiteral("Pincode details fetched successfully."));
        return answer(Json::object(), QStringLiteral("Pincode not found"), 404);
    });
    // The public postal service's reply form, under both of its paths.
    const auto postal = [](const RouteRequest &r) {
        // The last path segment is the PIN, so "/pincode/641001" and "/api/pincode/641001" both
        // give "641001" and one handler can serve both.
        const QString pin = r.path.section(QLatin1Char('/'), -1);
        for (const Place &place : postalPlaces)
            if (pin == QLatin1String(place.pin))
                return RouteResponse::json(Json::array({ Json { { "Status", "Success" },
                    { "PostOffice",
                        Json::array({ Json { { "Name", "Head Office" }, { "District", place.district },
                            { "Block", place.district }, { "State", place.state }, { "DeliveryStatus", "Delivery" } } }) } } }));
        // The outcome is told by "Status" inside the list, so an unknown PIN has the same outer
        // shape as a found one.
        return RouteResponse::json(Json::array({ Json { { "Status", "Error" }, { "PostOffice", nullptr } } }));
    };
    a->server().routePrefix("GET", QStringLiteral("/pincode/"), postal);
    a->server().routePrefix("GET", QStringLiteral("/api/pincode/"), postal);
}
