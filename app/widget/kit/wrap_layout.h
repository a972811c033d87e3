#pragma once

#include <QLayout>
#include <QList>

// A row that wraps onto further rows when its items do not fit, with fixed gaps between items and
// between rows (the hero's actions and facts).
class KitWrapLayout : public QLayout
{
public:
    KitWrapLayout(int spacing, int runSpacing, QWidget *parent = nullptr);
    ~KitWrapLayout() override;

    // A holder of the items, wrapping them with `spacing` between items and rows and no margins.
    static QWidget *wrapping(const QList<QWidget *> &items, int spacing);

    void addItem(QLayoutItem *item) override;
    int count() const override { return int(m_items.size()); }
    QLayoutItem *itemAt(int index) const override { return m_items.value(index); }
    QLayoutItem *takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect &rect) override;

private:
    int _arrange(const QRect &rect, bool apply) const;

    QList<QLayoutItem *> m_items;
    int m_spacing;
    int m_runSpacing;
};
