// Menus, toolbars, accelerators, command prompts and cursors described by a resource file.
#pragma once

#include <QCursor>
#include <QIcon>
#include <QImage>
#include <QKeySequence>
#include <QSize>
#include <QString>

#include <map>
#include <optional>
#include <vector>

namespace brenvox::platform {

// One entry of a menu: a command item (id and text), a separator, or a popup with items.
struct MenuItemResource {
    int id = 0; // 0 for separators and popups
    QString text;
    bool separator = false;
    bool popup = false;
    std::vector<MenuItemResource> items; // a popup's entries
};

// A menu bar: its popups in position order.
struct MenuResource {
    int id = 0;
    std::vector<MenuItemResource> popups;
};

// A toolbar: button size in pixels and command ids in order, 0 marking a separator.
struct ToolBarResource {
    int id = 0;
    QSize buttonSize;
    std::vector<int> buttons;
};

struct AcceleratorResource {
    int id = 0;
    QKeySequence key;
};

// A cursor image with its hot spot, by resource number.
struct CursorResource {
    QString image;
    int hotX = 0;
    int hotY = 0;
};

// Everything a resource file (JSON) describes. Its format:
//   {"menus": {"128": [{"popup": "&File", "items": [{"id": 57600, "text": "&New\tCtrl+N"},
//                                                   {"separator": true}, ...]}, ...]},
//    "toolbars": {"128": {"buttonSize": [16, 15], "buttons": [57600, 0, ...]}},
//    "accelerators": [{"id": 57600, "key": "Ctrl+N"}, ...],
//    "strings": {"32775": "prompt\ntip", ...},
//    "cursors": {"219": {"image": "cursors/219.png", "hot": [7, 7]}},
//    "bitmaps": {"249": "bitmaps/249.png"}}
// Image paths are relative to the resource file's folder; toolbar button images are
// "toolbars/<toolbar id>/<command id>.png" there.
struct ResourceSet {
    QString folder; // where the file was read, with a trailing "/"
    std::map<int, MenuResource> menus;
    std::map<int, ToolBarResource> toolBars;
    std::vector<AcceleratorResource> accelerators;
    std::map<int, QString> strings;
    std::map<int, CursorResource> cursors;
    std::map<int, QString> bitmaps; // image paths by resource number

    // The status-bar prompt of a command (string text before "\n"), or empty.
    QString prompt(int id) const;
    // The tooltip of a command (string text after "\n"), or empty.
    QString toolTip(int id) const;
    // The button image of a command on a toolbar; a null icon when there is none.
    QIcon buttonIcon(int toolBarId, int commandId) const;
    // The cursor of a resource number; the arrow when the number is unknown.
    QCursor cursor(int resourceNumber) const;
    // The bitmap of a resource number; a null image when it is unknown or cannot be read.
    QImage bitmap(int resourceNumber) const;
};

// Reads a resource file (a Qt resource path such as ":/brenvox/resources.json" or a file);
// nothing when it cannot be read or is not a JSON object.
std::optional<ResourceSet> loadResourceSet(const QString& path);

} // namespace brenvox::platform
