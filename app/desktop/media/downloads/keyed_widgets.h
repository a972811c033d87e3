#pragma once

#include <QHash>
#include <QLayout>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

// One widget per key in a layout that holds nothing else: a sync updates the widgets whose key stays
// in place, makes widgets for new keys, drops those of gone keys and re-lays them only when the order
// changed. Live lists thus change row by row, without a rebuild that would flicker or lose focus.
template <typename W> class KeyedWidgets
{
public:
    template <typename V, typename Make, typename Update>
    void sync(QLayout *layout, const QList<QPair<QString, V>> &entries, Make make, Update update)
    {
        QStringList keys;
        QList<W *> order;
        QHash<QString, int> repeats;
        for (const auto &[base, value] : entries) {
            // Equal keys (rows are not merged) are told apart by their occurrence.
            const QString key = base + QLatin1Char('\x1f') + QString::number(repeats[base]++);
            W *widget = m_byKey.value(key);
            if (widget) {
                update(widget, value);
            } else {
                widget = make(value);
                layout->addWidget(widget);
                widget->show();
            }
            keys << key;
            order << widget;
        }
        for (auto it = m_byKey.cbegin(); it != m_byKey.cend(); ++it) {
            if (it.value() && !order.contains(it.value().data())) {
                layout->removeWidget(it.value());
                it.value()->hide();
                it.value()->deleteLater();
            }
        }
        QList<QWidget *> laidOut;
        for (int i = 0; i < layout->count(); ++i)
            laidOut << layout->itemAt(i)->widget();
        QList<QWidget *> wanted(order.cbegin(), order.cend());
        if (laidOut != wanted) {
            while (QLayoutItem *item = layout->takeAt(0))
                delete item;
            for (W *widget : order)
                layout->addWidget(widget);
        }
        m_byKey.clear();
        for (int i = 0; i < keys.size(); ++i)
            m_byKey.insert(keys[i], order[i]);
        m_order = order;
    }

    QList<W *> widgets() const { return m_order; }
    // Forgets the widgets (their container went).
    void forget()
    {
        m_byKey.clear();
        m_order.clear();
    }

private:
    QHash<QString, QPointer<W>> m_byKey;
    QList<W *> m_order;
};
