/*
 * Shows categories in a dialog as chips that a text field narrows down, and hands one choice back
 * through a callback. The handlers share one Chooser: typing replaces its list of shown indexes
 * and resets the grid, the grid builds chips from that list, and a tap or Enter sends a position
 * in it to choose. A choice asks the navigator to close the dialog, then runs the callback; the
 * Close button only closes.
 */
#include "catalog_category_chooser.h"

#include "app/desktop/kit/desktop_buttons.h"
#include "app/desktop/kit/desktop_dialog.h"
#include "app/desktop/kit/desktop_indicators.h"
#include "app/desktop/kit/desktop_lazy_grid.h"
#include "app/desktop/kit/desktop_theme.h"
#include "app/widget/kit/kit_icon.h"
#include "app/widget/kit/label.h"
#include "platform/navigation/navigator.h"

#include <QAction>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace DesktopCatalog {

namespace {

constexpr int chipMinWidth = 180;
constexpr int chipGap = 8;
constexpr int chipHeight = 36;

// What the open dialog works from: the whole list, the indexes the field lets through, the dialog.
struct Chooser {
    QList<DesktopCatalogCategory> categories;
    // Positions in categories, in list order: with shown {4, 9}, choose(1) picks categories.at(9).
    QList<int> shown;
    std::optional<qint64> selectedId;
    std::function<void(const DesktopCatalogCategory &)> onChoose;
    QPointer<DesktopDialogPanel> dialog;

    void choose(int shownIndex)
    {
        // Enter sends 0 even when nothing matches; the empty list ends here and the dialog stays
        // open.
        if (shownIndex < 0 || shownIndex >= shown.size())
            return;
        // The category and the callback are copied out before the dialog closes, so the call at
        // the end depends on nothing the closing may release.
        const DesktopCatalogCategory category = categories.at(shown.at(shownIndex));
        const auto answer = onChoose;
        if (Navigator *navigator = Navigator::instance(); navigator && dialog)
            navigator->closeDialog(dialog);
        if (answer)
            answer(category);
    }
};

} // namespace

QList<int> categoriesMatching(const QList<DesktopCatalogCategory> &categories, const QString &text)
{
    const QString wanted = text.trimmed();
    QList<int> indexes;
    indexes.reserve(wanted.isEmpty() ? categories.size() : 0);
    for (qsizetype i = 0; i < categories.size(); ++i) {
        // For the names "Bank", "Rail" and "Bank PO", the text " bank " gives 0 and 2.
        if (wanted.isEmpty() || categories.at(i).name().contains(wanted, Qt::CaseInsensitive))
            indexes << int(i);
    }
    return indexes;
}

void openCategoryChooser(const QList<DesktopCatalogCategory> &categories, std::optional<qint64> selectedId,
    std::function<void(const DesktopCatalogCategory &)> onChoose)
{
    // Without a navigator nothing is built and onChoose is not called.
    Navigator *navigator = Navigator::instance();
    if (!navigator)
        return;
    auto chooser = std::make_shared<Chooser>();
    chooser->categories = categories;
    chooser->shown = categoriesMatching(categories, QString());
    chooser->selectedId = selectedId;
    chooser->onChoose = std::move(onChoose);

    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    auto *find = new QLineEdit(content);
    find->setObjectName(QStringLiteral("catalogCategoryFind"));
    find->setPlaceholderText(QStringLiteral("Find an exam"));
    find->setAccessibleName(QStringLiteral("Find an exam"));
    find->addAction(KitIcon(IconName::search).toQIcon(QColor::fromRgba(DesktopColors::mutedText), 20),
        QLineEdit::LeadingPosition);
    find->setClearButtonEnabled(true);
    find->setMinimumHeight(42);
    column->addWidget(find);

    // Chips in as many columns of at least chipMinWidth as fit, all of one size.
    auto measure = [](int width) {
        // The added gap makes up for the last column, which has none after it: a width of 600
        // gives 608 / 188 = 3 columns, each (600 - 16) / 3, about 194.7 wide. The minimum of 1
        // keeps the division below valid for a width under 180.
        const int columns = std::max(1, (width + chipGap) / (chipMinWidth + chipGap));
        const qreal chipWidth = qreal(width - chipGap * (columns - 1)) / columns;
        return DesktopLazyGrid::Tiles { columns, QSizeF(chipWidth, chipHeight), qreal(chipGap) };
    };
    const std::weak_ptr<Chooser> weak = chooser;
    auto make = [weak](int index) -> QWidget * {
        const auto held = weak.lock();
        if (!held || index < 0 || index >= held->shown.size())
            return nullptr;
        const DesktopCatalogCategory &category = held->categories.at(held->shown.at(index));
        // An empty selectedId equals no id, so no chip is then marked as selected.
        auto *chip = new DesktopPill(category.name(), held->selectedId == category.id());
        chip->setObjectName(QStringLiteral("catalogCategoryChoice"));
        QObject::connect(chip, &DesktopPill::tapped, chip, [weak, index] {
            // The locked handle keeps the Chooser alive until choose returns, even if closing
            // destroys the dialog and the connection that holds it.
            if (const auto owner = weak.lock())
                owner->choose(index);
        });
        return chip;
    };
    auto *grid = new DesktopLazyGrid(measure, make, chipMinWidth);
    grid->setObjectName(QStringLiteral("catalogCategoryChoices"));
    grid->setAccessibleName(QStringLiteral("Exam categories"));
    grid->reset(int(chooser->shown.size()));
    auto *scroll = new QScrollArea(content);
    scroll->setObjectName(QStringLiteral("catalogCategoryScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(grid);
    scroll->viewport()->setAutoFillBackground(false);
    grid->setAutoFillBackground(false);
    scroll->setFixedSize(600, 360);
    column->addWidget(scroll);

    auto *nothing = new KitLabel(QStringLiteral("No exam has that in its name. Try a shorter part of it."),
        DesktopTheme::dialogContent(), content);
    nothing->setObjectName(QStringLiteral("catalogCategoryNoMatch"));
    nothing->setVisible(false);
    column->addWidget(nothing);

    QObject::connect(find, &QLineEdit::textChanged, grid, [weak, grid, scroll, nothing](const QString &text) {
        const auto held = weak.lock();
        if (!held)
            return;
        // The new list must be in place before the reset, since make reads it. Chips carry only a
        // position, so one kept from the old list would choose whatever category now stands there.
        held->shown = categoriesMatching(held->categories, text);
        grid->reset(int(held->shown.size()));
        scroll->verticalScrollBar()->setValue(0);
        scroll->setVisible(!held->shown.isEmpty());
        nothing->setVisible(held->shown.isEmpty());
    });
    // Enter takes the first match; with a blank field that is the first category of the whole
    // list.
    QObject::connect(find, &QLineEdit::returnPressed, find, [weak] {
        if (const auto held = weak.lock())
            held->choose(0);
    });

    auto *close = DesktopButtons::make(QStringLiteral("Close"), DesktopButtonStyle::themed(DesktopButtonKind::text));
    close->setObjectName(QStringLiteral("catalogCategoryClose"));
    auto *dialog = new DesktopDialogPanel(QStringLiteral("All exam categories"), content, { close });
    dialog->setObjectName(QStringLiteral("catalogCategoryChooser"));
    // Set before the dialog opens, because choose and the Close button both find the dialog to
    // close through this pointer.
    chooser->dialog = dialog;
    // The dialog owns what it works from (this connection holds it until the dialog goes); the
    // chips, the field and the buttons hold it only weakly.
    QObject::connect(dialog, &QObject::destroyed, [chooser] { chooser->dialog.clear(); });
    QObject::connect(close, &QPushButton::clicked, dialog, [weak] {
        const auto held = weak.lock();
        if (Navigator *nav = Navigator::instance(); nav && held && held->dialog)
            nav->closeDialog(held->dialog);
    });
    navigator->openDialog(dialog, DialogOptions {}, QStringLiteral("catalogCategoryChooser"));
    find->setFocus(Qt::OtherFocusReason);
}

} // namespace DesktopCatalog
