// The document base.
#include "Document.h"

namespace brenvox::platform {

// Keeps a document's title, path and flags; openDocumentFile() sets the path, and with it the
// title, only after OnOpenDocument() has succeeded.
Document::~Document() = default;

void Document::SetTitle(const QString& title) {
    m_title = title;
}

void Document::SetPathName(const std::string& path) {
    m_pathName = path;
    const std::size_t slash = path.find_last_of('/');
    // "data/a.txt" gives "a.txt"; a path without a slash is used whole, and one ending in a slash
    // gives an empty title.
    SetTitle(QString::fromStdString(slash == std::string::npos ? path : path.substr(slash + 1)));
}

bool Document::OnNewDocument() {
    m_modified = false;
    // The title stays as it was.
    m_pathName.clear();
    return true;
}

bool Document::OnOpenDocument(const std::string&) {
    m_modified = false;
    return true;
}

void Document::OnCloseDocument() {
    m_closed = true;
}

bool Document::saveBeforeClosing() {
    return false;
}

bool openDocumentFile(Document& document, const std::string& path) {
    if (!document.OnOpenDocument(path))
        return false;
    document.SetPathName(path);
    return true;
}

} // namespace brenvox::platform
