#pragma once

#include <QWidget>

class KitLabel;

// A coloured notice strip over a content list; a blank text shows nothing and takes no space.
class CurriculumNotice : public QWidget
{
    Q_OBJECT
public:
    struct Colors {
        QRgb background;
        QRgb border;
        QRgb foreground;
    };
    // "green", "amber", "red" (exactly); anything else is blue.
    static Colors colorsFor(const QString &tone);

    CurriculumNotice(const QString &text, const QString &tone, QWidget *parent = nullptr);

    bool isEmpty() const { return m_text.isEmpty(); }
    Colors colors() const { return m_colors; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return !isEmpty(); }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QString m_text;
    Colors m_colors;
    KitLabel *m_label = nullptr;
};
