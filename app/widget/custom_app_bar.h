#pragma once

#include <QAbstractButton>
#include <QWidget>

class KitLabel;

// The phone layout's top bar: brand gradient with a yellow foot line, a round back button that
// closes the current route, and the title centred.
class CustomAppBar : public QWidget
{
    Q_OBJECT
public:
    explicit CustomAppBar(const QString &title, QWidget *parent = nullptr);

    QAbstractButton *backButton() const { return m_back; }
    QString title() const { return m_titleText; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QAbstractButton *m_back;
    QString m_titleText;
    KitLabel *m_title;
};
