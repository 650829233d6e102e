// Gathering the output layers of a run: which pens, groups and picture, in which order.
#pragma once

#include "OutputLayer.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace brenvox {

// The dialog's output range: "全部输出" or "分组输出".
enum class OutputRange : int32_t { All = 0, ByGroup = 1 };

// One line of the dialog's group list (1055).
struct OutputListEntry {
    enum class Kind { AllGroups, Group, Pen };
    Kind kind = Kind::Pen;
    int32_t number = 0; // the group or pen number; 0 for AllGroups
    QString text;       // as the list shows it
};

// The dialog's group list. Vector documents: one line per pen-list entry, "%d" of the pen, the
// text "号笔" and the name in parentheses. Pictures: the groups ("%d", pictureGroups), then the
// pen lines, and "所有分组" at the top when there is any line at all.
std::vector<OutputListEntry> outputList(const OutputSource& source);

// The dialog's choices that decide what is gathered.
struct GatherChoices {
    OutputRange range = OutputRange::All;
    IncludeGroups includeGroups = IncludeGroups::No;
    int32_t listSelection = 0; // index into outputList; outside it nothing is selected
};

// Which pens the preview shows: all of them, one, or none.
inline constexpr int32_t previewAllPens = 0;
inline constexpr int32_t previewNoPen = -1;

struct GatheredOutput {
    LayerRing layers;
    int32_t previewPen = previewNoPen; // previewAllPens, a pen number or previewNoPen
};

// Inserts the layers of `chain` (all with one order key, that of its first layer) after the
// last layer of `ring` whose key is not greater, or at the front when every key is greater;
// equal keys keep their arrival order. `chain` is consumed.
void insertByOrderKey(LayerRing& ring, LayerRing chain);

// The output layers of the choices:
// - vector, all: every pen-list entry with a layer, through buildPenOutput with the entry's
//   engraving order as key, merged by key;
// - vector, by group: the selected pen alone;
// - picture, all: buildPictureOutput; with include groups, then every pen merged by key;
// - picture, by group: "所有分组" gives every group in list order, then every pen merged by key;
//   a group line that group alone; a pen line that pen alone.
// After a stop the ring is empty.
GatheredOutput gatherOutput(OutputContext& context, const GatherChoices& choices);

} // namespace brenvox
