/*
 * Names the search screen and its caption for the shared base.
 */
#include "app/screen/search/search_stand_in.h"

SearchPage::SearchPage(QWidget *parent)
    : ScreenStandIn(QStringLiteral("SearchPage"), QStringLiteral("Search"), parent)
{ }
