// The blocks of the analysis report and the paginator that flows them over A4 pages.
#include "app/desktop/online_tests/report/report_canvas.h"
#include "app/desktop/online_tests/report/test_analysis_pdf_service.h"
#include "app/theme/phone_palette.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <cmath>

namespace {

using Row = ReportBlock::Row;

constexpr QRgb kInk = 0x0F172A;
constexpr QRgb kSlate = 0x475569;
constexpr QRgb kMuted = 0x94A3B8;
constexpr QRgb kLine = 0xE2E8F0;
// A runtime constant, unlike its neighbours, because QColor::rgb() cannot be evaluated at compile
// time.
const QRgb kBrand = PhonePalette::brand.rgb();
constexpr QRgb kYellow = 0xFACD12;
constexpr QRgb kGreen = 0x15803D;
constexpr QRgb kRed = 0xB91C1C;

constexpr qreal kHeaderHeight = 54;
constexpr qreal kHeaderGap = 14;
constexpr qreal kFooterHeight = 16;
constexpr qreal kFooterGap = 10;
// Body blocks start at 28 + 54 + 14 = 96 points from the top of the page. paginate() also compares
// against this value to tell whether a page is still empty.
constexpr qreal kBodyTop = TestAnalysisPdfService::marginTop + kHeaderHeight + kHeaderGap;
// The body ends at 841.89 - 36 - 16 - 10 = 779.89 points, which keeps it 10 points clear of the
// footer line.
constexpr qreal kBodyBottom
    = TestAnalysisPdfService::pageHeight - TestAnalysisPdfService::marginBottom - kFooterHeight - kFooterGap;
// The room for blocks on an empty page, 779.89 - 96 = 683.89 points. It decides both whether a
// block may be cut and how far large images are shrunk.
constexpr qreal kFreeHeight = kBodyBottom - kBodyTop;

// Question panel insets: a 3-point status line and 10 points of space at the left.
constexpr qreal kPanelLeft = 13;
constexpr qreal kPanelRight = 10;
// With a content width of 539.28 points this leaves 516.28 for the question number, text and pill.
constexpr qreal kPanelInner = TestAnalysisPdfService::contentWidth - kPanelLeft - kPanelRight;

// The colour constants carry no alpha byte. This QColor constructor ignores alpha and gives an
// opaque colour, so a translucent colour has to be built another way, as headerBand() does with
// fromRgba().
QColor rgb(QRgb value)
{
    return QColor(value);
}

struct StatusLook {
    QColor color;
    QColor pill;
    QString word;
};

// Maps a status word to its line colour, pill fill and caption. A word other than "correct" or
// "wrong" takes the skipped look, matching how renderDocument() counts it.
StatusLook statusLook(const QString &status)
{
    if (status == QLatin1String("correct"))
        return { rgb(kGreen), rgb(0xDCFCE7), QStringLiteral("CORRECT") };
    if (status == QLatin1String("wrong"))
        return { rgb(kRed), rgb(0xFEE2E2), QStringLiteral("WRONG") };
    return { rgb(kSlate), rgb(0xF1F5F9), QStringLiteral("SKIPPED") };
}

// A small rounded box with bold capitals.
qreal pillWidth(const QString &text, qreal size)
{
    // The extra 12 points give 6 of padding on both sides of the word. The font must stay the same
    // as in drawPill(), or the box no longer fits its text.
    return ReportCanvas::textWidth(text, ReportCanvas::font(size, true)) + 12;
}

void drawPill(
    ReportCanvas &canvas, const QRectF &box, const QString &text, qreal size, const QColor &color, const QColor &fill)
{
    canvas.box(box, fill, 4);
    canvas.text(box, Qt::AlignCenter, text, ReportCanvas::font(size, true), color);
}

// An image row; images taller than a page are drawn smaller so they always fit.
Row imageRow(const QImage &image, qreal width, qreal leftPad, qreal topPad, qreal maxHeight)
{
    qreal drawnWidth = width;
    // The height follows from the aspect ratio. The lower bound of 1 avoids a division by zero for
    // a null image, which then yields a row of just the top padding.
    qreal drawnHeight = image.height() * width / qMax(1, image.width());
    // Width and height shrink by one factor to keep the proportions. For example, a 200 × 800
    // image at width 200 with topPad 4 and maxHeight 659.89 gets the factor 655.89 / 800 ≈ 0.82,
    // so it is drawn about 164 × 655.89 and the row is 659.89 high. The lower bound of 0.05 keeps
    // the factor positive when the padding uses up the room.
    if (drawnHeight + topPad > maxHeight && drawnHeight > 0) {
        const qreal shrink = qMax<qreal>(0.05, (maxHeight - topPad) / drawnHeight);
        drawnWidth *= shrink;
        drawnHeight *= shrink;
    }
    // The closure runs long after this function has returned, so it holds the image and sizes by
    // value. QImage shares its pixels, which keeps that copy cheap.
    return Row { drawnHeight + topPad,
        [image, leftPad, topPad, drawnWidth, drawnHeight](ReportCanvas &canvas, qreal x, qreal y, qreal) {
            canvas.image(QRectF(x + leftPad, y + topPad, drawnWidth, drawnHeight), image);
        } };
}

void headerBand(ReportCanvas &canvas, const QImage &logo, const QString &date)
{
    const QRectF band(TestAnalysisPdfService::marginSide, TestAnalysisPdfService::marginTop,
        TestAnalysisPdfService::contentWidth, kHeaderHeight);
    // The gradient and fillRect() go straight to the painter, which works in device units, so
    // points are multiplied by kScale here. The canvas calls below take points.
    QLinearGradient gradient(band.topLeft() * ReportCanvas::kScale, band.topRight() * ReportCanvas::kScale);
    gradient.setColorAt(0, rgb(0x17235F));
    gradient.setColorAt(1, rgb(kBrand));
    canvas.painter().fillRect(
        QRectF(band.topLeft() * ReportCanvas::kScale, band.size() * ReportCanvas::kScale), gradient);
    canvas.fill(QRectF(band.left(), band.bottom() - 3, band.width(), 3), rgb(kYellow));
    // Centred on the part of the band above the 3-point yellow strip: 28 + 51 / 2 = 53.5. The logo
    // box and text lines are placed relative to this value.
    const qreal centre = band.top() + (kHeaderHeight - 3) / 2;
    const QRectF logoBox(band.left() + 12, centre - 19, 38, 38);
    canvas.box(logoBox, Qt::white, 6);
    if (!logo.isNull()) {
        // Scales in floating point to fit 30 × 30 points with the aspect ratio kept. A 60 × 30
        // logo becomes 30 × 15 and is then centred in its 38-point box.
        const QSizeF fitted = QSizeF(logo.size()).scaled(QSizeF(30, 30), Qt::KeepAspectRatio);
        canvas.image(QRectF(logoBox.center() - QPointF(fitted.width() / 2, fitted.height() / 2), fitted), logo);
    } else {
        // With no logo image, a letter fills the white box so that the band keeps its layout.
        canvas.text(logoBox, Qt::AlignCenter, QStringLiteral("K"), ReportCanvas::font(18, true), rgb(kBrand));
    }
    const qreal textLeft = logoBox.right() + 10;
    canvas.text(QRectF(textLeft, centre - 17, 300, 18), Qt::AlignLeft | Qt::AlignVCenter,
        QStringLiteral("Kestovar Training Academy"), ReportCanvas::font(13, true), Qt::white);
    QColor faint(Qt::white);
    faint.setAlphaF(0.8);
    canvas.text(QRectF(textLeft, centre + 2, 300, 14), Qt::AlignLeft | Qt::AlignVCenter,
        QStringLiteral("TEST ANALYSIS REPORT"), ReportCanvas::font(8, false), faint);
    const qreal right = band.right() - 12;
    // The value is read as alpha, red, green, blue: 0xBB is 187 of 255, a white of about 73%
    // opacity. Passing it through rgb() would lose the transparency.
    canvas.text(QRectF(right - 160, centre - 14, 160, 12), Qt::AlignRight | Qt::AlignVCenter,
        QStringLiteral("Generated"), ReportCanvas::font(8, false), QColor::fromRgba(0xBBFFFFFF));
    canvas.text(QRectF(right - 160, centre, 160, 14), Qt::AlignRight | Qt::AlignVCenter, date,
        ReportCanvas::font(9, true), Qt::white);
}

// Draws the rule and the two texts below the body area. The total in "Page 1 of 4" means that
// pagination has to be finished before the first page is painted.
void footer(ReportCanvas &canvas, int page, int pages)
{
    const qreal top = TestAnalysisPdfService::pageHeight - TestAnalysisPdfService::marginBottom - kFooterHeight;
    const qreal left = TestAnalysisPdfService::marginSide;
    const qreal width = TestAnalysisPdfService::contentWidth;
    canvas.line(QPointF(left, top + 0.5), QPointF(left + width, top + 0.5), rgb(kLine), 1);
    const QFont font = ReportCanvas::font(8, false);
    canvas.text(QRectF(left, top + 4, width, 12), Qt::AlignLeft | Qt::AlignVCenter,
        QStringLiteral("Kestovar Training Academy"), font, rgb(kMuted));
    canvas.text(QRectF(left, top + 4, width, 12), Qt::AlignRight | Qt::AlignVCenter,
        QStringLiteral("Page %1 of %2").arg(page).arg(pages), font, rgb(kMuted));
}

// A run of rows of one block on one page, from firstRow up to but not including endRow. The
// pointer refers into the list given to paginate(), so that list must outlive the placements and
// must not be changed meanwhile. The height includes the block's padding when the block was cut,
// since its frame is drawn around this run.
struct Placement {
    const ReportBlock *block;
    int firstRow;
    int endRow;
    qreal y;
    qreal height;
};

// Flows the blocks over pages: a block goes whole onto the page where it fits, else onto a new
// page; only a block taller than a whole page is cut, between its rows.
QList<QList<Placement>> paginate(const QList<ReportBlock> &blocks)
{
    // Starting with one empty page keeps pages.last() valid from the first block on, and an empty
    // block list still gives one page.
    QList<QList<Placement>> pages(1);
    qreal y = kBodyTop;
    auto newPage = [&] {
        pages.append(QList<Placement>());
        y = kBodyTop;
    };
    for (const ReportBlock &block : blocks) {
        const qreal height = block.height();
        // Moves on when the block would cross the bottom but fits on an empty page. The check
        // against kBodyTop prevents a blank page when nothing has been placed yet. A block taller
        // than a page does not move here: it starts in the space that is left and is cut below.
        if (y + height > kBodyBottom && y > kBodyTop && height <= kFreeHeight)
            newPage();
        // A block without rows has to be placed here, because the row loop below would never run
        // for it and its frame would be lost.
        if (height <= kFreeHeight || block.rows.isEmpty()) {
            pages.last().append({ &block, 0, int(block.rows.size()), y, height });
            // The gap is not part of the fit test. It may carry y past the bottom, in which case
            // the next block simply opens a new page.
            y += height + block.gapAfter;
            continue;
        }
        int row = 0;
        while (row < block.rows.size()) {
            // Both paddings are charged to every slice, because the frame is painted again around
            // the rows on each page.
            qreal used = block.padTop + block.padBottom;
            int end = row;
            // Takes as many rows as fit. The first row is let through without the fit test so that
            // a row taller than a page still gets placed and the outer loop always moves forward.
            // With y = 700, padding 20 and rows of 18 and 60, the first row ends at 738, the
            // second would end at 798 > 779.89, and the slice closes after one row.
            while (end < block.rows.size() && (end == row || y + used + block.rows[end].height <= kBodyBottom)) {
                // The exception to letting the first row through: when the page already holds
                // something, the row waits for a fresh page instead of overflowing this one.
                if (end == row && y > kBodyTop && y + used + block.rows[end].height > kBodyBottom)
                    break;
                used += block.rows[end].height;
                ++end;
            }
            // No row fitted below the earlier content. After newPage() y equals kBodyTop, so the
            // break above cannot fire again and this happens at most once in a row.
            if (end == row) {
                newPage();
                continue;
            }
            pages.last().append({ &block, row, end, y, used });
            row = end;
            // Rows that are left continue at the top of a new page. The gap after the block is
            // added just once, behind its last slice.
            if (row < block.rows.size())
                newPage();
            else
                y += used + block.gapAfter;
        }
    }
    return pages;
}

void paintPlacement(ReportCanvas &canvas, const Placement &placement)
{
    const ReportBlock &block = *placement.block;
    const qreal x = TestAnalysisPdfService::marginSide;
    const qreal width = TestAnalysisPdfService::contentWidth;
    // The frame goes first because it fills the box with its background, and the rows are then
    // painted over it.
    if (block.frame)
        block.frame(canvas, QRectF(x, placement.y, width, placement.height));
    // Walks down by the same row heights that paginate() added up. A row that paints higher than
    // its declared height would run into the next one.
    qreal y = placement.y + block.padTop;
    for (int i = placement.firstRow; i < placement.endRow; ++i) {
        block.rows[i].paint(canvas, x, y, width);
        y += block.rows[i].height;
    }
}

} // namespace

ReportBlock TestAnalysisPdfService::_metaStrip(
    const QString &student, const QString &title, std::optional<qint64> rank, std::optional<qint64> participants)
{
    // The rank reads "5 / 120" when both numbers are known, "5" without participants and a dash
    // without a rank. Participants alone are not shown.
    QString rankText = QStringLiteral("—");
    if (rank) {
        rankText = QString::number(*rank);
        if (participants)
            rankText += QStringLiteral(" / ") + QString::number(*participants);
    }
    const QList<QPair<QString, QString>> items {
        { QStringLiteral("STUDENT"), student.isEmpty() ? QStringLiteral("—") : student },
        { QStringLiteral("TEST"), title.isEmpty() ? QStringLiteral("—") : title }, { QStringLiteral("RANK"), rankText }
    };
    ReportBlock block;
    block.gapAfter = 14;
    // Items are captured by value, since the strip is painted after this function's parameters are
    // gone.
    block.rows.append(Row { 46, [items](ReportCanvas &canvas, qreal x, qreal y, qreal width) {
                               canvas.box(QRectF(x, y, width, 46), rgb(0xF8FAFC), 6, rgb(kLine), 1);
                               const QFont labelFont = ReportCanvas::font(7, false, 0.4);
                               const QFont valueFont = ReportCanvas::font(11, true);
                               const qreal inner = width - 24;
                               const qreal third = inner / 3;
                               for (int i = 0; i < items.size(); ++i) {
                                   // An item is as wide as the longer of its label and value, up
                                   // to a third less 8 points: 515.28 / 3 - 8 = 163.76. The first
                                   // item sits at the left edge, the second is centred and the
                                   // third ends at the right edge, while label and value share a
                                   // left edge within their item.
                                   const qreal itemWidth = qMin(third - 8,
                                       qMax(ReportCanvas::textWidth(items[i].first, labelFont),
                                           ReportCanvas::textWidth(items[i].second, valueFont)));
                                   qreal left = x + 12;
                                   if (i == 1)
                                       left = x + 12 + (inner - itemWidth) / 2;
                                   else if (i == 2)
                                       left = x + 12 + inner - itemWidth;
                                   canvas.text(QRectF(left, y + 9, itemWidth, 10), Qt::AlignLeft | Qt::AlignVCenter,
                                       items[i].first, labelFont, rgb(kMuted));
                                   // Font metrics taken on the measure device answer in device
                                   // units, so the width in points is scaled before eliding. This
                                   // runs while painting, so the measure device must still be set
                                   // then.
                                   const QString value = QFontMetricsF(valueFont, ReportCanvas::measureDevice())
                                                             .elidedText(items[i].second, Qt::ElideRight,
                                                                 itemWidth * ReportCanvas::kScale);
                                   canvas.text(QRectF(left, y + 21, itemWidth + 1, 16),
                                       Qt::AlignLeft | Qt::AlignVCenter, value, valueFont, rgb(kInk));
                               }
                           } });
    return block;
}

ReportBlock TestAnalysisPdfService::_sectionTitle(const QString &text)
{
    ReportBlock block;
    block.gapAfter = 8;
    const QString upper = text.toUpper();
    block.rows.append(Row { 16, [upper](ReportCanvas &canvas, qreal x, qreal y, qreal width) {
                               canvas.box(QRectF(x, y + 1, 4, 14), rgb(kYellow), 1);
                               canvas.text(QRectF(x + 10, y, width - 10, 16), Qt::AlignLeft | Qt::AlignVCenter, upper,
                                   ReportCanvas::font(12, true, 0.4), rgb(kBrand));
                           } });
    return block;
}

ReportBlock TestAnalysisPdfService::_summaryCards(int accuracy, int correct, const QString &scoreText, int skipped,
    const std::optional<QString> &totalMarks, int totalQuestions, const QString &totalTime, int wrong)
{
    struct Card {
        QString label;
        QString value;
        QRgb color;
    };
    // The first row has three cards and the second four. Unknown total marks appear as a dash, for
    // example "12 / —".
    const QList<Card> first { { QStringLiteral("Score"),
                                  scoreText + QStringLiteral(" / ") + (totalMarks ? *totalMarks : QStringLiteral("—")),
                                  kBrand },
        { QStringLiteral("Accuracy"), QString::number(accuracy) + QStringLiteral("%"), 0x7C3AED },
        { QStringLiteral("Total Time"), totalTime, kInk } };
    const QList<Card> second { { QStringLiteral("Correct"), QString::number(correct), kGreen },
        { QStringLiteral("Incorrect"), QString::number(wrong), kRed },
        { QStringLiteral("Skipped"), QString::number(skipped), kSlate },
        { QStringLiteral("Total Qs"), QString::number(totalQuestions), kInk } };
    // The space below the cards belongs to the row's height but is left unpainted. The two rows
    // take 58 + 50 = 108 points and form one block, so they stay on the same page.
    auto row = [](const QList<Card> &cards, qreal gapBelow) {
        return Row { 50 + gapBelow, [cards](ReportCanvas &canvas, qreal x, qreal y, qreal width) {
                        const qreal gap = 8;
                        // Cards share what remains after the gaps: three cards get (539.28 - 16) /
                        // 3 ≈ 174.4 points, four get (539.28 - 24) / 4 ≈ 128.8.
                        const qreal cardWidth = (width - gap * (cards.size() - 1)) / cards.size();
                        for (int i = 0; i < cards.size(); ++i) {
                            const QRectF box(x + i * (cardWidth + gap), y, cardWidth, 50);
                            canvas.box(box, Qt::white, 6, rgb(kLine), 1);
                            canvas.text(QRectF(box.left() + 4, box.top() + 8, box.width() - 8, 20), Qt::AlignCenter,
                                cards[i].value, ReportCanvas::font(16, true), rgb(cards[i].color));
                            canvas.text(QRectF(box.left() + 4, box.top() + 30, box.width() - 8, 12), Qt::AlignCenter,
                                cards[i].label, ReportCanvas::font(8, false), rgb(kSlate));
                        }
                    } };
    };
    ReportBlock block;
    block.gapAfter = 14;
    block.rows.append(row(first, 8));
    block.rows.append(row(second, 0));
    return block;
}

QList<ReportBlock> TestAnalysisPdfService::_sectionTable(
    const QStringList &names, const QHash<QString, SectionStats> &stats)
{
    // Relative column widths, one per title below. The sum beside it repeats them by hand and must
    // change with them, or the columns no longer fill the table. At present they add up to 12, so
    // the section column takes 3 / 12 of 539.28 = 134.82 points.
    static const qreal weights[] = { 3, 1, 1.3, 1.2, 1, 1.5, 1.3, 1.7 };
    constexpr qreal weightSum = 3 + 1 + 1.3 + 1.2 + 1 + 1.5 + 1.3 + 1.7;
    auto columns = [](qreal x, qreal width) {
        QList<QPair<qreal, qreal>> spans;
        for (const qreal weight : weights) {
            const qreal w = width * weight / weightSum;
            spans.append({ x, w });
            x += w;
        }
        return spans;
    };
    // The heading and the sections become separate blocks, so a long table can break between any
    // two rows. Their gap stays at zero to make them join up as one table. The heading is painted
    // once and does not return on a following page.
    QList<ReportBlock> blocks;
    ReportBlock heading;
    heading.rows.append(
        Row { 20, [columns](ReportCanvas &canvas, qreal x, qreal y, qreal width) {
                 canvas.fill(QRectF(x, y, width, 20), rgb(kBrand));
                 static const char *const titles[]
                     = { "SECTION", "QS", "CORRECT", "WRONG", "SKIP", "ACCURACY", "TIME", "LEVEL" };
                 const auto spans = columns(x, width);
                 const QFont font = ReportCanvas::font(7.5, true);
                 for (int i = 0; i < 8; ++i) {
                     const QRectF cell(spans[i].first + 6, y, spans[i].second - 12, 20);
                     canvas.text(cell, (i == 0 ? Qt::AlignLeft : Qt::AlignHCenter) | Qt::AlignVCenter,
                         QString::fromLatin1(titles[i]), font, Qt::white);
                     if (i > 0)
                         canvas.line(QPointF(spans[i].first, y), QPointF(spans[i].first, y + 20), rgb(kLine), 0.5);
                 }
             } });
    blocks.append(heading);
    for (int index = 0; index < names.size(); ++index) {
        const QString name = names[index];
        // Copied because the paint closure keeps it. A name without an entry gives zero counts,
        // which the next line turns into 0% without dividing.
        const SectionStats s = stats.value(name);
        // Skipped questions count here, unlike in the accuracy card. With 6 correct, 2 wrong and 2
        // skipped, the table shows 60% and the card 75%.
        const double percent = s.total() < 1 ? 0 : double(s.correct) / s.total() * 100;
        const qreal nameWidth = contentWidth * weights[0] / weightSum - 12;
        // The name is laid out now because a wrapped name sets the row height, which paging needs
        // before painting. The closure shares the finished paragraph and reuses it. The width must
        // match the first column less 6 points on both sides.
        auto paragraph = std::make_shared<ReportParagraph>(
            QList<ReportParagraph::Run> { { name, ReportCanvas::font(9, true), rgb(kInk) } }, nameWidth);
        // At least 22 points, or the text with 5 points above and below it.
        const qreal height = qMax<qreal>(22, paragraph->height() + 10);
        const QColor fill = index % 2 == 0 ? QColor(Qt::white) : rgb(0xF8FAFC);
        const QString level = levelOf(percent);
        ReportBlock row;
        row.rows.append(
            Row { height, [=](ReportCanvas &canvas, qreal x, qreal y, qreal width) {
                     canvas.fill(QRectF(x, y, width, height), fill);
                     canvas.line(QPointF(x, y), QPointF(x + width, y), rgb(kLine), 0.5);
                     const auto spans = columns(x, width);
                     paragraph->draw(canvas, spans[0].first + 6, y + (height - paragraph->height()) / 2);
                     struct Cell {
                         QString text;
                         bool bold;
                         QRgb color;
                     };
                     const Cell cells[] = { { QString::number(s.total()), false, kSlate },
                         { QString::number(s.correct), true, kGreen }, { QString::number(s.wrong), true, kRed },
                         { QString::number(s.skipped), false, kSlate },
                         { QString::number(roundHalfAway(percent)) + QStringLiteral("%"), true, kInk },
                         { _fmtTime(s.time), false, kSlate } };
                     // Column 0 is the name drawn above, so column i reads cells[i - 1]. The array
                     // covers columns 1 to 6, and column 7 must leave this path because it has no
                     // cell and shows the level pill.
                     for (int i = 1; i < 8; ++i) {
                         canvas.line(QPointF(spans[i].first, y), QPointF(spans[i].first, y + height), rgb(kLine), 0.5);
                         const QRectF cell(spans[i].first, y, spans[i].second, height);
                         if (i < 7) {
                             canvas.text(cell, Qt::AlignCenter, cells[i - 1].text,
                                 ReportCanvas::font(9, cells[i - 1].bold), rgb(cells[i - 1].color));
                             continue;
                         }
                         // Green is the starting choice and stays for a level other than "Average"
                         // or "Weak". The strings must match what levelOf() returns.
                         QColor color = rgb(kGreen), back = rgb(0xDCFCE7);
                         if (level == QLatin1String("Average")) {
                             color = rgb(0x9A6B00);
                             back = rgb(0xFEF3C7);
                         } else if (level == QLatin1String("Weak")) {
                             color = rgb(kRed);
                             back = rgb(0xFEE2E2);
                         }
                         const QString word = level.toUpper();
                         const qreal w = pillWidth(word, 7);
                         drawPill(canvas, QRectF(cell.center().x() - w / 2, cell.center().y() - 6, w, 12), word, 7,
                             color, back);
                     }
                 } });
        // Just the last row carries the space below the table, since a gap on an earlier one would
        // split it.
        if (index == names.size() - 1)
            row.gapAfter = 12;
        blocks.append(row);
    }
    // Without sections the heading is also the last block, so it takes over the gap.
    if (names.isEmpty())
        blocks.first().gapAfter = 12;
    return blocks;
}

ReportBlock TestAnalysisPdfService::_focusNote(const QString &section, int percent)
{
    const qreal inner = contentWidth - 24;
    auto paragraph = std::make_shared<ReportParagraph>(
        QList<ReportParagraph::Run> { { QStringLiteral("Focus area: "), ReportCanvas::font(9, true), rgb(kRed) },
            { section + QStringLiteral(" had your lowest accuracy (") + QString::number(percent)
                    + QStringLiteral("%). Review these solutions first."),
                ReportCanvas::font(9, false), rgb(kSlate) } },
        inner);
    // 10 points of padding above and below the text. At the sides, the inner width already leaves
    // 12 on both.
    const qreal height = paragraph->height() + 20;
    ReportBlock block;
    block.gapAfter = 14;
    block.rows.append(Row { height, [paragraph, height](ReportCanvas &canvas, qreal x, qreal y, qreal width) {
                               canvas.box(QRectF(x, y, width, height), rgb(0xFEE2E2), 6);
                               paragraph->draw(canvas, x + 12, y + 10);
                           } });
    return block;
}

QList<ReportBlock::Row> TestAnalysisPdfService::_imageWidgets(
    const QStringList &urls, const QHash<QString, QImage> &urlImages, qreal maxHeight, qreal leftPad)
{
    QList<Row> rows;
    for (const QString &url : urls) {
        // A URL without an image is passed over and leaves no empty space. The others keep their
        // order and become rows of their own, so a page break may fall between two pictures.
        const auto found = urlImages.constFind(url);
        if (found == urlImages.cend())
            continue;
        rows.append(imageRow(*found, 200, leftPad, 4, maxHeight));
    }
    return rows;
}

// Builds one framed panel whose rows are the question line, its images, the options with theirs,
// and the time. The rows are laid out here and painted later, which lets paginate() cut a panel
// taller than a page between them.
ReportBlock TestAnalysisPdfService::_questionBlock(
    int number, int position, const ReportInputs &inputs, const QString &status, double time, qreal freeHeight)
{
    const AllQuestionList &q = inputs.questions.at(position);
    const StatusLook look = statusLook(status);
    // Leaves room for the panel's 20 points of padding plus 4 to spare, so an image row shrunk to
    // this limit fits on an empty page: 659.89 + 20 = 679.89, below 683.89.
    const qreal maxImage = freeHeight - 24;
    ReportBlock block;
    block.padTop = 10;
    block.padBottom = 10;
    block.gapAfter = 8;
    const QColor statusColor = look.color;
    block.frame = [statusColor](ReportCanvas &canvas, const QRectF &box) {
        canvas.box(box, Qt::white, 0, rgb(kLine), 1);
        canvas.fill(QRectF(box.left(), box.top(), 3, box.height()), statusColor);
    };

    // The first line: number, text (or the room for its image), status pill.
    const qreal pillW = pillWidth(look.word, 7);
    // The line is shared by 26 points for the number, the text, a gap of 8 and the pill, so
    // wrapped text cannot run under the pill.
    const qreal textWidth = kPanelInner - 26 - pillW - 8;
    const auto questionImage = inputs.questionImages.constFind(position);
    const bool hasQuestionImage = questionImage != inputs.questionImages.cend();
    std::shared_ptr<ReportParagraph> paragraph;
    qreal firstHeight = 14;
    // A ready-made image of the question, looked up by list position, takes the place of the text.
    // The paragraph then stays null, and the closure below tests for that.
    if (!hasQuestionImage) {
        const QString text = _stripHtml(_pickLang(q.question_english, q.question_hindi, inputs.language));
        paragraph = std::make_shared<ReportParagraph>(
            QList<ReportParagraph::Run> { { text, ReportCanvas::font(10, true), rgb(kInk) } }, textWidth);
        firstHeight = qMax(firstHeight, paragraph->height());
    }
    const QString numberText = QStringLiteral("Q%1").arg(number);
    block.rows.append(Row {
        firstHeight + 4, [=, word = look.word, pill = look.pill](ReportCanvas &canvas, qreal x, qreal y, qreal) {
            canvas.text(QRectF(x + kPanelLeft, y, 26, 14), Qt::AlignLeft | Qt::AlignVCenter, numberText,
                ReportCanvas::font(9, true), rgb(kMuted));
            if (paragraph)
                paragraph->draw(canvas, x + kPanelLeft + 26, y);
            drawPill(canvas, QRectF(x + kPanelLeft + kPanelInner - pillW, y, pillW, 14), word, 7, statusColor, pill);
        } });
    if (hasQuestionImage)
        block.rows.append(imageRow(*questionImage, 513, kPanelLeft, 2, maxImage));
    // Pictures referenced in the question's markup follow even when its text was drawn as an
    // image. The indent of 18 sets them in from the question's left edge.
    for (Row &row : _imageWidgets(
             _extractImageUrls(q.question_english, q.question_hindi), inputs.urlImages, maxImage, kPanelLeft + 18))
        block.rows.append(row);

    // The options.
    const QString correct = q.hindi_ans.value_or(QString()).trimmed().toLower();
    const QString chosen = q.user_selected_ans.value_or(QString()).trimmed().toLower();
    // The option arrays run parallel to the letters below: index 0 is "a" in all of them, so their
    // order must stay the same.
    const std::optional<QString> english[]
        = { q.option_english_a, q.option_english_b, q.option_english_c, q.option_english_d };
    const std::optional<QString> tamil[] = { q.option_hindi_a, q.option_hindi_b, q.option_hindi_c, q.option_hindi_d };
    static const QString letters[]
        = { QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d") };
    const QMap<QString, QImage> optionImages = inputs.optionImages.value(position);
    for (int o = 0; o < 4; ++o) {
        const QString text = _stripHtml(_pickLang(english[o], tamil[o], inputs.language));
        const QStringList urls = _extractImageUrls(english[o], tamil[o]);
        // An option with neither text nor pictures is left out, but the others keep their letters:
        // with "b" blank the panel shows A, C and D.
        if (text.isEmpty() && urls.isEmpty())
            continue;
        QColor color = rgb(kSlate);
        bool bold = false;
        QString suffix;
        // The right answer is tested first, so a correct choice is marked once, as the correct
        // answer. With "b" right and "c" chosen, B turns green and C red; with "b" chosen, just B
        // is marked.
        if (letters[o] == correct) {
            color = rgb(kGreen);
            bold = true;
            suffix = QStringLiteral("  (correct answer)");
        } else if (letters[o] == chosen) {
            color = rgb(kRed);
            bold = true;
            suffix = QStringLiteral("  (your answer)");
        }
        const QString letter = letters[o].toUpper() + QStringLiteral(".");
        const qreal rowLeft = kPanelLeft + 18;
        const auto image = optionImages.constFind(letters[o]);
        if (image != optionImages.cend()) {
            const QImage picture = *image;
            Row row = imageRow(picture, 480, rowLeft + 13, 4, maxImage);
            // The image painter is saved before row.paint is replaced, and the new closure holds
            // its own copy. Calling row.paint from inside would not reach the image painter any
            // more.
            auto paintImage = row.paint;
            row.paint = [=](ReportCanvas &canvas, qreal x, qreal y, qreal width) {
                canvas.text(QRectF(x + rowLeft, y + 4, 13, 13), Qt::AlignLeft | Qt::AlignTop, letter,
                    ReportCanvas::font(9, bold), color);
                paintImage(canvas, x, y, width);
            };
            block.rows.append(row);
        } else {
            // An option made of pictures alone still shows its mark. The suffix starts with two
            // spaces to set it off from the text, and these are trimmed when it stands by itself.
            const QString shown = text.isEmpty() ? suffix.trimmed() : text + suffix;
            auto optionText = std::make_shared<ReportParagraph>(
                QList<ReportParagraph::Run> { { shown, ReportCanvas::font(9, bold), color } }, kPanelInner - 18 - 13);
            // At least as high as the 13-point letter, plus the 4 points left free above both
            // letter and text.
            const qreal height = qMax<qreal>(13, optionText->height()) + 4;
            block.rows.append(Row { height, [=](ReportCanvas &canvas, qreal x, qreal y, qreal) {
                                       canvas.text(QRectF(x + rowLeft, y + 4, 13, 13), Qt::AlignLeft | Qt::AlignTop,
                                           letter, ReportCanvas::font(9, bold), color);
                                       optionText->draw(canvas, x + rowLeft + 13, y + 4);
                                   } });
        }
        // The indent of 31 is 18 for the option plus 13 for its letter, which lines the pictures
        // up with the option text.
        for (Row &row : _imageWidgets(urls, inputs.urlImages, maxImage, kPanelLeft + 31))
            block.rows.append(row);
    }
    const QString timeText = QStringLiteral("Time taken: ") + _fmtTime(time);
    block.rows.append(Row { 18, [timeText](ReportCanvas &canvas, qreal x, qreal y, qreal width) {
                               canvas.text(QRectF(x + kPanelLeft + 18, y + 6, width - kPanelLeft - 18, 12),
                                   Qt::AlignLeft | Qt::AlignVCenter, timeText, ReportCanvas::font(8.5, true),
                                   rgb(kBrand));
                           } });
    return block;
}

QList<ReportBlock> TestAnalysisPdfService::_sectionQuestions(const QString &section, const QList<int> &positions,
    const SectionStats &stats, const ReportInputs &inputs, qreal freeHeight)
{
    QList<ReportBlock> blocks;
    ReportBlock heading;
    heading.gapAfter = 8;
    const QString timeText = QStringLiteral("Section time: ") + _fmtTime(stats.time);
    heading.rows.append(Row { 28, [section, timeText](ReportCanvas &canvas, qreal x, qreal y, qreal width) {
                                 canvas.box(QRectF(x, y, width, 28), rgb(0xEEF2FF), 6, rgb(0xD8E0FB), 1);
                                 const QFont timeFont = ReportCanvas::font(9, true);
                                 const qreal timeWidth = ReportCanvas::textWidth(timeText, timeFont) + 2;
                                 const QFont nameFont = ReportCanvas::font(11, true);
                                 // The name gets what the time leaves over, less 36 points: 12 at
                                 // both edges and 12 between the two texts. A longer name ends in
                                 // an ellipsis instead of running into the time.
                                 const QString name = QFontMetricsF(nameFont, ReportCanvas::measureDevice())
                                                          .elidedText(section, Qt::ElideRight,
                                                              (width - timeWidth - 36) * ReportCanvas::kScale);
                                 canvas.text(QRectF(x + 12, y, width - timeWidth - 24, 28),
                                     Qt::AlignLeft | Qt::AlignVCenter, name, nameFont, rgb(kBrand));
                                 canvas.text(QRectF(x + width - 12 - timeWidth, y, timeWidth, 28),
                                     Qt::AlignRight | Qt::AlignVCenter, timeText, timeFont, rgb(kSlate));
                             } });
    blocks.append(heading);
    // Numbering restarts at 1 in each section, while the position still indexes the full question
    // list and with it the per-question images.
    int number = 0;
    for (const int position : positions) {
        const AllQuestionList &q = inputs.questions.at(position);
        blocks.append(_questionBlock(++number, position, inputs, statusOf(q), timeOf(q), freeHeight));
    }
    // Widens the space before the next section from 8 to 14 points. The list is never empty here,
    // because the heading was added first.
    blocks.last().gapAfter += 6;
    return blocks;
}

// Gathers the counts per section, builds all blocks, spreads them over pages and paints them into
// a PDF held in memory. Layout comes entirely before painting, since the footer needs the number
// of pages.
QByteArray TestAnalysisPdfService::renderDocument(const ReportInputs &inputs, int *pageCount)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setResolution(ReportCanvas::kResolution);
    // Zero margins put the painter's origin at the corner of the sheet. The report's own margins
    // are part of the coordinates, so a page margin here would shift everything.
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    writer.setCreator(QStringLiteral("Kestovar Training Academy"));
    writer.setTitle(QStringLiteral("Test analysis: ") + inputs.title);
    // Must come before the blocks are built, because text is measured during layout as well as in
    // the paint closures. Measuring on the PDF writer itself makes the widths agree with what is
    // drawn.
    ReportCanvas::setMeasureDevice(&writer);

    // Statistics.
    QStringList sectionNames;
    QHash<QString, QList<int>> sectionQuestions;
    QHash<QString, SectionStats> stats;
    for (int i = 0; i < inputs.questions.size(); ++i) {
        const AllQuestionList &q = inputs.questions.at(i);
        const QString section = sectionOf(q);
        // A QHash has no order of its own, so the list keeps the sections in order of first
        // appearance. The test has to come before the line below, where operator[] inserts the
        // key.
        if (!sectionQuestions.contains(section))
            sectionNames.append(section);
        sectionQuestions[section].append(i);
        SectionStats &s = stats[section];
        const QString status = statusOf(q);
        if (status == QLatin1String("correct"))
            ++s.correct;
        else if (status == QLatin1String("wrong"))
            ++s.wrong;
        else
            ++s.skipped;
        s.time += timeOf(q);
    }
    SectionStats overall;
    for (const QString &name : std::as_const(sectionNames)) {
        const SectionStats &s = stats[name];
        overall.correct += s.correct;
        overall.wrong += s.wrong;
        overall.skipped += s.skipped;
        overall.time += s.time;
    }
    // Accuracy relates correct answers to answered questions, so skipped ones do not lower it: 6
    // correct and 2 wrong give 75%. With nothing answered it is 0 and no division takes place.
    const int accuracy = overall.correct + overall.wrong < 1
        ? 0
        : roundHalfAway(double(overall.correct) / (overall.correct + overall.wrong) * 100);
    const double score = scoreOf(inputs.myDetail, overall.correct);
    std::optional<QString> focus;
    double focusPercent = 0;
    for (const QString &name : std::as_const(sectionNames)) {
        const SectionStats &s = stats[name];
        if (s.total() < 1)
            continue;
        const double percent = double(s.correct) / s.total() * 100;
        // Compares unrounded percentages with a strict "less than", so of two equally weak
        // sections the earlier one stays. The same share of all questions is used as in the
        // section table.
        if (!focus || percent < focusPercent) {
            focus = name;
            focusPercent = percent;
        }
    }
    std::optional<qint64> rank;
    // A count passed in by the caller wins, and the one in myDetail is used when there is none.
    std::optional<qint64> participants = inputs.totalParticipants;
    if (inputs.myDetail) {
        rank = inputs.myDetail->my_rank;
        if (!participants)
            participants = inputs.myDetail->total_join_user;
    }

    // Body.
    QList<ReportBlock> blocks;
    // The order of these calls is the reading order of the report, as paginate() never rearranges
    // blocks.
    blocks.append(_metaStrip(inputs.student, inputs.title, rank, participants));
    blocks.append(_sectionTitle(QStringLiteral("Overall Summary")));
    blocks.append(_summaryCards(accuracy, overall.correct, scoreText(score), overall.skipped, inputs.totalMarks,
        overall.total(), _fmtTime(overall.time), overall.wrong));
    blocks.append(_sectionTitle(QStringLiteral("Section-wise Performance")));
    blocks.append(_sectionTable(sectionNames, stats));
    // A report without questions has no sections and therefore no focus note.
    if (focus)
        blocks.append(_focusNote(*focus, roundHalfAway(focusPercent)));
    blocks.append(_sectionTitle(QStringLiteral("Question-by-Question Analysis")));
    for (const QString &name : std::as_const(sectionNames))
        blocks.append(_sectionQuestions(name, sectionQuestions[name], stats[name], inputs, kFreeHeight));

    // The placements point into blocks, so nothing may be added to or removed from that list from
    // here on.
    const QList<QList<Placement>> pages = paginate(blocks);
    const QString date = dateText(inputs.moment);
    QPainter painter(&writer);
    ReportCanvas canvas(painter);
    for (int page = 0; page < pages.size(); ++page) {
        // Starting the painter already opened the first page, so a new one is requested from the
        // second page on. Otherwise the document would begin with a blank sheet.
        if (page > 0)
            writer.newPage();
        headerBand(canvas, inputs.logo, date);
        for (const Placement &placement : pages[page])
            paintPlacement(canvas, placement);
        footer(canvas, page + 1, int(pages.size()));
    }
    // Ending the painter writes the closing part of the PDF into the buffer. It has to happen
    // before the bytes are returned, as the painter's destructor would run too late for that.
    painter.end();
    // The writer is local to this function, so the pointer to it must not remain set after the
    // return.
    ReportCanvas::setMeasureDevice(nullptr);
    if (pageCount)
        *pageCount = int(pages.size());
    return bytes;
}
