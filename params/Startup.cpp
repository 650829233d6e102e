// The start-up steps shared by the desktop program and the command line.
#include "Startup.h"

#include "InterfaceSettings.h"
#include "ParameterFiles.h"
#include "RegMsg.h"

#include "platform/ProgramDirectory.h"
#include "texts/LanguageFile.h"
#include "texts/ProgramTexts.h"
#include "texts/TextTable.h"

namespace brenvox {

StartupSettings runStartup() {
    StartupSettings settings;
    settings.programDirectory = platform::programDirectory();
    settings.languageNumber =
        readLanguageNumber(platform::joinPath(settings.programDirectory, "language"));

    TextTable& texts = textTable();
    texts.fillBuiltIn();
    // Comes between filling and loading: the files are written from the built-in texts, and a
    // chosen file that was missing can then be loaded below.
    writeMissingLanguageFiles(settings.programDirectory, texts);
    settings.languageFilePath =
        platform::joinPath(settings.programDirectory, languageFileName(settings.languageNumber));
    loadLanguageFile(texts, settings.languageFilePath);
    setProgramTextLanguage(languageOfNumber(settings.languageNumber));

    settings.interfaceMsgPath = platform::joinPath(settings.programDirectory, "InterfaceMsg");
    createOrVerifyInterfaceMsg(settings.interfaceMsgPath);
    settings.regMsgPath = platform::joinPath(settings.programDirectory, "RegMsg");
    // The text is used only when RegMsg is created or reset. A file that already has the right
    // length keeps its stored pen names, even after the language number changes.
    createOrVerifyRegMsg(settings.regMsgPath, texts.text(5, 8));
    return settings;
}

} // namespace brenvox
