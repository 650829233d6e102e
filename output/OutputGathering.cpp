// Gathering the output layers by document kind, output range, include-groups and list line.
#include "OutputGathering.h"

#include "model/RingOps.h"
#include "texts/CodePage.h"
#include "texts/TextTable.h"

namespace brenvox {

namespace {

// Turns the dialog's choices into the ring of output layers for one run, and supplies the list
// lines those choices index. The selection is resolved by building the list again from the same
// source, so the index holds only while groups and pen list are unchanged. Pen layers are sorted
// by order key among themselves; picture and group layers are put before them without comparing
// keys. Every step shares the context, whose stop request is polled between steps, and a stop
// discards what was gathered so far.
QString penLine(const PenListEntry& entry) {
    return QString::number(entry.pen) + interfaceText(14, 18) + QStringLiteral("(") + // "号笔"
           fromGbk(QByteArrayView(entry.name.data(), qsizetype(entry.name.size()))) +
           QStringLiteral(")");
}

// The layers of one pen-list entry, or nothing when the drawing has no layer of that pen.
LayerRing penOutput(OutputContext& context, const PenListEntry& entry) {
    // The range is tested before the cast to 16 bits: 65537 would otherwise narrow to 1 and pass
    // for pen 1.
    if (entry.pen < 0 || entry.pen >= engraveParamCount)
        return {};
    const PenLayer* layer = findLayer(context.source.layers, uint16_t(entry.pen));
    if (!layer)
        return {};
    return buildPenOutput(context, *layer, uint16_t(entry.pen), entry.order);
}

// Every pen of the pen list, merged by order key.
LayerRing allPens(OutputContext& context) {
    LayerRing ring;
    for (const PenListEntry& entry : context.source.penList) {
        LayerRing chain = penOutput(context, entry);
        // A chain cut short by a stop is empty and looks like a pen without output, so the stop
        // itself has to be asked for.
        if (context.stopRequested())
            return {};
        insertByOrderKey(ring, std::move(chain));
    }
    return ring;
}

// The pen of a pen line, alone.
LayerRing onePen(OutputContext& context, int32_t pen) {
    // The first entry with this number wins; a pen listed twice is output once here, but once per
    // entry in allPens.
    for (const PenListEntry& entry : context.source.penList) {
        if (entry.pen == pen)
            return penOutput(context, entry);
    }
    return {};
}

} // namespace

std::vector<OutputListEntry> outputList(const OutputSource& source) {
    std::vector<OutputListEntry> list;
    if (source.kind == DocumentKind::Bitmap) {
        for (const int32_t group : pictureGroups(source))
            list.push_back({OutputListEntry::Kind::Group, group, QString::number(group)});
    }
    for (const PenListEntry& entry : source.penList)
        list.push_back({OutputListEntry::Kind::Pen, entry.pen, penLine(entry)});
    // Added last because it depends on the other lines, and it shifts them by one: with groups 2
    // and 5 and one pen, index 0 is all groups, 1 is group 2, 2 is group 5 and 3 is the pen.
    if (source.kind == DocumentKind::Bitmap && !list.empty())
        list.insert(list.begin(),
                    {OutputListEntry::Kind::AllGroups, 0, interfaceText(14, 19)}); // "所有分组"
    return list;
}

void insertByOrderKey(LayerRing& ring, LayerRing chain) {
    if (!chain)
        return;
    const int32_t key = chain.head()->orderKey;
    PenLayer* after = nullptr;
    // The scan runs to the end and keeps the last match. With keys 10, 20, 20, 30 a chain of key
    // 20 goes behind the second 20, which keeps equal keys in arrival order.
    for (PenLayer& layer : ringOf(ring.head())) {
        if (layer.orderKey <= key)
            after = &layer;
    }
    PenLayer* first = chain.release();
    if (!after) {
        // At the front: the chain's ring followed by the old ring.
        PenLayer* old = ring.release();
        ringSplice(first, old);
        ring.reset(first);
        return;
    }
    // Cutting the ring after `after` and closing it over the chain.
    PenLayer* last = first->prev;
    // When `after` is the last layer, `following` is the head, so the same four links also close
    // the ring at its end. The head does not change.
    PenLayer* following = after->next;
    after->next = first;
    first->prev = after;
    last->next = following;
    following->prev = last;
}

GatheredOutput gatherOutput(OutputContext& context, const GatherChoices& choices) {
    const OutputSource& source = context.source;
    GatheredOutput gathered;
    const std::vector<OutputListEntry> list = outputList(source);
    // An index outside the list leaves `selected` null; the by-group branches then gather nothing
    // and the preview stays at previewNoPen.
    const OutputListEntry* selected =
        choices.listSelection >= 0 && std::size_t(choices.listSelection) < list.size()
            ? &list[std::size_t(choices.listSelection)]
            : nullptr;

    if (source.kind == DocumentKind::Vector) {
        if (choices.range == OutputRange::All) {
            gathered.layers = allPens(context);
            gathered.previewPen = previewAllPens;
        } else if (selected && selected->kind == OutputListEntry::Kind::Pen) {
            gathered.layers = onePen(context, selected->number);
            gathered.previewPen = selected->number;
        }
    } else if (source.kind == DocumentKind::Bitmap) {
        if (choices.range == OutputRange::All) {
            gathered.layers = buildPictureOutput(context, choices.includeGroups);
            if (choices.includeGroups == IncludeGroups::Yes && !context.stopRequested()) {
                // The pens are merged by key on their own first and then put behind the picture's
                // layers, whatever keys those have.
                ringSplice(gathered.layers.headRef(), allPens(context).release());
                gathered.previewPen = previewAllPens;
            }
        } else if (selected) {
            switch (selected->kind) {
            case OutputListEntry::Kind::AllGroups:
                for (const int32_t group : pictureGroups(source)) {
                    LayerRing layer = buildGroupOutput(context, group);
                    // Leaves only the loop over the groups; the layers gathered up to here are
                    // dropped at the end.
                    if (context.stopRequested())
                        break;
                    ringSplice(gathered.layers.headRef(), layer.release());
                }
                if (!context.stopRequested())
                    ringSplice(gathered.layers.headRef(), allPens(context).release());
                gathered.previewPen = previewAllPens;
                break;
            case OutputListEntry::Kind::Group:
                gathered.layers = buildGroupOutput(context, selected->number);
                break;
            case OutputListEntry::Kind::Pen:
                gathered.layers = onePen(context, selected->number);
                gathered.previewPen = selected->number;
                break;
            }
        }
    }
    if (context.stopRequested())
        gathered.layers.reset();
    return gathered;
}

} // namespace brenvox
