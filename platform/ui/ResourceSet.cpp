// Reading the resource file.
#include "ResourceSet.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPixmap>

namespace brenvox::platform {

namespace {

// The kinds are tested in order: a true separator wins over a popup, and a popup over a command.
// Missing keys read as id 0 and empty text.
MenuItemResource readItem(const QJsonObject& object) {
    MenuItemResource item;
    if (object.value("separator").toBool()) {
        item.separator = true;
        return item;
    }
    if (object.contains("popup")) {
        item.popup = true;
        item.text = object.value("popup").toString();
        // Recursion follows the nesting of the file, so submenus can go to any depth. A popup
        // without an items array stays an empty popup.
        for (const QJsonValue& child : object.value("items").toArray())
            item.items.push_back(readItem(child.toObject()));
        return item;
    }
    item.id = object.value("id").toInt();
    item.text = object.value("text").toString();
    return item;
}

} // namespace

// A string without a newline is all prompt: "Open a file\nOpen" gives "Open a file", and "Open a
// file" gives the same.
QString ResourceSet::prompt(int id) const {
    const auto it = strings.find(id);
    return it == strings.end() ? QString() : it->second.section(QLatin1Char('\n'), 0, 0);
}

QString ResourceSet::toolTip(int id) const {
    const auto it = strings.find(id);
    if (it == strings.end() || !it->second.contains(QLatin1Char('\n')))
        return {};
    // Everything after the first newline is kept, so "a\nb\nc" gives "b\nc".
    return it->second.section(QLatin1Char('\n'), 1);
}

QIcon ResourceSet::buttonIcon(int toolBarId, int commandId) const {
    const QString path =
        folder + QStringLiteral("toolbars/%1/%2.png").arg(toolBarId).arg(commandId);
    // A QIcon made from a file name is not null even if the file is missing, so existence is
    // checked first to let callers test for a null icon.
    if (!QFileInfo::exists(path))
        return {};
    return QIcon(path);
}

QCursor ResourceSet::cursor(int resourceNumber) const {
    const auto it = cursors.find(resourceNumber);
    if (it == cursors.end())
        return QCursor(Qt::ArrowCursor);
    const QPixmap image(folder + it->second.image);
    // A known number whose image cannot be loaded also ends as the arrow, so the caller gets a
    // usable cursor either way.
    if (image.isNull())
        return QCursor(Qt::ArrowCursor);
    return QCursor(image, it->second.hotX, it->second.hotY);
}

// Decodes the file anew on each call; the set holds only paths.
QImage ResourceSet::bitmap(int resourceNumber) const {
    const auto it = bitmaps.find(resourceNumber);
    if (it == bitmaps.end())
        return {};
    return QImage(folder + it->second);
}

// Only an unreadable file or a root that is not an object fails the load. A section that is
// missing or of the wrong type reads as empty, and the rest still loads.
std::optional<ResourceSet> loadResourceSet(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject root = document.object();
    ResourceSet set;
    // For ":/brenvox/resources.json" this gives ":/brenvox/", so image paths can simply be
    // appended, in Qt resources as on disk.
    set.folder = QFileInfo(path).path() + QLatin1Char('/');

    const QJsonObject menus = root.value("menus").toObject();
    for (auto it = menus.begin(); it != menus.end(); ++it) {
        MenuResource menu;
        // JSON keys are text, so ids are converted here and in the sections below; a key that is
        // not a number becomes 0.
        menu.id = it.key().toInt();
        for (const QJsonValue& popup : it.value().toArray())
            menu.popups.push_back(readItem(popup.toObject()));
        set.menus[menu.id] = std::move(menu);
    }
    const QJsonObject toolBars = root.value("toolbars").toObject();
    for (auto it = toolBars.begin(); it != toolBars.end(); ++it) {
        const QJsonObject object = it.value().toObject();
        ToolBarResource bar;
        bar.id = it.key().toInt();
        const QJsonArray size = object.value("buttonSize").toArray();
        // Each dimension has its own default: no array gives 16x15, and [24] gives 24x15.
        bar.buttonSize = QSize(size.at(0).toInt(16), size.at(1).toInt(15));
        for (const QJsonValue& button : object.value("buttons").toArray())
            bar.buttons.push_back(button.toInt());
        set.toolBars[bar.id] = std::move(bar);
    }
    for (const QJsonValue& value : root.value("accelerators").toArray()) {
        const QJsonObject object = value.toObject();
        // Kept as a list rather than a map, so one command can have several keys. Portable text
        // reads the same in every locale.
        set.accelerators.push_back(
            {object.value("id").toInt(),
             QKeySequence(object.value("key").toString(), QKeySequence::PortableText)});
    }
    const QJsonObject strings = root.value("strings").toObject();
    for (auto it = strings.begin(); it != strings.end(); ++it)
        set.strings[it.key().toInt()] = it.value().toString();
    const QJsonObject cursors = root.value("cursors").toObject();
    for (auto it = cursors.begin(); it != cursors.end(); ++it) {
        const QJsonObject object = it.value().toObject();
        const QJsonArray hot = object.value("hot").toArray();
        // A missing hot spot becomes 0, 0, the image's top left corner.
        set.cursors[it.key().toInt()] = {object.value("image").toString(), hot.at(0).toInt(),
                                         hot.at(1).toInt()};
    }
    const QJsonObject bitmaps = root.value("bitmaps").toObject();
    for (auto it = bitmaps.begin(); it != bitmaps.end(); ++it)
        set.bitmaps[it.key().toInt()] = it.value().toString();
    return set;
}

} // namespace brenvox::platform
