// File dialog filters: their entries, and which entry a file name chooses.
#include "platform/FileDialogService.h"

#include <gtest/gtest.h>

namespace brenvox::platform {
namespace {

// Checks how a filter string is split into entries, how a path picks one of them, and how scripted
// answers stand in for a save dialog. A filter alternates descriptions and patterns between bars
// and ends with a double bar. Entry numbers start at 0, so here *.carve is 0 and *.plt is 1.
const QString vectorFilter = QStringLiteral("CARVE(*.carve)|*.carve|PLT (*.plt)|*.plt||");

TEST(FileDialogService, FilterEntriesInOrder) {
    const std::vector<FileFilterEntry> entries = parseFileFilter(vectorFilter);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].description, QStringLiteral("CARVE(*.carve)"));
    EXPECT_EQ(entries[0].patterns, QStringList{QStringLiteral("*.carve")});
    EXPECT_EQ(entries[1].description, QStringLiteral("PLT (*.plt)"));

    // A semicolon separates the patterns of one entry, and the blank after it is dropped.
    const auto several = parseFileFilter(QStringLiteral("Pictures|*.bmp; *.dib|All|*.*||"));
    ASSERT_EQ(several.size(), 2u);
    EXPECT_EQ(several[0].patterns, (QStringList{QStringLiteral("*.bmp"), QStringLiteral("*.dib")}));
    EXPECT_TRUE(parseFileFilter(QString()).empty());
}

TEST(FileDialogService, FileNameChoosesTheFirstMatchingEntry) {
    // Case is ignored and the file name alone counts: a folder called x.plt does not make out.txt
    // match, nor does a name without the dot.
    const std::pair<std::string, std::optional<int>> cases[] = {
        {"/tmp/a.carve", 0},
        {"/tmp/A.CARVE", 0},
        {"out.plt", 1},
        {"/tmp/x.carve/out.Plt", 1},
        {"/tmp/x.plt/out.txt", std::nullopt},
        {"/tmp/carve", std::nullopt},
    };
    for (const auto& [path, entry] : cases) {
        SCOPED_TRACE(path);
        EXPECT_EQ(filterIndexForPath(vectorFilter, path), entry);
    }
    EXPECT_EQ(filterIndexForPath(QStringLiteral("CARVE(*.carve)|*.carve||"), "a.plt"),
              std::nullopt);
}

TEST(FileDialogService, ScriptAnswersInOrderThenCancels) {
    EXPECT_EQ(askSaveFile(SaveFileDialog{}), std::nullopt); // no service: cancelled
    {
        // The inner scope ends the script's life, so the check after it sees the earlier state.
        ScriptedFileDialogService script;
        script.answer(FileDialogChoice{"a.plt", 1});
        script.answer(std::nullopt);
        SaveFileDialog dialog;
        dialog.filter = vectorFilter;
        const auto first = askSaveFile(dialog);
        ASSERT_TRUE(first);
        EXPECT_EQ(first->path, "a.plt");
        EXPECT_EQ(first->filterIndex, 1);
        EXPECT_EQ(askSaveFile(dialog), std::nullopt);
        // The script has run out here, which counts as a cancel too, and the question is still
        // recorded as the third.
        EXPECT_EQ(askSaveFile(dialog), std::nullopt);
        ASSERT_EQ(script.asked().size(), 3u);
        EXPECT_EQ(script.asked()[0].filter, vectorFilter);
    }
    EXPECT_EQ(askSaveFile(SaveFileDialog{}), std::nullopt); // the previous service is back
}

} // namespace
} // namespace brenvox::platform
