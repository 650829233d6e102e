// The application object: start-up, the Open and About commands, the document type.
#pragma once

#include "CMainFrame.h"

#include "params/Startup.h"
#include "platform/ui/ApplicationBase.h"
#include "platform/ui/ResourceSet.h"
#include "platform/ui/WidgetServices.h"

#include <QStringList>

#include <memory>

namespace brenvox {

class CBrenvoxApp : public platform::ApplicationBase {
public:
    static constexpr int documentTemplateId = 129;
    static constexpr int commandFileOpen = 57601;
    static constexpr int commandAbout = 57664;
    static constexpr int commandExit = 57665;
    static constexpr int recentFileCount = 4;

    // String 129: the document type's seven parts.
    static const QString documentTemplateString;
    // The Open dialog's starting name and the filter after text (19, 0).
    static const QString openFileName;
    static const QString openFilterTail;

    // `resourcePath` is the resource file (":/brenvox/resources.json" in the program).
    explicit CBrenvoxApp(const QString& resourcePath = QStringLiteral(":/brenvox/resources.json"));
    ~CBrenvoxApp() override;

    // The start-up order: texts, language files and settings files (runStartup), the profile
    // key "TOLBRID DOZAZ" with 4 recent files, the document type, the main frame (accepting
    // dropped files) and the shell file type, the command line (`arguments` after the program
    // name: none makes an empty document), the document menu texts, the window shown
    // maximised. False when start-up failed; the program then ends.
    bool InitInstance(const QStringList& arguments);

    const StartupSettings& startupSettings() const { return m_startup; }
    CMainFrame* brenvoxMainFrame() const { return m_mainFrame.get(); }
    platform::WidgetServices& services() { return m_services; }
    const platform::ResourceSet& resources() const { return m_resources; }

    // The Open dialog's filter: text (19, 0) followed by the fixed entries.
    static QString openFilter();
    void OnFileOpen();
    void OnAppAbout();

private:
    void replaceDocumentMenuTexts();

    StartupSettings m_startup;
    platform::ResourceSet m_resources;
    platform::WidgetServices m_services;
    std::unique_ptr<CMainFrame> m_mainFrame;
};

} // namespace brenvox
