// The announcement from the backend reads alike in both layouts: the phone home and the desktop
// dashboard take its words through one rule.

#include "test_registry.h"

#include "app/desktop/shell/dashboard/dashboard_values.h"
#include "app/restapi/replies/server_text.h"

#include <QTest>

class ServerTextTest : public QObject
{
    Q_OBJECT
private slots:
    // Each row holds the raw text and the reading expected from each layout. The two readings
    // differ only in the "blank runs" row.
    void announcementReadsAlikeInBothLayouts_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("desktop");
        QTest::newRow("encoded tags") << "Classes resume at 6 pm. &lt;b&gt;Enrol today&lt;/b&gt;"
                                      << "Classes resume at 6 pm. Enrol today"
                                      << "Classes resume at 6 pm. Enrol today";
        // Decoding has to run twice here: &amp;lt;i&amp;gt; turns into &lt;i&gt;, then into <i>,
        // which is dropped as a tag.
        QTest::newRow("doubly encoded tag") << "&amp;lt;i&amp;gt;New&amp;lt;/i&amp;gt; batch" << "New batch"
                                            << "New batch";
        // The <br> has to leave a blank behind, or "starts" and "5 Jan" would run together.
        QTest::newRow("tags") << "<p>New <strong>batch</strong> starts<br>5 Jan</p>" << "New batch starts 5 Jan"
                              << "New batch starts 5 Jan";
        QTest::newRow("entities") << "Results &amp; keys &ndash; see &quot;Results&quot; &#8377;99"
                                  << QString::fromUtf8("Results & keys \u2013 see \"Results\" \u20B999")
                                  << QString::fromUtf8("Results & keys \u2013 see \"Results\" \u20B999");
        QTest::newRow("an ampersand that is no entity") << "Q&A at 5 &c" << "Q&A at 5 &c" << "Q&A at 5 &c";
        // The phone trims only the ends and keeps the inner line break and double blank; the
        // desktop squeezes every run to one blank. In both, &nbsp; counts as an ordinary blank.
        QTest::newRow("blank runs") << " Fee&nbsp;due \n on  Monday " << "Fee due \n on  Monday"
                                    << "Fee due on Monday";
        QTest::newRow("only markup") << "<p> </p>" << "" << "";
        // An entity the decoder does not know stays as written instead of vanishing.
        QTest::newRow("an unknown entity stays") << "&zwnj;x" << "&zwnj;x" << "&zwnj;x";
    }
    void announcementReadsAlikeInBothLayouts()
    {
        QFETCH(QString, name);
        QTEST(ServerText::removeHtmlTags(name), "phone");
        Announcement announcement;
        announcement.name = name;
        // noticeText takes a whole Announcement, so the raw text travels in its name field.
        QTEST(DesktopDashboard::noticeText(announcement), "desktop");
    }
};

KESTOVAR_TEST(ServerTextTest)
#include "server_text_test.moc"
