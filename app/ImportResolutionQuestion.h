// The import resolution question (dialog 242) as the document asks it when it saves a plot file.
#pragma once

#include "platform/DialogService.h"

#include <QString>

#include <optional>

namespace brenvox {

// The dialog's members as the caller reads them after it returns: the choice (0 = 1000 dpi,
// 1 = 1016 dpi, 2 = other) and the number text of the third choice.
class ImportResolutionQuestion : public platform::ModalDialog {
public:
    static constexpr int TemplateId = 242;
    int templateId() const override { return TemplateId; }

    int choice = 0;
    QString numberText = QStringLiteral("1000");

    // The resolution the choice stands for: 1000, 1016, or the number text read as the C
    // library's string-to-integer conversion reads it.
    int resolution() const;
};

// Runs the question; the chosen resolution on OK, nothing when it was closed any other way.
std::optional<int> askImportResolution();

} // namespace brenvox
