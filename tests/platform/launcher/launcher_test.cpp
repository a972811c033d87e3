/*
 * Checks which web addresses and local files ExternalOpener hands on and which it refuses. A
 * launcher installed before each test records the URLs instead of opening them, so a test can
 * compare the returned answer with what was really passed on. The output test takes that launcher
 * out again and sets what Qt prints for an address against what the opener prints for the same
 * one.
 */
#include "platform/launcher/external_opener.h"
#include "platform/storage/standard_folders.h"
#include "output_capture.h"
#include "test_registry.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class LauncherTest : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        // One test object serves every data row and init runs before each, so no row sees the URL
        // of an earlier one.
        m_opened.clear();
        ExternalOpener::setLauncher([this](const QUrl &url) {
            m_opened << url;
            return true;
        });
    }
    void cleanup()
    {
        // The launcher holds a pointer to this object, so it is taken out before the object can
        // go.
        ExternalOpener::setLauncher({});
        StandardFolders::setRoot(QString());
    }

    void addresses_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("opened");
        QTest::newRow("https") << "https://kestovar.example/offer?x=1" << true;
        QTest::newRow("http, padded") << "  http://kestovar.example/  " << true;
        QTest::newRow("upper-case scheme") << "HTTPS://kestovar.example" << true;
        QTest::newRow("script") << "javascript:alert(1)" << false;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("custom scheme") << "ms-settings:privacy" << false;
        QTest::newRow("no host") << "https://" << false;
        QTest::newRow("relative") << "/notifications" << false;
        QTest::newRow("empty") << "" << false;
    }
    void addresses()
    {
        QFETCH(QString, address);
        QFETCH(bool, opened);
        QCOMPARE(ExternalOpener::openUrl(address), opened);
        // A refused address must also leave the list empty: the "file" row expects false and 0
        // entries, the "https" row true and 1.
        QCOMPARE(m_opened.size(), opened ? 1 : 0);
    }

    // With no browser to hand the address to, Qt warns with the whole address; the opener keeps the
    // meeting password out of what the process prints.
    void openedAddressNeverReachesTheOutput()
    {
        ExternalOpener::setLauncher({});
        QTemporaryDir empty;
        const QByteArray path = qgetenv("PATH");
        const QByteArray browser = qgetenv("BROWSER");
        // With an empty folder as PATH there is no program to find by name, which provokes the
        // warning and keeps a real browser from starting.
        qputenv("PATH", empty.path().toUtf8());
        qunsetenv("BROWSER");
        qunsetenv("DEFAULT_BROWSER");
        const QUrl address(QStringLiteral("https://meet.example.test/j/8812?pwd=Zq7SecretPw"));
        OutputCapture plain;
        QDesktopServices::openUrl(address);
        const QByteArray unguarded = plain.take();
        OutputCapture guarded;
        const bool opened = ExternalOpener::openUrl(address);
        const QByteArray printed = guarded.take();
        // Restored before the checks, since a failing QVERIFY returns from the function at once.
        qputenv("PATH", path);
        if (!browser.isEmpty())
            qputenv("BROWSER", browser);
        // The capture is real: Qt itself prints the password.
        QVERIFY2(unguarded.contains("Zq7SecretPw"), unguarded.constData());
        QVERIFY(!opened);
        QVERIFY2(!printed.contains("Zq7SecretPw"), printed.constData());
        QVERIFY2(!printed.contains("/j/8812"), printed.constData());
    }

    void localFilesOnlyFromTheAppsFolders()
    {
        QTemporaryDir root;
        QTemporaryDir elsewhere;
        StandardFolders::setRoot(root.path());
        QVERIFY(QDir().mkpath(StandardFolders::documents() + QStringLiteral("/pdf_courses")));
        const QString inside = StandardFolders::documents() + QStringLiteral("/pdf_courses/notes.pdf");
        const QString outside = elsewhere.filePath(QStringLiteral("secret.pdf"));
        // The outside file exists too, so its refusal below can't come from a missing file.
        for (const QString &path : { inside, outside }) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("%PDF");
        }
        const QString link = StandardFolders::documents() + QStringLiteral("/pdf_courses/link.pdf");
        QVERIFY(QFile::link(outside, link));
        // Begins with the app's folder and leaves it through "..", so a check of the path's
        // beginning alone would accept it.
        const QString climbing = StandardFolders::documents() + QStringLiteral("/pdf_courses/../../../")
            + QDir(root.path()).relativeFilePath(outside);

        QVERIFY(ExternalOpener::openLocalFile(inside));
        QVERIFY(!ExternalOpener::openLocalFile(outside));
        QVERIFY(!ExternalOpener::openLocalFile(link));
        QVERIFY(!ExternalOpener::openLocalFile(climbing));
        QVERIFY(!ExternalOpener::openLocalFile(StandardFolders::documents() + QStringLiteral("/missing.pdf")));
        QVERIFY(!ExternalOpener::openLocalFile(StandardFolders::documents())); // a folder
        // Only the first call got through. Its URL has links resolved, which matters where the
        // temporary folder is itself reached through a link.
        QCOMPARE(m_opened, QList<QUrl> { QUrl::fromLocalFile(QFileInfo(inside).canonicalFilePath()) });
    }

private:
    QList<QUrl> m_opened;
};

KESTOVAR_TEST(LauncherTest)
#include "launcher_test.moc"
