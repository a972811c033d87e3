/*
 * Checks that an environment variable can replace a built-in outside host with a loopback address
 * and with nothing else. Each data row names a variable, a value and whether that value should be
 * taken. The test reads the host once with the variable unset and once with it set, then compares
 * the second reading with the value or with the built-in host.
 */
#include "test_registry.h"

#include "app/screen/home/home_rules.h"
#include "app/screen/social/social_hosts.h"

#include <QTest>

// Development overrides of outside hosts name this machine only; anything else keeps the built-in host.
class OutsideHostsTest : public QObject
{
    Q_OBJECT
private slots:
    void overridesAreLoopbackOnly_data()
    {
        QTest::addColumn<QByteArray>("variable");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("taken");
        QTest::newRow("video, loopback http") << QByteArray("KESTOVAR_SOCIAL_VIDEO_BASE") << "http://127.0.0.1:8080/v" << true;
        QTest::newRow("video, localhost https") << QByteArray("KESTOVAR_SOCIAL_VIDEO_BASE") << "https://localhost:9/v" << true;
        QTest::newRow("video, outside https") << QByteArray("KESTOVAR_SOCIAL_VIDEO_BASE") << "https://videos.example.net" << false;
        QTest::newRow("image, outside https") << QByteArray("KESTOVAR_SOCIAL_IMAGE_BASE") << "https://img.example.net" << false;
        QTest::newRow("connectivity, localhost") << QByteArray("KESTOVAR_CONNECTIVITY_HOST") << "localhost" << true;
        QTest::newRow("connectivity, outside") << QByteArray("KESTOVAR_CONNECTIVITY_HOST") << "probe.example.net" << false;
    }
    void overridesAreLoopbackOnly()
    {
        QFETCH(QByteArray, variable);
        QFETCH(QString, value);
        QFETCH(bool, taken);
        const QByteArray before = qgetenv(variable.constData());
        // Kept apart from the value, because qgetenv gives an empty array both for an unset
        // variable and for one set to nothing.
        const bool wasSet = qEnvironmentVariableIsSet(variable.constData());
        // Picks the reader that belongs to the variable; a name other than the two social ones
        // falls through to the connectivity host.
        const auto read = [&variable] {
            if (variable == "KESTOVAR_SOCIAL_VIDEO_BASE")
                return SocialHosts::videoBase();
            if (variable == "KESTOVAR_SOCIAL_IMAGE_BASE")
                return SocialHosts::imageBase();
            return HomeRules::connectivityHost();
        };
        qunsetenv(variable.constData());
        const QString builtIn = read();
        qputenv(variable.constData(), value.toUtf8());
        const QString shown = read();
        // The environment is restored before the comparison, since a failing QCOMPARE returns at
        // once and would leave the override in place for later tests.
        if (wasSet)
            qputenv(variable.constData(), before);
        else
            qunsetenv(variable.constData());
        QCOMPARE(shown, taken ? value : builtIn);
    }
};

KESTOVAR_TEST(OutsideHostsTest)
#include "outside_hosts_test.moc"
