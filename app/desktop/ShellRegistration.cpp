// The .carve file type for the desktop.
#include "ShellRegistration.h"

#include "platform/WholeFile.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace brenvox {

namespace {

// Desktop entries are a few hundred bytes; a larger file there is no entry of ours.
constexpr qint64 maxEntryBytes = 1 << 20;

bool writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    return platform::replaceFile(path.toStdString(), bytes);
}

bool writeWhenMissing(const QString& path, const QByteArray& bytes) {
    if (QFileInfo::exists(path))
        return false;
    return writeFile(path, bytes);
}

// The Exec line of a desktop entry, or empty when it has none.
QByteArray execLine(const QByteArray& entry) {
    for (const QByteArray& line : entry.split('\n')) {
        if (line.startsWith("Exec="))
            return line.trimmed();
    }
    return {};
}

// An entry that starts another program (an older build somewhere else) is replaced, so that
// opening a document from the desktop starts the program that registered it last; an entry
// without an Exec line, or with ours, is the user's and stays.
bool writeWhenMissingOrElsewhere(const QString& path, const QByteArray& bytes) {
    const std::optional<QByteArray> existing =
        platform::readWholeFile(path.toStdString(), platform::FileAccess::Read, maxEntryBytes);
    if (!existing)
        return writeWhenMissing(path, bytes);
    const QByteArray exec = execLine(*existing);
    if (exec.isEmpty() || exec == execLine(bytes))
        return false;
    return writeFile(path, bytes);
}

QByteArray xmlEscaped(const QString& text) {
    return text.toHtmlEscaped().toUtf8();
}

} // namespace

ShellRegistration registerShellFileTypes(const QString& programPath, const QString& typeName) {
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    ShellRegistration result;
    result.desktopEntryPath = data + QStringLiteral("/applications/brenvox.desktop");
    result.mimePackagePath = data + QStringLiteral("/mime/packages/brenvox-carve.xml");

    // Exec takes the path quoted, with the characters the desktop entry format escapes.
    QString quoted = programPath;
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
        .replace(QLatin1Char('"'), QStringLiteral("\\\""))
        .replace(QLatin1Char('`'), QStringLiteral("\\`"))
        .replace(QLatin1Char('$'), QStringLiteral("\\$"));
    const QByteArray entry = "[Desktop Entry]\n"
                             "Type=Application\n"
                             "Name=Brenvox\n"
                             "Comment=" +
                             typeName.toUtf8() +
                             "\n"
                             "Exec=\"" +
                             quoted.toUtf8() +
                             "\" %f\n"
                             "MimeType=" +
                             QByteArray(carveMimeType) +
                             ";\n"
                             "Terminal=false\n"
                             "Categories=Graphics;Engineering;\n";
    result.desktopEntryWritten = writeWhenMissingOrElsewhere(result.desktopEntryPath, entry);

    const QByteArray mime =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
        "  <mime-type type=\"" +
        QByteArray(carveMimeType) +
        "\">\n"
        "    <comment>" +
        xmlEscaped(typeName) +
        "</comment>\n"
        "    <glob pattern=\"*.carve\"/>\n"
        "  </mime-type>\n"
        "</mime-info>\n";
    result.mimePackageWritten = writeWhenMissing(result.mimePackagePath, mime);
    return result;
}

} // namespace brenvox
