// The engraving output dialog's logic.
#include "EngraveOutputDialog.h"

#include "DialogNumbers.h"
#include "InterfaceThreadMessages.h"
#include "OutputSource.h"

#include "model/Numeric.h"
#include "model/Ring.h"
#include "model/RingOps.h"
#include "params/ParameterFiles.h"
#include "platform/LocalNotify.h"
#include "platform/MessageService.h"
#include "texts/TextTable.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace brenvox {

namespace {

using D = EngraveOutputDialog;

QString formatted(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return QString::fromLatin1(text);
}

void notifyMachineSetting(int64_t first) {
    platform::postToWindowTitled(platform::machineSettingWindowTitle,
                                 platform::machineSettingMessage, first, 0);
}

KeptPicture keepPicture(const CBrenvoxDoc& document) {
    KeptPicture kept;
    kept.picture = *document.picture();
    kept.pixels = document.pixels();
    if (const Palette* palette = document.palette())
        kept.palette = *palette;
    return kept;
}

// The buttons and choices a run must not see changed.
constexpr int lockedDuringRun[] = {D::processId,       D::startOutputId, D::previewId,
                                   D::trajectoryId,    D::mirrorId,      D::allOutputId,
                                   D::includeGroupsId, D::groupOutputId, D::listId};

} // namespace

EngraveOutputDialog::EngraveOutputDialog(CBrenvoxDoc& document, const EngraveParamTable& params)
    : m_document(document)
    , m_params(params) {}

EngraveOutputDialog::~EngraveOutputDialog() {
    stopProcessing();
}

QString EngraveOutputDialog::title() const {
    return interfaceText(14, 17);
}

QString EngraveOutputDialog::controlText(int id) const {
    switch (id) {
    case rowsLabelId:
        return interfaceText(14, 0);
    case columnsLabelId:
        return interfaceText(14, 1);
    case rowSpacingLabelId:
        return interfaceText(14, 2);
    case columnSpacingLabelId:
        return interfaceText(14, 3);
    case feedCountLabelId:
        return interfaceText(14, 4);
    case feedLengthLabelId:
        return interfaceText(14, 5);
    case mirrorId:
        return interfaceText(14, 6);
    case allOutputId:
        return interfaceText(14, 7);
    case includeGroupsId:
        return interfaceText(14, 8);
    case groupOutputId:
        return interfaceText(14, 9);
    case progressLabelId:
        return interfaceText(14, 10);
    case portLabelId:
        return interfaceText(14, 11);
    case processId:
        return interfaceText(14, 12);
    case startOutputId:
        return interfaceText(14, 13);
    case exitId:
        return interfaceText(14, 14);
    case previewId:
        return interfaceText(14, 22);
    case shortestPathId:
        return interfaceText(14, 23);
    case originalPathId:
        return interfaceText(14, 24);
    case innerToOuterId:
        return interfaceText(14, 25);
    case closureGroupId:
        return interfaceText(14, 31);
    case trajectoryId:
        return interfaceText(14, 32);
    default:
        return {};
    }
}

QString EngraveOutputDialog::portText(int index) {
    return QStringLiteral("COM%1").arg(index + 1);
}

void EngraveOutputDialog::initDialog() {
    m_open = true;
    // 1.
    notifyMachineSetting(0);
    // 2.
    const WorkingDrawing& drawing = m_document.workingDrawing();
    m_enabled[trajectoryId] = drawing.workingLayers() != nullptr;
    // 3.
    m_progress = 0;
    m_edits[feedCountId] = QStringLiteral("0");
    // 5. The size and the defaults that follow from it.
    const OutputSource source = outputSourceOf(m_document, m_params);
    const DrawingBox box = outputDrawingBox(source);
    const double unitsX = outputUnitsPerMmX(source);
    const double unitsY = outputUnitsPerMmY(source);
    // A picture whose header gives no pixels per metre has no size in millimetres.
    m_widthMm = unitsX > 0.0 ? (box.maxX - box.minX) / unitsX : 0.0;
    m_heightMm = unitsY > 0.0 ? (box.maxY - box.minY) / unitsY : 0.0;
    m_edits[rowsId] = QStringLiteral("1");
    m_edits[columnsId] = QStringLiteral("1");
    const int32_t rowSpacing = saturatingCast<int32_t>(m_heightMm + 1.0);
    m_edits[rowSpacingId] = QString::number(rowSpacing);
    m_edits[columnSpacingId] = QString::number(saturatingCast<int32_t>(m_widthMm + 1.0));
    m_edits[feedLengthId] = formatted("%.2f", rowSpacing);
    m_pictures.clear();
    if (m_document.kind() == DocumentKind::Bitmap && m_document.picture())
        m_pictures.push_back(keepPicture(m_document));
    // 6. The list comes from the view's pen list, the one the drawing is edited in.
    m_list = outputList(source);
    m_listSelection = 0;
    m_enabled[listId] = false;
    m_enabled[includeGroupsId] = false;
    m_enabled[groupOutputId] = true;
    m_enabled[allOutputId] = true;
    if (m_document.kind() == DocumentKind::Bitmap) {
        const bool any = !m_list.empty();
        m_enabled[includeGroupsId] = any;
        m_enabled[groupOutputId] = any;
    }
    // 8.
    const InterfaceSettings settings = readInterfaceSettings(interfaceMsgPath()).settings;
    m_portSelection = std::clamp(settings.port - 1, 0, 7);
    m_edits[closureId] = formatted("%.2f", std::clamp(settings.closureCompensation, -1.0, 1.0));
    m_mirror = settings.mirror != 0;
    m_pathOrder = static_cast<PathOrder>(std::clamp(settings.pathOrder, 0, 2));
    m_machineMirror = static_cast<MachineMirror>((settings.mirrorX != 0 ? 1 : 0) |
                                                 (settings.mirrorY != 0 ? 2 : 0));
    // 9.
    for (const int id : {processId, startOutputId, previewId, mirrorId, exitId})
        m_enabled[id] = true;
    m_enabled[processId] = m_document.kind() != DocumentKind::Empty;
    m_position = m_document.dataCoordinatePosition();
    m_range = OutputRange::All;
}

bool EngraveOutputDialog::enabled(int id) const {
    const auto found = m_enabled.find(id);
    return found == m_enabled.end() || found->second;
}

QString EngraveOutputDialog::editText(int id) const {
    const auto found = m_edits.find(id);
    return found == m_edits.end() ? QString() : found->second;
}

void EngraveOutputDialog::setEditText(int id, const QString& text) {
    m_edits[id] = text;
    if (id == rowsId || id == rowSpacingId)
        m_edits[feedLengthId] =
            formatted("%.2f", double(dialogTextInteger(editText(rowsId))) *
                                  double(dialogTextInteger(editText(rowSpacingId))));
}

void EngraveOutputDialog::chooseRange(OutputRange range) {
    m_range = range;
    const bool hasGroups = m_document.kind() == DocumentKind::Bitmap && !m_list.empty();
    if (range == OutputRange::All) {
        m_enabled[includeGroupsId] = hasGroups;
        m_enabled[listId] = false;
    } else {
        m_enabled[includeGroupsId] = false;
        m_enabled[listId] = true;
    }
}

ProcessingChoices EngraveOutputDialog::choices() const {
    ProcessingChoices choices;
    choices.range = m_range;
    choices.includeGroups = m_includeGroups ? IncludeGroups::Yes : IncludeGroups::No;
    choices.listSelection = m_listSelection;
    choices.pathOrder = m_pathOrder;
    choices.position = m_position;
    choices.machineMirror = m_machineMirror;
    choices.mirror = m_mirror ? OutputMirror::On : OutputMirror::Off;
    return choices;
}

bool EngraveOutputDialog::startProcessing(std::function<void()> finished) {
    if (processing() || !enabled(processId))
        return false;
    // 1.
    m_status = interfaceText(14, 20);
    m_seconds = 0;
    // 2. and 3.1: nothing that reads the output ring or changes the run's choices stays
    // enabled while the worker writes the ring. The trajectory editor frees that ring.
    for (const int id : lockedDuringRun)
        m_enabled[id] = false;
    m_pictures.clear();
    const ProcessingChoices choices = this->choices();
    m_result.reset();
    m_messages = std::make_unique<InterfaceThreadMessages>();
    m_stop = std::make_unique<StopRequest>();
    m_worker = std::thread([this, choices, finished = std::move(finished)] {
        m_running = runProcessing(m_document, m_params, choices, *m_stop);
        if (finished)
            finished();
    });
    return true;
}

void EngraveOutputDialog::tick() {
    if (!processing())
        return;
    ++m_seconds;
    m_status = QString::number(m_seconds) + interfaceText(14, 15);
}

void EngraveOutputDialog::finishProcessing() {
    if (!processing())
        return;
    m_worker.join();
    m_messages.reset(); // shows what the run held back
    ++m_outputGeneration;
    m_result = std::exchange(m_running, ProcessingResult{});
    m_previewPen = m_result->previewPen;
    enableAfterRun();
    switch (m_result->status) {
    case RunStatus::Done:
        m_status = interfaceText(14, 16);
        break;
    case RunStatus::OutOfMemory:
        m_status = QStringLiteral("内存分配失败");
        break;
    default:
        m_status.clear();
        break;
    }
    // The whole picture is what a run of a picture shows in the preview.
    if (m_result->status == RunStatus::Done && m_document.kind() == DocumentKind::Bitmap &&
        m_document.picture() && m_range == OutputRange::All)
        m_pictures.push_back(keepPicture(m_document));
}

void EngraveOutputDialog::enableAfterRun() {
    for (const int id : {previewId, processId, startOutputId, exitId, mirrorId, allOutputId})
        m_enabled[id] = true;
    m_enabled[trajectoryId] = m_document.workingDrawing().workingLayers() != nullptr;
    m_enabled[listId] = m_range == OutputRange::ByGroup;
    if (m_document.kind() == DocumentKind::Bitmap) {
        const bool any = !m_list.empty();
        m_enabled[groupOutputId] = any;
        m_enabled[includeGroupsId] = any && m_range == OutputRange::All;
    } else {
        m_enabled[groupOutputId] = true;
    }
}

void EngraveOutputDialog::stopProcessing() {
    if (!processing())
        return;
    m_stop->requestStop();
    m_worker.join();
    m_messages.reset();
    ++m_outputGeneration;
    m_running = ProcessingResult{};
    enableAfterRun();
}

void EngraveOutputDialog::close() {
    if (!m_open)
        return;
    m_open = false;
    stopProcessing();
    notifyMachineSetting(1);
    m_pictures.clear();
    const std::string path = interfaceMsgPath();
    InterfaceSettingsRead read = readInterfaceSettings(path, SettingsAccess::ReadWrite);
    if (!read.opened)
        return;
    read.settings.mirror = m_mirror ? 1 : 0;
    read.settings.pathOrder = int32_t(m_pathOrder);
    read.settings.port = m_portSelection + 1;
    read.settings.closureCompensation = std::clamp(dialogTextReal(editText(closureId)), -1.0, 1.0);
    rewriteInterfaceSettings(path, read.settings);
}

PreviewInputs EngraveOutputDialog::previewInputs() const {
    PreviewInputs inputs;
    inputs.kind = m_document.kind();
    inputs.position = m_position;
    inputs.rows = dialogTextInteger(editText(rowsId));
    inputs.columns = dialogTextInteger(editText(columnsId));
    inputs.rowSpacingMm = dialogTextInteger(editText(rowSpacingId));
    inputs.columnSpacingMm = dialogTextInteger(editText(columnSpacingId));
    inputs.resolution = m_document.resolution();
    const PenLayer* layers = m_document.workingDrawing().workingLayers();
    PenLayer* copies = nullptr;
    for (const PenLayer& layer : ringOf(layers)) {
        if (m_previewPen == previewAllPens || (m_previewPen > 0 && layer.pen == m_previewPen))
            copyLayer(layer, copies);
    }
    inputs.layers = LayerRing(copies);
    bool any = false;
    auto widen = [&](double minX, double minY, double maxX, double maxY) {
        if (!any) {
            inputs.box = {minX, minY, maxX, maxY};
            any = true;
            return;
        }
        inputs.box.minX = std::min(inputs.box.minX, minX);
        inputs.box.minY = std::min(inputs.box.minY, minY);
        inputs.box.maxX = std::max(inputs.box.maxX, maxX);
        inputs.box.maxY = std::max(inputs.box.maxY, maxY);
    };
    for (const PenLayer& layer : ringOf(inputs.layers.head()))
        for (const Path& path : ringOf(layer.paths))
            widen(path.boxMin.x, path.boxMin.y, path.boxMax.x, path.boxMax.y);
    for (const KeptPicture& kept : m_pictures)
        widen(kept.originX, kept.originY, kept.originX + kept.picture.width,
              kept.originY + kept.picture.height);
    inputs.pictures = m_pictures;
    return inputs;
}

void EngraveOutputDialog::takePreviewResult(int32_t rows, int32_t columns, int32_t rowSpacingMm,
                                            int32_t columnSpacingMm) {
    m_edits[rowsId] = QString::number(rows);
    m_edits[columnsId] = QString::number(columns);
    m_edits[rowSpacingId] = QString::number(rowSpacingMm);
    m_edits[columnSpacingId] = QString::number(columnSpacingMm);
    m_edits[feedLengthId] = formatted("%.2f", double(rowSpacingMm) * double(rows));
}

bool EngraveOutputDialog::prepareTrajectoryEditing() {
    if (processing())
        return false;
    m_document.outputJob().layers = LayerRing();
    ++m_outputGeneration;
    m_status.clear();
    return m_document.kind() == DocumentKind::Vector &&
           m_document.workingDrawing().workingLayers() != nullptr;
}

} // namespace brenvox
