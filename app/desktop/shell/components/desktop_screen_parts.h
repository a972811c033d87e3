#pragma once

#include "app/desktop/kit/desktop_buttons.h"
#include "app/desktop/kit/desktop_paint.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QWidget>

#include <chrono>
#include <functional>

class QHBoxLayout;
class QScrollArea;
class QToolButton;
class QVariantAnimation;

// The white 82 px bar at the top of the screens pushed over the shell, with a hairline at its foot.
class DesktopScreenHeader : public QWidget
{
    Q_OBJECT
public:
    static constexpr int barHeight = 82;

    explicit DesktopScreenHeader(QWidget *parent = nullptr);
    QHBoxLayout *row() const { return m_row; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QHBoxLayout *m_row;
};

// A 40 px square icon button of a header bar, named for screen readers and the tooltip.
QToolButton *desktopHeaderButton(IconName glyph, const QString &name);

// A push button with a glyph and a label; while busy it shows a turning spinner in place of the glyph,
// reads its busy label and is disabled.
class DesktopBusyButton : public QPushButton
{
    Q_OBJECT
public:
    DesktopBusyButton(const KitIcon &glyph, const QString &label, const QString &busyLabel, const QColor &glyphColor,
        const DesktopButtonStyle &style, QWidget *parent = nullptr);

    bool isBusy() const { return m_busy; }
    void setBusy(bool busy);

private:
    KitIcon m_glyph;
    QString m_label;
    QString m_busyLabel;
    QColor m_glyphColor;
    bool m_busy = false;
    QVariantAnimation *m_spin;
};

enum class DesktopSnackPlace { top, bottom };

struct DesktopSnackOptions {
    DesktopSnackPlace place = DesktopSnackPlace::bottom;
    std::chrono::milliseconds duration = std::chrono::seconds(3);
    int maxWidth = 480;
    // Takes the place of the notice on screen instead of queueing behind it.
    bool replaceCurrent = false;
    // A notice with an action stays until the student acts on it or closes it.
    QString actionLabel {};
    std::function<void()> onAction {};
    // The whole text when the shown one is shortened.
    QString toolTip {};
    // The page the notice speaks for: it closes when that page leaves.
    QWidget *page = nullptr;
};

// A titled notice on white, at the top or the bottom of the window; the debug log gets it when there
// is no window.
void desktopSnack(const QString &title, const QString &message, const DesktopSnackOptions &options = {});

// The notice on screen now belongs to page: it closes when the page leaves the navigator (a notice
// with an action would otherwise outlive it and lie over the next page and its dialogs).
void desktopNoticeBelongsTo(QWidget *page);

// A centred spinner in the brand colour filling its box.
QWidget *desktopCentredSpinner(int size = 36);

// A frameless vertical scroll area on the page background around a column.
QScrollArea *desktopColumnScroll(QWidget *column);

// A multi-line field that grows with its text between a least and a most number of visible lines;
// Enter starts a new line, Ctrl+Enter submits.
class DesktopGrowingTextEdit : public QPlainTextEdit
{
    Q_OBJECT
public:
    DesktopGrowingTextEdit(int minLines, int maxLines, const QString &hint, QWidget *parent = nullptr);

signals:
    void submitted();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void _fit();

    int m_minLines;
    int m_maxLines;
};
