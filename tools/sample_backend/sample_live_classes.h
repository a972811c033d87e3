#pragma once

// Live classes of a package in the sample academy, in every state (live now, upcoming, completed,
// without a start, not joinable), and a stand-in of the meeting service's web client on the loopback
// name zoom.localhost (any name under .localhost reaches 127.0.0.1): /wc/<id>/join greets the student
// by the name it reads from "un" and has a "Leave" button.

#include "route_server.h"

class SampleAcademy;

class SampleLiveClasses
{
public:
    // The meeting domain the join links point at; the program accepts it as KESTOVAR_MEETING_DOMAIN.
    static constexpr const char *meetingDomain = "zoom.localhost";

    // Adds the routes to the academy, reading data/live_classes.json.
    static void install(SampleAcademy &academy, const Json &fixture);
};
