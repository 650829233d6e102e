// The .carve file type for the desktop.
#include "ShellRegistration.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace brenvox {

namespace {

bool writeWhenMissing(const QString& path, const QByteArray& bytes) {
    if (QFileInfo::exists(path))
        return false;
    QDir().mkpath(QFileInfo(path).path());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(bytes);
    return file.commit();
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
    result.desktopEntryWritten = writeWhenMissing(result.desktopEntryPath, entry);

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
