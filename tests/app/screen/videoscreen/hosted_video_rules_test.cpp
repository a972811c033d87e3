// The rules of the phone hosted-video screens: tracking, resume, YouTube ids and speeds.

#include "test_registry.h"

#include "app/screen/videoscreen/hosted_video_rules.h"

#include <QTest>

using namespace HostedVideoRules;

class HostedVideoRulesTest : public QObject
{
    Q_OBJECT
private slots:
    // Each accepted form gives the bare id: watch?v=dQw4w9WgXcQ&t=30 loses its &t=30. A link
    // without a usable id gives an empty string and no error.
    void youtubeIds_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("id");
        QTest::newRow("bare id") << "dQw4w9WgXcQ"
                                 << "dQw4w9WgXcQ";
        QTest::newRow("watch") << "https://www.youtube.com/watch?v=dQw4w9WgXcQ&t=30"
                               << "dQw4w9WgXcQ";
        QTest::newRow("mobile watch") << "https://m.youtube.com/watch?v=abcdefghij_"
                                      << "abcdefghij_";
        QTest::newRow("shorts") << "https://youtube.com/shorts/A1b2C3d4E5-"
                                << "A1b2C3d4E5-";
        QTest::newRow("embed") << "https://www.youtube.com/embed/dQw4w9WgXcQ?rel=0"
                               << "dQw4w9WgXcQ";
        QTest::newRow("short link") << "https://youtu.be/dQw4w9WgXcQ?si=x"
                                    << "dQw4w9WgXcQ";
        // Without a scheme QUrl takes youtu.be for part of the path and reports no host, so this
        // form needs handling of its own.
        QTest::newRow("no scheme") << "youtu.be/dQw4w9WgXcQ"
                                   << "dQw4w9WgXcQ";
        // The host ends in youtube.com without being that host or one below it, so comparing the
        // ending alone would accept it.
        QTest::newRow("look-alike host") << "https://notyoutube.com/watch?v=dQw4w9WgXcQ"
                                         << "";
        // The host is right but "abc" has 3 characters where an id has 11.
        QTest::newRow("too short") << "https://youtu.be/abc"
                                   << "";
        QTest::newRow("empty") << ""
                               << "";
    }
    void youtubeIds()
    {
        QFETCH(QString, link);
        QFETCH(QString, id);
        QCOMPARE(youtubeId(link), id);
    }

    // Labels carry no padding zeros: 2.0 becomes "2x" and 1.5 becomes "1.5x", not "1.50x".
    void speedLabels_data()
    {
        QTest::addColumn<double>("speed");
        QTest::addColumn<QString>("label");
        QTest::newRow("0.75") << 0.75 << "0.75x";
        QTest::newRow("1") << 1.0 << "1x";
        QTest::newRow("1.25") << 1.25 << "1.25x";
        QTest::newRow("1.5") << 1.5 << "1.5x";
        QTest::newRow("2") << 2.0 << "2x";
    }
    void speedLabels()
    {
        QFETCH(double, speed);
        QFETCH(QString, label);
        QCOMPARE(speedLabel(speed), label);
    }

    void trackingAndResume()
    {
        QVERIFY(isTracked(5, 3));
        // One missing id is enough to stop tracking, whichever of the two it is.
        QVERIFY(!isTracked(0, 3));
        QVERIFY(!isTracked(5, 0));
        QVERIFY(!isTracked(std::nullopt, std::nullopt)); // a library video without ids
        // The limit itself does not resume; 11 is the first whole second that does.
        QVERIFY(!resumes(10));
        QVERIFY(resumes(11));
        QCOMPARE(storedSpeed(std::nullopt), 1.0);
        QCOMPARE(storedSpeed(1.5), 1.5);
        // A stored speed outside the accepted ones falls back to normal speed, just like a missing
        // one.
        QCOMPARE(storedSpeed(7.0), 1.0);
    }
};

KESTOVAR_TEST(HostedVideoRulesTest)
#include "hosted_video_rules_test.moc"
