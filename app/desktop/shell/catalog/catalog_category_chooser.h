#pragma once

#include "app/desktop/shell/catalog/catalog_readers.h"

#include <QList>

#include <functional>
#include <optional>

namespace DesktopCatalog {

// The dialog behind the category row's "More": every category of the list as a chip, found by a
// part of its name, the chips made as they are scrolled to (a list of thousands costs a screenful).
// Choosing a chip, or Enter in the field with a match, closes the dialog and hands the category on.
void openCategoryChooser(const QList<DesktopCatalogCategory> &categories, std::optional<qint64> selectedId,
    std::function<void(const DesktopCatalogCategory &)> onChoose);

// The indexes of the categories whose names hold text (any case), in list order; all of them for
// blank text.
QList<int> categoriesMatching(const QList<DesktopCatalogCategory> &categories, const QString &text);

} // namespace DesktopCatalog
