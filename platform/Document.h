// The document base: what every document of the multiple-document framework has.
#pragma once

#include <QString>

#include <string>

namespace brenvox::platform {

// One open file of the program, or an empty document. The framework calls the hooks: it creates
// a document and calls OnNewDocument (an empty document) or OnOpenDocument (a file), and calls
// OnCloseDocument once when the document's last window goes. A derived document overrides the
// hooks and calls the base's where it wants the framework's behaviour.
//
// Closing a window of a modified document asks the operator first (askSaveChanges), so that an
// edit is never lost unasked.
//
// The modified flag is only kept here: IsModified returns what SetModifiedFlag stored; saving
// and editing decide when to set it. The title is what the frame shows; the path name is the
// file the document was opened from (empty for a new document).
class Document {
public:
    Document() = default;
    virtual ~Document();
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    bool IsModified() const { return m_modified; }
    void SetModifiedFlag(bool modified = true) { m_modified = modified; }

    const QString& title() const { return m_title; }
    // The framework's way of naming a document; derived documents may change the text.
    virtual void SetTitle(const QString& title);

    const std::string& pathName() const { return m_pathName; }
    // Stores the path (UTF-8) and titles the document with the path's file name.
    void SetPathName(const std::string& path);

    // An empty document: clears the modified flag and the path name. Returns true.
    virtual bool OnNewDocument();
    // Loads the file at `path`. The base loads nothing: it clears the modified flag and returns
    // true. openDocumentFile sets the path name after a successful opening.
    virtual bool OnOpenDocument(const std::string& path);
    // The document's windows are going; the base marks the document closed.
    virtual void OnCloseDocument();
    // Saves the document as its Save command does, for a close that asked to save first.
    // Returns true when it was saved; the base cannot save and returns false.
    virtual bool saveBeforeClosing();

    bool isClosed() const { return m_closed; }

private:
    bool m_modified = false;
    bool m_closed = false;
    QString m_title;
    std::string m_pathName;
};

// The framework's Open: OnOpenDocument, and on success the path name (and so the title).
// Returns what OnOpenDocument returned; a failed opening leaves path name and title unchanged.
bool openDocumentFile(Document& document, const std::string& path);

} // namespace brenvox::platform
