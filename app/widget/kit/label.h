#pragma once

#include "app/widget/kit/text_style.h"

#include <QWidget>

// Painted text in a kit text style, honouring its line height, cut with an ellipsis after
// maxLines. The text is also the widget's accessible name, so screen readers and tests find it.
class KitLabel : public QWidget
{
    Q_OBJECT
public:
    KitLabel(const QString &text, const KitTextStyle &style, QWidget *parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString &text);
    KitTextStyle textStyle() const { return m_style; }
    void setTextStyle(const KitTextStyle &style);
    int maxLines() const { return m_maxLines; }
    // Past one line the label takes the height its lines need at the width it gets.
    void setMaxLines(int lines);
    void setAlignment(Qt::Alignment alignment);
    // Where a one-line text is cut (the end by default; the middle keeps both ends of an address).
    void setElideMode(Qt::TextElideMode mode);
    // Caps the width the label asks for (the tag on a cover stops at 170).
    void setMaximumTextWidth(int width);

    // Whether the text did not fit and ends in an ellipsis at the current width.
    bool isElided() const;
    // The lines as shown at a width (the last one cut when the text does not fit).
    QStringList shownLines(qreal width) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void _changed();
    qreal _textAdvance() const;

    QString m_text;
    KitTextStyle m_style;
    // The style's font, made once: layouts ask for sizes many times per pass.
    QFont m_font;
    // Measures kept until the text or its look changes: the width of the whole text, and the lines
    // at the last few widths asked for (a layout pass asks at several widths, then paint at one of
    // them; each miss shapes the whole text again).
    mutable qreal m_textAdvance = -1;
    struct Lines {
        qreal width = -1;
        QStringList lines;
    };
    mutable Lines m_lines[4];
    mutable int m_nextLines = 0;
    int m_maxLines = 1;
    int m_maxTextWidth = -1;
    Qt::TextElideMode m_elideMode = Qt::ElideRight;
    Qt::Alignment m_alignment = Qt::AlignLeft | Qt::AlignVCenter;
    // The theme the style's colour was chosen in: a text colour of that theme follows a switch.
    bool m_styleDark = false;
};
