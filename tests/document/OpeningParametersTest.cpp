// What an opening takes from RegMsg: the DataCoordinatePosition, the pen parameters and the pen
// list, and the interface texts of its messages.
#include "document/DrawingOpening.h"
#include "params/ParameterFiles.h"
#include "params/RegMsg.h"
#include "platform/MessageService.h"
#include "texts/TextTable.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

namespace brenvox {
namespace {

namespace fs = std::filesystem;

// Spelled as GBK bytes, two per character, so the value does not depend on the encoding of this
// source file.
const QByteArray unnamed("\xCE\xB4\xC3\xFC\xC3\xFB"); // "未命名"

class OpeningParameters : public testing::Test {
protected:
    // RegMsg has a fixed path outside the temporary folder, so one left by another test would be
    // picked up here. Removing a file that does not exist is no error.
    void SetUp() override { fs::remove(regMsgPath()); }
    // The text table is shared by the whole test program. Other tests compare with the built-in
    // texts and would fail if a replaced one stayed behind.
    void TearDown() override {
        fs::remove(regMsgPath());
        textTable().fillBuiltIn();
    }

    std::string write(const std::string& name, const std::string& text) {
        const fs::path path = m_dir / name;
        test::writeFile(path, text);
        return path.string();
    }
    bool open(const std::string& path) {
        m_result = DrawingOpening();
        return openDrawingFile(path, OpeningOptions{}, m_result);
    }
    // A RegMsg whose pen 2 sweeps and is called "two", and whose position is 7.
    void prepareRegMsg() {
        // The file must exist before the pen table is saved and the byte is patched. Pens not
        // changed below keep their creation values.
        createOrVerifyRegMsg(regMsgPath(), unnamed);
        EngraveParamTable table = regMsgCreationTable();
        table[2].workMode = 9;
        table[2].sweepSpeed = 1.5f;
        ASSERT_TRUE(savePenTable(regMsgPath(), table, {{0x00030201, 2, 1, "two"}}));
        std::string bytes = test::readFile(regMsgPath());
        // Writes the position directly into the file, so the file must be longer than 63000 bytes.
        // The patch comes last so that the earlier writes cannot replace it.
        bytes[63000] = 7;
        test::writeFile(regMsgPath(), bytes);
    }

    fs::path m_dir = test::makeTempDir("opening");
    platform::RecordingMessageService m_messages;
    DrawingOpening m_result;
};

// Compares whole tables, including fields no test names. This works only while the table holds its
// entries within itself; sizeof would not cover entries kept on the heap.
std::string tableBytes(const EngraveParamTable& table) {
    return std::string(reinterpret_cast<const char*>(table.data()), sizeof table);
}

TEST_F(OpeningParameters, WithoutRegMsgTheDocumentKeepsItsInitialValues) {
    ASSERT_TRUE(open(write("a.plt", "SP2;PU0,0;PD10,10;SP0;")));
    EXPECT_EQ(m_result.dataCoordinatePosition, 3);
    EXPECT_EQ(tableBytes(m_result.params), tableBytes(EngraveParamTable{}));
    EXPECT_FALSE(m_result.penList);
}

TEST_F(OpeningParameters, PlotFilesTakePenParametersAndColoursFromRegMsg) {
    prepareRegMsg();
    textTable().setText(5, 8, "Unnamed");
    // Pen 12 comes first in the file and is not in RegMsg's list. The result still starts with pen
    // 2, which has order 1 there, and pen 12 follows as order 2 with colour 0 and the text for
    // unnamed pens.
    ASSERT_TRUE(open(write("a.plt", "SP12;PU0,0;PD10,10;SP2;PU5,5;PD0,10;SP0;")));
    EXPECT_EQ(m_result.dataCoordinatePosition, 7);
    EXPECT_EQ(m_result.params[2].workMode, 9);
    EXPECT_EQ(m_result.params[2].sweepSpeed, 1.5f);
    // Pen 12 was not altered in RegMsg, so these are creation values.
    EXPECT_EQ(m_result.params[12].workMode, 6);
    EXPECT_EQ(m_result.params[12].scanPrecision, 1000);
    ASSERT_TRUE(m_result.penList);
    ASSERT_EQ(m_result.penList->size(), 2u);
    const PenListEntry& two = (*m_result.penList)[0];
    EXPECT_EQ(two.pen, 2);
    EXPECT_EQ(two.order, 1);
    EXPECT_EQ(two.colour, 0x00030201u);
    EXPECT_EQ(two.name, "two");
    const PenListEntry& twelve = (*m_result.penList)[1];
    EXPECT_EQ(twelve.pen, 12);
    EXPECT_EQ(twelve.order, 2);
    EXPECT_EQ(twelve.colour, 0u);
    EXPECT_EQ(twelve.name, "Unnamed"); // the loaded text, not the built-in one
}

TEST_F(OpeningParameters, DocumentFilesTakeOnlyThePosition) {
    prepareRegMsg();
    ASSERT_TRUE(open(write("a.carve", "SP2;PU0,0;PD10,10;SP0;")));
    EXPECT_EQ(m_result.dataCoordinatePosition, 7);
    // RegMsg holds other values for pen 2, so equality with an untouched table shows that none
    // were taken over.
    EXPECT_EQ(tableBytes(m_result.params), tableBytes(EngraveParamTable{}));
    EXPECT_FALSE(m_result.penList);
}

TEST_F(OpeningParameters, MessagesComeFromTheTextTable) {
    textTable().setText(3, 0, "File missing");
    textTable().setText(3, 2, "Bad data");
    EXPECT_FALSE(open((m_dir / "missing.plt").string()));
    EXPECT_FALSE(open(write("text.plt", "not a drawing")));
    // The messages are not cleared in between, so the list also proves their order and that each
    // failure gave just one.
    EXPECT_EQ(m_messages.texts(), (QStringList{"File missing", "Bad data"}));
}

} // namespace
} // namespace brenvox
