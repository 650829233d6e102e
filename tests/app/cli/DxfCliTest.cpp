// brenvox-cli open on DXF files: the two DXF flags answer the option dialog.
#include "CliRun.h"
#include "params/InterfaceSettings.h"
#include "params/ParameterFiles.h"
#include "support/DxfText.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace brenvox {
namespace {

// Opens small DXF drawings with brenvox-cli and checks how many paths come out and which choices
// are stored in InterfaceMsg. openWithCli parses the output and keeps exit status and error text
// beside it, so the same helper serves runs that succeed and runs that fail. pathCount adds up the
// paths over all layers, which makes the effect of a flag visible as a number.
struct CliOpening {
    int exitCode = -1;
    QJsonObject document;
    QString err;
};

CliOpening openWithCli(const QStringList& arguments) {
    const test::CliRun cli = test::runCli(QStringList{QStringLiteral("open")} << arguments);
    CliOpening run;
    run.exitCode = cli.exitCode;
    // A failed run prints no JSON; parsing then gives an empty object, and pathCount returns 0 for
    // it.
    run.document = QJsonDocument::fromJson(cli.out).object();
    run.err = cli.err;
    return run;
}

int pathCount(const QJsonObject& document) {
    int count = 0;
    for (const QJsonValue& layer : document[QStringLiteral("layers")].toArray())
        count += static_cast<int>(layer[QStringLiteral("paths")].toArray().size());
    return count;
}

TEST(DxfCli, FlagsChooseAnnotationsAndTextAndAreRemembered) {
    test::DxfSections s;
    // The block holds the line that the DIMENSION record refers to by the name *D1, so that line
    // belongs to the annotation and not to the plain drawing.
    s.blocks = test::dxfBlock("*D1", test::dxfLine(0, 20, 10, 20, 3));
    s.entities = test::dxfLine(0, 0, 10, 0, 1) +
                 test::dxfRecord("DIMENSION", {{8, "0"}, {2, "*D1"}}) +
                 test::dxfRecord("TEXT", {{8, "0"}, {10, "0"}, {20, "5"}, {40, "3"}, {1, "I"}});
    const auto path = test::makeTempDir("dxfcli") / "drawing.dxf";
    test::writeFile(path, test::dxfFile(s));
    const QString file = QString::fromStdString(path.string());
    struct Case {
        QStringList flags;
        int paths;
        int annotations;
        int text;
    };
    const Case cases[] = {
        {{}, 1, 0, 0},
        {{QStringLiteral("--dxf-annotations")}, 2, 1, 0},
        {{QStringLiteral("--dxf-text")}, 2, 0, 1},
        {{QStringLiteral("--dxf-annotations"), QStringLiteral("--dxf-text")}, 3, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags.join(' ').toStdString());
        const CliOpening run = openWithCli(QStringList{file} << c.flags);
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_EQ(run.document[QStringLiteral("resolution")].toDouble(), 1016.0);
        EXPECT_EQ(run.document[QStringLiteral("width")].toDouble(), 0.0);
        EXPECT_EQ(pathCount(run.document), c.paths);
        const InterfaceSettingsRead stored = readInterfaceSettings(interfaceMsgPath());
        EXPECT_EQ(stored.settings.dxfAnnotations, c.annotations);
        EXPECT_EQ(stored.settings.dxfText, c.text);
    }

    const auto empty = test::makeTempDir("dxfcli") / "empty.dxf";
    // A well-formed file whose ENTITIES section has no entities must fail with its own message.
    test::writeFile(empty, "0\nSECTION\n2\nENTITIES\n0\nENDSEC\n0\nEOF\n");
    const CliOpening failed = openWithCli({QString::fromStdString(empty.string())});
    EXPECT_EQ(failed.exitCode, 1);
    EXPECT_EQ(failed.err, QStringLiteral("Message: empty file!\n"));
}

} // namespace
} // namespace brenvox
