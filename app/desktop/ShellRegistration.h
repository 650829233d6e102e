// The file type of .carve documents, registered as a Linux desktop expects it.
#pragma once

#include <QString>

namespace brenvox {

// Where the registration went and whether this call wrote it.
struct ShellRegistration {
    QString desktopEntryPath; // <data>/applications/brenvox.desktop
    QString mimePackagePath;  // <data>/mime/packages/brenvox-carve.xml
    bool desktopEntryWritten = false;
    bool mimePackageWritten = false;
};

// The MIME type that stands for the registry file type "Brenvox.Document".
inline constexpr char carveMimeType[] = "application/x-brenvox-document";

// Writes, under the user's data directory ($XDG_DATA_HOME, else ~/.local/share), a desktop
// entry that opens files with `programPath` and a MIME package that gives "*.carve" the type
// above, named `typeName` ("Brenvo Document"). The MIME package is written only when it is
// missing, the desktop entry also when its Exec line starts another program than
// `programPath`, so that a user's changes stay; failures are silent.
ShellRegistration registerShellFileTypes(const QString& programPath, const QString& typeName);

} // namespace brenvox
