// The import resolution dialog: its state when it opens, the choices, OK and what it stores.
#include "params/ImportResolutionDialog.h"
#include "params/InterfaceSettings.h"
#include "params/ParameterFiles.h"
#include "platform/DialogService.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <functional>

namespace brenvox {
namespace {

namespace fs = std::filesystem;

// The tests share one file on disk, interfaceMsgPath(), so it is removed before and after each of
// them and no stored resolution leaks from one to the next. A test that needs a record writes it
// with store(), opens the dialog through opened(), and then checks the dialog's getters or reads
// the record back with stored(). The file must be in its final state before opened() runs, because
// the choice and number the dialog shows come from it.
class ImportResolution : public testing::Test {
protected:
    void SetUp() override { fs::remove_all(interfaceMsgPath()); }
    void TearDown() override { fs::remove_all(interfaceMsgPath()); }

    // An InterfaceMsg whose other fields are not the defaults, so that a rewrite that touches
    // them shows.
    static void store(int32_t importResolution) {
        InterfaceSettings settings;
        settings.port = 7;
        settings.frameSpeed = 12.5;
        settings.importResolution = importResolution;
        // The rewrite also creates a missing file and applies no limit, so -3 reaches the file
        // unchanged. ASSERT_TRUE requires a void function, and a failure here leaves only store(),
        // not the calling test.
        ASSERT_TRUE(rewriteInterfaceSettings(interfaceMsgPath(), settings));
    }
    static InterfaceSettings stored() { return readInterfaceSettings(interfaceMsgPath()).settings; }

    static ImportResolutionDialog opened() {
        ImportResolutionDialog dialog;
        dialog.initDialog();
        return dialog;
    }
};

// The choice is worked out from the stored number: 1016 and 1000 select their own buttons, while
// 508 or -3 selects Other. The last three cases separate two fallbacks: a file that opens but is
// too short gives the record's default of 1016, while a file that is missing or cannot be opened
// gives 1000.
TEST_F(ImportResolution, OpensWithTheStoredChoice) {
    struct Case {
        const char* name;
        std::function<void()> prepare;
        ResolutionChoice choice;
        const char* number;
    };
    const Case cases[] = {
        {"1016 stored", [] { store(1016); }, ResolutionChoice::Dpi1016, "1016"},
        {"1000 stored", [] { store(1000); }, ResolutionChoice::Dpi1000, "1000"},
        {"508 stored", [] { store(508); }, ResolutionChoice::Other, "508"},
        {"out of range stored", [] { store(-3); }, ResolutionChoice::Other, "-3"},
        {"short file reads the default", [] { test::writeFile(interfaceMsgPath(), "short"); },
         ResolutionChoice::Dpi1016, "1016"},
        {"no InterfaceMsg", [] {}, ResolutionChoice::Dpi1000, "1000"},
        {"InterfaceMsg cannot be read", [] { fs::create_directory(interfaceMsgPath()); },
         ResolutionChoice::Dpi1000, "1000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // remove_all also clears the directory that the last case puts in place of the file.
        fs::remove_all(interfaceMsgPath());
        c.prepare();
        const ImportResolutionDialog dialog = opened();
        EXPECT_EQ(dialog.choice(), c.choice);
        EXPECT_EQ(dialog.numberText(), QString::fromUtf8(c.number));
        // The number is shown for the fixed choices too, but it can be edited only under Other.
        EXPECT_EQ(dialog.numberEditEnabled(), c.choice == ResolutionChoice::Other);
    }
}

TEST_F(ImportResolution, TextsComeFromSegment16) {
    ImportResolutionDialog dialog;
    EXPECT_EQ(dialog.templateId(), 242);
    // Before initDialog() the control still has the template's text, which differs in its last
    // character from the one expected below. The pair shows that initDialog() replaces it.
    EXPECT_EQ(dialog.controlText(ImportResolutionDialog::choiceOtherId), QStringLiteral("其它"));
    dialog.initDialog();
    EXPECT_EQ(dialog.controlText(ImportResolutionDialog::groupBoxId), QStringLiteral("分辨率"));
    EXPECT_EQ(dialog.controlText(ImportResolutionDialog::choice1000Id), QStringLiteral("1000 dpi"));
    EXPECT_EQ(dialog.controlText(ImportResolutionDialog::choice1016Id), QStringLiteral("1016 dpi"));
    EXPECT_EQ(dialog.controlText(ImportResolutionDialog::choiceOtherId), QStringLiteral("其他"));
    EXPECT_EQ(dialog.controlText(ImportResolutionDialog::okButtonId), QStringLiteral("关闭"));
}

TEST_F(ImportResolution, OnlyTheThirdChoiceEnablesTheEdit) {
    store(1000);
    ImportResolutionDialog dialog = opened();
    EXPECT_FALSE(dialog.numberEditEnabled());
    dialog.choose(ResolutionChoice::Other);
    EXPECT_TRUE(dialog.numberEditEnabled());
    dialog.choose(ResolutionChoice::Dpi1016);
    EXPECT_FALSE(dialog.numberEditEnabled());
}

// The caller gets the number as entered, while the file gets a limited one: 5000 typed returns
// 5000 but stores 2000. Text is read up to the first character that is not part of the number, so
// " 640dpi" gives 640; "abc" and "-40" both end at 1. Only the number is stored, not the button,
// which is why 1016 typed under Other reopens as the 1016 choice.
TEST_F(ImportResolution, OkHandsOverTheChoiceAndRemembersItLimited) {
    struct Case {
        const char* name;
        ResolutionChoice choice;
        const char* typed;
        int resolution; // what the caller takes
        int32_t remembered;
        ResolutionChoice reopened;
    };
    const Case cases[] = {
        {"other 5000", ResolutionChoice::Other, "5000", 5000, 2000, ResolutionChoice::Other},
        {"1000 ignores the edit", ResolutionChoice::Dpi1000, "777", 1000, 1000,
         ResolutionChoice::Dpi1000},
        {"1016", ResolutionChoice::Dpi1016, "5", 1016, 1016, ResolutionChoice::Dpi1016},
        {"other 1016 typed", ResolutionChoice::Other, "1016", 1016, 1016,
         ResolutionChoice::Dpi1016},
        {"leading digits", ResolutionChoice::Other, " 640dpi", 640, 640, ResolutionChoice::Other},
        {"no number", ResolutionChoice::Other, "abc", 1, 1, ResolutionChoice::Other},
        {"negative", ResolutionChoice::Other, "-40", 1, 1, ResolutionChoice::Other},
        {"beyond int", ResolutionChoice::Other, "99999999999", INT_MAX, 2000,
         ResolutionChoice::Other},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store(508);
        ImportResolutionDialog dialog = opened();
        dialog.choose(c.choice);
        // The text is set even when the edit is disabled, to show that accept() ignores it for the
        // fixed choices.
        dialog.setNumberText(QString::fromUtf8(c.typed));
        dialog.accept();
        EXPECT_EQ(dialog.resolution(), c.resolution);
        const InterfaceSettings settings = stored();
        EXPECT_EQ(settings.importResolution, c.remembered);
        // These two fields were set by store(), so they survive only if accept() changes the
        // resolution within the existing record instead of writing a fresh one.
        EXPECT_EQ(settings.port, 7);
        EXPECT_EQ(settings.frameSpeed, 12.5);
        const ImportResolutionDialog again = opened();
        EXPECT_EQ(again.choice(), c.reopened);
        EXPECT_EQ(again.numberText(), QString::number(c.remembered));
    }
}

TEST_F(ImportResolution, ClosingWithoutOkStoresNothing) {
    store(508);
    const std::string before = test::readFile(interfaceMsgPath());
    ImportResolutionDialog dialog = opened();
    dialog.choose(ResolutionChoice::Dpi1016);
    dialog.setNumberText(QStringLiteral("300"));
    // Comparing the whole file shows that neither choose() nor setNumberText() writes anything;
    // storing is left to accept().
    EXPECT_EQ(test::readFile(interfaceMsgPath()), before);
}

// The rewrite function would create the file, as store() relies on, so accept() itself has to hold
// back when there was no record to open. The caller still gets the typed 1200.
TEST_F(ImportResolution, WithoutInterfaceMsgOkStoresNothing) {
    ImportResolutionDialog dialog = opened();
    dialog.choose(ResolutionChoice::Other);
    dialog.setNumberText(QStringLiteral("1200"));
    dialog.accept();
    EXPECT_EQ(dialog.resolution(), 1200);
    EXPECT_FALSE(fs::exists(interfaceMsgPath()));
}

// Answers dialog 242 with a scripted choice, or cancels it.
class ScriptedDialogs : public platform::DialogService {
public:
    // Construction installs this object as the dialog service and keeps the previous one, which
    // the destructor puts back. Instances must therefore end in reverse order of creation, which
    // the block scopes in the test below ensure.
    explicit ScriptedDialogs(std::optional<ResolutionChoice> answer)
        : m_answer(answer)
        , m_previous(platform::setDialogService(this)) {}
    ~ScriptedDialogs() override { platform::setDialogService(m_previous); }

    platform::DialogResult exec(platform::ModalDialog& dialog) override {
        ++m_shown;
        auto* resolution = dynamic_cast<ImportResolutionDialog*>(&dialog);
        if (!resolution || !m_answer)
            return platform::DialogResult::Cancel;
        // initDialog() has to come first: it loads the stored number, which accept() then uses
        // when the scripted choice is Other and nothing is typed.
        resolution->initDialog();
        resolution->choose(*m_answer);
        resolution->accept();
        return platform::DialogResult::Ok;
    }
    int shown() const { return m_shown; }

private:
    std::optional<ResolutionChoice> m_answer;
    platform::DialogService* m_previous;
    int m_shown = 0;
};

TEST_F(ImportResolution, AskRunsTheDialogThroughTheService) {
    store(508);
    EXPECT_EQ(askImportResolution(), std::nullopt); // no service: cancelled
    {
        ScriptedDialogs cancel(std::nullopt);
        EXPECT_EQ(askImportResolution(), std::nullopt);
        EXPECT_EQ(cancel.shown(), 1);
        EXPECT_EQ(stored().importResolution, 508);
    }
    {
        ScriptedDialogs ok(ResolutionChoice::Other);
        // Other was chosen without typing, so the result is the 508 that initDialog() loaded from
        // the file.
        EXPECT_EQ(askImportResolution(), 508);
    }
    {
        ScriptedDialogs ok(ResolutionChoice::Dpi1000);
        EXPECT_EQ(askImportResolution(), 1000);
        EXPECT_EQ(stored().importResolution, 1000);
    }
}

} // namespace
} // namespace brenvox
