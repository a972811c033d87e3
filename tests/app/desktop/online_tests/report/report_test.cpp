/*
 * Generates test analysis reports and reads the finished PDF back with the poppler command line
 * tools, so the checks see what really ends up in the document. Small makers build question
 * records and wrap them as a solution reply; other helpers turn the tools' output into text, a
 * page count or an image count. Two tests skip the PDF and call the service's text helpers
 * directly. The standard folders are moved to a temporary directory before the first test, and the
 * reports are written there.
 */
#include "fake_backend.h"
#include "test_helpers.h"
#include "test_registry.h"

#include "app/desktop/online_tests/report/test_analysis_pdf_service.h"
#include "platform/storage/standard_folders.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A question record as the solution reply carries it.
Json question(const char *subject, const char *chosen, const char *key, bool attend, const char *seconds,
    const std::string &english = "What is 2 + 2?")
{
    // The right option's letter travels in hindi_ans and the student's in user_selected_ans. The
    // time is passed as text, so a test can also send one that is not a number.
    return Json { { "subject_name", subject }, { "question_english", english }, { "option_english_a", "Three" },
        { "option_english_b", "Four" }, { "option_english_c", "Five" }, { "option_english_d", "Six" },
        { "hindi_ans", key }, { "user_selected_ans", chosen }, { "attend", attend }, { "time_taken", seconds } };
}

SolutionModel solutionOf(const Json &questions)
{
    // The records go through fromJson inside a full reply, so the model's own parsing is part of
    // what the tests cover.
    return SolutionModel::fromJson(
        Json { { "status_code", 200 }, { "data", Json { { "all_question_list", questions } } } });
}

QString run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    // Empty output stands for a program that did not start or did not finish within 30 seconds, so
    // the checks on the text then fail. Error output and the exit code are not looked at.
    if (!process.waitForFinished(30000))
        return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Keeps a copy for a look by eye when KESTOVAR_GRAB_DIR is set.
void keep(const QString &path)
{
    const QString folder = grabFolder();
    if (!folder.isEmpty()) {
        // QFile::copy refuses to overwrite, so the copy of an earlier run has to go first.
        QFile::remove(folder + QLatin1Char('/') + QFileInfo(path).fileName());
        QFile::copy(path, folder + QLatin1Char('/') + QFileInfo(path).fileName());
    }
}

QString pdfText(const QString &path)
{
    keep(path);
    // The layout option keeps the cells of a table row on one line, which the check of the heading
    // row relies on. The final dash sends the text to standard output instead of a file.
    return run(QStringLiteral("pdftotext"), { QStringLiteral("-layout"), path, QStringLiteral("-") });
}

int pdfPages(const QString &path)
{
    const QRegularExpression pages(QStringLiteral("Pages:\\s+(\\d+)"));
    // Reads the number from a row such as "Pages:   3". Without a match the captured text is empty
    // and the result is 0.
    return pages.match(run(QStringLiteral("pdfinfo"), { path })).captured(1).toInt();
}

// Images drawn in the body: the image rows of "pdfimages -list" less the logo of every page.
int pdfImageCount(const QString &path)
{
    keep(path);
    const QStringList lines = run(QStringLiteral("pdfimages"), { QStringLiteral("-list"), path })
                                  .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    int images = 0;
    for (const QString &line : lines) {
        // The third column holds the type, as in "1 0 image 400 200". The title row has the word
        // "type" there, the dashed rule has no third column, and a transparency mask is listed as
        // "smask", so none of them count.
        if (line.simplified().section(QLatin1Char(' '), 2, 2) == QLatin1String("image"))
            ++images;
    }
    // With one logo to a page, 14 image rows on 2 pages mean 12 images in the body.
    return images - pdfPages(path);
}

bool hasPoppler()
{
    return !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()
        && !QStandardPaths::findExecutable(QStringLiteral("pdfimages")).isEmpty();
}

} // namespace

class ReportTest : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        // Reports go to the temporary folder, which is thus kept inside a directory that is
        // removed with the test object.
        StandardFolders::setRoot(m_dir.path());
        // A skip raised here in initTestCase skips the tests of the whole class, not just one.
        if (!hasPoppler())
            QSKIP("poppler-utils missing: run scripts/setup-deps");
    }
    // The root is cleared before m_dir is destroyed and deletes its folder.
    void cleanupTestCase() { StandardFolders::setRoot({}); }

    void helpers_data()
    {
        // The kind column chooses the helper to call. For scores the input holds two values, marks
        // and negative mark, parted by a bar.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        // A run of characters that do not fit a file name becomes one hyphen, so the blank and the
        // # together give just one.
        QTest::newRow("slug") << "file"
                              << "Mock Test #1"
                              << "test-analysis-Mock-Test-1-1700000000000.pdf";
        // No character of this title survives, so the user id 42 takes the place of the title.
        QTest::newRow("slug tamil only") << "file" << QStringLiteral("தமிழ் தேர்வு!")
                                         << "test-analysis-42-1700000000000.pdf";
        // Hyphens at either end are dropped, and the colon with its blank becomes a single hyphen.
        QTest::newRow("slug edges") << "file"
                                    << "--Week 3: Quiz--"
                                    << "test-analysis-Week-3-Quiz-1700000000000.pdf";
        // Minutes are not folded into hours: 4500 / 60 gives 75.
        QTest::newRow("time 75 min") << "time"
                                     << "4500"
                                     << "75:00";
        // Rounding has to come before the split into minutes and seconds: 59.5 becomes 60 and then
        // 1:00, where the other order could give 0:60.
        QTest::newRow("time half up") << "time"
                                      << "59.5"
                                      << "1:00";
        QTest::newRow("time small") << "time"
                                    << "7.4"
                                    << "0:07";
        // The text &amp;lt; is escaped twice, so one round of decoding would leave &lt; behind.
        // The two hard blanks and the line break shrink to one blank.
        QTest::newRow("strip tags and entities") << "strip"
                                                 << "<p>A &amp;lt; b&nbsp;&nbsp;<br/>and &quot;c&quot; &#39;d&#39;</p>"
                                                 << "A < b and \"c\" 'd'";
        // Here one apostrophe is escaped three times over: &amp;amp;#039; becomes &amp;#039;, then
        // &#039;, then the sign itself. Decoding must go on that far.
        QTest::newRow("strip padded apostrophe") << "strip"
                                                 << "<p>Ravi&#039;s &amp;#039;book&amp;amp;#039; &gt; 2</p>"
                                                 << "Ravi's 'book' > 2";
        // The negative mark is taken off the marks: 47.5 - 2.25 = 45.25.
        QTest::newRow("score fraction") << "score"
                                        << "47.5|2.25"
                                        << "45.25";
        // The word null counts as no deduction, and a whole score is printed without decimals.
        QTest::newRow("score null negative") << "score"
                                             << "40|null"
                                             << "40";
        // A score that is not whole gets two decimals, so 12.5 is written as 12.50.
        QTest::newRow("score half") << "score"
                                    << "12.5|0"
                                    << "12.50";
        // The score may fall below zero and is not held at 0.
        QTest::newRow("score negative") << "score"
                                        << "0|0.75"
                                        << "-0.75";
        // Without marks the fallback 7, handed to scoreOf in the test body, is used as it is; the
        // negative mark of 1 is not taken off it.
        QTest::newRow("score marks absent") << "score"
                                            << "null|1"
                                            << "7";
    }
    void helpers()
    {
        QFETCH(QString, kind);
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QString actual;
        if (kind == QLatin1String("file")) {
            actual = TestAnalysisPdfService::fileName(input, 42, 1700000000000);
        } else if (kind == QLatin1String("time")) {
            actual = TestAnalysisPdfService::_fmtTime(input.toDouble());
        } else if (kind == QLatin1String("strip")) {
            actual = TestAnalysisPdfService::_stripHtml(input);
        } else {
            MyDetail detail;
            detail.marks = input.section(QLatin1Char('|'), 0, 0);
            detail.negative_mark = input.section(QLatin1Char('|'), 1, 1);
            actual = TestAnalysisPdfService::scoreText(TestAnalysisPdfService::scoreOf(detail, 7));
        }
        QCOMPARE(actual, expected);
    }

    void imageUrlsKeepOrderAndRepeats()
    {
        // Upper case letters, blanks around the equals sign and single quotes must not hide an
        // address. The relative one is left out, and the address repeated in the Tamil text stays
        // in the list, so the result has two equal entries.
        const QString english
            = QStringLiteral("<p><IMG alt=x SRC = 'https://cdn.example/a.png'> and <img src=\"/relative.png\"></p>");
        const QString tamil = QStringLiteral("<img class=\"k\" src=\"https://cdn.example/a.png\">");
        QCOMPARE(TestAnalysisPdfService::_extractImageUrls(english, tamil),
            QStringList({ QStringLiteral("https://cdn.example/a.png"), QStringLiteral("https://cdn.example/a.png") }));
        QVERIFY(TestAnalysisPdfService::_imgRegex().isValid());
        QVERIFY(TestAnalysisPdfService::_tamilRegex().isValid());
    }

    // Two sections: summary, table with levels, focus note, numbering per section, markings.
    void reportValues()
    {
        Json questions = Json::array();
        // Maths: 2 correct of 3 (66.7 %, Average); the first answered in upper case with blanks.
        questions.push_back(question(" Maths ", " B ", "b", true, "30.4"));
        questions.push_back(question("Maths", "b", "b", true, "20"));
        questions.push_back(question("Maths", "c", "b", true, "10"));
        // Reasoning: 0 of 2 (Weak): one skipped by attend false with a choice, one wrong.
        questions.push_back(question("Reasoning", "a", "b", false, "5"));
        // A time that is not a number adds nothing: the total is 30.4 + 20 + 10 + 5 + 15 = 80.4
        // seconds, printed as 1:20.
        questions.push_back(question("Reasoning", "d", "b", true, "abc"));
        // Blank subject goes to Other: 1 of 1 (Strong).
        questions.push_back(question("", "b", "b", true, "15", "<p>Ravi&#039;s &amp;quot;best&amp;quot; score?</p>"));
        MyDetail detail;
        // The score in the report is 3 - 0.5 = 2.50, set against the total of 10 passed to
        // generate.
        detail.marks = QStringLiteral("3");
        detail.negative_mark = QStringLiteral("0.5");
        detail.my_rank = 3;
        detail.total_join_user = 120;
        const QString path = runOrThrow(TestAnalysisPdfService::generate(QStringLiteral("english"),
            solutionOf(questions), QStringLiteral("Asha Raman"), 42, QStringLiteral("Mock Test #1"),
            QStringLiteral("10"), detail, std::nullopt));
        QVERIFY(QFileInfo(path).fileName().startsWith(QStringLiteral("test-analysis-Mock-Test-1-")));
        QCOMPARE(QFileInfo(path).absolutePath(), QFileInfo(StandardFolders::temporary()).absoluteFilePath());
        const QString text = pdfText(path);
        const int pages = pdfPages(path);
        QVERIFY(pages >= 1);
        // Each page must carry its own number and the final page count, which is known only once
        // the whole report has been laid out.
        for (int page = 1; page <= pages; ++page)
            QVERIFY2(text.contains(QStringLiteral("Page %1 of %2").arg(page).arg(pages)), qPrintable(text));
        // Collapses the blanks and line breaks left by the page layout, so that phrases can be
        // found wherever the lines were broken.
        const QString flat = text.simplified();
        // Three answers are right and two wrong, with the skipped one left out, so the overall
        // accuracy is 3 / 5 = 60%. Maths has 2 / 3 = 67% and took 60.4 seconds, printed as 1:00.
        // "Three (your answer)" belongs to the skipped question: its choice is still marked.
        for (const char *expected : { "TEST ANALYSIS REPORT", "Asha Raman", "Mock Test #1", "3 / 120", "2.50 / 10",
                 "60%", "67%", "Total Time", "1:20", "OVERALL SUMMARY", "SECTION-WISE PERFORMANCE", "AVERAGE", "WEAK",
                 "STRONG", "Focus area: Reasoning had your lowest accuracy (0%). Review these solutions first.",
                 "QUESTION-BY-QUESTION ANALYSIS", "Section time: 1:00", "Four (correct answer)", "Five (your answer)",
                 "Three (your answer)", "Time taken: 0:30", "Ravi's \"best\" score?" }) {
            QVERIFY2(flat.contains(QString::fromUtf8(expected)), expected);
        }
        // Section order of first occurrence, numbering anew in each section.
        QVERIFY(flat.indexOf(QLatin1String("Maths")) < flat.indexOf(QLatin1String("Reasoning")));
        // Maths, Reasoning and Other each start again at Q1, and only Maths has a third question.
        QCOMPARE(flat.count(QStringLiteral("Q1 ")), 3);
        QCOMPARE(flat.count(QStringLiteral("Q3 ")), 1);
        QVERIFY(!flat.contains(QLatin1String("&#")));
        // Correctly answered: only the correct marking on its option.
        QCOMPARE(flat.count(QStringLiteral("(your answer)")), 3);
    }

    void emptyListHasHeadingRowOnly()
    {
        // An empty model, no student name and no total marks: the report must still be made, with
        // a dash where the total would stand.
        const QString path = runOrThrow(TestAnalysisPdfService::generate(
            QStringLiteral("english"), SolutionModel(), QString(), 7, QStringLiteral("Empty"), std::nullopt));
        const QString flat = pdfText(path).simplified();
        QVERIFY(flat.contains(QLatin1String("SECTION QS CORRECT WRONG SKIP ACCURACY TIME LEVEL")));
        // All blanks are removed first, because the text tool may put some between the score and
        // the dash.
        QVERIFY(QString(flat).remove(QLatin1Char(' ')).contains(QString::fromUtf8("0/—")));
        QVERIFY(!flat.contains(QLatin1String("Focus area")));
        QVERIFY(!flat.contains(QLatin1String("Section time")));
        QVERIFY(flat.contains(QLatin1String("Page 1 of 1")));
        QCOMPARE(pdfPages(path), 1);
    }

    // Each Tamil question and option text is one image; English texts stay text.
    void tamilTextsBecomeImages()
    {
        Json questions = Json::array();
        for (int i = 0; i < 3; ++i) {
            // The English question is left empty, while options a and b keep the English texts set
            // by the maker. Since all three Tamil options with text become images, the Tamil
            // version must win over English where both exist.
            Json q = question("Tamil", "a", "b", true, "12", "");
            q["question_hindi"] = "இந்தியாவின் தலைநகரம் எது?";
            q["option_hindi_a"] = "சென்னை";
            q["option_hindi_b"] = "புது தில்லி";
            q["option_english_c"] = nullptr;
            q["option_hindi_c"] = "மும்பை";
            q["option_english_d"] = nullptr;
            // Option d has neither an English nor a Tamil text, so it must add no image.
            q["option_hindi_d"] = "";
            questions.push_back(q);
        }
        // This question has no Tamil text at all, so even a Tamil report has to print it in
        // English; the last check looks for it.
        questions.push_back(question("English", "b", "b", true, "12"));
        const QString path = runOrThrow(TestAnalysisPdfService::generate(QStringLiteral("tamil"), solutionOf(questions),
            QStringLiteral("ஆஷா"), 9, QStringLiteral("Tamil Mock"), QStringLiteral("4")));
        // Per Tamil question: the question and options a, b, c (the English "Four" etc. fall back
        // to the Tamil ones only where blank). Plus the logo.
        QCOMPARE(pdfImageCount(path), 3 * 4);
        const QString flat = pdfText(path).simplified();
        QVERIFY(flat.contains(QLatin1String("What is 2 + 2?")));
    }

    // A served image is drawn, a 404 and a host that never answers are left out after the cap, and
    // a huge picture still gives a report.
    void imagesWithinTheCap()
    {
        FakeBackend server;
        server.on("GET", QStringLiteral("/img/ok.png"),
            FakeResponse::text(gradientPng(QSize(400, 200), Qt::red, Qt::blue), 200, "image/png"));
        // At 300 by 9000 the picture is thirty times as tall as it is wide, so it cannot fill the
        // width of a page without running far past its foot.
        server.on("GET", QStringLiteral("/img/huge.png"),
            FakeResponse::text(gradientPng(QSize(300, 9000), Qt::green, Qt::black), 200, "image/png"));
        RawHttpResponder stall;
        stall.setMode(RawHttpResponder::Mode::Stall);
        const auto tag = [](const QString &url) { return QStringLiteral("<img src=\"%1\">").arg(url).toStdString(); };
        Json questions = Json::array();
        Json q = question("Maths", "a", "b", true, "10", "Look: " + tag(server.url(QStringLiteral("img/ok.png"))));
        // The same address stands in both language versions, which sets up the check for one
        // request and two drawings.
        q["question_hindi"] = tag(server.url(QStringLiteral("img/ok.png")));
        // No route is set for this path, so the backend has no picture to give for it.
        q["option_english_a"] = "See " + tag(server.url(QStringLiteral("img/missing.png")));
        q["option_english_b"] = tag(stall.url(QStringLiteral("/slow.png")));
        q["option_english_c"] = tag(server.url(QStringLiteral("img/huge.png")));
        questions.push_back(q);
        QElapsedTimer timer;
        timer.start();
        const QString path
            = runOrThrow(TestAnalysisPdfService::generate(QStringLiteral("english"), solutionOf(questions),
                             QStringLiteral("Asha"), 5, QStringLiteral("Images"), QStringLiteral("1")),
                40000);
        // The stalled host must hold the report up until the cap, so less than 11 seconds would
        // mean that it was not waited for. The limit of 40 seconds given to runOrThrow has to stay
        // well above the cap.
        QVERIFY(timer.elapsed() >= 11000);
        // The same picture in both versions is fetched once and drawn twice; the huge one once.
        QCOMPARE(server.requestsTo(QStringLiteral("/img/ok.png")).size(), 1);
        // Two drawings of ok.png and one of huge.png; the missing and the stalled picture add
        // nothing.
        QCOMPARE(pdfImageCount(path), 2 + 1);
        QVERIFY(pdfPages(path) >= 1);
    }
};

KESTOVAR_TEST(ReportTest)
#include "report_test.moc"
