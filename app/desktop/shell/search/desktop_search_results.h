#pragma once

#include "app/desktop/shell/purchase_routing.h"

#include <QWidget>

// What the page area shows while the search field holds a query: matches among the student's
// purchases and the home showcases, worked out on the client at every change of the query.
class DesktopSearchResults : public QWidget
{
    Q_OBJECT
public:
    DesktopSearchResults(const QString &query, OpenVideoPackage openVideoPackage, OpenTestPackage openTestPackage,
        OpenPurchase openPurchase, QWidget *parent = nullptr);

    QString query() const { return m_query; }
    // Shows the matches of a new query (trimmed, not empty).
    void setQuery(const QString &query);

private:
    QString m_query;
    OpenVideoPackage m_openVideoPackage;
    OpenTestPackage m_openTestPackage;
    OpenPurchase m_openPurchase;
};
