/*
 * Checks the two ways of opening a temporary file when something already stands at its name. Each
 * data row plants nothing, a leftover file or one of two kinds of link, then the test opens,
 * writes and reads the file back. An exclusive open starts from an empty file, while a resumable
 * open continues a regular leftover; neither may write through a link.
 */
#include "test_helpers.h"
#include "test_registry.h"

#include "platform/storage/temporary_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

namespace {

// What stands at the path before the file is opened.
enum class Entry { none, leftover, danglingLink, liveLink };

QByteArray contentOf(const QString &path)
{
    // The marker keeps a file that cannot be opened from comparing equal to an empty one.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

} // namespace

Q_DECLARE_METATYPE(Entry)

class TemporaryFileTest : public QObject
{
    Q_OBJECT

    static void entries()
    {
        QTest::addColumn<Entry>("entry");
        QTest::newRow("nothing") << Entry::none;
        QTest::newRow("leftover file") << Entry::leftover;
        QTest::newRow("dangling link") << Entry::danglingLink;
        QTest::newRow("live link") << Entry::liveLink;
    }

    // Puts the entry at path; the link, when one is planted, is handed back.
    static std::unique_ptr<PlantedLink> plant(Entry entry, const QString &path)
    {
        if (entry == Entry::leftover) {
            QFile file(path);
            if (file.open(QIODevice::WriteOnly))
                file.write("partial");
        }
        // Of the two kinds of link, only the dangling one passes true as the second argument.
        if (entry == Entry::danglingLink || entry == Entry::liveLink)
            return std::make_unique<PlantedLink>(path, entry == Entry::danglingLink);
        return nullptr;
    }

private slots:
    void createsANewFileAndNeverFollowsALink_data() { entries(); }
    void createsANewFileAndNeverFollowsALink()
    {
        QFETCH(Entry, entry);
        for (const char *name : { "lesson.mp4.part", "draft.json.tmp" }) {
            // A fresh folder for each name keeps the two rounds from seeing each other's files.
            QTemporaryDir folder;
            const QString path = folder.filePath(QString::fromLatin1(name));
            const auto link = plant(entry, path);
            // Rows without a link pass here. In the link rows a link that could not be made fails
            // at once, as the later checks would otherwise prove nothing.
            QVERIFY(!link || link->isPlanted());

            QFile file(path);
            QString error;
            QVERIFY2(TemporaryFile::createExclusive(file, QIODevice::WriteOnly, &error), qPrintable(error));
            // The 7 bytes of a leftover must be gone, not just overwritten: writing new over
            // partial in place would leave newtial.
            QCOMPARE(file.size(), 0);
            QCOMPARE(file.write("new"), 3);
            file.close();

            QVERIFY(!QFileInfo(path).isSymLink());
            QCOMPARE(contentOf(path), QByteArray("new"));
            // Complements the check on the path itself: what lies at the link's far end must not
            // have been touched either.
            QVERIFY(!link || link->outsideUnchanged());
        }
    }

    void resumesARegularFileAndReplacesALink_data() { entries(); }
    void resumesARegularFileAndReplacesALink()
    {
        QFETCH(Entry, entry);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("setup.exe.part"));
        const auto link = plant(entry, path);

        QFile file(path);
        QString error;
        QVERIFY2(TemporaryFile::openResumable(file, &error), qPrintable(error));
        // Only a regular partial file is kept to be continued.
        QCOMPARE(file.size(), entry == Entry::leftover ? 7 : 0);
        // Writing goes on from the end whatever position the open left. A leftover of 7 bytes
        // grows to 12 with the 5 added here; in the other rows the end is 0.
        QVERIFY(file.seek(file.size()));
        QCOMPARE(file.write("+more"), 5);
        file.close();

        QVERIFY(!QFileInfo(path).isSymLink());
        QCOMPARE(contentOf(path), entry == Entry::leftover ? QByteArray("partial+more") : QByteArray("+more"));
        QVERIFY(!link || link->outsideUnchanged());
    }

    void aFolderAtTheNameIsAnError()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("busy.part"));
        // The folder holds a child, so it cannot be removed as an empty directory to make room for
        // the file. The last check makes sure that the child survived the failed call.
        QVERIFY(QDir().mkpath(path + QStringLiteral("/inside")));
        QFile file(path);
        QString error;
        QVERIFY(!TemporaryFile::createExclusive(file, QIODevice::WriteOnly, &error));
        // The message has to name the file, so that a user or a log reader can tell which one is
        // blocked.
        QVERIFY(error.contains(QStringLiteral("busy.part")));
        QVERIFY(QFileInfo(path + QStringLiteral("/inside")).isDir());
    }
};

KESTOVAR_TEST(TemporaryFileTest)
#include "temporary_file_test.moc"
