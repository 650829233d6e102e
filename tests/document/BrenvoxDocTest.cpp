// The document: construction, opening, Save and Save As, closing and the hand-over to a view.
#include "document/BrenvoxDoc.h"
#include "document/ApplicationState.h"
#include "document/CarveFile.h"
#include "formats/PlotWriter.h"
#include "params/ImportResolutionDialog.h"
#include "params/InterfaceSettings.h"
#include "params/ParameterFiles.h"
#include "params/RegMsg.h"
#include "platform/ByteOrder.h"
#include "platform/FileDialogService.h"
#include "platform/MessageService.h"
#include "support/BmpFiles.h"
#include "support/Drawing.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QImage>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <sys/resource.h>

namespace brenvox {
namespace {

namespace fs = std::filesystem;

const QByteArray unnamed("\xCE\xB4\xC3\xFC\xC3\xFB"); // "未命名"
const QString cannotSave = QStringLiteral("文件不能保存!");

// Answers the import resolution dialog (242) from a script as an operator would: a number is
// typed into the third choice and confirmed, nothing cancels. Counts how often it was asked.
class ScriptedResolutions : public platform::DialogService {
public:
    ScriptedResolutions()
        : m_previous(platform::setDialogService(this)) {}
    ~ScriptedResolutions() override { platform::setDialogService(m_previous); }

    void answer(std::optional<int> resolution) { m_script.push_back(resolution); }
    int asked() const { return m_asked; }

    platform::DialogResult exec(platform::ModalDialog& dialog) override {
        auto* question = dynamic_cast<ImportResolutionDialog*>(&dialog);
        if (!question)
            return platform::DialogResult::Cancel;
        ++m_asked;
        const std::optional<int> resolution = m_script.empty() ? std::nullopt : m_script.front();
        if (!m_script.empty())
            m_script.pop_front();
        if (!resolution)
            return platform::DialogResult::Cancel;
        question->initDialog();
        question->choose(ResolutionChoice::Other);
        question->setNumberText(QString::number(*resolution));
        question->accept();
        return platform::DialogResult::Ok;
    }

private:
    platform::DialogService* m_previous;
    std::deque<std::optional<int>> m_script;
    int m_asked = 0;
};

std::string tableBytes(const EngraveParamTable& table) {
    return std::string(reinterpret_cast<const char*>(table.data()), sizeof table);
}

// Pen lists compare field by field.
std::vector<std::tuple<uint32_t, int32_t, int32_t, std::string>>
fieldsOf(const std::vector<PenListEntry>& pens) {
    std::vector<std::tuple<uint32_t, int32_t, int32_t, std::string>> fields;
    for (const PenListEntry& pen : pens)
        fields.emplace_back(pen.colour, pen.pen, pen.order, pen.name);
    return fields;
}

// A table whose every record differs from a constructed one and from RegMsg's values.
EngraveParamTable markedTable(uint8_t mark) {
    EngraveParamTable table{};
    for (int i = 0; i < engraveParamCount; ++i) {
        table[i].workMode = mark;
        table[i].sweepDirection = 3;
        table[i].outlineSpeed = static_cast<float>(i) * 0.25f + mark;
        table[i].scanPrecision = static_cast<int16_t>(500 + mark);
        table[i].halftoneSize = 1.5;
    }
    return table;
}

class Document : public testing::Test {
protected:
    void SetUp() override {
        fs::remove(regMsgPath());
        createOrVerifyRegMsg(regMsgPath(), unnamed);
    }

    std::string write(const std::string& name, std::string_view bytes) {
        const fs::path path = m_dir / name;
        test::writeFile(path, bytes);
        return path.string();
    }

    // A vector .carve file as the document writes it, built from its parts.
    std::string writeCarve(const std::string& name, const std::string& plot, double resolution,
                           const EngraveParamTable& table, const std::vector<PenListEntry>& pens) {
        const auto appendix =
            vectorAppendix(resolution, table, pens, static_cast<int64_t>(plot.size()));
        return write(name, plot + std::string(appendix.begin(), appendix.end()));
    }

    // Saves through the Save command with the file dialog answered by `path` and `entry`.
    SaveResult save(CBrenvoxDoc& document, const std::string& path,
                    SaveFilterEntry entry = SaveFilterEntry::Carve) {
        m_files.answer(platform::FileDialogChoice{path, static_cast<int>(entry)});
        return document.OnFileSave();
    }

    fs::path m_dir = test::makeTempDir("document");
    platform::RecordingMessageService m_messages;
    ScriptedResolutions m_dialogs;
    platform::ScriptedFileDialogService m_files;
};

const std::string houseText = "SP2;PU0,0;PD400,0,400,300,200,500,0,300,0,0;"
                              "SP5;PU100,100;PD150,100,150,200;SP0;";

TEST_F(Document, ConstructionValuesAndTheEmptyDocument) {
    CBrenvoxDoc document;
    EXPECT_EQ(document.kind(), DocumentKind::Empty);
    EXPECT_EQ(document.resolution(), 1016.0);
    EXPECT_EQ(document.scaleDivisor(), 1);
    EXPECT_EQ(document.dataCoordinatePosition(), 3);
    EXPECT_EQ(document.outputJob().firstWord, 0);
    EXPECT_TRUE(document.outputJob().layers.empty());
    ASSERT_NE(document.palette(), nullptr);
    ASSERT_NE(document.params(), nullptr);
    const EngraveParamTable constructed{};
    for (const EngraveParamRecord& record : *document.params()) {
        const auto* bytes = reinterpret_cast<const uint8_t*>(&record);
        EXPECT_TRUE(std::all_of(bytes + 52, bytes + 60, [](uint8_t b) { return b == 0; }));
        EXPECT_EQ(record.halftoneSize, 0.8);
        EXPECT_EQ(record.halftoneSpacing, 0.3);
    }
    EXPECT_EQ(tableBytes(*document.params()), tableBytes(constructed));

    ASSERT_TRUE(document.OnNewDocument());
    EXPECT_EQ(document.kind(), DocumentKind::Empty);
    // Save and Save As are disabled: the command asks nothing and writes nothing.
    EXPECT_FALSE(document.OnUpdateFileSave());
    EXPECT_EQ(save(document, (m_dir / "empty.carve").string()), SaveResult::Disabled);
    EXPECT_TRUE(m_files.asked().empty());
    EXPECT_FALSE(fs::exists(m_dir / "empty.carve"));
}

TEST_F(Document, TitlesStartingWithTheProgramPrefixSayDoc) {
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("brenvo1"), QStringLiteral("Doc1")},
        {QStringLiteral("BRENVOx2"), QStringLiteral("Docx2")},
        {QStringLiteral("Brenvo"), QStringLiteral("Doc")},
        {QStringLiteral("brenv1"), QStringLiteral("brenv1")},
        {QStringLiteral("house.plt"), QStringLiteral("house.plt")},
        {QStringLiteral("my brenvo1"), QStringLiteral("my brenvo1")},
    };
    CBrenvoxDoc document;
    for (const auto& [title, shown] : cases) {
        SCOPED_TRACE(title.toStdString());
        document.SetTitle(title);
        EXPECT_EQ(document.title(), shown);
    }
    // The path name titles the document through the same rule.
    document.SetPathName((m_dir / "Brenvo7.plt").string());
    EXPECT_EQ(document.title(), QStringLiteral("Doc7.plt"));
}

TEST_F(Document, PlotFileAsksItsResolutionOnceAndCancelKeepsIt) {
    const std::string path = write("house.plt", houseText);
    const std::pair<std::optional<int>, double> cases[] = {
        {1000, 1000.0}, {1016, 1016.0}, {1234, 1234.0}, {std::nullopt, 1016.0}};
    for (const auto& [answer, resolution] : cases) {
        SCOPED_TRACE(answer ? std::to_string(*answer) : "cancelled");
        const int askedBefore = m_dialogs.asked();
        m_dialogs.answer(answer);
        CBrenvoxDoc document;
        ASSERT_TRUE(platform::openDocumentFile(document, path));
        EXPECT_EQ(m_dialogs.asked(), askedBefore + 1);
        EXPECT_EQ(document.kind(), DocumentKind::Vector);
        EXPECT_EQ(document.resolution(), resolution);
        EXPECT_EQ(document.width(), 400.0);
        EXPECT_EQ(document.height(), 500.0);
        EXPECT_EQ(document.pathName(), path);
        EXPECT_EQ(document.title(), QStringLiteral("house.plt"));
        EXPECT_TRUE(document.OnUpdateFileSave());
        EXPECT_TRUE(applicationState().documentOpened());
        // RegMsg's pen list: one entry per layer, in layer order.
        ASSERT_EQ(document.penList().size(), 2u);
        EXPECT_EQ(document.penList()[1].pen, 5);
        EXPECT_EQ(document.penList()[1].order, 2);
    }
    EXPECT_TRUE(m_messages.texts().isEmpty());
}

TEST_F(Document, UnrecognisedFileIsReportedOnceAndLeavesTheDocumentEmpty) {
    const std::string path = write("notes.txt", "This is a text file, not a drawing.\n");
    CBrenvoxDoc document;
    EXPECT_FALSE(platform::openDocumentFile(document, path));
    EXPECT_EQ(m_messages.texts(), QStringList{QStringLiteral("文件数据有错!")});
    EXPECT_EQ(m_messages.captions(), QStringList{QStringLiteral("Message")});
    EXPECT_EQ(document.kind(), DocumentKind::Empty);
    EXPECT_TRUE(document.pathName().empty());
    EXPECT_FALSE(document.OnUpdateFileSave());
    EXPECT_EQ(m_dialogs.asked(), 0);
}

// A plot file saved as .carve opens again as the same document, also under an upper-case name,
// without the resolution question; the file is the plot text at the document's own resolution
// followed by the vector appendix.
TEST_F(Document, PlotSavedAsCarveOpensAsTheSameDocument) {
    EngraveParamTable regMsgTable = regMsgCreationTable();
    regMsgTable[2].workMode = 9;
    regMsgTable[2].sweepSpeed = 2.5f;
    regMsgTable[5].outlineSpeed = 7.0f;
    ASSERT_TRUE(savePenTable(regMsgPath(), regMsgTable,
                             {{0x00112233, 2, 1, "two"}, {0x00445566, 5, 2, "five"}}));

    m_dialogs.answer(1000);
    CBrenvoxDoc original;
    ASSERT_TRUE(platform::openDocumentFile(original, write("house.plt", houseText)));
    const std::string carve = (m_dir / "house.carve").string();
    original.SetModifiedFlag();
    ASSERT_EQ(save(original, carve), SaveResult::Saved);
    EXPECT_FALSE(original.IsModified()) << "the saved file holds the work";
    ASSERT_EQ(m_files.asked().size(), 1u);
    EXPECT_EQ(m_files.asked()[0].filter,
              QStringLiteral("CARVE(*.carve)|*.carve|PLT (*.plt)|*.plt||"));
    EXPECT_TRUE(m_files.asked()[0].defaultExtension.isEmpty());
    EXPECT_TRUE(m_files.asked()[0].fileName.isEmpty());
    EXPECT_TRUE(m_files.asked()[0].hideReadOnly);
    EXPECT_TRUE(m_files.asked()[0].overwritePrompt);
    // The document keeps its path; only the one question of the opening was asked.
    EXPECT_EQ(original.pathName(), (m_dir / "house.plt").string());
    EXPECT_EQ(m_dialogs.asked(), 1);

    const std::string plot = plotText(original.outputJob().layers.head(), 1000, 1000);
    const auto appendix = vectorAppendix(1000.0, *original.params(), original.penList(),
                                         static_cast<int64_t>(plot.size()));
    EXPECT_EQ(test::readFile(carve), plot + std::string(appendix.begin(), appendix.end()));

    fs::copy_file(carve, m_dir / "A.CARVE");
    for (const std::string& path : {carve, (m_dir / "A.CARVE").string()}) {
        SCOPED_TRACE(path);
        CBrenvoxDoc reopened;
        ASSERT_TRUE(platform::openDocumentFile(reopened, path));
        EXPECT_EQ(m_dialogs.asked(), 1);
        EXPECT_EQ(reopened.kind(), DocumentKind::Vector);
        EXPECT_EQ(reopened.resolution(), 1000.0);
        EXPECT_EQ(reopened.width(), original.width());
        EXPECT_EQ(reopened.height(), original.height());
        EXPECT_EQ(reopened.tablePosition(), static_cast<int32_t>(plot.size() + 4));
        EXPECT_EQ(test::describe(reopened.outputJob().layers.head()),
                  test::describe(original.outputJob().layers.head()));
        EXPECT_EQ(tableBytes(*reopened.params()), tableBytes(*original.params()));
        EXPECT_EQ(fieldsOf(reopened.penList()), fieldsOf(original.penList()));
        EXPECT_EQ(reopened.penList()[0].name, "two");
        EXPECT_EQ(reopened.penList()[1].colour, 0x00445566u);
    }
    EXPECT_TRUE(m_messages.texts().isEmpty());
}

// A .carve file whose appendix cannot be trusted keeps what the plot part gave: the resolution
// of the document, the constructed table and no pens.
TEST_F(Document, CarveWithoutUsableAppendixKeepsTheOpeningsValues) {
    const std::string plot = "SP1;PU0,0;PD10,20;SP0;";
    const std::string cases[] = {
        plot,                                                      // no appendix at all
        plot + std::string("\xFF\xFF\xFF\x7F\x00\x00\x00\x00", 8), // table beyond the file
    };
    for (const std::string& bytes : cases) {
        SCOPED_TRACE(bytes.size());
        CBrenvoxDoc document;
        ASSERT_TRUE(platform::openDocumentFile(document, write("plain.carve", bytes)));
        EXPECT_EQ(document.resolution(), 1016.0);
        EXPECT_EQ(tableBytes(*document.params()), tableBytes(EngraveParamTable{}));
        EXPECT_TRUE(document.penList().empty());
        EXPECT_EQ(document.tablePosition(), 0);
    }
    // A resolution field of 0, a negative or a value that is no number carries no resolution:
    // the document takes the last plot import resolution; the rest of the appendix is read.
    InterfaceSettingsRead stored = readInterfaceSettings(interfaceMsgPath());
    stored.settings.importResolution = 508;
    ASSERT_TRUE(rewriteInterfaceSettings(interfaceMsgPath(), stored.settings));
    for (const double field : {0.0, -1016.0, std::nan("")}) {
        SCOPED_TRACE(field);
        CBrenvoxDoc document;
        const std::string path =
            writeCarve("zero.carve", plot, field, markedTable(4), {{0x0000FF, 1, 1, "one"}});
        ASSERT_TRUE(platform::openDocumentFile(document, path));
        EXPECT_EQ(document.resolution(), 508.0);
        EXPECT_EQ(tableBytes(*document.params()), tableBytes(markedTable(4)));
        ASSERT_EQ(document.penList().size(), 1u);
    }
    EXPECT_EQ(m_dialogs.asked(), 0);
}

// An oversized drawing is reduced on opening; the stored resolution is reduced with it, so that
// the drawing keeps its size in inches: 30000 x 20000 units give the divisor 4.
TEST_F(Document, ReducedCarveDrawingKeepsItsSize) {
    CBrenvoxDoc document;
    const std::string path = writeCarve("large.carve", "SP1;PU0,0;PD30000,20000;SP0;", 1000,
                                        markedTable(4), {{0x0000FF, 1, 1, "one"}});
    ASSERT_TRUE(platform::openDocumentFile(document, path));
    EXPECT_EQ(document.scaleDivisor(), 4);
    EXPECT_EQ(document.resolution(), 250.0);
    const test::Corners corners = test::describe(document.outputJob().layers.head())[0].paths[0];
    EXPECT_EQ(corners.back(), (test::Corner{7500, 0}));
}

TEST_F(Document, SaveAsPlotFileConvertsToTheChosenResolution) {
    m_dialogs.answer(1016);
    CBrenvoxDoc document;
    ASSERT_TRUE(platform::openDocumentFile(document, write("house.plt", houseText)));
    const PenLayer* layers = document.outputJob().layers.head();
    const std::pair<std::optional<int>, int> cases[] = {
        {1000, 1000}, {2540, 2540}, {std::nullopt, 1016}};
    for (const auto& [answer, target] : cases) {
        SCOPED_TRACE(target);
        const int asked = m_dialogs.asked();
        m_dialogs.answer(answer);
        const std::string path = (m_dir / "out.plt").string();
        ASSERT_EQ(save(document, path, SaveFilterEntry::Plot), SaveResult::Saved);
        EXPECT_EQ(m_dialogs.asked(), asked + 1);
        // Nothing is appended to a plot file.
        EXPECT_EQ(test::readFile(path), plotText(layers, 1016, target));
    }
    EXPECT_EQ(document.resolution(), 1016.0);
    EXPECT_TRUE(m_messages.texts().isEmpty());
    // At 1000 from 1016 every coordinate is scaled by 1000/1016: 400 becomes 393.7007874.
    m_dialogs.answer(1000);
    ASSERT_EQ(save(document, (m_dir / "out.plt").string(), SaveFilterEntry::Plot),
              SaveResult::Saved);
    EXPECT_NE(test::readFile(m_dir / "out.plt").find("PD393.70078740 "), std::string::npos);
}

// A drawing reduced below one unit per inch still converts to the target resolution: 3000000
// units at 1000 per inch are divided by 20002 on opening and come back at their size.
TEST_F(Document, ReducedDrawingSavesAsPlotFileAtItsSize) {
    m_dialogs.answer(1000);
    CBrenvoxDoc document;
    ASSERT_TRUE(platform::openDocumentFile(document,
                                           write("huge.plt", "SP1;PU0,0;PD3000000,2000000;SP0;")));
    ASSERT_EQ(document.scaleDivisor(), 20002);
    ASSERT_LT(document.resolution(), 1.0);
    m_dialogs.answer(1000);
    ASSERT_EQ(save(document, (m_dir / "huge-out.plt").string(), SaveFilterEntry::Plot),
              SaveResult::Saved);
    const std::string text = test::readFile(m_dir / "huge-out.plt");
    const std::size_t last = text.rfind("PD");
    ASSERT_NE(last, std::string::npos);
    double x = 0;
    double y = 0;
    ASSERT_EQ(std::sscanf(text.c_str() + last, "PD%lf %lf;", &x, &y), 2);
    EXPECT_NEAR(x, 3000000.0, 1e-3);
    EXPECT_NEAR(y, 2000000.0, 1e-3);
}

TEST_F(Document, CancelledFileDialogWritesNothing) {
    CBrenvoxDoc document;
    ASSERT_TRUE(platform::openDocumentFile(document, write("house.plt", houseText)));
    m_files.answer(std::nullopt);
    EXPECT_EQ(document.OnFileSave(), SaveResult::Cancelled);
    EXPECT_EQ(fs::directory_iterator(m_dir)->path().filename(), "house.plt");
    EXPECT_EQ(std::distance(fs::directory_iterator(m_dir), fs::directory_iterator()), 1);
    EXPECT_TRUE(m_messages.texts().isEmpty());
}

// Restores the process's file size limit when it goes.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &m_saved);
        m_previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_saved;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_previousHandler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_saved{};
    void (*m_previousHandler)(int) = nullptr;
};

// A save that cannot be completed reports "文件不能保存!" and leaves the file that was there
// byte for byte as it was, and no temporary file behind.
TEST_F(Document, FailedSaveLeavesTheOldFileUntouched) {
    CBrenvoxDoc document;
    ASSERT_TRUE(platform::openDocumentFile(document, write("house.plt", houseText)));
    const std::string oldBytes = "the user's earlier work\n";
    const std::string old = write("work.carve", oldBytes);
    const std::string notADirectory = write("plain-file", "x");
    fs::create_directory(m_dir / "folder.carve");
    test::writeFile(m_dir / "folder.carve" / "inside", "kept");

    struct Case {
        const char* name;
        std::string path;
        rlim_t fileSizeLimit; // 0: none
    };
    const Case cases[] = {
        {"the new file does not fit", old, 4096},
        {"the parent is a regular file", notADirectory + "/work.carve", 0},
        {"the target is a folder", (m_dir / "folder.carve").string(), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_messages.clear();
        SaveResult result;
        {
            std::optional<FileSizeLimit> limit;
            if (c.fileSizeLimit)
                limit.emplace(c.fileSizeLimit);
            result = save(document, c.path);
        }
        EXPECT_EQ(result, SaveResult::Failed);
        EXPECT_EQ(m_messages.texts(), QStringList{cannotSave});
        // Compared as a whole so that a changed file is not printed byte by byte.
        EXPECT_TRUE(test::readFile(old) == oldBytes) << "the old file changed";
        EXPECT_EQ(test::readFile(notADirectory), "x");
        EXPECT_EQ(test::readFile(m_dir / "folder.carve" / "inside"), "kept");
        std::vector<std::string> names;
        for (const fs::directory_entry& entry : fs::directory_iterator(m_dir))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"folder.carve", "house.plt", "plain-file",
                                                   "work.carve"}));
    }
    // The same save without the obstacle replaces the old file.
    ASSERT_EQ(save(document, old), SaveResult::Saved);
    EXPECT_NE(test::readFile(old), oldBytes);
}

// Closing a vector document stores its table and pen colours in RegMsg, so the last vector
// document closed decides the stored pen parameters.
TEST_F(Document, ClosingVectorDocumentsLeavesTheLastOnesPensInRegMsg) {
    const std::string plot = "SP1;PU0,0;PD10,20;SP3;PU5,5;PD9,9;SP0;";
    CBrenvoxDoc first;
    CBrenvoxDoc second;
    ASSERT_TRUE(platform::openDocumentFile(
        first, writeCarve("first.carve", plot, 1000, markedTable(6),
                          {{0x000001, 1, 1, "first1"}, {0x000003, 3, 2, "first3"}})));
    ASSERT_TRUE(platform::openDocumentFile(
        second, writeCarve("second.carve", plot, 1000, markedTable(9),
                           {{0x0000AA, 1, 1, "second1"}, {0x0000BB, 3, 2, "second3"}})));
    first.OnCloseDocument();
    second.OnCloseDocument();
    EXPECT_EQ(first.params(), nullptr);
    EXPECT_EQ(first.palette(), nullptr);
    EXPECT_TRUE(second.outputJob().layers.empty());

    EngraveParamTable stored{};
    ASSERT_TRUE(loadPenTable(regMsgPath(), stored));
    const EngraveParamTable expected = markedTable(9);
    for (int pen : {0, 1, 3, 456}) {
        SCOPED_TRACE(pen);
        EXPECT_EQ(stored[pen].workMode, 9);
        EXPECT_EQ(stored[pen].outlineSpeed, expected[pen].outlineSpeed);
        EXPECT_EQ(stored[pen].scanPrecision, 509);
    }
    LayerRing layers = test::buildDrawing({{1, {{{0, 0}}}}, {3, {{{0, 0}}}}});
    const auto pens = buildPenList(regMsgPath(), layers.head(), unnamed);
    ASSERT_TRUE(pens);
    EXPECT_EQ(fieldsOf(*pens),
              (fieldsOf({{0x0000AA, 1, 1, "second1"}, {0x0000BB, 3, 2, "second3"}})));
}

// A stand-in for the view: at its first update it takes the drawing over and answers for it.
class MinimalView : public WorkingDrawing {
public:
    explicit MinimalView(CBrenvoxDoc& document)
        : m_document(document)
        , m_drawing(document.handOverDrawing(*this)) {}
    ~MinimalView() override { m_document.releaseWorkingDrawing(*this); }
    MinimalView(const MinimalView&) = delete;
    MinimalView& operator=(const MinimalView&) = delete;

    const PenLayer* workingLayers() const override { return m_drawing.layers.head(); }
    const std::vector<PenListEntry>& workingPenList() const override { return m_drawing.penList; }
    const std::vector<GroupEntry>& workingGroups() const override { return m_drawing.groups; }

    HandedOverDrawing& drawing() { return m_drawing; }

private:
    CBrenvoxDoc& m_document;
    HandedOverDrawing m_drawing;
};

TEST_F(Document, AfterTheHandOverSavingAndClosingUseTheViewsDrawing) {
    CBrenvoxDoc document;
    ASSERT_TRUE(platform::openDocumentFile(document, write("house.plt", houseText)));
    const std::vector<test::LayerSpec> opened = test::describe(document.outputJob().layers.head());
    const auto openedPens = fieldsOf(document.penList());

    MinimalView view(document);
    EXPECT_TRUE(document.outputJob().layers.empty());
    EXPECT_TRUE(document.penList().empty());
    EXPECT_EQ(&document.workingDrawing(), &view);
    EXPECT_EQ(test::describe(view.workingLayers()), opened);
    EXPECT_EQ(fieldsOf(view.workingPenList()), openedPens);

    // The view edits its copies: a new pen 7 with one path, and a colour for it.
    view.drawing().layers = test::buildDrawing(
        {{2, test::describe(view.workingLayers())[0].paths}, {7, {{{1, 1}, {30, 1}}}}});
    view.drawing().penList = {view.workingPenList()[0], {0x00ABCDEF, 7, 2, "seven"}};

    const std::string carve = (m_dir / "edited.carve").string();
    ASSERT_EQ(save(document, carve), SaveResult::Saved);
    CBrenvoxDoc reopened;
    ASSERT_TRUE(platform::openDocumentFile(reopened, carve));
    const std::vector<test::LayerSpec> saved = test::describe(reopened.outputJob().layers.head());
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(saved[0].pen, 2);
    EXPECT_EQ(saved[1].pen, 7);
    EXPECT_EQ(fieldsOf(reopened.penList()), fieldsOf(view.workingPenList()));

    // Closing stores the view's pen colours.
    document.OnCloseDocument();
    LayerRing pen7 = test::buildDrawing({{7, {{{0, 0}}}}});
    const auto pens = buildPenList(regMsgPath(), pen7.head(), unnamed);
    ASSERT_TRUE(pens);
    EXPECT_EQ(pens->at(0).colour, 0x00ABCDEFu);
    EXPECT_EQ(pens->at(0).name, "seven");
}

// A 3 x 2 true-colour picture at 300 dots per inch: the bottom row white, black, white; the top
// row black, black, white.
std::string colourPicture(const std::string& appendix = {}) {
    test::BmpFields fields;
    fields.width = 3;
    fields.height = 2;
    fields.bitsPerPixel = 24;
    fields.xPelsPerMeter = 11811;
    fields.yPelsPerMeter = 11811;
    fields.rows = {{255, 255, 255, 0, 0, 0, 255, 255, 255}, {0, 0, 0, 0, 0, 0, 255, 255, 255}};
    fields.appendix = appendix;
    return test::makeBmp(fields);
}

TEST_F(Document, PlainPictureGetsTheBitmapDefaultsAndSavesOnlyAsCarve) {
    const std::string regMsgBefore = test::readFile(regMsgPath());
    CBrenvoxDoc document;
    ASSERT_TRUE(platform::openDocumentFile(document, write("picture.bmp", colourPicture())));
    EXPECT_EQ(document.kind(), DocumentKind::Bitmap);
    EXPECT_EQ(document.resolution(), 300.0);
    EXPECT_EQ(document.width(), 3.0);
    EXPECT_EQ(document.height(), 2.0);
    ASSERT_TRUE(document.picture());
    EXPECT_EQ(document.picture()->bitsPerPixel, 8);
    EXPECT_EQ((*document.params())[0].workMode, 1);
    EXPECT_EQ((*document.params())[300].workMode, 6);
    EXPECT_EQ((*document.params())[0].scanPrecision, 300);
    EXPECT_TRUE(document.rectangles().empty());
    EXPECT_TRUE(document.groups().empty());
    EXPECT_EQ((*document.palette())[4 * 7], 7); // the grey ramp

    ASSERT_EQ(save(document, (m_dir / "picture.carve").string()), SaveResult::Saved);
    ASSERT_EQ(m_files.asked().size(), 1u);
    EXPECT_EQ(m_files.asked()[0].filter, QStringLiteral("CARVE(*.carve)|*.carve||"));
    EXPECT_EQ(document.picture()->fileName, (m_dir / "picture.carve").string());
    // No areas and no groups: the fixed part of the appendix and no point records.
    EXPECT_EQ(fs::file_size(m_dir / "picture.carve"),
              static_cast<std::uintmax_t>(document.picture()->fileSize) +
                  carveBitmapAppendixFixedSize);
    EXPECT_EQ(m_dialogs.asked(), 0);

    // Closing a bitmap document leaves RegMsg alone.
    document.OnCloseDocument();
    EXPECT_TRUE(test::readFile(regMsgPath()) == regMsgBefore);
    EXPECT_FALSE(document.picture());
    EXPECT_TRUE(document.pixels().empty());
}

// A picture saved with its areas and groups opens again with all of them, records 0 to 255 of
// its table and the construction values beyond; any BMP reader still reads the picture.
TEST_F(Document, BitmapCarveKeepsPictureTableAreasAndGroups) {
    CBrenvoxDoc original;
    ASSERT_TRUE(platform::openDocumentFile(original, write("picture.bmp", colourPicture())));
    (*original.params())[0].workMode = 4;
    (*original.params())[2].customSpeed = 1.25f;
    (*original.params())[2].useCount = 2;
    (*original.params())[400].workMode = 3; // beyond what the file keeps
    original.rectangles() = {{0, 0, 2, 1}, {1, 0.5, 3, 2}};
    original.linePointCounts() = {3, 2};
    original.linePoints() = {{0, 0}, {2, 0}, {1, 1.5}, {2.5, 0.5}, {3, 2}};

    MinimalView view(original);
    view.drawing().groups = {{1, 2}, {2, 2}};
    const std::string carve = (m_dir / "picture.carve").string();
    ASSERT_EQ(save(original, carve), SaveResult::Saved);

    QImage image;
    ASSERT_TRUE(image.load(QString::fromStdString(carve), "BMP"));
    EXPECT_EQ(image.size(), QSize(3, 2));
    EXPECT_EQ(qGray(image.pixel(1, 1)), 0); // bottom row: white, black, white
    EXPECT_EQ(qGray(image.pixel(0, 1)), 255);

    CBrenvoxDoc reopened;
    ASSERT_TRUE(platform::openDocumentFile(reopened, carve));
    EXPECT_EQ(reopened.kind(), DocumentKind::Bitmap);
    EXPECT_EQ(reopened.resolution(), original.resolution());
    EXPECT_EQ(reopened.pixels(), original.pixels());
    EXPECT_EQ(reopened.picture()->width, 3);
    EXPECT_EQ(reopened.picture()->xPelsPerMeter, 11811);
    const EngraveParamTable constructed{};
    for (int number = 0; number < engraveParamCount; ++number) {
        const EngraveParamRecord& expected =
            number < 256 ? (*original.params())[number] : constructed[number];
        ASSERT_EQ(std::memcmp(&(*reopened.params())[number], &expected, sizeof expected), 0)
            << "record " << number;
    }
    EXPECT_EQ(reopened.groups(), (std::vector<GroupEntry>{{1, 2}, {2, 2}}));
    ASSERT_EQ(reopened.rectangles().size(), 2u);
    EXPECT_EQ(reopened.rectangles()[1].top, 0.5);
    EXPECT_EQ(reopened.linePointCounts(), (std::vector<int32_t>{3, 2}));
    ASSERT_EQ(reopened.linePoints().size(), 5u);
    EXPECT_EQ(reopened.linePoints()[2].y, 1.5);
    EXPECT_TRUE(m_messages.texts().isEmpty());
}

} // namespace
} // namespace brenvox
