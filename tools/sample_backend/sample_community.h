#pragma once

// Around a course in the sample academy: reviews (list, the student's own status, writing one), doubt
// threads in which the academy answers a few seconds after the student writes, and the community
// channels with their posts. State lives in memory.

#include "route_server.h"

class SampleAcademy;

class SampleCommunity
{
public:
    // How long the academy takes to answer a doubt: KESTOVAR_SAMPLE_ANSWER_MS, else 4 s.
    static int answerDelayMs();

    // Adds the routes to the academy, reading data/community.json.
    static void install(SampleAcademy &academy, const Json &fixture);
};
