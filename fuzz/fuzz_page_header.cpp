// Fuzzes the page-header reader and the body read with the page runtime's
// walk installed (the container, behaviour and animation decoders): the
// input is one page's XML text, packed as the only page of a book whose
// factors and portrait-and-landscape flag come from the input's first byte.
// The objects the page runtime reads as each is parsed must be those a walk
// over the whole tree reads.
#include "fuzz/FuzzSupport.h"

#include "book/KXContainerEntity.h"
#include "book/KXPageDecoder.h"
#include "book/KXStartUp.h"
#include "page/KXContainerDecoder.h"
#include "tools/bookpack/PagePack.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    KXStartUp::run();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using fuzzsupport::check;
    if (size == 0) return 0;
    // Factors, including the ones a broken book size would give.
    static const float factors[] = {1.0f, 0.5f, 0.75f, 0.41667f, 3.0f, 0.0f,
                                    std::numeric_limits<float>::infinity(),
                                    std::numeric_limits<float>::quiet_NaN()};
    const std::uint8_t mode = data[0];
    KXPageDecoder::setHorVerMode(mode & 1);
    KXPageDecoder::setSX(factors[(mode >> 1) & 7]);
    KXPageDecoder::setSY(factors[(mode >> 4) & 7]);
    KXPageDecoder::setSX1(0.75f);
    KXPageDecoder::setSY1(1.25f);
    KXPageDecoder::setBookWidth(1024);
    KXPageDecoder::setBookHeight(768);

    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    // An id without control characters, so that the pack can be built.
    auto pack = bookpack::PagePack::assemble(
        "<index><xmlIndex><id>p</id><startnumber>0</startnumber><endnumber>" + std::to_string(text.size()) +
            "</endnumber></xmlIndex></index>",
        text);
    fuzzsupport::writeScratch("book.dat", pack);
    KXPageDecoder::close();

    auto page = KXPageDecoder::decode("p", fuzzsupport::scratchFolder());
    check(page != nullptr, "a header read always gives a record");
    check(page->animationDuration.empty() || page->animationDuration == "500" ||
              page->animationDuration.find_first_of("123456789") != std::string::npos,
          "a duration below 1 becomes 500");
    check(page->state == 0 || page->state == 100 || page->state == 101, "state is 0, 100 or 101");

    page->entityid = "p";
    KXPageDecoder::load(page.get(), fuzzsupport::scratchFolder());
    check(page->isLoaded, "a body read marks the page loaded");
    for (const auto& record : page->containers) {
        check(record != nullptr, "the walk adds records only");
        for (const auto& animation : record->animations) check(animation != nullptr, "animations are never empty");
        for (const auto& behavior : record->behaviors) check(behavior != nullptr, "behaviours are never empty");
    }
    // The objects read as they are parsed are those of a walk over the
    // whole tree.
    KXPageEntity whole;
    whole.entityid = "p";
    KXPageDecoder::setBodyWalk(&KXContainerDecoder::walkPageBody);
    KXPageDecoder::load(&whole, fuzzsupport::scratchFolder());
    KXContainerDecoder::installBodyWalk();
    check(whole.containers.size() == page->containers.size(), "as many objects read as parsed as in the whole tree");
    for (std::size_t i = 0; i < whole.containers.size() && i < page->containers.size(); ++i)
        check(whole.containers[i]->entityid == page->containers[i]->entityid &&
                  whole.containers[i]->animations.size() == page->containers[i]->animations.size(),
              "the same objects read as parsed as in the whole tree");
    KXPageDecoder::close();
    return 0;
}
