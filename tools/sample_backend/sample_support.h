#pragma once

// Support threads of the sample student: three threads (a course doubt, a test-series doubt and a
// general question) with unread replies, times written with "Z", with an offset and plain. Opening a
// thread reads it; the academy answers each new message a few seconds later, and a sent picture is
// served back from /storage/support/. State lives in memory.

class SampleAcademy;

class SampleSupport
{
public:
    static void install(SampleAcademy &academy);
};
