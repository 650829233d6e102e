// How the command line answers the questions of opening and saving: from its arguments.
#pragma once

#include "platform/DialogService.h"
#include "platform/FileDialogService.h"

#include <optional>
#include <string>

namespace brenvox::cli {

// Answers the modal dialogs while installed (for its lifetime). The import resolution question
// (242) is confirmed with the resolution set here, or cancelled when there is none; every other
// dialog is cancelled.
class CliDialogs : public platform::DialogService {
public:
    CliDialogs();
    ~CliDialogs() override;
    CliDialogs(const CliDialogs&) = delete;
    CliDialogs& operator=(const CliDialogs&) = delete;

    void setImportResolution(std::optional<int> resolution) { m_importResolution = resolution; }
    platform::DialogResult exec(platform::ModalDialog& dialog) override;

private:
    platform::DialogService* m_previous = nullptr;
    std::optional<int> m_importResolution;
};

// Answers the save-file dialog with one path while installed: the filter entry is the first
// whose patterns match the path's file name. A dialog whose filter has no such entry is
// cancelled and remembered (filterMismatch).
class CliSaveFileDialog : public platform::FileDialogService {
public:
    explicit CliSaveFileDialog(std::string path);
    ~CliSaveFileDialog() override;
    CliSaveFileDialog(const CliSaveFileDialog&) = delete;
    CliSaveFileDialog& operator=(const CliSaveFileDialog&) = delete;

    std::optional<platform::FileDialogChoice>
    askSaveFile(const platform::SaveFileDialog& dialog) override;
    // The filter of the last dialog that offered no entry for the path, empty when none.
    const QString& filterMismatch() const { return m_filterMismatch; }

private:
    platform::FileDialogService* m_previous = nullptr;
    std::string m_path;
    QString m_filterMismatch;
};

} // namespace brenvox::cli
