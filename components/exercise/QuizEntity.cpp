/*
 * Turns the XML of a quiz into question records and keeps the reader's choices in them. decodeData
 * walks down to the question elements and readQuestion builds a record from each; counting and
 * clearing then work on those same shared records, so a choice written into one shows up in the
 * next count.
 */
#include "components/exercise/QuizEntity.h"

#include "platform/base/TextReaders.h"

namespace {

// Only reserves room; longer lists still grow as usual.
constexpr std::size_t kInitialCapacity = 5;

// The text of a child element; "" when it is missing.
std::string childText(const xml::Node& node, std::string_view name) {
    auto child = node.firstChild(name);
    return child ? child->text() : std::string();
}

std::shared_ptr<QuestionEntity> readQuestion(const xml::Node& element) {
    auto q = std::make_shared<QuestionEntity>();
    // Set only when the element exists, so a missing source stays distinct from an empty one.
    if (auto source = element.firstChild("SourceID")) q->sourceid = source->text();
    q->type = childText(element, "Type");
    q->topic = childText(element, "Topic");
    q->scroe = base::readInt(childText(element, "Score"));
    q->imgid = childText(element, "ImageSource");
    q->audioid = childText(element, "SoundSource");
    if (auto items = element.firstChild("AnswerItems")) {
        for (auto item = items->firstChild("AnswerItem"); item; item = item->nextSibling("AnswerItem")) {
            auto answer = std::make_shared<AnswerEntity>();
            answer->title = childText(*item, "Title");
            q->answers.push_back(std::move(answer));
        }
    }
    if (auto rights = element.firstChild("RightAnswers")) {
        for (auto index = rights->firstChild("Index"); index; index = index->nextSibling("Index")) {
            const std::string text = index->text();
            q->rightAnswers.push_back(text);
            // Each index overwrites the one before: "1" then "3" leaves 3 here and both texts in
            // rightAnswers. Without any index the default 0 stays.
            q->correctIndex = base::readInt(text);
        }
    }
    return q;
}

} // namespace

QuestionEntity::QuestionEntity() {
    answers.reserve(kInitialCapacity);
    rightAnswers.reserve(kInitialCapacity);
}

QuizEntity::QuizEntity() { questions.reserve(kInitialCapacity); }

QuizEntity::~QuizEntity() = default;

void QuizEntity::decodeData(const std::optional<xml::Node>& data) {
    // A missing level at any depth leaves the list as it was. Questions are appended, so decoding
    // twice would double them.
    if (!data) return;
    auto module = data->firstChild("ModuleData");
    if (!module) return;
    auto list = module->firstChild("Questions");
    if (!list) return;
    for (auto element = list->firstChild("Question"); element; element = element->nextSibling("Question"))
        questions.push_back(readQuestion(*element));
}

std::shared_ptr<QuestionEntity> QuizEntity::questionAt(int index) const {
    // The pager's result page has index questionCount(), so callers can pass its index and get
    // null.
    if (index < 0 || index >= questionCount()) return nullptr;
    return questions[std::size_t(index)];
}

int QuizEntity::rightCount() const {
    // Choices 2, none and 0 against right positions 2, 0 and 1 count as 1.
    int right = 0;
    for (const auto& q : questions)
        if (q && q->isAnsweredRight()) ++right;
    return right;
}

void QuizEntity::clearAnswers() {
    for (const auto& q : questions)
        if (q) q->currentAnswerIndex = -1;
}
