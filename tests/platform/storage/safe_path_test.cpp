/*
 * Tests how a name becomes a single path segment and how a path is judged to lie below a root. The
 * segment rows expect control characters to go, dot names and empty names to be replaced, and long
 * names to be cut to a UTF-8 byte limit with the extension kept. The containment rows build a
 * small tree with links on disk, because the answer depends on where links lead and not just on
 * the text of the path.
 */
#include "test_registry.h"

#include "platform/storage/safe_path.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The count is in characters, each taking 3 bytes in UTF-8, so tamil(85) is 255 bytes long.
QString tamil(int count)
{
    return QString(QChar(0x0BA4)).repeated(count);
}

QString ascii(int count)
{
    return QString(count, QLatin1Char('a'));
}

} // namespace

class SafePathTest : public QObject
{
    Q_OBJECT
private slots:
    void segments_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << "Lesson_1.mp4"
                               << "Lesson_1.mp4";
        // The NUL is added as a QChar because a string literal holding it would end there.
        QTest::newRow("NUL dropped") << QString("a") + QChar(0) + "b.pdf"
                                     << "ab.pdf";
        QTest::newRow("tab, DEL and C1 dropped") << QString("a\tb") + QChar(0x7f) + QChar(0x85) + "c"
                                                 << "abc";
        QTest::newRow("no-break space stays") << QString("a") + QChar(0xa0) + "b" << QString("a") + QChar(0xa0) + "b";
        QTest::newRow("dot") << "."
                             << "_";
        QTest::newRow("dot dot") << ".."
                                 << "_";
        QTest::newRow("dots with a letter stay") << "..a"
                                                 << "..a";
        QTest::newRow("empty") << ""
                               << "_";
        QTest::newRow("only control characters") << QString(QChar(1)) << "_";
        QTest::newRow("200 bytes stay") << ascii(200) << ascii(200);
        for (int bytes = 251; bytes <= 255; ++bytes) {
            QTest::newRow(qPrintable(QStringLiteral("%1 bytes").arg(bytes))) << ascii(bytes) << ascii(200);
            // The stem gives way, not the extension: 196 letters plus the 4 bytes of .pdf make
            // exactly 200.
            QTest::newRow(qPrintable(QStringLiteral("%1 bytes with .pdf").arg(bytes)))
                << ascii(bytes - 4) + ".pdf" << ascii(196) + ".pdf";
        }
        // 3 bytes a character: 66 fit (198 bytes), the 67th would pass 200.
        QTest::newRow("Tamil 255 bytes") << tamil(85) << tamil(66);
        // The extension takes 4 of the 200 bytes and leaves 196: 65 characters use 195, and a 66th
        // would need 198.
        QTest::newRow("Tamil with .mp4") << tamil(85) + ".mp4" << tamil(65) + ".mp4";
        // The character after the 199 letters takes 4 bytes, 203 in all, so it goes as a whole.
        // Counting UTF-16 units instead would keep its first half.
        QTest::newRow("surrogate pair not split")
            << ascii(199) + QString(QChar::highSurrogate(0x1F600)) + QChar::lowSurrogate(0x1F600) << ascii(199);
    }
    void segments()
    {
        QFETCH(QString, name);
        QFETCH(QString, expected);
        const QString segment = SafePath::segment(name);
        QCOMPARE(segment, expected);
        QVERIFY(segment.toUtf8().size() <= SafePath::kMaxSegmentBytes);
        // Half a surrogate pair turns into a replacement character in UTF-8, so the round trip
        // gives a different string if the cut went through a pair.
        QCOMPARE(QString::fromUtf8(segment.toUtf8()), segment);
        // The longest suffixes the writers add keep the name within 255 bytes.
        QVERIFY((segment + "_1080p.mp4.meta.json").toUtf8().size() <= 255);
    }

    void fallbackNamesAnEmptySegment()
    {
        // A null name and a name left empty once its characters are dropped both take the given
        // fallback in place of the underscore.
        QCOMPARE(SafePath::segment(QString(), QStringLiteral("Untitled")), QStringLiteral("Untitled"));
        QCOMPARE(SafePath::segment(QString(QChar(0)), QStringLiteral("Untitled")), QStringLiteral("Untitled"));
    }

    void containment_data()
    {
        QTest::addColumn<QString>("relative");
        QTest::addColumn<bool>("inside");
        QTest::newRow("new file below") << "root/a/b/c.pdf" << true;
        QTest::newRow("existing folder") << "root/inside" << true;
        QTest::newRow("root itself") << "root" << false;
        QTest::newRow("root with separator") << "root/" << false;
        // The two steps up cancel a and root, which leaves outside/x.pdf next to the root.
        QTest::newRow("dot dot out") << "root/a/../../outside/x.pdf" << false;
        QTest::newRow("dot dot staying in") << "root/a/../inside/x.pdf" << true;
        // The folder name starts with the root's name, so the comparison has to stop at a
        // separator.
        QTest::newRow("text prefix only") << "root_evil/x.pdf" << false;
        QTest::newRow("linked folder out") << "root/link/x.pdf" << false;
        // The folders a and b do not exist, so the link shows up only when the nearest existing
        // parent is resolved.
        QTest::newRow("linked folder out, deeper new folders") << "root/link/a/b/x.pdf" << false;
        QTest::newRow("linked file out") << "root/inside/file-link" << false;
        QTest::newRow("linked folder in") << "root/inlink/x.pdf" << true;
    }
    void containment()
    {
        QFETCH(QString, relative);
        QFETCH(bool, inside);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString base = dir.path();
        QVERIFY(QDir(base).mkpath("root/inside"));
        QVERIFY(QDir(base).mkpath("outside"));
        QVERIFY(QDir(base).mkpath("root_evil"));
        QVERIFY(QFile::link(base + "/outside", base + "/root/link"));
        QVERIFY(QFile::link(base + "/root/inside", base + "/root/inlink"));
        // The target is never created, so this link dangles. It must still count as leading out,
        // since writing through it would create the file outside the root.
        QVERIFY(QFile::link(base + "/outside/target", base + "/root/inside/file-link"));
        QCOMPARE(SafePath::isInside(base + "/root", base + "/" + relative), inside);
    }

    void linkedRootStillContainsItsChildren()
    {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkpath("real"));
        QVERIFY(QFile::link(dir.path() + "/real", dir.path() + "/root"));
        // The root is itself a link here, so both sides have to be resolved before they are
        // compared; otherwise the path through the real folder would look foreign.
        QVERIFY(SafePath::isInside(dir.path() + "/root", dir.path() + "/real/x.pdf"));
        QVERIFY(SafePath::isInside(dir.path() + "/root", dir.path() + "/root/x.pdf"));
        // An empty root or an empty path contains nothing and is contained in nothing.
        QVERIFY(!SafePath::isInside(QString(), dir.path() + "/root/x.pdf"));
        QVERIFY(!SafePath::isInside(dir.path() + "/root", QString()));
    }
};

KESTOVAR_TEST(SafePathTest)
#include "safe_path_test.moc"
