#pragma once

#include "app/models/other/profilemodel.h"
#include "app/models/other/splashmodel.h"
#include "platform/json/json_fwd.h"
#include "platform/state/controller.h"
#include "platform/state/observable.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <optional>

// The signed-in student's profile, the splash slides and the profile-completion check.
class UserController : public Controller
{
    Q_OBJECT
public:
    explicit UserController(QObject *parent = nullptr);

    bool isLoading = true;
    Observable<std::optional<Profile>> userProfile;
    QList<SplashModel> splashList;

    QCoro::Task<> fetchProfile(bool forceRefresh = false);
    QCoro::Task<> fetchSplash();
    // Sends the student to the phone profile screen, alone on the stack, while the father's name is missing.
    void checkProfileCompletion();
    QCoro::Task<> updateTokenFcm();

    // The error text for a failed profile reply (decoded).
    static QString _profileErrorMessage(const Json &reply);
};
