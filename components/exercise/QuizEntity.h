#pragma once
// The record of a quiz: its questions, read from the object's "Data"
// element, and (in each question) the answer the reader has chosen, which
// the question pages write while the page is shown.
//
// Every question is shown and scored as a single-choice question: it counts
// as right when the chosen answer's position equals `correctIndex`. The
// type, the score and the list of right-answer texts are kept as read and
// change nothing.
#include "book/KXContainerEntity.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

// One answer of a question: the text shown beside its select button.
class AnswerEntity {
public:
    std::string title;

    const std::string& getTitle() const { return title; }
    void setTitle(const std::string& value) { title = value; }
};

class QuestionEntity {
public:
    QuestionEntity();

    std::string type;                       // as authored; never read
    std::optional<std::string> sourceid;    // question picture; none without "SourceID"
    std::string imgid;                      // illustration; "" for none
    std::string audioid;                    // sound; "" for none
    std::vector<std::shared_ptr<AnswerEntity>> answers;
    int scroe = 0;                          // points; never read
    int correctIndex = 0;                   // 0-based position of the right answer
    std::vector<std::string> rightAnswers;  // every "Index" text as written; never read
    std::string topic;                      // short title (results table)
    int currentAnswerIndex = -1;            // the reader's choice; -1 for none

    void setType(const std::string& value) { type = value; }
    void setSourceid(const std::optional<std::string>& value) { sourceid = value; }
    void setImgid(const std::string& value) { imgid = value; }
    void setAudioid(const std::string& value) { audioid = value; }
    void setScroe(int value) { scroe = value; }
    void setCorrectIndex(int value) { correctIndex = value; }
    void setTopic(const std::string& value) { topic = value; }
    void setCurrentAnswerIndex(int value) { currentAnswerIndex = value; }

    // The chosen answer is the right one (an unanswered question never is).
    bool isAnsweredRight() const { return currentAnswerIndex >= 0 && currentAnswerIndex == correctIndex; }
};

class QuizEntity : public KXContainerEntity {
public:
    QuizEntity();
    ~QuizEntity() override;

    // Appends the questions of "ModuleData"/"Questions"/"Question", in
    // document order. A question reads "SourceID" (only when present),
    // "Type", "Topic", "Score", "ImageSource", "SoundSource", the "Title" of
    // every "AnswerItems"/"AnswerItem", and every "RightAnswers"/"Index"
    // (each kept as text; the last one's number is `correctIndex`).
    void decodeData(const std::optional<xml::Node>& data) override;

    std::vector<std::shared_ptr<QuestionEntity>> questions;

    // The question at a position, or none outside the list.
    std::shared_ptr<QuestionEntity> questionAt(int index) const;
    int questionCount() const { return int(questions.size()); }
    // How many questions are answered right.
    int rightCount() const;
    // Every question back to unanswered.
    void clearAnswers();
};
