#pragma once

#include <QString>

class FakeBackend;

// Web-view tests: one TLS fake server for the whole process, to which the test web engine maps every
// host name (engine flags set only here), so generated pages load their "hosted" frames and scripts
// from local stand-ins at the real addresses. Call before the first web view is made.
class WebTestEnvironment
{
public:
    // modulePath: this build's data/web.so. Null with the reason when the server cannot speak TLS.
    static FakeBackend *setUp(const QString &modulePath, QString *why = nullptr);
};
