// The C entry points of the DXF reader library: the one drawing it holds and its tables.
#include "Plodrex.h"

#include "Drawing.h"

#include <fstream>
#include <iterator>
#include <memory>
#include <new>
#include <string>

namespace {

// The function-local static is built on first use, and returning the pointer by reference lets
// callers replace or reset the one drawing in place.
std::unique_ptr<plodrex::Drawing>& held() {
    static std::unique_ptr<plodrex::Drawing> drawing;
    return drawing;
}

// Both reading functions end here. The return value follows from whether a drawing is held
// afterwards, not from the status code.
int32_t finishRead(std::string_view bytes, double splineTolerance, double textTolerance,
                   uint16_t* status) {
    PlodrexReadStatus result = PLODREX_READ_OK;
    try {
        held() = plodrex::Drawing::read(bytes, splineTolerance, textTolerance, result);
    } catch (const std::bad_alloc&) {
        // An exception skips the assignment, so this reset makes sure nothing is held when the
        // status says too large.
        held().reset();
        result = PLODREX_READ_TOO_LARGE;
    }
    if (status)
        *status = static_cast<uint16_t>(result);
    return held() ? 1 : 0;
}

} // namespace

extern "C" {

int32_t plodrexReadFile(const char* path, double splineTolerance, double textTolerance,
                        double /*reserved*/, uint16_t* status) {
    // Dropping the old drawing first means every early failure below leaves none held, and its
    // memory is free before the new bytes are loaded. Pointers handed out earlier end here.
    held().reset();
    auto fail = [status](PlodrexReadStatus result) {
        if (status)
            *status = static_cast<uint16_t>(result);
        return 0;
    };
    if (!path)
        return fail(PLODREX_READ_CANNOT_OPEN);
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return fail(PLODREX_READ_CANNOT_OPEN);
    // The end position gives the size; tellg yields -1 on failure, which the next check catches
    // before the cast to unsigned.
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    if (size < 0)
        return fail(PLODREX_READ_CANNOT_OPEN);
    if (static_cast<unsigned long long>(size) > PLODREX_MAX_FILE_BYTES)
        return fail(PLODREX_READ_TOO_LARGE);
    in.seekg(0, std::ios::beg);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    // A read that delivers fewer than size bytes sets the fail state, so a file that shrank
    // meanwhile counts as unreadable.
    if (!in.read(bytes.data(), size))
        return fail(PLODREX_READ_CANNOT_OPEN);
    return finishRead(bytes, splineTolerance, textTolerance, status);
}

int32_t plodrexReadBuffer(const char* bytes, size_t size, double splineTolerance,
                          double textTolerance, double /*reserved*/, uint16_t* status) {
    held().reset();
    if (size > PLODREX_MAX_FILE_BYTES || (!bytes && size > 0)) {
        if (status)
            *status = PLODREX_READ_TOO_LARGE;
        return 0;
    }
    // A null pointer gets this far only with size 0 and is then read as empty text.
    return finishRead(std::string_view(bytes ? bytes : "", size), splineTolerance, textTolerance,
                      status);
}

const PlodrexHeader* plodrexHeader(void) {
    return held() ? &held()->header() : nullptr;
}

const PlodrexLineType* plodrexLineTypes(int32_t* count) {
    const auto& drawing = held();
    const int32_t size = drawing ? static_cast<int32_t>(drawing->lineTypes().size()) : 0;
    if (count)
        *count = size;
    // An empty table gives null even while a drawing is held.
    return size > 0 ? drawing->lineTypes().data() : nullptr;
}

const PlodrexLayer* plodrexLayers(int32_t which, int32_t* count) {
    const auto& drawing = held();
    const int32_t size = drawing ? static_cast<int32_t>(drawing->layers().size()) : 0;
    if (which == -1) {
        if (count)
            *count = size;
        return size > 0 ? drawing->layers().data() : nullptr;
    }
    if (which < 0 || which >= size) {
        if (count)
            *count = 0;
        return nullptr;
    }
    if (count)
        *count = 1;
    // With five layers, which = 2 points at the third element of the same array, with count 1.
    return drawing->layers().data() + which;
}

void plodrexRelease(void) {
    held().reset();
}

} // extern "C"
