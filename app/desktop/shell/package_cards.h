#pragma once

#include "app/desktop/shell/components/shell_page_components.h"
#include "app/models/home/home_model.h"
#include "app/models/purchase/purchasesmodel.h"

#include <QString>

#include <functional>
#include <optional>

// The catalogue cards of the dashboard's rails and the catalogue pages, and the small readers the
// dashboard and the search results share.
namespace ShellPage {

PackageCardSpec videoPackageCardSpec(const VideoPackageList &package, std::function<void()> onTap, bool free = false,
    const std::optional<QString> &tag = std::nullopt);
PackageCardSpec testPackageCardSpec(const TestPackageList &package, std::function<void()> onTap,
    const QString &action = QStringLiteral("Open tests"), bool free = false,
    const std::optional<QString> &tag = std::nullopt);
PackageCardSpec testBatchPackageCardSpec(const VideoPackageList &package, std::function<void()> onTap);

PackageCard *videoPackageCard(const VideoPackageList &package, std::function<void()> onTap, bool free = false,
    const std::optional<QString> &tag = std::nullopt);
PackageCard *testPackageCard(const TestPackageList &package, std::function<void()> onTap,
    const QString &action = QStringLiteral("Open tests"), bool free = false,
    const std::optional<QString> &tag = std::nullopt);
PackageCard *testBatchPackageCard(const VideoPackageList &package, std::function<void()> onTap);

// A home showcase is shown when its trimmed name is neither empty nor "null" in any case.
bool isShownShowcase(const std::optional<QString> &name);

// "Video course", "Test series", "Test batch", "Ebook", or "Course" for any other kind.
QString purchaseKindLabel(const std::optional<QString> &purchaseType);

} // namespace ShellPage
