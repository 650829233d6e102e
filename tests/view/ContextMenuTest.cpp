// The context menu's items and the enabling of the view's commands by document, without windows.
#include "view/ContextMenu.h"

#include "texts/TextTable.h"

#include <gtest/gtest.h>

#include <set>

namespace brenvox {
namespace {

// Checks the menu's item list and the two rules that decide, from facts about the document,
// whether a command can be used. contextMenuGrays answers for the context menu and
// viewCommandEnabled for menus and toolbars; the same facts go through both, and the answers are
// not always opposites. No document or window is needed, because the facts are a plain structure
// filled in by hand.
TEST(ContextMenu, SixteenItemsWithTheirTexts) {
    const auto items = contextMenuItems();
    ASSERT_EQ(items.size(), 16u);
    // A set drops duplicates, so 16 entries prove that no command appears twice.
    std::set<int> commands;
    for (const ContextMenuItem& item : items)
        commands.insert(item.command);
    EXPECT_EQ(commands.size(), 16u);
    EXPECT_EQ(items.front().command, ViewCommand::RemoveBlock);
    // Texts are looked up by segment and entry; the part after the tab is the shortcut shown
    // beside the item.
    EXPECT_EQ(interfaceText(items[0].segment, items[0].entry),
              QStringLiteral("取消 块区\tShift_D"));
    EXPECT_EQ(items[14].command, ViewCommand::MachineOperation);
    EXPECT_EQ(interfaceText(items[14].segment, items[14].entry), QStringLiteral("机器操作"));
    EXPECT_EQ(items[15].command, ViewCommand::EngravingOutput);
    EXPECT_EQ(interfaceText(items[15].segment, items[15].entry),
              QStringLiteral("雕刻 输出\tShift_E"));
    // Entries 14 and 16 of segment 17 are not the menu's.
    for (const ContextMenuItem& item : items)
        EXPECT_FALSE(item.segment == 17 && (item.entry == 14 || item.entry == 16)) << item.command;
}

TEST(ContextMenu, GreyingAndEnablingFollowTheDocument) {
    ViewCommandFacts vector;
    vector.kind = DocumentKind::Vector;
    vector.penListEmpty = false;
    // Copied after the pen list was marked as not empty, so the bitmap has pens too, until
    // bitmapWithoutPens sets the flag again.
    ViewCommandFacts bitmap = vector;
    bitmap.kind = DocumentKind::Bitmap;
    ViewCommandFacts empty;
    ViewCommandFacts bitmapWithAreas = bitmap;
    bitmapWithAreas.hasRectangleAreas = true;
    bitmapWithAreas.hasLineAreas = true;
    ViewCommandFacts bitmapWithoutPens = bitmap;
    bitmapWithoutPens.penListEmpty = true;

    struct Case {
        int command;
        const ViewCommandFacts* facts;
        bool grayed;                 // in the context menu
        std::optional<bool> enabled; // in menus and toolbars
    };
    // The two columns need separate values: Undo on the default facts is not greyed, yet not
    // enabled either. An empty optional means that viewCommandEnabled gives no verdict on the
    // command, which is not the same as false.
    const Case cases[] = {
        {ViewCommand::AddPen, &vector, false, true},
        {ViewCommand::AddPen, &bitmap, true, false},
        {ViewCommand::Delete, &vector, false, true},
        {ViewCommand::Delete, &bitmap, true, false},
        {ViewCommand::Undo, &vector, false, true},
        {ViewCommand::Undo, &bitmap, true, false},
        {ViewCommand::Undo, &empty, false, false},
        {ViewCommand::GroupSettings, &vector, true, false},
        {ViewCommand::GroupSettings, &bitmap, false, true},
        {ViewCommand::GroupSettings, &empty, false, false},
        {ViewCommand::AdjustRectangle, &bitmap, true, false},
        {ViewCommand::AdjustRectangle, &bitmapWithAreas, false, true},
        {ViewCommand::AdjustLine, &vector, true, false},
        {ViewCommand::AdjustLine, &bitmapWithAreas, false, true},
        {ViewCommand::ImportSettings, &bitmap, false, true},
        {ViewCommand::ImportSettings, &bitmapWithoutPens, false, false},
        {ViewCommand::ImportSettings, &vector, false, false},
        {ViewCommand::Import, &vector, false, true},
        {ViewCommand::Import, &bitmap, false, true},
        {ViewCommand::Import, &empty, false, false},
        {ViewCommand::WholeSettings, &vector, false, std::nullopt},
        {ViewCommand::MachineOperation, &bitmap, false, std::nullopt},
        {ViewCommand::EngravingOutput, &empty, false, std::nullopt},
        {ViewCommand::RemoveBlock, &vector, false, std::nullopt},
    };
    for (const Case& c : cases) {
        // Names the command and the document kind of a failing row, since the rows share the same
        // two checks.
        SCOPED_TRACE(testing::Message() << c.command << " kind " << int(c.facts->kind));
        EXPECT_EQ(contextMenuGrays(c.command, *c.facts), c.grayed);
        EXPECT_EQ(viewCommandEnabled(c.command, *c.facts), c.enabled);
    }
}

} // namespace
} // namespace brenvox
