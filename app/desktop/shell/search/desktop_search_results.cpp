#include "desktop_search_results.h"

DesktopSearchResults::DesktopSearchResults(const QString &query, OpenVideoPackage openVideoPackage,
    OpenTestPackage openTestPackage, OpenPurchase openPurchase, QWidget *parent)
    : QWidget(parent)
    , m_query(query)
    , m_openVideoPackage(std::move(openVideoPackage))
    , m_openTestPackage(std::move(openTestPackage))
    , m_openPurchase(std::move(openPurchase))
{
}

void DesktopSearchResults::setQuery(const QString &query)
{
    m_query = query;
}
