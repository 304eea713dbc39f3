// The quiz's results panel: it hangs 320 points wide from the middle of its
// button and grows downwards in 0.2 s; its table lists every topic, numbered,
// in three columns under their headers; a picked row closes the panel and
// tells the delegate, and the panel's other answers to the table change
// nothing.
#include "components/exercise/PakoDropDown.h"
#include "tests/components/exercise/QuizkitFixture.h"

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Touches.h"

#include <string>
#include <vector>

using namespace quizkit;

namespace {

struct Picks : PakoDropDownDelegate {
    std::vector<int> rows;
    void pakoDropDownDelegateMethod(PakoDropDown& sender) override { rows.push_back(sender.currentSelectIndex); }
};

std::string textOf(const base::Strong<ui::View>& view) {
    auto* label = dynamic_cast<ui::Label*>(view.get());
    return label ? label->text() : "?";
}

const std::vector<std::string> kTopics = {"Fruit", "Colours", "Animals", "Numbers"};

} // namespace

class PakoDropDownTest : public QuizkitTest {
protected:
    void SetUp() override {
        QuizkitTest::SetUp();
        quiz = ui::View::create({0, 0, 820, 615});
        content().addSubview(quiz);
        counter = ui::Button::create({335, 5, 150, 30});
        quiz->addSubview(counter);
    }
    base::Strong<PakoDropDown> open(const std::vector<std::string>& topics = kTopics, float height = 200) {
        auto panel = PakoDropDown::showDropDown(counter, height, topics);
        panel->delegate = picks;
        return panel;
    }
    float shownHeight(const ui::View& view) const {
        auto shown = view.layer()->presentation();
        return shown ? shown->bounds.size.height : -1;
    }

    base::Strong<ui::View> quiz;
    base::Strong<ui::Button> counter;
    std::shared_ptr<Picks> picks = std::make_shared<Picks>();
};

TEST_F(PakoDropDownTest, HangsCentredUnderItsButtonAndGrowsDownwards) {
    auto panel = open();
    EXPECT_EQ(panel->superview(), quiz.get());
    EXPECT_EQ(panel->btnSender.lock(), counter);
    // A 150-point button at x 335: the panel starts at x 250.
    EXPECT_EQ(panel->frame(), (gfx::Rect{250, 35, 320, 200}));
    ASSERT_TRUE(panel->table);
    EXPECT_EQ(panel->table->superview(), panel.get());
    EXPECT_EQ(panel->table->frame(), (gfx::Rect{0, 0, 320, 200}));
    EXPECT_EQ(panel->table->backgroundColor(), gfx::Color::white());
    EXPECT_FALSE(panel->table->sectionHeaderEnabled());
    EXPECT_FALSE(panel->clipsToBounds());
    EXPECT_EQ(panel->layer()->shadowOffset(), (gfx::Size{-5, 5}));
    EXPECT_FLOAT_EQ(panel->layer()->shadowRadius(), 5);
    EXPECT_FLOAT_EQ(panel->layer()->shadowOpacity(), 0.5f);
    EXPECT_EQ(panel->list, kTopics);

    // It opens from height 0 over 0.2 seconds.
    loop().runFor(0.01);
    EXPECT_LT(shownHeight(*panel), 60);
    loop().runFor(0.1);
    EXPECT_GT(shownHeight(*panel), 60);
    EXPECT_LT(shownHeight(*panel), 200);
    loop().runFor(0.2);
    EXPECT_FLOAT_EQ(shownHeight(*panel), 200);

    // Hidden, it shrinks back under the button and stays in the tree.
    panel->hideDropDown(*counter);
    EXPECT_EQ(panel->frame(), (gfx::Rect{250, 35, 320, 0}));
    EXPECT_EQ(panel->table->frame(), (gfx::Rect{0, 0, 320, 0}));
    loop().runFor(0.1);
    EXPECT_GT(shownHeight(*panel), 0);
    loop().runFor(0.2);
    EXPECT_FLOAT_EQ(shownHeight(*panel), 0);
    EXPECT_EQ(panel->superview(), quiz.get());
}

TEST_F(PakoDropDownTest, ListsEveryTopicNumberedInThreeColumns) {
    auto panel = open();
    loop().runFor(0.5);
    auto& table = *panel->table;
    ASSERT_EQ(table.numberOfSections(), 1);
    ASSERT_EQ(table.numberOfRowsInSection(0), 4);
    ASSERT_EQ(table.numberOfColumns(), 3);
    EXPECT_EQ(textOf(table.topLeftCell()), "编号");
    EXPECT_EQ(table.topLeftCell()->frame().size, (gfx::Size{50, 30}));
    const char* titles[] = {"问题", "结果", "分数"};
    const float widths[] = {167, 50, 50};
    float x = 50;
    for (int c = 0; c < 3; ++c) {
        SCOPED_TRACE(c);
        EXPECT_EQ(textOf(table.columnHeaderAt(c)), titles[c]);
        EXPECT_TRUE(table.columnHeaderAt(c)->userInteractionEnabled());
        EXPECT_EQ(table.columnHeaderAt(c)->frame(), (gfx::Rect{x, 0, widths[c], 30}));
        x += widths[c];
    }
    // Rows of 40 under the 30-point header row; 170 points show 4 rows.
    for (int r = 0; r < 4; ++r) {
        SCOPED_TRACE(r);
        auto number = table.rowHeaderCellAt({0, r});
        ASSERT_TRUE(number);
        EXPECT_EQ(textOf(number), std::to_string(r + 1));
        EXPECT_EQ(number->frame(), (gfx::Rect{0, 30 + 40 * float(r), 50, 30}));
        for (int c = 0; c < 3; ++c) {
            auto cell = table.cellAt({0, r}, c);
            ASSERT_TRUE(cell);
            EXPECT_EQ(textOf(cell), kTopics[std::size_t(r)]);
            auto* label = dynamic_cast<ui::Label*>(cell.get());
            EXPECT_EQ(label->numberOfLines(), 0);
            EXPECT_EQ(label->lineBreakMode(), gfx::LineBreakMode::WordWrap);
            EXPECT_EQ(cell->frame().size, (gfx::Size{widths[c], 40}));
        }
    }
    // Section strips are off.
    EXPECT_FALSE(table.sectionHeaderAt(0));
}

TEST_F(PakoDropDownTest, APickedRowClosesThePanelAndTellsTheDelegate) {
    std::vector<std::string> topics;
    for (int i = 1; i <= 10; ++i) topics.push_back("Question " + std::to_string(i));
    auto panel = open(topics);
    loop().runFor(0.5);
    // Row 3 (index 2) lies at y 30 + 80 to 30 + 120 in the panel, which
    // starts at (250, 35) in the quiz view at the window's top left.
    const gfx::Point origin = panel->convertPointTo({0, 0}, nullptr);
    ui::Touches::tap({origin.x + 150, origin.y + 30 + 80 + 20});
    loop().runFor(0.5);
    EXPECT_EQ(picks->rows, (std::vector<int>{2}));
    EXPECT_EQ(panel->currentSelectIndex, 2);
    EXPECT_EQ(panel->frame(), (gfx::Rect{250, 35, 320, 0}));
    EXPECT_FLOAT_EQ(shownHeight(*panel), 0);
    EXPECT_EQ(panel->superview(), quiz.get());

    // A panel whose delegate has gone reports to no one.
    auto other = PakoDropDown::showDropDown(counter, 200, topics);
    other->currentSelectIndex = 4;
    other->myDelegate();
    EXPECT_EQ(picks->rows, (std::vector<int>{2}));
}

TEST_F(PakoDropDownTest, ADelegateThatLetsThePanelGoWhileItsTableReportsThePickRunsClean) {
    // The owner takes the panel out and drops it from inside the report,
    // while the table's touch handling is still running: the panel and its
    // table are released then, and their memory stays valid until the turn
    // ends.
    struct Dropper : PakoDropDownDelegate {
        base::Strong<PakoDropDown> panel;
        int picked = -1;
        void pakoDropDownDelegateMethod(PakoDropDown& sender) override {
            picked = sender.currentSelectIndex;
            panel->removeFromSuperview();
            panel.reset();
        }
    };
    auto dropper = std::make_shared<Dropper>();
    dropper->panel = PakoDropDown::showDropDown(counter, 200, kTopics);
    dropper->panel->delegate = dropper;
    base::Weak<PakoDropDown> panel = dropper->panel;
    base::Weak<ui::MultiColumnTableView> table = dropper->panel->table;
    loop().runFor(0.5);
    const gfx::Point origin = panel.lock()->convertPointTo({0, 0}, nullptr);
    ui::Touches::tap({origin.x + 150, origin.y + 30 + 40 + 20});
    loop().runFor(0.5);
    EXPECT_EQ(dropper->picked, 1);
    EXPECT_TRUE(panel.expired());
    EXPECT_TRUE(table.expired());
    EXPECT_TRUE(quiz->subviews().size() == 1u && quiz->subviews().front() == counter);
}

TEST_F(PakoDropDownTest, TheOtherAnswersToTheTableChangeNothing) {
    auto panel = open();
    loop().runFor(0.5);
    auto& table = *panel->table;
    EXPECT_FALSE(panel->swapColumns(table, 0, 2));
    panel->didDoubleTapRow(table, {0, 1}, 0);
    EXPECT_TRUE(picks->rows.empty());
    EXPECT_EQ(panel->frame().size.height, 200);
    // The strip the table never shows: an orange "Section %d" label as wide
    // as the row header column.
    auto strip = panel->sectionHeaderCell(table, 0);
    ASSERT_TRUE(strip);
    panel->setContentForSectionHeaderCell(table, *strip, 3);
    EXPECT_EQ(textOf(strip), "Section 3");
    EXPECT_EQ(strip->frame().size, (gfx::Size{50, 30}));
    EXPECT_EQ(strip->backgroundColor(), gfx::Color::orange());
    // A panel without a button hangs nowhere.
    auto loose = PakoDropDown::showDropDown(nullptr, 200, kTopics);
    EXPECT_FALSE(loose->superview());
    EXPECT_FALSE(loose->table);
}
