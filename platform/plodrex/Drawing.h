// A read drawing: the records of the C interface and the storage they point into.
#pragma once

#include "Plodrex.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace plodrex {

// What one drawing may hold, in units of about 64 bytes of memory (parsed and delivered counted
// apart): a vertex or point is 1, a line 2, a parsed entity 8, a block reference with its group
// 10, and an arc counts as the points the importer will make of it. A drawing that needs more
// is cut short and noted.
constexpr std::size_t defaultElementBudget = 6'000'000;
constexpr std::size_t referenceCost = 10;
// The most copies one array insert makes; the rows are cut first.
constexpr long long maxArrayCopies = 10'000;
// The most characters of one text entity that are drawn.
constexpr std::size_t maxTextCharacters = 2'000;
// The most points one spline is tessellated into.
constexpr std::size_t maxSplinePoints = 65'536;

// Owns every record handed out for one drawing. Built once by `read`, then only read.
class Drawing {
public:
    // Parses DXF text and builds the records; null (with the status set) when the text is no
    // readable ASCII DXF.
    static std::unique_ptr<Drawing> read(std::string_view bytes, double splineTolerance,
                                         double textTolerance, PlodrexReadStatus& status);

    const PlodrexHeader& header() const { return m_header; }
    const std::vector<PlodrexLineType>& lineTypes() const { return m_lineTypes; }
    const std::vector<PlodrexLayer>& layers() const { return m_layers; }

    // Stores an array for the drawing's lifetime and returns its first element (null when
    // empty).
    template <class T>
    const T* keep(std::vector<T>&& values) {
        if (values.empty())
            return nullptr;
        auto owned = std::make_shared<std::vector<T>>(std::move(values));
        const T* data = owned->data();
        m_kept.push_back(std::move(owned));
        return data;
    }
    // A stable copy of a text, shared by equal texts.
    const char* intern(std::string_view text);

    PlodrexHeader m_header{};
    std::vector<PlodrexLineType> m_lineTypes;
    std::vector<PlodrexLayer> m_layers;

private:
    std::vector<std::shared_ptr<void>> m_kept;
    std::unordered_map<std::string, std::unique_ptr<std::string>> m_texts;
};

} // namespace plodrex
