// The application object.
#include "CBrenvoxApp.h"

#include "CAboutDlg.h"
#include "CChildFrame.h"
#include "MachineCommands.h"
#include "SheetCommands.h"
#include "ShellRegistration.h"
#include "ViewCommands.h"
#include "document/windows/DxfOptionWindow.h"
#include "machine/windows/OutputWindow.h"
#include "params/windows/ImportResolutionWindow.h"

#include "document/BrenvoxDoc.h"
#include "platform/FileDialogService.h"
#include "platform/NumberLocale.h"
#include "texts/TextTable.h"
#include "view/CBrenvoxView.h"
#include "view/ViewPrintDialogs.h"

#include <QCoreApplication>

namespace brenvox {

// The parts are separated by newlines and found by their position. The leading newline makes the
// first part empty; dropping it would shift all the others by one.
const QString CBrenvoxApp::documentTemplateString = QStringLiteral(
    "\nBrenvo\nBrenvo\nBrenvo 文件 (*.carve)\n.carve\nBrenvox.Document\nBrenvo Document");

const QString CBrenvoxApp::openFileName =
    QStringLiteral("*.dib;*.bmp;*.plt;*.jpeg;*jpg;*.gif;*.carve;*.dst;*.dsb;*.dxf");

// Label and pattern alternate between bars, and two bars end the list. The tail starts with a bar
// because text (19, 0) goes in front as the first label, with the single space as its pattern.
const QString CBrenvoxApp::openFilterTail = QStringLiteral(
    "| |BMP(*.bmp;*.dib)|*.bmp;*.dib|PLT(*.plt)|*.plt|\t\tDXF(*.dxf)|*.dxf|\t\tDSB(*.dsb)|*.dsb|"
    "\t\tJPEG(*.jpe;*.jpg;*.jpeg)|*.jpe;*.jpg;*.jpeg|\t\t*GIF(*.gif)|*.gif|CARVE(*.carve)|*carve|"
    "\t\tDST(*.dst)|*.dst|PCX(*.pcx)|*.pcx|\t\tTIFF(*.tif;*.tiff)|*.tif;*.tiff|"
    "All Files (*.*)|*.*||");

// Registers commands and dialog windows before InitInstance, because a file named on the command
// line is opened during start-up and may already ask a question.
CBrenvoxApp::CBrenvoxApp(const QString& resourcePath)
    : platform::ApplicationBase(QStringLiteral("Brenvox")) {
    // Made after QApplication, which took the user's decimal comma, if any.
    platform::keepNumbersLocaleIndependent();
    // A resource file that fails to load leaves m_resources empty and does not stop the
    // constructor, which has no way to return a failure.
    if (std::optional<platform::ResourceSet> loaded = platform::loadResourceSet(resourcePath))
        m_resources = std::move(*loaded);
    onCommand(commandFileOpen, [this] { OnFileOpen(); });
    onCommand(commandAbout, [this] { OnAppAbout(); });
    // The main frame does not exist yet at this point, so the function looks at m_mainFrame when
    // the command runs, and copes with a null one.
    onCommand(CBrenvoxView::commandPrintSetup,
              [this] { printSetupWithDialog(m_mainFrame ? m_mainFrame.get() : nullptr); });
    installGroupSheet();
    onCommand(commandExit, [this] {
        if (m_mainFrame)
            m_mainFrame->close();
    });
    m_services.registerDialog(ImportResolutionDialog::dialogId,
                              [](platform::ModalDialog& dialog, QWidget* parent) {
                                  // The table is keyed by number, which proves nothing about the
                                  // type. A dialog of another type is answered with Cancel, just
                                  // as if the operator had closed it.
                                  auto* resolution = dynamic_cast<ImportResolutionDialog*>(&dialog);
                                  if (!resolution)
                                      return platform::DialogResult::Cancel;
                                  // The window works on the caller's dialog object by reference,
                                  // so the answers are found there after runModal returns.
                                  ImportResolutionWindow window(*resolution, parent);
                                  return window.runModal();
                              });
    m_services.registerDialog(DxfOptionDialog::dialogId,
                              [](platform::ModalDialog& dialog, QWidget* parent) {
                                  auto* options = dynamic_cast<DxfOptionDialog*>(&dialog);
                                  if (!options)
                                      return platform::DialogResult::Cancel;
                                  DxfOptionWindow window(*options, parent);
                                  return window.runModal();
                              });
    registerMachineWindows(m_services);
    registerMachineDialogWindows(m_services);
}

CBrenvoxApp::~CBrenvoxApp() {
    // Document windows go before the application's services.
    m_mainFrame.reset();
}

QString CBrenvoxApp::openFilter() {
    // Built on demand and not as a constant like the tail, because the interface texts are loaded
    // by runStartup, long after static objects are initialised.
    return interfaceText(19, 0) + openFilterTail;
}

// The order matters: the document type must be known and the main frame must exist before the
// command line is processed, since that can create a document window. Either failure returns
// before the main window is shown maximised.
bool CBrenvoxApp::InitInstance(const QStringList& arguments) {
    // 1 to 6.
    m_startup = runStartup();
    // 7.
    setRegistryKey(QStringLiteral("TOLBRID DOZAZ"));
    loadStdProfileSettings(recentFileCount);
    // 8.
    const platform::ResourceSet* resources = &m_resources;
    // Adds the document type with three functions that make the document, its frame and its view.
    // They are called when a document is created or opened, not here.
    addDocTemplate(std::make_unique<platform::DocumentTemplate>(
        documentTemplateId, documentTemplateString,
        platform::DocumentTemplate::Factories{
            [] { return std::make_unique<CBrenvoxDoc>(); },
            [this](std::unique_ptr<platform::Document> document) {
                // The document moves into the frame. The machine and view commands are added here,
                // outside the frame's constructor, and the machine ones also need the application.
                auto* frame = new CChildFrame(std::move(document));
                addMachineCommands(*frame, *this);
                addViewCommands(*frame);
                return frame;
            },
            [resources](platform::MdiChildFrame&, platform::Document& document) {
                // The cast holds because the first function above makes nothing but CBrenvoxDoc.
                // The view gets a pointer to m_resources, so the views must be gone before the
                // application's members are, which the destructor sees to.
                return new CBrenvoxView(static_cast<CBrenvoxDoc&>(document), resources);
            }}));
    // 9.
    m_mainFrame = std::make_unique<CMainFrame>(*this, m_resources);
    if (!m_mainFrame->OnCreate())
        return false;
    setMainFrame(m_mainFrame.get());
    // Follows the creation of the frame and precedes the command line, so that dialogs raised
    // while opening a file have a parent window.
    m_services.setParentWindow(m_mainFrame.get());
    m_mainFrame->setAcceptDrops(true);
    // The registered type name is read back from the document template, so the template must have
    // been added by now.
    registerShellFileTypes(
        QCoreApplication::applicationFilePath(),
        docTemplate()->docString(platform::DocumentTemplate::DocString::RegFileTypeName));
    // 10.
    if (!processShellCommand(arguments))
        return false;
    // 11.
    replaceDocumentMenuTexts();
    // 12.
    m_mainFrame->showMaximized();
    return true;
}

// Gives the menu used with open documents its texts in the interface language. CMainFrame does the
// same for its own menu in OnCreate; ids such as 57601 occur in both and get the same text.
void CBrenvoxApp::replaceDocumentMenuTexts() {
    CMainFrame& frame = *m_mainFrame;
    // Loaded before the loops, which rename entries and popups that must already exist.
    frame.loadMenu(documentTemplateId);
    constexpr int menu = documentTemplateId;
    struct Item {
        int id;
        int segment;
        int entry;
    };
    // Each row is a command id and the segment and entry of its text: {57601, 22, 2} names Open
    // with text (22, 2). setMenuItemText uses the action without testing it, so an id listed here
    // must have one.
    static constexpr Item items[] = {
        {57600, 22, 1},  {57601, 22, 2},  {57602, 22, 3},  {57603, 22, 4},  {57604, 22, 5},
        {32835, 22, 6},  {32839, 22, 7},  {32841, 22, 8},  {32840, 22, 9},  {57616, 22, 10},
        {57665, 22, 11}, {57643, 22, 13}, {57635, 22, 14}, {57634, 22, 15}, {57637, 22, 16},
        {59392, 22, 18}, {59393, 22, 19}, {32775, 18, 1},  {32776, 18, 2},  {32777, 18, 3},
        {32778, 18, 4},  {32779, 18, 5},  {32800, 18, 6},  {32780, 18, 7},  {32795, 18, 8},
        {32796, 18, 9},  {32797, 18, 10}, {32799, 18, 12}, {32825, 18, 13}, {32837, 18, 15},
        {32832, 20, 0},  {57648, 22, 21}, {57650, 22, 22}, {57651, 22, 23}, {57649, 22, 24},
        {57664, 22, 26},
    };
    for (const Item& item : items)
        setMenuItemText(frame, item.id, item.segment, item.entry);
    struct Popup {
        int position;
        int segment;
        int entry;
    };
    // Popups have no command id and are found by their place in the menu, counted from 0. Their
    // titles fill gaps in the table above: segment 22 skips entries 12, 17, 20 and 25 there
    // because they are used here.
    static constexpr Popup popups[] = {{0, 22, 0}, {1, 22, 12}, {2, 22, 17},
                                       {3, 18, 0}, {4, 22, 20}, {5, 22, 25}};
    // Unlike the items, a position without a popup is skipped, so a shorter menu does no harm.
    for (const Popup& popup : popups)
        setPopupText(frame, menu, popup.position, popup.segment, popup.entry);
}

void CBrenvoxApp::OnFileOpen() {
    platform::OpenFileDialog dialog;
    dialog.filter = openFilter();
    dialog.fileName = openFileName;
    dialog.fileMustExist = true;
    dialog.hideReadOnly = true;
    // Empty when the dialog was cancelled, and then nothing is opened. The documents already open
    // are not touched here in either case.
    const std::optional<platform::FileDialogChoice> choice = platform::askOpenFile(dialog);
    if (choice)
        openDocumentFile(choice->path);
}

void CBrenvoxApp::OnAppAbout() {
    // Lives on the stack although it has a parent: runModal returns before the end of the
    // function, so the dialog is destroyed first and the main frame never deletes it.
    CAboutDlg about(m_mainFrame.get());
    about.runModal();
}

} // namespace brenvox
