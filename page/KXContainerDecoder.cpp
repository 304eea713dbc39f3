/*
 * Turns a "Container" element into a filled record, and pairs a finished record with its run-time
 * container and component. decode picks the record class from the component's class name and
 * module id, and readFields then fills the record: common fields first, then the record's own
 * keys, then behaviours, animations and story-telling points. Page objects arrive one at a time
 * through readPageObject or together through walkPageBody, and both append to page.containers in
 * document order. The scale factors travel as arguments, but AnimationDecoder keeps its own shared
 * copy, which decode sets before it reads the object.
 */
#include "page/KXContainerDecoder.h"

#include "animation/AdvanceAnimation.h"
#include "animation/Animation.h"
#include "animation/AnimationDecoder.h"
#include "book/KXBehaviorEntity.h"
#include "book/KXContainerEntity.h"
#include "book/KXLinkageEntity.h"
#include "book/KXPageDecoder.h"
#include "book/KXPageEntity.h"
#include "page/Component.h"
#include "page/ComponentCreator.h"
#include "page/KXBehaviorDecoder.h"
#include "page/KXContainer.h"
#include "page/KXContainerCreator.h"
#include "page/KXContainerTypeCreator.h"
#include "page/KXPageController.h"
#include "page/KXUtility.h"

#include "platform/base/TextReaders.h"
#include "platform/base/Trace.h"

namespace {

// Keeps "no such child" (none) apart from "child present but without text", a difference that
// textOf drops.
std::optional<std::string> optionalText(const std::optional<xml::Node>& node, std::string_view name) {
    if (!node) return std::nullopt;
    auto child = node->firstChild(name);
    if (!child) return std::nullopt;
    return child->text();
}

// A missing child reads as the empty text.
std::string textOf(const std::optional<xml::Node>& node, std::string_view name) {
    return optionalText(node, name).value_or(std::string());
}

std::string textOf(const xml::ChildTable& fields, std::string_view name) {
    return fields.text(name).value_or(std::string());
}

// A missing child goes through readFloat as the empty text, so it gives the same number as an
// empty element.
float floatOf(const std::optional<xml::Node>& node, std::string_view name) {
    return base::readFloat(textOf(node, name));
}

// A field read where it lies in the document, without a copy; a missing
// child reads as the empty text.
float floatOf(const xml::ChildTable& fields, std::string_view name) {
    // The returned view may point into spare, so spare has to live until readFloat is done with
    // it.
    std::string spare;
    return base::readFloat(fields.textView(name, spare).value_or(std::string_view()));
}

// The element children of a node that have a name, walked where they lie
// (no list of them is made): for (const xml::Node& c : ChildrenNamed(n, "X")).
class ChildrenNamed {
public:
    // The name is kept as a view, not copied: the caller's text must outlive the loop. The callers
    // here pass literals.
    ChildrenNamed(const xml::Node& node, std::string_view name) : first_(node.firstChild(name)), name_(name) {}

    class Iterator {
    public:
        Iterator(std::optional<xml::Node> at, std::string_view name) : at_(std::move(at)), name_(name) {}
        const xml::Node& operator*() const { return *at_; }
        Iterator& operator++() {
            // After the last match nextSibling gives none, which makes this iterator equal to
            // end(). Neither ++ nor * may be used there, since both dereference at_.
            at_ = at_->nextSibling(name_);
            return *this;
        }
        // Only the end is ever compared against.
        bool operator!=(const Iterator& other) const { return at_.has_value() != other.at_.has_value(); }

    private:
        std::optional<xml::Node> at_;
        std::string_view name_;
    };

    Iterator begin() const { return Iterator(first_, name_); }
    Iterator end() const { return Iterator(std::nullopt, name_); }
    bool empty() const { return !first_; }

private:
    std::optional<xml::Node> first_;
    std::string_view name_;
};

} // namespace

std::shared_ptr<KXContainerEntity> KXContainerDecoder::decode(const std::optional<xml::Node>& element,
                                                              float sx, float sy) {
    // The object's animations are scaled like the object.
    AnimationDecoder::setSX(sx);
    AnimationDecoder::setSY(sy);
    if (!element) return nullptr;
    const xml::Node& e = *element;
    // The object's fields, its children walked once for all of them.
    const xml::ChildTable fields(e);

    // The type comes from Component/ClassName and the module id from Component/Data/ModuleID.
    // Without a Component the class name is the empty text and the module id is none.
    const auto component = fields.first("Component");
    const auto data = component ? component->firstChild("Data") : std::nullopt;
    const xml::ChildTable componentFields(component);
    std::string spare;
    // className may be a view into spare, so spare must not be reused while the name is still
    // needed, which is as far as the trace below.
    const std::string_view className = componentFields.textView("ClassName", spare).value_or(std::string_view());
    const std::string type = KXContainerTypeCreator::getContainerType(className);
    const auto moduleid = optionalText(data, "ModuleID");
    // The check only feeds the trace: skipped when nothing is traced.
    if (base::traceEnabled() && !KXContainerCreator::isBuilt(type, moduleid))
        TRACE("no record class is registered for \"%s\" (module \"%s\"): a plain object stands in",
              std::string(className).c_str(), moduleid.value_or(std::string()).c_str());
    auto record = KXContainerCreator::createEntity(type, moduleid);
    // No record means the tables leave this object out of the page; its fields are not read, and
    // the callers that build page.containers skip it.
    if (!record) return nullptr;
    readFields(*record, e, fields, sx, sy);
    return record;
}

// sx and sy scale the fields here, but AnimationDecoder's own factors are not touched: animations
// are decoded with the factors set before this call.
void KXContainerDecoder::readRecord(KXContainerEntity& target, const xml::Node& e, float sx, float sy) {
    readFields(target, e, xml::ChildTable(e), sx, sy);
}

void KXContainerDecoder::readFields(KXContainerEntity& target, const xml::Node& e, const xml::ChildTable& fields,
                                    float sx, float sy) {
    // Looked up again rather than passed in, because readRecord enters here without having looked
    // for the component.
    const auto component = fields.first("Component");
    const auto data = component ? component->firstChild("Data") : std::nullopt;
    const xml::ChildTable dataFields(data);
    KXContainerEntity* record = &target;

    std::string spare;   // a field's text when it comes in pieces
    // Where a field is read under an "if", a missing element leaves the value the record was made
    // with.
    if (auto repeat = fields.textView("AnimationRepeat", spare)) record->repeatCount = base::readInt(*repeat);
    // Each view is used up before the next textView call, because that call may overwrite spare. A
    // missing Alpha means fully opaque, not the number read from an empty text.
    auto alpha = fields.textView("Alpha", spare);
    record->alpha = alpha ? base::readFloat(*alpha) : 1.0f;
    // Horizontal values take sx and vertical ones sy: with sx 0.5, an X of 100 and a Width of 50
    // become 50 and 25. Rotation is an angle and stays as written.
    record->x = floatOf(fields, "X") * sx;
    record->y = floatOf(fields, "Y") * sy;
    record->width = floatOf(fields, "Width") * sx;
    record->height = floatOf(fields, "Height") * sy;
    record->rotation = floatOf(fields, "Rotation");

    record->isHideAtBegining = KXUtility::stringToBoolean(fields.textView("IsHideAtBegining", spare));
    // One element sets two fields: onPlay clears the first once playing has started, while the
    // cache copy keeps the authored value.
    const bool media = KXUtility::stringToBoolean(fields.textView("IsPlayVideoOrAudioAtBegining", spare));
    record->isPlayAudioOrVideoAtBegining = media;
    record->isPlayCacheAudioOrVideoAtBegining = media;
    // One element, two rules: the empty text and "0" give NO here and YES in
    // the lasting copy.
    const auto animationFlag = fields.textView("IsPlayAnimationAtBegining", spare);
    record->isPlayAnimationAtBegining = base::platformBool(animationFlag.value_or(std::string_view()));
    record->isPlayCacheAnimationAtBegining = KXUtility::stringToBoolean(animationFlag);

    record->name = textOf(fields, "Name");
    record->entityid = textOf(fields, "ID");

    // Only the id of the follower is stored; it is looked up when the linkage runs, so a follower
    // may stand later in the document. With a Rate of 0.5, a move of 10 shifts the follower by 5.
    if (auto links = fields.first("BeLinkages")) {
        for (const auto& l : ChildrenNamed(*links, "BeLinkage")) {
            KXLinkageEntity linkage;
            linkage.linkID = textOf(l, "LinkID");
            linkage.rate = floatOf(l, "Rate");
            record->beLinkageArray.push_back(linkage);
        }
    }
    if (auto gyro = fields.textView("IsEnableGyroHor", spare)) record->isEnableGyroHor = KXUtility::stringToBoolean(gyro);
    if (auto pushBack = fields.textView("IsPushBack", spare)) record->isPushBack = base::platformBool(*pushBack);

    // Worked out once from both flags, so it stays true after onPlay has cleared the media flag.
    record->isPlayAtBegining = record->isPlayAudioOrVideoAtBegining || record->isPlayAnimationAtBegining;

    // These keys come from Data, not from the object itself. The slide values are stored as
    // written, without sx or sy.
    if (auto id = dataFields.textView("LocalSourceID", spare)) record->dataid = *id;
    if (auto v = dataFields.textView("IsUseSlide", spare)) record->isUseSlide = base::isTrueText(v);
    if (auto v = dataFields.textView("IsPageInnerSlide", spare)) record->isPageInnerSlide = base::isTrueText(v);
    if (auto v = dataFields.textView("SlideBindingAlpha", spare)) record->sliderAlpha = base::readFloat(*v);
    if (auto v = dataFields.textView("SlideBindingX", spare)) record->sliderX = base::readFloat(*v);
    if (auto v = dataFields.textView("SlideBindingY", spare)) record->sliderY = base::readFloat(*v);
    if (auto v = dataFields.textView("SlideBindingWidth", spare)) record->sliderWidth = base::readFloat(*v);
    if (auto v = dataFields.textView("SlideBindingHeight", spare)) record->sliderHeight = base::readFloat(*v);
    if (auto v = dataFields.textView("SliderHorRate", spare)) record->sliderHorRate = base::readFloat(*v);
    if (auto v = dataFields.textView("SliderVerRate", spare)) record->sliderVerRate = base::readFloat(*v);

    // The record reads its own keys after the common fields are set.
    record->decode(e);
    // Called even when the element has no Data, so an implementation must accept none.
    record->decodeData(data);

    // Each Behavior element takes one place, in document order; runBehavior with an index relies
    // on these positions.
    if (auto behaviors = fields.first("Behaviors"))
        for (const auto& b : ChildrenNamed(*behaviors, "Behavior"))
            record->behaviors.push_back(KXBehaviorDecoder::decode(b));

    if (auto animations = fields.first("Animations")) {
        for (const auto& a : ChildrenNamed(*animations, "Animation")) {
            auto animation = AnimationDecoder::decode(a);
            // An animation that cannot be decoded is skipped, so positions in animations may
            // differ from those of the elements.
            if (!animation) continue;
            // The models of this animation class hold positions and sizes of their own, which are
            // brought to the object's scale here, after decoding: with sx 0.5 an objx of 200
            // becomes 100.
            if (auto* advance = dynamic_cast<AdvanceAnimation*>(animation.get())) {
                for (auto& m : advance->models) {
                    m.pointx *= sx;
                    m.objwidth *= sx;
                    m.objx *= sx;
                    m.pointy *= sy;
                    m.objheight *= sy;
                    m.objy *= sy;
                }
            }
            record->animations.push_back(std::move(animation));
        }
    }

    if (auto points = fields.first("StroyTellPt")) {
        const auto pts = ChildrenNamed(*points, "Pt");
        // Without a Pt the list is left alone and gets no centre either. With x 50, y 30, width 20
        // and height 10 the first entry is (60, 35), taken from the already scaled frame.
        if (!pts.empty()) {
            // The object's centre first, then the authored points (not scaled).
            record->stroyTellPt.push_back(
                {record->x + record->width / 2, record->y + record->height / 2});
            for (const auto& p : pts) record->stroyTellPt.push_back({floatOf(p, "PtX"), floatOf(p, "PtY")});
        }
    }
    if (auto storyTelling = fields.textView("IsStroyTelling", spare))
        record->isStroyTelling = base::isTrueText(storyTelling);
}

base::Strong<KXContainer> KXContainerDecoder::createContainer(
    const std::shared_ptr<KXContainerEntity>& entity, const base::Strong<KXPageController>& pageController) {
    auto container = base::make<KXContainer>();
    container->setEntity(entity);
    // The container locks this link at each use, so it does not keep the page controller alive.
    container->pageController = pageController;
    auto component = ComponentCreator::createComponent(entity);
    container->setComponent(component);
    // A record class without a component still gets a container, which then holds the record
    // alone. Otherwise the component is linked back to both container and record.
    if (component) {
        component->setContainer(container);
        component->setContainerEntity(entity);
    }
    return container;
}

void KXContainerDecoder::readPageObject(KXPageEntity& page, const xml::Node& container) {
    const auto [sx, sy] = KXPageDecoder::objectFactors(page);
    // An object without a record adds nothing, so an index into page.containers is not an index
    // into the elements.
    if (auto record = decode(container, sx, sy)) page.containers.push_back(std::move(record));
}

void KXContainerDecoder::walkPageBody(KXPageEntity& page, const xml::Node& root) {
    if (auto containers = root.firstChild("Containers")) {
        const auto [sx, sy] = KXPageDecoder::objectFactors(page);
        for (const auto& c : ChildrenNamed(*containers, "Container"))
            if (auto record = decode(c, sx, sy)) page.containers.push_back(std::move(record));
    }
    // The background is scaled with the page decoder's own factors, not with objectFactors, and
    // only its first Container counts. A Background without a Container sets page.background to
    // none.
    if (auto background = root.firstChild("Background"))
        page.background = decode(background->firstChild("Container"), KXPageDecoder::getSX(),
                                 KXPageDecoder::getSY());
    // A Group without any ID still adds an empty list, so groups keeps one entry for each Group
    // element.
    if (auto sequence = root.firstChild("PlaySequence")) {
        for (const auto& g : ChildrenNamed(*sequence, "Group")) {
            std::vector<std::string> ids;
            for (const auto& id : ChildrenNamed(g, "ID")) ids.push_back(id.text());
            page.groups.push_back(std::move(ids));
        }
    }
    // Group delays are milliseconds.
    if (auto delays = root.firstChild("PlaySequenceDelay"))
        for (const auto& d : ChildrenNamed(*delays, "Delay"))
            page.groupDelay.push_back(base::readTimeSpan(d.text(), 1000.0f));
}

void KXContainerDecoder::installBodyWalk() {
    // Both functions go in together, since the page decoder may hand over single objects while
    // parsing and still needs the walk for the background and the play groups.
    KXPageDecoder::setBodyWalk(&KXContainerDecoder::walkPageBody, &KXContainerDecoder::readPageObject);
}
