#pragma once

#include <QCoroTask>
#include <QString>

struct ZoomMeetingSdkJoinResult {
    bool joined = false;
};

// The meeting-SDK join step of the live-class section. There is no meeting SDK in this client: it
// joins nothing, and the section goes on to the meeting's web client.
class ZoomMeetingSdkService
{
public:
    ZoomMeetingSdkService() = delete;

    static QCoro::Task<ZoomMeetingSdkJoinResult> joinMeeting(
        QString meetingId, QString passcode, QString displayName, QString sdkJwt, QString domain);
};
