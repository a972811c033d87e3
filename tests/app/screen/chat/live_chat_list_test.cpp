// The live chat's message list on its own: how readings reach the rows, that rows measure as the
// kit's bubbles do, links and media opened through the app's opener, and the view holding its
// place while rows above it change.

#include "test_helpers.h"
#include "test_registry.h"

#include "app/screen/chat/chat_text.h"
#include "app/screen/chat/live_chat_list.h"
#include "app/screen/profile/account_chat_widgets.h"
#include "platform/launcher/external_opener.h"

#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

namespace {

const QDateTime kStart(QDate(2026, 3, 2), QTime(9, 0));

LiveChatModel::Row row(int n, const QString &sender, const QString &text, const QString &status = "seen")
{
    LiveChatModel::Row result;
    result.message.id = QStringLiteral("m%1").arg(n);
    result.message.type = QStringLiteral("text");
    result.message.text = text;
    result.message.sender = sender;
    result.message.status = status;
    result.message.timestamp = kStart.addSecs(n * 60);
    result.dayLabel = QStringLiteral("2 Mar 2026");
    result.divider = n == 0;
    return result;
}

QList<LiveChatModel::Row> conversation(int count)
{
    QList<LiveChatModel::Row> rows;
    for (int n = 0; n < count; ++n)
        rows << row(n, n % 3 == 0 ? QStringLiteral("admin") : QStringLiteral("user"),
            QStringLiteral("Message %1 about the mock test").arg(n));
    return rows;
}

struct ListWindow {
    QWidget window;
    LiveChatView *view;
    LiveChatModel *model;

    explicit ListWindow(const QSize &size = QSize(800, 600))
    {
        auto *column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        view = new LiveChatView;
        model = new LiveChatModel(view);
        view->setModel(model);
        column->addWidget(view);
        window.resize(size);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }
    int rowHeight(int n) const { return view->visualRect(model->index(n)).height(); }
};

} // namespace

class LiveChatListTest : public QObject
{
    Q_OBJECT
private slots:
    void cleanup() { ExternalOpener::setLauncher({}); }

    // Rows that only grew are inserted; a changed look reports its row; a quiet change reports nothing;
    // a message gone from the middle resets the list.
    void readingsReachTheRows()
    {
        ListWindow w;
        QList<LiveChatModel::Row> rows = conversation(4);
        w.model->setRows(rows);
        QSignalSpy inserted(w.model, &QAbstractItemModel::rowsInserted);
        QSignalSpy changed(w.model, &QAbstractItemModel::dataChanged);
        QSignalSpy reset(w.model, &QAbstractItemModel::modelReset);

        rows << row(4, QStringLiteral("admin"), QStringLiteral("New"));
        w.model->setRows(rows);
        QCOMPARE(inserted.size(), 1);
        QCOMPARE(inserted[0][1].toInt(), 4);
        QCOMPARE(inserted[0][2].toInt(), 4);

        rows[1].message.status = QStringLiteral("sent"); // an own message: its tick changes
        rows[3].message.status = QStringLiteral("sent"); // a staff message: nothing shows it
        w.model->setRows(rows);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed[0][0].toModelIndex().row(), 1);
        QCOMPARE(w.model->rows()[3].message.status, QStringLiteral("sent"));

        rows.removeAt(2);
        w.model->setRows(rows);
        QCOMPARE(reset.size(), 1);
        QCOMPARE(w.model->rowCount(), 4);
        QCOMPARE(inserted.size(), 1);
    }

    // A row is as high as the kit's bubble for the same message, at the list's width less its margins.
    void rowsMeasureAsTheBubbles_data()
    {
        QTest::addColumn<int>("windowWidth");
        QTest::newRow("desktop") << 900;
        QTest::newRow("phone") << 375;
    }
    void rowsMeasureAsTheBubbles()
    {
        QFETCH(int, windowWidth);
        ListWindow w(QSize(windowWidth, 700));
        const QString longText = QStringLiteral(
            "Hi Asha! Please share a screenshot of the payment. The fee details are at www.kestovar.in/fees and the "
            "receipt reaches you by mail within a day, together with the course key.");
        QList<LiveChatModel::Row> rows { row(0, "admin", "Welcome"), row(1, "admin", longText),
            row(2, "user", longText, "delivered"), row(3, "user", "ok"), row(4, "admin", "Last") };
        w.model->setRows(rows);
        QTRY_VERIFY(w.rowHeight(3) > 0);
        const int width = w.view->viewport()->width() - 24;
        for (int n : { 1, 2, 3 }) {
            const bool mine = rows[n].message.mine();
            ChatBubble bubble(mine, new ChatLinkifiedText(rows[n].message.text, chatText(&w.window, mine), Qt::blue),
                QStringLiteral("9:0%1 AM").arg(n), mine ? new ChatStatusIcon(true, Qt::white) : nullptr,
                mine ? QString() : QStringLiteral("Admin"));
            bubble.setParent(&w.window); // the same window, the same widest bubble
            QCOMPARE(w.rowHeight(n), bubble.heightForWidth(width));
        }
    }

    // Links in text and media rows open through the opener, by mouse or by Return on the row.
    void linksAndMediaOpenThroughTheOpener()
    {
        QStringList opened;
        ExternalOpener::setLauncher([&opened](const QUrl &url) {
            opened << url.toString();
            return true;
        });
        ListWindow w;
        QList<LiveChatModel::Row> rows { row(0, "admin", "Your receipt: kestovar.in/r (valid a week)") };
        LiveChatModel::Row video = row(1, "admin", QString());
        video.message.type = QStringLiteral("video");
        video.message.mediaUrl = QStringLiteral("https://videos.kestovar.in/how.mp4");
        rows << video;
        w.model->setRows(rows);
        QTRY_VERIFY(w.rowHeight(1) > 0);

        // Where on the first row the link is, and a point of plain text.
        const QRect first = w.view->visualRect(w.model->index(0));
        QPoint onLink;
        QPoint onText;
        for (int x = first.left(); x < first.right() && onLink.isNull(); ++x)
            for (int y = first.top(); y < first.bottom() && onLink.isNull(); ++y) {
                const auto target = w.view->chatDelegate()->targetAt(w.model->index(0), first, QPoint(x, y));
                if (target.kind == LiveChatDelegate::Target::link)
                    onLink = QPoint(x, y);
            }
        QVERIFY(!onLink.isNull());
        onText = QPoint(first.left() + 16, onLink.y());
        QCOMPARE(
            w.view->chatDelegate()->targetAt(w.model->index(0), first, onText).kind, LiveChatDelegate::Target::none);

        QTest::mouseClick(w.view->viewport(), Qt::LeftButton, {}, onText);
        QCOMPARE(opened, QStringList());
        QTest::mouseClick(w.view->viewport(), Qt::LeftButton, {}, onLink);
        QCOMPARE(opened, QStringList { QStringLiteral("https://kestovar.in/r") });

        w.view->setFocus();
        w.view->setCurrentIndex(w.model->index(1));
        QTest::keyClick(w.view, Qt::Key_Return);
        QCOMPARE(opened.size(), 2);
        QCOMPARE(opened.last(), QStringLiteral("https://videos.kestovar.in/how.mp4"));
    }

    // Scrolled into the middle, the row at the top stays put while rows above it grow, and the list
    // keeps the new heights.
    void topRowStaysWhenRowsAboveChange()
    {
        ListWindow w(QSize(600, 400));
        QList<LiveChatModel::Row> rows = conversation(60);
        w.model->setRows(rows);
        QTRY_VERIFY(w.view->verticalScrollBar()->maximum() > 0);
        w.view->verticalScrollBar()->setValue(w.view->verticalScrollBar()->maximum() / 2);
        const QModelIndex top = w.view->indexAt(QPoint(10, 0));
        QVERIFY(top.row() > 5);
        const int before = w.view->visualRect(top).top();
        const int oldHeight = w.rowHeight(2);

        rows[2].message.text = QString(QStringLiteral("a much longer message that wraps ")).repeated(12);
        w.model->setRows(rows);
        QTRY_VERIFY(w.rowHeight(2) > oldHeight);
        QCOMPARE(w.view->indexAt(QPoint(10, 0)), top);
        QCOMPARE(w.view->visualRect(top).top(), before);
    }
};

KESTOVAR_TEST(LiveChatListTest)

#include "live_chat_list_test.moc"
