/*
 * Ignores its arguments and finishes without waiting, with joined left false.
 */
#include "app/services/zoom_meeting_sdk_service.h"

QCoro::Task<ZoomMeetingSdkJoinResult> ZoomMeetingSdkService::joinMeeting(QString, QString, QString, QString, QString)
{
    co_return ZoomMeetingSdkJoinResult {};
}
