/*
 * Checks where public downloads go and which paths count as lying in that folder. The root and the
 * folder are process-wide settings, so each case sets its own and cleanup puts both back.
 */
#include "test_registry.h"

#include "platform/storage/public_downloads.h"
#include "platform/storage/standard_folders.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class PublicDownloadsTest : public QObject
{
    Q_OBJECT
private slots:
    void cleanup()
    {
        // Runs after each test function, a failed one included, so no folder under a deleted
        // temporary directory carries over to the next case.
        PublicDownloads::setFolder({});
        StandardFolders::setRoot({});
    }

    // Under a test root the folder is made below it, never in the real Downloads folder.
    void folderFollowsTheTestRoot()
    {
        QTemporaryDir root;
        StandardFolders::setRoot(root.path());
        const QString folder = PublicDownloads::folder();
        QCOMPARE(folder, QDir(root.path()).filePath("downloads/KestovarZudevucoaching"));
        QVERIFY(QDir(folder).exists());
    }

    void holdsOnlyFilesDirectlyInside()
    {
        QTemporaryDir root;
        const QString folder = QDir(root.path()).filePath("public/KestovarZudevucoaching");
        PublicDownloads::setFolder(folder);
        QCOMPARE(PublicDownloads::folder(), folder);
        QVERIFY(PublicDownloads::holds(folder + "/a.pdf"));
        // This path begins with the folder's text but resolves to its parent, so a plain prefix
        // comparison would wrongly accept it.
        QVERIFY(!PublicDownloads::holds(folder + "/../a.pdf"));
        QVERIFY(!PublicDownloads::holds(folder + "/sub/a.pdf"));
        QVERIFY(!PublicDownloads::holds(folder));
        QVERIFY(!PublicDownloads::holds(root.path() + "/a.pdf"));
    }
};

KESTOVAR_TEST(PublicDownloadsTest)
#include "public_downloads_test.moc"
