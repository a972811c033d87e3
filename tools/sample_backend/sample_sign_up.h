#pragma once

// Signing up and the profile helpers of the sample academy: registration (the new student becomes
// the academy's one student, without a photo, until the server stops), the sign-in statistics, the
// e-mail check by a loopback link printed on the console, and PIN-code lookups, both the backend's
// and a stand-in of the public postal service.

class SampleAcademy;

class SampleSignUp
{
public:
    static void addRoutes(SampleAcademy &academy);
};
