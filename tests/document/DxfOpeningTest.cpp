// Opening DXF files as the document does: the option dialog, scaling, messages and release.
#include "document/DrawingOpening.h"
#include "document/DxfOptionDialog.h"
#include "model/RingOps.h"
#include "params/InterfaceSettings.h"
#include "params/ParameterFiles.h"
#include "platform/MessageService.h"
#include "support/DxfText.h"
#include "support/TestSupport.h"

#include "Plodrex.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

namespace brenvox {
namespace {

using test::dxfBlock;
using test::dxfFile;
using test::dxfLine;
using test::dxfRecord;
using test::DxfSections;

// Answers the DXF option dialog as an operator would, counting how often it was shown.
class ScriptedDxfDialog : public platform::DialogService {
public:
    // Installs itself as the dialog service and keeps the one it replaces. The object must outlive
    // every opening that may show a dialog.
    explicit ScriptedDxfDialog(std::optional<DxfOptions> answer)
        : m_answer(answer)
        , m_previous(platform::setDialogService(this)) {}
    // Puts the former service back, so scripted dialogs have to end in the reverse order of their
    // creation. Block scopes in the tests see to that.
    ~ScriptedDxfDialog() override { platform::setDialogService(m_previous); }

    // Dialogs of another type are cancelled and not counted. For the option dialog the order
    // matters: initDialog() fills the check boxes, their state is recorded, and only then are they
    // overwritten with the scripted answer. Recording later would show the answer instead of what
    // the operator was offered.
    platform::DialogResult exec(platform::ModalDialog& dialog) override {
        auto* options = dynamic_cast<DxfOptionDialog*>(&dialog);
        if (!options)
            return platform::DialogResult::Cancel;
        ++shown;
        options->initDialog();
        shownAnnotations = options->annotations();
        shownText = options->text();
        // Without an answer the dialog is left as it was shown.
        if (!m_answer)
            return platform::DialogResult::Cancel;
        options->setAnnotations(m_answer->annotations == DxfAnnotations::Take);
        options->setText(m_answer->texts == DxfTexts::Take);
        options->accept();
        return platform::DialogResult::Ok;
    }

    int shown = 0;
    bool shownAnnotations = false;
    bool shownText = false;

private:
    std::optional<DxfOptions> m_answer;
    platform::DialogService* m_previous;
};

// Sets the starting point for a dialog: 1 means take and 0 means skip. Other settings get the
// defaults of a new InterfaceSettings. The assertion ends only this function, not the test that
// called it.
void storeOptions(int annotations, int text) {
    InterfaceSettings settings;
    settings.dxfAnnotations = annotations;
    settings.dxfText = text;
    ASSERT_TRUE(rewriteInterfaceSettings(interfaceMsgPath(), settings));
}

class DxfOpening : public testing::Test {
protected:
    std::string write(const std::string& name, const std::string& text) {
        const std::filesystem::path path = m_dir / name;
        test::writeFile(path, text);
        return path.string();
    }
    bool open(const std::string& path) {
        m_result = DrawingOpening();
        // The options carry no resolution question, so a plot file opened through here keeps 1016.
        const bool opened = openDrawingFile(path, OpeningOptions{}, m_result);
        // The reader's drawing is reached through a global function, so one left behind would
        // still be there at the next opening. The check runs after failed openings as well.
        EXPECT_EQ(plodrexHeader(), nullptr) << "the drawing is released after every opening";
        return opened;
    }
    // Counts over all pen layers, since the entities of one drawing may end up under different
    // pens; no layers give 0.
    std::size_t pathCount() const {
        std::size_t count = 0;
        for (PenLayer& layer : m_result.layers.nodes())
            count += ringSize(layer.paths);
        return count;
    }

    std::filesystem::path m_dir = test::makeTempDir("dxf");
    platform::RecordingMessageService m_messages;
    DrawingOpening m_result;
};

// A line of 10 mm, a dimension and a text.
std::string annotatedDrawing() {
    DxfSections s;
    // The dimension's visible line lives in the block *D1, which the DIMENSION record names under
    // code 2. Taking or skipping annotations therefore decides whether the block's line is drawn.
    s.blocks = dxfBlock("*D1", dxfLine(0, 20, 10, 20, 3));
    s.entities = dxfLine(0, 0, 10, 0, 1) +
                 dxfRecord("DIMENSION", {{8, "0"}, {2, "*D1"}, {10, "0"}, {20, "0"}}) +
                 dxfRecord("TEXT", {{8, "0"}, {10, "0"}, {20, "5"}, {40, "3"}, {1, "I"}});
    return dxfFile(s);
}

TEST_F(DxfOpening, DrawingIsScaledToDrawingUnitsAndKeepsNoSize) {
    ScriptedDxfDialog dialog(DxfOptions{});
    ASSERT_TRUE(open(write("line.DXF", test::dxfEntities(dxfLine(0, 0, 10, 0, 1)))));
    EXPECT_EQ(dialog.shown, 1);
    EXPECT_TRUE(m_messages.texts().isEmpty());
    EXPECT_EQ(m_result.kind, DocumentKind::Vector);
    EXPECT_EQ(m_result.resolution, 1016.0);
    // Width and height stay 0 although the path itself has an extent; the plot reader does fill
    // them in.
    EXPECT_EQ(m_result.width, 0.0);
    EXPECT_EQ(m_result.height, 0.0);
    // The path is dereferenced next, so a wrong count has to stop the test.
    ASSERT_EQ(pathCount(), 1u);
    const Path& path = *m_result.layers.head()->paths;
    EXPECT_EQ(m_result.layers.head()->pen, 2);
    // 1016 units per inch divided by 25.4 mm gives the 40. The difference is compared, so the test
    // does not depend on where the line is placed.
    EXPECT_DOUBLE_EQ(path.boxMax.x - path.boxMin.x, 400.0); // 10 mm at 40 units per mm
}

TEST_F(DxfOpening, OptionsComeFromTheDialogOrFromInterfaceMsg) {
    const std::string path = write("annotated.dxf", annotatedDrawing());
    {
        // The stored values are the opposite of the scripted answer. That way the values shown,
        // the values used and the values written back can be told apart.
        storeOptions(0, 1);
        ScriptedDxfDialog dialog(DxfOptions{DxfAnnotations::Take, DxfTexts::Skip});
        ASSERT_TRUE(open(path));
        EXPECT_FALSE(dialog.shownAnnotations); // the dialog showed what InterfaceMsg held
        EXPECT_TRUE(dialog.shownText);
        EXPECT_EQ(pathCount(), 2u); // the line and the dimension's line
        const InterfaceSettingsRead stored = readInterfaceSettings(interfaceMsgPath());
        EXPECT_EQ(stored.settings.dxfAnnotations, 1);
        EXPECT_EQ(stored.settings.dxfText, 0);
    }
    {
        // Needed again because the accepted dialog above left 1 and 0 in InterfaceMsg.
        storeOptions(0, 1);
        ScriptedDxfDialog cancelled(std::nullopt);
        // Cancelling the option dialog does not cancel the opening; it goes on with the stored
        // options.
        ASSERT_TRUE(open(path));
        EXPECT_EQ(pathCount(), 2u); // the line and the text's outline, as InterfaceMsg says
        const InterfaceSettingsRead stored = readInterfaceSettings(interfaceMsgPath());
        EXPECT_EQ(stored.settings.dxfText, 1);
    }
}

TEST_F(DxfOpening, EmptyDrawingsAndUnreadableFiles) {
    ScriptedDxfDialog dialog(DxfOptions{});
    // Only a dimension while annotations are not taken, only a fill: nothing to draw.
    DxfSections dimension;
    dimension.blocks = dxfBlock("*D1", dxfLine(0, 0, 10, 0, 1));
    dimension.entities = dxfRecord("DIMENSION", {{8, "0"}, {2, "*D1"}});
    const std::string fill = test::dxfEntities(
        dxfRecord("SOLID", {{10, "0"}, {20, "0"}, {11, "1"}, {21, "0"}, {12, "0"}, {22, "1"}}));
    // Both files are well-formed DXF, so they get the message for an empty drawing and not the one
    // for bad data.
    for (const std::string& text : {dxfFile(dimension), fill}) {
        m_messages.clear();
        EXPECT_FALSE(open(write("empty.dxf", text)));
        EXPECT_EQ(m_messages.texts(), QStringList{QStringLiteral("empty file!")});
        EXPECT_EQ(m_messages.captions(), QStringList{QStringLiteral("Message")});
        EXPECT_EQ(m_result.kind, DocumentKind::Empty);
        EXPECT_TRUE(m_result.layers.empty());
    }

    // Bytes the DXF reader cannot read go on to the other readers: a plot file is opened as one,
    // anything else is reported as no drawing at all.
    m_messages.clear();
    // The extension only decides which reader is tried first. The width of 100 shows that the plot
    // reader built this drawing, as a DXF drawing would report 0.
    EXPECT_TRUE(open(write("plot.dxf", "IN;SP1;PU0,0;PD100,0;")));
    EXPECT_EQ(m_result.resolution, 1016.0);
    EXPECT_EQ(m_result.width, 100.0);
    m_messages.clear();
    // The length is given because the data ends in a zero byte, which a plain C string would drop:
    // 18 letters and spaces, then 4 control bytes, make 22.
    EXPECT_FALSE(open(write("binary.dxf", std::string("AutoCAD Binary DXF\r\n\x1a\0", 22))));
    EXPECT_EQ(m_messages.texts(), QStringList{QStringLiteral("文件数据有错!")});
    // The two come from the empty drawings above; the plot text and the binary file add none.
    EXPECT_EQ(dialog.shown, 2); // only the readable DXF files asked
}

TEST_F(DxfOpening, CorpusFilesOpenOrFailWithTheirMessages) {
    ScriptedDxfDialog dialog(DxfOptions{DxfAnnotations::Take, DxfTexts::Take});
    int opened = 0;
    for (const auto& file : test::corpusFiles("dxf")) {
        SCOPED_TRACE(file.string());
        m_messages.clear();
        if (open(file.string())) {
            ++opened;
            EXPECT_TRUE(m_messages.texts().isEmpty());
            EXPECT_EQ(m_result.kind, DocumentKind::Vector);
            EXPECT_TRUE(checkLinks(m_result.layers.head()));
            continue;
        }
        // Exactly one message, whichever it is: a file that falls through several readers must not
        // be reported by each of them. Fatal because the text is indexed below.
        ASSERT_EQ(m_messages.texts().size(), 1);
        EXPECT_TRUE(m_messages.texts()[0] == QStringLiteral("empty file!") ||
                    m_messages.texts()[0] == QStringLiteral("文件数据有错!"))
            << m_messages.texts()[0].toStdString();
    }
    // Without a corpus the loop did not run and opened is still 0, which is no failure.
    if (!test::corpusFiles("dxf").empty()) {
        EXPECT_GT(opened, 0);
    }
}

// The four characters are the dot and the letters in any case. "dxf" is one too short, "a_dxf" has
// the letters but no dot, and ".dxf" passes as a whole name.
TEST_F(DxfOpening, OnlyTheLastFourCharactersCount) {
    EXPECT_TRUE(hasDxfExtension("a.dxf"));
    EXPECT_TRUE(hasDxfExtension("/x/B.DxF"));
    EXPECT_TRUE(hasDxfExtension(".dxf"));
    EXPECT_FALSE(hasDxfExtension("dxf"));
    EXPECT_FALSE(hasDxfExtension("a.dxf.plt"));
    EXPECT_FALSE(hasDxfExtension("a_dxf"));
}

TEST(DxfOptionDialogTexts, TextsComeFromTheTextTable) {
    DxfOptionDialog dialog;
    // The texts are read after this call, which prepares the dialog without showing it.
    dialog.initDialog();
    EXPECT_EQ(dialog.controlText(DxfOptionDialog::annotationsCheckId), QStringLiteral("输出标注"));
    EXPECT_EQ(dialog.controlText(DxfOptionDialog::textCheckId), QStringLiteral("输出文字"));
    EXPECT_EQ(dialog.controlText(DxfOptionDialog::okButtonId), QStringLiteral("关闭"));
    EXPECT_EQ(dialog.caption(), QStringLiteral("选择输出"));
}

} // namespace
} // namespace brenvox
