// The document template: which document, frame and view make one document window.
#pragma once

#include "platform/Document.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace brenvox::platform {

class MdiChildFrame;
class MdiMainFrame;
class ScrollView;

// One registered document type. The template string has seven parts separated by "\n": window
// title, document name, new-document name, filter name, filter extension, registry file type
// and its display name. The factories make the three objects of a document window; the frame
// takes the document and then the view over.
class DocumentTemplate {
public:
    enum class DocString {
        WindowTitle = 0,
        DocName,
        FileNewName,
        FilterName,
        FilterExt,
        RegFileTypeId,
        RegFileTypeName
    };

    struct Factories {
        std::function<std::unique_ptr<Document>()> document;
        std::function<MdiChildFrame*(std::unique_ptr<Document>)> frame;
        std::function<ScrollView*(MdiChildFrame&, Document&)> view;
    };

    DocumentTemplate(int resourceId, QString templateString, Factories factories);

    int resourceId() const { return m_resourceId; }
    QString docString(DocString part) const;

    // The framework's document opening: makes the document and its window, then opens `path`
    // or, without one, makes an empty document titled with the document name and a counter
    // ("Brenvo1", ...). On success the window joins the main frame, the view gets its first
    // update and the window is shown; a failed opening discards the window and gives null.
    MdiChildFrame* openDocumentFile(MdiMainFrame& mainFrame,
                                    const std::optional<std::string>& path);

private:
    int m_resourceId;
    QString m_templateString;
    Factories m_factories;
    int m_untitledCount = 0;
};

} // namespace brenvox::platform
