// The desktop's answers to the platform seams: message boxes, file and colour dialogs, and the
// windows of the modal dialogs the core runs.
#pragma once

#include "platform/ColourDialogService.h"
#include "platform/DialogService.h"
#include "platform/FileDialogService.h"
#include "platform/MessageService.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <map>

namespace brenvox::platform {

// The Qt name filters of a filter string ("desc|patterns|...||"): each entry becomes
// "desc (pattern pattern)", with tabs taken out of the description. An entry whose patterns
// are blank (the single space of the Open dialog's first entry) takes `blankPatterns`.
QStringList qtNameFilters(const QString& filter, const QStringList& blankPatterns = {});

// Installs all desktop services for its lifetime and restores the previous ones afterwards.
// Dialog windows open over `parent` (the main window), which may change or vanish.
class WidgetServices : public MessageService,
                       public FileDialogService,
                       public ColourDialogService,
                       public DialogService {
public:
    // Runs the window of one dialog template over the parent, working on the core dialog.
    using DialogWindow = std::function<DialogResult(ModalDialog& dialog, QWidget* parent)>;

    WidgetServices();
    ~WidgetServices() override;
    WidgetServices(const WidgetServices&) = delete;
    WidgetServices& operator=(const WidgetServices&) = delete;

    void setParentWindow(QWidget* parent) { m_parent = parent; }
    // The window that answers dialogs of `templateId`; without one such dialogs are cancelled.
    void registerDialog(int templateId, DialogWindow window);

    void showMessage(const QString& text, const QString& caption) override;
    SaveChangesAnswer askSaveChanges(const QString& title) override;
    std::optional<FileDialogChoice> askSaveFile(const SaveFileDialog& dialog) override;
    std::optional<FileDialogChoice> askOpenFile(const OpenFileDialog& dialog) override;
    std::optional<uint32_t> askColour(uint32_t initial) override;
    DialogResult exec(ModalDialog& dialog) override;

private:
    QPointer<QWidget> m_parent;
    std::map<int, DialogWindow> m_windows;
    MessageService* m_previousMessages;
    FileDialogService* m_previousFiles;
    ColourDialogService* m_previousColours;
    DialogService* m_previousDialogs;
};

} // namespace brenvox::platform
