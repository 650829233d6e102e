// The first steps of every start of the program: texts, language files and settings files.
#pragma once

#include <cstdint>
#include <string>

namespace brenvox {

// What start-up determined; fixed for the life of the process.
struct StartupSettings {
    std::string programDirectory;
    int32_t languageNumber = 0;
    std::string languageFilePath; // the file the language number chose
    std::string interfaceMsgPath;
    std::string regMsgPath;
};

// Runs the start-up steps in their required order, before any window exists:
//   1. the program directory;
//   2. the language number from "language" (0 when missing);
//   3. the process-wide text table filled with the built-in texts;
//   4. each missing language file written from them ("che1.txt", "che2.txt", "jan.txt",
//      "eng.txt");
//   5. the chosen language file loaded over the table;
//   6. InterfaceMsg created or checked, then RegMsg, whose new colour records take the loaded
//      "unnamed" text (segment 5, entry 8): this is why the texts come first.
// Nothing here fails visibly: every file problem leaves the built-in texts or the defaults.
// Both the desktop program and brenvox-cli run this first.
StartupSettings runStartup();

} // namespace brenvox
